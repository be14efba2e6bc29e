// Registration of the built module as a host (or regsvr32) does it: DllRegisterServer and
// DllUnregisterServer, checked in the registry, in the filter mapper and by creating the
// writer through the registry with CoCreateInstance. Natively against the stand-in's
// in-process registry and mapper, which can also be made to fail; on Windows against Wine's.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include "baseclasses/Registration.h"
#include "owners/RegistryKey.h"
#include "tests/module/ModuleTestSupport.h"
#include "WavWriterInterfaces.h"

#ifndef _WIN32
#include "standin/faults.h"
#include "standin/filter_mapper_state.h"
#include "standin/registry_state.h"
#endif

#include <string>
#include <thread>

namespace {

// As an HRESULT this is 0x80070002. The mapper tests expect this one failure to be taken as
// success while registering.
constexpr HRESULT notFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

#ifdef _WIN32
// Both platforms define this pair of functions under the same names, so the tests below need no
// platform branches of their own.
void ExpectWriterRegisteredWithMapper() { ExpectWriterListedByWineMapper(); }

void ExpectWriterNotRegisteredWithMapper() { ExpectWriterNotListedByWineMapper(); }
#else
// The sizes are asserted before the first elements are read, since indexing an empty vector would
// be undefined. A fatal failure here ends this function only, and the calling test goes on.
void ExpectWriterRegisteredWithMapper()
{
    const std::vector<standin::RegisteredFilter> filters = standin::RegisteredFilters();
    ASSERT_EQ(1u, filters.size());
    const standin::RegisteredFilter &filter = filters[0];
    EXPECT_EQ(CLSID_ZelvoWavWriter, filter.clsid);
    EXPECT_EQ(L"Zelvo Sa WAV Writer", filter.name);
    EXPECT_EQ(static_cast<DWORD>(MERIT_DO_NOT_USE), filter.merit);
    ASSERT_EQ(1u, filter.pins.size());
    const standin::RegisteredPin &pin = filter.pins[0];
    EXPECT_EQ(L"Input", pin.name);
    EXPECT_EQ(FALSE, pin.rendered);
    EXPECT_EQ(FALSE, pin.output);
    EXPECT_EQ(FALSE, pin.zero);
    EXPECT_EQ(FALSE, pin.many);
    EXPECT_EQ(CLSID_NULL, pin.connectsToFilter);
    EXPECT_EQ(L"Output", pin.connectsToPin);
    ASSERT_EQ(1u, pin.types.size());
    // GUID_NULL as major type and subtype is the wildcard: the pin is registered for any media
    // type.
    EXPECT_EQ(GUID_NULL, pin.types[0].major);
    EXPECT_EQ(GUID_NULL, pin.types[0].minor);
}

void ExpectWriterNotRegisteredWithMapper() { EXPECT_TRUE(standin::RegisteredFilters().empty()); }
#endif

// Gives each test a loaded module and an unregistered writer, and unregisters it again afterwards.
// On Windows the registry outlasts the process, so both ends matter there.
class Registration : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef _WIN32
        // Done before the module is called, so that no fault or registration from an earlier test
        // reaches the unregistration below.
        standin::ResetRegistry();
        standin::ResetFilterMapper();
        standin::ClearFaults();
#endif
        ASSERT_TRUE(module.Load());
        // Whatever an earlier run left: unregistering what is not registered succeeds.
        ASSERT_EQ(S_OK, module.UnregisterServer());
    }

    void TearDown() override
    {
#ifndef _WIN32
        // Has to come before the unregistration: some tests leave the mappers unavailable or a
        // fault pending, and UnregisterServer would then return that failure instead of S_OK.
        standin::ResetFilterMapper();
        standin::ClearFaults();
#endif
        EXPECT_EQ(S_OK, module.UnregisterServer());
    }

    // Destroyed with the fixture, after TearDown has made its last call into the module.
    LoadedModule module;
};

TEST_F(Registration, WritesTheServerKeysAndTheFilter)
{
    ASSERT_EQ(S_OK, module.RegisterServer());
    ExpectServerKeys();
    ExpectWriterRegisteredWithMapper();
}

