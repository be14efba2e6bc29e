// A host's sink is called in its own apartment, through the proxy/stub that registration
// adds for IWavWriterSink: a single-threaded apartment's sink on its own thread, while that
// thread dispatches messages; a sink of the multithreaded apartment directly, on the
// streaming thread; and a sink may be installed through a writer of another apartment. Run
// with the Registered.* and Unregistered.* steps of the regsvr32 sequence.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <dshow.h>

#include "owners/ComPtr.h"
#include "tests/module/ModuleTestSupport.h"
#include "tests/registration/RegisteredGraph.h"
#include "tests/registration/ThreadRecordingSink.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMedia.h"
#include "tests/support/TestSource.h"
#include "tests/support/TestWav.h"
#include "WavWriterInterfaces.h"

namespace {

const char proxyStubClassKey[] = "CLSID\\{725FCC81-3007-4B3C-AA0E-FAC16B607CCA}";
const char proxyStubServerKey[] = "CLSID\\{725FCC81-3007-4B3C-AA0E-FAC16B607CCA}\\InprocServer32";
const char sinkInterfaceKey[] = "Interface\\{7C5ECE6E-EA34-4D9B-8510-8D4FA1E8968E}";

// The interface names the proxy/stub's class, which the module serves.
TEST(Registered, TheSinksProxyStubIsRegistered)
{
    EXPECT_EQ("{725FCC81-3007-4B3C-AA0E-FAC16B607CCA}",
              ReadRegistryString(std::string(sinkInterfaceKey) + "\\ProxyStubClsid32", nullptr).value_or("(missing)"));
    EXPECT_EQ(ComparablePath(ModuleFile()),
              ComparablePath(ReadRegistryString(proxyStubServerKey, nullptr).value_or("(missing)")));
    EXPECT_EQ("Both", ReadRegistryString(proxyStubServerKey, "ThreadingModel").value_or("(missing)"));
}

TEST(Unregistered, NothingOfTheSinksProxyStubIsLeft)
{
    EXPECT_FALSE(RegistryKeyExists(proxyStubClassKey));
    EXPECT_FALSE(RegistryKeyExists(sinkInterfaceKey));
}

// The range of the graph tests and its bytes in the source (16-bit stereo at 44.1 kHz).
constexpr REFERENCE_TIME kStart = kUnitsPerSecond / 4, kStop = kUnitsPerSecond;
constexpr size_t kFrom = 44100 / 4 * 4, kTo = 44100 * 4;

// The sink's Open, every Write and the Close made on this thread, the host's, and the bytes
// exactly the range of the source's data.
void ExpectEveryCallOnThisThread(CThreadRecordingSink &sink, const std::vector<BYTE> &source)
{
    const DWORD host = GetCurrentThreadId();
    EXPECT_EQ(std::vector<DWORD>{host}, sink.ThreadsOf("Open"));
    const std::vector<DWORD> writes = sink.ThreadsOf("Write");
    EXPECT_FALSE(writes.empty());
    EXPECT_EQ(std::vector<DWORD>(writes.size(), host), writes) << "every Write on the host's thread";
    EXPECT_EQ(std::vector<DWORD>{host}, sink.ThreadsOf("Close"));
    EXPECT_TRUE(sink.Bytes() == std::vector<BYTE>(source.begin() + kFrom, source.begin() + kTo));
}

// The writer and the sink live in this single-threaded apartment, which installs the sink on
// the writer itself; the test's source feeds the writer from a streaming thread of the
// multithreaded apartment (which another thread keeps, as a graph's threads do), as an upstream
// filter does. While the stream flows this thread only dispatches messages (the streaming
// thread's calls, and the releases of its proxies after them, until the stream has ended):
// every call reaches the sink here, Open at the connection, each Write and the Close at the end
// of the range.
TEST(Registered, ASinkInstalledInASingleThreadedApartmentIsCalledOnItsThread)
{
    const CComApartment com;
    ASSERT_EQ(S_OK, com.Result());
    Event apartmentUp, apartmentDone;
    std::thread apartmentThread([&] {
        const CComApartment multithreaded(COINIT_MULTITHREADED);
        SetEvent(apartmentUp.handle);
        WaitForSingleObject(apartmentDone.handle, INFINITE);
    });
    const auto endApartment = [&] {
        SetEvent(apartmentDone.handle);
        apartmentThread.join();
    };
    WaitForSingleObject(apartmentUp.handle, 60000);

    TempDir dir;
    const ComPtr<CThreadRecordingSink> sink = CThreadRecordingSink::Create();
    ComPtr<IBaseFilter> writer;
    ComPtr<IWavWriterConfig> config;
    ComPtr<IFileSinkFilter> name;
    ComPtr<IPin> input;
    HRESULT setUp = CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, writer.PutVoid());
    if (SUCCEEDED(setUp))
        setUp = writer->QueryInterface(IID_IFileSinkFilter, name.PutVoid());
    if (SUCCEEDED(setUp))
        setUp = name->SetFileName(Widen(dir.File("unused.wav")).c_str(), nullptr); // named: Open is called
    if (SUCCEEDED(setUp))
        setUp = writer->QueryInterface(IID_IWavWriterConfig, config.PutVoid());
    if (SUCCEEDED(setUp))
        setUp = writer->FindPin(L"Input", input.Put());
    for (HRESULT step : {config ? config->SetStartTime(kStart) : E_FAIL, config ? config->SetStopTime(kStop) : E_FAIL,
                         config ? config->SetSink(0, sink.Get()) : E_FAIL}) {
        if (SUCCEEDED(setUp))
            setUp = step;
    }
    if (FAILED(setUp)) {
        endApartment();
        FAIL() << "setting the writer up: 0x" << std::hex << setUp;
    }
    std::vector<BYTE> stream(2 * 44100 * 4);
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<BYTE>(i * 13 + i / 509);
    DeliveryResult delivered;
    HRESULT connected = E_FAIL;
    {
        CTestSource source; // after the writer: it goes first
        connected = source.Connect(input.Get(), WaveFormat(WAVE_FORMAT_PCM, 2, 44100, 16));
        if (SUCCEEDED(connected)) {
            writer->Pause(); // downstream first, as a graph does
            writer->Run(0);
            source.Pause();
            source.StartDelivery({stream, 4410 * 4, false, false});
            Event streamEnded;
            std::thread waiter([&] {
                delivered = source.WaitForDelivery();
                SetEvent(streamEnded.handle);
            });
            EXPECT_TRUE(DispatchUntil(streamEnded.handle)) << "the stream did not end";
            waiter.join();
            writer->Stop();
            source.Stop();
            source.Disconnect();
        }
    }
    endApartment();

