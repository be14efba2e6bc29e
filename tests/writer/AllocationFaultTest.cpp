// The out-of-memory branches: every allocation that an operation of the writer makes is
// failed in turn (the stand-in's fault planner, so native only). Whichever fails, the
// operation answers as the platform's protocol says, hands out nothing, and leaves the
// writer as it was and usable; leaks show under the sanitizers' leak checker.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "standin/faults.h"

#include "baseclasses/MediaType.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSource.h"
#include "tests/support/TestWriter.h"

namespace {

struct Fixture {
    TempDir dir;
    CTestSource source;
    TestWriter writer;
    bool handedOut = false; // the operation gave the caller something (freed at once)
    ComPtr<IEnumPins> pins;  // enumerators to clone
    ComPtr<IEnumMediaTypes> types;

    std::wstring Name(const char *file) const { return Widen(dir.File(file)); }

    HRESULT Connect() { return source.Connect(writer.input.Get(), WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16)); }
    bool InputConnected()
    {
        ComPtr<IPin> other;
        return writer.input->ConnectedTo(other.Put()) == S_OK;
    }
    std::wstring FilterName()
    {
        FILTER_INFO info{};
        EXPECT_EQ(writer.filter->QueryFilterInfo(&info), S_OK);
        if (info.pGraph)
            info.pGraph->Release();
        return info.achName;
    }
    // GetCurFile's name, freed; empty for none.
    std::wstring CurrentName()
    {
        LPOLESTR name = nullptr;
        EXPECT_EQ(writer.sink->GetCurFile(&name, nullptr), S_OK);
        std::wstring copy = name ? name : L"";
        CoTaskMemFree(name);
        return copy;
    }
};

// A counted object for the pUnk of a media type.
class CCounted : public IUnknown {
public:
    LONG references = 1;
    STDMETHODIMP QueryInterface(REFIID, void **ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++references); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--references); }
};

struct AllocationRow {
    const char *name;
    std::function<void(Fixture &)> arrange;  // before the loop's counting, with every allocation granted
    std::function<HRESULT(Fixture &)> act;   // frees at once what it is handed, noting it in handedOut
    HRESULT success;                         // the answer with every allocation granted
    bool handsOut;                           // and then the caller is handed something
    HRESULT failure;                         // the answer when an allocation fails
    std::function<void(Fixture &, bool failed)> check; // the state afterwards, nothing failing any more
};

std::ostream &operator<<(std::ostream &out, const AllocationRow &row) { return out << row.name; }

void Nothing(Fixture &) {}

void NameA(Fixture &f) { ASSERT_EQ(f.writer.sink->SetFileName(f.Name("a.wav").c_str(), nullptr), S_OK); }

void Connected(Fixture &f)
{
    NameA(f);
    ASSERT_EQ(f.Connect(), S_OK);
}

void Enumerators(Fixture &f)
{
    ASSERT_EQ(f.writer.filter->EnumPins(f.pins.Put()), S_OK);
    ASSERT_EQ(f.writer.input->EnumMediaTypes(f.types.Put()), S_OK);
}

// Clones an enumerator, releasing the clone at once.
template <class Enumerator>
HRESULT CloneOf(Fixture &f, Enumerator *enumerator)
{
    Enumerator *clone = reinterpret_cast<Enumerator *>(&f); // not null, so that a missing reset shows
    const HRESULT hr = enumerator->Clone(&clone);
    f.handedOut = SUCCEEDED(hr) && clone != nullptr;
    if (FAILED(hr))
        EXPECT_EQ(clone, nullptr);
    else
        clone->Release();
    return hr;
}

// The media types below carry a format block and a counted pUnk.
const WAVEFORMATEX kFormat = WaveFormat(WAVE_FORMAT_PCM, 1, 8000, 8);

