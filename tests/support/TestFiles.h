// Files for tests, the same on both targets: a temporary folder of the test's own, the bytes
// of a file, and the wide form of an ASCII name.
#pragma once

#include <windows.h>

#include "owners/FileHandle.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with its content at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    // The full path of `name` in the folder, usable with CreateFileA on this target.
    std::string File(const std::string &name) const;
    // The full path of a wide name in the folder, usable with CreateFileW, built without a
    // conversion of `name`.
    std::wstring WideFile(const std::wstring &name) const;
    // The names in the folder as UTF-8, sorted: exactly what the file system holds.
    std::vector<std::string> Names() const;
    const std::filesystem::path &Path() const;

private:
    std::filesystem::path path;
};

// The whole content of a file; an empty vector and a test failure if it cannot be read.
std::vector<BYTE> ReadFileBytes(const std::string &path);
// count bytes at offset (fewer where the file ends), read without reading what lies before.
std::vector<BYTE> ReadFileBytesAt(const std::string &path, std::uint64_t offset, size_t count);
// Creates or replaces a file with exactly these bytes (through the C++ library, not Win32).
void WriteFileBytes(const std::string &path, const std::vector<BYTE> &bytes);
// The same for any path (a name that is not ASCII: std::filesystem::u8path).
std::vector<BYTE> ReadPathBytes(const std::filesystem::path &path);
bool FileExists(const std::string &path);
std::wstring Widen(const std::string &ascii);
