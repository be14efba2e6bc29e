// Paths between the tool's text and the platform's wide strings. The tool keeps every name as
// UTF-8: natively the bytes of the command line, on Windows the wide command line converted.
#pragma once

#include <filesystem>
#include <string>

// The path as the wide string the platform's calls take; false when its bytes are not valid
// UTF-8 or do not come back exactly from the wide form (the writer would use another name).
bool ExactWidePath(const std::string &path, std::wstring *wide);

// The wide path of a name already checked with ExactWidePath (any other becomes U+FFFD where
// its bytes are not UTF-8).
std::wstring WidePath(const std::string &path);

// The name as the user is shown it, the one form of every name in the tool's sentences: bytes
// that are not UTF-8 as \xHH, and control characters, which would steer the terminal, as
// \xHH (C0 and DEL) or \uHHHH (C1).
std::string ShownName(const std::string &name);

// A wide string from the platform as the tool's UTF-8 text.
std::string Utf8Text(const std::wstring &text);

// The file system's view of a name: natively its bytes, on Windows its wide characters.
std::filesystem::path FileSystemPath(const std::string &path);
