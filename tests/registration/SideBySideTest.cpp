// A host of either architecture in a 64-bit prefix where both modules, x86 and x64, may be
// registered at once. The environment says what the registry should hold at this step:
// ZELVO_SERVER_X86 and ZELVO_SERVER_X64 name the module each architecture's view should
// register, or "none". The host reads both views (a 32-bit process and a 64-bit one see the
// same two), creates the writer through CoCreateInstance for its own architecture and
// marshals its interfaces to another apartment: the interface keys, which both
// architectures' registrations share, stay as long as either module is registered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <windows.h>
#include <dshow.h>

#include "owners/ComPtr.h"
#include "tests/module/ModuleTestSupport.h"
#include "tests/registration/MessageDispatch.h"
#include "tests/registration/ThreadRecordingSink.h"
#include "WavWriterInterfaces.h"

namespace {

// The proxy/stub's class, which each architecture's module serves in its own view, and the
// sink's interface key naming it, which the two share.
const char proxyStubServerKey[] = "CLSID\\{725FCC81-3007-4B3C-AA0E-FAC16B607CCA}\\InprocServer32";
const char sinkProxyStubKey[] = "Interface\\{7C5ECE6E-EA34-4D9B-8510-8D4FA1E8968E}\\ProxyStubClsid32";

// The writer's entry in the mapper's category of DirectShow filters.
const char filterInstanceKey[] =
    "CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\{6DE22A90-FCE0-4666-8AF6-F836622FF7CD}";

constexpr bool kX86Process = sizeof(void *) == 4;

struct View {
    const char *name;
    REGSAM flag;
    const char *expectedVariable;
};
const View kViews[] = {
    {"32-bit view", KEY_WOW64_32KEY, "ZELVO_SERVER_X86"},
    {"64-bit view", KEY_WOW64_64KEY, "ZELVO_SERVER_X64"},
};

// The module the step expects the variable's view to register; empty for "none".
std::string ExpectedServer(const char *variable)
{
    const char *value = std::getenv(variable);
    if (!value) {
        ADD_FAILURE() << variable << " is not set: run this host through the side-by-side steps of ctest";
        return "(unset)";
    }
    return std::string(value) == "none" ? std::string() : std::string(value);
}

TEST(SideBySide, EachRegistryViewRegistersItsOwnModuleOrNothing)
{
    for (const View &view : kViews) {
        SCOPED_TRACE(view.name);
        const std::string expected = ExpectedServer(view.expectedVariable);
        const std::optional<std::string> server = ReadRegistryString(writerServerKey, nullptr, view.flag);
        if (expected.empty()) {
            EXPECT_FALSE(RegistryKeyExists(writerClassKey, view.flag)) << "server " << server.value_or("(none)");
            EXPECT_FALSE(RegistryKeyExists(filterInstanceKey, view.flag));
            EXPECT_FALSE(RegistryKeyExists(pageClassKey, view.flag)) << "the property page goes with the writer";
            EXPECT_FALSE(RegistryKeyExists(proxyStubServerKey, view.flag));
            continue;
        }
        EXPECT_EQ(ComparablePath(expected),
                  ComparablePath(ReadRegistryString(proxyStubServerKey, nullptr, view.flag).value_or("(missing)")));
        EXPECT_EQ(ComparablePath(expected), ComparablePath(server.value_or("(missing)")));
        EXPECT_EQ("Both", ReadRegistryString(writerServerKey, "ThreadingModel", view.flag).value_or("(missing)"));
        EXPECT_EQ(ComparablePath(expected),
                  ComparablePath(ReadRegistryString(pageServerKey, nullptr, view.flag).value_or("(missing)")))
            << "the property page's server, beside the writer's";
        EXPECT_EQ("Zelvo Sa WAV Writer", ReadRegistryString(filterInstanceKey, "FriendlyName", view.flag).value_or("(missing)"));
    }
}

// The module whose image holds the object's table of methods.
std::string ModuleOfObject(IUnknown *object)
{
    const auto methods = *reinterpret_cast<const char *const *>(object);
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            methods, &module))
        return "(no module)";
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : "(no path)";
}

