// The metadata of the next file: INFO entries and the "bext" chunk, kept as UTF-8 and laid out
// when the output opens.
#include "core/WavWriterCore.h"

#include <algorithm>
#include <new>
#include <string>

namespace {

// The UTF-8 form of a text of `length` UTF-16 units, refused (false) when it holds a NUL or a
// lone surrogate or needs more than `limit` bytes.
bool ToUtf8(LPCWSTR text, UINT length, std::size_t limit, std::string &utf8)
{
    utf8.clear();
    // Tested before the pointer, so a null text with length 0 is accepted as an empty text.
    if (length == 0)
        return true;
    if (!text || std::find(text, text + length, L'\0') != text + length)
        return false;
    // The first call only measures. WC_ERR_INVALID_CHARS makes a lone surrogate fail with 0
    // instead of being replaced by U+FFFD.
    const int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(length), nullptr, 0,
                                          nullptr, nullptr);
    // The limit counts UTF-8 bytes, not UTF-16 units: 100 euro signs are 100 units but need 300
    // bytes.
    if (bytes <= 0 || static_cast<std::size_t>(bytes) > limit)
        return false;
    utf8.resize(static_cast<std::size_t>(bytes));
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(length), &utf8[0], bytes, nullptr,
                               nullptr) == bytes;
}

// The id's four characters, or false for one that is no INFO id.
bool InfoId(LPCWSTR id, UINT length, char (&ascii)[4])
{
    if (!id || length != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        // The range is tested before the narrowing cast, which would otherwise turn U+0141 into
        // 0x41, an ordinary 'A'.
        if (id[i] < 0x20 || id[i] > 0x7E)
            return false;
        ascii[i] = static_cast<char>(id[i]);
    }
    return IsInfoId(ascii, 4);
}

// Whether bytes are valid UTF-8 without NUL, at most `limit` of them.
bool IsUtf8Text(const std::string &text, std::size_t limit)
{
    if (text.size() > limit || text.find('\0') != std::string::npos)
        return false;
    // An empty text is answered apart, because MultiByteToWideChar returns 0 for a length of 0 as
    // well as for a failure.
    return text.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                               nullptr, 0) > 0;
}

} // namespace

// Checks a whole set of tags that is already UTF-8 against the same byte limits that the setters
// below apply while converting.
bool CWavWriterCore::IsValidMetadata(const WavMetadata &tags)
{
    if (tags.info.size() > kMaxInfoEntries)
        return false;
    for (auto entry = tags.info.begin(); entry != tags.info.end(); ++entry) {
        // Only the entries before this one are searched, which is enough to find a duplicate: the
        // later of two equal ids meets the earlier.
        const bool twice = std::any_of(tags.info.begin(), entry, [&](const WavInfoEntry &earlier) {
            return std::string(earlier.id, 4) == std::string(entry->id, 4);
        });
        if (twice || !IsInfoId(entry->id, 4) || entry->text.empty() || !IsUtf8Text(entry->text, kMaxInfoTextBytes))
            return false;
    }
    // The time reference must fit a signed 64-bit value, the type SetBroadcastInfo takes. Without
    // the broadcast flag the description, originator and time reference must be unset, but a
    // coding history may stand alone, as SetCodingHistory leaves the flag untouched.
    return IsUtf8Text(tags.bext.description, kBextDescriptionBytes) &&
           IsUtf8Text(tags.bext.originator, kBextOriginatorBytes) &&
           IsUtf8Text(tags.bext.codingHistory, kMaxCodingHistoryBytes) &&
           tags.bext.timeReference <= 0x7FFFFFFFFFFFFFFFULL && (tags.broadcast || (tags.bext.description.empty() &&
                                                                                 tags.bext.originator.empty() &&
                                                                                 tags.bext.timeReference == 0));
}

HRESULT CWavWriterCore::SetInfoText(LPCWSTR id, UINT idLength, LPCWSTR text, UINT textLength)
{
    char ascii[4];
    if (!InfoId(id, idLength, ascii))
        return E_INVALIDARG;
    try {
        std::string utf8;
        if (!ToUtf8(text, textLength, kMaxInfoTextBytes, utf8))
            return E_INVALIDARG;
        // The conversion is finished by now, so the lock covers only the change itself, and a
        // refused text never reaches the metadata.
        CAutoLock lock(&filterLock);
        return metadata.SetInfo(ascii, utf8) ? S_OK : E_INVALIDARG;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
}

// An id without an entry answers S_OK with a null text, so a caller has to test the pointer as
// well as the result. A returned string belongs to the caller, who frees it with SysFreeString.
HRESULT CWavWriterCore::GetInfoText(LPCWSTR id, UINT idLength, BSTR *text)
{
    *text = nullptr;
    char ascii[4];
    if (!InfoId(id, idLength, ascii))
        return E_INVALIDARG;
    try {
        std::wstring wide;
        {
            // The entry points into the metadata and is used only under the lock; the wide copy
            // outlives this block, so the BSTR is allocated after the lock is released.
            CAutoLock lock(&filterLock);
            const WavInfoEntry *entry = metadata.Find(ascii);
            if (!entry)
                return S_OK;
            const int length = static_cast<int>(entry->text.size());
            const int units = MultiByteToWideChar(CP_UTF8, 0, entry->text.data(), length, nullptr, 0);
            wide.resize(static_cast<std::size_t>(units));
            MultiByteToWideChar(CP_UTF8, 0, entry->text.data(), length, &wide[0], units);
        }
        *text = SysAllocString(wide.c_str());
        return *text ? S_OK : E_OUTOFMEMORY;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CWavWriterCore::SetBroadcastInfo(LPCWSTR description, UINT descriptionLength, LPCWSTR originator,
                                         UINT originatorLength, LONGLONG timeReference)
{
    if (timeReference < 0)
        return E_INVALIDARG;
    try {
        std::string describes, originates;
        // Both texts are converted before either is stored: a refused originator leaves the
        // earlier description, originator and time reference as they were.
        if (!ToUtf8(description, descriptionLength, kBextDescriptionBytes, describes) ||
            !ToUtf8(originator, originatorLength, kBextOriginatorBytes, originates))
            return E_INVALIDARG;
        CAutoLock lock(&filterLock);
        metadata.broadcast = true;
        metadata.bext.description = std::move(describes);
        metadata.bext.originator = std::move(originates);
        metadata.bext.timeReference = static_cast<ULONGLONG>(timeReference);
        return S_OK;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CWavWriterCore::SetCodingHistory(LPCWSTR history, UINT historyLength)
{
    try {
        std::string utf8;
        if (!ToUtf8(history, historyLength, kMaxCodingHistoryBytes, utf8))
            return E_INVALIDARG;
        CAutoLock lock(&filterLock);
        metadata.bext.codingHistory = std::move(utf8);
        return S_OK;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
}

void CWavWriterCore::ClearBroadcastInfo()
{
    CAutoLock lock(&filterLock);
    metadata.broadcast = false;
    // Replacing the whole structure drops the coding history too; the INFO entries stay.
    metadata.bext = WavBroadcastInfo();
}

// OpenFile calls this inside its try block, since the copy and the chunks can throw
// std::bad_alloc. The chunks are laid out there once, so tags set later do not change the header
// of a file already open.
std::vector<BYTE> CWavWriterCore::ConnectionMetadata() const
{
    if (metadata.Empty())
        return {};
    // The origination time is stamped on a copy: the kept metadata stays without it, and each
    // opening takes the local time afresh.
    WavMetadata connection = metadata;
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    SetOriginationTime(connection.bext, now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    return BuildMetadataChunks(connection);
}
