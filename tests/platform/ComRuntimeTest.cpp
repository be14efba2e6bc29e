// The COM runtime calls that registration and hosts make: initialisation per thread, the
// text form of a GUID, creation by class, the filter mapper's answers for a filter that is not
// registered (which registration takes for success), the kind of a thread's apartment, and the
// global interface table, through which the writer reaches a host's sink.
#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

// {6DE22A90-FCE0-4666-8AF6-F836622FF7CD}, with a last byte of its own: a class no one
// registers.
constexpr CLSID unregisteredClass = {0x6DE22A90, 0xFCE0, 0x4666, {0x8A, 0xF6, 0xF8, 0x36, 0x62, 0x2F, 0xF7, 0x01}};

// Runs the body on a thread of its own, which starts without COM.
template <typename Body>
void OnFreshThread(Body body)
{
    std::thread thread(body);
    thread.join();
}

TEST(ComRuntime, WritesAGuidInItsStandardForm)
{
    WCHAR text[39];
    EXPECT_EQ(StringFromGUID2(unregisteredClass, text, 39), 39);
    EXPECT_EQ(std::wstring(text), L"{6DE22A90-FCE0-4666-8AF6-F836622FF701}");
    EXPECT_EQ(StringFromGUID2(unregisteredClass, text, 38), 0) << "no room for the terminator";
}

TEST(ComRuntime, CountsInitialisationsOfOneKindPerThread)
{
    OnFreshThread([] {
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
        CoUninitialize();
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK) << "all undone: a new start";
        CoUninitialize();
    });
}

TEST(ComRuntime, CreatesNothingWithoutInitialisation)
{
    OnFreshThread([] {
        void *object = &object;
        EXPECT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2, &object),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(object, nullptr);
    });
}

TEST(ComRuntime, KnowsNoUnregisteredClass)
{
    OnFreshThread([] {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        void *object = &object;
        EXPECT_EQ(CoCreateInstance(unregisteredClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
                  REGDB_E_CLASSNOTREG);
        EXPECT_EQ(object, nullptr);
        CoUninitialize();
    });
}

TEST(ComRuntime, FilterMappersReportAFilterThatIsNotRegistered)
{
    OnFreshThread([] {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        const HRESULT notRegistered = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        IFilterMapper2 *mapper2 = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                   reinterpret_cast<void **>(&mapper2)),
                  S_OK);
        EXPECT_EQ(mapper2->UnregisterFilter(nullptr, nullptr, unregisteredClass), notRegistered);
        mapper2->Release();

        IFilterMapper *mapper = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper,
                                   reinterpret_cast<void **>(&mapper)),
                  S_OK);
        EXPECT_EQ(mapper->UnregisterFilter(unregisteredClass), notRegistered);
        mapper->Release();
        CoFreeUnusedLibraries();
        CoUninitialize();
    });
}

TEST(ComRuntime, TellsTheKindOfTheThreadsApartment)
{
    OnFreshThread([] {
        APTTYPE type = APTTYPE_MTA;
        APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
        EXPECT_EQ(CoGetApartmentType(&type, &qualifier), CO_E_NOTINITIALIZED);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(CoGetApartmentType(&type, &qualifier), S_OK);
        EXPECT_NE(type, APTTYPE_MTA) << "a single-threaded apartment (on Windows the first is the main one)";
        CoUninitialize();
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(CoGetApartmentType(&type, &qualifier), S_OK);
        EXPECT_EQ(type, APTTYPE_MTA);
        CoUninitialize();
    });
}

// An object that counts its references and never deletes itself.
class CountedObject : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        *ppv = riid == IID_IUnknown ? this : nullptr;
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }

    std::atomic<ULONG> references{1};
};

// Registered from one thread of the multithreaded apartment, the object comes back itself to
// another thread of that apartment; the table holds its references until the cookie is revoked.
TEST(ComRuntime, TheGlobalInterfaceTableGivesTheObjectBackInItsApartment)
{
    CountedObject object;
    OnFreshThread([&] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        IGlobalInterfaceTable *table = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGlobalInterfaceTable, reinterpret_cast<void **>(&table)),
                  S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(table->RegisterInterfaceInGlobal(&object, IID_IUnknown, &cookie), S_OK);
        EXPECT_GT(object.references.load(), 1u) << "the table holds the object";
        OnFreshThread([&] {
            ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
            IUnknown *back = nullptr;
            EXPECT_EQ(table->GetInterfaceFromGlobal(cookie, IID_IUnknown, reinterpret_cast<void **>(&back)), S_OK);
            EXPECT_EQ(back, static_cast<IUnknown *>(&object));
            if (back)
                back->Release();
            CoUninitialize();
        });
        EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), S_OK);
        IUnknown *gone = &object;
        EXPECT_EQ(table->GetInterfaceFromGlobal(cookie, IID_IUnknown, reinterpret_cast<void **>(&gone)), E_INVALIDARG);
        EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), E_INVALIDARG);
        table->Release();
        CoUninitialize();
    });
    EXPECT_EQ(object.references.load(), 1u) << "revoked: the table let go of it";
}

}  // namespace
