// The fields of a canonical 44-byte-header WAV file as the writer writes it (header layout 0),
// read back little-endian from the file's bytes, for tests that look at what reached the disk.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "tests/support/TestFiles.h"

// Stream times count 100 ns units: the tests' one definition of a second.
inline constexpr REFERENCE_TIME kUnitsPerSecond = 10000000;

// The little-endian number of `count` bytes (at most 8) at offset `at` of a file's bytes.
inline ULONGLONG LittleEndianAt(const std::vector<BYTE> &bytes, size_t at, int count)
{
    ULONGLONG value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[at + static_cast<size_t>(i)];
    return value;
}

struct TestWav {
    bool complete = false; // 44 bytes of header at least, with the four tags in place
    DWORD riffSize = 0;
    WORD formatTag = 0;
    WORD channels = 0;
    DWORD samplesPerSec = 0;
    DWORD avgBytesPerSec = 0;
    WORD blockAlign = 0;
    WORD bitsPerSample = 0;
    DWORD dataSize = 0;
    std::vector<BYTE> data; // every byte behind the header but the pad byte of odd data
    bool padded = false;    // the file ends with the pad byte behind its odd data size
    BYTE pad = 0;

    // The header describes exactly the bytes behind it: the data, and behind data of odd length
    // the pad byte 0, which the RIFF size counts.
    bool SizesMatch() const
    {
        const size_t padBytes = data.size() & 1;
        return complete && dataSize == data.size() && riffSize == data.size() + padBytes + 36 &&
               padded == (padBytes == 1) && pad == 0;
    }

    static TestWav Parse(const std::vector<BYTE> &bytes)
    {
        TestWav wav;
        if (bytes.size() < 44)
            return wav;
        auto u16 = [&](size_t at) { return static_cast<WORD>(LittleEndianAt(bytes, at, 2)); };
        auto u32 = [&](size_t at) { return static_cast<DWORD>(LittleEndianAt(bytes, at, 4)); };
        auto tag = [&](size_t at) { return std::string(bytes.begin() + at, bytes.begin() + at + 4); };
        wav.complete = tag(0) == "RIFF" && tag(8) == "WAVE" && tag(12) == "fmt " && u32(16) == 16 && tag(36) == "data";
        wav.riffSize = u32(4);
        wav.formatTag = u16(20);
        wav.channels = u16(22);
        wav.samplesPerSec = u32(24);
        wav.avgBytesPerSec = u32(28);
        wav.blockAlign = u16(32);
        wav.bitsPerSample = u16(34);
        wav.dataSize = u32(40);
        wav.padded = (wav.dataSize & 1) && bytes.size() == 44 + size_t{wav.dataSize} + 1;
        wav.data.assign(bytes.begin() + 44, bytes.end() - (wav.padded ? 1 : 0));
        if (wav.padded)
            wav.pad = bytes.back();
        return wav;
    }

    static TestWav Read(const std::string &path) { return Parse(ReadFileBytes(path)); }
};
