// The WAV file through its life: the name and the creation test, the placeholder header,
// the appends, the final header, the deletion of an empty output (and a link's file left as
// an empty WAV file).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/CoreFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWav.h"

namespace {

using OutputFileTest = CoreTest;

// Naming the output already creates the file, as a test that it can be created. It holds zero
// bytes at this point, because the header is written only when the output is opened.
TEST_F(OutputFileTest, SettingTheNameCreatesAnEmptyFile)
{
    const std::string path = dir.File("named.wav");
    EXPECT_EQ(core.SetFileName(Widen(path).c_str()), S_OK);
    EXPECT_TRUE(FileExists(path));
    EXPECT_TRUE(ReadFileBytes(path).empty());
    EXPECT_EQ(std::wstring(core.FileName()), Widen(path));
}

// Naming a file that exists empties it at once, before any connection, and it stays empty
// while no output is opened.
TEST_F(OutputFileTest, SettingTheNameEmptiesAnExistingFileAtOnce)
{
    const std::string path = dir.File("existing.wav");
    WriteFileBytes(path, StreamBytes(0, 5000));
    EXPECT_EQ(core.SetFileName(Widen(path).c_str()), S_OK);
    EXPECT_TRUE(FileExists(path));
    EXPECT_TRUE(ReadFileBytes(path).empty());
    EXPECT_EQ(core.Finish(), S_OK);
    EXPECT_TRUE(FileExists(path));
    EXPECT_TRUE(ReadFileBytes(path).empty());
}

TEST_F(OutputFileTest, TheConnectionWritesThePlaceholderHeader)
{
    const std::string path = dir.File("placeholder.wav");
    ASSERT_EQ(Connect(path), S_OK);
    const TestWav wav = TestWav::Read(path); // readable while the writer holds it
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.dataSize, 0u);
    // The RIFF size counts what follows its own 8-byte chunk start, so a 44-byte header without
    // data gives 44 - 8 = 36.
    EXPECT_EQ(wav.riffSize, 36u);
}

TEST_F(OutputFileTest, TheFinishWritesTheFinalSizes)
{
    const std::string path = dir.File("million.wav");
    ASSERT_EQ(Connect(path), S_OK);
    FeedInBuffers(1'000'000);
    ASSERT_EQ(core.Finish(), S_OK);
    const std::vector<BYTE> bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 1'000'044u);
    const TestWav wav = TestWav::Parse(bytes);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.dataSize, 1'000'000u);
    // Same rule as for the placeholder: 44 + 1,000,000 - 8. The finish has to replace both size
    // fields, since the placeholder said 0 and 36.
    EXPECT_EQ(wav.riffSize, 1'000'036u);
    EXPECT_EQ(wav.formatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(wav.data, StreamBytes(0, 1'000'000));
}

TEST_F(OutputFileTest, AnOutputWithoutDataIsDeletedOnce)
{
    const std::string path = dir.File("empty.wav");
    // Times are in 100 ns units, so this is 1 s, or 176,400 bytes of 16-bit stereo at 44.1 kHz.
    // The 1,000 bytes fed all lie before it and none is written.
    core.SetStartTime(10'000'000); // the stream ends before the range starts
    ASSERT_EQ(Connect(path), S_OK);
    FeedInBuffers(1000);
    EXPECT_EQ(core.Finish(), S_OK);
    EXPECT_FALSE(FileExists(path));
    // A repeated finish finds no open output and still succeeds, although the file is already
    // gone.
    EXPECT_EQ(core.Finish(), S_OK);
    EXPECT_FALSE(FileExists(path));
}

TEST_F(OutputFileTest, AFinishedOutputTakesNoMoreData)
{
    const std::string path = dir.File("finished.wav");
    ASSERT_EQ(Connect(path), S_OK);
    FeedInBuffers(100);
    ASSERT_EQ(core.Finish(), S_OK);
    FeedInBuffers(100);
    // Both counters stay at the first 100 bytes: data after the finish is neither written nor
    // counted as consumed.
    EXPECT_EQ(core.StreamPosition(), 100);
    EXPECT_EQ(core.BytesWritten(), 100);
    EXPECT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(ReadFileBytes(path).size(), 144u);
}

TEST_F(OutputFileTest, FinishWithoutOutputDoesNothing)
{
    EXPECT_EQ(core.Finish(), S_OK);
}

