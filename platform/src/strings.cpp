// Wide and multibyte strings. WCHAR is wchar_t, a UTF-32 code unit here, and both code pages
// the system names, CP_ACP and CP_UTF8, are UTF-8. As on the platform, a result that does not
// fit the caller's buffer fills it with the whole characters that fit, without a terminator,
// and fails with ERROR_INSUFFICIENT_BUFFER.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// A negative wchar_t cast to char32_t becomes a huge value and is rejected here as well.
bool IsScalarValue(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// Expects a scalar value and does not check it. U+20AC takes the three-byte branch and becomes E2
// 82 AC.
void AppendUtf8(char32_t c, std::string *out)
{
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The next scalar value of well-formed UTF-8 at `in` (of `length` bytes), its byte count in
// `used`; for an ill-formed sequence 0 and the length of its maximal valid prefix (at least 1).
bool DecodeUtf8(const unsigned char *in, size_t length, char32_t *value, size_t *used)
{
    // Reads the first byte unconditionally, so length must be at least 1.
    const unsigned char lead = in[0];
    size_t trailing;
    char32_t c;
    unsigned char low = 0x80, high = 0xBF; // range of the first trailing byte
    if (lead < 0x80) {
        *value = lead;
        *used = 1;
        // A zero byte succeeds with value 0, so callers must tell failure by the return value.
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        c = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        c = lead & 0x07;
        // A smaller second byte would encode a value below 0x10000, which has a shorter form.
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing beyond U+10FFFF
    } else {
        *used = 1;
        // Reached by stray trailing bytes (80 to BF), by C0 and C1, which could only start
        // overlong forms, and by F5 to FF.
        return false;
    }
    for (size_t i = 1; i <= trailing; ++i) {
        const unsigned char next = i < length ? in[i] : 0;
        const bool inRange = i == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        // The offending byte is not counted, so decoding resumes at it: E2 82 41 reports 2 bytes
        // used, and 41 is then read as a character of its own. The value is left unset here.
        if (i >= length || !inRange) {
            *used = i;
            return false;
        }
        c = (c << 6) | (next & 0x3F);
    }
    *value = c;
    *used = trailing + 1;
    return true;
}

bool KnownCodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_UTF8; }

} // namespace

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multi, int multiSize,
                        LPCSTR defaultChar, BOOL *usedDefaultChar)
{
    // With multiSize 0 the output pointer is not examined, since the call then only measures.
    // CP_UTF8 accepts neither a default character nor a request to report its use.
    if (!KnownCodePage(codePage) || !wide || wideLength == 0 || wideLength < -1 || multiSize < 0 ||
        (multiSize > 0 && (!multi || static_cast<const void *>(multi) == static_cast<const void *>(wide))) ||
        (codePage == CP_UTF8 && (defaultChar || usedDefaultChar))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (flags != 0 && !(codePage == CP_UTF8 && flags == WC_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // A length of -1 includes the terminator, which is then converted and counted in the result.
    // With an explicit length, no terminator is added.
    const size_t length = wideLength == -1 ? std::wcslen(wide) + 1 : static_cast<size_t>(wideLength);
    bool usedDefault = false;
    std::string out;
    size_t fits = 0; // bytes of the whole characters that fit the caller's buffer
    for (size_t i = 0; i < length; ++i) {
        char32_t c = static_cast<char32_t>(wide[i]);
        // A wide character can hold any scalar value here, but a UTF-16 style surrogate pair is
        // still joined into one character. A lone surrogate falls through to the invalid cases
        // below.
        if (IsHighSurrogate(c) && i + 1 < length && IsLowSurrogate(static_cast<char32_t>(wide[i + 1]))) {
            // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(wide[i + 1]) - 0xDC00);
            ++i;
        }
        if (IsScalarValue(c)) {
            AppendUtf8(c, &out);
        } else if (flags & WC_ERR_INVALID_CHARS) {
            // Leaves before the caller's buffer or usedDefaultChar has been written.
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        } else if (codePage == CP_UTF8) {
            AppendUtf8(replacementCharacter, &out);
        } else {
            // Only CP_ACP gets here. A missing or empty default character gives a question mark.
            out.push_back(defaultChar && *defaultChar ? *defaultChar : '?');
            usedDefault = true;
        }
        // Checked after each whole character, so a cut never splits one. For the 1, 3 and 1 bytes
        // of "a", U+20AC and "b", a buffer of 4 keeps the first two characters, a buffer of 3 only
        // "a".
        if (out.size() <= static_cast<size_t>(multiSize))
            fits = out.size();
    }
    // Set for a measuring call and for a buffer that is too small, too.
    if (usedDefaultChar)
        *usedDefaultChar = usedDefault ? TRUE : FALSE;
    if (multiSize == 0)
        return static_cast<int>(out.size());
    out.copy(multi, fits);
    if (fits < out.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return static_cast<int>(out.size());
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multi, int multiLength, LPWSTR wide, int wideSize)
{
    if (!KnownCodePage(codePage) || !multi || multiLength == 0 || multiLength < -1 || wideSize < 0 ||
        (wideSize > 0 && (!wide || static_cast<const void *>(multi) == static_cast<const void *>(wide)))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (flags != 0 && flags != MB_ERR_INVALID_CHARS) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // As in the other direction, -1 brings the terminator into the input and into the returned
    // count.
    const size_t length = multiLength == -1 ? std::char_traits<char>::length(multi) + 1 : static_cast<size_t>(multiLength);
    const auto *in = reinterpret_cast<const unsigned char *>(multi);
    std::wstring out;
    for (size_t i = 0; i < length;) {
        char32_t c;
        size_t used;
        if (!DecodeUtf8(in + i, length - i, &c, &used)) {
            if (flags & MB_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            // DecodeUtf8 leaves the value unset on failure, so it must be assigned here. Each
            // ill-formed sequence yields one replacement character.
            c = replacementCharacter;
        }
        out.push_back(static_cast<WCHAR>(c));
        // At least 1 even after a failure, so the loop always advances.
        i += used;
    }
    if (wideSize == 0)
        return static_cast<int>(out.size());
    // Each character takes exactly one WCHAR, so a cut at any position keeps whole characters.
    const size_t fits = std::min(out.size(), static_cast<size_t>(wideSize));
    out.copy(wide, fits);
    if (fits < out.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return static_cast<int>(out.size());
}

int lstrlenW(LPCWSTR text) { return text ? static_cast<int>(std::wcslen(text)) : 0; }

// Compares by code unit, without regard to locale, and treats null as an empty string. The result
// is narrowed to -1, 0 or 1.
int lstrcmpW(LPCWSTR a, LPCWSTR b)
{
    const int order = std::wcscmp(a ? a : L"", b ? b : L"");
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The destination must have room for the source and its terminator.
LPWSTR lstrcpyW(LPWSTR destination, LPCWSTR source) { return std::wcscpy(destination, source); }

LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int size)
{
    if (size <= 0)
        return destination;
    int i = 0;
    // The bound is tested before the source is read, so at most size - 1 characters are read or
    // copied. A size of 1 gives an empty string.
    for (; i < size - 1 && source[i]; ++i)
        destination[i] = source[i];
    destination[i] = L'\0';
    return destination;
}
