// IPersistStream: the writer's settings saved into a stream and loaded from one (the stand-in's
// memory stream natively, CreateStreamOnHGlobal's under Wine): round trips, the version 1
// block byte for byte, blocks that are short, of another version or damaged (refused, nothing
// changed), loading that names the file as SetFileName does, and IsDirty.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "owners/Bstr.h"
#include "owners/CoTaskMemString.h"
#include "writer/SettingsStream.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSource.h"
#include "tests/support/TestStream.h"
#include "tests/support/TestWriter.h"

namespace {

// A stream on memory holding the bytes, its seek pointer at the start.
ComPtr<IStream> StreamOf(const std::vector<BYTE> &bytes)
{
    ComPtr<IStream> stream;
    // With a null handle the stream allocates its own memory, and TRUE frees that memory together
    // with the last reference.
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
    // EXPECT_EQ does not leave the function, and ASSERT_EQ cannot be used in one that returns a
    // value, so a failed creation has to be caught here before the stream is used.
    if (!stream)
        return stream;
    ULONG written = 0;
    if (!bytes.empty()) {
        EXPECT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    }
    // Writing has moved the seek pointer to the end; without going back a Load would find nothing
    // to read.
    LARGE_INTEGER start{};
    EXPECT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    return stream;
}

ULONGLONG PositionOf(IStream *stream)
{
    // A move by zero from the current position changes nothing and reports where the pointer
    // stands.
    LARGE_INTEGER none{};
    ULARGE_INTEGER position{};
    EXPECT_EQ(stream->Seek(none, STREAM_SEEK_CUR, &position), S_OK);
    return position.QuadPart;
}

// Every byte of the stream, read from its start.
std::vector<BYTE> BytesOf(IStream *stream)
{
    // STATFLAG_NONAME leaves out the stream's name, which the caller would otherwise have to free.
    STATSTG stat{};
    EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    std::vector<BYTE> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    // The pointer is left at the end of the stream afterwards, so a caller that wants to load from
    // the same stream must seek back first.
    LARGE_INTEGER start{};
    EXPECT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
    ULONG read = 0;
    if (!bytes.empty()) {
        EXPECT_EQ(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read), S_OK);
    }
    EXPECT_EQ(read, bytes.size());
    return bytes;
}

// A writer's settings as a host reads them, through its interfaces.
WriterSettings SettingsOf(TestWriter &writer)
{
    // Tags are not read here. A writer loaded from the version 2 block therefore compares equal to
    // Version1Settings, and a test that cares about tags has to check them separately.
    WriterSettings settings;
    CCoTaskMemString name;
    EXPECT_EQ(writer.sink->GetCurFile(name.Put(), nullptr), S_OK);
    // A writer without a name may hand back a null pointer, which a std::wstring cannot be
    // assigned from; it counts as the empty name.
    settings.fileName = name.Get() ? name.Get() : L"";
    EXPECT_EQ(writer.config->GetStartTime(&settings.startTime), S_OK);
    EXPECT_EQ(writer.config->GetStopTime(&settings.stopTime), S_OK);
    ComPtr<IWavWriterConfig3> config3 = QueryAs<IWavWriterConfig3>(writer.unknown.Get(), IID_IWavWriterConfig3);
    EXPECT_EQ(config3->GetLargeFileMode(&settings.largeFileMode), S_OK);
    EXPECT_EQ(config3->GetHeaderLayout(&settings.headerLayout), S_OK);
    EXPECT_EQ(config3->GetFlushMode(&settings.flushMode), S_OK);
    ComPtr<IFileSinkFilter2> sink2 = QueryAs<IFileSinkFilter2>(writer.unknown.Get(), IID_IFileSinkFilter2);
    EXPECT_EQ(sink2->GetMode(&settings.fileMode), S_OK);
    return settings;
}

// Sets them as a host does, the mode before the name.
void Apply(TestWriter &writer, const WriterSettings &settings)
{
    // A failing ASSERT in this helper returns from the helper only; the calling test records the
    // failure and goes on.
    ComPtr<IFileSinkFilter2> sink2 = QueryAs<IFileSinkFilter2>(writer.unknown.Get(), IID_IFileSinkFilter2);
    // SetFileName acts on the file under the mode in force. If the name came first, a new writer's
    // overwriting mode would create a file that a mode 0 test expects to be absent.
    ASSERT_EQ(sink2->SetMode(settings.fileMode), S_OK);
    // An empty name means that none was set, so SetFileName is not called and the writer stays
    // unnamed.
    if (!settings.fileName.empty()) {
        ASSERT_EQ(sink2->SetFileName(settings.fileName.c_str(), nullptr), S_OK);
    }
    ASSERT_EQ(writer.config->SetStartTime(settings.startTime), S_OK);
    ASSERT_EQ(writer.config->SetStopTime(settings.stopTime), S_OK);
    ComPtr<IWavWriterConfig3> config3 = QueryAs<IWavWriterConfig3>(writer.unknown.Get(), IID_IWavWriterConfig3);
    ASSERT_EQ(config3->SetLargeFileMode(settings.largeFileMode), S_OK);
    ASSERT_EQ(config3->SetHeaderLayout(settings.headerLayout), S_OK);
    ASSERT_EQ(config3->SetFlushMode(settings.flushMode), S_OK);
}

// Text for failure messages. The modes appear in the order large file, header layout, flush, file
// mode; of the name only the length is given.
std::string Describe(const WriterSettings &s)
{
    return "name of " + std::to_string(s.fileName.size()) + " characters, times " + std::to_string(s.startTime) + ".." +
           std::to_string(s.stopTime) + ", modes " + std::to_string(s.largeFileMode) + "/" +
           std::to_string(s.headerLayout) + "/" + std::to_string(s.flushMode) + "/" + std::to_string(s.fileMode);
}

ComPtr<IPersistStream> PersistOf(TestWriter &writer)
{
    return QueryAs<IPersistStream>(writer.unknown.Get(), IID_IPersistStream);
}

