// What a host sees of IFileSinkFilter, IWavWriterControl, IWavWriterConfig, IWavWriterConfig2
// and IWavWriterConfig3: results and error codes, and when each setting takes effect.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "owners/CoTaskMemString.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSource.h"
#include "tests/support/TestStream.h"
#include "tests/support/TestWav.h"
#include "tests/support/TestWriter.h"

namespace {


// Stream bytes up to a time that falls on a whole frame.
size_t BytesAt(REFERENCE_TIME time, const WAVEFORMATEX &format)
{
    // The division comes before the multiplication by nBlockAlign, so the result is a whole number
    // of frames. A quarter of a second at 44100 Hz with 4-byte frames gives 11025 frames, thus
    // 44100 bytes.
    return static_cast<size_t>(time * format.nSamplesPerSec / kUnitsPerSecond * format.nBlockAlign);
}

// Takes the half-open range from `from` up to but not including `to`; both must lie within
// `bytes`, with `from` not above `to`.
std::vector<BYTE> Slice(const std::vector<BYTE> &bytes, size_t from, size_t to)
{
    return std::vector<BYTE>(bytes.begin() + from, bytes.begin() + to);
}

// GetCurFile's name, freed; empty for none.
std::wstring CurrentName(IFileSinkFilter *sink)
{
    CCoTaskMemString name;
    EXPECT_EQ(sink->GetCurFile(name.Put(), nullptr), S_OK);
    std::wstring copy = name.Get() ? name.Get() : L"";
    return copy;
}

class ControlInterfacesTest : public testing::Test {
protected:
    const WAVEFORMATEX format = WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    const LONG chunk = 7056; // 40 ms
    TempDir dir;
    CRecordingSink sink; // declared before the writer, which may hold a reference on it
    CTestSource source;
    TestWriter writer;
    ComPtr<IWavWriterConfig2> config2 = QueryAs<IWavWriterConfig2>(writer.unknown.Get(), IID_IWavWriterConfig2);
    ComPtr<IWavWriterConfig3> config3 = QueryAs<IWavWriterConfig3>(writer.unknown.Get(), IID_IWavWriterConfig3);
};

TEST_F(ControlInterfacesTest, NullPointers)
{
    AM_MEDIA_TYPE type{};
    const std::vector<std::pair<std::function<HRESULT()>, HRESULT>> calls = {
        {[&] { return writer.sink->SetFileName(nullptr, nullptr); }, E_POINTER},
        {[&] { return writer.sink->GetCurFile(nullptr, &type); }, E_POINTER},
        {[&] { return writer.control->GetPosition(nullptr); }, E_INVALIDARG},
        {[&] { return writer.config->GetStartTime(nullptr); }, E_INVALIDARG},
        {[&] { return writer.config->GetStopTime(nullptr); }, E_INVALIDARG},
        {[&] { return config2->GetLargeFileMode(nullptr); }, E_INVALIDARG},
        {[&] { return config3->GetHeaderLayout(nullptr); }, E_INVALIDARG},
        {[&] { return config3->GetFlushMode(nullptr); }, E_INVALIDARG},
    };
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].first(), calls[i].second) << "call " << i;
    EXPECT_EQ(CurrentName(writer.sink.Get()), L"");
}

TEST_F(ControlInterfacesTest, CurrentFileBeforeAnyNameIsNullWithAZeroedType)
{
    AM_MEDIA_TYPE type;
    // The fill pattern makes the zeros checked below something GetCurFile has to write itself; a
    // field left alone would still hold 0xA5.
    std::memset(&type, 0xA5, sizeof type);
    LPOLESTR name = reinterpret_cast<LPOLESTR>(&type); // anything but null
    ASSERT_EQ(writer.sink->GetCurFile(&name, &type), S_OK);
    EXPECT_EQ(name, nullptr);
    const AM_MEDIA_TYPE zero{};
    EXPECT_EQ(std::memcmp(&type, &zero, sizeof type), 0);
}

