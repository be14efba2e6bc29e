// IFileSinkFilter2: the file mode. AM_FILE_OVERWRITE, the default, replaces a file of the
// output's name; mode 0 never does: SetFileName refuses an existing name and touches nothing,
// and the connection creates its file exclusively, leaving a file that appeared meanwhile.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "owners/CoTaskMemString.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSource.h"
#include "tests/support/TestStream.h"
#include "tests/support/TestWav.h"
#include "tests/support/TestWriter.h"

namespace {

// A file of someone else's.
std::vector<BYTE> KeptBytes() { return StreamBytes(7, 5000); }

class FileModeTest : public testing::Test {
protected:
    std::wstring CurrentName()
    {
        CCoTaskMemString name;
        EXPECT_EQ(writer.sink->GetCurFile(name.Put(), nullptr), S_OK);
        return name.Get() ? name.Get() : L"";
    }

    const WAVEFORMATEX format = WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    const LONG chunk = 7056;
    const std::vector<BYTE> kept = KeptBytes();
    TempDir dir;
    CTestSource source;
    TestWriter writer;
    ComPtr<IFileSinkFilter2> sink2 = QueryAs<IFileSinkFilter2>(writer.unknown.Get(), IID_IFileSinkFilter2);
};

TEST_F(FileModeTest, ModesTakenAndRefused)
{
    ASSERT_TRUE(sink2);
    DWORD mode = 0;
    EXPECT_EQ(sink2->GetMode(nullptr), E_POINTER);
    ASSERT_EQ(sink2->GetMode(&mode), S_OK);
    EXPECT_EQ(mode, static_cast<DWORD>(AM_FILE_OVERWRITE)) << "the default";
    const std::vector<std::pair<DWORD, HRESULT>> calls = {
        {0, S_OK}, {2, E_INVALIDARG}, {AM_FILE_OVERWRITE | 2, E_INVALIDARG}, {AM_FILE_OVERWRITE, S_OK},
        {0x80000000, E_INVALIDARG}, {0, S_OK}, {0xFFFFFFFF, E_INVALIDARG},
    };
    DWORD expected = AM_FILE_OVERWRITE;
    for (const auto &[set, result] : calls) {
        EXPECT_EQ(sink2->SetMode(set), result) << set;
        if (SUCCEEDED(result))
            expected = set;
        ASSERT_EQ(sink2->GetMode(&mode), S_OK);
        EXPECT_EQ(mode, expected) << "after " << set;
    }
}

// IFileSinkFilter2 is the writer's IFileSinkFilter, two methods longer.
TEST_F(FileModeTest, TheSecondSinkInterfaceSharesTheFirstsName)
{
    ASSERT_TRUE(sink2);
    const std::wstring name = Widen(dir.File("out.wav"));
    ASSERT_EQ(sink2->SetFileName(name.c_str(), nullptr), S_OK);
    EXPECT_EQ(CurrentName(), name);
}

// SetFileName in each mode: the result, the name the writer then holds, and the file.
struct NameInModeRow {
    const char *name;
    DWORD mode;
    std::function<std::string(const TempDir &)> make;
    bool exists; // a file of someone else's is there
    HRESULT expected;
    bool stored;
    bool fileAfter; // a file of that name afterwards (for an existing one: kept as it was, or emptied)
};

std::ostream &operator<<(std::ostream &out, const NameInModeRow &row) { return out << row.name; }

const NameInModeRow kNamesInModes[] = {
    {"NewNameOverwriting", AM_FILE_OVERWRITE, [](const TempDir &d) { return d.File("new.wav"); }, false, S_OK, true, true},
    {"ExistingNameOverwriting", AM_FILE_OVERWRITE, [](const TempDir &d) { return d.File("old.wav"); }, true, S_OK, true,
     true},
    {"NewNameKeeping", 0, [](const TempDir &d) { return d.File("new.wav"); }, false, S_OK, true, false},
    {"ExistingNameKeeping", 0, [](const TempDir &d) { return d.File("old.wav"); }, true,
     HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), false, true},
    {"MissingFolderKeeping", 0, [](const TempDir &d) { return d.File("missing/out.wav"); }, false,
     HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), true, false},
    {"Exactly260Keeping", 0,
     [](const TempDir &d) {
         std::string name = d.File("");
         return name.append(MAX_PATH - name.size(), 'n');
     },
     false, HRESULT_FROM_WIN32(ERROR_INVALID_NAME), true, false},
    {"Over260Keeping", 0,
     [](const TempDir &d) {
         std::string name = d.File("");
         return name.append(MAX_PATH + 1 - name.size(), 'n');
     },
     false, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), false, false},
};

class NameInModeTest : public FileModeTest, public testing::WithParamInterface<NameInModeRow> {};

