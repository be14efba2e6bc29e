// The input pin: what it accepts at connection and what it copies into the writer, how samples,
// end of stream, flushing and new segments reach the writer, a second connection, and seeking
// passed to the upstream pin.
#include "tests/filter/WriterInGraph.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <iterator>
#include <sstream>

#include "tests/support/AtExit.h"
#include "tests/support/FakeSample.h"
#include "tests/support/TestGate.h"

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
    WAVEFORMATEX packed = WaveFormat(WAVE_FORMAT_PCM, 2, 8000, 12); // two samples in 3 bytes
    refused.emplace_back("packed 12-bit stereo", TestMediaType::Wave(packed));

    for (auto &[what, type] : refused) {
        SCOPED_TRACE(what);
        EXPECT_EQ(writer.input->QueryAccept(type.Get()), S_FALSE);
        EXPECT_EQ(source.Connect(writer.input.Get(), type), VFW_E_TYPE_NOT_ACCEPTED);
        EXPECT_FALSE(Connected(writer.input.Get()));
    }
}

// The connection's format reaches the range arithmetic and the header: the triple, the tag 3
// for float whether plain or the sub-format of WAVE_FORMAT_EXTENSIBLE, and samples of odd bits
// in their containers: the range counts the stream's frames and the header describes the
// containers. A block align of 0 means channels x containers.
struct FormatRow {
    const char *name;
    WORD tag;
    WORD channels;
    DWORD rate;
    WORD bits;
    WORD blockAlign;  // of the format block
    GUID subFormat;   // for WAVE_FORMAT_EXTENSIBLE
    WORD headerTag;
    WORD headerBits;  // the container's
    WORD frame;       // the stream's frame, which the header's block align must be
};

std::ostream &operator<<(std::ostream &out, const FormatRow &row) { return out << row.name; }

const FormatRow kFormats[] = {
    {"Pcm8Mono22050", WAVE_FORMAT_PCM, 1, 22050, 8, 1, GUID_NULL, WAVE_FORMAT_PCM, 8, 1},
    {"Pcm16Stereo44100", WAVE_FORMAT_PCM, 2, 44100, 16, 4, GUID_NULL, WAVE_FORMAT_PCM, 16, 4},
    {"Float32Stereo48000", WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32, 8, GUID_NULL, WAVE_FORMAT_IEEE_FLOAT, 32, 8},
    {"ExtensibleFloat", WAVE_FORMAT_EXTENSIBLE, 2, 44100, 32, 8, MEDIASUBTYPE_IEEE_FLOAT, WAVE_FORMAT_IEEE_FLOAT, 32, 8},
    {"ExtensiblePcm24Surround", WAVE_FORMAT_EXTENSIBLE, 6, 48000, 24, 18, MEDIASUBTYPE_PCM, WAVE_FORMAT_PCM, 24, 18},
    {"Pcm12MonoIn2Bytes", WAVE_FORMAT_PCM, 1, 8000, 12, 2, GUID_NULL, WAVE_FORMAT_PCM, 16, 2},
    {"Pcm20StereoIn3Bytes", WAVE_FORMAT_PCM, 2, 48000, 20, 6, GUID_NULL, WAVE_FORMAT_PCM, 24, 6},
    {"Pcm16StereoBlockAlign0", WAVE_FORMAT_PCM, 2, 44100, 16, 0, GUID_NULL, WAVE_FORMAT_PCM, 16, 4},
    {"Pcm20StereoBlockAlign0", WAVE_FORMAT_PCM, 2, 8000, 20, 0, GUID_NULL, WAVE_FORMAT_PCM, 24, 6},
};

class ConnectionFormatTest : public WriterInGraph, public testing::WithParamInterface<FormatRow> {};

