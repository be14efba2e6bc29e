// The module's class factory as a host meets it: DllGetClassObject, IClassFactory and
// DllCanUnloadNow of the built module, loaded as a COM runtime loads it.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include "tests/module/ModuleTestSupport.h"
#include "tests/support/RecordingSink.h"
#include "WavWriterInterfaces.h"

#include <atomic>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives the built module through its entry points and checks result codes, out pointers and
// reference counts. The fixture loads the module and takes one factory reference before each of
// its tests, while the parameterized request test and the proxy/stub test load a module of their
// own. Many tests end by dropping what they hold and asking CanUnloadNow, which turns a leaked
// object or lock into a failure. The fixture's factory must be reset before such a question, since
// it alone keeps the answer at S_FALSE.
class ClassFactory : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module.Load());
        ASSERT_EQ(S_OK, module.GetClassObject(CLSID_ZelvoWavWriter, IID_IClassFactory, factory.PutVoid()));
        ASSERT_TRUE(factory);
    }

    LoadedModule module;
    // Declared after module, so it is destroyed first: the last Release runs while the module
    // member still exists.
    ComPtr<IClassFactory> factory;
};

// An outer object that aggregates the writer: it counts the references that reach it.
class OuterObject : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // Only IUnknown is answered, so a request passed on from the aggregated writer for any
        // other interface fails here.
        if (riid != IID_IUnknown)
            return E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    // Nothing is deleted at zero, because the tests keep this object on the stack and use the
    // count only as a measurement.
    STDMETHODIMP_(ULONG) Release() override { return --references; }

    // Starts at one for the test's own hold, so a count of 1 means that nobody else has a
    // reference.
    std::atomic<ULONG> references{1};
};

struct ClassObjectRequest {
    const char *what;
    const CLSID *clsid;
    const IID *iid;
    HRESULT expected;
};

class ClassObjectRequests : public ::testing::TestWithParam<ClassObjectRequest> {};