TEST_P(NameInModeTest, ResultNameAndFile)
{
    const NameInModeRow &row = GetParam();
    const std::wstring previous = Widen(dir.File("previous.wav"));
    ASSERT_EQ(writer.sink->SetFileName(previous.c_str(), nullptr), S_OK);
    ASSERT_EQ(sink2->SetMode(row.mode), S_OK);
    const std::string name = row.make(dir);
    if (row.exists)
        WriteFileBytes(name, kept);

    EXPECT_EQ(writer.sink->SetFileName(Widen(name).c_str(), nullptr), row.expected);
    EXPECT_EQ(CurrentName(), row.stored ? Widen(name) : previous);
    ASSERT_EQ(FileExists(name), row.fileAfter);
    if (row.fileAfter) {
        const bool replaced = row.mode & AM_FILE_OVERWRITE;
        EXPECT_EQ(ReadFileBytes(name), replaced ? std::vector<BYTE>{} : kept);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, NameInModeTest, testing::ValuesIn(kNamesInModes),
                         [](const testing::TestParamInfo<NameInModeRow> &info) { return std::string(info.param.name); });

// What the connection finds at the name in mode 0: nothing (the output is created), a file
// that appeared after SetFileName, the empty file SetFileName made while the mode was still
// AM_FILE_OVERWRITE, or the first take of the same name: each file that is there stays as it
// was, and the connection fails.
struct ConnectionRow {
    const char *name;
    std::function<void(const std::string &)> before; // after naming, before connecting
    bool connects;
};

std::ostream &operator<<(std::ostream &out, const ConnectionRow &row) { return out << row.name; }

class ConnectionInModeZeroTest : public FileModeTest, public testing::WithParamInterface<ConnectionRow> {
protected:
    void Record(const std::vector<BYTE> &data)
    {
        source.Pause();
        EXPECT_EQ(source.Deliver({data, chunk, false}).result, S_OK);
        ASSERT_EQ(writer.filter->Stop(), S_OK);
        source.Stop();
    }
};

const ConnectionRow kConnections[] = {
    {"NothingThere", [](const std::string &) {}, true},
    {"AFileAppeared", [](const std::string &name) { WriteFileBytes(name, KeptBytes()); }, false},
    {"AnEmptyFileAppeared", [](const std::string &name) { WriteFileBytes(name, {}); }, false},
};

TEST_P(ConnectionInModeZeroTest, CreatesOnlyWhereNothingIs)
{
    const ConnectionRow &row = GetParam();
    const std::string name = dir.File("take.wav");
    ASSERT_EQ(sink2->SetMode(0), S_OK);
    ASSERT_EQ(writer.sink->SetFileName(Widen(name).c_str(), nullptr), S_OK);
    row.before(name);
    const std::vector<BYTE> before = FileExists(name) ? ReadFileBytes(name) : std::vector<BYTE>{};
    const bool existed = FileExists(name);

    const HRESULT connected = source.Connect(writer.input.Get(), format);
    ASSERT_EQ(SUCCEEDED(connected), row.connects) << std::hex << connected;
    if (!row.connects) {
        ASSERT_TRUE(existed);
        EXPECT_EQ(ReadFileBytes(name), before);
        return;
    }
    const std::vector<BYTE> data = StreamBytes(1, 3 * chunk);
    Record(data);
    EXPECT_EQ(TestWav::Read(name).data, data);
}

INSTANTIATE_TEST_SUITE_P(Connections, ConnectionInModeZeroTest, testing::ValuesIn(kConnections),
                         [](const testing::TestParamInfo<ConnectionRow> &info) { return std::string(info.param.name); });

// The mode counts when the output opens: a name given while overwriting leaves its empty file,
// which a connection in mode 0 then does not replace; and a second take of the same name in
// mode 0 keeps the first.
TEST_F(FileModeTest, TheConnectionInModeZeroReplacesNoFileOfItsOwnEither)
{
    const std::string name = dir.File("take.wav");
    ASSERT_EQ(writer.sink->SetFileName(Widen(name).c_str(), nullptr), S_OK);
    ASSERT_EQ(sink2->SetMode(0), S_OK);
    EXPECT_FALSE(SUCCEEDED(source.Connect(writer.input.Get(), format)));
    EXPECT_TRUE(FileExists(name));
    EXPECT_TRUE(ReadFileBytes(name).empty());

    ASSERT_EQ(sink2->SetMode(AM_FILE_OVERWRITE), S_OK);
    ASSERT_EQ(source.Connect(writer.input.Get(), format), S_OK);
    const std::vector<BYTE> first = StreamBytes(1, 2 * chunk);
    source.Pause();
    EXPECT_EQ(source.Deliver({first, chunk, false}).result, S_OK);
    ASSERT_EQ(writer.filter->Stop(), S_OK);
    source.Stop();
    ASSERT_EQ(source.Disconnect(), S_OK);
    const std::vector<BYTE> firstTake = ReadFileBytes(name);
    ASSERT_EQ(TestWav::Parse(firstTake).data, first);

    ASSERT_EQ(sink2->SetMode(0), S_OK);
    EXPECT_FALSE(SUCCEEDED(source.Connect(writer.input.Get(), format)));
    EXPECT_EQ(ReadFileBytes(name), firstTake);
}

} // namespace