// 1.5 s .. 4.25 s, RF64 when needed, the stream's own header, durable, never replacing a
// file, no name: the version 1 block, its CRC-32 computed by Python's zlib.
const std::vector<BYTE> kVersion1Block = {
    0x5A, 0x57, 0x57, 0x53, 0x01, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00, 0x00,
    0x73, 0x65, 0x74, 0x73, 0x20, 0x00, 0x00, 0x00, 0xC0, 0xE1, 0xE4, 0x00,
    0x00, 0x00, 0x00, 0x00, 0xA0, 0x7F, 0x88, 0x02, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x6E, 0x61, 0x6D, 0x65, 0x00, 0x00, 0x00, 0x00,
    0x95, 0xCB, 0x3E, 0x86,
};

// These values must stay in step with kVersion1Block. Times count units of 100 ns: 1.5 s is
// 15000000 or 0x00E4E1C0, which the block holds as C0 E1 E4 00, and 4.25 s is 42500000 or
// 0x02887FA0. The name stays empty, so the block's "name" chunk has length 0.
WriterSettings Version1Settings()
{
    WriterSettings settings;
    settings.startTime = 15000000;
    settings.stopTime = 42500000;
    settings.largeFileMode = ZELVO_LARGE_FILE_RF64;
    settings.headerLayout = ZELVO_HEADER_LAYOUT_STREAM;
    settings.flushMode = ZELVO_FLUSH_DURABLE;
    settings.fileMode = 0;
    return settings;
}

// The same settings with tags (INAM "ab", a bext chunk with description "d" and time reference
// 5): the version 2 block, its "meta" chunk of 39 bytes behind "name", its CRC-32 by Python's
// zlib.
const std::vector<BYTE> kVersion2Block = {
    0x5A, 0x57, 0x57, 0x53, 0x02, 0x00, 0x00, 0x00, 0x5F, 0x00, 0x00, 0x00,
    0x73, 0x65, 0x74, 0x73, 0x20, 0x00, 0x00, 0x00, 0xC0, 0xE1, 0xE4, 0x00,
    0x00, 0x00, 0x00, 0x00, 0xA0, 0x7F, 0x88, 0x02, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x6E, 0x61, 0x6D, 0x65, 0x00, 0x00, 0x00, 0x00,
    0x6D, 0x65, 0x74, 0x61, 0x27, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x49, 0x4E, 0x41, 0x4D, 0x02, 0x00, 0x00, 0x00, 0x61, 0x62, 0x01, 0x00,
    0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F,
    0xFC, 0xD6, 0x58,
};

// Members are destroyed in reverse order: the interface goes first, then the writer, then the
// folder, so the folder outlives the writer that may have a file in it. The interface is obtained
// from the writer and so must follow it.
class PersistenceTest : public testing::Test {
protected:
    TempDir dir;
    TestWriter writer;
    ComPtr<IPersistStream> persist = PersistOf(writer);
};

TEST(SettingsCrc, IsZlibsCrc32)
{
    const char check[] = "123456789";
    // The nine digits, without the terminating NUL, are the customary check input of CRC-32, and
    // the constant is its known answer. A wrong polynomial, bit order or final inversion would
    // give another value.
    EXPECT_EQ(SettingsCrc32(reinterpret_cast<const BYTE *>(check), 9), 0xCBF43926u);
    // For no bytes at all the initial value and the final inversion cancel out to 0, and the null
    // pointer is not to be read.
    EXPECT_EQ(SettingsCrc32(nullptr, 0), 0u);
}

TEST_F(PersistenceTest, ClassAndNullPointers)
{
    ASSERT_TRUE(persist);
    // Starting from GUID_NULL shows that the call really wrote the class id and did not just
    // return S_OK.
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ZelvoWavWriter);
    EXPECT_EQ(persist->GetClassID(nullptr), E_POINTER);
    EXPECT_EQ(persist->Load(nullptr), E_POINTER);
    EXPECT_EQ(persist->Save(nullptr, TRUE), E_POINTER);
    EXPECT_EQ(persist->GetSizeMax(nullptr), E_POINTER);
}

// The version 2 block is read as laid out, tags and all, and the same settings are saved as
// exactly it; the tags reach IWavWriterInfo.
TEST_F(PersistenceTest, TheVersion2BlockByteForByte)
{
    ComPtr<IStream> stream = StreamOf(kVersion2Block);
    ASSERT_EQ(persist->Load(stream.Get()), S_OK);
    EXPECT_EQ(SettingsOf(writer), Version1Settings()) << Describe(SettingsOf(writer));
    const CBstr id(SysAllocString(L"INAM")), description(SysAllocString(L"d"));
    CBstr text;
    ASSERT_EQ(QueryAs<IWavWriterInfo>(writer.unknown.Get(), IID_IWavWriterInfo)->GetInfoText(id.Get(), text.Put()),
              S_OK);
    EXPECT_EQ(std::wstring(text.Get() ? text.Get() : L""), L"ab");
    // Saving from the writer that loaded the block shows that loading kept everything the block
    // holds.
    ComPtr<IStream> resaved = StreamOf({});
    ASSERT_EQ(persist->Save(resaved.Get(), TRUE), S_OK);
    EXPECT_EQ(BytesOf(resaved.Get()), kVersion2Block) << "the loaded tags saved again";

    // A second writer gets the same settings through its interfaces alone, so the block must not
    // depend on having been loaded before.
    TestWriter other;
    Apply(other, Version1Settings());
    ComPtr<IWavWriterInfo> info = QueryAs<IWavWriterInfo>(other.unknown.Get(), IID_IWavWriterInfo);
    const CBstr ab(SysAllocString(L"ab"));
    ASSERT_EQ(info->SetInfoText(id.Get(), ab.Get()), S_OK);
    // The originator is null and no coding history is set, so both appear in the block as lengths
    // of zero behind the description.
    ASSERT_EQ(info->SetBroadcastInfo(description.Get(), nullptr, 5), S_OK);
    ComPtr<IStream> saved = StreamOf({});
    ASSERT_EQ(PersistOf(other)->Save(saved.Get(), TRUE), S_OK);
    EXPECT_EQ(BytesOf(saved.Get()), kVersion2Block);
    // The version written depends on what there is to save. Once the broadcast info and the only
    // text are gone, the same writer saves version 1 again, without a "meta" chunk.
    ASSERT_EQ(info->ClearBroadcastInfo(), S_OK);
    ASSERT_EQ(info->SetInfoText(id.Get(), nullptr), S_OK);
    ComPtr<IStream> again = StreamOf({});
    ASSERT_EQ(PersistOf(other)->Save(again.Get(), TRUE), S_OK);
    EXPECT_EQ(BytesOf(again.Get()), kVersion1Block) << "without tags, the version 1 block";
}

