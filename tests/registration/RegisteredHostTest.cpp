// A host in a process of its own, built from the platform's headers and the writer's public
// header, checks what regsvr32 left behind in the registry and in Wine's filter mapper, and
// does what an application does with the registered writer. Run with
// --gtest_filter=Registered.* after "regsvr32 ZelvoWavWriter.ax" and with
// --gtest_filter=Unregistered.* after "regsvr32 /u ZelvoWavWriter.ax".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>
#include <dshow.h>

#include "tests/module/ModuleTestSupport.h"
#include "tests/registration/RegisteredGraph.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWav.h"
#include "WavWriterInterfaces.h"

namespace {

TEST(Registered, ServerKeysNameTheModule) { ExpectServerKeys(); }

TEST(Registered, ThePropertyPagesServerKeysNameTheModule)
{
    EXPECT_EQ("Zelvo Sa WAV Writer Property Page", ReadRegistryString(pageClassKey, nullptr).value_or("(missing)"));
    EXPECT_EQ(ComparablePath(ModuleFile()), ComparablePath(ReadRegistryString(pageServerKey, nullptr).value_or("(missing)")));
    EXPECT_EQ("Both", ReadRegistryString(pageServerKey, "ThreadingModel").value_or("(missing)"));
}

TEST(Registered, WineMapperListsTheWriter) { ExpectWriterListedByWineMapper(); }

TEST(Registered, CoCreateInstanceGivesTheWritersFilter)
{
    const CComApartment com;
    EXPECT_EQ(S_OK, com.Result());
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(S_OK,
              CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid()));
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(S_OK, filter->GetClassID(&clsid));
    EXPECT_EQ(CLSID_ZelvoWavWriter, clsid);
}

// An application's whole job: the registered writer, named and given a range, in Wine's
// graph; run to completion, stop, and the file holds exactly the range of the source's data.
TEST(Registered, AnApplicationTrimsAWavFileThroughWinesGraph)
{
    const CComApartment com;
    EXPECT_EQ(S_OK, com.Result());
    TempDir dir;
    const std::string sourceName = dir.File("source.wav"), outputName = dir.File("trimmed.wav");
    const std::vector<BYTE> source = WriteSourceWav(sourceName, 3);

    WineGraph wine;
    ASSERT_NO_FATAL_FAILURE(wine.Create(sourceName, outputName));
    const REFERENCE_TIME start = kUnitsPerSecond / 4, stop = 2 * kUnitsPerSecond;
    ASSERT_EQ(S_OK, wine.config->SetStartTime(start));
    ASSERT_EQ(S_OK, wine.config->SetStopTime(stop));
    ASSERT_NO_FATAL_FAILURE(wine.Connect());

    ASSERT_TRUE(SUCCEEDED(wine.control->Run()));
    LONG code = 0;
    EXPECT_EQ(S_OK, wine.events->WaitForCompletion(60000, &code)); // a safety net against a hang
    EXPECT_EQ(EC_COMPLETE, code);
    EXPECT_EQ(S_OK, wine.control->Stop());

    const size_t from = 44100 / 4 * 4, to = 2 * 44100 * 4;
    const TestWav wav = TestWav::Read(outputName);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_EQ(2, wav.channels);
    EXPECT_EQ(44100u, wav.samplesPerSec);
    EXPECT_EQ(16, wav.bitsPerSample);
    EXPECT_TRUE(wav.data == std::vector<BYTE>(source.begin() + from, source.begin() + to));

    ASSERT_EQ(S_OK, wine.graph->RemoveFilter(wine.writer.Get()));
}

