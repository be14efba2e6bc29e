// The filter object: its one pin, its state changes with the stop that finishes the output
// first, and the events it raises in the graph.
#include "tests/filter/WriterInGraph.h"

namespace {

using FilterTest = WriterInGraph;

TEST_F(FilterTest, OnePinNamedInput)
{
    EXPECT_EQ(Filter()->GetPinCount(), 1);
    EXPECT_EQ(static_cast<IPin *>(Filter()->GetPin(0)), writer.input.Get());
    EXPECT_EQ(Filter()->GetPin(1), nullptr);
    EXPECT_EQ(Filter()->GetPin(-1), nullptr);

    ComPtr<IPin> found;
    EXPECT_EQ(writer.filter->FindPin(L"Input", found.Put()), S_OK);
    EXPECT_EQ(found.Get(), writer.input.Get());
    IPin *missing = writer.input.Get();
    EXPECT_EQ(writer.filter->FindPin(L"input", &missing), VFW_E_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);

    ComPtr<IEnumPins> pins;
    ASSERT_EQ(writer.filter->EnumPins(pins.Put()), S_OK);
    IPin *listed[2] = {};
    ULONG fetched = 0;
    EXPECT_EQ(pins->Next(2, listed, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(listed[0], writer.input.Get());
    listed[0]->Release();
}

// The output is finished while the filter still runs, before the pin becomes inactive and the
// state stopped; stopping raises no event.
TEST_F(FilterTest, StopFinishesTheOutputFirst)
{
    ASSERT_EQ(writer.config->SetSink(0, &sink), S_OK);
    FILTER_STATE atClose = State_Stopped;
    sink.SetOnClose([&] { atClose = State(); });
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    const std::vector<BYTE> data = StreamBytes(0, 3 * chunk);
    EXPECT_EQ(source.Deliver({data, chunk, false}).result, S_OK);

    ASSERT_EQ(writer.filter->Stop(), S_OK);
    EXPECT_EQ(sink.Closes(), 1);
    EXPECT_EQ(atClose, State_Running);
    EXPECT_EQ(State(), State_Stopped);
    EXPECT_EQ(sink.Bytes(), data);
    EXPECT_EQ(Completions(), 0u);
    graph.Stop();
}

TEST_F(FilterTest, StopOfAStoppedFilter)
{
    EXPECT_EQ(writer.filter->Stop(), S_OK); // nothing open: nothing to do
    EXPECT_TRUE(FileExists(name));

    // Connected but never run: the output the connection opened holds no data and goes.
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);
    EXPECT_EQ(writer.filter->Stop(), S_OK);
    EXPECT_FALSE(FileExists(name));
    EXPECT_EQ(State(), State_Stopped);
}

TEST_F(FilterTest, AFailedFinishDoesNotKeepTheFilterFromStopping)
{
    ASSERT_EQ(writer.config->SetSink(0, &sink), S_OK);
    sink.SetCloseResult(E_FAIL);
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);
    ASSERT_EQ(writer.filter->Run(0), S_OK);
    EXPECT_EQ(writer.filter->Stop(), S_OK);
    EXPECT_EQ(State(), State_Stopped);
    EXPECT_EQ(sink.Closes(), 1);
    sink.SetCloseResult(S_OK); // the writer closes it again when it goes
}

// Every stop finishes the output; without a new connection there is none to write to. A run
// after the stop, however the first take ended, gets its samples refused instead of losing
// them unseen: the upstream filter gets the failure, the writer raises EC_ERRORABORT with it
// once, and the first take stays as it was. Naming a new file and connecting again records
// the second take.
struct SecondTakeCase {
    const char *name;
    bool toSink;
    REFERENCE_TIME stop; // the range's end; 0: the whole stream
    bool endOfStream;    // the first take ends with an end of stream before the stop
};

std::ostream &operator<<(std::ostream &out, const SecondTakeCase &row) { return out << row.name; }

const SecondTakeCase kSecondTakes[] = {
    {"Stop", false, 0, false},
    {"EndOfStreamThenStop", false, 0, true},
    {"RangeEndThenStop", false, kUnitsPerSecond / 10, false},
    {"SinkEndOfStreamThenStop", true, 0, true},
};

class SecondTakeTest : public WriterInGraph, public testing::WithParamInterface<SecondTakeCase> {};

TEST_P(SecondTakeTest, RunAgainWithoutReconnectingIsRefused)
{
    const SecondTakeCase &row = GetParam();
    if (row.toSink) {
        ASSERT_EQ(writer.config->SetSink(0, &sink), S_OK);
    }
    ASSERT_EQ(writer.config->SetStopTime(row.stop), S_OK);
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);
    const std::vector<BYTE> first = StreamBytes(1, 4 * chunk), second = StreamBytes(2, 4 * chunk);
    const std::vector<BYTE> kept = row.stop ? Slice(first, 0, BytesAt(row.stop, format)) : first;
    ASSERT_EQ(graph.Run(), S_OK);
    EXPECT_EQ(source.Deliver({first, chunk, row.endOfStream}).result, S_OK);
    EXPECT_EQ(Completions(), row.stop || row.endOfStream ? 1u : 0u);
    ASSERT_EQ(graph.Stop(), S_OK);
    const std::vector<BYTE> finished = row.toSink ? sink.Bytes() : ReadFileBytes(name);
    EXPECT_EQ(row.toSink ? finished : TestWav::Parse(finished).data, kept);
    LONGLONG position = -1;
    ASSERT_EQ(writer.control->GetPosition(&position), S_OK);

