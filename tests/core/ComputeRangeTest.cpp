// The time range as byte offsets of the stream: the worked numbers, the refused ranges, and
// times so large that a 64-bit product would wrap.
#include <gtest/gtest.h>

#include <limits>

#include "tests/core/CoreTestSupport.h"

namespace {

constexpr LONGLONG kMax = std::numeric_limits<LONGLONG>::max();
constexpr LONGLONG kMin = std::numeric_limits<LONGLONG>::min();
constexpr LONGLONG kSecond = 10'000'000;

struct OffsetRow {
    const char *name;
    LONG channels, bitsPerSample, samplesPerSec, blockAlign;
    REFERENCE_TIME start, stop;
    LONGLONG startByte, stopByte;
};

std::ostream &operator<<(std::ostream &out, const OffsetRow &row) { return out << row.name; }

const OffsetRow kOffsets[] = {
    // name                        ch  bits   rate        align   start           stop              startByte  stopByte
    {"OneToThreeSeconds",          2,  16,    44100,      4,      kSecond,        3 * kSecond,      176'400,   529'200},
    {"HalfSecond",                 2,  16,    44100,      4,      5'000'000,      0,                88'200,    0},
    {"PartOfAFrameIsDropped",      2,  16,    44100,      4,      1'000,          0,                16,        0},
    {"StopWithinTheFirstFrame",    2,  16,    44100,      4,      0,              200,              0,         0},
    // The stream's frame, not channels x bits / 8: 20-bit stereo in 3-byte containers is 6
    // bytes a frame, 12-bit stereo packed into 3 bytes is 3 (frame 3 starts at byte 9).
    {"TwentyBitsInThreeBytes",     2,  20,    8000,       6,      1'250,          0,                6,         0},
    {"PackedTwelveBitStereo",      2,  12,    8000,       3,      3'750,          0,                9,         0},
    {"StartWithoutEnd",            2,  16,    44100,      4,      2 * kSecond,    0,                352'800,   0},
    {"NegativeStart",              2,  16,    44100,      4,      -kSecond,       0,                -176'400,  0},
    {"NegativeStopOfNoEnd",        2,  16,    44100,      4,      -2 * kSecond,   -kSecond,         -352'800,  -176'400},
    {"StartEqualsStop",            2,  16,    44100,      4,      kSecond,        kSecond,          176'400,   176'400},
    // 60 days at 192 kHz: time x rate passes 2^63, the offset itself is 5,184,000 s x 768,000 B/s.
    {"SixtyDaysAt192k",            2,  16,    192000,     4,      0,              5'184'000 * kSecond, 0,      3'981'312'000'000},
    {"LargestTimeSaturates",       2,  16,    0x7FFFFFFF, 4,      0,              kMax,             0,         kMax},
    {"SmallestTimeSaturates",      2,  16,    0x7FFFFFFF, 4,      kMin,           0,                kMin,      0},
    {"NoFrameNoBytes",             0,  65535, 0x7FFFFFFF, 0,      0,              kMax,             0,         0},
};

class OffsetTest : public testing::TestWithParam<OffsetRow> {};

TEST_P(OffsetTest, ComputeRangeGivesTheOffsets)
{
    const OffsetRow &row = GetParam();
    CWavWriterCore core;
    core.SetFormat({row.channels, row.bitsPerSample, row.samplesPerSec, WAVE_FORMAT_PCM, row.blockAlign});
    core.SetStartTime(row.start);
    core.SetStopTime(row.stop);
    ASSERT_EQ(core.ComputeRange(), S_OK);
    EXPECT_EQ(CoreTestAccess::StartByte(core), row.startByte);
    EXPECT_EQ(CoreTestAccess::StopByte(core), row.stopByte);
}

INSTANTIATE_TEST_SUITE_P(Range, OffsetTest, testing::ValuesIn(kOffsets), testing::PrintToStringParamName());

struct RefusedRow {
    const char *name;
    REFERENCE_TIME start, stop;
};

std::ostream &operator<<(std::ostream &out, const RefusedRow &row) { return out << row.name; }

const RefusedRow kRefused[] = {
    {"StartAfterStop", 2 * kSecond, kSecond},
    {"NegativeStopBelowStart", 0, -1},
};

class RefusedRangeTest : public testing::TestWithParam<RefusedRow> {};

TEST_P(RefusedRangeTest, LeavesTheOffsetsAndTheEndAsTheyWere)
{
    CWavWriterCore core;
    CoreTestAccess::SetRange(core, 7, 9);
    ASSERT_EQ(core.Write(StreamBytes(0, 16).data(), 16), S_OK); // ends the range
    ASSERT_TRUE(CoreTestAccess::RangeDone(core));

    core.SetStartTime(GetParam().start);
    core.SetStopTime(GetParam().stop);
    EXPECT_EQ(core.ComputeRange(), E_UNEXPECTED);
    EXPECT_EQ(CoreTestAccess::StartByte(core), 7);
    EXPECT_EQ(CoreTestAccess::StopByte(core), 9);
    EXPECT_TRUE(CoreTestAccess::RangeDone(core));
}

INSTANTIATE_TEST_SUITE_P(Range, RefusedRangeTest, testing::ValuesIn(kRefused), testing::PrintToStringParamName());

TEST(ComputeRange, ANewConnectionOpensTheRangeAgain)
{
    CWavWriterCore core;
    core.SetStopTime(1'000); // 16 bytes
    ASSERT_EQ(core.ComputeRange(), S_OK);
    ASSERT_EQ(core.Write(StreamBytes(0, 32).data(), 32), S_OK);
    ASSERT_TRUE(CoreTestAccess::RangeDone(core));

    core.SetStopTime(2'000); // takes effect only now
    EXPECT_EQ(CoreTestAccess::StopByte(core), 16);
    ASSERT_EQ(core.ComputeRange(), S_OK);
    EXPECT_FALSE(CoreTestAccess::RangeDone(core));
    EXPECT_EQ(CoreTestAccess::StopByte(core), 32);
}

#ifdef __SIZEOF_INT128__
// Where the compiler has a 128-bit type, the offsets match the formula computed in it exactly
// (clamped to 64 bits), over a spread of signs and sizes that includes every limit. Channels
// and bits play no part: the frame is the stream's block align.
TEST(ComputeRange, OffsetsAreExactAndSaturateAgainstAWideModel)
{
    using Wide = __int128;
    const auto model = [](REFERENCE_TIME time, LONG rate, LONG blockAlign) {
        const Wide value = Wide(time) * rate / kSecond * blockAlign; // below 2^126 in size
        return value > kMax ? kMax : value < kMin ? kMin : static_cast<LONGLONG>(value);
    };
    const REFERENCE_TIME times[] = {kMin, kMin + 1, -kSecond * 3 - 7, -1, 0, 1, 9'999'999, kSecond,
                                    123'456'789'012'345, kMax / 3, kMax - 1, kMax};
    const LONG factors[] = {-0x7FFFFFFF - 1, -3, 0, 1, 3, 7, 20, 44100, 0xFFFF, 0x7FFFFFFF};
    for (REFERENCE_TIME time : times)
        for (LONG blockAlign : factors)
            for (LONG rate : factors) {
                CWavWriterCore core;
                core.SetFormat({2, 16, rate, WAVE_FORMAT_PCM, blockAlign});
                core.SetStartTime(time);
                ASSERT_EQ(core.ComputeRange(), S_OK);
                ASSERT_EQ(CoreTestAccess::StartByte(core), model(time, rate, blockAlign))
                    << time << " " << blockAlign << " " << rate;
            }
}
#endif

} // namespace
