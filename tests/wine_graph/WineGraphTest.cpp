// The writer in Wine's own filter graph manager, behind Wine's "File Source (Async.)" and
// Wine's WAVE parser, which reads a PCM WAV file the test writes and delivers its samples
// from its own thread through the writer's allocator. Windows target only (run under Wine).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <windows.h>
#include <dshow.h>

#include "owners/ComApartment.h"
#include "tests/support/AtExit.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestGate.h"
#include "tests/support/TestMedia.h"
#include "tests/support/TestStream.h"
#include "tests/support/TestWav.h"
#include "tests/support/TestWriter.h"

namespace {

// Wine's WAVE parser.
constexpr CLSID kWaveParser = {0xD51BD5A1, 0x7548, 0x11CF, {0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A}};
constexpr LONG kCompletionWaitMs = 60000; // a safety net against a hang, not a measure

// A WAV file of the format and data: a canonical PCM file, or for WAVE_FORMAT_EXTENSIBLE a
// 40-byte fmt chunk with the structure's extension.
void WriteSourceFile(const std::string &path, const WAVEFORMATEXTENSIBLE &source, const std::vector<BYTE> &data)
{
    const WAVEFORMATEX &format = source.Format;
    const bool extensible = format.wFormatTag == WAVE_FORMAT_EXTENSIBLE;
    const DWORD fmtBytes = extensible ? 40 : 16;
    std::vector<BYTE> file;
    auto tag = [&](const char *four) { file.insert(file.end(), four, four + 4); };
    auto u16 = [&](DWORD value) {
        file.push_back(static_cast<BYTE>(value));
        file.push_back(static_cast<BYTE>(value >> 8));
    };
    auto u32 = [&](DWORD value) {
        u16(value & 0xFFFF);
        u16(value >> 16);
    };
    tag("RIFF");
    u32(static_cast<DWORD>(fmtBytes + 20 + data.size()));
    tag("WAVE");
    tag("fmt ");
    u32(fmtBytes);
    u16(format.wFormatTag);
    u16(format.nChannels);
    u32(format.nSamplesPerSec);
    u32(format.nAvgBytesPerSec);
    u16(format.nBlockAlign);
    u16(format.wBitsPerSample);
    if (extensible) {
        u16(22);
        u16(source.Samples.wValidBitsPerSample);
        u32(source.dwChannelMask);
        const auto *guid = reinterpret_cast<const BYTE *>(&source.SubFormat);
        file.insert(file.end(), guid, guid + sizeof(GUID));
    }
    tag("data");
    u32(static_cast<DWORD>(data.size()));
    file.insert(file.end(), data.begin(), data.end());

    const CFileHandle handle(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(handle);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(handle.Get(), file.data(), static_cast<DWORD>(file.size()), &written, nullptr));
}

// The filter's first pin of the direction, with a reference.
ComPtr<IPin> PinOf(IBaseFilter *filter, PIN_DIRECTION wanted)
{
    ComPtr<IPin> found;
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.Put())))
        return found;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.Put(), nullptr) == S_OK) {
        PIN_DIRECTION direction = PINDIR_INPUT;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted)
            return pin;
    }
    return found;
}

// The source file's format: 16-bit stereo PCM.
WAVEFORMATEXTENSIBLE PlainSource()
{
    WAVEFORMATEXTENSIBLE source{};
    source.Format = WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    return source;
}