// The version 1 block is read as laid out, and the same settings are saved as exactly it.
TEST_F(PersistenceTest, TheVersion1BlockByteForByte)
{
    ComPtr<IStream> stream = StreamOf(kVersion1Block);
    ASSERT_EQ(persist->Load(stream.Get()), S_OK);
    EXPECT_EQ(SettingsOf(writer), Version1Settings()) << Describe(SettingsOf(writer));

    TestWriter other;
    Apply(other, Version1Settings());
    ComPtr<IStream> saved = StreamOf({});
    ASSERT_EQ(PersistOf(other)->Save(saved.Get(), TRUE), S_OK);
    EXPECT_EQ(BytesOf(saved.Get()), kVersion1Block);
}

// The name's chunk: UTF-16LE code units without a terminator, a character beyond the basic
// plane as its surrogate pair.
TEST_F(PersistenceTest, TheNameIsSavedInUtf16)
{
    const std::wstring name = dir.WideFile(L"\U0001F3B5.wav");
    ASSERT_EQ(writer.sink->SetFileName(name.c_str(), nullptr), S_OK);
    ComPtr<IStream> saved = StreamOf({});
    ASSERT_EQ(persist->Save(saved.Get(), TRUE), S_OK);
    const std::vector<BYTE> block = BytesOf(saved.Get());
    std::vector<BYTE> expected;
    for (const WCHAR c : name) {
        // A DWORD holds the character whatever the size of wchar_t: with 32 bits it may lie beyond
        // U+FFFF, with 16 bits the loop already meets the two surrogates one by one.
        std::vector<DWORD> units{static_cast<DWORD>(c)};
        // For U+1F3B5 the rest after subtracting 0x10000 is 0xF3B5. Its upper bits give 0x3C and
        // so 0xD83C, its lower ten bits give 0x3B5 and so 0xDFB5.
        if (units[0] > 0xFFFF)
            units = {0xD800 + ((units[0] - 0x10000) >> 10), 0xDC00 + ((units[0] - 0x10000) & 0x3FF)};
        for (const DWORD unit : units) {
            // The low byte goes first, as UTF-16LE requires.
            expected.push_back(static_cast<BYTE>(unit));
            expected.push_back(static_cast<BYTE>(unit >> 8));
        }
    }
    ASSERT_EQ(block.size(), 60 + expected.size() + 4); // preamble, "sets", the name chunk's head; the name; the CRC
    EXPECT_EQ(std::string(block.begin() + 52, block.begin() + 56), "name");
    // The length counts bytes, not characters. Reading the lower two of its four bytes is enough,
    // since a name of at most 260 units takes no more than 520.
    EXPECT_EQ(block[56] | block[57] << 8, static_cast<int>(expected.size()));
    EXPECT_EQ(std::vector<BYTE>(block.begin() + 60, block.end() - 4), expected);
}

struct RoundTripRow {
    const char *name;
    const wchar_t *file; // in the test's folder; null: no name
    REFERENCE_TIME start, stop;
    LONG largeFileMode, headerLayout, flushMode;
    DWORD fileMode;
};

// Without this operator gtest would show a row in its messages as raw bytes.
std::ostream &operator<<(std::ostream &out, const RoundTripRow &row) { return out << row.name; }

// EverythingChanged differs from Defaults in every setting, so a field that is not saved would
// show. ExtremeTimes uses the smallest and the largest 64-bit value; the smallest is cast from an
// unsigned literal because C++ has no direct signed literal for it.
const RoundTripRow kRoundTrips[] = {
    {"Defaults", nullptr, 0, 0, 0, 0, 0, AM_FILE_OVERWRITE},
    {"EverythingChanged", L"out.wav", 15000000, 42500000, 1, 1, 1, 0},
    {"NegativeStartNoStop", L"take.wav", -5, 0, 0, 1, 0, AM_FILE_OVERWRITE},
    {"ExtremeTimes", L"t.wav", static_cast<REFERENCE_TIME>(0x8000000000000000ULL), 0x7FFFFFFFFFFFFFFF, 1, 0, 1,
     AM_FILE_OVERWRITE},
    {"NameBeyondTheBasicPlane", L"\U0001F3B5 take.wav", 1, 2, 0, 0, 1, 0},
};

class RoundTripTest : public PersistenceTest, public testing::WithParamInterface<RoundTripRow> {};