    const size_t completions = Completions();
    ASSERT_EQ(graph.Run(), S_OK);
    const DeliveryResult sent = source.Deliver({second, chunk, false});
    EXPECT_EQ(sent.result, VFW_E_WRONG_STATE);
    EXPECT_EQ(sent.samples, 0);
    EXPECT_EQ(source.Deliver({second, chunk, false}).result, VFW_E_WRONG_STATE);
    ASSERT_EQ(graph.Count(EC_ERRORABORT), 1u);
    const CTestGraph::Event abort = graph.Events().back();
    EXPECT_EQ(abort.code, EC_ERRORABORT);
    EXPECT_EQ(abort.param1, VFW_E_WRONG_STATE);
    EXPECT_EQ(Completions(), completions);
    ASSERT_EQ(graph.Stop(), S_OK);
    EXPECT_EQ(row.toSink ? sink.Bytes() : ReadFileBytes(name), finished);
    EXPECT_EQ(sink.Closes(), row.toSink ? 1 : 0);
    LONGLONG after = -1;
    ASSERT_EQ(writer.control->GetPosition(&after), S_OK);
    EXPECT_EQ(after, position) << "a refused sample is not counted";

    // The second take: a new name, a new connection.
    const std::string next = dir.File("second.wav");
    if (row.toSink) {
        ASSERT_EQ(writer.config->SetSink(0, nullptr), S_OK);
    }
    ASSERT_EQ(writer.sink->SetFileName(Widen(next).c_str(), nullptr), S_OK);
    ASSERT_EQ(source.Disconnect(), S_OK);
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    EXPECT_EQ(source.Deliver({second, chunk, true}).result, S_OK);
    EXPECT_EQ(Completions(), completions + 1);
    EXPECT_EQ(graph.Count(EC_ERRORABORT), 1u);
    ASSERT_EQ(graph.Stop(), S_OK);
    const TestWav wav = TestWav::Read(next);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, row.stop ? Slice(second, 0, BytesAt(row.stop, format)) : second);
    EXPECT_EQ(row.toSink ? sink.Bytes() : ReadFileBytes(name), finished);
}

INSTANTIATE_TEST_SUITE_P(Takes, SecondTakeTest, testing::ValuesIn(kSecondTakes), testing::PrintToStringParamName());

// A sample on its way while the graph stops (the writer first, as a graph stops its filters)
// reaches a stopped writer whose output is finished: it belongs to the run that ended, and is
// taken and let go as before, without an event.
struct StragglerCase {
    const char *name;
    REFERENCE_TIME stop; // the range's end; 0: the whole stream
};