class WineGraphTest : public testing::Test {
protected:
    WineGraphTest() : WineGraphTest(PlainSource()) {}
    explicit WineGraphTest(const WAVEFORMATEXTENSIBLE &sourceFormat) : source(sourceFormat) {}

    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(com.Result()));
        WriteSourceFile(sourceName, source, sourceData);
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   graph.PutVoid()),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reader.PutVoid()),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(kWaveParser, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, parser.PutVoid()),
                  S_OK);
        ComPtr<IFileSourceFilter> file = QueryAs<IFileSourceFilter>(reader.Get(), IID_IFileSourceFilter);
        ASSERT_TRUE(file);
        ASSERT_EQ(file->Load(Widen(sourceName).c_str(), nullptr), S_OK);
        ASSERT_EQ(writer.sink->SetFileName(Widen(outputName).c_str(), nullptr), S_OK);

        ASSERT_EQ(graph->AddFilter(reader.Get(), L"Source"), S_OK);
        ASSERT_EQ(graph->AddFilter(parser.Get(), L"Parser"), S_OK);
        ASSERT_EQ(graph->AddFilter(writer.filter.Get(), L"Writer"), S_OK);
        ASSERT_EQ(graph->ConnectDirect(PinOf(reader.Get(), PINDIR_OUTPUT).Get(),
                                       PinOf(parser.Get(), PINDIR_INPUT).Get(), nullptr),
                  S_OK);
        control = QueryAs<IMediaControl>(graph.Get(), IID_IMediaControl);
        events = QueryAs<IMediaEventEx>(graph.Get(), IID_IMediaEventEx);
        ASSERT_TRUE(control && events);
    }

    void TearDown() override
    {
        if (control)
            control->Stop();
        events.Reset();
        control.Reset();
        parser.Reset();
        reader.Reset();
        graph.Reset(); // releases the filters it holds
        writer.Reset();
    }

    // The parser's output to the writer's "Input", as the application connects them.
    HRESULT ConnectWriter()
    {
        return graph->ConnectDirect(PinOf(parser.Get(), PINDIR_OUTPUT).Get(), writer.input.Get(), nullptr);
    }

    // Runs the graph until the graph manager reports completion, then stops it.
    void RunToCompletion()
    {
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        LONG code = 0;
        EXPECT_EQ(events->WaitForCompletion(kCompletionWaitMs, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        EXPECT_EQ(control->Stop(), S_OK);
    }

    size_t BytesAt(REFERENCE_TIME time) const
    {
        return static_cast<size_t>(time * format.nSamplesPerSec / kUnitsPerSecond * format.nBlockAlign);
    }

    // COM for the test's thread, from before the writer is made to after everything is released.
    const CComApartment com{COINIT_MULTITHREADED};
    const WAVEFORMATEXTENSIBLE source;
    const WAVEFORMATEX format = source.Format;
    const std::vector<BYTE> sourceData = StreamBytes(0, 2 * format.nAvgBytesPerSec);
    TempDir dir;
    const std::string sourceName = dir.File("source.wav");
    const std::string outputName = dir.File("out.wav");
    TestWriter writer;
    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> reader;
    ComPtr<IBaseFilter> parser;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEventEx> events;
};

// A 5.1 source of 16 bits, extensible with the speaker mask 0x3F.
WAVEFORMATEXTENSIBLE FivePointOneSource()
{
    WAVEFORMATEXTENSIBLE source{};
    source.Format = WaveFormat(WAVE_FORMAT_EXTENSIBLE, 6, 48000, 16);
    source.Format.cbSize = 22;
    source.Samples.wValidBitsPerSample = 16;
    source.dwChannelMask = 0x3F;
    source.SubFormat = MEDIASUBTYPE_PCM;
    return source;
}

class WineGraphExtensibleTest : public WineGraphTest {
protected:
    WineGraphExtensibleTest() : WineGraphTest(FivePointOneSource()) {}
};

// Behind Wine's parser, which offers the extensible source's own type, the writer keeps the
// speaker layout in header layout 1 (the extensible fmt chunk with mask 0x3F, a fact chunk, the
// data at 80) and writes the plain PCM tag in header layout 0.
TEST_F(WineGraphExtensibleTest, TheStreamLayoutKeepsTheSpeakerMask)
{
    ComPtr<IWavWriterConfig3> config3 = QueryAs<IWavWriterConfig3>(writer.unknown.Get(), IID_IWavWriterConfig3);
    ASSERT_TRUE(config3);
    ASSERT_EQ(config3->SetHeaderLayout(ZELVO_HEADER_LAYOUT_STREAM), S_OK);
    ASSERT_EQ(ConnectWriter(), S_OK);
    RunToCompletion();

    const std::vector<BYTE> bytes = ReadFileBytes(outputName);
    ASSERT_EQ(bytes.size(), 80 + sourceData.size());
    EXPECT_EQ(LittleEndianAt(bytes, 16, 4), 40u) << "the fmt chunk's size";
    EXPECT_EQ(LittleEndianAt(bytes, 20, 2), 0xFFFEu) << "WAVE_FORMAT_EXTENSIBLE";
    EXPECT_EQ(LittleEndianAt(bytes, 22, 2), 6u);
    EXPECT_EQ(LittleEndianAt(bytes, 38, 2), 16u) << "the valid bits";
    EXPECT_EQ(LittleEndianAt(bytes, 40, 4), 0x3Fu) << "the channel mask";
    EXPECT_EQ(LittleEndianAt(bytes, 44, 4), 1u) << "the PCM sub-format";
    EXPECT_EQ(std::string(bytes.begin() + 60, bytes.begin() + 64), "fact");
    EXPECT_EQ(LittleEndianAt(bytes, 68, 4), sourceData.size() / 12) << "the frames";
    EXPECT_EQ(LittleEndianAt(bytes, 76, 4), sourceData.size());
    EXPECT_TRUE(std::equal(sourceData.begin(), sourceData.end(), bytes.begin() + 80));
}

TEST_F(WineGraphExtensibleTest, TheCanonicalLayoutWritesThePlainTag)
{
    ASSERT_EQ(ConnectWriter(), S_OK);
    RunToCompletion();

    const TestWav wav = TestWav::Read(outputName);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.formatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(wav.channels, 6);
    EXPECT_TRUE(wav.data == sourceData);
}

TEST_F(WineGraphTest, TheFileHoldsTheRangeOfTheSource)
{
    const REFERENCE_TIME start = kUnitsPerSecond / 2, stop = 3 * kUnitsPerSecond / 2;
    ASSERT_EQ(writer.config->SetStartTime(start), S_OK);
    ASSERT_EQ(writer.config->SetStopTime(stop), S_OK);
    ASSERT_EQ(ConnectWriter(), S_OK);
    RunToCompletion();

    const TestWav wav = TestWav::Read(outputName);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.channels, format.nChannels);
    EXPECT_EQ(wav.samplesPerSec, format.nSamplesPerSec);
    EXPECT_EQ(wav.bitsPerSample, format.wBitsPerSample);
    EXPECT_TRUE(wav.data == std::vector<BYTE>(sourceData.begin() + BytesAt(start), sourceData.begin() + BytesAt(stop)));
}