// Saved by one writer, loaded by another: every setting arrives, GetSizeMax was the block's
// size, both are clean, and the stream stands behind the block, where the host's next data
// begins.
TEST_P(RoundTripTest, ArrivesWhole)
{
    const RoundTripRow &row = GetParam();
    WriterSettings settings;
    settings.fileName = row.file ? dir.WideFile(row.file) : L"";
    settings.startTime = row.start;
    settings.stopTime = row.stop;
    settings.largeFileMode = row.largeFileMode;
    settings.headerLayout = row.headerLayout;
    settings.flushMode = row.flushMode;
    settings.fileMode = row.fileMode;
    Apply(writer, settings);

    // The size is asked for before saving and is compared later with what was really written, so
    // it has to be exact here and not merely large enough.
    ULARGE_INTEGER sizeMax{};
    ASSERT_EQ(persist->GetSizeMax(&sizeMax), S_OK);
    ComPtr<IStream> stream = StreamOf({});
    ASSERT_EQ(persist->Save(stream.Get(), TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    // Four bytes of foreign data behind the block show whether Load reads further than its own
    // block.
    const char tail[] = "next";
    ASSERT_EQ(stream->Write(tail, 4, nullptr), S_OK);
    const std::vector<BYTE> saved = BytesOf(stream.Get());
    EXPECT_EQ(sizeMax.QuadPart + 4, saved.size());

    TestWriter other;
    ComPtr<IPersistStream> otherPersist = PersistOf(other);
    ComPtr<IStream> reading = StreamOf(saved);
    // In mode 0 this works only because naming the file in the first writer left none behind: an
    // existing file would make the load be refused.
    ASSERT_EQ(otherPersist->Load(reading.Get()), S_OK);
    EXPECT_EQ(SettingsOf(other), settings) << Describe(SettingsOf(other));
    EXPECT_EQ(otherPersist->IsDirty(), S_FALSE);
    // The stream holds four more bytes than the block, so a Load that read to the end would stand
    // four bytes too far.
    EXPECT_EQ(PositionOf(reading.Get()), sizeMax.QuadPart);
    if (row.file) {
        // As SetFileName names it: created, empty, when overwriting; only tried in mode 0.
        EXPECT_EQ(GetFileAttributesW(settings.fileName.c_str()) != INVALID_FILE_ATTRIBUTES,
                  (row.fileMode & AM_FILE_OVERWRITE) != 0);
    }
}

// The row's name becomes part of the test's name, so the names in this table must differ.
INSTANTIATE_TEST_SUITE_P(Settings, RoundTripTest, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTripRow> &info) { return std::string(info.param.name); });

// A version 1 block built from its parts, sealed with its CRC unless told otherwise.
struct BlockParts {
    DWORD version = 1;
    std::string firstId = "sets";
    // The 32 bytes of the "sets" body lie at offsets 20 to 51, behind the 12-byte preamble and the
    // chunk's own 8-byte head. With every default left alone, Block builds kVersion1Block exactly.
    std::vector<BYTE> sets = std::vector<BYTE>(kVersion1Block.begin() + 20, kVersion1Block.begin() + 52);
    bool withName = true;
    std::vector<BYTE> name;
    // Chunks placed behind "name" in this order. A version 2 block has its "meta" chunk here, a
    // version 1 block none.
    std::vector<std::pair<std::string, std::vector<BYTE>>> more;
};

void Put32(std::vector<BYTE> *out, DWORD value)
{
    // Lowest byte first: 48 becomes 30 00 00 00, the chunk size in the version 1 block.
    for (int shift = 0; shift < 32; shift += 8)
        out->push_back(static_cast<BYTE>(value >> shift));
}

// The id has to be four characters long, which is not checked here. Unlike in a WAV file no pad
// byte follows an odd length: the 39 bytes of "meta" are followed directly by the CRC.
void PutChunk(std::vector<BYTE> *out, const std::string &id, const std::vector<BYTE> &data)
{
    out->insert(out->end(), id.begin(), id.end());
    Put32(out, static_cast<DWORD>(data.size()));
    out->insert(out->end(), data.begin(), data.end());
}

std::vector<BYTE> Block(const BlockParts &parts)
{
    std::vector<BYTE> chunks;
    PutChunk(&chunks, parts.firstId, parts.sets);
    if (parts.withName)
        PutChunk(&chunks, "name", parts.name);
    for (const auto &[id, data] : parts.more)
        PutChunk(&chunks, id, data);
    std::vector<BYTE> block = {'Z', 'W', 'W', 'S'};
    Put32(&block, parts.version);
    Put32(&block, static_cast<DWORD>(chunks.size()));
    block.insert(block.end(), chunks.begin(), chunks.end());
    // The arguments are evaluated before Put32 appends anything, so the CRC covers the preamble
    // and all chunks but not itself.
    Put32(&block, SettingsCrc32(block.data(), block.size()));
    return block;
}

// Each character is written as a single 16-bit unit, so this suits only characters of the basic
// plane.
std::vector<BYTE> Utf16Name(size_t characters, WCHAR c)
{
    std::vector<BYTE> name;
    for (size_t i = 0; i < characters; ++i) {
        name.push_back(static_cast<BYTE>(c));
        name.push_back(static_cast<BYTE>(c >> 8));
    }
    return name;
}

// The block is made by a function, so it is built when its test runs and a row can change a copy
// of a valid block step by step.
struct RefusedRow {
    const char *name;
    std::function<std::vector<BYTE>()> make;
    HRESULT expected;
};

std::ostream &operator<<(std::ostream &out, const RefusedRow &row) { return out << row.name; }

// The rows tell three failures apart: a stream that ends too early, a version other than 1 or 2,
// and everything else that is malformed, a wrong magic included.
const HRESULT kDamaged = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
const HRESULT kOtherVersion = HRESULT_FROM_WIN32(ERROR_REVISION_MISMATCH);
const HRESULT kShort = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);

// The offset counts within the "sets" body: the two 8-byte times come first, then the large file
// mode at 16, the header layout at 20, the flush mode at 24 and the file mode at 28. The block is
// sealed again afterwards, so its CRC is right and only the value can be the reason for the
// refusal.
std::vector<BYTE> WithSet32(size_t offset, DWORD value)
{
    BlockParts parts;
    for (int i = 0; i < 4; ++i)
        parts.sets[offset + i] = static_cast<BYTE>(value >> (8 * i));
    return Block(parts);
}

