// A path as the wide string the platform's calls take.
#pragma once

#include <string>

// The narrow path is in the system's ANSI code page (natively UTF-8), as the writer converts
// the name back with WideCharToMultiByte(CP_ACP).
std::wstring WidePath(const std::string &path);