// The checks require exactly one filter in the mapper, so a second registration that added an
// entry instead of replacing the first would fail.
TEST_F(Registration, RegisteringTwiceLeavesOneRegistration)
{
    ASSERT_EQ(S_OK, module.RegisterServer());
    ASSERT_EQ(S_OK, module.RegisterServer());
    ExpectServerKeys();
    ExpectWriterRegisteredWithMapper();
}

TEST_F(Registration, UnregisteringRemovesTheKeysAndTheFilter)
{
    ASSERT_EQ(S_OK, module.RegisterServer());
    ASSERT_EQ(S_OK, module.UnregisterServer());
    EXPECT_FALSE(RegistryKeyExists(writerClassKey));
    ExpectWriterNotRegisteredWithMapper();
    // Nothing is left to remove by now, and that still has to count as success; SetUp relies on
    // it.
    EXPECT_EQ(S_OK, module.UnregisterServer()) << "unregistering again";
    EXPECT_FALSE(RegistryKeyExists(writerClassKey));
}

// RegDeleteKey refuses a key that still has subkeys, so the class key can go only after everything
// below it. The test adds a deep chain and a sibling branch to make the removal both descend and
// move sideways.
TEST_F(Registration, UnregisteringRemovesEveryKeyBelowTheClassDepthFirst)
{
    ASSERT_EQ(S_OK, module.RegisterServer());
    // Keys as an older mapper writes them under the class, and one more beside them.
    const std::string deepest = std::string(writerClassKey) +
                                "\\Pins\\Input\\Types\\{00000000-0000-0000-0000-000000000000}"
                                "\\{00000000-0000-0000-0000-000000000000}";
    // RegCreateKeyA creates the missing keys in between as well, so two calls build both branches.
    for (const std::string &key : {deepest, std::string(writerClassKey) + "\\Pins\\Output"}) {
        CRegistryKey created;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CLASSES_ROOT, key.c_str(), created.Put()));
    }
    ASSERT_EQ(S_OK, module.UnregisterServer());
    EXPECT_FALSE(RegistryKeyExists(writerClassKey));
    EXPECT_TRUE(RegistryKeyExists("CLSID")) << "nothing above the class's key";
}

// Checks that the registry entries work for COM itself: the class can be created while they exist,
// and creation reports an unregistered class once they are gone.
TEST_F(Registration, AHostCreatesTheWriterThroughTheRegistryUntilItIsUnregistered)
{
    ASSERT_EQ(S_OK, module.RegisterServer());
    const CComApartment com;
    EXPECT_EQ(S_OK, com.Result());
    {
        // The scope releases the filter before COM is asked to free unused libraries; a live
        // object would keep its module in use.
        ComPtr<IBaseFilter> filter;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         filter.PutVoid()));
        CLSID clsid = GUID_NULL;
        EXPECT_EQ(S_OK, filter->GetClassID(&clsid));
        EXPECT_EQ(CLSID_ZelvoWavWriter, clsid);
    }
    CoFreeUnusedLibraries();
    ASSERT_EQ(S_OK, module.UnregisterServer());
    // Non-null at first, so that the check below shows the failed creation cleared it.
    void *object = &object;
    EXPECT_EQ(REGDB_E_CLASSNOTREG,
              CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, &object));
    EXPECT_EQ(nullptr, object);
}

struct CallerApartment {
    const char *name;
    DWORD kind;
};

// The Registration fixture already derives from testing::Test, so only the parameter interface is
// added; TestWithParam would bring in a second Test base.
class RegistrationFromApartments : public Registration, public ::testing::WithParamInterface<CallerApartment> {};