    ASSERT_EQ(S_OK, connected);
    EXPECT_EQ(S_OK, delivered.result);
    ExpectEveryCallOnThisThread(*sink.Get(), stream);
}

// The host's sink lives in this single-threaded apartment, the writer and Wine's graph in the
// multithreaded apartment of the host's graph thread; this thread installs the sink through the
// writer's marshalled IWavWriterConfig and dispatches messages while the graph thread runs the
// graph to its completion. Every call reaches the sink on this thread: Open at the connection,
// each Write and the Close at the end of the range from the streaming thread. (This thread
// does not drive the graph itself: waiting in the graph's Pause, Run or Stop while the
// stream flows, it could not take the sink's calls, which the streaming thread makes holding
// the writer's lock.)
TEST(Registered, ASinkInstalledFromASingleThreadedApartmentIsCalledThereFromWinesGraph)
{
    const CComApartment com;
    ASSERT_EQ(S_OK, com.Result());
    TempDir dir;
    const std::string sourceName = dir.File("source.wav");
    const std::vector<BYTE> source = WriteSourceWav(sourceName, 2);
    const ComPtr<CThreadRecordingSink> sink = CThreadRecordingSink::Create();

    Event created, installed, ran;
    IStream *configStream = nullptr;
    HRESULT marshalled = E_FAIL, run = E_FAIL, completion = E_FAIL, stop = E_FAIL;
    LONG code = 0;
    std::thread graphThread([&] {
        const CComApartment multithreaded(COINIT_MULTITHREADED);
        WineGraph wine;
        wine.Create(sourceName, dir.File("unused.wav"));
        if (wine.config) {
            wine.config->SetStartTime(kStart);
            wine.config->SetStopTime(kStop);
            marshalled = CoMarshalInterThreadInterfaceInStream(IID_IWavWriterConfig, wine.config.Get(), &configStream);
        }
        SetEvent(created.handle);
        if (SUCCEEDED(marshalled) && wine.control && wine.events &&
            WaitForSingleObject(installed.handle, 60000) == WAIT_OBJECT_0) {
            wine.Connect();
            run = wine.control->Run();
            if (SUCCEEDED(run))
                completion = wine.events->WaitForCompletion(60000, &code); // a safety net against a hang
            stop = wine.control->Stop();
            wine.graph->RemoveFilter(wine.writer.Get());
        }
        SetEvent(ran.handle);
    });
    HRESULT unmarshalled = E_FAIL, setSink = E_FAIL;
    if (WaitForSingleObject(created.handle, 60000) == WAIT_OBJECT_0 && SUCCEEDED(marshalled)) {
        ComPtr<IWavWriterConfig> config;
        unmarshalled = CoGetInterfaceAndReleaseStream(configStream, IID_IWavWriterConfig, config.PutVoid());
        if (SUCCEEDED(unmarshalled))
            setSink = config->SetSink(0, sink.Get());
    }
    SetEvent(installed.handle);
    EXPECT_TRUE(DispatchUntil(ran.handle, 120000)) << "the graph thread did not end";
    graphThread.join();

    ASSERT_EQ(S_OK, marshalled);
    ASSERT_EQ(S_OK, unmarshalled);
    ASSERT_EQ(S_OK, setSink);
    EXPECT_TRUE(SUCCEEDED(run));
    EXPECT_EQ(S_OK, completion);
    EXPECT_EQ(EC_COMPLETE, code);
    EXPECT_EQ(S_OK, stop);
    ExpectEveryCallOnThisThread(*sink.Get(), source);
}

