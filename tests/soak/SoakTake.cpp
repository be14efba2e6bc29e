/*
 * Drives one recording through a test graph and compares what came out with the same stretch of a
 * fixed source stream. RunTake owns the host sink and cleans up the file; RecordTake builds the
 * graph, delivers the stream and checks events and output, its scope ending every reference to the
 * writer before RunTake counts those on the sink. A refused format or a full disk ends the take at
 * the connection, while the other faults run through to the stop.
 */
#include "tests/soak/SoakTake.h"

#include <gtest/gtest.h>

#include <dshow.h>
#include <mmreg.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/RecordingSink.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestGraph.h"
#include "tests/support/TestSource.h"
#include "tests/support/TestStream.h"
#include "tests/support/TestWav.h"
#include "WavWriterInterfaces.h"
#ifndef _WIN32
#include "standin/faults.h"
#endif

namespace {

// The connection of every take: what IPin::Connect without a type offers, 16-bit stereo at
// 44.1 kHz, delivered in samples of 10 ms.
constexpr LONG kBytesPerSecond = 44100 * 4;
// 176,400 / 100 = 1,764 bytes, which is 441 whole frames of 4 bytes.
constexpr LONG kChunk = kBytesPerSecond / 100;
// Each take delivers 120 ms, past the end of every range.
constexpr size_t kDelivered = 12 * kChunk;

// Dividing before the multiplication by 4 rounds down to a whole frame, so an offset never falls
// inside one: a hundredth of a second is 441 frames, byte 1,764.
size_t BytesAt(REFERENCE_TIME time) { return static_cast<size_t>(time * 44100 / kUnitsPerSecond * 4); }

// Built at the first call and shared by all later takes, which must not change it.
const std::vector<BYTE> &Stream()
{
    static const std::vector<BYTE> stream = StreamBytes(0, kDelivered);
    return stream;
}

std::vector<BYTE> Range(const TakePlan &plan)
{
    // The plan's times must satisfy start <= stop and stay within the delivered 120 ms, or the
    // iterators leave the stream. From 10 ms to 50 ms this copies bytes 1,764 up to 8,820, 7,056
    // in all.
    return std::vector<BYTE>(Stream().begin() + static_cast<std::ptrdiff_t>(BytesAt(plan.start)),
                             Stream().begin() + static_cast<std::ptrdiff_t>(BytesAt(plan.stop)));
}

bool IsPrefix(const std::vector<BYTE> &part, const std::vector<BYTE> &whole)
{
    // The size test comes first because std::equal would otherwise read past the end of the
    // shorter range.
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

}  // namespace

const char *NameOf(TakeFault fault)
{
    switch (fault) {
    case TakeFault::None: return "none";
    case TakeFault::RefusedFormat: return "a refused format";
    case TakeFault::FailedWrite: return "a failed write";
    case TakeFault::FullDisk: return "a full disk";
    case TakeFault::FailingSink: return "a failing host sink";
    }
    return "?";
}

namespace {

// The take's graph, from the writer's creation to its release.
void RecordTake(const WriterCreation &create, const TakePlan &plan, CRecordingSink &sink)
{
    {
        // Declared so that each goes after what may still reference it: the writer's
        // interfaces, then the graph, then the source.
        CTestSource source;
        CTestGraph graph;
        ComPtr<IBaseFilter> writer;
        ASSERT_EQ(create(&writer), S_OK);
        ComPtr<IFileSinkFilter> name;
        ComPtr<IWavWriterConfig> config;
        ComPtr<IWavWriterControl> control;
        ComPtr<IPin> input;
        ASSERT_EQ(writer->QueryInterface(IID_IFileSinkFilter, name.PutVoid()), S_OK);
        ASSERT_EQ(writer->QueryInterface(IID_IWavWriterConfig, config.PutVoid()), S_OK);
        ASSERT_EQ(writer->QueryInterface(IID_IWavWriterControl, control.PutVoid()), S_OK);
        ASSERT_EQ(writer->FindPin(L"Input", input.Put()), S_OK);

        if (plan.toSink)
            ASSERT_EQ(config->SetSink(0, &sink), S_OK);
        else
            ASSERT_EQ(name->SetFileName(Widen(plan.file).c_str(), nullptr), S_OK);
        ASSERT_EQ(config->SetStartTime(plan.start), S_OK);
        ASSERT_EQ(config->SetStopTime(plan.stop), S_OK);
        ASSERT_EQ(graph.AddFilter(&source, L"Source"), S_OK);
        ASSERT_EQ(graph.AddFilter(writer.Get(), L"Writer"), S_OK);

        if (plan.fault == TakeFault::RefusedFormat) {
            EXPECT_EQ(source.Connect(input.Get(), WaveFormat(WAVE_FORMAT_PCM, 0, 44100, 16)), VFW_E_TYPE_NOT_ACCEPTED);
            return;
        }
        const HRESULT connected = graph.ConnectDirect(source.OutputPin(), input.Get(), nullptr);
        if (plan.fault == TakeFault::FullDisk) {
            // The placeholder header does not fit: the connection fails, the device stays.
            EXPECT_TRUE(FAILED(connected)) << std::hex << connected;
            return;
        }
        ASSERT_EQ(connected, S_OK);
#ifndef _WIN32
        // Counted from the calls made so far, the connection's included: after 1 call the third is
        // to fail, so one more write still succeeds.
        if (plan.fault == TakeFault::FailedWrite)
            standin::FailNthCall(standin::Call::WriteFile, standin::CallCount(standin::Call::WriteFile) + 2,
                                 ERROR_DISK_FULL);
#endif
        ASSERT_EQ(graph.Run(), S_OK);
        const DeliveryResult delivered = source.Deliver({Stream(), kChunk, false});
        // Only a failed write or a failing sink can still be the fault here; the other two
        // returned above.
        const bool fails = plan.fault != TakeFault::None;
        EXPECT_TRUE(graph.WaitForEvent(fails ? EC_ERRORABORT : EC_COMPLETE));
        EXPECT_EQ(graph.Stop(), S_OK);
        EXPECT_EQ(control->Finish(), S_OK);
        EXPECT_EQ(graph.Count(EC_COMPLETE), fails ? 0u : 1u);
        EXPECT_EQ(graph.Count(EC_ERRORABORT), fails ? 1u : 0u);
        EXPECT_EQ(delivered.result == S_OK, !fails) << std::hex << delivered.result;
#ifndef _WIN32
        standin::ClearFaults();
#endif
        const std::vector<BYTE> range = Range(plan);
        if (plan.toSink) {
            if (fails)
                EXPECT_TRUE(sink.Bytes().empty());
            else
                EXPECT_EQ(sink.Bytes(), range);
            EXPECT_EQ(sink.Closes(), 1);
        } else {
            const TestWav wav = TestWav::Read(plan.file);
            EXPECT_TRUE(wav.SizesMatch());
            if (fails) {
                // Strictly shorter: a failed take that still held the whole range would not pass.
                EXPECT_TRUE(IsPrefix(wav.data, range) && wav.data.size() < range.size()) << wav.data.size();
            } else {
                EXPECT_EQ(wav.data, range);
            }
        }
    }
}

}  // namespace

void RunTake(const WriterCreation &create, const TakePlan &plan)
{
    SCOPED_TRACE("take " + std::to_string(plan.number) + ", " + (plan.toSink ? "sink" : plan.file) + ", " +
                 NameOf(plan.fault));
    // Declared outside RecordTake so that it outlives the writer and its count can be read
    // afterwards; the 1 expected below is the sink's own reference.
    CRecordingSink sink;
    if (plan.fault == TakeFault::FailingSink)
        sink.SetWriteResult(E_FAIL);
    // A failed ASSERT in there returns from RecordTake alone, so the reference check and the
    // deletion below still run.
    RecordTake(create, plan, sink);
    EXPECT_EQ(sink.References(), 1) << "the writer gave back every reference to the sink";
    // The full device is a node that later takes need again, so it must not be deleted.
    if (!plan.toSink && plan.fault != TakeFault::FullDisk)
        DeleteFileA(plan.file.c_str());
}
