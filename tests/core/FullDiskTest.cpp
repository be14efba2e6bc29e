// A real full disk, on both targets: the writer counts only the bytes the file took, never
// extends the file at the finish, and leaves a valid WAV file whose header describes exactly
// the whole frames on disk, and keeps the write's cause (LastFileError); a stream that fits
// the disk exactly finishes with S_OK and no cause.
// ZELVO_FULL_DISK_DIR names the folder where tests/core/full_disk.sh mounted a small file
// system (ctest's core.full-disk); without it, or without the mount, the tests skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/CoreTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWav.h"

namespace {

constexpr LONGLONG kNoSmallDisk = 1 << 20; // a disk that takes this much is not the small one
constexpr LONG kFrame = 4;                // the default format: 16-bit stereo

// The platform's cause of a write to a full disk (or of a short write).
bool IsDiskFull(HRESULT cause)
{
    return cause == HRESULT_FROM_WIN32(ERROR_DISK_FULL) || cause == HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL);
}

class FullDisk : public testing::Test {
protected:
    void SetUp() override
    {
        const char *folder = std::getenv("ZELVO_FULL_DISK_DIR");
        if (!folder)
            GTEST_SKIP() << "ZELVO_FULL_DISK_DIR names the small file system (ctest runs this as core.full-disk)";
        root = folder;
        std::error_code error;
        if (!std::filesystem::is_directory(root, error))
            GTEST_SKIP() << "no small file system at " << root << ": mounting the tmpfs needs root";
        capacity = Capacity();
        if (capacity <= 0 || capacity >= kNoSmallDisk)
            GTEST_SKIP() << root << " is not a small file system (it took " << capacity << " bytes)";
    }

    void TearDown() override
    {
        if (!root.empty())
            std::filesystem::remove(Path(), ignored);
    }

    std::string Path() const { return root + "/full.wav"; }

    // The bytes one file takes before the disk is full, written in pages as a plain loop would.
    LONGLONG Capacity() const
    {
        const std::string probe = root + "/probe.bin";
        CFileHandle file(CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        if (!file)
            return -1;
        const std::vector<BYTE> page(4096, 0x55);
        LONGLONG total = 0;
        for (DWORD written = 0; total < kNoSmallDisk; total += written)
            if (!WriteFile(file.Get(), page.data(), 4096, &written, nullptr) || written < 4096) {
                total += written;
                break;
            }
        file.Reset();
        DeleteFileA(probe.c_str());
        return total;
    }

    // Connects and streams `total` bytes in buffers of `buffer`; the result of the first
    // Write that fails, and the bytes offered up to it.
    HRESULT Stream(CWavWriterCore &core, LONGLONG total, LONG buffer, LONGLONG *offered) const
    {
        EXPECT_EQ(core.SetFileName(Widen(Path()).c_str()), S_OK);
        EXPECT_EQ(core.ComputeRange(), S_OK);
        if (HRESULT hr = core.OpenOutput(); FAILED(hr))
            return hr;
        for (*offered = 0; *offered < total;) {
            const LONG length = static_cast<LONG>(std::min<LONGLONG>(buffer, total - *offered));
            const std::vector<BYTE> data = StreamBytes(*offered, static_cast<size_t>(length));
            *offered += length;
            if (HRESULT hr = core.Write(data.data(), length); FAILED(hr))
                return hr;
        }
        return S_OK;
    }

    std::string root;
    LONGLONG capacity = 0;
    mutable std::error_code ignored;
};

TEST_F(FullDisk, AStreamThatFitsExactlyFinishes)
{
    const LONGLONG data = (capacity - 44) / kFrame * kFrame;
    ASSERT_EQ(data + 44, capacity) << "the disk holds whole pages";
    CWavWriterCore core;
    LONGLONG offered = 0;
    ASSERT_EQ(Stream(core, data, 1000, &offered), S_OK);
    EXPECT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(core.LastFileError(), S_OK) << "no file call failed";
    const TestWav wav = TestWav::Read(Path());
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, StreamBytes(0, static_cast<size_t>(data)));
}

TEST_F(FullDisk, AStreamThatDoesNotFitLeavesTheWholeFramesOnDisk)
{
    for (const LONG buffer : {4096, 1000, 4098}) {
        SCOPED_TRACE("buffers of " + std::to_string(buffer) + " bytes");
        CWavWriterCore core;
        LONGLONG offered = 0;
        const HRESULT failure = Stream(core, capacity + 3 * buffer, buffer, &offered);
        EXPECT_TRUE(FAILED(failure)) << "the disk took more than it holds";
        EXPECT_TRUE(IsDiskFull(core.LastFileError())) << std::hex << core.LastFileError();
        EXPECT_EQ(core.Finish(), S_OK);
        EXPECT_TRUE(IsDiskFull(core.LastFileError())) << "the write's cause stays after the finish";
        EXPECT_EQ(core.Finish(), S_OK);
        const TestWav wav = TestWav::Read(Path());
        EXPECT_TRUE(wav.SizesMatch()) << "data size " << wav.dataSize << ", " << wav.data.size() << " bytes behind it";
        EXPECT_EQ(wav.data.size() % kFrame, 0u);
        EXPECT_GT(static_cast<LONGLONG>(wav.data.size()), capacity - 44 - buffer - kFrame) << "the disk's room is used";
        EXPECT_EQ(wav.data, StreamBytes(0, wav.data.size()));
        EXPECT_EQ(core.BytesWritten(), static_cast<LONGLONG>(wav.data.size()));
        std::filesystem::remove(Path(), ignored);
    }
}

} // namespace
