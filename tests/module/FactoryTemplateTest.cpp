// The base classes' module support with classes of the test's own, whose creation can fail
// in every way the creation protocol allows, and the module entry's calls of the templates'
// init routines. This program is itself the module: it defines g_Templates.
#include <gtest/gtest.h>

#include <windows.h>

#include "baseclasses/ModuleSupport.h"

#include <iterator>
#include <utility>
#include <vector>

namespace {

// {2B7C1E44-6F0A-4D8E-9B61-0C5D7A3E9F10} and its neighbours in the last byte.
constexpr CLSID MakeTestClass(BYTE last)
{
    // The ids differ in the last byte alone: 0x10 gives an id ending in 9F10, 0x11 one ending in
    // 9F11. The lookup therefore has to compare a whole GUID to tell them apart.
    return {0x2B7C1E44, 0x6F0A, 0x4D8E, {0x9B, 0x61, 0x0C, 0x5D, 0x7A, 0x3E, 0x9F, last}};
}
constexpr CLSID CLSID_Succeeds = MakeTestClass(0x10);
constexpr CLSID CLSID_FailsWhenBuilt = MakeTestClass(0x11);
constexpr CLSID CLSID_FailsToAllocate = MakeTestClass(0x12);
constexpr CLSID CLSID_ReturnsNothing = MakeTestClass(0x13);
constexpr CLSID CLSID_Initialised = MakeTestClass(0x14);

// Adds nothing to CUnknown, which is enough here: each instance counts in
// CBaseObject::ObjectsActive(), and the tests read that count to find a leaked object.
class CTestObject : public CUnknown {
public:
    explicit CTestObject(LPUNKNOWN outer) : CUnknown("Test object", outer) {}
};

// Leaves the HRESULT untouched, so the caller's initial value decides the result; the tests expect
// S_OK.
CUnknown *CreateSucceeding(LPUNKNOWN outer, HRESULT *) { return new CTestObject(outer); }

// The object exists but its construction reported a failure.
CUnknown *CreateFailingWhenBuilt(LPUNKNOWN outer, HRESULT *phr)
{
    *phr = E_ACCESSDENIED;
    // An error and a live object come back together. The factory has to keep the error and also
    // dispose of the object, or the active count stays one too high.
    return new CTestObject(outer);
}

CUnknown *CreateFailingToAllocate(LPUNKNOWN, HRESULT *phr)
{
    *phr = E_ACCESSDENIED;
    // The code set here has to survive the null result: the test expects E_ACCESSDENIED, not
    // E_OUTOFMEMORY.
    return nullptr;
}

// With neither an object nor an error code, the factory has to supply the failure itself, which
// the test expects to be E_OUTOFMEMORY.
CUnknown *CreateNothing(LPUNKNOWN, HRESULT *) { return nullptr; }

std::vector<std::pair<BOOL, const CLSID *>> initCalls;

void RecordInit(BOOL loading, const CLSID *clsid) { initCalls.emplace_back(loading, clsid); }

}  // namespace

// A const at namespace scope has internal linkage by default, so extern is needed for the base
// classes to link to this table. It stands outside the unnamed namespace for the same reason.
extern const CFactoryTemplate g_Templates[] = {
    {L"Succeeds", &CLSID_Succeeds, CreateSucceeding, nullptr, nullptr},
    {L"Fails when built", &CLSID_FailsWhenBuilt, CreateFailingWhenBuilt, nullptr, nullptr},
    {L"Fails to allocate", &CLSID_FailsToAllocate, CreateFailingToAllocate, nullptr, nullptr},
    {L"Returns nothing", &CLSID_ReturnsNothing, CreateNothing, nullptr, nullptr},
    {L"Initialised", &CLSID_Initialised, CreateSucceeding, RecordInit, nullptr},
};
extern const int g_cTemplates = static_cast<int>(std::size(g_Templates));
extern const CModuleClassObjects *const g_pModuleClassObjects = nullptr;

namespace {

struct Creation {
    const char *name;
    const CLSID *clsid;
    HRESULT expected;
};

class Creations : public ::testing::TestWithParam<Creation> {};

// The counts are compared with the value at the start, so objects alive elsewhere do not matter. A
// success goes from before to before + 1 with the factory, to before + 2 with the object, then
// back down as each is released.
TEST_P(Creations, ReportTheCreationsResultAndLeaveNoObjectOnFailure)
{
    const LONG before = CBaseObject::ObjectsActive();
    IClassFactory *factory = nullptr;
    ASSERT_EQ(S_OK, DllGetClassObject(*GetParam().clsid, IID_IClassFactory, reinterpret_cast<void **>(&factory)));
    // Starts as a non-null pointer so that the null check after a failure proves CreateInstance
    // cleared it.
    void *object = &object;
    const HRESULT hr = factory->CreateInstance(nullptr, IID_IUnknown, &object);
    EXPECT_EQ(GetParam().expected, hr);
    if (SUCCEEDED(hr)) {
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(before + 2, CBaseObject::ObjectsActive()) << "the factory and the object";
        static_cast<IUnknown *>(object)->Release();
    } else {
        EXPECT_EQ(nullptr, object);
    }
    EXPECT_EQ(before + 1, CBaseObject::ObjectsActive()) << "the factory alone";
    factory->Release();
    EXPECT_EQ(before, CBaseObject::ObjectsActive());
}

INSTANTIATE_TEST_SUITE_P(ModuleSupport, Creations,
                         ::testing::Values(Creation{"Succeeds", &CLSID_Succeeds, S_OK},
                                           Creation{"FailsWhenBuilt", &CLSID_FailsWhenBuilt, E_ACCESSDENIED},
                                           Creation{"FailsToAllocate", &CLSID_FailsToAllocate, E_ACCESSDENIED},
                                           Creation{"ReturnsNothing", &CLSID_ReturnsNothing, E_OUTOFMEMORY}),
                         [](const ::testing::TestParamInfo<Creation> &info) { return info.param.name; });

// The class is the last of five templates, so the search has to pass four that do not match.
TEST(ModuleSupport, ATemplateLaterInTheTableIsFound)
{
    IClassFactory *factory = nullptr;
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_Initialised, IID_IClassFactory, reinterpret_cast<void **>(&factory)));
    IUnknown *object = nullptr;
    EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void **>(&object)));
    if (object)
        object->Release();
    factory->Release();
}

TEST(ModuleSupport, EntryRecordsTheModuleAndCallsTheInitRoutines)
{
    HMODULE self = nullptr;
    // The address of any data in this program identifies its module. The reference count is left
    // unchanged, so there is no handle to free afterwards.
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCSTR>(&initCalls), &self));
    initCalls.clear();

    EXPECT_TRUE(DllEntryPoint(self, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(self, ModuleInstance());
    EXPECT_TRUE(DllEntryPoint(self, DLL_THREAD_ATTACH, nullptr));
    EXPECT_TRUE(DllEntryPoint(self, DLL_THREAD_DETACH, nullptr));
    EXPECT_TRUE(DllEntryPoint(self, DLL_PROCESS_DETACH, nullptr));

    // The two thread notifications add no entry, and the four templates with a null init routine
    // are passed over. The class ids compare as pointers, so the routine has to receive the very
    // address in the table.
    const std::vector<std::pair<BOOL, const CLSID *>> expected = {{TRUE, &CLSID_Initialised},
                                                                   {FALSE, &CLSID_Initialised}};
    EXPECT_EQ(expected, initCalls);
}

}  // namespace
