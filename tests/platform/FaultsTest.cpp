// The stand-in's fault planner. First one table, a row for each call it can fail, grouped by
// family (files, registry, filter mapper, memory): the planned calls fail with the planned
// error and the others succeed, several plans pending at once; the counts restart at
// ClearFaults; a plan of any other call leaves a row's calls alone; calls of many threads are
// all counted. Then what a failure does beyond its error: a short write, a create that leaves
// the file, a close that still closes; and a full device (a node the test makes, as root).
// Native only: the platform itself has no such control.
#ifndef _WIN32
#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "owners/ComApartment.h"
#include "owners/ComPtr.h"
#include "owners/RegistryKey.h"
#include "standin/faults.h"
#include "standin/filter_mapper_state.h"
#include "standin/registry_state.h"
#include "tests/support/TestFiles.h"

using standin::Call;

namespace {

// A row makes at most this many calls in one test.
constexpr int kCallsPerTest = 5;

// The filter whose pins the mapper rows register, and the filters they unregister (the last
// byte is the number of the call that unregisters it).
constexpr CLSID kPinsFilter = {0x5E1F0A11, 0x7C3B, 0x4D2E, {0x9A, 0x61, 0x0C, 0x4B, 0x88, 0x2D, 0x13, 0x00}};
// Only the last byte changes, so 1 to 255 give classes apart from kPinsFilter, whose last byte is
// 0. The environment registers 1 to 5 for the unregister rows; the register rows add kCallsPerTest
// and use 6 to 10, so the two groups do not meet.
CLSID FilterNumber(int number)
{
    CLSID clsid = kPinsFilter;
    clsid.Data4[7] = static_cast<BYTE>(number);
    return clsid;
}

// What one call came to: success, or failure with its error (GetLastError for a file call,
// the result of a registry or mapper call; an allocation has none, it returns null).
struct Outcome {
    bool succeeded;
    LONG error;
};

// The last error is read only on failure, since a call that succeeds may leave an old value there.
// Nothing that could set it may come between the call under test and this function.
Outcome FromBool(BOOL succeeded) { return {succeeded != FALSE, succeeded ? 0 : static_cast<LONG>(GetLastError())}; }
// Zero is both ERROR_SUCCESS and S_OK, so one function serves registry and mapper calls. Any other
// value counts as failure, S_FALSE included.
Outcome FromResult(LONG result) { return {result == 0, result}; }
// The error stays 0 either way, which matches the 0 that the allocation rows give as their planned
// error.
Outcome FromBlock(const void *block) { return {block != nullptr, 0}; }

// What the rows' calls work on, made before each test's counts start, so that each call of a
// row is one call of the planner's and nothing else.
struct Environment {
    Environment()
    {
        // Eight bytes give the file some content, so that the SetFilePointer row's offset 2 lies
        // inside it.
        const BYTE bytes[8] = {};
        DWORD written = 0;
        file.Attach(CreateFileA(dir.File("written.wav").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        EXPECT_TRUE(WriteFile(file.Get(), bytes, sizeof bytes, &written, nullptr));

        // Keys left by an earlier test would change what the rows find, so the registry is emptied
        // before anything is made in it.
        standin::ResetRegistry();
        EXPECT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "ZelvoFaultsTest", key.Put()), ERROR_SUCCESS);
        // The size 6 counts the terminator: five letters and the null.
        EXPECT_EQ(RegSetValueExA(key.Get(), "Named", 0, REG_SZ, reinterpret_cast<const BYTE *>("value"), 6),
                  ERROR_SUCCESS);
        // This handle closes with the constructor, but the key stays for the RegOpenKeyExA row to
        // open and gives RegEnumKeyA a subkey at index 0.
        CRegistryKey sub;
        EXPECT_EQ(RegCreateKeyA(key.Get(), "Sub", sub.Put()), ERROR_SUCCESS);

        standin::ResetFilterMapper();
        EXPECT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                   mapper2.PutVoid()),
                  S_OK);
        // Both interface pointers come from one mapper object, so the rows of either interface
        // work on the same registrations.
        EXPECT_EQ(mapper2.As(IID_IFilterMapper, &mapper), S_OK);
        EXPECT_EQ(mapper->RegisterFilter(kPinsFilter, L"Pins", MERIT_DO_NOT_USE), S_OK);
        // The RegisterPinType row adds its media type to this pin, so the name "In" has to match
        // there.
        EXPECT_EQ(mapper->RegisterPin(kPinsFilter, L"In", FALSE, FALSE, FALSE, FALSE, CLSID_NULL, nullptr), S_OK);

