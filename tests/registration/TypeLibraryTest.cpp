// The type library that registration adds: through it the platform marshals the writer's
// IWavWriterConfig, IWavWriterConfig2, IWavWriterConfig3, IWavWriterControl, IWavWriterInfo and
// IWavWriterStatus between apartments (a host's other threads, a .NET host's apartments), and unregistration leaves none of its keys behind. Run with the
// Registered.* and Unregistered.* steps of the regsvr32 sequence.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <windows.h>
#include <dshow.h>

#include "owners/Bstr.h"
#include "owners/ComPtr.h"
#include "tests/module/ModuleTestSupport.h"
#include "tests/registration/MessageDispatch.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMedia.h"
#include "tests/support/TestSource.h"
#include "WavWriterInterfaces.h"

namespace {

// Each path is used by the registered test, the unregistered test or both, so a key found after
// registration is the same one that has to be gone after unregistration.
const char typeLibraryKey[] = "TypeLib\\{5C3E2A44-8B1F-4D57-9E0B-2F6A7D41C8E3}";
const char configInterfaceKey[] = "Interface\\{D92E6C95-482E-4327-9232-33A2A839177F}";
const char controlInterfaceKey[] = "Interface\\{E0154938-E77C-48BB-8190-3BE4F7C2C8B0}";
// Checked only for absence, after unregistration; the registration test does not look for this
// key.
const char sinkInterfaceKey[] = "Interface\\{7C5ECE6E-EA34-4D9B-8510-8D4FA1E8968E}";
const char config2InterfaceKey[] = "Interface\\{A3FF2E11-DA83-4FC6-B5EB-02F6754B1406}";
const char config3InterfaceKey[] = "Interface\\{D4540B3B-764E-4D2B-8C82-0F229B60FC17}";
const char infoInterfaceKey[] = "Interface\\{C72A9C37-CDC0-40D7-B6B7-1E967714430F}";
const char statusInterfaceKey[] = "Interface\\{FDA69AFF-D511-4F1C-AC7F-CCE26B120B4F}";

// An event handle, closed by the owner.
struct Event {
    // Manual reset and not signalled at first: once set it stays set, so a thread that finishes
    // before the wait begins is still noticed.
    HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Event() = default;
    // A copy would close the same handle a second time.
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;
    ~Event() { CloseHandle(handle); }
};

// What the other apartment did with the four marshalled interfaces.
struct OtherSide {
    // Each result starts as the opposite of what the test expects: E_FAIL where S_OK is due, S_OK
    // where a refusal is due. A call that was never made therefore fails its check instead of
    // passing unnoticed.
    HRESULT unmarshalConfig = E_FAIL, unmarshalControl = E_FAIL, unmarshalConfig2 = E_FAIL, unmarshalConfig3 = E_FAIL;
    // The proxies are released before the thread ends, so afterwards these are bare addresses that
    // must not be dereferenced.
    void *configProxy = nullptr, *controlProxy = nullptr, *config2Proxy = nullptr, *config3Proxy = nullptr; // compared only
    HRESULT setStart = E_FAIL, getStop = E_FAIL, getPosition = E_FAIL;
    HRESULT setMode = E_FAIL, setBadMode = S_OK, getMode = E_FAIL, getStopThroughConfig2 = E_FAIL;
    REFERENCE_TIME stop = 0, stopThroughConfig2 = 0;
    // Starts at -1 because the expected position is 0, which an untouched zero would imitate.
    LONGLONG position = -1;
    LONG mode = -1;
    HRESULT setLayout = E_FAIL, setBadLayout = S_OK, getLayout = E_FAIL, setFlush = E_FAIL, setBadFlush = S_OK,
            getFlush = E_FAIL, getModeThroughConfig3 = E_FAIL;
    LONG layout = -1, flush = -1, modeThroughConfig3 = -1;
};

// ProxyStubClsid32 is the subkey COM reads to find the marshaller of an interface, so the test
// asks for it and not just for the interface's own key.
TEST(Registered, TypeLibraryAndInterfacesAreRegistered)
{
    EXPECT_TRUE(RegistryKeyExists(typeLibraryKey));
    EXPECT_TRUE(RegistryKeyExists(std::string(configInterfaceKey) + "\\ProxyStubClsid32"));
    EXPECT_TRUE(RegistryKeyExists(std::string(controlInterfaceKey) + "\\ProxyStubClsid32"));
    EXPECT_TRUE(RegistryKeyExists(std::string(config2InterfaceKey) + "\\ProxyStubClsid32"));
    EXPECT_TRUE(RegistryKeyExists(std::string(config3InterfaceKey) + "\\ProxyStubClsid32"));
    EXPECT_TRUE(RegistryKeyExists(std::string(infoInterfaceKey) + "\\ProxyStubClsid32"));
    EXPECT_TRUE(RegistryKeyExists(std::string(statusInterfaceKey) + "\\ProxyStubClsid32"));
}

// The writer lives in this single-threaded apartment; a thread of the multithreaded apartment
// gets the four interfaces through the platform's marshalling and calls them, while this thread
// dispatches the calls to the writer.
TEST(Registered, TheInterfacesMarshalAcrossApartments)
{
    // Declared before the interface pointers and so destroyed after them: they have to be released
    // while this thread's apartment still exists.
    const CComApartment com;
    EXPECT_EQ(S_OK, com.Result());
    ComPtr<IWavWriterConfig> config;
    ComPtr<IWavWriterControl> control;
    ComPtr<IWavWriterConfig2> config2;
    ComPtr<IWavWriterConfig3> config3;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IWavWriterConfig,
                                     config.PutVoid()));
    ASSERT_EQ(S_OK, config->QueryInterface(IID_IWavWriterControl, control.PutVoid()));
    ASSERT_EQ(S_OK, config->QueryInterface(IID_IWavWriterConfig2, config2.PutVoid()));
    ASSERT_EQ(S_OK, config->QueryInterface(IID_IWavWriterConfig3, config3.PutVoid()));
    // In units of 100 ns: the stop is 9.8765 s, the start 0.4321 s. The stop is set here and read
    // by the other thread, the start is set there and read here, so values are checked in both
    // directions.
    const REFERENCE_TIME stop = 98765000, start = 4321000;
    ASSERT_EQ(S_OK, config->SetStopTime(stop));

    // Raw pointers, because CoGetInterfaceAndReleaseStream in the other thread takes over each
    // stream and releases it. Marshalling has to happen on this thread, whose apartment the
    // pointers belong to.
    IStream *configStream = nullptr, *controlStream = nullptr, *config2Stream = nullptr, *config3Stream = nullptr;
    ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IWavWriterConfig, config.Get(), &configStream));
    ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IWavWriterControl, control.Get(), &controlStream));
    ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IWavWriterConfig2, config2.Get(), &config2Stream));
    ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IWavWriterConfig3, config3.Get(), &config3Stream));

    Event done;
    // The thread writes here by reference, so this has to outlive it; the join below ensures that.
    OtherSide other;
    std::thread thread([&] {
        // The apartment lives as long as the if statement, and the remote pointers inside the
        // block are released before it closes. If it cannot be entered, the results keep their
        // failing start values.
        if (const CComApartment multithreaded(COINIT_MULTITHREADED); SUCCEEDED(multithreaded.Result())) {
            ComPtr<IWavWriterConfig> remoteConfig;
            ComPtr<IWavWriterControl> remoteControl;
            ComPtr<IWavWriterConfig2> remoteConfig2;
            ComPtr<IWavWriterConfig3> remoteConfig3;
            other.unmarshalConfig3 =
                CoGetInterfaceAndReleaseStream(config3Stream, IID_IWavWriterConfig3, remoteConfig3.PutVoid());
            other.unmarshalConfig2 =
                CoGetInterfaceAndReleaseStream(config2Stream, IID_IWavWriterConfig2, remoteConfig2.PutVoid());
            other.unmarshalConfig = CoGetInterfaceAndReleaseStream(configStream, IID_IWavWriterConfig, remoteConfig.PutVoid());
            other.unmarshalControl =
                CoGetInterfaceAndReleaseStream(controlStream, IID_IWavWriterControl, remoteControl.PutVoid());
            // The pointer is null when unmarshalling failed; the calls are then skipped and their
            // start values report it.
            if (remoteConfig.Get()) {
                other.configProxy = remoteConfig.Get();
                // The call blocks this thread until the writer's thread dispatches it.
                other.setStart = remoteConfig->SetStartTime(start);
                other.getStop = remoteConfig->GetStopTime(&other.stop);
            }
            if (remoteControl.Get()) {
                other.controlProxy = remoteControl.Get();
                other.getPosition = remoteControl->GetPosition(&other.position);
            }
            if (remoteConfig2.Get()) {
                other.config2Proxy = remoteConfig2.Get();
                // The refused value goes first, so the mode read afterwards is the one the
                // accepted call set.
                other.setBadMode = remoteConfig2->SetLargeFileMode(5);
                other.setMode = remoteConfig2->SetLargeFileMode(ZELVO_LARGE_FILE_RF64);
                other.getMode = remoteConfig2->GetLargeFileMode(&other.mode);
                // A method of IWavWriterConfig called through the derived interface's proxy; it
                // has to return the 98765000 set in the writer's apartment.
                other.getStopThroughConfig2 = remoteConfig2->GetStopTime(&other.stopThroughConfig2);
            }
            if (remoteConfig3.Get()) {
                other.config3Proxy = remoteConfig3.Get();
                other.setBadLayout = remoteConfig3->SetHeaderLayout(2);
                other.setLayout = remoteConfig3->SetHeaderLayout(ZELVO_HEADER_LAYOUT_STREAM);
                other.getLayout = remoteConfig3->GetHeaderLayout(&other.layout);
                other.setBadFlush = remoteConfig3->SetFlushMode(-1);
                other.setFlush = remoteConfig3->SetFlushMode(ZELVO_FLUSH_DURABLE);
                other.getFlush = remoteConfig3->GetFlushMode(&other.flush);
                // Reads the mode that the block above set through IWavWriterConfig2, so it depends
                // on that block having run first.
                other.getModeThroughConfig3 = remoteConfig3->GetLargeFileMode(&other.modeThroughConfig3);
            }
        }
        // Outside the if, so the waiting thread is woken even when the apartment could not be
        // entered. It comes after the proxies' release, because releasing them can still need the
        // writer's thread to dispatch.
        SetEvent(done.handle);
    });
    // A single-threaded apartment runs incoming calls only while its thread dispatches messages,
    // so joining at once would deadlock. This is an EXPECT because returning early would destroy a
    // joinable std::thread, which terminates the process.
    EXPECT_TRUE(DispatchUntil(done.handle)) << "the other thread did not end";
    thread.join();

    EXPECT_EQ(S_OK, other.unmarshalConfig);
    EXPECT_EQ(S_OK, other.unmarshalControl);
    // Within one apartment COM would hand back the pointer itself. A different address shows that
    // the calls really went through marshalling.
    EXPECT_NE(static_cast<void *>(config.Get()), other.configProxy) << "a proxy, not the writer itself";
    EXPECT_NE(static_cast<void *>(control.Get()), other.controlProxy) << "a proxy, not the writer itself";
    EXPECT_EQ(S_OK, other.setStart);
    EXPECT_EQ(S_OK, other.getStop);
    EXPECT_EQ(stop, other.stop);
    EXPECT_EQ(S_OK, other.getPosition);
    // Nothing has been streamed to this writer, so its position is still 0.
    EXPECT_EQ(0, other.position);
    EXPECT_EQ(S_OK, other.unmarshalConfig2);
    EXPECT_NE(static_cast<void *>(config2.Get()), other.config2Proxy) << "a proxy, not the writer itself";
    // The writer's own refusal has to arrive unchanged, not as an RPC error.
    EXPECT_EQ(E_INVALIDARG, other.setBadMode);
    EXPECT_EQ(S_OK, other.setMode);
    EXPECT_EQ(S_OK, other.getMode);
    EXPECT_EQ(ZELVO_LARGE_FILE_RF64, other.mode);
    EXPECT_EQ(S_OK, other.getStopThroughConfig2) << "the inherited methods marshal too";
    EXPECT_EQ(stop, other.stopThroughConfig2);
    EXPECT_EQ(S_OK, other.unmarshalConfig3);
    EXPECT_NE(static_cast<void *>(config3.Get()), other.config3Proxy) << "a proxy, not the writer itself";
    EXPECT_EQ(E_INVALIDARG, other.setBadLayout);
    EXPECT_EQ(S_OK, other.setLayout);
    EXPECT_EQ(S_OK, other.getLayout);
    EXPECT_EQ(ZELVO_HEADER_LAYOUT_STREAM, other.layout);
    EXPECT_EQ(E_INVALIDARG, other.setBadFlush);
    EXPECT_EQ(S_OK, other.setFlush);
    EXPECT_EQ(S_OK, other.getFlush);
    EXPECT_EQ(ZELVO_FLUSH_DURABLE, other.flush);
    EXPECT_EQ(S_OK, other.getModeThroughConfig3) << "the inherited methods marshal too";
    EXPECT_EQ(ZELVO_LARGE_FILE_RF64, other.modeThroughConfig3);
    // The same settings read directly from the writer: this tells a setter that reached it from a
    // proxy that merely returned S_OK.
    LONG layoutHere = -1, flushHere = -1;
    EXPECT_EQ(S_OK, config3->GetHeaderLayout(&layoutHere));
    EXPECT_EQ(ZELVO_HEADER_LAYOUT_STREAM, layoutHere);
    EXPECT_EQ(S_OK, config3->GetFlushMode(&flushHere));
    EXPECT_EQ(ZELVO_FLUSH_DURABLE, flushHere);
    LONG modeHere = -1;
    EXPECT_EQ(S_OK, config2->GetLargeFileMode(&modeHere));
    EXPECT_EQ(ZELVO_LARGE_FILE_RF64, modeHere);
    // Starts at 0, which differs from the expected 4321000, so a start that never arrived is
    // noticed.
    REFERENCE_TIME startHere = 0;
    EXPECT_EQ(S_OK, config->GetStartTime(&startHere));
    EXPECT_EQ(start, startHere) << "the other apartment's call reached the writer";
}