TEST_P(ConnectionFormatTest, ReachesRangeAndHeader)
{
    const FormatRow &row = GetParam();
    WAVEFORMATEXTENSIBLE wave{};
    wave.Format = WaveFormat(row.tag, row.channels, row.rate, row.bits);
    wave.Format.nBlockAlign = row.blockAlign;
    wave.Format.nAvgBytesPerSec = row.rate * row.blockAlign;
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
    const LONG framesPer40ms = static_cast<LONG>(row.rate / 25);
    const std::vector<BYTE> data = StreamBytes(0, size_t{row.rate} * row.frame);
    EXPECT_EQ(source.Deliver({data, framesPer40ms * row.frame, false}).result, S_OK);
    ASSERT_EQ(graph.Stop(), S_OK);

    const TestWav wav = TestWav::Read(name);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.formatTag, row.headerTag);
    EXPECT_EQ(wav.channels, row.channels);
    EXPECT_EQ(wav.samplesPerSec, row.rate);
    EXPECT_EQ(wav.bitsPerSample, row.headerBits);
    EXPECT_EQ(wav.blockAlign, row.frame);
    EXPECT_EQ(wav.avgBytesPerSec, row.rate * row.frame);
    const auto at = [&](REFERENCE_TIME time) { return static_cast<size_t>(time * row.rate / kUnitsPerSecond * row.frame); };
    EXPECT_EQ(wav.data, Slice(data, at(start), at(stop)));
}

INSTANTIATE_TEST_SUITE_P(Formats, ConnectionFormatTest, testing::ValuesIn(kFormats),
                         [](const testing::TestParamInfo<FormatRow> &info) { return std::string(info.param.name); });

// With a host sink installed when the pin connects no header is written, so nothing of the
// stream needs to fit one: the sink gets the stream's bytes, trimmed in the stream's own
// frames. A type without a usable format block is still refused, and so is one that is not
// PCM or float when a range counts its frames.
struct SinkFormatRow {
    const char *name;
    WORD tag;
    WORD channels;
    DWORD rate;
    WORD bits;
    WORD blockAlign;
    ULONG blockBytes;        // of the format block; 0: none at all
    REFERENCE_TIME start;    // the range, 100 ns units; 0 and 0: none
    REFERENCE_TIME stop;
    HRESULT connection;
    size_t firstByte, lastByte; // what the sink receives of 8,000 stream bytes
};

std::ostream &operator<<(std::ostream &out, const SinkFormatRow &row) { return out << row.name; }

constexpr WORD kMp3 = 0x0055;
constexpr HRESULT kNotAccepted = VFW_E_TYPE_NOT_ACCEPTED;

