// The writer's end: the last release finishes an output still open, and leaves nothing else
// behind.
#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"
#include "tests/support/TestSource.h"
#include "tests/support/TestStream.h"
#include "tests/support/TestWav.h"
#include "tests/support/TestWriter.h"

#ifndef _WIN32
#include "standin/faults.h"
#endif

namespace {

TEST(Destruction, AWriterThatDidNothingLeavesNothing)
{
    const LONG objectsBefore = CBaseObject::ObjectsActive();
#ifndef _WIN32
    standin::ClearFaults();
#endif
    {
        TestWriter writer;
    }
    EXPECT_EQ(CBaseObject::ObjectsActive(), objectsBefore);
#ifndef _WIN32
    for (auto call : {standin::Call::CreateFileA, standin::Call::CreateFileW, standin::Call::WriteFile,
                      standin::Call::DeleteFileA, standin::Call::DeleteFileW})
        EXPECT_EQ(standin::CallCount(call), 0);
#endif
}

class DestructionWithOutput : public testing::Test {
protected:
    // Streams `data` into a file and disconnects, leaving the output open: the writer's
    // filter never left the stopped state, so nothing has finished it.
    void StreamAndDisconnect()
    {
        ASSERT_EQ(writer.sink->SetFileName(Widen(name).c_str(), nullptr), S_OK);
        ASSERT_EQ(source.Connect(writer.input.Get(), WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16)), S_OK);
        source.Pause();
        ASSERT_EQ(source.Deliver({data, 7056, false}).result, S_OK);
        source.Stop();
        ASSERT_EQ(source.Disconnect(), S_OK);
        ASSERT_EQ(TestWav::Read(name).dataSize, 0u); // still the placeholder
    }

    TempDir dir;
    const std::string name = dir.File("out.wav");
    const std::vector<BYTE> data = StreamBytes(0, 5 * 7056);
    CTestSource source;
    TestWriter writer;
};

// Releasing the last reference completes the file as a stop would.
TEST_F(DestructionWithOutput, TheLastReleaseCompletesTheFile)
{
    StreamAndDisconnect();
    writer.Reset();
    const TestWav wav = TestWav::Read(name);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, data);
}

#ifndef _WIN32
// A final header that cannot be written: the writer still closes the file as it goes, and
// the data stays on disk behind the placeholder header.
TEST_F(DestructionWithOutput, AFailedFinishStillClosesTheFile)
{
    StreamAndDisconnect();
    standin::ClearFaults();
    standin::FailNthCall(standin::Call::WriteFile, 1, ERROR_DISK_FULL);
    writer.Reset();
    EXPECT_EQ(standin::CallCount(standin::Call::WriteFile), 1);
    EXPECT_EQ(standin::CallCount(standin::Call::CloseHandle), 1);
    standin::ClearFaults();
    const TestWav wav = TestWav::Read(name);
    EXPECT_EQ(wav.dataSize, 0u);
    EXPECT_EQ(wav.data, data);
}
#endif

} // namespace
