// The setting of the filter and pin tests: a writer and a test-side source in a test graph
// that records the events, a temporary folder for the output, and a host sink at hand.
// Members are declared so that each goes after what may still reference it: the writer's
// references first, then the graph's, then the source, which disconnects the writer (and so
// lets it go) if still connected.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/WavWriterFilter.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestGraph.h"
#include "tests/support/TestSource.h"
#include "tests/support/TestStream.h"
#include "tests/support/TestWav.h"
#include "tests/support/TestWriter.h"

// Stream bytes up to a time that falls on a whole frame.
inline size_t BytesAt(REFERENCE_TIME time, const WAVEFORMATEX &format)
{
    return static_cast<size_t>(time * format.nSamplesPerSec / kUnitsPerSecond * format.nBlockAlign);
}

inline std::vector<BYTE> Slice(const std::vector<BYTE> &bytes, size_t from, size_t to)
{
    return std::vector<BYTE>(bytes.begin() + from, bytes.begin() + to);
}

class WriterInGraph : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(writer.filter && writer.input);
        ASSERT_EQ(writer.sink->SetFileName(Widen(name).c_str(), nullptr), S_OK);
        ASSERT_EQ(graph.AddFilter(&source, L"Source"), S_OK);
        ASSERT_EQ(graph.AddFilter(writer.filter.Get(), L"Writer"), S_OK);
    }

    // The writer's filter object itself, for the operations that are not COM methods.
    CWavWriterFilter *Filter() const
    {
        return static_cast<CWavWriterFilter *>(static_cast<CBaseFilter *>(writer.filter.Get()));
    }

    FILTER_STATE State() const
    {
        FILTER_STATE state = State_Running;
        EXPECT_EQ(writer.filter->GetState(0, &state), S_OK);
        return state;
    }

    // The EC_COMPLETE events raised so far.
    size_t Completions() const { return graph.Count(EC_COMPLETE); }

    const WAVEFORMATEX format = WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    const LONG chunk = 7056; // 40 ms of the format
    TempDir dir;
    const std::string name = dir.File("out.wav");
    CRecordingSink sink;
    CTestSource source;
    CTestGraph graph;
    TestWriter writer;
};
