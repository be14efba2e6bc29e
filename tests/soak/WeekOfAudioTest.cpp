// A week of audio and more through one writer of the module: 48 kHz stereo 16-bit, delivered
// as fast as the source can fill its samples. Each byte tells its place in the stream (every
// 8-byte word holds its own byte offset), so a byte lost, doubled or misplaced shows.
//
// To a host sink that checks every byte: the range ends exactly where its stop time says,
// past 2^32 frames (16 GiB, 25 hours) in the suite and past 2^40 bytes (1 TiB, 66 days) in the
// long form, with the writer's position and the sink's count exact and one EC_COMPLETE.
//
// Natively also to a file, kept sparse by punching out the data behind the writer once the
// test has read it back: after every sample the header must describe exactly the data of the
// last update, which falls whenever one more second of audio has reached the file (no drift
// however long the file), across the switch to RF64 and past 2^32 frames in the suite, past a
// week (more than 100 GiB) in the long form. Wine has no way to punch a hole, so this part is
// native only.
//
// Resident memory is sampled every GiB and must stay flat after the first tenth.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iostream>
#include <optional>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "owners/ComPtr.h"
#include "tests/module/ModuleTestSupport.h"
#include "tests/soak/ProcessGauges.h"
#include "tests/soak/SoakScale.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestGraph.h"
#include "tests/support/TestSource.h"
#include "tests/support/TestWav.h"
#include "WavWriterInterfaces.h"

namespace {

constexpr LONGLONG kFrameBytes = 4;
constexpr LONGLONG kBytesPerSecond = 48000 * kFrameBytes;
constexpr LONGLONG kGiB = LONGLONG{1} << 30;

// The stream's byte at an offset: byte (offset % 8) of the little-endian word that holds the
// offset of its first byte.
BYTE PatternByte(LONGLONG offset)
{
    const unsigned long long word = static_cast<unsigned long long>(offset - offset % 8);
    return static_cast<BYTE>(word >> (8 * (offset % 8)));
}

void FillPattern(BYTE *bytes, LONGLONG offset, LONG count)
{
    LONG i = 0;
    for (; i < count && (offset + i) % 8 != 0; ++i)
        bytes[i] = PatternByte(offset + i);
    for (; i + 8 <= count; i += 8) {
        const unsigned long long word = static_cast<unsigned long long>(offset + i);
        std::memcpy(bytes + i, &word, 8); // the platform is little-endian, as the pattern
    }
    for (; i < count; ++i)
        bytes[i] = PatternByte(offset + i);
}

// The first offset in the bytes that breaks the pattern, or -1.
LONGLONG FirstMismatch(const BYTE *bytes, LONGLONG offset, LONG count)
{
    LONG i = 0;
    for (; i < count && (offset + i) % 8 != 0; ++i)
        if (bytes[i] != PatternByte(offset + i))
            return offset + i;
    for (; i + 8 <= count; i += 8) {
        unsigned long long word;
        std::memcpy(&word, bytes + i, 8);
        if (word != static_cast<unsigned long long>(offset + i))
            break; // the byte loop below finds which
    }
    for (; i < count; ++i)
        if (bytes[i] != PatternByte(offset + i))
            return offset + i;
    return -1;
}

// A stream time exactly, without the product of bytes and units passing 64 bits.
REFERENCE_TIME TimeOf(LONGLONG bytes)
{
    return bytes / kBytesPerSecond * kUnitsPerSecond + bytes % kBytesPerSecond * kUnitsPerSecond / kBytesPerSecond;
}

// A host sink that checks every byte against the pattern, from the range's first byte on.
class PatternSink : public IWavWriterSink {
public:
    explicit PatternSink(LONGLONG first) : next(first) {}

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IWavWriterSink)
            return E_NOINTERFACE;
        *ppv = static_cast<IWavWriterSink *>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++references); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--references); }
    STDMETHODIMP SetFormat(const WAVEFORMATEX *) override { return E_NOTIMPL; }
    STDMETHODIMP GetFormat(WAVEFORMATEX *) override { return E_NOTIMPL; }
    STDMETHODIMP Open(LONG, BSTR) override { return S_OK; }
    STDMETHODIMP Seek(LONGLONG, DWORD, LONGLONG *) override { return E_NOTIMPL; }
    STDMETHODIMP Tell(LONGLONG *) override { return E_NOTIMPL; }
    STDMETHODIMP Read(LONG, BYTE *, LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP Flush() override { return E_NOTIMPL; }
    STDMETHODIMP Write(LONG count, const BYTE *data, LONG *done) override
    {
        if (mismatch < 0 && count > 0)
            mismatch = FirstMismatch(data, next, count);
        next += count;
        if (done)
            *done = count;
        return S_OK;
    }
    STDMETHODIMP Close() override { ++closes; return S_OK; }

    LONGLONG next;        // the stream offset the next byte must have
    LONGLONG mismatch = -1;
    int closes = 0;
    std::atomic<LONG> references{1};
};

