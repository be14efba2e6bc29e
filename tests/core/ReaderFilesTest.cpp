// Writes WAV files for readers that no one here wrote (Python's wave module, sox), which the
// test suite runs on them afterwards. Without ZELVO_READER_DIR there is nothing to do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/core/CoreTestSupport.h"

namespace {

struct ReaderFile {
    const char *name;
    AudioFormat format;
    REFERENCE_TIME start, stop;
};

// 0.1 s to 0.35 s: 11,025 frames at 44.1 kHz, 12,000 at 48 kHz, starting at the stream's
// bytes 17,640 and 38,400. The readers' checks hold the same numbers.
const ReaderFile kFiles[] = {
    {"core-pcm16.wav", {2, 16, 44100, WAVE_FORMAT_PCM, 4}, 1'000'000, 3'500'000},
    {"core-float32.wav", {2, 32, 48000, WAVE_FORMAT_IEEE_FLOAT, 8}, 1'000'000, 3'500'000},
};

TEST(ReaderFiles, WriteTheFiles)
{
    const char *folder = std::getenv("ZELVO_READER_DIR");
    if (!folder)
        GTEST_SKIP() << "ZELVO_READER_DIR names the folder for the readers' files";
    for (const ReaderFile &file : kFiles) {
        SCOPED_TRACE(file.name);
        const std::string path = std::string(folder) + "/" + file.name;
        const std::wstring name(path.begin(), path.end());
        CWavWriterCore core;
        CRangeEndCounter counter;
        core.SetRangeEndHandler(&counter);
        core.SetFormat(file.format);
        core.SetStartTime(file.start);
        core.SetStopTime(file.stop);
        ASSERT_EQ(core.SetFileName(name.c_str()), S_OK);
        ASSERT_EQ(core.ComputeRange(), S_OK);
        ASSERT_EQ(core.OpenOutput(), S_OK);
        for (LONGLONG fed = 0; fed < 200'000; fed += 3000) { // past the stop of either file
            const std::vector<BYTE> buffer = StreamBytes(fed, 3000);
            ASSERT_EQ(core.Write(buffer.data(), 3000), S_OK);
        }
        EXPECT_EQ(counter.ends, 1) << "the end of the range finished the file";
    }
}

} // namespace
