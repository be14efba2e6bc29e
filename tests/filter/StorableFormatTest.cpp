// The formats the writer stores, or hands to a sink, and the ones it refuses at connection,
// row by row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filter/StorableFormat.h"

namespace {

// An A-law sub-format is the wave tag 0x0006, the value of kALaw, in the first field, followed by
// the tail that sub-formats made from wave tags share. ExtensibleALaw thus names by GUID the
// coding that ALaw names by tag, and a file refuses both.
constexpr GUID kSubFormatALaw = {0x00000006, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr WORD kMpegLayer3 = 0x0055;
constexpr WORD kALaw = 0x0006;
// The one code expected of a block that is missing, too short or unfit. Null arguments are a
// different failure, E_POINTER, which NullArguments checks.
constexpr HRESULT kRefused = VFW_E_TYPE_NOT_ACCEPTED;

// What the output asks of the format in a row: a WAV file, a host sink without a range, a
// host sink with one.
enum class Output { File, Sink, RangedSink };

// The first flag is set for either kind of sink, the second only for the sink with a range, so
// RangedSink gives {true, true}, Sink {true, false} and File {false, false}.
FormatNeeds NeedsOf(Output output) { return {output != Output::File, output == Output::RangedSink}; }

// The fields up to subFormat describe the block to build and the rest the outcome. Rows are filled
// by position, so a field moved here must move in each row of kRows too.
struct FormatRow {
    const char *name;
    Output output;
    WORD tag;
    WORD channels;
    WORD bits;
    DWORD rate;
    WORD blockAlign; // of the format block
    // This is the length the media type claims, not the size of the buffer behind it.
    // Extensible39Bytes has 40 bytes filled in, so only this number tells the reader that the last
    // byte of the sub-format is out of bounds.
    ULONG blockBytes; // cbFormat; 0 with hasBlock false: no block at all
    bool hasBlock;
    GUID subFormat;
    HRESULT expected;
    // For a file, an extensible block is reduced to the plain tag its sub-format stands for:
    // ExtensibleFloat expects WAVE_FORMAT_IEEE_FLOAT. A sink without a range keeps the block's own
    // tag, so SinkTakesExtensibleALaw expects WAVE_FORMAT_EXTENSIBLE. In refused rows this field
    // and the next two are not compared.
    WORD storedTag;
    // 20 bits need (20 + 7) / 8 = 3 bytes, so a file expects 24 here. For a sink the bits stay as
    // the block gives them: SinkTakesPackedFrames keeps 12.
    LONG storedBits;  // what the header gets: the container's bits for a file
    // Usually the block's own align. When that is 0 it is worked out: RangedSinkZeroAlign has 2
    // channels of 32 bits, so 2 x 4 = 8.
    LONG storedFrame; // the frame the range counts in
};

// GoogleTest finds this operator through the row's namespace and prints the row's name with a
// failing test; without it the parameter would be shown as raw bytes.
std::ostream &operator<<(std::ostream &out, const FormatRow &row) { return out << row.name; }

constexpr Output kFile = Output::File, kSink = Output::Sink, kRangedSink = Output::RangedSink;

// Most refused rows differ from a storable one in a single respect, so that one rule decides them.
// HeaderBlockAlignWide needs a frame of 65535 x 2 = 131070 bytes, more than a 16-bit block align
// holds. RateOverSigned32Bits has a byte rate that fits 32 bits, but its rate of 2^31 is one past
// the largest signed value. LargestContainer is the upper edge for bits: 8191 bytes x 8 = 65528,
// while 65529 bits need 8192 bytes, which is 65536 bits.
const FormatRow kRows[] = {
    // name                 output       tag                     ch     bits rate        align bytes block  subformat                result    stored tag              bits frame
    {"Pcm16Stereo",          kFile,       WAVE_FORMAT_PCM,        2,     16,  44100,      4,    18,   true,  GUID_NULL,               S_OK,     WAVE_FORMAT_PCM,        16,  4},
    {"Pcm8MonoBare16Bytes",  kFile,       WAVE_FORMAT_PCM,        1,     8,   22050,      1,    16,   true,  GUID_NULL,               S_OK,     WAVE_FORMAT_PCM,        8,   1},
    {"Float32Stereo",        kFile,       WAVE_FORMAT_IEEE_FLOAT, 2,     32,  48000,      8,    18,   true,  GUID_NULL,               S_OK,     WAVE_FORMAT_IEEE_FLOAT, 32,  8},
    {"ExtensiblePcm24",      kFile,       WAVE_FORMAT_EXTENSIBLE, 6,     24,  96000,      18,   40,   true,  MEDIASUBTYPE_PCM,        S_OK,     WAVE_FORMAT_PCM,        24,  18},
    {"ExtensibleFloat",      kFile,       WAVE_FORMAT_EXTENSIBLE, 2,     32,  44100,      8,    40,   true,  MEDIASUBTYPE_IEEE_FLOAT, S_OK,     WAVE_FORMAT_IEEE_FLOAT, 32,  8},
    {"LargestByteRate",      kFile,       WAVE_FORMAT_PCM,        1,     16,  0x7FFFFFFF, 2,    18,   true,  GUID_NULL,               S_OK,     WAVE_FORMAT_PCM,        16,  2},
    // 3 x 0x55555555 = 0xFFFFFFFF, all of the header's 32 bits; 4 x 0x40000000 = 2^32 is one more.
    {"ByteRateOfAll32Bits",  kFile,       WAVE_FORMAT_PCM,        1,     24,  0x55555555, 3,    18,   true,  GUID_NULL,               S_OK,     WAVE_FORMAT_PCM,        24,  3},
    {"ByteRateOf2To32",      kFile,       WAVE_FORMAT_PCM,        1,     32,  0x40000000, 4,    18,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    // A block align of 0 is channels x containers; samples of odd bits are stored in theirs.
    {"ZeroBlockAlign",       kFile,       WAVE_FORMAT_PCM,        2,     16,  44100,      0,    18,   true,  GUID_NULL,               S_OK,     WAVE_FORMAT_PCM,        16,  4},
    {"ZeroBlockAlign20Bits", kFile,       WAVE_FORMAT_PCM,        2,     20,  8000,       0,    18,   true,  GUID_NULL,               S_OK,     WAVE_FORMAT_PCM,        24,  6},
    {"Mono12BitsIn2Bytes",   kFile,       WAVE_FORMAT_PCM,        1,     12,  8000,       2,    18,   true,  GUID_NULL,               S_OK,     WAVE_FORMAT_PCM,        16,  2},
    {"Stereo20BitsIn3Bytes", kFile,       WAVE_FORMAT_PCM,        2,     20,  48000,      6,    18,   true,  GUID_NULL,               S_OK,     WAVE_FORMAT_PCM,        24,  6},
    {"Mono4BitsInAByte",     kFile,       WAVE_FORMAT_PCM,        1,     4,   8000,       1,    18,   true,  GUID_NULL,               S_OK,     WAVE_FORMAT_PCM,        8,   1},
    {"LargestContainer",     kFile,       WAVE_FORMAT_PCM,        1,     65528, 8000,     8191, 18,   true,  GUID_NULL,               S_OK,     WAVE_FORMAT_PCM,        65528, 8191},
    {"NoFormatBlock",        kFile,       WAVE_FORMAT_PCM,        2,     16,  44100,      4,    0,    false, GUID_NULL,               kRefused, 0,                      0,   0},
    {"EmptyFormatBlock",     kFile,       WAVE_FORMAT_PCM,        2,     16,  44100,      4,    0,    true,  GUID_NULL,               kRefused, 0,                      0,   0},
    {"Block15Bytes",         kFile,       WAVE_FORMAT_PCM,        2,     16,  44100,      4,    15,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    {"Extensible39Bytes",    kFile,       WAVE_FORMAT_EXTENSIBLE, 2,     16,  44100,      4,    39,   true,  MEDIASUBTYPE_PCM,        kRefused, 0,                      0,   0},
    {"Extensible18Bytes",    kFile,       WAVE_FORMAT_EXTENSIBLE, 2,     16,  44100,      4,    18,   true,  MEDIASUBTYPE_PCM,        kRefused, 0,                      0,   0},
    {"ExtensibleALaw",       kFile,       WAVE_FORMAT_EXTENSIBLE, 1,     8,   8000,       1,    40,   true,  kSubFormatALaw,          kRefused, 0,                      0,   0},
    {"Mp3",                  kFile,       kMpegLayer3,            2,     16,  44100,      4,    30,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    {"ALaw",                 kFile,       kALaw,                  1,     8,   8000,       1,    18,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    {"ZeroChannels",         kFile,       WAVE_FORMAT_PCM,        0,     16,  44100,      4,    18,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    {"ZeroBits",             kFile,       WAVE_FORMAT_PCM,        2,     0,   44100,      4,    18,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    {"ZeroRate",             kFile,       WAVE_FORMAT_PCM,        2,     16,  0,          4,    18,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    // Packed frames: not channels x whole-byte containers.
    {"Stereo12BitsIn3Bytes", kFile,       WAVE_FORMAT_PCM,        2,     12,  8000,       3,    18,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    {"Stereo4BitsInAByte",   kFile,       WAVE_FORMAT_PCM,        2,     4,   8000,       1,    18,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    {"Mono16BitsIn4Bytes",   kFile,       WAVE_FORMAT_PCM,        1,     16,  8000,       4,    18,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    {"HeaderBlockAlignWide", kFile,       WAVE_FORMAT_PCM,        65535, 16,  8000,       2,    18,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    {"ByteRateOver32Bits",   kFile,       WAVE_FORMAT_PCM,        2,     16,  0x7FFFFFFF, 4,    18,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    {"RateOverSigned32Bits", kFile,       WAVE_FORMAT_PCM,        1,     8,   0x80000000, 1,    18,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    // Bits whose container passes 65535 bits: the header's 16-bit field would say 0.
    {"ContainerOver16Bits",  kFile,       WAVE_FORMAT_IEEE_FLOAT, 1,     65535, 48000,    0,    18,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    {"ContainerOf65536Bits", kFile,       WAVE_FORMAT_PCM,        1,     65529, 8000,     8192, 18,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    // A sink gets the stream's bytes: no header to protect, the block's own frame.
    {"SinkTakesMp3",         kSink,       kMpegLayer3,            2,     0,   44100,      1,    30,   true,  GUID_NULL,               S_OK,     kMpegLayer3,            0,   1},
    {"SinkTakesExtensibleALaw",kSink,     WAVE_FORMAT_EXTENSIBLE, 1,     8,   8000,       1,    40,   true,  kSubFormatALaw,          S_OK,     WAVE_FORMAT_EXTENSIBLE, 8,   1},
    {"SinkTakesPackedFrames",kSink,       WAVE_FORMAT_PCM,        2,     12,  8000,       3,    18,   true,  GUID_NULL,               S_OK,     WAVE_FORMAT_PCM,        12,  3},
    {"SinkTakesWideFrames",  kSink,       WAVE_FORMAT_PCM,        1,     16,  8000,       4,    18,   true,  GUID_NULL,               S_OK,     WAVE_FORMAT_PCM,        16,  4},
    {"SinkNoFormatBlock",    kSink,       WAVE_FORMAT_PCM,        2,     16,  44100,      4,    0,    false, GUID_NULL,               kRefused, 0,                      0,   0},
    {"SinkBlock15Bytes",     kSink,       WAVE_FORMAT_PCM,        2,     16,  44100,      4,    15,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    {"SinkZeroChannels",     kSink,       kMpegLayer3,            0,     0,   44100,      1,    30,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    {"SinkZeroRate",         kSink,       WAVE_FORMAT_PCM,        2,     16,  0,          4,    18,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    // A range counts frames: PCM or float only, with a frame of some bytes.
    {"RangedSinkPacked",     kRangedSink, WAVE_FORMAT_PCM,        2,     12,  8000,       3,    18,   true,  GUID_NULL,               S_OK,     WAVE_FORMAT_PCM,        12,  3},
    {"RangedSinkZeroAlign",  kRangedSink, WAVE_FORMAT_IEEE_FLOAT, 2,     32,  8000,       0,    18,   true,  GUID_NULL,               S_OK,     WAVE_FORMAT_IEEE_FLOAT, 32,  8},
    {"RangedSinkMp3",        kRangedSink, kMpegLayer3,            2,     0,   44100,      1,    30,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
    {"RangedSinkALaw",       kRangedSink, WAVE_FORMAT_EXTENSIBLE, 1,     8,   8000,       1,    40,   true,  kSubFormatALaw,          kRefused, 0,                      0,   0},
    {"RangedSinkNoFrame",    kRangedSink, WAVE_FORMAT_PCM,        2,     0,   8000,       0,    18,   true,  GUID_NULL,               kRefused, 0,                      0,   0},
};

// GoogleTest makes a new fixture object for each row, so the buffer that one row fills is not seen
// by the next.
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
        // The product is taken in 32 bits and wraps: ByteRateOf2To32 stores 0x40000000 x 4 = 0
        // here. ZeroBlockAlign stores 0 as well and must be accepted, so this field cannot tell
        // the two apart; the expected results rest on the rate and the frame.
        wave.Format.nAvgBytesPerSec = row.rate * row.blockAlign;
        wave.Format.wBitsPerSample = row.bits;
        // The 22 bytes that follow the 18 of a WAVEFORMATEX in the extensible form. Plain rows
        // carry the same value although their cbFormat ends at 18 or 16, and the storable ones
        // among them are still expected to pass.
        wave.Format.cbSize = 22;
        wave.Samples.wValidBitsPerSample = row.bits;
        wave.SubFormat = row.subFormat;
        // The local structure is gone when the method returns, so the bytes are copied to the
        // fixture's buffer, which the media type can go on pointing to.
        std::memcpy(block, &wave, sizeof wave);
        AM_MEDIA_TYPE type{};
        type.majortype = MEDIATYPE_Audio;
        // The same subtype is set for each row, float, MP3 and A-law included, so a result can
        // only come from the block and the output's needs.
        type.subtype = MEDIASUBTYPE_PCM;
        type.formattype = FORMAT_WaveFormatEx;
        type.cbFormat = row.blockBytes;
        // NoFormatBlock and EmptyFormatBlock both claim 0 bytes; the first also has a null
        // pointer, the second a valid one. The pointer is borrowed from the fixture: it must not
        // be freed as a media type's own block would be, and a second call of MediaTypeOf
        // overwrites what it points to.
        type.pbFormat = row.hasBlock ? block : nullptr;
        return type;
    }

    // Sized for the longest block of the table, 40 bytes, so that no row's cbFormat reaches past
    // its end.
    BYTE block[sizeof(WAVEFORMATEXTENSIBLE)] = {};
};

// Builds the row's block, reads it with the needs of the row's output, then compares either the
// untouched result or the stored values, depending on the expected code.
TEST_P(StorableFormatTest, AcceptsOnlyWhatTheOutputStoresFaithfully)
{
    const FormatRow &row = GetParam();
    const AM_MEDIA_TYPE type = MediaTypeOf(row);
    // Values set beforehand make a partial write visible: a reader that stored the channels and
    // only then found the block unfit would fail the comparisons of the refused rows.
    const AudioFormat before{3, 24, 12345, 7, 9};
    AudioFormat format = before;
    // An assertion rather than an expectation, because the branch below goes by the expected code;
    // after a different result its comparisons would mean nothing.
    ASSERT_EQ(ReadStorableFormat(&type, NeedsOf(row.output), &format), row.expected);
    if (FAILED(row.expected)) {
        EXPECT_EQ(format.channels, before.channels);
        EXPECT_EQ(format.bitsPerSample, before.bitsPerSample);
        EXPECT_EQ(format.samplesPerSec, before.samplesPerSec);
        EXPECT_EQ(format.formatTag, before.formatTag);
        EXPECT_EQ(format.blockAlign, before.blockAlign);
        return;
    }
    EXPECT_EQ(format.channels, row.channels);
    EXPECT_EQ(format.bitsPerSample, row.storedBits);
    // The cast makes both sides unsigned. It loses nothing, since the highest rate in an accepted
    // row is 0x7FFFFFFF.
    EXPECT_EQ(static_cast<DWORD>(format.samplesPerSec), row.rate);
    EXPECT_EQ(format.formatTag, row.storedTag);
    EXPECT_EQ(format.blockAlign, row.storedFrame);
}

// The row's name becomes the last part of the test's name, so names in kRows must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, StorableFormatTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<FormatRow> &info) { return std::string(info.param.name); });

// The major type, subtype and format type say nothing the block does not: a storable block
// under any of them is accepted.
TEST(StorableFormat, AnyMajorTypeWithAStorableBlock)
{
    // One channel of 16 bits gives a frame of 2 bytes, and 8000 x 2 = 16000 bytes per second.
    WAVEFORMATEX wave{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    AM_MEDIA_TYPE type{};
    // The major type contradicts the block, while the subtype and the format type stay zeroed, so
    // acceptance cannot depend on any of the three.
    type.majortype = MEDIATYPE_Video;
    type.cbFormat = sizeof wave;
    type.pbFormat = reinterpret_cast<BYTE *>(&wave);
    AudioFormat format;
    ASSERT_EQ(ReadStorableFormat(&type, FormatNeeds{}, &format), S_OK);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.samplesPerSec, 8000);
}

// What header layout 1 keeps of a block besides the first values: whether it is extensible,
// its channel mask, its valid bits (an extensible block's when they lie within its bits, else
// the bits per sample, as for a plain block, whose further bytes are no mask).
struct KeptRow {
    const char *name;
    WORD tag;
    WORD channels, bits, validBits;
    // Written into the block for plain rows too, where the reader must not take it for a mask.
    DWORD mask;
    GUID subFormat;
    // From here on, what must be read back. There is no expected code because each row has to be
    // accepted.
    bool keptExtensible;
    DWORD keptMask;
    LONG keptValidBits;
};

// Here the operator does more than label failures: the suite below takes its test names from this
// output, so it must print a unique name of letters, digits and underscores.
std::ostream &operator<<(std::ostream &out, const KeptRow &row) { return out << row.name; }

// The three 24-bit rows show the rule for valid bits: 20 lies within 24 and is kept, while 0 and
// 28 do not and give 24. PlainWithBytesWhereAMaskWouldBe and ExtensibleFivePointOne hold the same
// mask, 0x3F, and differ in the tag, so only the second keeps it. ExtensibleWithoutMask must stay
// at 0, with no mask made up from the channel count.
const KeptRow kKept[] = {
    {"PlainStereo", WAVE_FORMAT_PCM, 2, 16, 0, 0, GUID_NULL, false, 0, 16},
    {"Plain12BitsIn16", WAVE_FORMAT_PCM, 1, 12, 0, 0, GUID_NULL, false, 0, 12},
    {"PlainWithBytesWhereAMaskWouldBe", WAVE_FORMAT_PCM, 6, 16, 16, 0x3F, GUID_NULL, false, 0, 16},
    {"PlainFloat", WAVE_FORMAT_IEEE_FLOAT, 2, 32, 0, 0, GUID_NULL, false, 0, 32},
    {"ExtensibleFivePointOne", WAVE_FORMAT_EXTENSIBLE, 6, 16, 16, 0x3F, MEDIASUBTYPE_PCM, true, 0x3F, 16},
    {"Extensible20BitsIn24", WAVE_FORMAT_EXTENSIBLE, 2, 24, 20, 0x3, MEDIASUBTYPE_PCM, true, 0x3, 20},
    {"ExtensibleQuadSide", WAVE_FORMAT_EXTENSIBLE, 4, 16, 16, 0x603, MEDIASUBTYPE_PCM, true, 0x603, 16},
    {"ExtensibleFloatSevenPointOne", WAVE_FORMAT_EXTENSIBLE, 8, 32, 32, 0x63F, MEDIASUBTYPE_IEEE_FLOAT, true, 0x63F, 32},
    {"ExtensibleWithoutMask", WAVE_FORMAT_EXTENSIBLE, 2, 16, 16, 0, MEDIASUBTYPE_PCM, true, 0, 16},
    {"ExtensibleValidBitsUnset", WAVE_FORMAT_EXTENSIBLE, 2, 24, 0, 0x3, MEDIASUBTYPE_PCM, true, 0x3, 24},
    {"ExtensibleValidBitsPastTheBits", WAVE_FORMAT_EXTENSIBLE, 2, 24, 28, 0x3, MEDIASUBTYPE_PCM, true, 0x3, 24},
};

// Adds nothing to the base, but a fixture has one parameter type, so the KeptRow table needs its
// own.
class KeptFormatTest : public testing::TestWithParam<KeptRow> {};

TEST_P(KeptFormatTest, KeepsTheMaskAndValidBitsOfTheBlock)
{
    const KeptRow &row = GetParam();
    WAVEFORMATEXTENSIBLE wave{};
    wave.Format.wFormatTag = row.tag;
    wave.Format.nChannels = row.channels;
    wave.Format.nSamplesPerSec = 48000;
    wave.Format.wBitsPerSample = row.bits;
    // The container comes from the bits, not the valid bits: Plain12BitsIn16 gets (12 + 7) / 8 = 2
    // bytes, Extensible20BitsIn24 gets 2 x 3 = 6. A frame that did not match would have the block
    // refused before anything kept could be compared.
    wave.Format.nBlockAlign = static_cast<WORD>(row.channels * ((row.bits + 7) / 8));
    wave.Format.nAvgBytesPerSec = 48000u * wave.Format.nBlockAlign;
    wave.Format.cbSize = 22;
    wave.Samples.wValidBitsPerSample = row.validBits;
    wave.dwChannelMask = row.mask;
    wave.SubFormat = row.subFormat;
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Audio;
    // Plain rows also claim the full 40 bytes, so the mask and valid bits lie inside the block's
    // stated length and the tag alone rules them out.
    type.cbFormat = sizeof wave;
    type.pbFormat = reinterpret_cast<BYTE *>(&wave);
    AudioFormat format;
    ASSERT_EQ(ReadStorableFormat(&type, FormatNeeds{}, &format), S_OK);
    EXPECT_EQ(format.extensible, row.keptExtensible);
    EXPECT_EQ(format.channelMask, row.keptMask);
    EXPECT_EQ(format.validBitsPerSample, row.keptValidBits);
}

INSTANTIATE_TEST_SUITE_P(Formats, KeptFormatTest, testing::ValuesIn(kKept), testing::PrintToStringParamName());

// The zeroed type has no format block, which by itself would give VFW_E_TYPE_NOT_ACCEPTED. The
// second call still expects E_POINTER, so a null result pointer has to win over an unfit block.
TEST(StorableFormat, NullArguments)
{
    AM_MEDIA_TYPE type{};
    AudioFormat format;
    EXPECT_EQ(ReadStorableFormat(nullptr, FormatNeeds{}, &format), E_POINTER);
    EXPECT_EQ(ReadStorableFormat(&type, FormatNeeds{}, nullptr), E_POINTER);
}

} // namespace
