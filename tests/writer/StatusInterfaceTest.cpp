// What a host sees of IWavWriterStatus: the Win32 cause behind a connection the writer answers
// with its fixed E_FAIL (a folder that does not exist, a full device, a file that appeared in
// file mode 0), S_OK before any failure, and the cause cleared by a new name and by the next
// connection, after which a whole run leaves none.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "tests/support/TestSource.h"
#include "tests/support/TestStream.h"
#include "tests/support/TestWav.h"
#include "tests/support/TestWriter.h"

namespace {

class StatusTest : public testing::Test {
protected:
    // The cause the writer reports now.
    HRESULT Cause()
    {
        HRESULT cause = 0x12345678; // anything the writer never reports
        EXPECT_EQ(status->GetLastFileError(&cause), S_OK);
        return cause;
    }

    HRESULT Name(const std::string &name) { return writer.sink->SetFileName(Widen(name).c_str(), nullptr); }

    // A short take into the connected writer, stopped (and so finished).
    void Record()
    {
        source.Pause();
        EXPECT_EQ(source.Deliver({StreamBytes(0, 3 * chunk), chunk, false}).result, S_OK);
        ASSERT_EQ(writer.filter->Stop(), S_OK);
        source.Stop();
    }

    const WAVEFORMATEX format = WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    const LONG chunk = 7056;
    TempDir dir;
    CTestSource source;
    TestWriter writer;
    ComPtr<IWavWriterStatus> status = QueryAs<IWavWriterStatus>(writer.unknown.Get(), IID_IWavWriterStatus);
};

TEST_F(StatusTest, ANullPointerIsRefusedAndANewWriterHasNoCause)
{
    ASSERT_TRUE(status);
    EXPECT_EQ(status->GetLastFileError(nullptr), E_POINTER);
    EXPECT_EQ(Cause(), S_OK);
}

// The connection still answers its fixed E_FAIL; the cause is the creation's Win32 error.
TEST_F(StatusTest, AFolderThatDoesNotExistIsTheConnectionsCause)
{
    ASSERT_TRUE(status);
    const std::string name = dir.File("missing/take.wav");
    EXPECT_EQ(Name(name), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) << "the name's own answer";
    EXPECT_EQ(Cause(), S_OK) << "SetFileName answers for itself";
    EXPECT_EQ(source.Connect(writer.input.Get(), format), E_FAIL);
    EXPECT_EQ(Cause(), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    // A new name clears it.
    EXPECT_EQ(Name(dir.File("take.wav")), S_OK);
    EXPECT_EQ(Cause(), S_OK);
}

// In file mode 0 a file that appeared after the name fails the connection; once it is gone the
// next connection clears the cause, and a whole run leaves none.
TEST_F(StatusTest, TheNextConnectionClearsTheCause)
{
    ASSERT_TRUE(status);
    const std::string name = dir.File("take.wav");
    ASSERT_EQ(QueryAs<IFileSinkFilter2>(writer.unknown.Get(), IID_IFileSinkFilter2)->SetMode(0), S_OK);
    ASSERT_EQ(Name(name), S_OK);
    WriteFileBytes(name, StreamBytes(3, 100));
    EXPECT_EQ(source.Connect(writer.input.Get(), format), E_FAIL);
    EXPECT_EQ(Cause(), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
    ASSERT_EQ(std::remove(name.c_str()), 0);
    ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
    EXPECT_EQ(Cause(), S_OK) << "cleared when the output opened";
    Record();
    EXPECT_EQ(Cause(), S_OK) << "after a whole run";
    EXPECT_EQ(TestWav::Read(name).data, StreamBytes(0, 3 * chunk));
}

// A full device (a node of the build folder's, never the system's) takes no placeholder
// header: the platform's cause of the short write.
TEST(StatusDeviceNodes, AFullDeviceIsTheHeadersCause)
{
    const char *folder = std::getenv("ZELVO_DEVICE_DIR");
    if (!folder)
        GTEST_SKIP() << "ZELVO_DEVICE_DIR names the folder of the device nodes (ctest runs this as writer.device-nodes)";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no device nodes in " << folder << ": mknod needs root";
    TestWriter writer;
    CTestSource source;
    const ComPtr<IWavWriterStatus> status = QueryAs<IWavWriterStatus>(writer.unknown.Get(), IID_IWavWriterStatus);
    ASSERT_TRUE(status);
    ASSERT_EQ(writer.sink->SetFileName((Widen(folder) + L"/full.wav").c_str(), nullptr), S_OK);
    EXPECT_EQ(source.Connect(writer.input.Get(), WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16)), E_FAIL);
    HRESULT cause = S_OK;
    ASSERT_EQ(status->GetLastFileError(&cause), S_OK);
    EXPECT_TRUE(cause == HRESULT_FROM_WIN32(ERROR_DISK_FULL) || cause == HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL))
        << std::hex << cause;
}

} // namespace