// The writer of the module with the test's source in a graph.
struct WriterGraph {
    WriterGraph()
    {
        EXPECT_TRUE(module.Load());
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(module.GetClassObject(CLSID_ZelvoWavWriter, IID_IClassFactory, factory.PutVoid()), S_OK);
        if (factory) {
            EXPECT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, writer.PutVoid()), S_OK);
        }
        if (!writer)
            return;
        writer->QueryInterface(IID_IFileSinkFilter, name.PutVoid());
        writer->QueryInterface(IID_IWavWriterConfig2, config.PutVoid());
        writer->QueryInterface(IID_IWavWriterControl, control.PutVoid());
        writer->FindPin(L"Input", input.Put());
        EXPECT_EQ(graph.AddFilter(&source, L"Source"), S_OK);
        EXPECT_EQ(graph.AddFilter(writer.Get(), L"Writer"), S_OK);
    }

    bool Ready() const { return writer && name && config && control && input; }

    // Lets the writer go, as the host does when the recording ends: no object of the module
    // may be left alive, and the process may hold no more handles than while the writer was
    // new.
    void ReleaseWriter(const ProcessSample &before)
    {
        EXPECT_EQ(source.Disconnect(), S_OK);
        EXPECT_EQ(graph.RemoveFilter(writer.Get()), S_OK);
        input.Reset();
        control.Reset();
        config.Reset();
        name.Reset();
        writer.Reset();
        EXPECT_EQ(module.CanUnloadNow(), S_OK);
        const ProcessSample after = SampleProcess(0);
        EXPECT_LE(static_cast<std::int64_t>(after.handles) - static_cast<std::int64_t>(before.handles), kHandleTolerance);
    }

    HRESULT Connect()
    {
        return source.Connect(input.Get(), WaveFormat(WAVE_FORMAT_PCM, 2, 48000, 16));
    }

    // Delivers samples of `length` bytes from the stream's start as the graph's running
    // source, until `total` bytes have gone or Receive answers other than S_OK; after each
    // accepted sample `after(position)` runs with the stream offset behind it. The bytes
    // delivered.
    template <class After>
    LONGLONG Deliver(LONGLONG total, LONG length, After after)
    {
        const std::optional<DeliveryPath> path = static_cast<CTestOutputPin *>(source.OutputPin())->Path();
        EXPECT_TRUE(path.has_value());
        if (!path)
            return 0;
        LONGLONG position = 0;
        while (position < total) {
            ComPtr<IMediaSample> sample;
            BYTE *memory = nullptr;
            if (FAILED(path->allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0)) || sample->GetSize() < length ||
                FAILED(sample->GetPointer(&memory))) {
                ADD_FAILURE() << "no sample buffer of " << length << " bytes";
                break;
            }
            FillPattern(memory, position, length);
            sample->SetActualDataLength(length);
            REFERENCE_TIME start = TimeOf(position), stop = TimeOf(position + length);
            sample->SetTime(&start, &stop);
            sample->SetSyncPoint(TRUE);
            sample->SetDiscontinuity(position == 0);
            const HRESULT hr = path->memInput->Receive(sample.Get());
            if (hr != S_OK) {
                ADD_FAILURE() << "Receive at " << position << ": " << std::hex << hr;
                break;
            }
            position += length;
            after(position);
            if (testing::Test::HasFailure())
                break;
        }
        return position;
    }

    LoadedModule module;
    CTestSource source;
    CTestGraph graph;
    ComPtr<IBaseFilter> writer;
    ComPtr<IFileSinkFilter> name;
    ComPtr<IWavWriterConfig2> config;
    ComPtr<IWavWriterControl> control;
    ComPtr<IPin> input;
};