        // Closing, deleting and unregistering use up what they work on, so there is one item per
        // call. If call 2 is made to fail, "Doomed2" stays behind, and call 3 still finds
        // "Doomed3".
        for (int number = 1; number <= kCallsPerTest; ++number) {
            const std::string n = std::to_string(number);
            closing.emplace_back(CreateFileA(dir.File("closed" + n).c_str(), GENERIC_WRITE, 0, nullptr,
                                             CREATE_ALWAYS, 0, nullptr));
            WriteFileBytes(dir.File("deletedA" + n), {1});
            WriteFileBytes(dir.File("deletedW" + n), {1});
            CRegistryKey doomed;
            EXPECT_EQ(RegCreateKeyA(key.Get(), ("Doomed" + n).c_str(), doomed.Put()), ERROR_SUCCESS);
            EXPECT_EQ(mapper->RegisterFilter(FilterNumber(number), L"Unregistered", MERIT_DO_NOT_USE), S_OK);
        }
    }
    // This body runs before the members are destroyed, so the key and the mapper pointers are
    // still held while the two states are reset.
    ~Environment()
    {
        standin::ResetFilterMapper();
        standin::ResetRegistry();
    }

    // Calls made so far; the number of the next one (1-based) names what it works on.
    int made = 0;

    // Members are destroyed in reverse order: declared before the handles, the folder object
    // outlives them, and the files in it are closed first.
    TempDir dir;
    CFileHandle file; // open for writing
    // Files the create rows opened stay open here until the environment goes, so that a create row
    // makes no CloseHandle call of its own. A failed create leaves an empty handle in the list.
    std::list<CFileHandle> opened;
    // Handles opened ahead for the CloseHandle row, which takes one from the front at each call;
    // kCallsPerTest of them are made.
    std::list<CFileHandle> closing;
    CRegistryKey key; // HKEY_CLASSES_ROOT\ZelvoFaultsTest with a value "Named" and subkeys
    // Declared before the mapper pointers, so that they are released while this object still
    // exists.
    CComApartment com;
    ComPtr<IFilterMapper2> mapper2;
    ComPtr<IFilterMapper> mapper;
};

// One call the planner can fail and how to make it. Several rows may share a Call, as the two
// mapper interfaces and the four kinds of allocation do; they then share one count in the planner.
// The function is a plain pointer, so a row's lambda can capture nothing and takes all it needs
// from the environment.
struct CallRow {
    const char *name;
    Call call;
    LONG error; // the planned one
    // Makes one call of `call`, the `number`th of the test.
    Outcome (*make)(Environment &env, int number);
};

// PrintToStringParamName builds the test's name from this output, so a row's name has to be unique
// and made of letters, digits or underscores.
std::ostream &operator<<(std::ostream &out, const CallRow &row) { return out << row.name; }

const BYTE kBytes[4] = {1, 2, 3, 4};
// A version 1 description with no pins: the count is 0 and the pin pointer null.
const REGFILTER2 kNoPins = {1, MERIT_DO_NOT_USE, 0, nullptr};