// Registration initialises COM for itself; a caller in the other kind of apartment keeps it.
TEST_P(RegistrationFromApartments, LeaveTheCallersApartmentAsItWas)
{
    const DWORD kind = GetParam().kind;
    // An apartment belongs to a thread, so each kind gets a fresh thread and the test's own thread
    // stays as it was. The lambda captures by reference, which is sound because the thread is
    // joined before the locals go. A failed ASSERT leaves only the lambda.
    std::thread caller([&] {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, kind));
        EXPECT_EQ(S_OK, module.RegisterServer());
        EXPECT_EQ(S_OK, module.UnregisterServer());
        // Still initialised once: another initialisation of the same kind is a nested one.
        EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, kind));
        CoUninitialize();
        CoUninitialize();
    });
    caller.join();
}

INSTANTIATE_TEST_SUITE_P(Module, RegistrationFromApartments,
                         ::testing::Values(CallerApartment{"SingleThreaded", COINIT_APARTMENTTHREADED},
                                           CallerApartment{"MultiThreaded", COINIT_MULTITHREADED}),
                         [](const ::testing::TestParamInfo<CallerApartment> &info) { return info.param.name; });

// A type library registered by this platform's module, by the other platform's, by both or by
// neither (a library of the test's own, in the registry view of each platform), and what
// unregistering it for this platform leaves: with the other's registration there, only this
// platform's key goes and nothing is left for UnRegisterTypeLib; this platform's alone is the
// last registration, which UnRegisterTypeLib removes whole (S_FALSE).
struct PlatformRegistrations {
    const char *name;
    bool thisPlatform;
    // Serves as the starting state and as the expected state afterwards, since the other
    // platform's key must not change.
    bool otherPlatform;
    HRESULT expected;
    // True only where this platform stands alone: the function then leaves the key in place and
    // returns S_FALSE, so that its caller removes the whole library.
    bool thisPlatformAfter;
};

// PrintToStringParamName builds the test names from this output, so a row's name has to consist of
// letters, digits and underscores.
std::ostream &operator<<(std::ostream &out, const PlatformRegistrations &row) { return out << row.name; }

const PlatformRegistrations kPlatformRegistrations[] = {
    {"ThisPlatformOnly", true, false, S_FALSE, true},
    {"BothPlatforms", true, true, S_OK, false},
    {"TheOtherPlatformOnly", false, true, S_OK, false},
    {"Neither", false, false, S_OK, false},
};

class TypeLibraryPlatforms : public testing::TestWithParam<PlatformRegistrations> {
protected:
    static constexpr bool k64Bit = sizeof(void *) == 8;
    // The view that this process does not see by default: a 64-bit process gets the 32-bit view
    // and the reverse.
    static constexpr REGSAM kOtherView = k64Bit ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
    // {3F7E0B52-96C1-4A8D-B1E4-5D2C7A90E613}, version 2.10, locale 0x409.
    static constexpr TypeLibraryVersion kLibrary = {
        {0x3F7E0B52, 0x96C1, 0x4A8D, {0xB1, 0xE4, 0x5D, 0x2C, 0x7A, 0x90, 0xE6, 0x13}}, 2, 10, 0x409};
    // The same id as in kLibrary, as text. The two have to change together, or the tests would set
    // up and remove a different library from the one being unregistered.
    static constexpr char kLibraryKey[] = "{3F7E0B52-96C1-4A8D-B1E4-5D2C7A90E613}";

    // Cleans up before the test as well, because a run that was cut short may have left keys in
    // the real registry.
    void SetUp() override { Remove(); }
    void TearDown() override { Remove(); }

    // The platform's key below HKEY_CLASSES_ROOT\TypeLib, as the platform writes it.
    static std::string PlatformKey(bool win64)
    {
        // Version and locale are written in hexadecimal without leading zeros: version 2.10
        // becomes "2.a" and locale 0x409 becomes "409". A decimal "2.10" would name another
        // version.
        return std::string(kLibraryKey) + "\\2.a\\409\\" + (win64 ? "win64" : "win32");
    }

    // HKEY_CLASSES_ROOT\TypeLib in the view (0: this process's own).
    static LONG OpenTypeLib(REGSAM view, CRegistryKey *key)
    {
        CRegistryKey created; // natively the stand-in's registry starts without it
        // The result is not checked, because the open that follows reports whether the key can be
        // used.
        RegCreateKeyA(HKEY_CLASSES_ROOT, "TypeLib", created.Put());
        return RegOpenKeyExA(HKEY_CLASSES_ROOT, "TypeLib", 0, KEY_ALL_ACCESS | view, key->Put());
    }

