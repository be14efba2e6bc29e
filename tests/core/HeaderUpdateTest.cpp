// While a file is written its header is brought up to date: whenever one more second of audio
// (the format's bytes per second) has reached the file since the last update, the header
// describes all the data written so far, and never more than the file holds. The updates go in
// place, so the data stream behind them is not disturbed. Buffers delivered to be gathered
// bring the same updates after the same buffers, with all the data each describes in the file.
// Both targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/core/CoreTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWav.h"

#ifndef _WIN32
#include "standin/faults.h"
#endif

namespace {

struct UpdateCase {
    const char *label;
    AudioFormat format;
    LONG buffer;       // bytes of each Write
    LONGLONG total;    // bytes of the whole stream
    CWavWriterCore::Delivery delivery = CWavWriterCore::Delivery::Now;
};

std::ostream &operator<<(std::ostream &out, const UpdateCase &row) { return out << row.label; }

LONGLONG BytesPerSecond(const AudioFormat &format)
{
    return static_cast<LONGLONG>(format.samplesPerSec) * format.channels * (format.bitsPerSample / 8);
}

// Streams one file of the row through `core` (a file already finished before it or none) and
// checks after every Write that the header in the file describes the data of the last whole
// second, and at the finish all of it.
void StreamCheckingTheHeader(CWavWriterCore &core, const std::string &path, const UpdateCase &row)
{
    core.SetFormat(row.format);
    ASSERT_EQ(core.SetFileName(Widen(path).c_str()), S_OK);
    ASSERT_EQ(core.ComputeRange(), S_OK);
    ASSERT_EQ(core.OpenOutput(), S_OK);

    const LONGLONG second = BytesPerSecond(row.format);
    LONGLONG written = 0, described = 0; // the model: the data size the header must hold
    int updates = 0;
    while (written < row.total) {
        const LONG length = static_cast<LONG>(std::min<LONGLONG>(row.buffer, row.total - written));
        const std::vector<BYTE> data = StreamBytes(written, static_cast<size_t>(length));
        ASSERT_EQ(core.Write(data.data(), length, row.delivery), S_OK);
        written += length;
        if (written - described >= second) {
            described = written;
            ++updates;
        }
        const TestWav wav = TestWav::Read(path); // read while the writer holds the file
        ASSERT_TRUE(wav.complete);
        ASSERT_EQ(wav.dataSize, static_cast<DWORD>(described)) << "after " << written << " bytes";
        ASSERT_EQ(wav.riffSize, static_cast<DWORD>(described + 36));
        // What the writer counts is in the file; a gathered buffer may not be yet.
        ASSERT_EQ(wav.data.size(), static_cast<size_t>(core.BytesWritten()));
        if (row.delivery == CWavWriterCore::Delivery::Now) {
            ASSERT_EQ(core.BytesWritten(), written);
        }
        ASSERT_GE(core.BytesWritten(), described);
        ASSERT_LE(core.BytesWritten(), written);
    }
    EXPECT_GE(updates, 2);
    ASSERT_EQ(core.Finish(), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, StreamBytes(0, static_cast<size_t>(row.total)));
}

class HeaderUpdates : public testing::TestWithParam<UpdateCase> {};

TEST_P(HeaderUpdates, TheHeaderFollowsTheDataSecondBySecond)
{
    TempDir dir;
    CWavWriterCore core;
    StreamCheckingTheHeader(core, dir.File("growing.wav"), GetParam());
}

constexpr AudioFormat kTelephone{1, 8, 8000, WAVE_FORMAT_PCM};
constexpr AudioFormat kCd{2, 16, 44100, WAVE_FORMAT_PCM};
constexpr AudioFormat kFloat{2, 32, 48000, WAVE_FORMAT_IEEE_FLOAT};

INSTANTIATE_TEST_SUITE_P(
    Core, HeaderUpdates,
    testing::Values(UpdateCase{"TelephoneInSmallBuffers", kTelephone, 100, 30000},
                    UpdateCase{"TelephoneInBuffersOverASecond", kTelephone, 9000, 40000},
                    UpdateCase{"TelephoneAtExactSeconds", kTelephone, 8000, 32000},
                    UpdateCase{"CdInOddBuffers", kCd, 4092, 600000},
                    UpdateCase{"FloatInLargeBuffers", kFloat, 65536, 1200000},
                    UpdateCase{"TelephoneGatheredInSmallBuffers", kTelephone, 100, 30000, CWavWriterCore::Delivery::MayGather},
                    UpdateCase{"CdGatheredInOddBuffers", kCd, 4092, 600000, CWavWriterCore::Delivery::MayGather},
                    UpdateCase{"FloatGatheredInLongBuffers", kFloat, 65536, 1200000, CWavWriterCore::Delivery::MayGather}),
    testing::PrintToStringParamName());

// A second file of the same writer counts its seconds from its own start: its first update
// comes after its first second, however far the file before it had gone.
TEST(HeaderUpdates, ASecondFileOfTheWriterIsUpdatedFromItsFirstSecond)
{
    TempDir dir;
    CWavWriterCore core;
    StreamCheckingTheHeader(core, dir.File("first.wav"), {"CdFirst", kCd, 4092, 600000});
    StreamCheckingTheHeader(core, dir.File("second.wav"), {"TelephoneSecond", kTelephone, 1000, 20000});
}

#ifndef _WIN32
// A header update that fails leaves the stream as it was: the data goes on behind the data,
// and the next write tries the update again.
TEST(HeaderUpdates, AFailedUpdateDisturbsNothing)
{
    TempDir dir;
    const std::string path = dir.File("update-fails.wav");
    CWavWriterCore core;
    core.SetFormat(kTelephone);
    ASSERT_EQ(core.SetFileName(Widen(path).c_str()), S_OK);
    ASSERT_EQ(core.ComputeRange(), S_OK);
    ASSERT_EQ(core.OpenOutput(), S_OK);
    standin::ClearFaults();
    // The first Write's data, then its header update: that one fails.
    standin::FailNthCall(standin::Call::WriteFile, 2, ERROR_IO_DEVICE);
    std::vector<BYTE> data = StreamBytes(0, 8000);
    EXPECT_EQ(core.Write(data.data(), 8000), S_OK);
    standin::ClearFaults();
    EXPECT_EQ(TestWav::Read(path).dataSize, 0u);
    data = StreamBytes(8000, 100);
    EXPECT_EQ(core.Write(data.data(), 100), S_OK);
    EXPECT_EQ(TestWav::Read(path).dataSize, 8100u);
    ASSERT_EQ(core.Finish(), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, StreamBytes(0, 8100));
}
#endif

} // namespace