// The version 2 block with one byte of its "meta" chunk changed, sealed again.
std::vector<BYTE> Version2With(size_t offset, BYTE value)
{
    BlockParts parts;
    parts.version = 2;
    // The body of "meta" starts at 12 + 40 + 8 + 8 = 68, and the last four bytes of the block are
    // the CRC, which Block computes anew.
    std::vector<BYTE> meta(kVersion2Block.begin() + 68, kVersion2Block.end() - 4);
    // The offset counts from the start of the whole block and must lie in 68 to 106. Offset 72 is
    // the first letter of the id, 80 the first byte of its text, 82 the broadcast flag, 93 the top
    // byte of the time reference and 94 the length of the description.
    meta[offset - 68] = value;
    parts.more = {{"meta", meta}};
    return Block(parts);
}

// Where a row is built by Block its CRC is right, so the refusal must come from the contents. Rows
// that change a copy of kVersion1Block directly are not sealed again.
const RefusedRow kRefused[] = {
    {"Empty", [] { return std::vector<BYTE>{}; }, kShort},
    {"PreambleOnly", [] { return std::vector<BYTE>(kVersion1Block.begin(), kVersion1Block.begin() + 12); }, kShort},
    {"WithoutItsCrc", [] { return std::vector<BYTE>(kVersion1Block.begin(), kVersion1Block.end() - 4); }, kShort},
    {"AnotherMagic",
     [] {
         std::vector<BYTE> block = kVersion1Block;
         block[0] = 'z';
         return block;
     },
     kDamaged},
    {"Version0", [] { BlockParts p; p.version = 0; return Block(p); }, kOtherVersion},
    {"Version3", [] { BlockParts p; p.version = 3; return Block(p); }, kOtherVersion},
    {"Version3WithMetadata",
     [] {
         BlockParts p;
         p.version = 3;
         // The third chunk would be damage in a version 2 block, as a row further down shows. Here
         // the answer is still the version error, so the version is judged before the chunks.
         p.more = {{"bext", std::vector<BYTE>(602, 0)}};
         return Block(p);
     },
     kOtherVersion},
    {"Version2WithoutItsMeta", [] { BlockParts p; p.version = 2; return Block(p); }, kDamaged},
    {"Version2WithAnotherThirdChunk",
     [] {
         BlockParts p;
         p.version = 2;
         p.more = {{"bext", std::vector<BYTE>(602, 0)}};
         return Block(p);
     },
     kDamaged},
    {"Version2MetaWithABadId", [] { return Version2With(72, 'i'); }, kDamaged},
    {"Version2MetaWithTheIdTwice",
     [] {
         BlockParts p;
         p.version = 2;
         // Two entries, both INAM, with the texts "a" and "b", followed by the broadcast flag and
         // the time reference, all zero.
         std::vector<BYTE> meta = {2, 0, 0, 0, 'I', 'N', 'A', 'M', 1, 0, 0, 0, 'a', 'I', 'N', 'A', 'M', 1, 0, 0, 0, 'b',
                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
         // The 12 added zeros are the three empty lengths of description, originator and history.
         // The chunk is thus complete, and the repeated id is its only fault.
         meta.resize(meta.size() + 12, 0);
         p.more = {{"meta", meta}};
         return Block(p);
     },
     kDamaged},
    {"Version2MetaWithABroadcastFlagOfTwo", [] { return Version2With(82, 2); }, kDamaged},
    {"Version2MetaWithATextPastItsChunk", [] { return Version2With(94, 9); }, kDamaged},
    {"Version2MetaWithABrokenUtf8Text", [] { return Version2With(80, 0xC3); }, kDamaged},
    {"Version2MetaWithANegativeReference", [] { return Version2With(93, 0x80); }, kDamaged},
    {"Version2MetaOneByteLonger",
     [] {
         BlockParts p;
         p.version = 2;
         std::vector<BYTE> meta(kVersion2Block.begin() + 68, kVersion2Block.end() - 4);
         // The chunk's length and the CRC include the extra byte, so what is refused is a byte
         // left over behind the last field.
         meta.push_back(0);
         p.more = {{"meta", meta}};
         return Block(p);
     },
     kDamaged},
    {"ChunksLongerThanAnyVersion1Block",
     [] {
         std::vector<BYTE> block = kVersion1Block;
         // The preamble now announces 0xFFFFFFFF bytes of chunks where 48 follow. Expecting damage
         // and not a short stream means that the length must be refused before so much is read.
         block[8] = block[9] = block[10] = block[11] = 0xFF;
         return block;
     },
     kDamaged},
    {"WrongCrc",
     [] {
         std::vector<BYTE> block = kVersion1Block;
         block.back() ^= 0x80;
         return block;
     },
     kDamaged},
    {"LargeFileMode2", [] { return WithSet32(16, 2); }, kDamaged},
    {"HeaderLayoutMinus1", [] { return WithSet32(20, 0xFFFFFFFF); }, kDamaged},
    {"FlushMode7", [] { return WithSet32(24, 7); }, kDamaged},
    {"FileModeBit2", [] { return WithSet32(28, 2 | AM_FILE_OVERWRITE); }, kDamaged},
    {"UnknownFirstChunk", [] { BlockParts p; p.firstId = "setz"; return Block(p); }, kDamaged},
    {"SettingsChunkShort",
     [] {
         BlockParts p;
         // Cutting the body to 28 bytes drops the file mode. The chunk states its shorter length
         // correctly, so only the size itself is wrong.
         p.sets.resize(28);
         return Block(p);
     },
     kDamaged},
    {"NoNameChunk", [] { BlockParts p; p.withName = false; return Block(p); }, kDamaged},
    {"AChunkBehindTheName", [] { BlockParts p; p.more = {{"bext", std::vector<BYTE>(602, 0)}}; return Block(p); },
     kDamaged},
    {"NameOfOddLength", [] { BlockParts p; p.name = {'a', 0, 'b'}; return Block(p); }, kDamaged},
    {"NameWithANul",
     [] {
         BlockParts p;
         // Six bytes, an even length, so the NUL in the middle is what makes the name invalid.
         p.name = {'a', 0, 0, 0, 'b', 0};
         return Block(p);
     },
     kDamaged},
    {"NameOver260Characters", [] { BlockParts p; p.name = Utf16Name(MAX_PATH + 1, L'n'); return Block(p); }, kDamaged},
};

// This fixture has no parameter, so the table test and the plain test over every byte can both
// build on it.
class RefusedFixture : public PersistenceTest {
protected:
    // A writer with settings of its own, none of them a default, clean or dirty.
    void SetUp() override
    {
        before.fileName = dir.WideFile(L"before.wav");
        before.startTime = 7;
        before.stopTime = 70000000;
        before.largeFileMode = 1;
        before.headerLayout = 1;
        before.flushMode = 1;
        before.fileMode = 0;
        Apply(writer, before);
        // The file is written after the writer has been named: in mode 0 SetFileName refuses a
        // file that already exists, and Apply would fail.
        WriteFileBytes(dir.File("before.wav"), StreamBytes(3, 1000));
    }

    // The writer's settings and files stay as they were, and so does IsDirty.
    void ExpectNothingChanged(HRESULT dirtyBefore)
    {
        EXPECT_EQ(SettingsOf(writer), before) << Describe(SettingsOf(writer));
        EXPECT_EQ(persist->IsDirty(), dirtyBefore);
        // The complete list of names shows that a refused load also left no new file in the
        // folder.
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"before.wav"});
        EXPECT_EQ(ReadFileBytes(dir.File("before.wav")), StreamBytes(3, 1000));
    }

    WriterSettings before;
};

