// Copies of wide strings, each in the memory of its owner: the heap for an object's own
// keeping, CoTaskMem memory for a string handed to a caller, who frees it.
#pragma once

#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

#include <windows.h>

// A copy of text on the heap; null for null text or without memory.
inline std::unique_ptr<WCHAR[]> NewWideCopy(LPCWSTR text)
{
    if (!text)
        return nullptr;
    const size_t length = std::wcslen(text) + 1;
    std::unique_ptr<WCHAR[]> copy(new (std::nothrow) WCHAR[length]);
    if (copy)
        std::wmemcpy(copy.get(), text, length);
    return copy;
}

// A copy of text in CoTaskMemAlloc memory, for the caller to CoTaskMemFree; null without memory.
inline LPWSTR CoTaskMemWideCopy(LPCWSTR text)
{
    const size_t bytes = (std::wcslen(text) + 1) * sizeof(WCHAR);
    auto *copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (copy)
        std::memcpy(copy, text, bytes);
    return copy;
}
