// Writes WAV files through the input pin for readers that no one here wrote (Python's wave
// module, sox, ffprobe, libsndfile), which the test suite runs on them afterwards: samples of
// 12 and 20 bits in their 2- and 3-byte containers, trimmed in whole frames, stored as 16- and
// 24-bit; and files of both header layouts, whose readers must find the speaker layout, the
// valid bits, float and the data of odd length as the connection gave them. Without
// ZELVO_READER_DIR there is nothing to do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "owners/Bstr.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestGraph.h"
#include "tests/support/TestSource.h"
#include "tests/support/TestStream.h"
#include "tests/support/TestWriter.h"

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

// A file of a header layout through the pin: the connection's block (extensible with its mask
// and valid bits, or plain with its bits) and the frames streamed. The readers' checks
// (tests/CMakeLists.txt) hold the same values.
struct LayoutFile {
    const char *name;
    LONG headerLayout;
    WORD tag; // of the connection: PCM, IEEE float, or EXTENSIBLE with the sub-format below
    GUID subFormat;
    WORD channels;
    DWORD rate;
    WORD bits, containerBytes, validBits;
    DWORD mask;
    LONG frames;
    bool sideLeftTone; // a 1 kHz tone on the third channel alone instead of the stream's bytes
};

const LayoutFile kLayoutFiles[] = {
    {"pin-l1-pcm16-5.1.wav", 1, WAVE_FORMAT_EXTENSIBLE, MEDIASUBTYPE_PCM, 6, 48000, 16, 2, 16, 0x3F, 4800, false},
    {"pin-l1-float-5.1-side.wav", 1, WAVE_FORMAT_EXTENSIBLE, MEDIASUBTYPE_IEEE_FLOAT, 6, 48000, 32, 4, 32, 0x60F, 4800, false},
    {"pin-l1-pcm16-7.1.wav", 1, WAVE_FORMAT_EXTENSIBLE, MEDIASUBTYPE_PCM, 8, 48000, 16, 2, 16, 0x63F, 4800, false},
    {"pin-l1-pcm20-in-24.wav", 1, WAVE_FORMAT_PCM, GUID_NULL, 2, 48000, 20, 3, 20, 0, 4800, false},
    {"pin-l1-pcm12-in-16.wav", 1, WAVE_FORMAT_EXTENSIBLE, MEDIASUBTYPE_PCM, 1, 8000, 16, 2, 12, 0x4, 800, false},
    {"pin-l1-float32-stereo.wav", 1, WAVE_FORMAT_IEEE_FLOAT, GUID_NULL, 2, 44100, 32, 4, 32, 0, 4410, false},
    {"pin-l1-float64-mono.wav", 1, WAVE_FORMAT_IEEE_FLOAT, GUID_NULL, 1, 44100, 64, 8, 64, 0, 4410, false},
    {"pin-l1-pcm24-mono-odd.wav", 1, WAVE_FORMAT_PCM, GUID_NULL, 1, 48000, 24, 3, 24, 0, 4801, false},
    {"pin-l1-pcm16-32-channels.wav", 1, WAVE_FORMAT_PCM, GUID_NULL, 32, 8000, 16, 2, 16, 0, 800, false},
    {"pin-l0-pcm8-mono-odd.wav", 0, WAVE_FORMAT_PCM, GUID_NULL, 1, 8000, 8, 1, 8, 0, 8001, false},
    {"pin-l1-quad-side-tone.wav", 1, WAVE_FORMAT_EXTENSIBLE, MEDIASUBTYPE_PCM, 4, 48000, 16, 2, 16, 0x603, 48000, true},
    {"pin-l0-quad-side-tone.wav", 0, WAVE_FORMAT_EXTENSIBLE, MEDIASUBTYPE_PCM, 4, 48000, 16, 2, 16, 0x603, 48000, true},
};

// 16-bit frames with a 1 kHz tone at a quarter of full scale on the third channel, silence on
// the others.
std::vector<BYTE> SideLeftTone(const LayoutFile &file)
{
    std::vector<BYTE> bytes(static_cast<size_t>(file.frames) * file.channels * 2, 0);
    for (LONG frame = 0; frame < file.frames; ++frame) {
        const double phase = 2 * 3.14159265358979323846 * 1000 * frame / file.rate;
        const auto sample = static_cast<short>(std::lround(8192 * std::sin(phase)));
        const size_t at = (static_cast<size_t>(frame) * file.channels + 2) * 2;
        bytes[at] = static_cast<BYTE>(sample & 0xFF);
        bytes[at + 1] = static_cast<BYTE>((sample >> 8) & 0xFF);
    }
    return bytes;
}

