/*
 * Gives tests a folder of their own and moves bytes between vectors and files through the C++
 * library. TempDir's constructor creates the folder, its path builders and Names work from it, and
 * its destructor deletes it; the free functions take any path. ReadPathBytes and WriteFileBytes
 * report trouble as a test failure, while ReadFileBytesAt just returns fewer bytes.
 */
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        fs::path candidate = base / ("zelvo-test-" + std::to_string(random()));
        // False means that the name is already taken, so another number is tried; a real error
        // throws and ends the loop.
        if (fs::create_directory(candidate)) {
            path = std::move(candidate);
            return;
        }
    }
}

TempDir::~TempDir()
{
    // With an error code remove_all does not throw on a file system error, which in a destructor
    // would end the program.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::string TempDir::File(const std::string &name) const { return (path / name).string(); }

std::wstring TempDir::WideFile(const std::wstring &name) const
{
#ifdef _WIN32
    return path.wstring() + L"\\" + name;
#else
    return Widen(path.string()) + L"/" + name;
#endif
}

std::vector<std::string> TempDir::Names() const
{
    std::vector<std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(path))
        names.push_back(entry.path().filename().u8string());
    // The order of a directory_iterator is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

const fs::path &TempDir::Path() const { return path; }

std::vector<BYTE> ReadFileBytes(const std::string &path) { return ReadPathBytes(fs::path(path)); }

std::vector<BYTE> ReadFileBytesAt(const std::string &path, std::uint64_t offset, size_t count)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<BYTE> bytes(count);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(count));
    // Keeps only what was read: 4 bytes asked for at offset 8 of a 10-byte file give 2, and a file
    // that did not open gives none.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

std::vector<BYTE> ReadPathBytes(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ADD_FAILURE() << "cannot read " << path.u8string();
        return {};
    }
    return std::vector<BYTE>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string &path, const std::vector<BYTE> &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        ADD_FAILURE() << "cannot write " << path;
}

bool FileExists(const std::string &path)
{
    std::error_code ignored;
    return fs::exists(path, ignored);
}

// Turns each char into one wchar_t without decoding, which is right for ASCII only.
std::wstring Widen(const std::string &ascii) { return std::wstring(ascii.begin(), ascii.end()); }