// The last row fixes the order of the checks: with both the class and the interface wrong the
// answer is E_NOINTERFACE, so the interface is judged before the class. CLASS_E_CLASSNOTAVAILABLE
// is expected only where the interface asked for is acceptable.
const ClassObjectRequest classObjectRequests[] = {
    {"the writer as IClassFactory", &CLSID_ZelvoWavWriter, &IID_IClassFactory, S_OK},
    {"the writer as IUnknown", &CLSID_ZelvoWavWriter, &IID_IUnknown, S_OK},
    {"another class", &CLSID_FilterGraph, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
    {"the null class", &CLSID_NULL, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
    {"the writer as IDispatch", &CLSID_ZelvoWavWriter, &IID_IDispatch, E_NOINTERFACE},
    {"the writer as IBaseFilter", &CLSID_ZelvoWavWriter, &IID_IBaseFilter, E_NOINTERFACE},
    {"another class as IDispatch", &CLSID_FilterGraph, &IID_IDispatch, E_NOINTERFACE},
};

TEST_P(ClassObjectRequests, AnswerAsTheirClassAndInterfaceSay)
{
    const ClassObjectRequest &request = GetParam();
    LoadedModule module;
    ASSERT_TRUE(module.Load());
    // A value the module must not leave behind on success and must not touch on E_NOINTERFACE.
    int untouched = 0;
    // A non-null starting value tells the outcomes apart: a pointer left alone still equals
    // &untouched, while one that was cleared is null.
    void *object = &untouched;
    const HRESULT hr = module.GetClassObject(*request.clsid, *request.iid, &object);
    EXPECT_EQ(request.expected, hr);
    if (hr == S_OK) {
        ASSERT_NE(&untouched, object);
        ASSERT_NE(nullptr, object);
        // Whatever was asked for, the object is a class factory.
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(S_OK, static_cast<IUnknown *>(object)->QueryInterface(IID_IClassFactory, factory.PutVoid()));
        // The pointer received as void must equal the factory seen as IUnknown, whether IUnknown
        // or IClassFactory was requested.
        EXPECT_EQ(object, static_cast<IUnknown *>(factory.Get()));
        // The raw pointer owns the reference that GetClassObject gave, so it is released by hand.
        // The ComPtr above drops its own at the end of this block, before the unload check.
        static_cast<IUnknown *>(object)->Release();
    } else if (hr == E_NOINTERFACE) {
        EXPECT_EQ(&untouched, object);
    }
    EXPECT_EQ(S_OK, module.CanUnloadNow()) << "the factory of a failed or released request is gone";
}

INSTANTIATE_TEST_SUITE_P(Module, ClassObjectRequests, ::testing::ValuesIn(classObjectRequests),
                         [](const ::testing::TestParamInfo<ClassObjectRequest> &info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so "the
                             // writer as IUnknown" becomes the_writer_as_IUnknown. The cast is
                             // needed because isalnum is undefined for negative char values.
                             for (const char *c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_F(ClassFactory, OffersIUnknownAndIClassFactoryOnly)
{
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(S_OK, factory->QueryInterface(IID_IUnknown, unknown.PutVoid()));
    EXPECT_EQ(static_cast<IUnknown *>(factory.Get()), unknown.Get());

    // The variable's own address serves as a non-null start, so the null found afterwards was
    // written by the call. This differs from DllGetClassObject, which is expected to leave the
    // pointer untouched on E_NOINTERFACE.
    void *other = &other;
    EXPECT_EQ(E_NOINTERFACE, factory->QueryInterface(IID_IDispatch, &other));
    EXPECT_EQ(nullptr, other);
    EXPECT_EQ(E_POINTER, factory->QueryInterface(IID_IUnknown, nullptr));
}

TEST_F(ClassFactory, CountsItsOwnReferences)
{
    // Exact numbers hold because the fixture owns the only reference: 1 becomes 2 and goes back to
    // 1. Another reference taken in SetUp would break both lines.
    EXPECT_EQ(2u, factory->AddRef());
    EXPECT_EQ(1u, factory->Release());
}

TEST_F(ClassFactory, CreatesTheWriterAsItsFilter)
{
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid()));
    ASSERT_TRUE(filter);
    // Starts as the null identifier, so a call that returned S_OK without writing anything would
    // fail the comparison.
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(S_OK, filter->GetClassID(&clsid));
    EXPECT_EQ(CLSID_ZelvoWavWriter, clsid);
}

TEST_F(ClassFactory, CreatesTheWriterAsItsOwnIUnknown)
{
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IUnknown, unknown.PutVoid()));
    ASSERT_TRUE(unknown);
    // The identity of the object: every interface answers the same IUnknown.
    ComPtr<IFileSinkFilter> sink;
    ASSERT_EQ(S_OK, unknown->QueryInterface(IID_IFileSinkFilter, sink.PutVoid()));
    ComPtr<IUnknown> again;
    ASSERT_EQ(S_OK, sink->QueryInterface(IID_IUnknown, again.PutVoid()));
    EXPECT_EQ(unknown.Get(), again.Get());
}

struct LackingInterface {
    const char *name;
    const IID *iid;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in ::testing::Test a
// second time, next to the one inherited through ClassFactory.
class InterfacesTheWriterLacks : public ClassFactory, public ::testing::WithParamInterface<LackingInterface> {};

TEST_P(InterfacesTheWriterLacks, DestroyTheWriterBuiltForTheCall)
{
    void *object = &object;
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, *GetParam().iid, &object));
    EXPECT_EQ(nullptr, object);
    // With the factory gone, a writer that survived the refused call would be the only thing left
    // to hold the module, so S_OK below shows that it was destroyed.
    factory.Reset();
    EXPECT_EQ(S_OK, module.CanUnloadNow()) << "no writer is left alive";
}

INSTANTIATE_TEST_SUITE_P(Module, InterfacesTheWriterLacks,
                         ::testing::Values(LackingInterface{"IDispatch", &IID_IDispatch},
                                           LackingInterface{"IAMovieSetup", &IID_IAMovieSetup},
                                           LackingInterface{"IPin", &IID_IPin},
                                           LackingInterface{"IClassFactory", &IID_IClassFactory}),
                         [](const ::testing::TestParamInfo<LackingInterface> &info) { return info.param.name; });

TEST_F(ClassFactory, RefusesANullOutPointer)
{
    EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, IID_IBaseFilter, nullptr));
}

// COM allows an aggregated object to be created only through IUnknown, since the outer object
// needs the inner one's own IUnknown to control its lifetime. The refused call must also leave no
// reference on the outer object and no writer behind.
TEST_F(ClassFactory, AggregationAsksForIUnknownOnly)
{
    OuterObject outer;
    void *object = &object;
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(&outer, IID_IFileSinkFilter, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(1u, outer.references);
    factory.Reset();
    EXPECT_EQ(S_OK, module.CanUnloadNow());
}

TEST_F(ClassFactory, AggregatedWriterCountsOnTheOuterObject)
{
    OuterObject outer;
    // Declared after outer, so the writer is released while the outer object it points to still
    // exists.
    ComPtr<IUnknown> inner;
    ASSERT_EQ(S_OK, factory->CreateInstance(&outer, IID_IUnknown, inner.PutVoid()));
    ASSERT_TRUE(inner);
    // The count is taken after creation, not assumed to be 1, so the test depends only on the
    // change. If it reads 1, it must be 2 while sink lives and 1 again after the block.
    const ULONG before = outer.references;
    {
        ComPtr<IFileSinkFilter> sink;
        ASSERT_EQ(S_OK, inner->QueryInterface(IID_IFileSinkFilter, sink.PutVoid()));
        EXPECT_EQ(before + 1, outer.references);
    }
    EXPECT_EQ(before, outer.references);
}

TEST_F(ClassFactory, ModuleCannotUnloadWhileAFactoryLives)
{
    EXPECT_EQ(S_FALSE, module.CanUnloadNow());
    factory.Reset();
    EXPECT_EQ(S_OK, module.CanUnloadNow());
}

TEST_F(ClassFactory, ModuleCannotUnloadWhileAWriterLives)
{
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid()));
    factory.Reset();
    // The writer is now the only object left, so S_FALSE shows that it holds the module without
    // help from the factory.
    EXPECT_EQ(S_FALSE, module.CanUnloadNow());
    filter.Reset();
    EXPECT_EQ(S_OK, module.CanUnloadNow());
}

