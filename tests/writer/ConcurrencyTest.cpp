// Samples stream into the pin on the source's thread while the test's thread runs, stops and
// finishes the writer, changes its range, reads its position and reconnects it, and a third
// thread keeps asking for interfaces; round after round. Meant for ThreadSanitizer as much as
// for the plain build: no data race, no deadlock, and every file afterwards a valid WAV whose
// header describes exactly its data, a gapless run of the stream.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestFiles.h"
#include "tests/support/TestSource.h"
#include "tests/support/TestStream.h"
#include "tests/support/TestWav.h"
#include "tests/support/TestWriter.h"

namespace {

constexpr int kRounds = 60;

// Whether bytes are consecutive bytes of the periodic pattern, starting anywhere in it.
bool IsGaplessRun(const std::vector<BYTE> &bytes, const std::vector<BYTE> &period)
{
    for (size_t offset = 0; offset < period.size(); ++offset) {
        bool matches = true;
        for (size_t i = 0; i < bytes.size() && matches; ++i)
            matches = bytes[i] == period[(offset + i) % period.size()];
        if (matches)
            return true;
    }
    return false;
}

TEST(Concurrency, StreamingWhileTheWriterIsDrivenFromOtherThreads)
{
    const WAVEFORMATEX format = WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    const LONG chunk = static_cast<LONG>(16 * kStreamPeriod); // whole frames, whole periods
    const std::vector<BYTE> stream = StreamBytes(0, 8 * chunk); // repeated: still periodic
    const std::vector<BYTE> period(stream.begin(), stream.begin() + kStreamPeriod);
    const IID *asked[] = {&IID_IBaseFilter, &IID_IMediaSeeking, &IID_IMediaPosition, &IID_IFileSinkFilter,
                          &IID_IWavWriterConfig, &IID_IWavWriterControl, &IID_IPin};
    constexpr REFERENCE_TIME kMillisecond = 10000;

    TempDir dir;
    CTestSource source;
    TestWriter writer;
    std::atomic<bool> done{false};
    std::thread asking([&] {
        while (!done.load()) {
            for (const IID *iid : asked)
                QueryAs<IUnknown>(writer.unknown.Get(), *iid);
            std::this_thread::yield(); // the streaming and the rounds need the cores too
        }
    });

    std::vector<std::string> names;
    for (int round = 0; round < kRounds; ++round) {
        names.push_back(dir.File("round" + std::to_string(round) + ".wav"));
        ASSERT_EQ(writer.sink->SetFileName(Widen(names.back()).c_str(), nullptr), S_OK);
        const REFERENCE_TIME start = (round % 4) * 10 * kMillisecond;
        ASSERT_EQ(writer.config->SetStartTime(start), S_OK);
        ASSERT_EQ(writer.config->SetStopTime(round % 3 == 0 ? 0 : start + (round % 5 + 1) * 30 * kMillisecond), S_OK);
        ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
        source.Pause();
        source.StartDelivery({stream, chunk, false, true});

        EXPECT_EQ(writer.filter->Pause(), S_OK);
        EXPECT_EQ(writer.filter->Run(0), S_OK);
        // Some rounds stop at once, others once the stream has come some way (within the
        // range: the position stops where the range ends).
        const LONGLONG reached = round % 3 == 0 ? 4 * chunk : round % 3 == 1 ? 1 : 0;
        LONGLONG position = 0;
        while (position < reached) {
            EXPECT_EQ(writer.control->GetPosition(&position), S_OK);
            EXPECT_EQ(writer.config->SetStartTime(start + position), S_OK); // for the next connection
            std::this_thread::yield();
        }
        if (round % 2 == 0) {
            EXPECT_EQ(writer.control->Finish(), S_OK);
        }
        EXPECT_EQ(writer.filter->Stop(), S_OK);
        EXPECT_EQ(writer.control->GetPosition(&position), S_OK);
        EXPECT_EQ(writer.control->Finish(), S_OK);

        source.StopDelivery();
        source.Stop();
        ASSERT_EQ(source.Disconnect(), S_OK);
    }
    done = true;
    asking.join();

    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        if (!FileExists(name))
            continue; // finished before any byte of the range came: an empty output goes
        const TestWav wav = TestWav::Read(name);
        EXPECT_TRUE(wav.SizesMatch());
        EXPECT_TRUE(IsGaplessRun(wav.data, period));
    }
}

} // namespace