// A name that does not fit, one without an ANSI form within MAX_PATH bytes, the longest that
// fits, one in a folder that does not exist, one that can be created, and the name of a file
// that exists, which is emptied at once.
struct NameRow {
    // Becomes the suffix of the generated test's name, so it must be unique in the table and made
    // of letters and digits.
    const char *name;
    // A function rather than a string, because the path depends on the temporary folder, which
    // exists only once the fixture is built.
    std::function<std::string(const TempDir &)> make;
    HRESULT expected;
    // Whether GetCurFile reports the new name afterwards. This is separate from the result: two of
    // the rows fail and are stored all the same.
    bool stored;
    // Whether the file exists as soon as SetFileName returns, before any connection.
    bool created;
};

// GoogleTest uses this to print a row in its messages.
std::ostream &operator<<(std::ostream &out, const NameRow &row) { return out << row.name; }

// The folder's own path must not be longer than `length`: the subtraction is unsigned and would
// wrap to a huge count. With a 40-character prefix and a length of 260, 220 letters are appended.
std::string PaddedTo(const TempDir &dir, size_t length)
{
    std::string name = dir.File("");
    name.append(length - name.size(), 'n');
    return name;
}

const NameRow kNames[] = {
    {"Over260", [](const TempDir &d) { return PaddedTo(d, MAX_PATH + 1); },
     HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), false, false},
    {"Exactly260", [](const TempDir &d) { return PaddedTo(d, MAX_PATH); }, HRESULT_FROM_WIN32(ERROR_INVALID_NAME),
     true, false},
    {"Exactly259", [](const TempDir &d) { return PaddedTo(d, MAX_PATH - 1); }, S_OK, true, true},
    {"MissingFolder", [](const TempDir &d) { return d.File("missing/out.wav"); },
     HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), true, false},
    {"ExistingFolder", [](const TempDir &d) { return d.File("out.wav"); }, S_OK, true, true},
    {"ExistingFile",
     [](const TempDir &d) {
         const std::string name = d.File("existing.wav");
         WriteFileBytes(name, std::vector<BYTE>(5000, 0x5A));
         return name;
     },
     S_OK, true, true},
};

// WithParamInterface adds just the parameter; TestWithParam would bring in testing::Test a second
// time, since the fixture already derives from it.
class FileNameTest : public ControlInterfacesTest, public testing::WithParamInterface<NameRow> {};