// The writer and the graph live in this single-threaded apartment; the host's sink lives in
// the multithreaded apartment, whose thread installs it through the writer's marshalled
// IWavWriterConfig. The streaming thread, of the multithreaded apartment too, calls the sink
// itself: every Write on that one thread, neither of the host's, while this thread waits for
// the graph's completion without dispatching a message.
TEST(Registered, AMultithreadedSinkIsCalledDirectlyOnTheStreamingThread)
{
    const CComApartment com;
    ASSERT_EQ(S_OK, com.Result());
    TempDir dir;
    const std::string sourceName = dir.File("source.wav");
    const std::vector<BYTE> source = WriteSourceWav(sourceName, 2);

    WineGraph wine;
    ASSERT_NO_FATAL_FAILURE(wine.Create(sourceName, dir.File("unused.wav")));
    ASSERT_EQ(S_OK, wine.config->SetStartTime(kStart));
    ASSERT_EQ(S_OK, wine.config->SetStopTime(kStop));
    IStream *configStream = nullptr;
    ASSERT_EQ(S_OK, CoMarshalInterThreadInterfaceInStream(IID_IWavWriterConfig, wine.config.Get(), &configStream));

    Event installed, done;
    HRESULT unmarshalled = E_FAIL, setSink = E_FAIL;
    DWORD hostThread = 0;
    ComPtr<CThreadRecordingSink> sink;
    std::thread host([&] {
        {
            const CComApartment multithreaded(COINIT_MULTITHREADED);
            hostThread = GetCurrentThreadId();
            sink = CThreadRecordingSink::Create();
            {
                ComPtr<IWavWriterConfig> config; // released while the writer's thread dispatches
                unmarshalled = CoGetInterfaceAndReleaseStream(configStream, IID_IWavWriterConfig, config.PutVoid());
                if (SUCCEEDED(unmarshalled))
                    setSink = config->SetSink(0, sink.Get());
            }
            SetEvent(installed.handle);
            WaitForSingleObject(done.handle, INFINITE); // the sink's apartment lives while the graph runs
        }
    });
    const bool hostReady = DispatchUntil(installed.handle);
    const auto finish = [&] {
        SetEvent(done.handle);
        host.join();
    };
    if (!hostReady || setSink != S_OK) {
        finish();
        FAIL() << "unmarshalling 0x" << std::hex << unmarshalled << ", SetSink 0x" << setSink;
    }

    ASSERT_NO_FATAL_FAILURE(wine.Connect());
    ASSERT_TRUE(SUCCEEDED(wine.control->Run()));
    LONG code = 0;
    EXPECT_EQ(S_OK, wine.events->WaitForCompletion(60000, &code)); // a safety net against a hang
    EXPECT_EQ(EC_COMPLETE, code);
    EXPECT_EQ(S_OK, wine.control->Stop());
    ASSERT_EQ(S_OK, wine.graph->RemoveFilter(wine.writer.Get()));
    finish();

    const std::vector<DWORD> writes = sink->ThreadsOf("Write");
    ASSERT_FALSE(writes.empty());
    const DWORD streaming = writes.front();
    EXPECT_NE(GetCurrentThreadId(), streaming);
    EXPECT_NE(hostThread, streaming);
    EXPECT_EQ(std::vector<DWORD>(writes.size(), streaming), writes) << "every Write on the streaming thread";
    EXPECT_EQ(std::vector<DWORD>{streaming}, sink->ThreadsOf("Close")) << "the range ends on the streaming thread";
    EXPECT_TRUE(sink->Bytes() == std::vector<BYTE>(source.begin() + kFrom, source.begin() + kTo));
}