TEST(FilterReaderFiles, WriteTheLayoutFiles)
{
    const char *folder = std::getenv("ZELVO_READER_DIR");
    if (!folder)
        GTEST_SKIP() << "ZELVO_READER_DIR names the folder for the readers' files";
    for (const LayoutFile &file : kLayoutFiles) {
        SCOPED_TRACE(file.name);
        WAVEFORMATEXTENSIBLE format{};
        format.Format = WaveFormat(file.tag, file.channels, file.rate, file.bits);
        format.Format.nBlockAlign = static_cast<WORD>(file.channels * file.containerBytes);
        format.Format.nAvgBytesPerSec = file.rate * format.Format.nBlockAlign;
        if (file.tag == WAVE_FORMAT_EXTENSIBLE) {
            format.Format.cbSize = 22;
            format.Samples.wValidBitsPerSample = file.validBits;
            format.dwChannelMask = file.mask;
            format.SubFormat = file.subFormat;
        }
        TestWriter writer;
        ComPtr<IWavWriterConfig3> config3 = QueryAs<IWavWriterConfig3>(writer.unknown.Get(), IID_IWavWriterConfig3);
        ASSERT_EQ(config3->SetHeaderLayout(file.headerLayout), S_OK);
        CTestSource source;
        CTestGraph graph;
        ASSERT_EQ(writer.sink->SetFileName(Widen(std::string(folder) + "/" + file.name).c_str(), nullptr), S_OK);
        ASSERT_EQ(graph.AddFilter(&source, L"Source"), S_OK);
        ASSERT_EQ(graph.AddFilter(writer.filter.Get(), L"Writer"), S_OK);
        ASSERT_EQ(source.Connect(writer.input.Get(), TestMediaType::Wave(format.Format)), S_OK);
        ASSERT_EQ(graph.Run(), S_OK);
        const size_t bytes = static_cast<size_t>(file.frames) * format.Format.nBlockAlign;
        const std::vector<BYTE> data = file.sideLeftTone ? SideLeftTone(file) : StreamBytes(0, bytes);
        EXPECT_EQ(source.Deliver({data, 4000, false}).result, S_OK);
        ASSERT_EQ(graph.Stop(), S_OK);
        ASSERT_EQ(source.Disconnect(), S_OK);
    }
}

// Tagged files through the pin: INFO entries (a UTF-8 title, an artist) and a bext chunk, in
// the canonical header (odd data) and in header layout 1 with the RF64-ready JUNK chunk
// (float). The readers' checks (readers/check_tags.py) hold the same values.
struct TaggedFile {
    const char *name;
    LONG headerLayout, largeFileMode;
    WORD tag, channels, bits;
    LONG frames;
};

const TaggedFile kTaggedFiles[] = {
    {"pin-tags-l0-pcm8-odd.wav", 0, 0, WAVE_FORMAT_PCM, 1, 8, 8001},
    {"pin-tags-l1-float-rf64-ready.wav", 1, 1, WAVE_FORMAT_IEEE_FLOAT, 2, 32, 4410},
};

TEST(FilterReaderFiles, WriteTheTaggedFiles)
{
    const char *folder = std::getenv("ZELVO_READER_DIR");
    if (!folder)
        GTEST_SKIP() << "ZELVO_READER_DIR names the folder for the readers' files";
    for (const TaggedFile &file : kTaggedFiles) {
        SCOPED_TRACE(file.name);
        const DWORD rate = file.tag == WAVE_FORMAT_PCM ? 8000 : 44100;
        const WAVEFORMATEX format = WaveFormat(file.tag, file.channels, rate, file.bits);
        TestWriter writer;
        ComPtr<IWavWriterConfig3> config3 = QueryAs<IWavWriterConfig3>(writer.unknown.Get(), IID_IWavWriterConfig3);
        ComPtr<IWavWriterInfo> info = QueryAs<IWavWriterInfo>(writer.unknown.Get(), IID_IWavWriterInfo);
        ASSERT_TRUE(config3 && info);
        ASSERT_EQ(config3->SetHeaderLayout(file.headerLayout), S_OK);
        ASSERT_EQ(config3->SetLargeFileMode(file.largeFileMode), S_OK);
        const CBstr title(SysAllocString(L"INAM")), titleText(SysAllocString(L"Caf\u00E9 take")),
            artist(SysAllocString(L"IART")), artistText(SysAllocString(L"Zelvo Sa")),
            description(SysAllocString(L"Reader check")), originator(SysAllocString(L"Zelvo")),
            history(SysAllocString(L"A=PCM,F=8000,W=8,M=mono\r\n"));
        ASSERT_EQ(info->SetInfoText(title.Get(), titleText.Get()), S_OK);
        ASSERT_EQ(info->SetInfoText(artist.Get(), artistText.Get()), S_OK);
        ASSERT_EQ(info->SetBroadcastInfo(description.Get(), originator.Get(), 0x123456789LL), S_OK);
        ASSERT_EQ(info->SetCodingHistory(history.Get()), S_OK);
        CTestSource source;
        CTestGraph graph;
        ASSERT_EQ(writer.sink->SetFileName(Widen(std::string(folder) + "/" + file.name).c_str(), nullptr), S_OK);
        ASSERT_EQ(graph.AddFilter(&source, L"Source"), S_OK);
        ASSERT_EQ(graph.AddFilter(writer.filter.Get(), L"Writer"), S_OK);
        ASSERT_EQ(source.Connect(writer.input.Get(), TestMediaType::Wave(format)), S_OK);
        ASSERT_EQ(graph.Run(), S_OK);
        const size_t bytes = static_cast<size_t>(file.frames) * format.nBlockAlign;
        EXPECT_EQ(source.Deliver({StreamBytes(0, bytes), 4000, false}).result, S_OK);
        ASSERT_EQ(graph.Stop(), S_OK);
        ASSERT_EQ(source.Disconnect(), S_OK);
    }
}

} // namespace