class RefusedTest : public RefusedFixture, public testing::WithParamInterface<RefusedRow> {};

TEST_P(RefusedTest, ChangesNothing)
{
    const RefusedRow &row = GetParam();
    // SetUp changed the settings and never saved them, so the writer is dirty in all these rows;
    // the test over every byte covers the clean one.
    const HRESULT dirty = persist->IsDirty();
    EXPECT_EQ(dirty, S_OK);
    ComPtr<IStream> stream = StreamOf(row.make());
    EXPECT_EQ(persist->Load(stream.Get()), row.expected);
    ExpectNothingChanged(dirty);
}

INSTANTIATE_TEST_SUITE_P(Blocks, RefusedTest, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<RefusedRow> &info) { return std::string(info.param.name); });

// Every block cut short, and every byte behind the preamble changed, is refused.
TEST_F(RefusedFixture, EveryCutAndEveryChangedByte)
{
    // The stream is thrown away; the save is made only to clear the dirty state, so that a refused
    // load can be seen to leave a clean writer clean.
    ASSERT_EQ(persist->Save(StreamOf({}).Get(), TRUE), S_OK);
    // Lengths 0 to 63 of the 64-byte block. Even with only the last CRC byte missing the answer is
    // the short stream, not damage.
    for (size_t length = 0; length < kVersion1Block.size(); ++length) {
        ComPtr<IStream> stream = StreamOf(std::vector<BYTE>(kVersion1Block.begin(), kVersion1Block.begin() + length));
        EXPECT_EQ(persist->Load(stream.Get()), kShort) << length << " bytes";
    }
    // The first 12 bytes are left out because a change there can give another answer, such as the
    // version error. From offset 12 on, the CRC bytes themselves included, each change has to end
    // as damage.
    for (size_t offset = 12; offset < kVersion1Block.size(); ++offset) {
        // The lowest and the highest bit of each byte are flipped in turn.
        for (BYTE flip : {BYTE{0x01}, BYTE{0x80}}) {
            std::vector<BYTE> block = kVersion1Block;
            block[offset] ^= flip;
            ComPtr<IStream> stream = StreamOf(block);
            EXPECT_EQ(persist->Load(stream.Get()), kDamaged) << "byte " << offset << " ^ " << int(flip);
        }
    }
    ExpectNothingChanged(S_FALSE);
}

// Loading names the file exactly as SetFileName does, under the loaded mode: overwriting, an
// existing file is emptied; in mode 0 it is refused and nothing changes; a name that cannot
// be created is kept with the failure, with the other settings.
struct NamingRow {
    const char *name;
    DWORD mode;
    const char *file;
    bool exists;
    HRESULT expected;
    // Whether the loaded settings are in force afterwards. This is not the same as success: with
    // the missing folder the load fails and the settings are taken all the same.
    bool applied;
};

std::ostream &operator<<(std::ostream &out, const NamingRow &row) { return out << row.name; }

const NamingRow kNamings[] = {
    {"ExistingFileOverwriting", AM_FILE_OVERWRITE, "there.wav", true, S_OK, true},
    {"ExistingFileKeeping", 0, "there.wav", true, HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), false},
    {"NewFileKeeping", 0, "new.wav", false, S_OK, true},
    {"MissingFolderOverwriting", AM_FILE_OVERWRITE, "missing/x.wav", false, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
     true},
};

class NamingTest : public PersistenceTest, public testing::WithParamInterface<NamingRow> {};