// The writer lives in the multithreaded apartment; this single-threaded apartment installs its
// sink through the marshalled IWavWriterConfig and finishes the output through the marshalled
// IWavWriterControl: the sink's Close, which the writer calls on its side, reaches the sink on
// this thread.
TEST(Registered, ASinkIsInstalledThroughAWriterOfAnotherApartment)
{
    const CComApartment com;
    ASSERT_EQ(S_OK, com.Result());
    Event ready, done;
    IStream *configStream = nullptr, *controlStream = nullptr;
    HRESULT created = E_FAIL;
    std::thread writerThread([&] {
        {
            const CComApartment multithreaded(COINIT_MULTITHREADED);
            ComPtr<IWavWriterConfig> config;
            ComPtr<IWavWriterControl> control;
            created = CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IWavWriterConfig,
                                       config.PutVoid());
            if (SUCCEEDED(created))
                created = config->QueryInterface(IID_IWavWriterControl, control.PutVoid());
            if (SUCCEEDED(created))
                created = CoMarshalInterThreadInterfaceInStream(IID_IWavWriterConfig, config.Get(), &configStream);
            if (SUCCEEDED(created))
                created = CoMarshalInterThreadInterfaceInStream(IID_IWavWriterControl, control.Get(), &controlStream);
            SetEvent(ready.handle);
            WaitForSingleObject(done.handle, INFINITE); // the writer's apartment lives while it is called
        }
    });
    const auto finish = [&] {
        SetEvent(done.handle);
        writerThread.join();
    };
    if (WaitForSingleObject(ready.handle, 60000) != WAIT_OBJECT_0 || FAILED(created)) {
        finish();
        FAIL() << "the writer's thread made no writer: 0x" << std::hex << created;
    }

    const ComPtr<CThreadRecordingSink> sink = CThreadRecordingSink::Create();
    HRESULT setSink = E_FAIL, finished = E_FAIL;
    {
        ComPtr<IWavWriterConfig> config;
        ComPtr<IWavWriterControl> control;
        EXPECT_EQ(S_OK, CoGetInterfaceAndReleaseStream(configStream, IID_IWavWriterConfig, config.PutVoid()));
        EXPECT_EQ(S_OK, CoGetInterfaceAndReleaseStream(controlStream, IID_IWavWriterControl, control.PutVoid()));
        if (config && control) {
            setSink = config->SetSink(0, sink.Get());
            finished = control->Finish();
        }
    }
    finish();

    EXPECT_EQ(S_OK, setSink);
    EXPECT_EQ(S_OK, finished);
    EXPECT_EQ(std::vector<DWORD>{GetCurrentThreadId()}, sink->ThreadsOf("Close"));
}

}  // namespace