const SinkFormatRow kSinkFormats[] = {
    // name                     tag                     ch rate   bits align bytes start   stop     connection    bytes
    {"Mp3WholeStream",          kMp3,                   2, 44100, 0,   1,    30,   0,      0,       S_OK,         0,   8000},
    {"BlockAlignOfTheStream",   WAVE_FORMAT_PCM,        1, 8000,  16,  4,    18,   0,      0,       S_OK,         0,   8000},
    // Frame 3 of 12-bit stereo packed into 3-byte frames starts at byte 9, frame 203 at 609.
    {"PackedFramesTrimmed",     WAVE_FORMAT_PCM,        2, 8000,  12,  3,    18,   3'750,  253'750, S_OK,         9,   609},
    {"ZeroAlignTrimmed",        WAVE_FORMAT_IEEE_FLOAT, 2, 8000,  32,  0,    18,   1'250,  2'500,   S_OK,         8,   16},
    // A stop alone is a range: 20 frames of 16-bit mono, and no compressed stream.
    {"OnlyAStopTrimmed",        WAVE_FORMAT_PCM,        1, 8000,  16,  2,    18,   0,      25'000,  S_OK,         0,   40},
    {"Mp3WithARange",           kMp3,                   2, 44100, 0,   1,    30,   1'250,  0,       kNotAccepted, 0,   0},
    {"Mp3WithOnlyAStop",        kMp3,                   2, 44100, 0,   1,    30,   0,      1'250,   kNotAccepted, 0,   0},
    {"NoFormatBlock",           WAVE_FORMAT_PCM,        2, 44100, 16,  4,    0,    0,      0,       kNotAccepted, 0,   0},
    {"ShortFormatBlock",        WAVE_FORMAT_PCM,        2, 44100, 16,  4,    15,   0,      0,       kNotAccepted, 0,   0},
    {"NoChannels",              kMp3,                   0, 44100, 0,   1,    30,   0,      0,       kNotAccepted, 0,   0},
    {"NoRate",                  kMp3,                   2, 0,     0,   1,    30,   0,      0,       kNotAccepted, 0,   0},
};

class SinkFormatTest : public WriterInGraph, public testing::WithParamInterface<SinkFormatRow> {};

TEST_P(SinkFormatTest, TheSinkGetsTheStreamsBytes)
{
    const SinkFormatRow &row = GetParam();
    WAVEFORMATEX wave = WaveFormat(row.tag, row.channels, row.rate, row.bits);
    wave.nBlockAlign = row.blockAlign;
    TestMediaType type = TestMediaType::Wave(wave);
    type.format.resize(row.blockBytes);
    ASSERT_EQ(writer.config->SetSink(0, &sink), S_OK);
    ASSERT_EQ(writer.config->SetStartTime(row.start), S_OK);
    ASSERT_EQ(writer.config->SetStopTime(row.stop), S_OK);
    EXPECT_EQ(writer.input->QueryAccept(type.Get()), SUCCEEDED(row.connection) ? S_OK : S_FALSE);
    ASSERT_EQ(source.Connect(writer.input.Get(), type), row.connection);
    if (FAILED(row.connection)) {
        EXPECT_FALSE(Connected(writer.input.Get()));
        return;
    }
    ASSERT_EQ(graph.Run(), S_OK);
    const std::vector<BYTE> data = StreamBytes(0, 8000);
    EXPECT_EQ(source.Deliver({data, 1000, false}).result, S_OK);
    ASSERT_EQ(graph.Stop(), S_OK);
    EXPECT_EQ(sink.Bytes(), Slice(data, row.firstByte, row.lastByte));
}

INSTANTIATE_TEST_SUITE_P(Formats, SinkFormatTest, testing::ValuesIn(kSinkFormats),
                         [](const testing::TestParamInfo<SinkFormatRow> &info) { return std::string(info.param.name); });

// While connected the pin takes its connection's type and no other: QueryAccept answers S_FALSE
// for any other storable type, and a sample that carries another type is refused and not
// written, so the file keeps one format.
TEST_F(InputPinTest, OneFormatPerConnection)
{
    TestMediaType own = TestMediaType::Wave(format);
    TestMediaType mono48k = TestMediaType::Wave(WaveFormat(WAVE_FORMAT_PCM, 1, 48000, 16));
    TestMediaType otherSubtype = TestMediaType::Wave(format);
    otherSubtype.type.subtype = MEDIASUBTYPE_IEEE_FLOAT;
    ASSERT_EQ(writer.input->QueryAccept(mono48k.Get()), S_OK); // storable while unconnected
    ASSERT_EQ(source.Connect(writer.input.Get(), own), S_OK);
    EXPECT_EQ(writer.input->QueryAccept(own.Get()), S_OK);
    EXPECT_EQ(writer.input->QueryAccept(mono48k.Get()), S_FALSE);
    EXPECT_EQ(writer.input->QueryAccept(otherSubtype.Get()), S_FALSE);

    ASSERT_EQ(graph.Run(), S_OK);
    ComPtr<IMemInputPin> memInput = QueryAs<IMemInputPin>(writer.input.Get(), IID_IMemInputPin);
    ComPtr<IMemAllocator> allocator;
    ASSERT_TRUE(memInput && memInput->GetAllocator(allocator.Put()) == S_OK);
    const std::vector<BYTE> data = StreamBytes(0, 3 * chunk);
    struct Sent {
        TestMediaType *carried; // null: the sample carries no type
        HRESULT result;
    };
    const Sent sent[] = {{nullptr, S_OK}, {&mono48k, VFW_E_INVALIDMEDIATYPE}, {&own, S_OK},
                         {&otherSubtype, VFW_E_INVALIDMEDIATYPE}};
    const auto position = [&] {
        LONGLONG at = -1;
        EXPECT_EQ(writer.control->GetPosition(&at), S_OK);
        return at;
    };
    std::vector<BYTE> written;
    for (size_t i = 0; i < std::size(sent); ++i) {
        SCOPED_TRACE(i);
        ComPtr<IMediaSample> sample;
        ASSERT_EQ(allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0), S_OK);
        BYTE *bytes = nullptr;
        ASSERT_EQ(sample->GetPointer(&bytes), S_OK);
        const std::vector<BYTE> part = Slice(data, (i % 3) * chunk, (i % 3 + 1) * chunk);
        std::copy(part.begin(), part.end(), bytes);
        ASSERT_EQ(sample->SetActualDataLength(chunk), S_OK);
        ASSERT_EQ(sample->SetMediaType(sent[i].carried ? const_cast<AM_MEDIA_TYPE *>(sent[i].carried->Get()) : nullptr), S_OK);
        const LONGLONG before = position();
        EXPECT_EQ(memInput->Receive(sample.Get()), sent[i].result);
        if (sent[i].result == S_OK)
            written.insert(written.end(), part.begin(), part.end());
        else
            EXPECT_EQ(position(), before) << "nothing of a refused sample is counted";
    }
    ASSERT_EQ(graph.Stop(), S_OK);
    const TestWav wav = TestWav::Read(name);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.samplesPerSec, 44100u);
    EXPECT_EQ(wav.data, written);
}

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

    // A sample whose memory cannot be had: the failure goes back upstream, which must not take
    // the sample for stored.
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    FakeSample noMemory;
    EXPECT_EQ(memInput->Receive(&noMemory), E_NOTIMPL);
    ASSERT_EQ(graph.Stop(), S_OK);
}