TEST_F(WineGraphTest, WithoutARangeTheFileHoldsTheWholeSource)
{
    ASSERT_EQ(ConnectWriter(), S_OK);
    RunToCompletion();

    const TestWav wav = TestWav::Read(outputName);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_TRUE(wav.data == sourceData);
}

// With the graph manager's own completion handling cancelled, every EC_COMPLETE of the writer
// reaches the application: the writer raises one at the end of the range, the output already
// complete, and the end of stream after it raises no second one.
TEST_F(WineGraphTest, TheWriterCompletesOnceAtTheRangeEnd)
{
    const REFERENCE_TIME stop = kUnitsPerSecond / 2;
    ASSERT_EQ(writer.config->SetStopTime(stop), S_OK);
    ASSERT_EQ(ConnectWriter(), S_OK);
    ASSERT_EQ(events->CancelDefaultHandling(EC_COMPLETE), S_OK);
    ASSERT_TRUE(SUCCEEDED(control->Run()));

    std::vector<LONG_PTR> completedBy;
    std::vector<BYTE> fileAtFirstCompletion;
    // Wine answers E_ABORT at once when its queue has just run empty, and waits at the next
    // call; a second E_ABORT in a row is a real time-out. After the first completion the
    // wait is short: the parser's end of stream follows the range's end at once.
    int emptyAnswers = 0;
    while (emptyAnswers < 2) {
        LONG code = 0;
        LONG_PTR param1 = 0, param2 = 0;
        const HRESULT hr = events->GetEvent(&code, &param1, &param2, completedBy.empty() ? kCompletionWaitMs : 2000);
        if (hr == E_ABORT) {
            ++emptyAnswers;
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        emptyAnswers = 0;
        if (code == EC_COMPLETE) {
            if (completedBy.empty())
                fileAtFirstCompletion = ReadFileBytes(outputName);
            completedBy.push_back(param2);
        }
        events->FreeEventParams(code, param1, param2);
    }
    EXPECT_EQ(control->Stop(), S_OK);

    ASSERT_EQ(completedBy.size(), 1u);
    EXPECT_EQ(completedBy[0], reinterpret_cast<LONG_PTR>(writer.filter.Get()));
    const TestWav wav = TestWav::Parse(fileAtFirstCompletion);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_TRUE(wav.data == std::vector<BYTE>(sourceData.begin(), sourceData.begin() + BytesAt(stop)));
}

// Two writers in one graph, one with a stop time: the graph manager counts one completion per
// renderer, so WaitForCompletion returns only when both writers are done, and the second
// writer, still streaming when the first has finished, loses nothing to the host's Stop.
//
// The second writer's sink holds every Write at a gate until the test opens it. The graph
// manager runs the renderers only after it has paused every filter, and a parser streams from
// its pause on: a sample may already be held at the gate, inside the writer's Receive, which
// keeps the writer's filter lock (a Stop must not finish the output in the middle of a
// Write), when the graph manager calls the writer's Run, which needs that lock. So the graph
// is run from a thread of its own, whose Run may return only once the gate is open.
TEST_F(WineGraphTest, TwoWritersCompleteTheGraphOnlyWhenBothAreDone)
{
    const REFERENCE_TIME stop = kUnitsPerSecond / 10;
    ASSERT_EQ(writer.config->SetStopTime(stop), S_OK);
    ASSERT_EQ(ConnectWriter(), S_OK);

    const std::string secondSource = dir.File("second.wav");
    WriteSourceFile(secondSource, source, sourceData);
    ComPtr<IBaseFilter> secondReader, secondParser;
    ASSERT_EQ(CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               secondReader.PutVoid()),
              S_OK);
    ASSERT_EQ(CoCreateInstance(kWaveParser, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, secondParser.PutVoid()),
              S_OK);
    ComPtr<IFileSourceFilter> file = QueryAs<IFileSourceFilter>(secondReader.Get(), IID_IFileSourceFilter);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->Load(Widen(secondSource).c_str(), nullptr), S_OK);
    TestGate gate;
    CRecordingSink gated; // outlives the writer that holds it
    gated.SetOnWrite([&] { gate.Pass(std::chrono::milliseconds(kCompletionWaitMs)); });
    TestWriter second;
    std::future<HRESULT> running;
    // Whatever happens below, the gate opens, the graph's Run returns, and the graph stops and
    // goes before the second chain's objects do.
    const AtExit stopFirst{[&] {
        gate.Open();
        if (running.valid())
            running.wait();
        if (control)
            control->Stop();
        control.Reset();
        events.Reset();
        graph.Reset();
    }};
    ASSERT_EQ(second.config->SetSink(0, &gated), S_OK);
    ASSERT_EQ(graph->AddFilter(secondReader.Get(), L"Second source"), S_OK);
    ASSERT_EQ(graph->AddFilter(secondParser.Get(), L"Second parser"), S_OK);
    ASSERT_EQ(graph->AddFilter(second.filter.Get(), L"Second writer"), S_OK);
    ASSERT_EQ(graph->ConnectDirect(PinOf(secondReader.Get(), PINDIR_OUTPUT).Get(),
                                   PinOf(secondParser.Get(), PINDIR_INPUT).Get(), nullptr),
              S_OK);
    ASSERT_EQ(graph->ConnectDirect(PinOf(secondParser.Get(), PINDIR_OUTPUT).Get(), second.input.Get(), nullptr),
              S_OK);

    running = std::async(std::launch::async, [&] {
        const CComApartment threadCom{COINIT_MULTITHREADED};
        return control->Run();
    });
    ASSERT_TRUE(gate.WaitForArrivals(1, std::chrono::milliseconds(kCompletionWaitMs)))
        << "no sample reached the second writer's sink";
    LONG code = 0;
    // The first writer completes at once; the second waits at its sink's gate, so the graph
    // is not complete yet (a bounded wait for what must not come).
    EXPECT_EQ(events->WaitForCompletion(3000, &code), E_ABORT);
    gate.Open();
    ASSERT_TRUE(running.wait_for(std::chrono::milliseconds(kCompletionWaitMs)) == std::future_status::ready)
        << "the graph's Run did not return once the gate was open";
    EXPECT_TRUE(SUCCEEDED(running.get()));
    EXPECT_EQ(events->WaitForCompletion(kCompletionWaitMs, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(control->Stop(), S_OK);

    EXPECT_TRUE(gated.Bytes() == sourceData);
    const TestWav wav = TestWav::Read(outputName);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_TRUE(wav.data == std::vector<BYTE>(sourceData.begin(), sourceData.begin() + BytesAt(stop)));
}

} // namespace