TEST_P(FileNameTest, ResultAndWhatIsStored)
{
    const NameRow &row = GetParam();
    const std::wstring previous = Widen(dir.File("previous.wav"));
    // With a name already in place, a refused name can be told apart from one that cleared the
    // setting.
    ASSERT_EQ(writer.sink->SetFileName(previous.c_str(), nullptr), S_OK);

    const std::string name = row.make(dir);
    EXPECT_EQ(writer.sink->SetFileName(Widen(name).c_str(), nullptr), row.expected);
    EXPECT_EQ(CurrentName(writer.sink.Get()), row.stored ? Widen(name) : previous);
    EXPECT_EQ(FileExists(name), row.created);
    // SetFileName creates the file but writes no header into it.
    if (row.created) {
        EXPECT_TRUE(ReadFileBytes(name).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Names, FileNameTest, testing::ValuesIn(kNames),
                         [](const testing::TestParamInfo<NameRow> &info) { return std::string(info.param.name); });

TEST_F(ControlInterfacesTest, OnlyTheSecondOfTwoNamesReceivesTheData)
{
    const std::string first = dir.File("first.wav"), second = dir.File("second.wav");
    ASSERT_EQ(writer.sink->SetFileName(Widen(first).c_str(), nullptr), S_OK);
    ASSERT_EQ(writer.sink->SetFileName(Widen(second).c_str(), nullptr), S_OK);
    EXPECT_TRUE(FileExists(first) && FileExists(second));

    const std::vector<BYTE> data = StreamBytes(0, 4 * chunk);
    ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
    source.Pause();
    EXPECT_EQ(source.Deliver({data, chunk, false}).result, S_OK);
    // Neither Pause nor Run was called on writer.filter, yet its Stop completes the file. It has
    // to come before the read, or the header's sizes would not be final.
    ASSERT_EQ(writer.filter->Stop(), S_OK);

    // The abandoned first file stays on disk at zero length; it is not deleted.
    EXPECT_TRUE(ReadFileBytes(first).empty());
    const TestWav wav = TestWav::Read(second);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, data);
}

TEST_F(ControlInterfacesTest, TimesAreStoredAsGivenAndTakeEffectAtTheNextConnection)
{
    const REFERENCE_TIME oldStart = kUnitsPerSecond / 4, newStart = kUnitsPerSecond / 2;
    // Negative and zero times are accepted unchanged too; setting a time does not check its range.
    for (REFERENCE_TIME time : {REFERENCE_TIME{-5}, REFERENCE_TIME{0}, 2 * kUnitsPerSecond}) {
        REFERENCE_TIME read = 1;
        EXPECT_EQ(writer.config->SetStartTime(time), S_OK);
        EXPECT_EQ(writer.config->GetStartTime(&read), S_OK);
        EXPECT_EQ(read, time);
        EXPECT_EQ(writer.config->SetStopTime(time), S_OK);
        EXPECT_EQ(writer.config->GetStopTime(&read), S_OK);
        EXPECT_EQ(read, time);
    }
    // The loop leaves the stop time at two seconds. Zero leaves the range open at its end, so the
    // slices expected below run to the end of the data.
    ASSERT_EQ(writer.config->SetStopTime(0), S_OK);

    const std::string name = dir.File("out.wav");
    ASSERT_EQ(writer.sink->SetFileName(Widen(name).c_str(), nullptr), S_OK);
    const std::vector<BYTE> data = StreamBytes(0, 25 * chunk); // one second
    // The first pass connects with oldStart and changes to newStart while connected, so its file
    // starts at byte 44100. The second sets nothing before connecting and picks up newStart,
    // starting at byte 88200.
    for (REFERENCE_TIME expectedStart : {oldStart, newStart}) {
        SCOPED_TRACE(expectedStart);
        if (expectedStart == oldStart) {
            ASSERT_EQ(writer.config->SetStartTime(oldStart), S_OK);
        }
        ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
        // Set while connected: read back at once, used from the next connection on.
        ASSERT_EQ(writer.config->SetStartTime(newStart), S_OK);
        REFERENCE_TIME read = 0;
        EXPECT_EQ(writer.config->GetStartTime(&read), S_OK);
        EXPECT_EQ(read, newStart);

        source.Pause();
        EXPECT_EQ(source.Deliver({data, chunk, false}).result, S_OK);
        ASSERT_EQ(writer.filter->Stop(), S_OK);
        // The source is stopped before it disconnects, as DirectShow's base-class pins refuse to
        // disconnect while active. The next pass then makes a fresh connection, which is when the
        // start time is taken over.
        source.Stop();
        ASSERT_EQ(source.Disconnect(), S_OK);
        // 132300 bytes are expected in the first pass and 88200 in the second. Both use the same
        // name, so the shorter output must fully replace the longer one.
        EXPECT_EQ(TestWav::Read(name).data, Slice(data, BytesAt(expectedStart, format), data.size()));
    }
}

// IWavWriterConfig2 extends the writer's IWavWriterConfig: the inherited methods reach the
// same settings.
TEST_F(ControlInterfacesTest, TheSecondConfigInterfaceSharesTheFirstsSettings)
{
    ASSERT_TRUE(config2);
    // One value goes in through each interface and is read through the other, so separate copies
    // of the settings would be noticed.
    ASSERT_EQ(config2->SetStartTime(1234), S_OK);
    REFERENCE_TIME read = 0;
    EXPECT_EQ(writer.config->GetStartTime(&read), S_OK);
    EXPECT_EQ(read, 1234);
    ASSERT_EQ(writer.config->SetStopTime(98765), S_OK);
    EXPECT_EQ(config2->GetStopTime(&read), S_OK);
    EXPECT_EQ(read, 98765);
}

TEST_F(ControlInterfacesTest, LargeFileModesTakenAndRefused)
{
    ASSERT_TRUE(config2);
    LONG mode = -7;
    EXPECT_EQ(config2->GetLargeFileMode(&mode), S_OK);
    EXPECT_EQ(mode, ZELVO_LARGE_FILE_WAV) << "the default";
    // The refused values follow an accepted RF64, so a refusal that fell back to the default mode
    // would show.
    const std::vector<std::pair<LONG, HRESULT>> calls = {
        {ZELVO_LARGE_FILE_RF64, S_OK}, {2, E_INVALIDARG}, {-1, E_INVALIDARG}, {ZELVO_LARGE_FILE_WAV, S_OK},
        {ZELVO_LARGE_FILE_RF64, S_OK}, {0x7FFFFFFF, E_INVALIDARG},
    };
    LONG expected = ZELVO_LARGE_FILE_WAV;
    for (const auto &[set, result] : calls) {
        EXPECT_EQ(config2->SetLargeFileMode(set), result) << set;
        if (SUCCEEDED(result))
            expected = set;
        EXPECT_EQ(config2->GetLargeFileMode(&mode), S_OK);
        EXPECT_EQ(mode, expected) << "after " << set;
    }
}

// The mode is read back at once and shapes the file of the next connection: 80 header bytes
// with the JUNK chunk in mode 1, the canonical 44 in mode 0.
TEST_F(ControlInterfacesTest, TheLargeFileModeTakesEffectAtTheNextConnection)
{
    ASSERT_TRUE(config2);
    const std::string name = dir.File("out.wav");
    ASSERT_EQ(writer.sink->SetFileName(Widen(name).c_str(), nullptr), S_OK);
    const std::vector<BYTE> data = StreamBytes(0, chunk);
    // The sequence covers a switch in both directions, and the return to mode 0 shows that nothing
    // of mode 1 lingers.
    for (LONG connectedWith : {ZELVO_LARGE_FILE_WAV, ZELVO_LARGE_FILE_RF64, ZELVO_LARGE_FILE_WAV}) {
        SCOPED_TRACE(connectedWith);
        ASSERT_EQ(config2->SetLargeFileMode(connectedWith), S_OK);
        ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
        // Flips between 0 and 1 during the connection. The file must still follow connectedWith;
        // the next pass sets its own mode before connecting.
        ASSERT_EQ(config2->SetLargeFileMode(1 - connectedWith), S_OK);
        source.Pause();
        EXPECT_EQ(source.Deliver({data, chunk, false}).result, S_OK);
        ASSERT_EQ(writer.filter->Stop(), S_OK);
        source.Stop();
        ASSERT_EQ(source.Disconnect(), S_OK);
        const std::vector<BYTE> bytes = ReadFileBytes(name);
        const size_t header = connectedWith == ZELVO_LARGE_FILE_RF64 ? 80 : 44;
        // With one chunk of data this is 7136 bytes in mode 1 and 7100 in mode 0.
        ASSERT_EQ(bytes.size(), header + data.size());
        // Offset 12 holds the first chunk's identifier, after the 4-byte RIFF tag, the 4-byte size
        // and the 4-byte WAVE tag.
        EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), header == 80 ? "JUNK" : "fmt ");
        EXPECT_EQ(Slice(bytes, header, bytes.size()), data);
    }
}