// Samples of the process every GiB; flat after the first tenth of a stream of `total` bytes.
struct MemoryWatch {
    explicit MemoryWatch(LONGLONG total) : gauges(static_cast<std::uint64_t>(total / kGiB / 10)) {}
    void After(LONGLONG position)
    {
        if (position / kGiB != sampled) {
            sampled = position / kGiB;
            gauges.Add(SampleProcess(static_cast<std::uint64_t>(sampled)));
        }
    }
    void Check(const char *what, LONGLONG total) const
    {
        const DriftReport &drift = gauges.Report();
        std::cout << what << ": " << total << " bytes; " << Describe(drift) << " (samples by GiB)" << std::endl;
        EXPECT_GT(drift.samples, 10u);
        ExpectFlat(drift);
    }
    LONGLONG sampled = 0;
    DriftWatch gauges;
};

TEST(WeekOfAudio, ToAHostSinkPastTheFrameAndByteCounts)
{
    // The range: from 1 s to a frame whose time is exact (frames a multiple of 3), just past
    // 2^32 frames, or in the long form just past 2^40 bytes.
    const LONGLONG lastFrame = Scale().longForm ? (LONGLONG{1} << 38) + 2 : (LONGLONG{1} << 32) + 2;
    const LONGLONG startBytes = kBytesPerSecond;
    const LONGLONG stopBytes = lastFrame * kFrameBytes;
    ASSERT_EQ(lastFrame % 3, 0);
    WriterGraph host;
    ASSERT_TRUE(host.Ready());
    const ProcessSample before = SampleProcess(0); // with the module and its writer there
    PatternSink sink(startBytes);
    {
        ComPtr<IWavWriterConfig> config;
        ASSERT_EQ(host.writer->QueryInterface(IID_IWavWriterConfig, config.PutVoid()), S_OK);
        ASSERT_EQ(config->SetSink(0, &sink), S_OK);
        ASSERT_EQ(config->SetStartTime(TimeOf(startBytes)), S_OK);
        ASSERT_EQ(config->SetStopTime(TimeOf(stopBytes)), S_OK);
    }
    ASSERT_EQ(host.Connect(), S_OK);
    ASSERT_EQ(host.graph.Run(), S_OK);
    MemoryWatch memory(stopBytes);
    const LONG length = 176400; // 0.92 s, the buffer the source's allocator grants
    const LONGLONG delivered = host.Deliver(stopBytes + length, length, [&](LONGLONG position) {
        memory.After(position);
        if (position < stopBytes) {
            ASSERT_EQ(sink.next, std::max(position, startBytes)) << "every byte in the range reached the sink at once";
        }
    });
    ASSERT_EQ(delivered, (stopBytes + 2 * length - 1) / length * length) << "every sample taken, past the range too";
    EXPECT_TRUE(host.graph.WaitForEvent(EC_COMPLETE));
    LONGLONG position = 0;
    EXPECT_EQ(host.control->GetPosition(&position), S_OK);
    EXPECT_EQ(position, stopBytes) << "the writer's position: the stream up to the end of the range";
    EXPECT_EQ(host.graph.Stop(), S_OK);
    EXPECT_EQ(sink.mismatch, -1) << "the first byte out of place";
    EXPECT_EQ(sink.next, stopBytes) << "the range ends at its stop time, " << lastFrame << " frames";
    EXPECT_EQ(sink.closes, 1);
    EXPECT_EQ(host.graph.Count(EC_COMPLETE), 1u);
    memory.Check("to a host sink", delivered);
    host.ReleaseWriter(before);
    EXPECT_EQ(sink.references, 1) << "the writer gave back every reference to the sink";
}