    // Returns void because the ASSERT macros need it. A fatal failure ends only this helper, so
    // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    static void Register(REGSAM view, bool win64)
    {
        CRegistryKey typeLib, platform;
        ASSERT_EQ(ERROR_SUCCESS, OpenTypeLib(view, &typeLib));
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(typeLib.Get(), PlatformKey(win64).c_str(), platform.Put()));
    }

    // False also when TypeLib itself cannot be opened in that view.
    static bool Registered(REGSAM view, bool win64)
    {
        CRegistryKey typeLib, platform;
        return OpenTypeLib(view, &typeLib) == ERROR_SUCCESS &&
               RegOpenKeyExA(typeLib.Get(), PlatformKey(win64).c_str(), 0, KEY_READ, platform.Put()) == ERROR_SUCCESS;
    }

    // Deletes the library's keys in both views, the deepest first.
    static void Remove()
    {
        // Both views are handled because each may hold its own copy of the keys.
        for (REGSAM view : {REGSAM{0}, kOtherView}) {
            CRegistryKey typeLib;
            if (OpenTypeLib(view, &typeLib) != ERROR_SUCCESS)
                continue;
            const std::string library = kLibraryKey;
            // The order runs from the platform keys up through locale and version to the library,
            // since a key with subkeys cannot be deleted. Results are ignored: most of these keys
            // are usually missing, and a key that still holds something else stays.
            for (const std::string &key : {PlatformKey(true), PlatformKey(false), library + "\\2.a\\409",
                                           library + "\\2.a", library})
                RegDeleteKeyA(typeLib.Get(), key.c_str());
        }
    }
};

// In a 64-bit process this platform's key is "win64" in the default view and the other's is
// "win32" in the 32-bit view; a 32-bit process has them the other way round. With both present,
// the call returns S_OK, the first key is gone and the second remains.
TEST_P(TypeLibraryPlatforms, UnregisteringForThisPlatformLeavesTheOthers)
{
    const PlatformRegistrations &row = GetParam();
    if (row.thisPlatform) {
        ASSERT_NO_FATAL_FAILURE(Register(0, k64Bit));
    }
    if (row.otherPlatform) {
        ASSERT_NO_FATAL_FAILURE(Register(kOtherView, !k64Bit));
    }
    EXPECT_EQ(row.expected, UnregisterTypeLibraryForPlatform(kLibrary));
    EXPECT_EQ(row.thisPlatformAfter, Registered(0, k64Bit));
    EXPECT_EQ(row.otherPlatform, Registered(kOtherView, !k64Bit)) << "the other platform's registration is not touched";
}

INSTANTIATE_TEST_SUITE_P(Module, TypeLibraryPlatforms, testing::ValuesIn(kPlatformRegistrations),
                         testing::PrintToStringParamName());

#ifndef _WIN32
// With the newer mapper class unavailable, registration and unregistration both have to go through
// the older interface and end in the same state as usual.
TEST_F(Registration, FallsBackToTheOlderMapper)
{
    standin::SetFilterMapperAvailable(CLSID_FilterMapper2, false);
    ASSERT_EQ(S_OK, module.RegisterServer());
    ExpectServerKeys();
    ExpectWriterRegisteredWithMapper();
    ASSERT_EQ(S_OK, module.UnregisterServer());
    ExpectWriterNotRegisteredWithMapper();
    EXPECT_FALSE(RegistryKeyExists(writerClassKey));
}

// Shows the order of the steps. Registering writes the server keys before it needs a mapper, so
// they exist despite the failure. Unregistering needs the mapper first, so its failure leaves them
// in place.
TEST_F(Registration, WithoutAnyMapperFailsAfterTheServerKeysAndKeepsThem)
{
    standin::SetFilterMapperAvailable(CLSID_FilterMapper2, false);
    standin::SetFilterMapperAvailable(CLSID_FilterMapper, false);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, module.RegisterServer());
    ExpectServerKeys();
    EXPECT_EQ(REGDB_E_CLASSNOTREG, module.UnregisterServer());
    ExpectServerKeys();
}

