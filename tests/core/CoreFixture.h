// The fixture of the core's tests: a core connected as its pin connects it, fed the tests'
// stream.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/CoreTestSupport.h"
#include "tests/support/TestFiles.h"

// The core as its pin drives it, with a folder and a sink of the test's own: the fixture of
// the core's tests. The sink is declared before the core, which may hold it to its end.
class CoreFixture {
public:
    // Names the file and connects: the range from the times, then the output. A name the
    // core refuses is the result.
    HRESULT Connect(LPCWSTR name)
    {
        const HRESULT named = core.SetFileName(name);
        if (FAILED(named))
            return named;
        EXPECT_EQ(core.ComputeRange(), S_OK);
        return core.OpenOutput();
    }
    HRESULT Connect(const std::string &path) { return Connect(Widen(path).c_str()); }

    // One buffer of the stream's next `length` bytes; the stream moves on whether the buffer
    // was taken or not.
    HRESULT Feed(LONG length)
    {
        const std::vector<BYTE> data = StreamBytes(fed, static_cast<size_t>(length));
        fed += length;
        return core.Write(data.data(), length);
    }

    // The stream's next `bytes` in buffers of at most `buffer` bytes, each of which must be
    // taken.
    void FeedInBuffers(LONGLONG bytes, LONG buffer = 4096)
    {
        while (bytes > 0) {
            const LONG length = bytes < buffer ? static_cast<LONG>(bytes) : buffer;
            ASSERT_EQ(Feed(length), S_OK);
            bytes -= length;
        }
    }

    TempDir dir;
    CRecordingSink sink;
    CWavWriterCore core;
    LONGLONG fed = 0;
};

class CoreTest : public testing::Test, public CoreFixture {};