std::ostream &operator<<(std::ostream &out, const StragglerCase &row) { return out << row.name; }

class StragglerTest : public WriterInGraph, public testing::WithParamInterface<StragglerCase> {};

TEST_P(StragglerTest, ASampleAfterTheWritersStopRaisesNothing)
{
    const StragglerCase &row = GetParam();
    ASSERT_EQ(writer.config->SetStopTime(row.stop), S_OK);
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    EXPECT_EQ(source.Deliver({StreamBytes(1, 4 * chunk), chunk, false}).result, S_OK);
    const size_t completions = Completions();

    ComPtr<IMemInputPin> memInput = QueryAs<IMemInputPin>(writer.input.Get(), IID_IMemInputPin);
    ComPtr<IMemAllocator> allocator;
    ASSERT_TRUE(memInput && memInput->GetAllocator(allocator.Put()) == S_OK);
    ComPtr<IMediaSample> sample;
    ASSERT_EQ(allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0), S_OK);
    ASSERT_EQ(sample->SetActualDataLength(chunk), S_OK);
    ASSERT_EQ(writer.filter->Stop(), S_OK);
    const std::vector<BYTE> finished = ReadFileBytes(name);
    EXPECT_EQ(memInput->Receive(sample.Get()), S_OK);
    sample.Reset();
    EXPECT_EQ(graph.Count(EC_ERRORABORT), 0u);
    EXPECT_EQ(Completions(), completions);
    ASSERT_EQ(graph.Stop(), S_OK);
    EXPECT_EQ(ReadFileBytes(name), finished);
}

INSTANTIATE_TEST_SUITE_P(Stops, StragglerTest,
                         testing::Values(StragglerCase{"WholeStream", 0}, StragglerCase{"BehindTheRange", kUnitsPerSecond / 10}),
                         testing::PrintToStringParamName());

// A pin connected without an allocator: the stop still finishes the output, then reports the
// pin's failure.
TEST_F(FilterTest, StopWithoutAllocatorFinishesThenFails)
{
    TestMediaType type = TestMediaType::Wave(format);
    ASSERT_EQ(writer.input->ReceiveConnection(source.OutputPin(), type.Get()), S_OK);
    ASSERT_EQ(writer.filter->Pause(), S_OK);
    EXPECT_TRUE(FileExists(name));
    EXPECT_EQ(writer.filter->Stop(), VFW_E_NO_ALLOCATOR);
    EXPECT_FALSE(FileExists(name));
    EXPECT_EQ(State(), State_Stopped);
    EXPECT_EQ(writer.input->Disconnect(), S_OK);
}

// The writer raises EC_COMPLETE itself when the range has ended, with its own IBaseFilter,
// the file already complete; the end of stream that follows raises nothing more.
TEST_F(FilterTest, RangeEndRaisesComplete)
{
    const REFERENCE_TIME stop = kUnitsPerSecond / 2;
    ASSERT_EQ(writer.config->SetStopTime(stop), S_OK);
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    const std::vector<BYTE> data = StreamBytes(0, 25 * chunk);
    EXPECT_EQ(source.Deliver({data, chunk, false}).result, S_OK);

    ASSERT_EQ(Completions(), 1u);
    const CTestGraph::Event event = graph.Events().back();
    EXPECT_EQ(event.code, EC_COMPLETE);
    EXPECT_EQ(event.param1, S_OK);
    EXPECT_EQ(event.param2, reinterpret_cast<LONG_PTR>(writer.filter.Get()));
    const TestWav wav = TestWav::Read(name);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, Slice(data, 0, BytesAt(stop, format)));

    EXPECT_EQ(source.EndOfStream(), S_OK);
    EXPECT_EQ(Completions(), 1u);
    graph.Stop();
}