TEST(SideBySide, CoCreateInstanceLoadsThisArchitecturesModule)
{
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    ASSERT_EQ(kX86Process, wow64 != FALSE) << "an x86 host runs in WoW64 in a 64-bit prefix, an x64 host natively";

    const std::string expected = ExpectedServer(kX86Process ? "ZELVO_SERVER_X86" : "ZELVO_SERVER_X64");
    const CComApartment com;
    EXPECT_EQ(S_OK, com.Result());
    ComPtr<IBaseFilter> filter;
    const HRESULT hr =
        CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid());
    if (expected.empty()) {
        EXPECT_EQ(REGDB_E_CLASSNOTREG, hr);
        EXPECT_EQ(nullptr, filter.Get());
        return;
    }
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(ComparablePath(expected), ComparablePath(ModuleOfObject(filter.Get())));
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(S_OK, filter->GetClassID(&clsid));
    EXPECT_EQ(CLSID_ZelvoWavWriter, clsid);
    ComPtr<IWavWriterConfig> config;
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_IWavWriterConfig, config.PutVoid()));
    REFERENCE_TIME stop = 0;
    EXPECT_EQ(S_OK, config->SetStopTime(20'000'000));
    EXPECT_EQ(S_OK, config->GetStopTime(&stop));
    EXPECT_EQ(20'000'000, stop);
}

// The interfaces the platform marshals through the type library, with their keys.
struct MarshalledInterface {
    const char *name;
    const IID *iid;
    const char *key;
};
const MarshalledInterface kMarshalled[] = {
    {"IWavWriterConfig", &IID_IWavWriterConfig, "Interface\\{D92E6C95-482E-4327-9232-33A2A839177F}"},
    {"IWavWriterConfig2", &IID_IWavWriterConfig2, "Interface\\{A3FF2E11-DA83-4FC6-B5EB-02F6754B1406}"},
    {"IWavWriterConfig3", &IID_IWavWriterConfig3, "Interface\\{D4540B3B-764E-4D2B-8C82-0F229B60FC17}"},
    {"IWavWriterInfo", &IID_IWavWriterInfo, "Interface\\{C72A9C37-CDC0-40D7-B6B7-1E967714430F}"},
    {"IWavWriterStatus", &IID_IWavWriterStatus, "Interface\\{FDA69AFF-D511-4F1C-AC7F-CCE26B120B4F}"},
    {"IWavWriterControl", &IID_IWavWriterControl, "Interface\\{E0154938-E77C-48BB-8190-3BE4F7C2C8B0}"},
};

TEST(SideBySide, TheInterfaceKeysStayWhileEitherModuleIsRegistered)
{
    const bool anyRegistered = !ExpectedServer("ZELVO_SERVER_X86").empty() || !ExpectedServer("ZELVO_SERVER_X64").empty();
    for (const View &view : kViews) {
        for (const MarshalledInterface &marshalled : kMarshalled) {
            SCOPED_TRACE(std::string(view.name) + ", " + marshalled.name);
            EXPECT_EQ(anyRegistered, RegistryKeyExists(std::string(marshalled.key) + "\\ProxyStubClsid32", view.flag));
        }
        SCOPED_TRACE(std::string(view.name) + ", IWavWriterSink");
        EXPECT_EQ(anyRegistered ? "{725FCC81-3007-4B3C-AA0E-FAC16B607CCA}" : "(missing)",
                  ReadRegistryString(sinkProxyStubKey, nullptr, view.flag).value_or("(missing)"));
    }
}