TEST_P(NamingTest, AsSetFileName)
{
    const NamingRow &row = GetParam();
    const std::vector<BYTE> kept = StreamBytes(5, 777);
    const std::string path = dir.File(row.file);
    if (row.exists)
        WriteFileBytes(path, kept);
    ASSERT_EQ(writer.config->SetStartTime(3), S_OK); // a dirty writer
    const WriterSettings before = SettingsOf(writer);
    WriterSettings loaded = Version1Settings();
    loaded.fileName = Widen(path);
    loaded.fileMode = row.mode;

    // The block is encoded directly and not saved by a second writer, since naming the file there
    // would already have touched it.
    ComPtr<IStream> stream = StreamOf(EncodeSettings(loaded));
    EXPECT_EQ(persist->Load(stream.Get()), row.expected);
    EXPECT_EQ(SettingsOf(writer), row.applied ? loaded : before) << Describe(SettingsOf(writer));
    // Settings that were taken count as the saved ones, even when the file could not be created; a
    // refused load leaves the writer as dirty as it was.
    EXPECT_EQ(persist->IsDirty(), row.applied ? S_FALSE : S_OK);
    const bool overwriting = row.mode & AM_FILE_OVERWRITE;
    if (row.exists) {
        EXPECT_EQ(ReadFileBytes(path), overwriting ? std::vector<BYTE>{} : kept);
    } else {
        // No file is left in either case: in mode 0 a new file is only tried, and in a missing
        // folder none can be created.
        EXPECT_FALSE(FileExists(path));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, NamingTest, testing::ValuesIn(kNamings),
                         [](const testing::TestParamInfo<NamingRow> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// IsDirty: S_FALSE while the writer's settings are those last saved with clearDirty (or
// loaded, or a new writer's), S_OK once one of them differs; back to the saved value, clean
// again.
struct ChangeRow {
    // `undo` has to bring back exactly the value that the test saved first, or the writer would
    // not become clean again.
    const char *name;
    std::function<HRESULT(TestWriter &, const TempDir &)> change;
    std::function<HRESULT(TestWriter &, const TempDir &)> undo;
};

std::ostream &operator<<(std::ostream &out, const ChangeRow &row) { return out << row.name; }

HRESULT WithConfig3(TestWriter &writer, const std::function<HRESULT(IWavWriterConfig3 *)> &call)
{
    // The temporary pointer holds its reference until the call returns, so `call` must not keep
    // the raw pointer any longer.
    return call(QueryAs<IWavWriterConfig3>(writer.unknown.Get(), IID_IWavWriterConfig3).Get());
}

// An empty text removes the entry, which is how the InfoText row undoes its change.
HRESULT WithInfo(TestWriter &writer, const wchar_t *id, const wchar_t *text)
{
    const CBstr idText(SysAllocString(id)), value(SysAllocString(text));
    return QueryAs<IWavWriterInfo>(writer.unknown.Get(), IID_IWavWriterInfo)->SetInfoText(idText.Get(), value.Get());
}

HRESULT WithSink2(TestWriter &writer, const std::function<HRESULT(IFileSinkFilter2 *)> &call)
{
    return call(QueryAs<IFileSinkFilter2>(writer.unknown.Get(), IID_IFileSinkFilter2).Get());
}

// The undo steps go back to a new writer's defaults, except that of FileName, which goes back to
// a.wav, the name the test sets at its start.
const ChangeRow kChanges[] = {
    {"FileName", [](TestWriter &w, const TempDir &d) { return w.sink->SetFileName(d.WideFile(L"b.wav").c_str(), nullptr); },
     [](TestWriter &w, const TempDir &d) { return w.sink->SetFileName(d.WideFile(L"a.wav").c_str(), nullptr); }},
    {"StartTime", [](TestWriter &w, const TempDir &) { return w.config->SetStartTime(1); },
     [](TestWriter &w, const TempDir &) { return w.config->SetStartTime(0); }},
    {"StopTime", [](TestWriter &w, const TempDir &) { return w.config->SetStopTime(-1); },
     [](TestWriter &w, const TempDir &) { return w.config->SetStopTime(0); }},
    {"LargeFileMode", [](TestWriter &w, const TempDir &) { return WithConfig3(w, [](auto *c) { return c->SetLargeFileMode(1); }); },
     [](TestWriter &w, const TempDir &) { return WithConfig3(w, [](auto *c) { return c->SetLargeFileMode(0); }); }},
    {"HeaderLayout", [](TestWriter &w, const TempDir &) { return WithConfig3(w, [](auto *c) { return c->SetHeaderLayout(1); }); },
     [](TestWriter &w, const TempDir &) { return WithConfig3(w, [](auto *c) { return c->SetHeaderLayout(0); }); }},
    {"FlushMode", [](TestWriter &w, const TempDir &) { return WithConfig3(w, [](auto *c) { return c->SetFlushMode(1); }); },
     [](TestWriter &w, const TempDir &) { return WithConfig3(w, [](auto *c) { return c->SetFlushMode(0); }); }},
    {"FileMode", [](TestWriter &w, const TempDir &) { return WithSink2(w, [](auto *s) { return s->SetMode(0); }); },
     [](TestWriter &w, const TempDir &) { return WithSink2(w, [](auto *s) { return s->SetMode(AM_FILE_OVERWRITE); }); }},
    {"InfoText", [](TestWriter &w, const TempDir &) { return WithInfo(w, L"INAM", L"T"); },
     [](TestWriter &w, const TempDir &) { return WithInfo(w, L"INAM", L""); }},
    {"BroadcastInfo",
     [](TestWriter &w, const TempDir &) {
         // Both texts are null, so the time reference of 1 is the only value given; it is enough
         // to make the writer dirty.
         return QueryAs<IWavWriterInfo>(w.unknown.Get(), IID_IWavWriterInfo)->SetBroadcastInfo(nullptr, nullptr, 1);
     },
     [](TestWriter &w, const TempDir &) {
         return QueryAs<IWavWriterInfo>(w.unknown.Get(), IID_IWavWriterInfo)->ClearBroadcastInfo();
     }},
};

class DirtyTest : public PersistenceTest, public testing::WithParamInterface<ChangeRow> {};

TEST_P(DirtyTest, FollowsTheSavedSettings)
{
    const ChangeRow &row = GetParam();
    ASSERT_EQ(writer.sink->SetFileName(dir.WideFile(L"a.wav").c_str(), nullptr), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK) << "named since its creation";
    ComPtr<IStream> first = StreamOf({});
    ASSERT_EQ(persist->Save(first.Get(), TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);

    ASSERT_EQ(row.change(writer, dir), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    ASSERT_EQ(row.undo(writer, dir), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE) << "the saved value again";

    // The change is made again to save it once without clearDirty, which must leave the writer
    // dirty, and once with it, which makes the changed value the saved one.
    ASSERT_EQ(row.change(writer, dir), S_OK);
    ASSERT_EQ(persist->Save(StreamOf({}).Get(), FALSE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK) << "saved without clearing";
    ASSERT_EQ(persist->Save(StreamOf({}).Get(), TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);

    // The same undo that cleaned the writer before now makes it dirty, because the saved value has
    // moved on. For StartTime, 1 is the saved value by now and 0 the differing one.
    ASSERT_EQ(row.undo(writer, dir), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    // The save left the seek pointer behind the block, so it has to go back before the first
    // settings can be loaded.
    ASSERT_EQ(first->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(persist->Load(first.Get()), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE) << "just loaded";
}

INSTANTIATE_TEST_SUITE_P(Changes, DirtyTest, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<ChangeRow> &info) { return std::string(info.param.name); });

TEST(Persistence, ANewWriterIsClean)
{
    TestWriter writer;
    EXPECT_EQ(PersistOf(writer)->IsDirty(), S_FALSE);
}

// While paused or running the output is the connection's: a load is refused as SetFileName
// is, and nothing changes.
TEST(Persistence, LoadWhileActiveIsRefused)
{
    TempDir dir;
    CTestSource source;
    TestWriter writer;
    ComPtr<IPersistStream> persist = PersistOf(writer);
    const std::string name = dir.File("out.wav");
    ASSERT_EQ(writer.sink->SetFileName(Widen(name).c_str(), nullptr), S_OK);
    ASSERT_EQ(source.Connect(writer.input.Get(), WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16)), S_OK);
    const WriterSettings before = SettingsOf(writer);
    WriterSettings other = Version1Settings();
    other.fileName = dir.WideFile(L"other.wav");
    // The states follow each other on one connection: the writer is paused first and then run from
    // the pause, without a stop in between.
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "paused");
        ASSERT_EQ(running ? writer.filter->Run(0) : writer.filter->Pause(), S_OK);
        ComPtr<IStream> stream = StreamOf(EncodeSettings(other));
        EXPECT_EQ(persist->Load(stream.Get()), VFW_E_NOT_STOPPED);
        EXPECT_EQ(SettingsOf(writer), before);
        // The settings alone would not show a file that was created on the way to the refusal.
        EXPECT_FALSE(FileExists(dir.File("other.wav")));
    }
    ASSERT_EQ(writer.filter->Stop(), S_OK);
    ComPtr<IStream> stream = StreamOf(EncodeSettings(other));
    // The writer is stopped but still connected: it is being active that forbids the load, not
    // having a connection.
    EXPECT_EQ(persist->Load(stream.Get()), S_OK);
    EXPECT_EQ(SettingsOf(writer), other);
}

} // namespace

namespace {

// A block saved without a name leaves the loading writer without one: its next connection has
// no file to open, as a new writer's has not.
TEST(Persistence, ABlockWithoutANameLeavesTheWriterWithout)
{
    TempDir dir;
    CTestSource source;
    TestWriter writer;
    // The writer gets a name first, so the empty name in the block has something to replace and is
    // not simply passed over.
    ASSERT_EQ(writer.sink->SetFileName(dir.WideFile(L"named.wav").c_str(), nullptr), S_OK);
    ComPtr<IStream> stream = StreamOf(kVersion1Block);
    ASSERT_EQ(PersistOf(writer)->Load(stream.Get()), S_OK);
    EXPECT_EQ(SettingsOf(writer).fileName, L"");
    EXPECT_TRUE(FAILED(source.Connect(writer.input.Get(), WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16))));
}

} // namespace

namespace {

// A stream whose Write takes at most `room` bytes: with none it fails as a full medium does,
// otherwise it answers S_OK for what it took. Only Write is called by a Save.
class ShortStream : public IStream {
public:
    explicit ShortStream(ULONG room) : room(room) {}
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        *ppv = riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; } // lives on the test's stack
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Read(void *, ULONG, ULONG *) override { return E_NOTIMPL; }
    STDMETHODIMP Write(const void *, ULONG count, ULONG *written) override
    {
        *written = count < room ? count : room;
        // With some room left a short write still answers S_OK, so the caller learns of the
        // missing bytes only by comparing `written` with the count it asked for.
        return room == 0 ? STG_E_MEDIUMFULL : S_OK;
    }
    STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER *) override { return E_NOTIMPL; }
    STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    STDMETHODIMP CopyTo(IStream *, ULARGE_INTEGER, ULARGE_INTEGER *, ULARGE_INTEGER *) override { return E_NOTIMPL; }
    STDMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Revert() override { return E_NOTIMPL; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Stat(STATSTG *, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IStream **) override { return E_NOTIMPL; }

private:
    // The limit holds for each call and is not used up: several writes of up to `room` bytes would
    // all succeed in full.
    const ULONG room;
};

// A save that does not reach the stream whole fails, and the writer stays dirty.
TEST(Persistence, ASaveThatFailsLeavesTheWriterDirty)
{
    TestWriter writer;
    ComPtr<IPersistStream> persist = PersistOf(writer);
    // This makes the writer dirty before the first save, since a new one is clean.
    ASSERT_EQ(writer.config->SetStartTime(5), S_OK);
    // With 0 the stream itself reports the failure. With 20 it reports success for a part of the
    // block, which is 64 bytes for a writer without name and tags, and Save has to turn that into
    // the same error.
    for (ULONG room : {0u, 20u}) {
        SCOPED_TRACE(room);
        ShortStream stream(room);
        EXPECT_EQ(persist->Save(&stream, TRUE), STG_E_MEDIUMFULL);
        // TRUE asks for the dirty state to be cleared, but that may happen only once the whole
        // block has been written.
        EXPECT_EQ(persist->IsDirty(), S_OK);
    }
}

} // namespace
