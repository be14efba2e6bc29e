// The writer object's identity: which interfaces it answers and from which object, its
// aggregation by an outer object, and its reference count down to its destruction.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestWriter.h"

namespace {

struct RouteRow {
    const char *name;
    const IID *iid;
    HRESULT expected;
};

std::ostream &operator<<(std::ostream &out, const RouteRow &row) { return out << row.name; }

const RouteRow kRoutes[] = {
    {"FileSinkFilter", &IID_IFileSinkFilter, S_OK},
    {"FileSinkFilter2", &IID_IFileSinkFilter2, S_OK},
    {"BaseFilter", &IID_IBaseFilter, S_OK},
    {"MediaFilter", &IID_IMediaFilter, S_OK},
    {"Persist", &IID_IPersist, S_OK},
    {"FilterMiscFlags", &IID_IAMFilterMiscFlags, S_OK},
    {"PersistStream", &IID_IPersistStream, S_OK},
    {"MediaPosition", &IID_IMediaPosition, S_OK},
    {"MediaSeeking", &IID_IMediaSeeking, S_OK},
    {"WavWriterControl", &IID_IWavWriterControl, S_OK},
    {"WavWriterConfig", &IID_IWavWriterConfig, S_OK},
    {"WavWriterConfig2", &IID_IWavWriterConfig2, S_OK},
    {"WavWriterConfig3", &IID_IWavWriterConfig3, S_OK},
    {"WavWriterInfo", &IID_IWavWriterInfo, S_OK},
    {"WavWriterStatus", &IID_IWavWriterStatus, S_OK},
    {"Unknown", &IID_IUnknown, S_OK},
    {"MovieSetup", &IID_IAMovieSetup, E_NOINTERFACE},
    {"Pin", &IID_IPin, E_NOINTERFACE},
    {"MemInputPin", &IID_IMemInputPin, E_NOINTERFACE},
    {"QualityControl", &IID_IQualityControl, E_NOINTERFACE},
    {"Dispatch", &IID_IDispatch, E_NOINTERFACE},
    {"WavWriterSink", &IID_IWavWriterSink, E_NOINTERFACE},
    {"ClassFactory", &IID_IClassFactory, E_NOINTERFACE},
    {"Stream", &IID_IStream, E_NOINTERFACE},
};

class RoutingTest : public testing::TestWithParam<RouteRow> {};

// Every interface handed out belongs to the writer's one identity and counts on its one
// reference count; every refused one leaves the out-pointer null.
TEST_P(RoutingTest, AnswersFromTheWritersIdentity)
{
    const RouteRow &row = GetParam();
    TestWriter writer;
    const ULONG held = writer.unknown->AddRef() - 1;
    writer.unknown->Release();
    void *answer = &writer; // anything but null
    ASSERT_EQ(writer.unknown->QueryInterface(*row.iid, &answer), row.expected);
    if (FAILED(row.expected)) {
        EXPECT_EQ(answer, nullptr);
        return;
    }
    ASSERT_NE(answer, nullptr);
    auto *found = static_cast<IUnknown *>(answer);
    ComPtr<IUnknown> identity = QueryAs<IUnknown>(found, IID_IUnknown);
    EXPECT_EQ(identity.Get(), writer.unknown.Get());
    identity.Reset();
    EXPECT_EQ(found->Release(), held); // the one reference added was the writer's
}

INSTANTIATE_TEST_SUITE_P(Interfaces, RoutingTest, testing::ValuesIn(kRoutes),
                         [](const testing::TestParamInfo<RouteRow> &info) { return std::string(info.param.name); });

TEST(Routing, NullOutPointer)
{
    TestWriter writer;
    EXPECT_EQ(writer.unknown->QueryInterface(IID_IFileSinkFilter, nullptr), E_POINTER);
}

// IBaseFilter, IMediaFilter and IPersist are one interface of the filter object, which asks
// the writer for everything else.
TEST(Routing, FilterInterfacesComeFromTheFilterAndDelegateBack)
{
    TestWriter writer;
    ComPtr<IMediaFilter> mediaFilter = QueryAs<IMediaFilter>(writer.unknown.Get(), IID_IMediaFilter);
    ComPtr<IPersist> persist = QueryAs<IPersist>(writer.unknown.Get(), IID_IPersist);
    EXPECT_EQ(static_cast<void *>(mediaFilter.Get()), static_cast<void *>(writer.filter.Get()));
    EXPECT_EQ(static_cast<void *>(persist.Get()), static_cast<void *>(writer.filter.Get()));

    ComPtr<IFileSinkFilter> viaFilter = QueryAs<IFileSinkFilter>(writer.filter.Get(), IID_IFileSinkFilter);
    EXPECT_EQ(viaFilter.Get(), writer.sink.Get());

    CLSID clsid = GUID_NULL;
    ASSERT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ZelvoWavWriter);
}