#ifndef _WIN32
// The data size the header of an RF64-ready file (80 bytes, header layout 0) claims: the 32-bit
// one of a RIFF file, the ds64 one of an RF64 file; -1 when the header is not one of those.
LONGLONG ClaimedData(int file)
{
    BYTE b[80];
    if (pread(file, b, sizeof b, 0) != static_cast<ssize_t>(sizeof b))
        return -1;
    const auto u64 = [&](size_t at, size_t n) {
        unsigned long long v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= static_cast<unsigned long long>(b[at + i]) << (8 * i);
        return static_cast<LONGLONG>(v);
    };
    if (std::memcmp(b + 8, "WAVE", 4) != 0 || std::memcmp(b + 72, "data", 4) != 0)
        return -1;
    if (std::memcmp(b, "RIFF", 4) == 0)
        return u64(76, 4);
    if (std::memcmp(b, "RF64", 4) == 0 && std::memcmp(b + 12, "ds64", 4) == 0 && u64(36, 8) == u64(28, 8) / kFrameBytes)
        return u64(28, 8);
    return -1;
}

TEST(WeekOfAudio, ToASparseFileWithAHeaderUpdateEverySecond)
{
    // Past 2^32 frames in the suite; past a week (604,800 s, 116 GB) in the long form.
    const LONGLONG total = Scale().longForm ? 605000 * kBytesPerSecond : ((LONGLONG{1} << 32) + 48000) * kFrameBytes;
    TempDir dir;
    const std::string path = dir.File("week.wav");
    WriterGraph host;
    ASSERT_TRUE(host.Ready());
    const ProcessSample before = SampleProcess(0); // with the module and its writer there
    ASSERT_EQ(host.config->SetLargeFileMode(ZELVO_LARGE_FILE_RF64), S_OK);
    ASSERT_EQ(host.name->SetFileName(Widen(path).c_str(), nullptr), S_OK);
    ASSERT_EQ(host.Connect(), S_OK);
    const int file = open(path.c_str(), O_RDWR);
    ASSERT_GE(file, 0);
    ASSERT_EQ(host.graph.Run(), S_OK);

    constexpr LONGLONG kDataOffset = 80;
    constexpr LONGLONG kBlock = 4096;
    // Samples of 0.4 s: the updates fall after two samples or after three.
    const LONG length = static_cast<LONG>(kBytesPerSecond * 2 / 5);
    std::vector<BYTE> back(static_cast<size_t>(length));
    LONGLONG updated = 0; // the data the header must claim: that of the last update due
    LONGLONG updates = 0, punched = kBlock;
    MemoryWatch memory(total);
    const LONGLONG delivered = host.Deliver(total, length, [&](LONGLONG written) {
        memory.After(written);
        if (written - updated >= kBytesPerSecond) {
            updated = written;
            ++updates;
        }
        ASSERT_EQ(ClaimedData(file), updated) << "after " << written << " bytes";
        // The sample as it reached the file, then its blocks punched out.
        ASSERT_EQ(pread(file, back.data(), back.size(), kDataOffset + written - length), length);
        ASSERT_EQ(FirstMismatch(back.data(), written - length, length), -1);
        const LONGLONG end = (kDataOffset + written) / kBlock * kBlock;
        if (end > punched) {
            ASSERT_EQ(fallocate(file, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, punched, end - punched), 0);
            punched = end;
        }
    });
    EXPECT_EQ(delivered, (total + length - 1) / length * length);
    EXPECT_EQ(host.graph.Stop(), S_OK);
    EXPECT_EQ(ClaimedData(file), delivered) << "the final header";
    LONGLONG position = 0;
    EXPECT_EQ(host.control->GetPosition(&position), S_OK);
    EXPECT_EQ(position, delivered);
    EXPECT_EQ(lseek(file, 0, SEEK_END), kDataOffset + delivered);
    close(file);
    host.ReleaseWriter(before);
    std::cout << updates << " header updates, each after the second of audio that followed the last" << std::endl;
    memory.Check("to a sparse file", delivered);
}
#endif

}  // namespace