TEST_F(OutputFileTest, TheOpenFileCannotBeNamedAgain)
{
    const std::string path = dir.File("held.wav");
    ASSERT_EQ(Connect(path), S_OK);
    FeedInBuffers(50);
    // The creation test needs write access, which the writer's own open handle does not share,
    // though it does let readers in. The refusal must leave the open output untouched: the next 50
    // bytes continue the same file, giving 100 in a row.
    EXPECT_EQ(core.SetFileName(Widen(path).c_str()), HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
    FeedInBuffers(50);
    ASSERT_EQ(core.Finish(), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, StreamBytes(0, 100));
}

TEST_F(OutputFileTest, ANameInAMissingFolderIsKeptButFails)
{
    const std::string path = dir.File("missing") + "/out.wav";
    EXPECT_EQ(core.SetFileName(Widen(path).c_str()), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    // The name is stored even though the creation failed, so the caller learns of the failure from
    // the result and again from opening the output.
    EXPECT_EQ(std::wstring(core.FileName()), Widen(path));
    EXPECT_EQ(core.OpenOutput(), E_FAIL);
    EXPECT_EQ(core.Finish(), S_OK);
}

TEST_F(OutputFileTest, ANameWithoutAnAnsiFormWithinMaxPathIsKeptButFails)
{
    const std::wstring name(MAX_PATH, L'a'); // 260 characters and the terminator: 261 bytes
    // 260 characters pass the length check and are stored; one more is refused outright and leaves
    // the earlier name in place.
    EXPECT_EQ(core.SetFileName(name.c_str()), HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
    EXPECT_EQ(std::wstring(core.FileName()), name);
    EXPECT_EQ(core.OpenOutput(), E_FAIL);
}

// The longest name the writer takes: 259 characters, which with the terminator fill MAX_PATH.
// The file is created, written and, for an output that stays empty, deleted by exactly it.
TEST_F(OutputFileTest, ANameOf259CharactersIsTheFilesName)
{
    std::string path = dir.File("");
    path.append(MAX_PATH - 1 - path.size(), 'n');
    ASSERT_EQ(core.SetFileName(Widen(path).c_str()), S_OK);
    EXPECT_TRUE(ReadFileBytes(path).empty());
    ASSERT_EQ(Connect(path), S_OK);
    FeedInBuffers(100);
    ASSERT_EQ(core.Finish(), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, StreamBytes(0, 100));

    ASSERT_EQ(core.OpenOutput(), S_OK);
    EXPECT_EQ(ReadFileBytes(path).size(), 44u);
    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_FALSE(FileExists(path)) << "the empty output is deleted";
    EXPECT_TRUE(dir.Names().empty());
}

TEST_F(OutputFileTest, ANameOverMaxPathChangesNothing)
{
    const std::string path = dir.File("kept.wav");
    ASSERT_EQ(core.SetFileName(Widen(path).c_str()), S_OK);
    const std::wstring tooLong(MAX_PATH + 1, L'a');
    EXPECT_EQ(core.SetFileName(tooLong.c_str()), HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(std::wstring(core.FileName()), Widen(path));
    ASSERT_EQ(core.OpenOutput(), S_OK);
    FeedInBuffers(10);
    EXPECT_EQ(core.Finish(), S_OK);
    // 44 header bytes plus 10 of data. Ten bytes are two and a half 4-byte frames, and the
    // incomplete one is kept too.
    EXPECT_EQ(ReadFileBytes(path).size(), 54u);
}

TEST_F(OutputFileTest, NoNameNoOutput)
{
    // The creation test gives the specific reason, while opening the output reports only a general
    // failure.
    EXPECT_EQ(core.TryCreateFile(), HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
    EXPECT_EQ(core.OpenOutput(), E_FAIL);
}

TEST_F(OutputFileTest, OfTwoNamesTheSecondReceivesTheData)
{
    const std::string first = dir.File("first.wav");
    const std::string second = dir.File("second.wav");
    ASSERT_EQ(core.SetFileName(Widen(first).c_str()), S_OK);
    ASSERT_EQ(Connect(second), S_OK);
    FeedInBuffers(10);
    ASSERT_EQ(core.Finish(), S_OK);
    // The first file is left over from its creation test. No output was opened under that name, so
    // the finish does not delete it as an empty one.
    EXPECT_TRUE(ReadFileBytes(first).empty());
    EXPECT_TRUE(FileExists(first));
    EXPECT_EQ(TestWav::Read(second).data, StreamBytes(0, 10));
}

TEST_F(OutputFileTest, TheConnectionReplacesAFileOfTheName)
{
    const std::string path = dir.File("again.wav");
    ASSERT_EQ(Connect(path), S_OK);
    FeedInBuffers(1000);
    ASSERT_EQ(core.Finish(), S_OK);
    ASSERT_EQ(core.OpenOutput(), S_OK);
    EXPECT_EQ(ReadFileBytes(path).size(), 44u);
}

#ifndef _WIN32
// The host named a symbolic link (to a file, or to no file yet): an output that stays empty
// leaves the link, and the file it leads to a valid WAV file without data (deleting the name
// would remove the host's link); one with data is written through it.
TEST_F(OutputFileTest, AnOutputThroughALinkLeavesTheLink)
{
    for (const bool targetExists : {true, false}) {
        for (const LONG data : {0, 1000}) {
            SCOPED_TRACE(std::string(targetExists ? "to a file" : "to no file yet") + ", data " + std::to_string(data));
            const std::string target = dir.File("target.wav");
            const std::string link = dir.File("link.wav");
            std::filesystem::remove(target);
            std::filesystem::remove(link);
            if (targetExists)
                WriteFileBytes(target, std::vector<BYTE>(5000, 0x55));
            std::filesystem::create_symlink("target.wav", link);
            CWavWriterCore core;
            ASSERT_EQ(core.SetFileName(Widen(link).c_str()), S_OK);
            ASSERT_EQ(core.ComputeRange(), S_OK);
            ASSERT_EQ(core.OpenOutput(), S_OK);
            const std::vector<BYTE> bytes = StreamBytes(0, static_cast<size_t>(data));
            ASSERT_EQ(core.Write(bytes.data(), data), S_OK);
            ASSERT_EQ(core.Finish(), S_OK);
            ASSERT_TRUE(std::filesystem::is_symlink(link)) << "the link was removed";
            EXPECT_EQ(std::filesystem::read_symlink(link), "target.wav");
            const TestWav wav = TestWav::Read(target);
            EXPECT_TRUE(wav.SizesMatch());
            EXPECT_EQ(wav.data, bytes);
        }
    }
}
#endif

TEST_F(OutputFileTest, TheHeaderCarriesTheFloatTag)
{
    const std::string path = dir.File("float.wav");
    core.SetFormat({2, 32, 48000, WAVE_FORMAT_IEEE_FLOAT, 8});
    ASSERT_EQ(Connect(path), S_OK);
    ASSERT_EQ(Feed(80), S_OK);
    ASSERT_EQ(core.Finish(), S_OK);
    const TestWav wav = TestWav::Read(path);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.formatTag, WAVE_FORMAT_IEEE_FLOAT);
    EXPECT_EQ(wav.bitsPerSample, 32);
    EXPECT_EQ(wav.blockAlign, 8);
    // 48,000 frames a second of 8 bytes each, where a frame is 2 channels of 4 bytes.
    EXPECT_EQ(wav.avgBytesPerSec, 384'000u);
}

// The largest byte rate the header's 32-bit field holds, 0xFFFFFFFF (frames of 3 bytes at
// 1,431,655,765 Hz), reaches the header whole in both large-file modes; a second of audio is
// that many bytes, so no update comes before the finish.
TEST_F(OutputFileTest, AByteRateOfAll32BitsReachesTheHeader)
{
    core.SetFormat({1, 24, 0x55555555, WAVE_FORMAT_PCM, 3});
    for (const LONG mode : {0, 1}) {
        SCOPED_TRACE("large-file mode " + std::to_string(mode));
        const std::string path = dir.File("rate" + std::to_string(mode) + ".wav");
        ASSERT_EQ(core.SetLargeFileMode(mode), S_OK);
        ASSERT_EQ(Connect(path), S_OK);
        fed = 0;
        FeedInBuffers(3000, 1000);
        const size_t header = mode == 1 ? 80 : 44;
        const size_t fmt = header - 32; // the fmt chunk: 12 bytes in, or 48 behind the JUNK chunk
        EXPECT_EQ(LittleEndianAt(ReadFileBytes(path), header - 4, 4), 0u) << "no second has reached the file";
        ASSERT_EQ(core.Finish(), S_OK);
        const std::vector<BYTE> bytes = ReadFileBytes(path);
        ASSERT_EQ(bytes.size(), header + 3000);
        EXPECT_EQ(std::string(bytes.begin() + fmt, bytes.begin() + fmt + 4), "fmt ");
        EXPECT_EQ(LittleEndianAt(bytes, fmt + 12, 4), 0x55555555u) << "samples per second";
        EXPECT_EQ(LittleEndianAt(bytes, fmt + 16, 4), 0xFFFFFFFFu) << "bytes per second";
        EXPECT_EQ(LittleEndianAt(bytes, fmt + 20, 2), 3u) << "block align";
        EXPECT_EQ(LittleEndianAt(bytes, fmt + 22, 2), 24u) << "bits per sample";
        EXPECT_EQ(LittleEndianAt(bytes, header - 4, 4), 3000u) << "data size";
        EXPECT_EQ(std::vector<BYTE>(bytes.begin() + header, bytes.end()), StreamBytes(0, 3000));
    }
}

} // namespace