const CallRow kCalls[] = {
    {"CreateFileA", Call::CreateFileA, ERROR_ACCESS_DENIED,
     [](Environment &env, int number) {
         // A new name per call matters: the earlier files are still open with share mode 0, so
         // creating one of them again would be a sharing violation.
         env.opened.emplace_back(CreateFileA(env.dir.File("created" + std::to_string(number)).c_str(),
                                             GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
         return FromBool(static_cast<bool>(env.opened.back()));
     }},
    {"CreateFileW", Call::CreateFileW, ERROR_ACCESS_DENIED,
     [](Environment &env, int number) {
         env.opened.emplace_back(CreateFileW(env.dir.WideFile(L"created" + std::to_wstring(number)).c_str(),
                                             GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
         return FromBool(static_cast<bool>(env.opened.back()));
     }},
    {"WriteFile", Call::WriteFile, ERROR_DISK_FULL,
     [](Environment &env, int) {
         DWORD written = 0;
         return FromBool(WriteFile(env.file.Get(), kBytes, sizeof kBytes, &written, nullptr));
     }},
    {"SetFilePointer", Call::SetFilePointer, ERROR_IO_DEVICE,
     [](Environment &env, int) {
         // The new position is 2, so the result differs from INVALID_SET_FILE_POINTER unless the
         // call failed.
         return FromBool(SetFilePointer(env.file.Get(), 2, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER);
     }},
    {"SetEndOfFile", Call::SetEndOfFile, ERROR_DISK_FULL,
     [](Environment &env, int) { return FromBool(SetEndOfFile(env.file.Get())); }},
    {"FlushFileBuffers", Call::FlushFileBuffers, ERROR_IO_DEVICE,
     [](Environment &env, int) { return FromBool(FlushFileBuffers(env.file.Get())); }},
    {"CloseHandle", Call::CloseHandle, ERROR_IO_DEVICE,
     [](Environment &env, int) {
         // Reset closes the handle and passes on the result. The element must hold nothing
         // afterwards, or pop_front would close it again and the planner would count two calls for
         // one.
         const Outcome outcome = FromBool(env.closing.front().Reset());
         env.closing.pop_front();
         return outcome;
     }},
    {"DeleteFileA", Call::DeleteFileA, ERROR_ACCESS_DENIED,
     [](Environment &env, int number) {
         return FromBool(DeleteFileA(env.dir.File("deletedA" + std::to_string(number)).c_str()));
     }},
    {"DeleteFileW", Call::DeleteFileW, ERROR_ACCESS_DENIED,
     [](Environment &env, int number) {
         return FromBool(DeleteFileW(env.dir.WideFile(L"deletedW" + std::to_wstring(number)).c_str()));
     }},

    {"RegCreateKeyA", Call::RegCreateKey, ERROR_ACCESS_DENIED,
     [](Environment &env, int) {
         // The same name serves for all calls, because creating a key that exists opens it and
         // succeeds.
         CRegistryKey created;
         return FromResult(RegCreateKeyA(env.key.Get(), "Created", created.Put()));
     }},
    {"RegOpenKeyExA", Call::RegOpenKey, ERROR_ACCESS_DENIED,
     [](Environment &env, int) {
         CRegistryKey sub;
         return FromResult(RegOpenKeyExA(env.key.Get(), "Sub", 0, KEY_READ, sub.Put()));
     }},
    {"RegSetValueExA", Call::RegSetValue, ERROR_OUTOFMEMORY,
     [](Environment &env, int) {
         // Two bytes: the letter and its terminator.
         return FromResult(RegSetValueExA(env.key.Get(), "Set", 0, REG_SZ, reinterpret_cast<const BYTE *>("x"), 2));
     }},
    {"RegQueryValueExA", Call::RegQueryValue, ERROR_ACCESS_DENIED,
     [](Environment &env, int) {
         // With no data buffer the call only reports the size, so it succeeds without
         // ERROR_MORE_DATA.
         DWORD size = 0;
         return FromResult(RegQueryValueExA(env.key.Get(), "Named", nullptr, nullptr, nullptr, &size));
     }},
    {"RegEnumKeyA", Call::RegEnumKey, ERROR_ACCESS_DENIED,
     [](Environment &env, int) {
         char name[MAX_PATH];
         return FromResult(RegEnumKeyA(env.key.Get(), 0, name, MAX_PATH));
     }},
    {"RegDeleteKeyA", Call::RegDeleteKey, ERROR_ACCESS_DENIED,
     [](Environment &env, int number) {
         return FromResult(RegDeleteKeyA(env.key.Get(), ("Doomed" + std::to_string(number)).c_str()));
     }},

    {"IFilterMapper2UnregisterFilter", Call::MapperUnregisterFilter, E_ACCESSDENIED,
     [](Environment &env, int number) {
         return FromResult(env.mapper2->UnregisterFilter(nullptr, nullptr, FilterNumber(number)));
     }},
    {"IFilterMapperUnregisterFilter", Call::MapperUnregisterFilter, E_ACCESSDENIED,
     [](Environment &env, int number) { return FromResult(env.mapper->UnregisterFilter(FilterNumber(number))); }},
    {"IFilterMapper2RegisterFilter", Call::MapperRegisterFilter, E_FAIL,
     [](Environment &env, int number) {
         // Numbers 6 to 10 are not registered by the environment, so call 1 registers filter 6 as
         // a new one.
         return FromResult(env.mapper2->RegisterFilter(FilterNumber(number + kCallsPerTest), L"Registered", nullptr,
                                                       nullptr, nullptr, &kNoPins));
     }},
    {"IFilterMapperRegisterFilter", Call::MapperRegisterFilter, E_FAIL,
     [](Environment &env, int number) {
         return FromResult(env.mapper->RegisterFilter(FilterNumber(number + kCallsPerTest), L"Registered",
                                                      MERIT_DO_NOT_USE));
     }},
    {"IFilterMapperRegisterPin", Call::MapperRegisterPin, E_OUTOFMEMORY,
     [](Environment &env, int number) {
         // A pin name per call, so that no call registers a pin that is already there.
         const std::wstring pin = L"Pin" + std::to_wstring(number);
         return FromResult(
             env.mapper->RegisterPin(kPinsFilter, pin.c_str(), FALSE, TRUE, FALSE, FALSE, CLSID_NULL, nullptr));
     }},
    {"IFilterMapperRegisterPinType", Call::MapperRegisterPinType, E_OUTOFMEMORY,
     [](Environment &env, int) {
         return FromResult(env.mapper->RegisterPinType(kPinsFilter, L"In", MEDIATYPE_Audio, MEDIASUBTYPE_PCM));
     }},

    {"CoTaskMemAlloc", Call::Allocation, 0,
     [](Environment &, int) {
         // A planned failure gives null, which CoTaskMemFree accepts, so the row needs no branch.
         void *block = CoTaskMemAlloc(16);
         CoTaskMemFree(block);
         return FromBlock(block);
     }},
    {"SysAllocString", Call::Allocation, 0,
     [](Environment &, int) {
         BSTR text = SysAllocString(L"name");
         SysFreeString(text);
         return FromBlock(text);
     }},
    {"NothrowNew", Call::Allocation, 0,
     [](Environment &, int) {
         // The nothrow form reports failure as null where plain new would throw, so the row can
         // turn it into an outcome.
         auto *object = new (std::nothrow) int(7);
         delete object;
         return FromBlock(object);
     }},
    {"NothrowNewArray", Call::Allocation, 0,
     [](Environment &, int) {
         // The array form enters through its own operator, new[], and therefore has a row apart
         // from the single object's.
         auto *array = new (std::nothrow) wchar_t[9];
         delete[] array;
         return FromBlock(array);
     }},
};

// Runs each test once per row. The environment is built as a member, before the constructor's
// body, and the body then clears the counts, so the calls made to prepare it are not counted.
class PlannedCalls : public testing::TestWithParam<CallRow> {
protected:
    PlannedCalls() { standin::ClearFaults(); }
    // Before the environment goes, so that what it still holds is closed without a plan.
    ~PlannedCalls() override { standin::ClearFaults(); }

    // Numbers calls from 1 over the whole test and does not restart at ClearFaults, unlike the
    // planner's count. After three calls and a ClearFaults, the next works on item 4 while the
    // planner counts it as its first.
    Outcome Make() { return GetParam().make(env, ++env.made); }

    Environment env;
};

TEST_P(PlannedCalls, FailWithThePlannedErrorWhileTheOthersSucceed)
{
    const CallRow &row = GetParam();
    // Both plans are set before any call, so they are pending together; the five calls should come
    // out as success, failure, success, failure, success.
    standin::FailNthCall(row.call, 2, row.error);
    standin::FailNthCall(row.call, 4, row.error);
    for (int number = 1; number <= kCallsPerTest; ++number) {
        const Outcome outcome = Make();
        const bool planned = number == 2 || number == 4;
        EXPECT_EQ(outcome.succeeded, !planned) << "call " << number;
        EXPECT_EQ(outcome.error, planned ? row.error : 0) << "call " << number;
    }
    // Failed calls count as well: three successes and two failures make five.
    EXPECT_EQ(standin::CallCount(row.call), kCallsPerTest);
}

TEST_P(PlannedCalls, CountFromTheLastClearFaults)
{
    const CallRow &row = GetParam();
    Make();
    Make();
    EXPECT_EQ(standin::CallCount(row.call), 2);
    // The count already stands at 2, so this plan lies behind it and the next call, the third,
    // goes through.
    standin::FailNthCall(row.call, 2, row.error);
    EXPECT_TRUE(Make().succeeded) << "the second call was made before the plan";

    // Three calls are made by now, so the plan for 4 would hit the next one, and the plan for 1
    // would hit the first after a restart. ClearFaults has to drop both, and the earlier plan for
    // 2.
    standin::FailNthCall(row.call, 4, row.error);
    standin::FailNthCall(row.call, 1, row.error);
    standin::ClearFaults();
    EXPECT_EQ(standin::CallCount(row.call), 0);
    // This call and the next work on items 4 and 5, the last ones prepared; a sixth call in this
    // test would find nothing to close or delete.
    EXPECT_TRUE(Make().succeeded) << "the plan of the first call went with ClearFaults";
    EXPECT_TRUE(Make().succeeded) << "the plan of the second call went with ClearFaults";
    EXPECT_EQ(standin::CallCount(row.call), 2);
}

TEST_P(PlannedCalls, AreLeftAloneByThePlansOfEveryOtherCall)
{
    const CallRow &row = GetParam();
    for (const CallRow &other : kCalls) {
        // Compares the call and not the row, because a row that shares its Call with this one
        // would otherwise plan failures for it.
        if (other.call == row.call)
            continue;
        // Rows that share a Call plan the same numbers again, allocations up to four times, with
        // the same error each time.
        for (int nth = 1; nth <= kCallsPerTest; ++nth)
            standin::FailNthCall(other.call, nth, other.error);
    }
    for (int number = 1; number <= kCallsPerTest; ++number)
        EXPECT_TRUE(Make().succeeded) << "call " << number;
    EXPECT_EQ(standin::CallCount(row.call), kCallsPerTest);
}

INSTANTIATE_TEST_SUITE_P(Standin, PlannedCalls, testing::ValuesIn(kCalls), testing::PrintToStringParamName());

// Every call the planner knows has its row above: a new one cannot escape the table.
TEST(PlannedCallTable, HoldsARowForEveryCall)
{
    // Sized from Call::Allocation, which has to stay the last enumerator: one placed after it
    // would fall outside this check.
    std::vector<int> rows(static_cast<std::size_t>(Call::Allocation) + 1);
    for (const CallRow &row : kCalls)
        ++rows[static_cast<std::size_t>(row.call)];
    for (std::size_t call = 0; call < rows.size(); ++call)
        EXPECT_GT(rows[call], 0) << "call " << call;
}

// Arguments of FailNthCall that it must refuse, with part of the message it should give.
struct BadPlan {
    const char *name;
    Call call;
    int nth;
    LONG error;
    DWORD partial;
    const char *why; // the message it stops the program with
};

std::ostream &operator<<(std::ostream &out, const BadPlan &plan) { return out << plan.name; }

// Every row breaks a single rule and is otherwise a valid plan, so the message can only come from
// that rule. ERROR_SUCCESS and S_OK are both 0 and stand for a missing error.
const BadPlan kBadPlans[] = {
    {"NoNumber", Call::WriteFile, 0, ERROR_DISK_FULL, 0, "counted from 1"},
    {"NegativeNumber", Call::RegSetValue, -1, ERROR_ACCESS_DENIED, 0, "counted from 1"},
    {"FileCallWithoutError", Call::CreateFileW, 1, 0, 0, "needs an error"},
    {"RegistryCallWithoutError", Call::RegCreateKey, 1, ERROR_SUCCESS, 0, "needs an error"},
    {"MapperCallWithoutError", Call::MapperRegisterFilter, 1, S_OK, 0, "needs an error"},
    {"AllocationWithError", Call::Allocation, 1, E_OUTOFMEMORY, 0, "fails with null"},
    {"PartialBytesOfAnotherCall", Call::SetFilePointer, 1, ERROR_IO_DEVICE, 3, "only a write"},
};

// GoogleTest runs suites whose name ends in DeathTest before the others, so these fork before the
// tests that start threads.
class BadPlansDeathTest : public testing::TestWithParam<BadPlan> {};

TEST_P(BadPlansDeathTest, StopTheProgramSayingWhy)
{
    const BadPlan &plan = GetParam();
    // The statement runs in a child process, so no plan reaches this one. The text is matched as a
    // pattern within what the child writes to stderr.
    EXPECT_DEATH(standin::FailNthCall(plan.call, plan.nth, plan.error, plan.partial), plan.why);
}

INSTANTIATE_TEST_SUITE_P(Standin, BadPlansDeathTest, testing::ValuesIn(kBadPlans), testing::PrintToStringParamName());

// Allocations of several threads at once: each counts once, and each planned one fails once.
TEST(PlannedCallsOfThreads, AreEachCountedOnce)
{
    // Four threads of 2000 make 8000 allocations, and the plans below fall on 1000, 3000, 5000 and
    // 7000: four refusals, which the last check compares with the number of threads. A change to
    // either constant has to keep that match.
    constexpr int threads = 4;
    constexpr int perThread = 2000;
    standin::ClearFaults();
    for (int nth = 1000; nth <= threads * perThread; nth += 2000)
        standin::FailNthCall(Call::Allocation, nth);
    // Which thread meets a planned number depends on scheduling, so only the total is checked, in
    // a counter all threads can raise.
    std::atomic<int> refused{0};
    std::vector<std::thread> allocating;
    for (int t = 0; t < threads; ++t) {
        allocating.emplace_back([&] {
            for (int i = 0; i < perThread; ++i) {
                void *block = CoTaskMemAlloc(8);
                if (!block)
                    ++refused;
                CoTaskMemFree(block);
            }
        });
    }
    // Joined before the count and the refusals are read, so that both are final.
    for (std::thread &thread : allocating)
        thread.join();
    EXPECT_EQ(standin::CallCount(Call::Allocation), threads * perThread);
    EXPECT_EQ(refused.load(), threads);
    // There is no fixture here to drop the plans, so the test does it itself.
    standin::ClearFaults();
}

// The file calls of a writer's life, each outcome recorded: create, header, data, rewrite the
// header, cut, close, and a deletion of the file.
const std::vector<Call> kFileCalls = {Call::CreateFileA,  Call::WriteFile,   Call::SetFilePointer,
                                      Call::SetEndOfFile, Call::CloseHandle, Call::DeleteFileA};

struct FileOutcome {
    Call call;
    Outcome outcome;
};

// Makes the same nine calls whatever fails, with no early return, so an outcome's place in the
// list names its call. The sizes run: 44 and 20 bytes give 64, the first 44 are written again, and
// the cut at 54 keeps ten bytes of data.
std::vector<FileOutcome> RunFileCalls(const std::string &path)
{
    std::vector<FileOutcome> outcomes;
    // The call is made while the arguments are evaluated, and FromBool reads its error before
    // push_back can allocate.
    const auto record = [&](Call call, BOOL succeeded) { outcomes.push_back({call, FromBool(succeeded)}); };
    const BYTE bytes[44] = {};
    DWORD written = 0;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    record(Call::CreateFileA, file != INVALID_HANDLE_VALUE);
    record(Call::WriteFile, WriteFile(file, bytes, 44, &written, nullptr));
    record(Call::WriteFile, WriteFile(file, bytes, 20, &written, nullptr));
    // Success returns position 0 here, so the result is compared with INVALID_SET_FILE_POINTER and
    // not tested for being nonzero.
    record(Call::SetFilePointer, SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER);
    record(Call::WriteFile, WriteFile(file, bytes, 44, &written, nullptr));
    // SetEndOfFile cuts at the current position, so this move decides the file's length.
    record(Call::SetFilePointer, SetFilePointer(file, 54, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER);
    record(Call::SetEndOfFile, SetEndOfFile(file));
    record(Call::CloseHandle, CloseHandle(file));
    record(Call::DeleteFileA, DeleteFileA(path.c_str()));
    return outcomes;
}

class FileFaults : public testing::Test {
protected:
    // Runs before the folder member is destroyed, so its clean-up meets no plan left by a test
    // that stopped at an ASSERT.
    ~FileFaults() override { standin::ClearFaults(); }
    TempDir dir;
};

TEST_F(FileFaults, EveryCallOfAWriterFailsInTurnAndOnlyThatOne)
{
    const std::string path = dir.File("fault.wav");
    standin::ClearFaults();
    // A run without plans shows that the sequence works and how often each call occurs, which sets
    // how many faults to try.
    const std::vector<FileOutcome> clean = RunFileCalls(path);
    for (const FileOutcome &made : clean)
        ASSERT_TRUE(made.outcome.succeeded);
    EXPECT_EQ(standin::CallCount(Call::WriteFile), 3);
    EXPECT_EQ(standin::CallCount(Call::SetFilePointer), 2);
    // In the order of kFileCalls these are 1, 3, 2, 1, 1 and 1, so the loops below make nine runs
    // with one fault in each.
    std::vector<int> counts;
    for (const Call call : kFileCalls)
        counts.push_back(standin::CallCount(call));

    constexpr LONG injected = ERROR_IO_DEVICE;
    for (std::size_t kind = 0; kind < kFileCalls.size(); ++kind) {
        const Call call = kFileCalls[kind];
        ASSERT_GT(counts[kind], 0);
        for (int nth = 1; nth <= counts[kind]; ++nth) {
            // Restarts the count, so that nth refers to a call within this run and not to those of
            // the runs before.
            standin::ClearFaults();
            standin::FailNthCall(call, nth, injected);
            const std::vector<FileOutcome> outcomes = RunFileCalls(path);
            standin::ClearFaults();
            // Needed when the planned failure was the deletion itself; otherwise the file is
            // already gone and the result does not matter.
            DeleteFileA(path.c_str());
            if (call == Call::CreateFileA) {
                // Nothing was opened: every call on the handle fails as well.
                EXPECT_FALSE(outcomes[0].outcome.succeeded);
                EXPECT_EQ(outcomes[0].outcome.error, injected);
                continue;
            }
            int seen = 0;
            for (const FileOutcome &made : outcomes) {
                // The counter rises only for calls of the planned kind, because && stops at a
                // mismatch. With WriteFile and nth 2, the header write makes it 1, the data write
                // 2 and planned, the rewrite 3 and not planned.
                const bool planned = made.call == call && ++seen == nth;
                EXPECT_EQ(made.outcome.succeeded, !planned) << "call " << static_cast<int>(made.call) << " #" << seen;
                if (planned) {
                    EXPECT_EQ(made.outcome.error, injected);
                }
            }
        }
    }
}

TEST_F(FileFaults, AShortWriteThenFailure)
{
    const std::string path = dir.File("short.wav");
    CFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file);
    standin::ClearFaults();
    // The second write moves three of its eight bytes and then fails; the third has a partial
    // count above its size, so all eight arrive and it still reports failure.
    standin::FailNthCall(Call::WriteFile, 2, ERROR_DISK_FULL, 3);
    standin::FailNthCall(Call::WriteFile, 3, ERROR_DISK_FULL, 100);
    const std::vector<BYTE> data = {1, 2, 3, 4, 5, 6, 7, 8};
    const DWORD expectedWritten[] = {8, 3, 8, 8};
    const BOOL expectedResult[] = {TRUE, FALSE, FALSE, TRUE};
    for (int i = 0; i < 4; ++i) {
        // A value no write here could report, so a call that left the count unset would show.
        DWORD written = 0xDEADBEEF;
        EXPECT_EQ(WriteFile(file.Get(), data.data(), 8, &written, nullptr), expectedResult[i]) << "write " << i + 1;
        EXPECT_EQ(written, expectedWritten[i]) << "write " << i + 1;
        if (!expectedResult[i]) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
        }
    }
    file.Reset();
    std::vector<BYTE> expected = data;
    // A write goes on where the short one stopped, at offset 11, so the file holds 8 + 3 + 8 + 8 =
    // 27 bytes.
    expected.insert(expected.end(), data.begin(), data.begin() + 3);
    expected.insert(expected.end(), data.begin(), data.end()); // the partial count exceeds the write
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(ReadFileBytes(path), expected);
}

TEST_F(FileFaults, AFailedCreateLeavesTheFileUntouched)
{
    const std::string path = dir.File("kept.wav");
    // CREATE_ALWAYS would empty an existing file, so finding these three bytes again shows that
    // the planned failure came before the file was touched.
    WriteFileBytes(path, {9, 9, 9});
    standin::ClearFaults();
    standin::FailNthCall(Call::CreateFileA, 1, ERROR_ACCESS_DENIED);
    CFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_FALSE(file);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadFileBytes(path), (std::vector<BYTE>{9, 9, 9}));
}

TEST_F(FileFaults, AFailedCloseStillReleasesTheFile)
{
    const std::string path = dir.File("closed.wav");
    // Share mode 0 shuts out a second open while the handle lives, which is what makes the
    // reopening below a proof of release. The handle is kept raw because the test closes it by
    // hand, twice.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    standin::ClearFaults();
    standin::FailNthCall(Call::CloseHandle, 1, ERROR_IO_DEVICE);
    EXPECT_FALSE(CloseHandle(file));
    CFileHandle again(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    EXPECT_TRUE(again) << "no share mode of the closed handle is left";
    // Only the first close was planned to fail, so this error comes from the handle being gone.
    // The file is open again meanwhile, so the check also shows that the new handle did not take
    // the old value.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A node of the full device made in a folder of the test's own (never the system's /dev/full):
// every write fails as on a full disk.
TEST(DiskFull, WriteFileReportsErrorDiskFull)
{
    TempDir dir;
    const std::string path = dir.File("full");
    if (mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) {
        // Only a missing privilege skips the test; any other error from mknod fails it.
        if (errno == EPERM)
            GTEST_SKIP() << "mknod needs root (CAP_MKNOD), which this run does not have";
        FAIL() << "mknod: " << std::strerror(errno);
    }
    // OPEN_EXISTING opens the node as it stands instead of creating or emptying a file at that
    // path.
    CFileHandle full(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(full) << GetLastError();
    const BYTE data[64] = {};
    DWORD written = 0xDEADBEEF;
    // No plan is set here: the device itself refuses the write, so this checks how a real
    // full-disk error is turned into ERROR_DISK_FULL.
    EXPECT_FALSE(WriteFile(full.Get(), data, sizeof data, &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    // The count was preset to another value, so the zero has to come from the failed call.
    EXPECT_EQ(written, 0u);
}

} // namespace
#endif