// IWavWriterConfig3 extends IWavWriterConfig2: the inherited methods reach the same settings.
TEST_F(ControlInterfacesTest, TheThirdConfigInterfaceSharesTheSecondsSettings)
{
    ASSERT_TRUE(config3);
    ASSERT_EQ(config3->SetLargeFileMode(ZELVO_LARGE_FILE_RF64), S_OK);
    LONG mode = -1;
    EXPECT_EQ(config2->GetLargeFileMode(&mode), S_OK);
    EXPECT_EQ(mode, ZELVO_LARGE_FILE_RF64);
    ASSERT_EQ(writer.config->SetStartTime(4321), S_OK);
    REFERENCE_TIME read = 0;
    EXPECT_EQ(config3->GetStartTime(&read), S_OK);
    EXPECT_EQ(read, 4321);
}

// The header layout and the flush mode: 0 by default, 0 and 1 taken, anything else refused
// with the value kept.
TEST_F(ControlInterfacesTest, HeaderLayoutsAndFlushModesTakenAndRefused)
{
    ASSERT_TRUE(config3);
    struct Setting {
        const char *name;
        HRESULT (STDMETHODCALLTYPE IWavWriterConfig3::*set)(LONG);
        HRESULT (STDMETHODCALLTYPE IWavWriterConfig3::*get)(LONG *);
    };
    const Setting settings[] = {
        {"header layout", &IWavWriterConfig3::SetHeaderLayout, &IWavWriterConfig3::GetHeaderLayout},
        {"flush mode", &IWavWriterConfig3::SetFlushMode, &IWavWriterConfig3::GetFlushMode},
    };
    const std::vector<std::pair<LONG, HRESULT>> calls = {
        {1, S_OK}, {2, E_INVALIDARG}, {-1, E_INVALIDARG}, {0, S_OK}, {1, S_OK}, {0x7FFFFFFF, E_INVALIDARG},
    };
    for (const Setting &setting : settings) {
        SCOPED_TRACE(setting.name);
        IWavWriterConfig3 *config = config3.Get();
        LONG value = -7;
        EXPECT_EQ((config->*setting.get)(&value), S_OK);
        EXPECT_EQ(value, 0) << "the default";
        LONG expected = 0;
        for (const auto &[set, result] : calls) {
            EXPECT_EQ((config->*setting.set)(set), result) << set;
            if (SUCCEEDED(result))
                expected = set;
            EXPECT_EQ((config->*setting.get)(&value), S_OK);
            EXPECT_EQ(value, expected) << "after " << set;
        }
    }
}

