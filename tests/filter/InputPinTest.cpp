// The input pin: what it accepts at connection and what it copies into the writer, how samples,
// end of stream, flushing and new segments reach the writer, a second connection, and seeking
// passed to the upstream pin.
#include "WriterInGraph.h"

#include <sstream>

namespace {

using InputPinTest = WriterInGraph;

bool Connected(IPin *pin)
{
    ComPtr<IPin> peer;
    return pin->ConnectedTo(peer.Put()) == S_OK;
}

TEST_F(InputPinTest, ConnectionRefusals)
{
    // Only while the filter is stopped.
    ASSERT_EQ(writer.filter->Pause(), S_OK);
    EXPECT_EQ(source.Connect(writer.input.Get(), format), VFW_E_NOT_STOPPED);
    ASSERT_EQ(writer.filter->Stop(), S_OK);

    // A range whose start lies after its stop.
    ASSERT_EQ(writer.config->SetStartTime(2 * kUnitsPerSecond), S_OK);
    ASSERT_EQ(writer.config->SetStopTime(kUnitsPerSecond), S_OK);
    EXPECT_EQ(source.Connect(writer.input.Get(), format), E_UNEXPECTED);
    EXPECT_FALSE(Connected(writer.input.Get()));
    ASSERT_EQ(writer.config->SetStartTime(0), S_OK);

    // Another input pin.
    TestWriter other;
    TestMediaType type = TestMediaType::Wave(format);
    EXPECT_EQ(writer.input->ReceiveConnection(other.input.Get(), type.Get()), VFW_E_INVALID_DIRECTION);

    // A pin already connected.
    ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
    CTestSource second;
    EXPECT_EQ(second.Connect(writer.input.Get(), format), VFW_E_ALREADY_CONNECTED);
}

// Formats the file cannot store are refused before anything of them is read, so a graph
// builder can put a decoder in between.
TEST_F(InputPinTest, RefusesWhatTheFileCannotStore)
{
    std::vector<std::pair<const char *, TestMediaType>> refused;
    TestMediaType noBlock = TestMediaType::Wave(format);
    noBlock.format.clear();
    refused.emplace_back("no format block", noBlock);
    TestMediaType shortBlock = TestMediaType::Wave(format);
    shortBlock.format.resize(15);
    refused.emplace_back("15-byte block", shortBlock);
    WAVEFORMATEX mp3 = format;
    mp3.wFormatTag = 0x0055;
    refused.emplace_back("MPEG layer 3", TestMediaType::Wave(mp3));
    WAVEFORMATEX silent = format;
    silent.nChannels = 0;
    refused.emplace_back("no channels", TestMediaType::Wave(silent));

    for (auto &[what, type] : refused) {
        SCOPED_TRACE(what);
        EXPECT_EQ(writer.input->QueryAccept(type.Get()), S_FALSE);
        EXPECT_EQ(source.Connect(writer.input.Get(), type), VFW_E_TYPE_NOT_ACCEPTED);
        EXPECT_FALSE(Connected(writer.input.Get()));
    }
}

// The connection's format reaches the range arithmetic and the header: the triple, and the
// tag 3 for float whether plain or the sub-format of WAVE_FORMAT_EXTENSIBLE.
struct FormatRow {
    const char *name;
    WORD tag;
    WORD channels;
    DWORD rate;
    WORD bits;
    GUID subFormat; // for WAVE_FORMAT_EXTENSIBLE
    WORD headerTag;
};

std::ostream &operator<<(std::ostream &out, const FormatRow &row) { return out << row.name; }

const FormatRow kFormats[] = {
    {"Pcm8Mono22050", WAVE_FORMAT_PCM, 1, 22050, 8, GUID_NULL, WAVE_FORMAT_PCM},
    {"Pcm16Stereo44100", WAVE_FORMAT_PCM, 2, 44100, 16, GUID_NULL, WAVE_FORMAT_PCM},
    {"Float32Stereo48000", WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32, GUID_NULL, WAVE_FORMAT_IEEE_FLOAT},
    {"ExtensibleFloat", WAVE_FORMAT_EXTENSIBLE, 2, 44100, 32, MEDIASUBTYPE_IEEE_FLOAT, WAVE_FORMAT_IEEE_FLOAT},
    {"ExtensiblePcm24Surround", WAVE_FORMAT_EXTENSIBLE, 6, 48000, 24, MEDIASUBTYPE_PCM, WAVE_FORMAT_PCM},
};

class ConnectionFormatTest : public WriterInGraph, public testing::WithParamInterface<FormatRow> {};

TEST_P(ConnectionFormatTest, ReachesRangeAndHeader)
{
    const FormatRow &row = GetParam();
    WAVEFORMATEXTENSIBLE wave{};
    wave.Format = WaveFormat(row.tag, row.channels, row.rate, row.bits);
    if (row.tag == WAVE_FORMAT_EXTENSIBLE) {
        wave.Format.cbSize = sizeof wave - sizeof wave.Format;
        wave.Samples.wValidBitsPerSample = row.bits;
        wave.SubFormat = row.subFormat;
    }
    TestMediaType type = TestMediaType::Wave(wave.Format);
    EXPECT_EQ(writer.input->QueryAccept(type.Get()), S_OK);

    const REFERENCE_TIME start = kUnitsPerSecond / 4, stop = 3 * kUnitsPerSecond / 4;
    ASSERT_EQ(writer.config->SetStartTime(start), S_OK);
    ASSERT_EQ(writer.config->SetStopTime(stop), S_OK);
    ASSERT_EQ(source.Connect(writer.input.Get(), type), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    const LONG samplesPer40ms = static_cast<LONG>(row.rate / 25);
    const std::vector<BYTE> data = PatternBytes(static_cast<size_t>(wave.Format.nAvgBytesPerSec));
    EXPECT_EQ(source.Deliver({data, samplesPer40ms * wave.Format.nBlockAlign, false}).result, S_OK);
    ASSERT_EQ(graph.Stop(), S_OK);

    const TestWav wav = TestWav::Read(name);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.formatTag, row.headerTag);
    EXPECT_EQ(wav.channels, row.channels);
    EXPECT_EQ(wav.samplesPerSec, row.rate);
    EXPECT_EQ(wav.bitsPerSample, row.bits);
    EXPECT_EQ(wav.data, Slice(data, BytesAt(start, wave.Format), BytesAt(stop, wave.Format)));
}

INSTANTIATE_TEST_SUITE_P(Formats, ConnectionFormatTest, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<FormatRow> &info) { return std::string(info.param.name); });