// One injected mapper fault: which mapper is used, which call fails and with what, and the result
// the module has to return. The fault strikes either the registration or a later unregistration,
// as whileUnregistering says.
struct MapperFailure {
    const char *name;
    bool olderMapper;
    standin::Call call;
    HRESULT failure;
    bool whileUnregistering;
    HRESULT expected;
};

class MapperFailures : public Registration, public ::testing::WithParamInterface<MapperFailure> {};

TEST_P(MapperFailures, AreReturnedUnlessTheyMeanNotRegistered)
{
    const MapperFailure &row = GetParam();
    if (row.olderMapper)
        standin::SetFilterMapperAvailable(CLSID_FilterMapper2, false);
    // The writer has to be registered before the fault is set, or the registration would use it
    // up.
    if (row.whileUnregistering) {
        ASSERT_EQ(S_OK, module.RegisterServer());
    }
    // Calls are numbered from 1 and earlier ones already count: after two calls of this kind the
    // third is made to fail. A fixed number could name a call that has already passed.
    standin::FailNthCall(row.call, standin::CallCount(row.call) + 1, row.failure); // the next call
    if (!row.whileUnregistering) {
        EXPECT_EQ(row.expected, module.RegisterServer());
        return;
    }
    // A failed unregistration is expected to keep the class key, a successful one to remove it.
    EXPECT_EQ(row.expected, module.UnregisterServer());
    // The server keys go only after the filter went.
    EXPECT_EQ(FAILED(row.expected), RegistryKeyExists(writerClassKey));
}

using standin::Call;
// The rows cover both mappers with the same kinds of failure. Not found becomes S_OK when a filter
// or a pin type is registered, while other codes from those calls come back unchanged. The older
// mapper takes the filter, its pin and the pin's type in separate calls, so it has more places to
// fail.
const MapperFailure mapperFailures[] = {
    // While registering, the unregistration that comes first does not count.
    {"UnregisterBeforeRegistering", false, Call::MapperUnregisterFilter, E_FAIL, false, S_OK},
    {"RegisterFilter", false, Call::MapperRegisterFilter, E_FAIL, false, E_FAIL},
    {"RegisterFilterNotFound", false, Call::MapperRegisterFilter, notFound, false, S_OK},
    {"Unregister", false, Call::MapperUnregisterFilter, E_ACCESSDENIED, true, E_ACCESSDENIED},
    {"OlderUnregisterBeforeRegistering", true, Call::MapperUnregisterFilter, E_FAIL, false, S_OK},
    {"OlderRegisterFilter", true, Call::MapperRegisterFilter, E_FAIL, false, E_FAIL},
    {"OlderRegisterPin", true, Call::MapperRegisterPin, E_FAIL, false, E_FAIL},
    {"OlderRegisterPinType", true, Call::MapperRegisterPinType, E_OUTOFMEMORY, false, E_OUTOFMEMORY},
    {"OlderRegisterPinTypeNotFound", true, Call::MapperRegisterPinType, notFound, false, S_OK},
    {"OlderUnregister", true, Call::MapperUnregisterFilter, E_ACCESSDENIED, true, E_ACCESSDENIED},
};

INSTANTIATE_TEST_SUITE_P(Module, MapperFailures, ::testing::ValuesIn(mapperFailures),
                         [](const ::testing::TestParamInfo<MapperFailure> &info) { return info.param.name; });

// The kinds of call the loops below go through. A kind missing here would get no injected fault,
// and no test would notice.
constexpr Call registryCalls[] = {Call::RegCreateKey,  Call::RegOpenKey, Call::RegSetValue,
                                  Call::RegQueryValue, Call::RegEnumKey, Call::RegDeleteKey};
// A plain Win32 code, as the registry functions return it; the module is expected to hand it on as
// HRESULT_FROM_WIN32, which is 0x80070005.
constexpr LONG injected = ERROR_ACCESS_DENIED;