// Every sample reaches the writer: while the filter is stopped, during a flush, after end of
// stream; a new segment changes nothing of the trimming.
TEST_F(InputPinTest, EverySampleReachesTheWriter)
{
    const REFERENCE_TIME start = kUnitsPerSecond / 10;
    ASSERT_EQ(writer.config->SetStartTime(start), S_OK);
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);
    const std::vector<BYTE> data = StreamBytes(0, 20 * chunk);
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

// A sample of stream bytes in a buffer of its own size or larger.
struct BytesSample : FakeSample {
    BytesSample(std::vector<BYTE> bytes, LONG bufferSize) : bytes(std::move(bytes)), bufferSize(bufferSize) {}
    STDMETHODIMP GetPointer(BYTE **data) override
    {
        *data = bytes.data();
        return S_OK;
    }
    STDMETHODIMP_(LONG) GetSize() override { return bufferSize; }
    STDMETHODIMP_(LONG) GetActualDataLength() override { return static_cast<LONG>(bytes.size()); }
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE **type) override
    {
        *type = nullptr;
        return S_FALSE; // the connection's type
    }
    std::vector<BYTE> bytes;
    LONG bufferSize;
};

// Short samples that fill their buffers (a parser's) are gathered; a sample short of its buffer
// (a live source's: what it has for now) reaches the file at once with them; so do the gathered
// ones at the end of the stream, a state change and the stop.
TEST_F(InputPinTest, SamplesThatFillTheirBuffersAreGathered)
{
    ComPtr<IMemInputPin> memInput = QueryAs<IMemInputPin>(writer.input.Get(), IID_IMemInputPin);
    ASSERT_TRUE(memInput);
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    const std::vector<BYTE> data = StreamBytes(0, 20000);
    size_t sent = 0;
    const auto receive = [&](size_t length, LONG bufferSize) {
        BytesSample sample(Slice(data, sent, sent + length), bufferSize);
        sent += length;
        return memInput->Receive(&sample);
    };
    const auto inFile = [&] { return TestWav::Read(name).data.size(); };
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(receive(1000, 1000), S_OK);
    EXPECT_EQ(inFile(), 0u);
    ASSERT_EQ(receive(500, 1000), S_OK);
    EXPECT_EQ(inFile(), 3500u);
    ASSERT_EQ(receive(1000, 1000), S_OK);
    ASSERT_EQ(receive(1000, 1000), S_OK);
    EXPECT_EQ(inFile(), 3500u);
    EXPECT_EQ(source.EndOfStream(), S_OK);
    EXPECT_EQ(inFile(), 5500u);
    ASSERT_EQ(receive(1000, 1000), S_OK);
    ASSERT_EQ(graph.Pause(), S_OK);
    EXPECT_EQ(inFile(), 6500u);
    ASSERT_EQ(receive(1000, 1000), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    EXPECT_EQ(inFile(), 7500u);
    ASSERT_EQ(receive(1000, 1000), S_OK);
    ASSERT_EQ(graph.Stop(), S_OK);
    const TestWav wav = TestWav::Read(name);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, Slice(data, 0, sent));
}