// The header layout is read back at once and shapes the file of the next connection: a 5.1
// connection gets the extensible "fmt " and a fact chunk (data at 80) in layout 1, the 16-byte one (data at 44)
// in layout 0.
TEST_F(ControlInterfacesTest, TheHeaderLayoutTakesEffectAtTheNextConnection)
{
    ASSERT_TRUE(config3);
    const std::string name = dir.File("out.wav");
    ASSERT_EQ(writer.sink->SetFileName(Widen(name).c_str(), nullptr), S_OK);
    const WAVEFORMATEX surround = WaveFormat(WAVE_FORMAT_PCM, 6, 48000, 16);
    const std::vector<BYTE> data = StreamBytes(0, 1200);
    for (LONG connectedWith : {ZELVO_HEADER_LAYOUT_CANONICAL, ZELVO_HEADER_LAYOUT_STREAM, ZELVO_HEADER_LAYOUT_CANONICAL}) {
        SCOPED_TRACE(connectedWith);
        ASSERT_EQ(config3->SetHeaderLayout(connectedWith), S_OK);
        ASSERT_EQ(source.Connect(writer.input.Get(), surround), S_OK);
        ASSERT_EQ(config3->SetHeaderLayout(1 - connectedWith), S_OK);
        source.Pause();
        EXPECT_EQ(source.Deliver({data, 1200, false}).result, S_OK);
        ASSERT_EQ(writer.filter->Stop(), S_OK);
        source.Stop();
        ASSERT_EQ(source.Disconnect(), S_OK);
        const std::vector<BYTE> bytes = ReadFileBytes(name);
        const bool stream = connectedWith == ZELVO_HEADER_LAYOUT_STREAM;
        const size_t header = stream ? 80 : 44;
        ASSERT_EQ(bytes.size(), header + data.size());
        EXPECT_EQ(LittleEndianAt(bytes, 16, 4), stream ? 40u : 16u) << "the fmt chunk's size";
        EXPECT_EQ(LittleEndianAt(bytes, 20, 2), stream ? 0xFFFEu : 1u) << "the format tag";
        EXPECT_EQ(Slice(bytes, header, bytes.size()), data);
    }
}

