// The formats the writer stores and the ones it refuses at connection, row by row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "StorableFormat.h"

namespace {

constexpr GUID kSubFormatALaw = {0x00000006, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr WORD kMpegLayer3 = 0x0055;
constexpr WORD kALaw = 0x0006;
constexpr HRESULT kRefused = VFW_E_TYPE_NOT_ACCEPTED;

struct FormatRow {
    const char *name;
    WORD tag;
    WORD channels;
    WORD bits;
    DWORD rate;
    WORD blockAlign; // of the format block; the header derives its own
    ULONG blockBytes; // cbFormat; 0 with hasBlock false: no block at all
    bool hasBlock;
    GUID subFormat;
    HRESULT expected;
    WORD storedTag;
};

std::ostream &operator<<(std::ostream &out, const FormatRow &row) { return out << row.name; }

const FormatRow kRows[] = {
    // name                 tag                     ch     bits rate        align bytes block subformat                 result  stored tag
    {"Pcm16Stereo",         WAVE_FORMAT_PCM,        2,     16,  44100,      4,    18,   true, GUID_NULL,                S_OK,     WAVE_FORMAT_PCM},
    {"Pcm8MonoBare16Bytes", WAVE_FORMAT_PCM,        1,     8,   22050,      1,    16,   true, GUID_NULL,                S_OK,     WAVE_FORMAT_PCM},
    {"Float32Stereo",       WAVE_FORMAT_IEEE_FLOAT, 2,     32,  48000,      8,    18,   true, GUID_NULL,                S_OK,     WAVE_FORMAT_IEEE_FLOAT},
    {"ExtensiblePcm24",     WAVE_FORMAT_EXTENSIBLE, 6,     24,  96000,      18,   40,   true, MEDIASUBTYPE_PCM,         S_OK,     WAVE_FORMAT_PCM},
    {"ExtensibleFloat",     WAVE_FORMAT_EXTENSIBLE, 2,     32,  44100,      8,    40,   true, MEDIASUBTYPE_IEEE_FLOAT,  S_OK,     WAVE_FORMAT_IEEE_FLOAT},
    {"LargestByteRate",     WAVE_FORMAT_PCM,        1,     16,  0x7FFFFFFF, 2,    18,   true, GUID_NULL,                S_OK,     WAVE_FORMAT_PCM},
    {"NoFormatBlock",       WAVE_FORMAT_PCM,        2,     16,  44100,      4,    0,    false, GUID_NULL,               kRefused, 0},
    {"EmptyFormatBlock",    WAVE_FORMAT_PCM,        2,     16,  44100,      4,    0,    true, GUID_NULL,                kRefused, 0},
    {"Block15Bytes",        WAVE_FORMAT_PCM,        2,     16,  44100,      4,    15,   true, GUID_NULL,                kRefused, 0},
    {"Extensible39Bytes",   WAVE_FORMAT_EXTENSIBLE, 2,     16,  44100,      4,    39,   true, MEDIASUBTYPE_PCM,         kRefused, 0},
    {"Extensible18Bytes",   WAVE_FORMAT_EXTENSIBLE, 2,     16,  44100,      4,    18,   true, MEDIASUBTYPE_PCM,         kRefused, 0},
    {"ExtensibleALaw",      WAVE_FORMAT_EXTENSIBLE, 1,     8,   8000,       1,    40,   true, kSubFormatALaw,           kRefused, 0},
    {"Mp3",                 kMpegLayer3,            2,     16,  44100,      4,    30,   true, GUID_NULL,                kRefused, 0},
    {"ALaw",                kALaw,                  1,     8,   8000,       1,    18,   true, GUID_NULL,                kRefused, 0},
    {"ZeroChannels",        WAVE_FORMAT_PCM,        0,     16,  44100,      4,    18,   true, GUID_NULL,                kRefused, 0},
    {"ZeroBits",            WAVE_FORMAT_PCM,        2,     0,   44100,      4,    18,   true, GUID_NULL,                kRefused, 0},
    {"ZeroRate",            WAVE_FORMAT_PCM,        2,     16,  0,          4,    18,   true, GUID_NULL,                kRefused, 0},
    {"ZeroBlockAlign",      WAVE_FORMAT_PCM,        2,     16,  44100,      0,    18,   true, GUID_NULL,                kRefused, 0},
    {"HeaderBlockAlignZero",WAVE_FORMAT_PCM,        1,     4,   8000,       1,    18,   true, GUID_NULL,                kRefused, 0},
    {"BlockAlignNotHeaders",WAVE_FORMAT_PCM,        1,     12,  8000,       2,    18,   true, GUID_NULL,                kRefused, 0},
    {"HeaderBlockAlignWide",WAVE_FORMAT_PCM,        65535, 16,  8000,       2,    18,   true, GUID_NULL,                kRefused, 0},
    {"ByteRateOver32Bits",  WAVE_FORMAT_PCM,        2,     16,  0x7FFFFFFF, 4,    18,   true, GUID_NULL,                kRefused, 0},
    {"RateOverSigned32Bits",WAVE_FORMAT_PCM,        1,     8,   0x80000000, 1,    18,   true, GUID_NULL,                kRefused, 0},
};

class StorableFormatTest : public testing::TestWithParam<FormatRow> {
protected:
    // A media type whose format block holds the row's values in the platform's layout.
    AM_MEDIA_TYPE MediaTypeOf(const FormatRow &row)
    {
        WAVEFORMATEXTENSIBLE wave{};
        wave.Format.wFormatTag = row.tag;
        wave.Format.nChannels = row.channels;
        wave.Format.nSamplesPerSec = row.rate;
        wave.Format.nBlockAlign = row.blockAlign;
        wave.Format.nAvgBytesPerSec = row.rate * row.blockAlign;
        wave.Format.wBitsPerSample = row.bits;
        wave.Format.cbSize = 22;
        wave.Samples.wValidBitsPerSample = row.bits;
        wave.SubFormat = row.subFormat;
        std::memcpy(block, &wave, sizeof wave);
        AM_MEDIA_TYPE type{};
        type.majortype = MEDIATYPE_Audio;
        type.subtype = MEDIASUBTYPE_PCM;
        type.formattype = FORMAT_WaveFormatEx;
        type.cbFormat = row.blockBytes;
        type.pbFormat = row.hasBlock ? block : nullptr;
        return type;
    }

    BYTE block[sizeof(WAVEFORMATEXTENSIBLE)] = {};
};

TEST_P(StorableFormatTest, AcceptsOnlyWhatTheHeaderStoresFaithfully)
{
    const FormatRow &row = GetParam();
    const AM_MEDIA_TYPE type = MediaTypeOf(row);
    const AudioFormat before{3, 24, 12345, 7};
    AudioFormat format = before;
    ASSERT_EQ(ReadStorableFormat(&type, &format), row.expected);
    if (FAILED(row.expected)) {
        EXPECT_EQ(format.channels, before.channels);
        EXPECT_EQ(format.bitsPerSample, before.bitsPerSample);
        EXPECT_EQ(format.samplesPerSec, before.samplesPerSec);
        EXPECT_EQ(format.formatTag, before.formatTag);
        return;
    }
    EXPECT_EQ(format.channels, row.channels);
    EXPECT_EQ(format.bitsPerSample, row.bits);
    EXPECT_EQ(static_cast<DWORD>(format.samplesPerSec), row.rate);
    EXPECT_EQ(format.formatTag, row.storedTag);
}

INSTANTIATE_TEST_SUITE_P(Formats, StorableFormatTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<FormatRow> &info) { return std::string(info.param.name); });

// The major type, subtype and format type say nothing the block does not: a storable block
// under any of them is accepted.
TEST(StorableFormat, AnyMajorTypeWithAStorableBlock)
{
    WAVEFORMATEX wave{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Video;
    type.cbFormat = sizeof wave;
    type.pbFormat = reinterpret_cast<BYTE *>(&wave);
    AudioFormat format;
    ASSERT_EQ(ReadStorableFormat(&type, &format), S_OK);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.samplesPerSec, 8000);
}

TEST(StorableFormat, NullArguments)
{
    AM_MEDIA_TYPE type{};
    AudioFormat format;
    EXPECT_EQ(ReadStorableFormat(nullptr, &format), E_POINTER);
    EXPECT_EQ(ReadStorableFormat(&type, nullptr), E_POINTER);
}

} // namespace
