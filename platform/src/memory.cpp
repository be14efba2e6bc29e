// COM task memory over the C heap, and BSTRs laid out as on the platform: a 32-bit byte count,
// then the characters, then a terminator; the BSTR points at the characters.
#include <windows.h>

#include "standin/faults.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

// Each allocation is counted by the fault planner, which may make it fail as memory that ran
// out (standin/faults.h).
LPVOID CoTaskMemAlloc(SIZE_T size)
{
    return standin::CountCall(standin::Call::Allocation).fails ? nullptr : std::malloc(size);
}

void CoTaskMemFree(LPVOID block) { std::free(block); }

namespace {

DWORD *PrefixOf(BSTR text) { return reinterpret_cast<DWORD *>(text) - 1; }

} // namespace

BSTR SysAllocString(const OLECHAR *text)
{
    if (!text)
        return nullptr;
    const size_t length = std::wcslen(text);
    // The byte count must fit its 32-bit prefix.
    if (length > (std::numeric_limits<DWORD>::max() - sizeof(OLECHAR)) / sizeof(OLECHAR))
        return nullptr;
    const auto bytes = static_cast<DWORD>(length * sizeof(OLECHAR));
    if (standin::CountCall(standin::Call::Allocation).fails)
        return nullptr;
    auto *prefix = static_cast<DWORD *>(std::malloc(sizeof(DWORD) + bytes + sizeof(OLECHAR)));
    if (!prefix)
        return nullptr;
    *prefix = bytes;
    BSTR result = reinterpret_cast<BSTR>(prefix + 1);
    std::memcpy(result, text, bytes);
    result[length] = L'\0';
    return result;
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(PrefixOf(text));
}

UINT SysStringLen(BSTR text) { return text ? *PrefixOf(text) / sizeof(OLECHAR) : 0; }