TEST_F(ControlInterfacesTest, StartAfterStopIsStoredAndRefusedAtConnection)
{
    // Each setter accepts its value without comparing it to the other, so a host may set them in
    // either order; the pair is checked when the pin connects.
    EXPECT_EQ(writer.config->SetStartTime(2 * kUnitsPerSecond), S_OK);
    EXPECT_EQ(writer.config->SetStopTime(kUnitsPerSecond), S_OK);
    EXPECT_EQ(source.Connect(writer.input.Get(), format), E_UNEXPECTED);
}

TEST_F(ControlInterfacesTest, SinkResults)
{
    EXPECT_EQ(writer.config->SetSink(0, &sink), S_OK);
    EXPECT_EQ(sink.References(), 2) << "the writer holds one";
    EXPECT_EQ(writer.config->SetSink(0, nullptr), S_OK); // released, not closed
    EXPECT_EQ(sink.References(), 1) << "only the test's own is left";
    EXPECT_EQ(sink.Closes(), 0);

    // An object without IWavWriterSink: its QueryInterface's answer, and no sink.
    EXPECT_EQ(writer.config->SetSink(0, static_cast<IBaseFilter *>(&source)), E_NOINTERFACE);
    // The source's count stands at zero with no holder, unlike the sink's, which includes the
    // test's own reference. Zero here means the refused call kept nothing.
    EXPECT_EQ(source.References(), 0);
}

// A sink installed while the file is open: the file is finished with its own bytes, and the
// sink receives what follows at once, without a new connection.
TEST_F(ControlInterfacesTest, SinkTakesEffectAtOnce)
{
    const std::string name = dir.File("out.wav");
    ASSERT_EQ(writer.sink->SetFileName(Widen(name).c_str(), nullptr), S_OK);
    const std::vector<BYTE> before = StreamBytes(1, 3 * chunk), after = StreamBytes(2, 2 * chunk);
    ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
    source.Pause();
    EXPECT_EQ(source.Deliver({before, chunk, false}).result, S_OK);

    ASSERT_EQ(writer.config->SetSink(0, &sink), S_OK);
    // Read before any Stop, so the final sizes must have been written by SetSink itself.
    const TestWav wav = TestWav::Read(name);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(wav.data, before);

    EXPECT_EQ(source.Deliver({after, chunk, false}).result, S_OK);
    EXPECT_EQ(sink.Bytes(), after);
    ASSERT_EQ(writer.filter->Stop(), S_OK);
    // Stop now finishes the sink, while the file closed earlier stays as it was.
    EXPECT_EQ(sink.Closes(), 1);
    EXPECT_EQ(TestWav::Read(name).data, before);
}

TEST_F(ControlInterfacesTest, FinishWithoutDataDeletesTheFile)
{
    const std::string name = dir.File("out.wav");
    ASSERT_EQ(writer.sink->SetFileName(Widen(name).c_str(), nullptr), S_OK);
    ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
    EXPECT_TRUE(FileExists(name));
    EXPECT_EQ(writer.control->Finish(), S_OK);
    EXPECT_FALSE(FileExists(name));
    // With no output left open, a repeated Finish still succeeds.
    EXPECT_EQ(writer.control->Finish(), S_OK);
}

// A finish that fails reaches the host, which must not take the output for complete: a sink
// whose Close fails. Once Close succeeds, so does the next Finish.
TEST_F(ControlInterfacesTest, FinishReportsAFailedClose)
{
    ASSERT_EQ(writer.sink->SetFileName(Widen(dir.File("out.wav")).c_str(), nullptr), S_OK);
    ASSERT_EQ(writer.config->SetSink(0, &sink), S_OK);
    ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
    source.Pause();
    ASSERT_EQ(source.Deliver({StreamBytes(1, 2 * chunk), chunk, false}).result, S_OK);

    const HRESULT diskFull = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    sink.SetCloseResult(diskFull);
    // The code from Close comes back unchanged, and the output still counts as unfinished, which
    // is why the next Finish calls Close again.
    EXPECT_EQ(writer.control->Finish(), diskFull);
    // S_FALSE is a success code, but Finish answers S_OK rather than passing it on.
    sink.SetCloseResult(S_FALSE);
    EXPECT_EQ(writer.control->Finish(), S_OK);
    EXPECT_EQ(sink.Closes(), 2);
}