// Locks add up and outlive the factory they were made through. Two are taken, the factory is
// dropped, and each later unlock goes through a newly obtained factory, taking the count from 2 to
// 1 to 0. The factory is reset before every check because a live one would give S_FALSE by itself.
TEST_F(ClassFactory, ModuleCannotUnloadWhileTheServerIsLocked)
{
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    factory.Reset();
    EXPECT_EQ(S_FALSE, module.CanUnloadNow());

    ASSERT_EQ(S_OK, module.GetClassObject(CLSID_ZelvoWavWriter, IID_IClassFactory, factory.PutVoid()));
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    factory.Reset();
    EXPECT_EQ(S_FALSE, module.CanUnloadNow()) << "one lock is still held";

    ASSERT_EQ(S_OK, module.GetClassObject(CLSID_ZelvoWavWriter, IID_IClassFactory, factory.PutVoid()));
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    factory.Reset();
    EXPECT_EQ(S_OK, module.CanUnloadNow());
}

// Writers, factory references and server locks from several threads at once: the module's
// counts come back to nothing.
TEST_F(ClassFactory, CountsStayExactAcrossThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this] {
            for (int i = 0; i < 50; ++i) {
                factory->AddRef();
                factory->LockServer(TRUE);
                ComPtr<IBaseFilter> filter;
                // EXPECT rather than ASSERT matters here: ASSERT would return from the lambda on
                // failure and skip the unlock and the Release below, upsetting the counts under
                // test.
                EXPECT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid()));
                filter.Reset();
                factory->LockServer(FALSE);
                factory->Release();
            }
        });
    }
    // All threads must be joined before the factory is reset, as they share that pointer.
    // Destroying a thread that is still joinable would also end the process.
    for (std::thread &thread : threads)
        thread.join();
    factory.Reset();
    EXPECT_EQ(S_OK, module.CanUnloadNow());
}

#ifdef _WIN32
// {725FCC81-3007-4B3C-AA0E-FAC16B607CCA}, the class of the sink's proxy/stub.
constexpr CLSID kProxyStubClass = {0x725FCC81, 0x3007, 0x4B3C, {0xAA, 0x0E, 0xFA, 0xC1, 0x6B, 0x60, 0x7C, 0xCA}};

// The module serves the factory of its sink's proxy/stub, under that class alone; a stub it
// makes for a host's sink keeps the module loaded until it goes.
TEST(ProxyStub, TheModuleServesItsSinksProxyStubFactory)
{
    LoadedModule module;
    ASSERT_TRUE(module.Load());
    void *none = nullptr;
    EXPECT_EQ(E_NOINTERFACE, module.GetClassObject(IID_IWavWriterSink, IID_IPSFactoryBuffer, &none))
        << "an interface's identifier is no class of the module, whose classes have no IPSFactoryBuffer";
    EXPECT_EQ(nullptr, none);
    ComPtr<IPSFactoryBuffer> factory;
    ASSERT_EQ(S_OK, module.GetClassObject(kProxyStubClass, IID_IPSFactoryBuffer, factory.PutVoid()));
    // Lives outside the block below, so the stub lets go of the sink before the sink is destroyed.
    CRecordingSink sink;
    {
        ComPtr<IRpcStubBuffer> stub;
        ASSERT_EQ(S_OK, factory->CreateStub(IID_IWavWriterSink, &sink, stub.Put()));
        EXPECT_GT(sink.References(), 1) << "the stub holds the sink";
        // Drops the test's own hold on the factory, so that only the stub can account for the
        // S_FALSE that follows.
        factory.Reset();
        EXPECT_EQ(S_FALSE, module.CanUnloadNow()) << "the stub holds the module's factory";
    }
    EXPECT_EQ(1, sink.References());
    EXPECT_EQ(S_OK, module.CanUnloadNow()) << "the stub is gone";
}
#endif

}  // namespace
