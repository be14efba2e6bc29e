#include "tool/host_system/WidePath.h"

#include <cstdio>

#include <windows.h>

namespace {

std::wstring ToWide(const std::string &text, DWORD flags, bool *exact)
{
    *exact = true;
    if (text.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) {
        *exact = false;
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

} // namespace

bool ExactWidePath(const std::string &path, std::wstring *wide)
{
    bool exact = false;
    *wide = ToWide(path, MB_ERR_INVALID_CHARS, &exact);
    // A name with a NUL inside would be cut short by every call that takes it.
    return exact && path.find('\0') == std::string::npos && Utf8Text(*wide) == path;
}

std::wstring WidePath(const std::string &path)
{
    bool exact = false;
    return ToWide(path, 0, &exact);
}

std::string Utf8Text(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

std::string ShownName(const std::string &name)
{
    std::string shown;
    for (std::size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        // A printable ASCII character is itself, with nothing to convert.
        if (lead >= 0x20 && lead < 0x7F) {
            shown += name[i++];
            continue;
        }
        // The longest stretch from here that converts exactly, one character at a time.
        std::size_t length = 1;
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        std::wstring wide;
        char escaped[8];
        if (i + length <= name.size() && ExactWidePath(name.substr(i, length), &wide)) {
            // A control character would steer the terminal (colours, the cursor, the title):
            // C0 and DEL as \xHH, C1 as \uHHHH.
            const auto code = static_cast<unsigned>(wide[0]);
            if (code < 0x20 || code == 0x7F) {
                std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
                shown += escaped;
            } else if (code >= 0x80 && code <= 0x9F) {
                std::snprintf(escaped, sizeof escaped, "\\u%04X", code);
                shown += escaped;
            } else {
                shown += name.substr(i, length);
            }
            i += length;
            continue;
        }
        std::snprintf(escaped, sizeof escaped, "\\x%02X", lead);
        shown += escaped;
        ++i;
    }
    return shown;
}

std::filesystem::path FileSystemPath(const std::string &path)
{
#ifdef _WIN32
    return std::filesystem::path(WidePath(path));
#else
    return std::filesystem::path(path);
#endif
}