// Finish while the graph runs: the file is complete at once; later samples are refused (there
// is no output for them until the next connection), and the filter's stop finds nothing left
// to finish.
TEST_F(ControlInterfacesTest, FinishWhileStreaming)
{
    const std::string name = dir.File("out.wav");
    ASSERT_EQ(writer.sink->SetFileName(Widen(name).c_str(), nullptr), S_OK);
    const std::vector<BYTE> first = StreamBytes(1, 5 * chunk), later = StreamBytes(2, 5 * chunk);
    ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
    ASSERT_EQ(writer.filter->Run(0), S_OK);
    source.Run(0);
    EXPECT_EQ(source.Deliver({first, chunk, false}).result, S_OK);

    EXPECT_EQ(writer.control->Finish(), S_OK);
    const std::vector<BYTE> finished = ReadFileBytes(name);
    EXPECT_TRUE(TestWav::Parse(finished).SizesMatch());
    EXPECT_EQ(TestWav::Parse(finished).data, first);

    const DeliveryResult sent = source.Deliver({later, chunk, false});
    EXPECT_EQ(sent.result, VFW_E_WRONG_STATE);
    EXPECT_EQ(sent.samples, 0);
    EXPECT_EQ(writer.filter->Stop(), S_OK);
    EXPECT_EQ(ReadFileBytes(name), finished);
}

// While the filter is paused or running its output is the one the connection opened: a new
// name is refused with VFW_E_NOT_STOPPED and touches nothing (no file is created or emptied,
// the current name stays) and the audio keeps going to the open file. Stopped, the filter
// takes a name again.
struct ActiveState {
    const char *name;
    bool running;
};

std::ostream &operator<<(std::ostream &out, const ActiveState &row) { return out << row.name; }

class NameWhileActiveTest : public ControlInterfacesTest, public testing::WithParamInterface<ActiveState> {};

TEST_P(NameWhileActiveTest, IsRefusedAndTouchesNothing)
{
    const std::string first = dir.File("first.wav"), existing = dir.File("existing.wav"), fresh = dir.File("fresh.wav");
    const std::vector<BYTE> kept = StreamBytes(9, 100);
    WriteFileBytes(existing, kept);
    ASSERT_EQ(writer.sink->SetFileName(Widen(first).c_str(), nullptr), S_OK);
    ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
    if (GetParam().running) {
        ASSERT_EQ(writer.filter->Run(0), S_OK);
        source.Run(0);
    } else {
        ASSERT_EQ(writer.filter->Pause(), S_OK);
        source.Pause();
    }
    const std::vector<BYTE> data = StreamBytes(1, 2 * chunk);
    EXPECT_EQ(source.Deliver({StreamBytes(1, chunk), chunk, false}).result, S_OK);

    EXPECT_EQ(writer.sink->SetFileName(Widen(existing).c_str(), nullptr), VFW_E_NOT_STOPPED);
    EXPECT_EQ(writer.sink->SetFileName(Widen(fresh).c_str(), nullptr), VFW_E_NOT_STOPPED);
    EXPECT_EQ(ReadFileBytes(existing), kept);
    EXPECT_FALSE(FileExists(fresh));
    EXPECT_EQ(CurrentName(writer.sink.Get()), Widen(first));

    EXPECT_EQ(source.Deliver({Slice(data, chunk, data.size()), chunk, false}).result, S_OK);
    ASSERT_EQ(writer.filter->Stop(), S_OK);
    source.Stop();
    EXPECT_EQ(TestWav::Read(first).data, data);
    EXPECT_EQ(ReadFileBytes(existing), kept);

    EXPECT_EQ(writer.sink->SetFileName(Widen(fresh).c_str(), nullptr), S_OK);
    EXPECT_TRUE(FileExists(fresh));
    EXPECT_EQ(CurrentName(writer.sink.Get()), Widen(fresh));
}