// IWavWriterInfo's texts cross apartments as BSTRs: set, refused and read back through a proxy,
// in the writer's own apartment as they were set there.
TEST(Registered, TheInfoInterfaceMarshalsItsTexts)
{
    const CComApartment com;
    EXPECT_EQ(S_OK, com.Result());
    ComPtr<IWavWriterInfo> info;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IWavWriterInfo,
                                     info.PutVoid()));
    IStream *stream = nullptr;
    ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IWavWriterInfo, info.Get(), &stream));
    // The same rule for start values as in OtherSide: the two calls that must be refused begin as
    // S_OK, the others as E_FAIL.
    struct {
        HRESULT unmarshal = E_FAIL, set = E_FAIL, setBadId = S_OK, get = E_FAIL, broadcast = E_FAIL,
                badBroadcast = S_OK, history = E_FAIL, clear = E_FAIL;
        void *proxy = nullptr; // compared only
        // A copy of the text, since the BSTR read in the thread is freed there.
        std::wstring back;
    } other;
    Event done;
    std::thread thread([&] {
        if (const CComApartment multithreaded(COINIT_MULTITHREADED); SUCCEEDED(multithreaded.Result())) {
            ComPtr<IWavWriterInfo> remote;
            other.unmarshal = CoGetInterfaceAndReleaseStream(stream, IID_IWavWriterInfo, remote.PutVoid());
            if (remote.Get()) {
                other.proxy = remote.Get();
                // Real BSTRs and not plain wide literals, because marshalling reads the length
                // stored in front of the text. INAM is the accepted identifier and NAME the
                // refused one; the text has two letters outside ASCII, so a lossy conversion would
                // show.
                const CBstr title(SysAllocString(L"INAM")), bad(SysAllocString(L"NAME")),
                    text(SysAllocString(L"Gr\u00FC\u00DFe")), description(SysAllocString(L"Take")),
                    history(SysAllocString(L"A=PCM\r\n"));
                other.set = remote->SetInfoText(title.Get(), text.Get());
                other.setBadId = remote->SetInfoText(bad.Get(), text.Get());
                CBstr back;
                other.get = remote->GetInfoText(title.Get(), back.Put());
                // Building a std::wstring from a null pointer is undefined, so after a failed call
                // the text stays empty and the comparison fails normally.
                if (back.Get())
                    other.back = back.Get();
                // The null BSTR stands for an empty text and has to cross the apartments too. Only
                // the last argument differs between the two calls: -1 is refused, 44100 accepted.
                other.badBroadcast = remote->SetBroadcastInfo(description.Get(), nullptr, -1);
                other.broadcast = remote->SetBroadcastInfo(description.Get(), nullptr, 44100);
                other.history = remote->SetCodingHistory(history.Get());
                // Comes last, so there is broadcast information and a coding history to clear.
                other.clear = remote->ClearBroadcastInfo();
            }
        }
        SetEvent(done.handle);
    });
    EXPECT_TRUE(DispatchUntil(done.handle)) << "the other thread did not end";
    thread.join();
    EXPECT_EQ(S_OK, other.unmarshal);
    EXPECT_NE(static_cast<void *>(info.Get()), other.proxy) << "a proxy, not the writer itself";
    EXPECT_EQ(S_OK, other.set);
    EXPECT_EQ(E_INVALIDARG, other.setBadId);
    EXPECT_EQ(S_OK, other.get);
    EXPECT_EQ(L"Gr\u00FC\u00DFe", other.back);
    EXPECT_EQ(E_INVALIDARG, other.badBroadcast);
    EXPECT_EQ(S_OK, other.broadcast);
    EXPECT_EQ(S_OK, other.history);
    EXPECT_EQ(S_OK, other.clear);
    // Made anew, since the thread's title was freed with its scope.
    const CBstr title(SysAllocString(L"INAM"));
    CBstr here;
    EXPECT_EQ(S_OK, info->GetInfoText(title.Get(), here.Put()));
    // A null result is compared as an empty text, so a failed read is reported and does not crash
    // the test.
    EXPECT_EQ(std::wstring(L"Gr\u00FC\u00DFe"), here.Get() ? here.Get() : L"") << "the other apartment's call reached the writer";
}