TEST_F(InputPinTest, AnyMajorTypeWithAStorableBlock)
{
    TestMediaType type = TestMediaType::Wave(format);
    type.type.majortype = MEDIATYPE_Video;
    type.type.formattype = GUID_NULL;
    EXPECT_EQ(writer.input->QueryAccept(type.Get()), S_OK);
    EXPECT_EQ(source.Connect(writer.input.Get(), type), S_OK);
}

TEST_F(InputPinTest, StreamingAnswers)
{
    ComPtr<IMemInputPin> memInput = QueryAs<IMemInputPin>(writer.input.Get(), IID_IMemInputPin);
    ASSERT_TRUE(memInput);
    EXPECT_EQ(memInput->Receive(nullptr), E_POINTER);
    EXPECT_EQ(memInput->ReceiveCanBlock(), S_FALSE);

    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(writer.input->EnumMediaTypes(types.Put()), S_OK);
    AM_MEDIA_TYPE *next = nullptr;
    ULONG fetched = 1;
    EXPECT_EQ(types->Next(1, &next, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
}

// Every sample reaches the writer: while the filter is stopped, during a flush, after end of
// stream; a new segment changes nothing of the trimming.
TEST_F(InputPinTest, EverySampleReachesTheWriter)
{
    const REFERENCE_TIME start = kUnitsPerSecond / 10;
    ASSERT_EQ(writer.config->SetStartTime(start), S_OK);
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);
    const std::vector<BYTE> data = PatternBytes(20 * chunk);
    const auto part = [&](int index) { return Slice(data, index * 5 * chunk, (index + 1) * 5 * chunk); };

    source.Pause(); // the writer stays stopped
    EXPECT_EQ(source.Deliver({part(0), chunk, false}).result, S_OK);
    ASSERT_EQ(writer.filter->Run(0), S_OK);
    EXPECT_EQ(source.NewSegment(kUnitsPerSecond, 2 * kUnitsPerSecond, 2.0), S_OK);
    EXPECT_EQ(source.BeginFlush(), S_OK);
    EXPECT_EQ(source.Deliver({part(1), chunk, false}).result, S_OK);
    EXPECT_EQ(source.EndFlush(), S_OK);
    EXPECT_EQ(source.EndOfStream(), S_OK);
    EXPECT_EQ(source.Deliver({part(2), chunk, false}).result, S_OK);
    EXPECT_EQ(source.Deliver({part(3), chunk, false}).result, S_OK);
    ASSERT_EQ(writer.filter->Stop(), S_OK);

    EXPECT_EQ(TestWav::Read(name).data, Slice(data, BytesAt(start, format), data.size()));
}

// End of stream raises EC_COMPLETE once per end of stream while running, or at the run after
// it; never while stopped or flushing. The output stays open.
TEST_F(InputPinTest, EndOfStreamCompletion)
{
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);
    EXPECT_EQ(source.EndOfStream(), VFW_E_WRONG_STATE);
    EXPECT_EQ(Completions(), 0u);

    ASSERT_EQ(graph.Pause(), S_OK);
    EXPECT_EQ(source.EndOfStream(), S_OK);
    EXPECT_EQ(Completions(), 0u);
    ASSERT_EQ(graph.Run(), S_OK);
    EXPECT_EQ(Completions(), 1u);
    EXPECT_EQ(source.EndOfStream(), S_OK); // the same end of stream again
    EXPECT_EQ(Completions(), 1u);

    EXPECT_EQ(source.BeginFlush(), S_OK);
    EXPECT_EQ(source.EndOfStream(), S_FALSE);
    EXPECT_EQ(Completions(), 1u);
    EXPECT_EQ(source.EndFlush(), S_OK);
    EXPECT_EQ(source.EndOfStream(), S_OK);
    EXPECT_EQ(Completions(), 2u);

    // A new run from stopped starts without the earlier end of stream.
    ASSERT_EQ(graph.Stop(), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    EXPECT_EQ(Completions(), 2u);
    ASSERT_EQ(graph.Stop(), S_OK);
}

TEST_F(InputPinTest, EndOfStreamLeavesTheOutputOpen)
{
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    const std::vector<BYTE> data = PatternBytes(5 * chunk);
    EXPECT_EQ(source.Deliver({data, chunk, true}).endOfStream, S_OK);
    EXPECT_EQ(Completions(), 1u);

    const TestWav open = TestWav::Read(name);
    EXPECT_EQ(open.dataSize, 0u); // the placeholder header
    EXPECT_EQ(open.data, data);
    ASSERT_EQ(graph.Stop(), S_OK);
    EXPECT_TRUE(TestWav::Read(name).SizesMatch());
}

// A writer that has streamed and connects again: the earlier file is finished with its own
// bytes, and the new output starts its counters from 0.
TEST_F(InputPinTest, SecondConnectionStartsANewOutput)
{
    const std::string secondName = dir.File("second.wav");
    const std::vector<BYTE> first = PatternBytes(3 * chunk, 1), second = PatternBytes(2 * chunk, 2);
    ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
    source.Pause(); // the writer stays stopped, so nothing finishes the output
    EXPECT_EQ(source.Deliver({first, chunk, false}).result, S_OK);
    source.Stop();
    ASSERT_EQ(source.Disconnect(), S_OK);

    ASSERT_EQ(writer.sink->SetFileName(Widen(secondName).c_str(), nullptr), S_OK);
    ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
    const TestWav earlier = TestWav::Read(name);
    EXPECT_TRUE(earlier.SizesMatch());
    EXPECT_EQ(earlier.data, first);
    LONGLONG position = -1;
    EXPECT_EQ(writer.control->GetPosition(&position), S_OK);
    EXPECT_EQ(position, 0);

    source.Pause();
    EXPECT_EQ(source.Deliver({second, chunk, false}).result, S_OK);
    ASSERT_EQ(writer.filter->Stop(), S_OK);
    const TestWav later = TestWav::Read(secondName);
    EXPECT_TRUE(later.SizesMatch());
    EXPECT_EQ(later.data, second);
}

// Seeking asked of the writer goes, unchanged, to the pin connected upstream, which is looked
// up at each call.
TEST_F(InputPinTest, SeekingGoesUpstream)
{
    ComPtr<IMediaSeeking> seeking = QueryAs<IMediaSeeking>(writer.unknown.Get(), IID_IMediaSeeking);
    ComPtr<IMediaPosition> position = QueryAs<IMediaPosition>(writer.unknown.Get(), IID_IMediaPosition);
    ASSERT_TRUE(seeking && position);
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);

    source.SetSeekingResult(S_FALSE);
    LONGLONG duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), S_FALSE);
    EXPECT_EQ(seeking->SetRate(2.5), S_FALSE);
    EXPECT_EQ(position->put_StopTime(1.25), S_FALSE);
    std::ostringstream durationCall;
    durationCall << "GetDuration " << &duration;
    EXPECT_EQ(source.SeekingCalls(),
              (std::vector<std::string>{durationCall.str(), "SetRate 2.5", "put_StopTime 1.25"}));

    source.SetOffersSeeking(false);
    EXPECT_EQ(seeking->SetRate(1.0), E_NOTIMPL);
    source.SetOffersSeeking(true);
    ASSERT_EQ(source.Disconnect(), S_OK);
    EXPECT_EQ(seeking->SetRate(1.0), E_NOTIMPL);
    EXPECT_EQ(source.SeekingCalls().size(), 3u);
}

} // namespace