const AllocationRow kRows[] = {
    {"CreateInstance", Nothing,
     [](Fixture &f) {
         HRESULT hr = S_OK;
         std::unique_ptr<CUnknown> created(CWavWriter::CreateInstance(nullptr, &hr));
         // A writer returned with a failure is the factory's to delete: the holder does.
         f.handedOut = created && SUCCEEDED(hr);
         return hr;
     },
     S_OK, true, E_OUTOFMEMORY, [](Fixture &, bool) {}},
    {"SetFileName", NameA,
     [](Fixture &f) { return f.writer.sink->SetFileName(f.Name("b.wav").c_str(), nullptr); }, S_OK, false, E_OUTOFMEMORY,
     [](Fixture &f, bool failed) {
         // Without memory for the copy the writer keeps no name at all.
         EXPECT_EQ(f.CurrentName(), failed ? L"" : f.Name("b.wav"));
         EXPECT_EQ(f.writer.sink->SetFileName(f.Name("c.wav").c_str(), nullptr), S_OK);
         EXPECT_EQ(f.CurrentName(), f.Name("c.wav"));
     }},
    {"GetCurFile", NameA,
     [](Fixture &f) {
         LPOLESTR name = nullptr;
         AM_MEDIA_TYPE type;
         std::memset(&type, 0xA5, sizeof type);
         const HRESULT hr = f.writer.sink->GetCurFile(&name, &type);
         f.handedOut = name != nullptr;
         EXPECT_EQ(type.pbFormat, nullptr);
         EXPECT_EQ(type.pUnk, nullptr);
         CoTaskMemFree(name);
         return hr;
     },
     // The protocol: no memory for the copy is S_OK with no name.
     S_OK, true, S_OK, [](Fixture &f, bool) { EXPECT_EQ(f.CurrentName(), f.Name("a.wav")); }},
    {"CopyMediaType", Nothing,
     [](Fixture &f) {
         CCounted counted;
         TestMediaType source = TestMediaType::Wave(kFormat);
         AM_MEDIA_TYPE from = *source.Get();
         from.pUnk = &counted;
         AM_MEDIA_TYPE copy;
         std::memset(&copy, 0xA5, sizeof copy);
         const HRESULT hr = CopyMediaType(&copy, &from);
         f.handedOut = copy.pbFormat != nullptr || copy.pUnk != nullptr;
         if (SUCCEEDED(hr)) {
             EXPECT_EQ(copy.cbFormat, from.cbFormat);
             EXPECT_EQ(counted.references, 2);
             FreeMediaType(copy);
         } else {
             EXPECT_EQ(copy.cbFormat, 0u);
         }
         EXPECT_EQ(counted.references, 1) << "the copy's reference on pUnk is given back";
         return hr;
     },
     S_OK, true, E_OUTOFMEMORY, [](Fixture &, bool) {}},
    {"Connect", NameA, [](Fixture &f) { return f.Connect(); }, S_OK, false, E_OUTOFMEMORY,
     [](Fixture &f, bool failed) {
         EXPECT_EQ(f.InputConnected(), !failed);
         if (failed) {
             EXPECT_EQ(f.Connect(), S_OK) << "a failed connection leaves the pin free to connect";
         }
         EXPECT_TRUE(f.InputConnected());
     }},
    {"ConnectionMediaType", Connected,
     [](Fixture &f) {
         AM_MEDIA_TYPE type;
         std::memset(&type, 0xA5, sizeof type);
         const HRESULT hr = f.writer.input->ConnectionMediaType(&type);
         f.handedOut = SUCCEEDED(hr) && type.pbFormat != nullptr;
         if (FAILED(hr)) {
             EXPECT_EQ(type.pbFormat, nullptr);
             EXPECT_EQ(type.cbFormat, 0u);
             EXPECT_EQ(type.pUnk, nullptr);
         } else {
             FreeMediaType(type);
         }
         return hr;
     },
     S_OK, true, E_OUTOFMEMORY, [](Fixture &f, bool) { EXPECT_TRUE(f.InputConnected()); }},
    {"QueryId", Nothing,
     [](Fixture &f) {
         LPWSTR id = reinterpret_cast<LPWSTR>(&f); // not null, so that a missing reset shows
         const HRESULT hr = f.writer.input->QueryId(&id);
         f.handedOut = SUCCEEDED(hr) && id != nullptr;
         if (FAILED(hr))
             EXPECT_EQ(id, nullptr);
         else
             CoTaskMemFree(id);
         return hr;
     },
     S_OK, true, E_OUTOFMEMORY, [](Fixture &, bool) {}},
    {"EnumMediaTypes", Nothing,
     [](Fixture &f) {
         IEnumMediaTypes *types = reinterpret_cast<IEnumMediaTypes *>(&f);
         const HRESULT hr = f.writer.input->EnumMediaTypes(&types);
         f.handedOut = SUCCEEDED(hr) && types != nullptr;
         if (FAILED(hr))
             EXPECT_EQ(types, nullptr);
         else
             types->Release();
         return hr;
     },
     S_OK, true, E_OUTOFMEMORY, [](Fixture &, bool) {}},
    {"EnumPins", Nothing,
     [](Fixture &f) {
         IEnumPins *pins = reinterpret_cast<IEnumPins *>(&f);
         const HRESULT hr = f.writer.filter->EnumPins(&pins);
         f.handedOut = SUCCEEDED(hr) && pins != nullptr;
         if (FAILED(hr))
             EXPECT_EQ(pins, nullptr);
         else
             pins->Release();
         return hr;
     },
     S_OK, true, E_OUTOFMEMORY, [](Fixture &, bool) {}},
    {"JoinFilterGraph", Nothing, [](Fixture &f) { return f.writer.filter->JoinFilterGraph(nullptr, L"Writer"); },
     S_OK, false, E_OUTOFMEMORY,
     [](Fixture &f, bool failed) { EXPECT_EQ(f.FilterName(), failed ? L"" : L"Writer") << "a failed join changes nothing"; }},
    {"EnumPinsClone", Enumerators, [](Fixture &f) { return CloneOf(f, f.pins.Get()); }, S_OK, true, E_OUTOFMEMORY,
     [](Fixture &, bool) {}},
    {"EnumMediaTypesClone", Enumerators, [](Fixture &f) { return CloneOf(f, f.types.Get()); }, S_OK, true,
     E_OUTOFMEMORY, [](Fixture &, bool) {}},
    {"SeekingInterface", Nothing,
     [](Fixture &f) {
         IMediaSeeking *seeking = reinterpret_cast<IMediaSeeking *>(&f);
         const HRESULT hr = f.writer.unknown->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void **>(&seeking));
         f.handedOut = SUCCEEDED(hr) && seeking != nullptr;
         if (FAILED(hr))
             EXPECT_EQ(seeking, nullptr);
         else
             seeking->Release();
         return hr;
     },
     S_OK, true, E_OUTOFMEMORY,
     [](Fixture &f, bool) {
         EXPECT_TRUE(QueryAs<IMediaSeeking>(f.writer.unknown.Get(), IID_IMediaSeeking)) << "a later request succeeds";
     }},
};