// The filter says it renders its stream, so a graph waits for its EC_COMPLETE; the flags come
// from the filter object, whose other interfaces they reach.
TEST(Routing, MiscFlagsComeFromTheFilterAndSayItRenders)
{
    TestWriter writer;
    ComPtr<IAMFilterMiscFlags> flags = QueryAs<IAMFilterMiscFlags>(writer.unknown.Get(), IID_IAMFilterMiscFlags);
    ASSERT_TRUE(flags);
    EXPECT_EQ(flags->GetMiscFlags(), static_cast<ULONG>(AM_FILTER_MISC_FLAGS_IS_RENDERER));
    ComPtr<IBaseFilter> filter = QueryAs<IBaseFilter>(flags.Get(), IID_IBaseFilter);
    EXPECT_EQ(filter.Get(), writer.filter.Get());
    ComPtr<IAMFilterMiscFlags> fromFilter = QueryAs<IAMFilterMiscFlags>(writer.filter.Get(), IID_IAMFilterMiscFlags);
    EXPECT_EQ(fromFilter.Get(), flags.Get());
}

// IFileSinkFilter2 extends the writer's IFileSinkFilter, IPersistStream the IPersist whose
// class it reports.
TEST(Routing, ExtendedInterfacesAreTheWritersOwn)
{
    TestWriter writer;
    ComPtr<IFileSinkFilter2> sink2 = QueryAs<IFileSinkFilter2>(writer.unknown.Get(), IID_IFileSinkFilter2);
    ASSERT_TRUE(sink2);
    EXPECT_EQ(static_cast<IFileSinkFilter *>(sink2.Get()), writer.sink.Get());
    ComPtr<IPersistStream> persist = QueryAs<IPersistStream>(writer.unknown.Get(), IID_IPersistStream);
    ASSERT_TRUE(persist);
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ZelvoWavWriter);
}

TEST(Routing, OnePassThroughServesBothSeekingInterfaces)
{
    TestWriter writer;
    ComPtr<IMediaSeeking> seeking = QueryAs<IMediaSeeking>(writer.unknown.Get(), IID_IMediaSeeking);
    ASSERT_TRUE(seeking);
    const LONG objectsWithPassThru = CBaseObject::ObjectsActive();
    ComPtr<IMediaPosition> position = QueryAs<IMediaPosition>(writer.unknown.Get(), IID_IMediaPosition);
    ASSERT_TRUE(position);
    EXPECT_EQ(CBaseObject::ObjectsActive(), objectsWithPassThru);
    ComPtr<IMediaSeeking> again = QueryAs<IMediaSeeking>(position.Get(), IID_IMediaSeeking);
    EXPECT_EQ(again.Get(), seeking.Get());
}

// Unconnected, the pass-through has no upstream pin to ask.
TEST(Routing, SeekingBeforeConnectionIsNotImplemented)
{
    TestWriter writer;
    ComPtr<IMediaSeeking> seeking = QueryAs<IMediaSeeking>(writer.unknown.Get(), IID_IMediaSeeking);
    ComPtr<IMediaPosition> position = QueryAs<IMediaPosition>(writer.unknown.Get(), IID_IMediaPosition);
    ASSERT_TRUE(seeking && position);
    DWORD flags = 0;
    GUID format = GUID_NULL;
    LONGLONG time = 0;
    double rate = 0;
    REFTIME reftime = 0;
    LONG answer = 0;
    const std::vector<std::function<HRESULT()>> calls = {
        [&] { return seeking->GetCapabilities(&flags); },
        [&] { return seeking->CheckCapabilities(&flags); },
        [&] { return seeking->IsFormatSupported(&TIME_FORMAT_MEDIA_TIME); },
        [&] { return seeking->QueryPreferredFormat(&format); },
        [&] { return seeking->GetTimeFormat(&format); },
        [&] { return seeking->IsUsingTimeFormat(&TIME_FORMAT_MEDIA_TIME); },
        [&] { return seeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME); },
        [&] { return seeking->GetDuration(&time); },
        [&] { return seeking->GetStopPosition(&time); },
        [&] { return seeking->GetCurrentPosition(&time); },
        [&] { return seeking->ConvertTimeFormat(&time, nullptr, 0, nullptr); },
        [&] { return seeking->SetPositions(&time, AM_SEEKING_AbsolutePositioning, &time, AM_SEEKING_NoPositioning); },
        [&] { return seeking->GetPositions(&time, &time); },
        [&] { return seeking->GetAvailable(&time, &time); },
        [&] { return seeking->SetRate(1.0); },
        [&] { return seeking->GetRate(&rate); },
        [&] { return seeking->GetPreroll(&time); },
        [&] { return position->get_Duration(&reftime); },
        [&] { return position->put_CurrentPosition(0); },
        [&] { return position->get_CurrentPosition(&reftime); },
        [&] { return position->get_StopTime(&reftime); },
        [&] { return position->put_StopTime(0); },
        [&] { return position->get_PrerollTime(&reftime); },
        [&] { return position->put_PrerollTime(0); },
        [&] { return position->put_Rate(1.0); },
        [&] { return position->get_Rate(&rate); },
        [&] { return position->CanSeekForward(&answer); },
        [&] { return position->CanSeekBackward(&answer); },
    };
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i](), E_NOTIMPL) << "call " << i;
}

