// The most a WAV file takes: data only up to the last whole frame its header can describe,
// then ERROR_FILE_TOO_LARGE with nothing more written; a sink has no such limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "format/WavHeader.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWav.h"

namespace {

using SizeLimitTest = CoreTest;

const HRESULT kTooLarge = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);

TEST_F(SizeLimitTest, TheFileTakesNoMoreThanItsHeaderCanDescribe)
{
    const std::string path = dir.File("limit.wav");
    ASSERT_EQ(Connect(path), S_OK); // 4-byte frames: the last whole frame ends at 4,294,967,256
    const LONGLONG limit = 4'294'967'256;
    CoreTestAccess::StartCountersAt(core, limit - 8, limit - 8);
    fed = limit - 8;

    const std::vector<BYTE> buffer = StreamBytes(fed, 10);
    EXPECT_EQ(core.Write(buffer.data(), 10), kTooLarge);
    EXPECT_EQ(core.BytesWritten(), limit);
    EXPECT_EQ(core.StreamPosition(), limit);
    EXPECT_EQ(core.Write(buffer.data(), 4), kTooLarge);
    EXPECT_EQ(core.BytesWritten(), limit);
    EXPECT_EQ(core.StreamPosition(), limit);
    EXPECT_EQ(core.Write(buffer.data(), 0), S_OK);

    ASSERT_EQ(core.Finish(), S_OK);
    EXPECT_EQ(std::filesystem::file_size(path), 44u + limit);
    const std::vector<BYTE> head = ReadFileBytesAt(path, 0, 44);
    ASSERT_EQ(head.size(), 44u);
    const TestWav header = TestWav::Parse(head);
    EXPECT_EQ(header.dataSize, 0xFFFFFFD8u) << "data size";
    EXPECT_EQ(header.riffSize, 0xFFFFFFFCu) << "RIFF size";
    EXPECT_EQ(ReadFileBytesAt(path, 44u + limit - 8, 16), StreamBytes(limit - 8, 8)) << "whole frames, nothing more";
}

TEST_F(SizeLimitTest, TheSinkHasNoSizeLimit)
{
    ASSERT_EQ(core.SetSink(&sink), S_OK);
    ASSERT_FALSE(FAILED(core.OpenOutput()));
    CoreTestAccess::StartCountersAt(core, kMaxWavDataBytes, kMaxWavDataBytes);
    fed = kMaxWavDataBytes;
    EXPECT_EQ(Feed(100), S_OK);
    EXPECT_EQ(core.BytesWritten(), kMaxWavDataBytes + 100);
    EXPECT_EQ(sink.Bytes().size(), 100u);
}

} // namespace
