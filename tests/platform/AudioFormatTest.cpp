// The wave format structures have the platform's layout, field by field.
#include <windows.h>
#include <mmreg.h>

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// Compares the compiler's offsets and sizes for the two wave format structures with the fixed
// numbers of the platform's binary layout.
TEST(AudioFormat, FieldsLieAtThePlatformsOffsets)
{
    // The sizes catch lost packing: WAVEFORMATEX ends at 16 + 2 = 18 bytes, where ordinary 4-byte
    // alignment would round it up to 20 and move Samples and the fields after it.
    struct {
        const char *field;
        std::size_t offset, expected;
    } const rows[] = {
        {"wFormatTag", offsetof(WAVEFORMATEX, wFormatTag), 0},
        {"nChannels", offsetof(WAVEFORMATEX, nChannels), 2},
        {"nSamplesPerSec", offsetof(WAVEFORMATEX, nSamplesPerSec), 4},
        {"nAvgBytesPerSec", offsetof(WAVEFORMATEX, nAvgBytesPerSec), 8},
        {"nBlockAlign", offsetof(WAVEFORMATEX, nBlockAlign), 12},
        {"wBitsPerSample", offsetof(WAVEFORMATEX, wBitsPerSample), 14},
        {"cbSize", offsetof(WAVEFORMATEX, cbSize), 16},
        {"sizeof WAVEFORMATEX", sizeof(WAVEFORMATEX), 18},
        {"Samples", offsetof(WAVEFORMATEXTENSIBLE, Samples), 18},
        {"dwChannelMask", offsetof(WAVEFORMATEXTENSIBLE, dwChannelMask), 20},
        {"SubFormat", offsetof(WAVEFORMATEXTENSIBLE, SubFormat), 24},
        {"sizeof WAVEFORMATEXTENSIBLE", sizeof(WAVEFORMATEXTENSIBLE), 40},
    };
    // One loop checks all rows without stopping at a mismatch, and the field's name tells which
    // row failed.
    for (const auto &row : rows)
        EXPECT_EQ(row.offset, row.expected) << row.field;
}

} // namespace
