// The type library that registration adds: through it the platform marshals the writer's
// IWavWriterConfig and IWavWriterControl between apartments (a host's other threads, a .NET
// host's apartments), and unregistration leaves none of its keys behind. Run with the
// Registered.* and Unregistered.* steps of the regsvr32 sequence.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <windows.h>
#include <dshow.h>

#include "ComPtr.h"
#include "ModuleTestSupport.h"
#include "WavWriterInterfaces.h"

namespace {

const char typeLibraryKey[] = "TypeLib\\{5C3E2A44-8B1F-4D57-9E0B-2F6A7D41C8E3}";
const char configInterfaceKey[] = "Interface\\{D92E6C95-482E-4327-9232-33A2A839177F}";
const char controlInterfaceKey[] = "Interface\\{E0154938-E77C-48BB-8190-3BE4F7C2C8B0}";
const char sinkInterfaceKey[] = "Interface\\{7C5ECE6E-EA34-4D9B-8510-8D4FA1E8968E}";

// An event handle, closed by the owner.
struct Event {
    HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Event() = default;
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;
    ~Event() { CloseHandle(handle); }
};

// What the other apartment did with the two marshalled interfaces.
struct OtherSide {
    HRESULT unmarshalConfig = E_FAIL, unmarshalControl = E_FAIL;
    void *configProxy = nullptr, *controlProxy = nullptr; // compared only, never called here
    HRESULT setStart = E_FAIL, getStop = E_FAIL, getPosition = E_FAIL;
    REFERENCE_TIME stop = 0;
    LONGLONG position = -1;
};

TEST(Registered, TypeLibraryAndInterfacesAreRegistered)
{
    EXPECT_TRUE(RegistryKeyExists(typeLibraryKey));
    EXPECT_TRUE(RegistryKeyExists(std::string(configInterfaceKey) + "\\ProxyStubClsid32"));
    EXPECT_TRUE(RegistryKeyExists(std::string(controlInterfaceKey) + "\\ProxyStubClsid32"));
}

// The writer lives in this single-threaded apartment; a thread of the multithreaded apartment
// gets both interfaces through the platform's marshalling and calls them, while this thread
// dispatches the calls to the writer.
TEST(Registered, BothInterfacesMarshalAcrossApartments)
{
    ComApartment com;
    ComPtr<IWavWriterConfig> config;
    ComPtr<IWavWriterControl> control;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IWavWriterConfig,
                                     config.PutVoid()));
    ASSERT_EQ(S_OK, config->QueryInterface(IID_IWavWriterControl, control.PutVoid()));
    const REFERENCE_TIME stop = 98765000, start = 4321000;
    ASSERT_EQ(S_OK, config->SetStopTime(stop));

    IStream *configStream = nullptr, *controlStream = nullptr;
    ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IWavWriterConfig, config.Get(), &configStream));
    ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IWavWriterControl, control.Get(), &controlStream));

    Event done;
    OtherSide other;
    std::thread thread([&] {
        if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
            ComPtr<IWavWriterConfig> remoteConfig;
            ComPtr<IWavWriterControl> remoteControl;
            other.unmarshalConfig = CoGetInterfaceAndReleaseStream(configStream, IID_IWavWriterConfig, remoteConfig.PutVoid());
            other.unmarshalControl =
                CoGetInterfaceAndReleaseStream(controlStream, IID_IWavWriterControl, remoteControl.PutVoid());
            if (remoteConfig.Get()) {
                other.configProxy = remoteConfig.Get();
                other.setStart = remoteConfig->SetStartTime(start);
                other.getStop = remoteConfig->GetStopTime(&other.stop);
            }
            if (remoteControl.Get()) {
                other.controlProxy = remoteControl.Get();
                other.getPosition = remoteControl->GetPosition(&other.position);
            }
            remoteConfig.Reset();
            remoteControl.Reset();
            CoUninitialize();
        }
        SetEvent(done.handle);
    });
    // Dispatch until the other thread is done (a safety limit against a hang).
    const DWORD limit = GetTickCount() + 60000;
    while (MsgWaitForMultipleObjects(1, &done.handle, FALSE, 1000, QS_ALLINPUT) != WAIT_OBJECT_0 &&
           GetTickCount() < limit) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    thread.join();

    EXPECT_EQ(S_OK, other.unmarshalConfig);
    EXPECT_EQ(S_OK, other.unmarshalControl);
    EXPECT_NE(static_cast<void *>(config.Get()), other.configProxy) << "a proxy, not the writer itself";
    EXPECT_NE(static_cast<void *>(control.Get()), other.controlProxy) << "a proxy, not the writer itself";
    EXPECT_EQ(S_OK, other.setStart);
    EXPECT_EQ(S_OK, other.getStop);
    EXPECT_EQ(stop, other.stop);
    EXPECT_EQ(S_OK, other.getPosition);
    EXPECT_EQ(0, other.position);
    REFERENCE_TIME startHere = 0;
    EXPECT_EQ(S_OK, config->GetStartTime(&startHere));
    EXPECT_EQ(start, startHere) << "the other apartment's call reached the writer";
}

TEST(Unregistered, NothingOfTheTypeLibraryIsLeft)
{
    EXPECT_FALSE(RegistryKeyExists(typeLibraryKey));
    EXPECT_FALSE(RegistryKeyExists(configInterfaceKey));
    EXPECT_FALSE(RegistryKeyExists(controlInterfaceKey));
    EXPECT_FALSE(RegistryKeyExists(sinkInterfaceKey));
}

}  // namespace