// An object that aggregates the writer: it hands out the writer's interfaces as its own and
// counts every reference on itself (it lives on the test's stack).
class OuterObject : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        asked.push_back(riid);
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown *>(this);
            AddRef();
            return S_OK;
        }
        if (!inner) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return inner->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++references); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--references); }

    bool WasAsked(REFIID iid) const
    {
        for (const IID &each : asked)
            if (each == iid)
                return true;
        return false;
    }

    LONG references = 1;
    IUnknown *inner = nullptr; // the writer's non-delegating IUnknown, without a reference
    std::vector<IID> asked;
};

TEST(Aggregation, InterfacesDelegateToTheOuterObject)
{
    const LONG objectsBefore = CBaseObject::ObjectsActive();
    OuterObject outer;
    {
        TestWriter writer(&outer);
        outer.inner = writer.unknown.Get();
        // The filter, the sink, the control, the config and the pin each hold one on the outer.
        EXPECT_EQ(outer.references, 1 + 5);

        // The non-delegating IUnknown answers IUnknown with itself.
        ComPtr<IUnknown> same = QueryAs<IUnknown>(writer.unknown.Get(), IID_IUnknown);
        EXPECT_EQ(same.Get(), writer.unknown.Get());
        same.Reset();

        const std::vector<std::pair<IUnknown *, const IID *>> delegating = {
            {writer.sink.Get(), &IID_IWavWriterControl},
            {writer.control.Get(), &IID_IWavWriterConfig},
            {writer.config.Get(), &IID_IFileSinkFilter},
            {writer.filter.Get(), &IID_IMediaSeeking},
        };
        for (const auto &[object, iid] : delegating) {
            outer.asked.clear();
            const LONG before = outer.references;
            ComPtr<IUnknown> answer = QueryAs<IUnknown>(object, IID_IUnknown);
            EXPECT_EQ(answer.Get(), static_cast<IUnknown *>(&outer));
            EXPECT_EQ(outer.references, before + 1);
            answer.Reset();
            ComPtr<IUnknown> other = QueryAs<IUnknown>(object, *iid);
            EXPECT_TRUE(outer.WasAsked(*iid));
            EXPECT_TRUE(other);
        }
        // The pin is an object of its own, whose references count on the outer object.
        const LONG before = outer.references;
        writer.input->AddRef();
        EXPECT_EQ(outer.references, before + 1);
        writer.input->Release();
        writer.Reset();
        EXPECT_EQ(outer.references, 1);
    }
    outer.inner = nullptr;
    EXPECT_EQ(CBaseObject::ObjectsActive(), objectsBefore);
}

// Every reference leaving the writer, on any of its parts, counts on the writer: it goes with
// the last of them, not before, the module's count of objects back where it was.
TEST(ReferenceCount, TheLastReferenceOnAnyPartDestroysTheWriter)
{
    using Holder = std::function<ComPtr<IUnknown>(TestWriter &)>;
    const std::vector<std::pair<const char *, Holder>> lastHolders = {
        {"input pin", [](TestWriter &w) { return QueryAs<IUnknown>(w.input.Get(), IID_IMemInputPin); }},
        {"seeking", [](TestWriter &w) { return QueryAs<IUnknown>(w.unknown.Get(), IID_IMediaSeeking); }},
        {"position", [](TestWriter &w) { return QueryAs<IUnknown>(w.unknown.Get(), IID_IMediaPosition); }},
        {"filter", [](TestWriter &w) { return QueryAs<IUnknown>(w.unknown.Get(), IID_IPersist); }},
        {"pin enumeration", [](TestWriter &w) {
             ComPtr<IEnumPins> pins;
             w.filter->EnumPins(pins.Put());
             return QueryAs<IUnknown>(pins.Get(), IID_IEnumPins);
         }},
    };
    for (const auto &[name, hold] : lastHolders) {
        SCOPED_TRACE(name);
        const LONG objectsBefore = CBaseObject::ObjectsActive();
        TestWriter writer;
        ComPtr<IUnknown> last = hold(writer);
        ASSERT_TRUE(last);
        // The pass-through exists too; it holds no reference of its own on the writer.
        ComPtr<IUnknown> seeking = QueryAs<IUnknown>(writer.unknown.Get(), IID_IMediaSeeking);
        seeking.Reset();
        writer.Reset();
        EXPECT_GT(CBaseObject::ObjectsActive(), objectsBefore);
        last.Reset();
        EXPECT_EQ(CBaseObject::ObjectsActive(), objectsBefore);
    }
}

} // namespace