// A write that fails is Receive's answer, so that the upstream filter stops delivering and
// the graph learns that the output lost data.
TEST_F(InputPinTest, AFailedWriteGoesBackUpstream)
{
    ASSERT_EQ(writer.config->SetSink(0, &sink), S_OK);
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    const HRESULT diskFull = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    sink.SetWriteResult(diskFull);
    const DeliveryResult sent = source.Deliver({StreamBytes(0, 3 * chunk), chunk, false});
    EXPECT_EQ(sent.result, diskFull);
    EXPECT_EQ(sent.samples, 0);
    ASSERT_EQ(graph.Stop(), S_OK);
}

// The graph learns why the stream ended from the writer: the first failed write of a run
// raises EC_ERRORABORT with the write's failure (the upstream filter may take it for its own
// end of stream and say nothing). A later failure of the same run raises nothing more; a new
// run from stopped raises it again. Writes that succeed raise nothing.
TEST_F(InputPinTest, AFailedWriteRaisesErrorAbortOncePerRun)
{
    ASSERT_EQ(writer.config->SetSink(0, &sink), S_OK);
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    EXPECT_EQ(source.Deliver({StreamBytes(0, 2 * chunk), chunk, false}).result, S_OK);
    EXPECT_EQ(graph.Count(EC_ERRORABORT), 0u);

    const HRESULT diskFull = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    sink.SetWriteResult(diskFull);
    EXPECT_EQ(source.Deliver({StreamBytes(0, 2 * chunk), chunk, false}).result, diskFull);
    ASSERT_EQ(graph.Count(EC_ERRORABORT), 1u);
    const CTestGraph::Event event = graph.Events().back();
    EXPECT_EQ(event.code, EC_ERRORABORT);
    EXPECT_EQ(event.param1, diskFull);
    EXPECT_EQ(source.Deliver({StreamBytes(0, chunk), chunk, false}).result, diskFull);
    EXPECT_EQ(graph.Count(EC_ERRORABORT), 1u);
    // The end of stream that follows still completes.
    EXPECT_EQ(source.EndOfStream(), S_OK);
    EXPECT_EQ(Completions(), 1u);

    ASSERT_EQ(graph.Stop(), S_OK); // closes the sink: it goes in once more
    ASSERT_EQ(writer.config->SetSink(0, &sink), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    const HRESULT tooLarge = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    sink.SetWriteResult(tooLarge);
    EXPECT_EQ(source.Deliver({StreamBytes(0, chunk), chunk, false}).result, tooLarge);
    ASSERT_EQ(graph.Count(EC_ERRORABORT), 2u);
    EXPECT_EQ(graph.Events().back().param1, tooLarge);
    ASSERT_EQ(graph.Stop(), S_OK);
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
    const std::vector<BYTE> data = StreamBytes(0, 5 * chunk);
    EXPECT_EQ(source.Deliver({data, chunk, true}).endOfStream, S_OK);
    EXPECT_EQ(Completions(), 1u);

    const TestWav open = TestWav::Read(name);
    EXPECT_EQ(open.dataSize, 0u); // the placeholder header
    EXPECT_EQ(open.data, data);
    ASSERT_EQ(graph.Stop(), S_OK);
    EXPECT_TRUE(TestWav::Read(name).SizesMatch());
}

// An end of stream that comes from another thread while a sample is still on its way into the
// host sink (its Write held up there): the completion waits for the sample. EndOfStream
// returns, with EC_COMPLETE raised, only after the sample's bytes have reached the sink, and
// the output stays open as after any end of stream.
TEST_F(InputPinTest, EndOfStreamWaitsForASampleStillInTheSink)
{
    struct Ended {
        HRESULT result;
        std::vector<BYTE> bytes; // what the sink held when EndOfStream returned
        size_t completions;
        int closes;
    };
    TestGate gate;
    std::future<Ended> ending;
    // Whatever happens below, nothing waits at the gate or still runs when the test's objects go.
    const AtExit release{[&] {
        gate.Open();
        source.WaitForDelivery();
        if (ending.valid())
            ending.wait();
        sink.SetOnWrite(nullptr);
    }};
    sink.SetOnWrite([&] { gate.Pass(); });
    ASSERT_EQ(writer.config->SetSink(0, &sink), S_OK);
    ASSERT_EQ(graph.ConnectDirect(source.OutputPin(), writer.input.Get(), nullptr), S_OK);
    ASSERT_EQ(graph.Run(), S_OK);
    const std::vector<BYTE> data = StreamBytes(0, chunk);
    source.StartDelivery({data, chunk, false});
    ASSERT_TRUE(gate.WaitForArrivals(1)) << "the sample never reached the sink";

    ending = std::async(std::launch::async, [&] {
        const HRESULT result = source.EndOfStream();
        return Ended{result, sink.Bytes(), Completions(), sink.Closes()};
    });
    // A bounded wait for what must not come: an end of stream done while the sample is held.
    EXPECT_TRUE(ending.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout)
        << "EndOfStream returned while the sample was still in the sink's Write";
    EXPECT_EQ(Completions(), 0u);
    gate.Open();

    const DeliveryResult sent = source.WaitForDelivery();
    EXPECT_EQ(sent.result, S_OK);
    EXPECT_EQ(sent.samples, 1);
    ASSERT_TRUE(ending.wait_for(std::chrono::seconds(20)) == std::future_status::ready)
        << "EndOfStream never returned";
    const Ended ended = ending.get();
    EXPECT_EQ(ended.result, S_OK);
    EXPECT_EQ(ended.bytes, data) << "the completion came before the sample's bytes";
    EXPECT_EQ(ended.completions, 1u);
    EXPECT_EQ(ended.closes, 0) << "the end of stream closed the output";
    EXPECT_EQ(Completions(), 1u);
    ASSERT_EQ(graph.Stop(), S_OK);
    EXPECT_EQ(sink.Closes(), 1);
    EXPECT_EQ(sink.Bytes(), data);
}

// A graph asks its filters for interfaces while it holds locks of its own (Wine's counts the
// renderers under its event lock as it runs), locks that an event raised by the streaming
// thread waits for: the writer answers while a sample is being written, its lock held.
TEST_F(InputPinTest, InterfacesAreAnsweredWhileASampleIsBeingWritten)
{
    std::future<std::vector<HRESULT>> asking;
    bool answered = false;
    sink.SetOnWrite([&] {
        if (asking.valid())
            return;
        asking = std::async(std::launch::async, [&] {
            std::vector<HRESULT> results;
            for (const IID *iid : {&IID_IBaseFilter, &IID_IAMFilterMiscFlags, &IID_IWavWriterControl}) {
                IUnknown *got = nullptr;
                results.push_back(writer.unknown->QueryInterface(*iid, reinterpret_cast<void **>(&got)));
                if (got)
                    got->Release();
            }
            return results;
        });
        // A bound against a hang: with the lock free for them the answers come at once.
        answered = asking.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    });
    ASSERT_EQ(writer.config->SetSink(0, &sink), S_OK);
    ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
    source.Pause();
    EXPECT_EQ(source.Deliver({StreamBytes(0, chunk), chunk, false}).result, S_OK);
    source.Stop();
    sink.SetOnWrite(nullptr);
    ASSERT_TRUE(asking.valid()) << "the sample never reached the sink";
    EXPECT_TRUE(answered) << "a request for an interface waited for the sample's write";
    EXPECT_EQ(asking.get(), std::vector<HRESULT>(3, S_OK));
}

// A writer that has streamed and connects again: the earlier file is finished with its own
// bytes, and the new output starts its counters from 0.
TEST_F(InputPinTest, SecondConnectionStartsANewOutput)
{
    const std::string secondName = dir.File("second.wav");
    const std::vector<BYTE> first = StreamBytes(1, 3 * chunk), second = StreamBytes(2, 2 * chunk);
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