// IWavWriterStatus hands a cause across apartments: the creation's error of a connection that
// failed here, read through a proxy.
TEST(Registered, TheStatusInterfaceMarshalsTheCause)
{
    const CComApartment com;
    EXPECT_EQ(S_OK, com.Result());
    TempDir dir;
    ComPtr<IBaseFilter> writer;
    ComPtr<IFileSinkFilter> name;
    ComPtr<IWavWriterStatus> status;
    ComPtr<IPin> input;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     writer.PutVoid()));
    ASSERT_EQ(S_OK, writer->QueryInterface(IID_IFileSinkFilter, name.PutVoid()));
    ASSERT_EQ(S_OK, writer->QueryInterface(IID_IWavWriterStatus, status.PutVoid()));
    ASSERT_EQ(S_OK, writer->FindPin(L"Input", input.Put()));
    // The test never creates the folder "missing", so creating the file there fails with the Win32
    // path error as an HRESULT, 0x80070003.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
              name->SetFileName(Widen(dir.File("missing/take.wav")).c_str(), nullptr));
    {
        CTestSource source;
        // The connection itself reports just the general E_FAIL; the precise cause has to be asked
        // for through IWavWriterStatus.
        EXPECT_EQ(E_FAIL, source.Connect(input.Get(), WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16)));
    }
    IStream *stream = nullptr;
    ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IWavWriterStatus, status.Get(), &stream));
    // The cause starts as S_OK, so one that was never filled in cannot pass for the expected
    // error.
    HRESULT unmarshal = E_FAIL, called = E_FAIL, cause = S_OK;
    void *proxy = nullptr; // compared only
    Event done;
    std::thread thread([&] {
        if (const CComApartment multithreaded(COINIT_MULTITHREADED); SUCCEEDED(multithreaded.Result())) {
            ComPtr<IWavWriterStatus> remote;
            unmarshal = CoGetInterfaceAndReleaseStream(stream, IID_IWavWriterStatus, remote.PutVoid());
            if (remote.Get()) {
                proxy = remote.Get();
                // Two HRESULTs that must not be mixed up: the returned one says whether the call
                // worked, the one written to cause is the stored file error.
                called = remote->GetLastFileError(&cause);
            }
        }
        SetEvent(done.handle);
    });
    EXPECT_TRUE(DispatchUntil(done.handle)) << "the other thread did not end";
    thread.join();
    EXPECT_EQ(S_OK, unmarshal);
    EXPECT_NE(static_cast<void *>(status.Get()), proxy) << "a proxy, not the writer itself";
    EXPECT_EQ(S_OK, called);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), cause);
}

// The interface keys themselves are checked, not their ProxyStubClsid32 subkeys, so even an
// emptied key left behind fails the test.
TEST(Unregistered, NothingOfTheTypeLibraryIsLeft)
{
    EXPECT_FALSE(RegistryKeyExists(typeLibraryKey));
    EXPECT_FALSE(RegistryKeyExists(configInterfaceKey));
    EXPECT_FALSE(RegistryKeyExists(controlInterfaceKey));
    EXPECT_FALSE(RegistryKeyExists(sinkInterfaceKey));
    EXPECT_FALSE(RegistryKeyExists(config2InterfaceKey));
    EXPECT_FALSE(RegistryKeyExists(config3InterfaceKey));
    EXPECT_FALSE(RegistryKeyExists(infoInterfaceKey));
    EXPECT_FALSE(RegistryKeyExists(statusInterfaceKey));
}

}  // namespace