INSTANTIATE_TEST_SUITE_P(States, NameWhileActiveTest,
                         testing::Values(ActiveState{"Paused", false}, ActiveState{"Running", true}),
                         testing::PrintToStringParamName());

// An object without IWavWriterSink, offered while a sink takes the stream, leaves that sink
// installed: it receives the rest of the stream and is closed at the stop.
TEST_F(ControlInterfacesTest, AnObjectThatIsNoSinkKeepsTheInstalledSink)
{
    ASSERT_EQ(writer.sink->SetFileName(Widen(dir.File("out.wav")).c_str(), nullptr), S_OK);
    ASSERT_EQ(writer.config->SetSink(0, &sink), S_OK);
    ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
    ASSERT_EQ(writer.filter->Run(0), S_OK);
    source.Run(0);
    const std::vector<BYTE> data = StreamBytes(3, 4 * chunk);
    EXPECT_EQ(source.Deliver({Slice(data, 0, 2 * chunk), chunk, false}).result, S_OK);

    CTestSource other;
    EXPECT_EQ(writer.config->SetSink(0, static_cast<IBaseFilter *>(&other)), E_NOINTERFACE);
    EXPECT_EQ(other.References(), 0);
    EXPECT_EQ(sink.References(), 2) << "the writer still holds the sink";
    EXPECT_EQ(source.Deliver({Slice(data, 2 * chunk, data.size()), chunk, false}).result, S_OK);
    ASSERT_EQ(writer.filter->Stop(), S_OK);
    source.Stop();
    EXPECT_EQ(sink.Bytes(), data);
    EXPECT_EQ(sink.Closes(), 1);
    EXPECT_EQ(sink.References(), 1);
}

// GetPosition takes no lock: another thread reads it while samples stream in and never sees
// it go back or beyond what was sent. It counts the stream's bytes, those skipped before the
// range's start too, not the bytes in the file.
TEST_F(ControlInterfacesTest, PositionFromAnotherThreadWhileStreaming)
{
    const std::string name = dir.File("out.wav");
    ASSERT_EQ(writer.sink->SetFileName(Widen(name).c_str(), nullptr), S_OK);
    const std::vector<BYTE> data = StreamBytes(0, 50 * chunk);
    const auto total = static_cast<LONGLONG>(data.size());
    LONGLONG position = -1;
    ASSERT_EQ(writer.control->GetPosition(&position), S_OK);
    EXPECT_EQ(position, 0);
    const REFERENCE_TIME start = kUnitsPerSecond * 4 / 10; // 10 chunks
    ASSERT_EQ(writer.config->SetStartTime(start), S_OK);

    ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
    ASSERT_EQ(writer.filter->Run(0), S_OK);
    source.Run(0);
    std::atomic<bool> done{false};
    bool orderly = true;
    std::thread reader([&] {
        LONGLONG last = 0;
        while (!done.load()) {
            LONGLONG now = 0;
            writer.control->GetPosition(&now);
            orderly = orderly && now >= last && now <= total && now % chunk == 0;
            last = now;
            std::this_thread::yield(); // the streaming thread needs the cores too
        }
    });
    source.StartDelivery({data, chunk, false});
    const DeliveryResult sent = source.WaitForDelivery();
    done = true;
    reader.join();
    EXPECT_EQ(sent.result, S_OK);
    EXPECT_TRUE(orderly);
    ASSERT_EQ(writer.control->GetPosition(&position), S_OK);
    EXPECT_EQ(position, total);
    EXPECT_EQ(writer.filter->Stop(), S_OK);
    EXPECT_EQ(TestWav::Read(name).data, Slice(data, BytesAt(start, format), data.size()));
}

} // namespace