// The writer made in this single-threaded apartment; a thread of the multithreaded apartment
// unmarshals each interface and calls it while this thread dispatches the calls.
TEST(SideBySide, ThisArchitecturesWriterMarshalsItsInterfaces)
{
    if (ExpectedServer(kX86Process ? "ZELVO_SERVER_X86" : "ZELVO_SERVER_X64").empty())
        GTEST_SKIP() << "this architecture's module is not registered at this step";
    const CComApartment com;
    EXPECT_EQ(S_OK, com.Result());
    ComPtr<IUnknown> writer;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, writer.PutVoid()));
    constexpr REFERENCE_TIME kStop = 30'000'000;
    for (const MarshalledInterface &marshalled : kMarshalled) {
        SCOPED_TRACE(marshalled.name);
        IStream *stream = nullptr;
        ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(*marshalled.iid, writer.Get(), &stream));
        HRESULT unmarshalled = E_FAIL, called = E_FAIL;
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(nullptr, done);
        std::thread other([&] {
            if (const CComApartment multithreaded(COINIT_MULTITHREADED); SUCCEEDED(multithreaded.Result())) {
                ComPtr<IUnknown> proxy;
                unmarshalled = CoGetInterfaceAndReleaseStream(stream, *marshalled.iid, proxy.PutVoid());
                if (SUCCEEDED(unmarshalled) && *marshalled.iid == IID_IWavWriterControl) {
                    LONGLONG position = -1;
                    called = static_cast<IWavWriterControl *>(static_cast<void *>(proxy.Get()))->GetPosition(&position);
                } else if (SUCCEEDED(unmarshalled) && *marshalled.iid == IID_IWavWriterInfo) {
                    called = static_cast<IWavWriterInfo *>(static_cast<void *>(proxy.Get()))->ClearBroadcastInfo();
                } else if (SUCCEEDED(unmarshalled) && *marshalled.iid == IID_IWavWriterStatus) {
                    HRESULT cause = E_UNEXPECTED;
                    called = static_cast<IWavWriterStatus *>(static_cast<void *>(proxy.Get()))->GetLastFileError(&cause);
                    if (SUCCEEDED(called) && cause != S_OK)
                        called = E_UNEXPECTED; // a new writer has no cause
                } else if (SUCCEEDED(unmarshalled)) { // IWavWriterConfig2 and 3 begin as IWavWriterConfig
                    called = static_cast<IWavWriterConfig *>(static_cast<void *>(proxy.Get()))->SetStopTime(kStop);
                }
            }
            SetEvent(done);
        });
        EXPECT_TRUE(DispatchUntil(done)) << "the other thread did not end";
        other.join();
        CloseHandle(done);
        EXPECT_EQ(S_OK, unmarshalled);
        EXPECT_EQ(S_OK, called);
    }
    ComPtr<IWavWriterConfig> config;
    ASSERT_EQ(S_OK, writer->QueryInterface(IID_IWavWriterConfig, config.PutVoid()));
    REFERENCE_TIME stop = 0;
    EXPECT_EQ(S_OK, config->GetStopTime(&stop));
    EXPECT_EQ(kStop, stop) << "the other apartment's calls reached the writer";
}

// A sink of this single-threaded apartment, marshalled through this architecture's
// proxy/stub: a thread of the multithreaded apartment writes to it through the proxy while
// this thread dispatches the call.
TEST(SideBySide, ThisArchitecturesModuleMarshalsAHostsSink)
{
    if (ExpectedServer(kX86Process ? "ZELVO_SERVER_X86" : "ZELVO_SERVER_X64").empty())
        GTEST_SKIP() << "this architecture's module is not registered at this step";
    const CComApartment com;
    EXPECT_EQ(S_OK, com.Result());
    const ComPtr<CThreadRecordingSink> sink = CThreadRecordingSink::Create();
    IStream *stream = nullptr;
    ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IWavWriterSink, sink.Get(), &stream));
    const BYTE bytes[] = {1, 2, 3, 5, 8, 13};
    HRESULT unmarshalled = E_FAIL, written = E_FAIL;
    Event done;
    std::thread other([&] {
        if (const CComApartment multithreaded(COINIT_MULTITHREADED); SUCCEEDED(multithreaded.Result())) {
            ComPtr<IWavWriterSink> proxy;
            unmarshalled = CoGetInterfaceAndReleaseStream(stream, IID_IWavWriterSink, proxy.PutVoid());
            LONG count = 0;
            if (SUCCEEDED(unmarshalled))
                written = proxy->Write(static_cast<LONG>(sizeof bytes), bytes, &count);
        }
        SetEvent(done.handle);
    });
    EXPECT_TRUE(DispatchUntil(done.handle)) << "the other thread did not end";
    other.join();
    EXPECT_EQ(S_OK, unmarshalled);
    EXPECT_EQ(S_OK, written);
    EXPECT_TRUE(sink->Bytes() == std::vector<BYTE>(bytes, bytes + sizeof bytes));
    EXPECT_EQ(std::vector<DWORD>{GetCurrentThreadId()}, sink->ThreadsOf("Write"));
}

}  // namespace