// One EC_COMPLETE per run, however the run reaches its end: the end of the range is the pin's
// end of stream, raised at once while running or by the Run that follows a pause, and the end
// of stream after it raises nothing. A flush, or a new run, completes again, as for an end of
// stream.
struct CompletionCase {
    const char *name;
    // Steps, each followed by the completions counted so far: "pause", "run", "stop",
    // "range" (samples past the end of the range), "eos", "flush".
    std::vector<std::pair<const char *, size_t>> steps;
};

std::ostream &operator<<(std::ostream &out, const CompletionCase &row) { return out << row.name; }

const CompletionCase kCompletions[] = {
    {"RangeEndsWhileRunning", {{"run", 0}, {"range", 1}, {"eos", 1}, {"range", 1}, {"eos", 1}}},
    {"RangeEndsWhilePaused", {{"pause", 0}, {"range", 0}, {"eos", 0}, {"run", 1}, {"eos", 1}}},
    {"RangeEndsBeforeAnEndOfStreamWhilePaused", {{"pause", 0}, {"range", 0}, {"run", 1}, {"eos", 1}}},
    {"FlushAfterTheRange", {{"run", 0}, {"range", 1}, {"flush", 1}, {"eos", 2}, {"eos", 2}}},
    {"PauseAndRunAgain", {{"run", 0}, {"range", 1}, {"pause", 1}, {"run", 2}, {"eos", 2}}},
    {"StopAndRunAgain", {{"run", 0}, {"range", 1}, {"stop", 1}, {"run", 1}, {"eos", 2}, {"eos", 2}}},
};

class CompletionTest : public WriterInGraph, public testing::WithParamInterface<CompletionCase> {};

TEST_P(CompletionTest, OneCompletionPerRun)
{
    ASSERT_EQ(writer.config->SetStopTime(kUnitsPerSecond / 10), S_OK);
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);
    const std::vector<BYTE> data = StreamBytes(0, 5 * chunk);
    for (const auto &[step, completions] : GetParam().steps) {
        const std::string what = step;
        SCOPED_TRACE(what);
        if (what == "pause")
            ASSERT_EQ(graph.Pause(), S_OK);
        else if (what == "run")
            ASSERT_EQ(graph.Run(), S_OK);
        else if (what == "stop")
            ASSERT_EQ(graph.Stop(), S_OK);
        else if (what == "range")
            ASSERT_EQ(source.Deliver({data, chunk, false}).result, S_OK);
        else if (what == "eos")
            ASSERT_EQ(source.EndOfStream(), S_OK);
        else if (what == "flush")
            ASSERT_TRUE(source.BeginFlush() == S_OK && source.EndFlush() == S_OK);
        else
            FAIL() << "unknown step";
        EXPECT_EQ(Completions(), completions);
    }
    ASSERT_EQ(graph.Stop(), S_OK);
    const TestWav wav = TestWav::Read(name);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, Slice(data, 0, BytesAt(kUnitsPerSecond / 10, format)));
}

INSTANTIATE_TEST_SUITE_P(Runs, CompletionTest, testing::ValuesIn(kCompletions), testing::PrintToStringParamName());

TEST_F(FilterTest, CompleteCarriesTheFiltersOwnInterface)
{
    EXPECT_EQ(Filter()->NotifyEvent(EC_COMPLETE, S_OK, 12345), S_OK);
    ASSERT_EQ(Completions(), 1u);
    EXPECT_EQ(graph.Events().back().param2, reinterpret_cast<LONG_PTR>(writer.filter.Get()));
}

TEST_F(FilterTest, OutsideAGraphNothingIsRaised)
{
    ASSERT_EQ(graph.RemoveFilter(writer.filter.Get()), S_OK);
    EXPECT_EQ(Filter()->NotifyEvent(EC_COMPLETE, S_OK, 0), E_NOTIMPL);
    ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
    ASSERT_EQ(writer.filter->Run(0), S_OK);
    EXPECT_EQ(source.EndOfStream(), S_OK);
    EXPECT_EQ(Completions(), 0u);
    EXPECT_EQ(writer.filter->Stop(), S_OK);
}

} // namespace
