// Writes WAV files through the input pin for readers that no one here wrote (Python's wave
// module, sox), which the test suite runs on them afterwards: samples of 12 and 20 bits in
// their 2- and 3-byte containers, trimmed in whole frames, stored as 16- and 24-bit. Without
// ZELVO_READER_DIR there is nothing to do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "TestGraph.h"
#include "TestSource.h"
#include "TestStream.h"
#include "TestWriter.h"

namespace {

struct ReaderFile {
    const char *name;
    WORD channels;
    DWORD rate;
    WORD bits;
    WORD blockAlign;
};

// 0.1 s to 0.35 s: frames 800 to 2,800 at 8 kHz (stream bytes 1,600 on), 4,800 to 16,800 at
// 48 kHz (stream bytes 28,800 on). The readers' checks hold the same numbers.
const ReaderFile kFiles[] = {
    {"pin-pcm12-mono.wav", 1, 8000, 12, 2},
    {"pin-pcm20-stereo.wav", 2, 48000, 20, 6},
};

TEST(FilterReaderFiles, WriteTheFiles)
{
    const char *folder = std::getenv("ZELVO_READER_DIR");
    if (!folder)
        GTEST_SKIP() << "ZELVO_READER_DIR names the folder for the readers' files";
    for (const ReaderFile &file : kFiles) {
        SCOPED_TRACE(file.name);
        WAVEFORMATEX format = WaveFormat(WAVE_FORMAT_PCM, file.channels, file.rate, file.bits);
        format.nBlockAlign = file.blockAlign;
        format.nAvgBytesPerSec = file.rate * file.blockAlign;
        TestWriter writer;
        CTestSource source;
        CTestGraph graph;
        ASSERT_EQ(writer.sink->SetFileName(Widen(std::string(folder) + "/" + file.name).c_str(), nullptr), S_OK);
        ASSERT_EQ(writer.config->SetStartTime(1'000'000), S_OK);
        ASSERT_EQ(writer.config->SetStopTime(3'500'000), S_OK);
        ASSERT_EQ(graph.AddFilter(&source, L"Source"), S_OK);
        ASSERT_EQ(graph.AddFilter(writer.filter.Get(), L"Writer"), S_OK);
        ASSERT_EQ(source.Connect(writer.input.Get(), TestMediaType::Wave(format)), S_OK);
        ASSERT_EQ(graph.Run(), S_OK);
        const LONG chunk = 1000 * file.blockAlign - 1; // samples that end inside frames
        EXPECT_EQ(source.Deliver({StreamBytes(0, format.nAvgBytesPerSec / 2), chunk, false}).result, S_OK);
        ASSERT_EQ(graph.Stop(), S_OK);
        ASSERT_EQ(source.Disconnect(), S_OK);
    }
}

} // namespace