class AllocationFaultTest : public testing::TestWithParam<AllocationRow> {
protected:
    ~AllocationFaultTest() override { standin::ClearFaults(); }
};

TEST_P(AllocationFaultTest, EveryFailedAllocationIsReported)
{
    const AllocationRow &row = GetParam();
    int allocations = 0;
    {
        Fixture clean;
        row.arrange(clean);
        ASSERT_FALSE(HasFatalFailure());
        standin::ClearFaults();
        const HRESULT hr = row.act(clean);
        allocations = standin::CallCount(standin::Call::Allocation);
        ASSERT_EQ(hr, row.success);
        EXPECT_EQ(clean.handedOut, row.handsOut);
        row.check(clean, false);
    }
    ASSERT_GT(allocations, 0) << "the operation allocates";
    for (int nth = 1; nth <= allocations; ++nth) {
        SCOPED_TRACE("failing allocation " + std::to_string(nth) + " of " + std::to_string(allocations));
        Fixture f;
        row.arrange(f);
        ASSERT_FALSE(HasFatalFailure());
        standin::ClearFaults();
        standin::FailNthCall(standin::Call::Allocation, nth);
        const HRESULT hr = row.act(f);
        standin::ClearFaults();
        EXPECT_EQ(hr, row.failure);
        EXPECT_FALSE(f.handedOut) << "nothing is handed out";
        row.check(f, true);
    }
}

INSTANTIATE_TEST_SUITE_P(Writer, AllocationFaultTest, testing::ValuesIn(kRows), testing::PrintToStringParamName());

} // namespace

#endif