// Every registry call since the last ClearFaults, as (kind, number) pairs: the
// calls a fault can be injected into.
std::vector<std::pair<Call, int>> RegistryCallsMade()
{
    // Grouped by kind, not in the order the calls were made. Two key creations and three value
    // writes give creation 1 and 2, then write 1, 2 and 3.
    std::vector<std::pair<Call, int>> calls;
    for (Call call : registryCalls) {
        for (int nth = 1; nth <= standin::CallCount(call); ++nth)
            calls.emplace_back(call, nth);
    }
    return calls;
}

// A clean registration first shows which registry calls there are; then each of them fails once in
// a run of its own. A registry call added to registration is covered without a change here, apart
// from the two counts.
TEST_F(Registration, EveryFailingRegistryCallStopsRegistrationAndIsReturned)
{
    // Drops the calls that SetUp made, so that the counts below belong to this registration alone.
    standin::ClearFaults();
    ASSERT_EQ(S_OK, module.RegisterServer());
    // The calls of a registration: two keys created, three values written.
    EXPECT_EQ(2, standin::CallCount(Call::RegCreateKey));
    EXPECT_EQ(3, standin::CallCount(Call::RegSetValue));
    // Taken as a copy before the loop, because each round resets the counters it was built from.
    const std::vector<std::pair<Call, int>> calls = RegistryCallsMade();
    for (const auto &[call, nth] : calls) {
        SCOPED_TRACE(testing::Message() << "call kind " << static_cast<int>(call) << ", number " << nth);
        // Each round starts from an empty registry and mapper with the counters at zero, so that
        // the number recorded in the clean run names the same call again. The fault has to be set
        // last, since ClearFaults would drop it.
        standin::ResetRegistry();
        standin::ResetFilterMapper();
        standin::ClearFaults();
        standin::FailNthCall(call, nth, injected);
        EXPECT_EQ(HRESULT_FROM_WIN32(injected), module.RegisterServer());
        // The registry is written before the mapper is asked, so no registry failure may leave a
        // filter behind.
        ExpectWriterNotRegisteredWithMapper();
    }
}

// The third value written is the threading model. The class name and the server path come before
// it and stay, as registration does not roll back.
TEST_F(Registration, KeepsWhatWasWrittenBeforeAFailure)
{
    standin::FailNthCall(Call::RegSetValue, 3, injected);
    EXPECT_EQ(HRESULT_FROM_WIN32(injected), module.RegisterServer());
    EXPECT_EQ("Zelvo Sa WAV Writer", ReadRegistryString(writerClassKey, nullptr).value_or("(missing)"));
    EXPECT_TRUE(ReadRegistryString(writerServerKey, nullptr).has_value());
    EXPECT_FALSE(ReadRegistryString(writerServerKey, "ThreadingModel").has_value());
}

// The counterpart for unregistering: whichever registry call fails, the result is S_OK and the
// filter is gone from the mapper. Keys may remain after such a failure, so the loop does not check
// for them.
TEST_F(Registration, RemovalOfTheKeysAlwaysReportsSuccess)
{
    ASSERT_EQ(S_OK, module.RegisterServer());
    standin::ClearFaults();
    ASSERT_EQ(S_OK, module.UnregisterServer());
    EXPECT_GT(standin::CallCount(Call::RegDeleteKey), 1) << "the server key and the class key";
    const std::vector<std::pair<Call, int>> calls = RegistryCallsMade();
    for (const auto &[call, nth] : calls) {
        SCOPED_TRACE(testing::Message() << "call kind " << static_cast<int>(call) << ", number " << nth);
        // Cleared twice in each round: here so that the previous fault cannot strike the new
        // registration, and again after it so that the numbers count the calls of the
        // unregistration only.
        standin::ClearFaults();
        ASSERT_EQ(S_OK, module.RegisterServer());
        standin::ClearFaults();
        standin::FailNthCall(call, nth, injected);
        EXPECT_EQ(S_OK, module.UnregisterServer());
        ExpectWriterNotRegisteredWithMapper();
    }
}
#endif

}  // namespace