// A second take without a new connection: run to completion, stop, seek back to the start and
// run again. The writer refuses the second run's samples, so the graph ends that run with
// EC_ERRORABORT and the first take stays as it was. A new name and a new connection, as
// module/README.md shows, record the second take.
TEST(Registered, ASecondRunWithoutANewConnectionAbortsInWinesGraph)
{
    const CComApartment com;
    EXPECT_EQ(S_OK, com.Result());
    TempDir dir;
    const std::string sourceName = dir.File("source.wav"), firstName = dir.File("first.wav"),
                      secondName = dir.File("second.wav");
    const std::vector<BYTE> source = WriteSourceWav(sourceName, 1);

    WineGraph wine;
    ASSERT_NO_FATAL_FAILURE(wine.Create(sourceName, firstName));
    ASSERT_NO_FATAL_FAILURE(wine.Connect());
    LONG_PTR param = 0;
    ASSERT_TRUE(SUCCEEDED(wine.control->Run()));
    EXPECT_EQ(EC_COMPLETE, wine.WaitForEnd(&param));
    EXPECT_EQ(S_OK, wine.control->Stop());
    const std::vector<BYTE> first = ReadFileBytes(firstName);
    EXPECT_TRUE(TestWav::Parse(first).data == source);

    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(S_OK, wine.graph->QueryInterface(IID_IMediaSeeking, seeking.PutVoid()));
    LONGLONG zero = 0;
    ASSERT_EQ(S_OK, seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
    ASSERT_TRUE(SUCCEEDED(wine.control->Run()));
    EXPECT_EQ(EC_ERRORABORT, wine.WaitForEnd(&param));
    EXPECT_EQ(VFW_E_WRONG_STATE, static_cast<HRESULT>(param));
    EXPECT_EQ(S_OK, wine.control->Stop());
    EXPECT_TRUE(ReadFileBytes(firstName) == first);

    ASSERT_EQ(S_OK, wine.name->SetFileName(Widen(secondName).c_str(), nullptr));
    ComPtr<IPin> input;
    ASSERT_EQ(S_OK, wine.writer->FindPin(L"Input", input.Put()));
    ASSERT_EQ(S_OK, wine.graph->Disconnect(FirstPin(wine.parser.Get(), PINDIR_OUTPUT).Get()));
    ASSERT_EQ(S_OK, wine.graph->Disconnect(input.Get()));
    ASSERT_NO_FATAL_FAILURE(wine.ConnectWriter());
    ASSERT_EQ(S_OK, seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
    ASSERT_TRUE(SUCCEEDED(wine.control->Run()));
    EXPECT_EQ(EC_COMPLETE, wine.WaitForEnd(&param));
    EXPECT_EQ(S_OK, wine.control->Stop());
    const TestWav second = TestWav::Read(secondName);
    EXPECT_TRUE(second.SizesMatch());
    EXPECT_TRUE(second.data == source);
    EXPECT_TRUE(ReadFileBytes(firstName) == first);

    ASSERT_EQ(S_OK, wine.graph->RemoveFilter(wine.writer.Get()));
}

// What a graph editor keeps of a filter: ole32's OleSaveToStream writes the writer's class and
// its settings (IPersistStream), OleLoadFromStream creates a new writer of that class and
// loads them; that writer trims in Wine's graph as the one it was saved from would. Loaded
// again in file mode 0, the block names the file the first writer finished: refused, and the
// file stays. (Wine's graph manager saves no graphs of its own: it has neither IPersistStream
// nor IPersistStreamInit.)
TEST(Registered, AWriterKeptAsAGraphEditorKeepsItTrimsInWinesGraph)
{
    const CComApartment com;
    EXPECT_EQ(S_OK, com.Result());
    TempDir dir;
    const std::string sourceName = dir.File("source.wav"), outputName = dir.File("kept.wav");
    const std::vector<BYTE> source = WriteSourceWav(sourceName, 3);
    const REFERENCE_TIME start = kUnitsPerSecond / 4, stop = 2 * kUnitsPerSecond;

    ComPtr<IStream> kept;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, kept.Put()));
    {
        ComPtr<IBaseFilter> saved;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, saved.PutVoid()));
        ComPtr<IFileSinkFilter> name;
        ComPtr<IWavWriterConfig3> config;
        ComPtr<IPersistStream> persist;
        ASSERT_EQ(S_OK, saved->QueryInterface(IID_IFileSinkFilter, name.PutVoid()));
        ASSERT_EQ(S_OK, saved->QueryInterface(IID_IWavWriterConfig3, config.PutVoid()));
        ASSERT_EQ(S_OK, saved->QueryInterface(IID_IPersistStream, persist.PutVoid()));
        ASSERT_EQ(S_OK, name->SetFileName(Widen(outputName).c_str(), nullptr));
        ASSERT_EQ(S_OK, config->SetStartTime(start));
        ASSERT_EQ(S_OK, config->SetStopTime(stop));
        ASSERT_EQ(S_OK, config->SetFlushMode(ZELVO_FLUSH_DURABLE));
        ASSERT_EQ(S_OK, OleSaveToStream(persist.Get(), kept.Get()));
        EXPECT_EQ(S_FALSE, persist->IsDirty());
    }
    LARGE_INTEGER origin{};
    ASSERT_EQ(S_OK, kept->Seek(origin, STREAM_SEEK_SET, nullptr));
    CLSID stored = GUID_NULL;
    ASSERT_EQ(S_OK, ReadClassStm(kept.Get(), &stored));
    EXPECT_EQ(CLSID_ZelvoWavWriter, stored);
    ASSERT_EQ(S_OK, kept->Seek(origin, STREAM_SEEK_SET, nullptr));

    ComPtr<IBaseFilter> loaded;
    ASSERT_EQ(S_OK, OleLoadFromStream(kept.Get(), IID_IBaseFilter, loaded.PutVoid()));
    ComPtr<IWavWriterConfig3> config;
    ASSERT_EQ(S_OK, loaded->QueryInterface(IID_IWavWriterConfig3, config.PutVoid()));
    REFERENCE_TIME time = 0;
    LONG mode = 0;
    EXPECT_EQ(S_OK, config->GetStartTime(&time));
    EXPECT_EQ(start, time);
    EXPECT_EQ(S_OK, config->GetStopTime(&time));
    EXPECT_EQ(stop, time);
    EXPECT_EQ(S_OK, config->GetFlushMode(&mode));
    EXPECT_EQ(ZELVO_FLUSH_DURABLE, mode);

    WineGraph wine;
    ASSERT_NO_FATAL_FAILURE(wine.Create(sourceName, outputName, loaded.Get()));
    LPOLESTR current = nullptr;
    ASSERT_EQ(S_OK, wine.name->GetCurFile(&current, nullptr));
    EXPECT_EQ(Widen(outputName), std::wstring(current ? current : L""));
    CoTaskMemFree(current);
    ASSERT_NO_FATAL_FAILURE(wine.Connect());
    ASSERT_TRUE(SUCCEEDED(wine.control->Run()));
    LONG_PTR param = 0;
    EXPECT_EQ(EC_COMPLETE, wine.WaitForEnd(&param));
    EXPECT_EQ(S_OK, wine.control->Stop());
    const std::vector<BYTE> trimmed = ReadFileBytes(outputName);
    const TestWav wav = TestWav::Parse(trimmed);
    EXPECT_TRUE(wav.SizesMatch());
    EXPECT_TRUE(wav.data == std::vector<BYTE>(source.begin() + 44100 / 4 * 4, source.begin() + 2 * 44100 * 4));
    ASSERT_EQ(S_OK, wine.graph->RemoveFilter(wine.writer.Get()));

    ComPtr<IFileSinkFilter2> name2;
    ComPtr<IPersistStream> persist;
    ASSERT_EQ(S_OK, loaded->QueryInterface(IID_IFileSinkFilter2, name2.PutVoid()));
    ASSERT_EQ(S_OK, loaded->QueryInterface(IID_IPersistStream, persist.PutVoid()));
    ASSERT_EQ(S_OK, name2->SetMode(0));
    ComPtr<IStream> keeping;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, keeping.Put()));
    ASSERT_EQ(S_OK, OleSaveToStream(persist.Get(), keeping.Get()));
    ASSERT_EQ(S_OK, keeping->Seek(origin, STREAM_SEEK_SET, nullptr));
    ComPtr<IBaseFilter> refused;
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), OleLoadFromStream(keeping.Get(), IID_IBaseFilter, refused.PutVoid()));
    EXPECT_TRUE(ReadFileBytes(outputName) == trimmed);
}

TEST(Unregistered, ClassKeyIsGone) { EXPECT_FALSE(RegistryKeyExists(writerClassKey)); }

TEST(Unregistered, ThePropertyPagesClassKeyIsGone) { EXPECT_FALSE(RegistryKeyExists(pageClassKey)); }

TEST(Unregistered, WineMapperNoLongerListsTheWriter) { ExpectWriterNotListedByWineMapper(); }

TEST(Unregistered, CoCreateInstanceFindsNoClass)
{
    const CComApartment com;
    EXPECT_EQ(S_OK, com.Result());
    void *object = &object;
    EXPECT_EQ(REGDB_E_CLASSNOTREG,
              CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, &object));
    EXPECT_EQ(nullptr, object);
}

}  // namespace
