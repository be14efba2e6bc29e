#include "tool/source/ToolSource.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>
#include <utility>

#include <mmreg.h>

#include "owners/ComPtr.h"
#include "timetext/TimeArgument.h"

namespace {

// Two buffers of about 1 MiB (less for a shorter stream): one being filled while the writer
// stores the other is all a synchronous writer needs, and the memory does not grow with the
// input. They start on a page: a write from page-aligned memory is markedly faster.
constexpr LONG kBuffers = 2;
constexpr LONG kBufferBytes = 1 << 20;
constexpr LONG kPageBytes = 4096;
// The stream's first MiB goes in samples of at most 256 KiB. A synchronous writer hands each
// sample back before the next is taken, and the allocator hands out the sample given back
// last, so a short stream touches a quarter of a buffer: a page the process touches for the
// first time costs about what copying it to the file does. From then on the samples fill
// their buffers, which takes a disk fewer, larger writes.
constexpr LONGLONG kOpeningBytes = 1 << 20;
constexpr LONG kOpeningSampleBytes = 1 << 18;

// The bytes of whole frames that take the output from outputOffset to the next page; 0 when
// it is on a page already or no whole number of frames reaches one.
LONGLONG FirstSampleBytes(LONGLONG outputOffset, LONG blockAlign)
{
    if (outputOffset % kPageBytes == 0)
        return 0;
    for (LONGLONG bytes = blockAlign; bytes <= LONGLONG{kPageBytes} * blockAlign; bytes += blockAlign) {
        if ((outputOffset + bytes) % kPageBytes == 0)
            return bytes;
    }
    return 0;
}

CMediaType AudioType(const StreamFormat &format)
{
    WAVEFORMATEXTENSIBLE extensible{};
    WAVEFORMATEX &wave = extensible.Format;
    wave.wFormatTag = format.isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    wave.nChannels = static_cast<WORD>(format.channels);
    wave.nSamplesPerSec = static_cast<DWORD>(format.samplesPerSec);
    wave.wBitsPerSample = static_cast<WORD>(format.bitsPerSample);
    wave.nBlockAlign = static_cast<WORD>(format.BlockAlign());
    wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
    wave.cbSize = 0;
    // The speaker positions and the valid bits go in the extensible block, the rest as before.
    const bool isExtensible = format.IsExtensibleType();
    if (isExtensible) {
        wave.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        wave.cbSize = sizeof extensible - sizeof wave;
        extensible.Samples.wValidBitsPerSample =
            static_cast<WORD>(format.HasFewerValidBits() ? format.validBits : format.bitsPerSample);
        extensible.dwChannelMask = format.channelMask;
        extensible.SubFormat = format.isFloat ? MEDIASUBTYPE_IEEE_FLOAT : MEDIASUBTYPE_PCM;
    }

    CMediaType type(&MEDIATYPE_Audio);
    type.SetSubtype(format.isFloat ? &MEDIASUBTYPE_IEEE_FLOAT : &MEDIASUBTYPE_PCM);
    type.SetFormatType(&FORMAT_WaveFormatEx);
    type.bFixedSizeSamples = TRUE;
    type.bTemporalCompression = FALSE;
    type.lSampleSize = wave.nBlockAlign;
    type.SetFormat(reinterpret_cast<const BYTE *>(&extensible), isExtensible ? sizeof extensible : sizeof wave);
    return type;
}

} // namespace

class CToolSource::COutputPin : public CBaseOutputPin {
public:
    COutputPin(CToolSource *filter, CCritSec *lock, HRESULT *phr, const StreamFormat &format, const StreamPlan &plan,
               ReadFunction read, KeepReadingFunction keepReading)
        : CBaseOutputPin(nullptr, filter, lock, phr, L"Output"), source(filter), format(format),
          offered(AudioType(format)), streamBytes(plan.bytes),
          firstBytes(FirstSampleBytes(plan.outputOffset, format.BlockAlign())), read(std::move(read)),
          keepReading(std::move(keepReading))
    {
        if (!offered.Format())
            *phr = E_OUTOFMEMORY;
    }

    ~COutputPin() override { StopStreaming(); }

    const CMediaType &Offered() const { return offered; }
    bool ReadFailed() const { return readFailed.load(); }
    HRESULT DeliveryFailure() const { return deliveryFailure.load(); }

    // Only the source's own type.
    HRESULT CheckMediaType(const CMediaType *pmt) override
    {
        return pmt && *pmt == offered ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT GetMediaType(int position, CMediaType *pmt) override
    {
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        return pmt->Set(offered);
    }

    // Two page-aligned buffers of whole frames, no larger than the stream, or what the input
    // pin needs beyond that.
    HRESULT DecideBufferSize(IMemAllocator *allocator, ALLOCATOR_PROPERTIES *needs) override
    {
        const LONG blockAlign = format.BlockAlign();
        LONGLONG bufferBytes = kBufferBytes / blockAlign * blockAlign;
        if (streamBytes > 0)
            bufferBytes = std::min(bufferBytes, (streamBytes + blockAlign - 1) / blockAlign * blockAlign);
        ALLOCATOR_PROPERTIES request{
            std::max(kBuffers, needs->cBuffers),
            std::max(needs->cbBuffer, static_cast<LONG>(std::max<LONGLONG>(bufferBytes, blockAlign))),
            std::max(kPageBytes, needs->cbAlign), needs->cbPrefix};
        ALLOCATOR_PROPERTIES granted{};
        const HRESULT hr = allocator->SetProperties(&request, &granted);
        if (FAILED(hr))
            return hr;
        if (granted.cBuffers < 1 || granted.cbBuffer < blockAlign)
            return VFW_E_SIZENOTSET;
        // Filled no further than asked: the allocator rounds its buffers up to its alignment.
        readBytes = std::min(granted.cbBuffer, request.cbBuffer) / blockAlign * blockAlign;
        return S_OK;
    }

    // The filter pauses: the allocator committed, the streaming thread started, with the
    // graph's event sink it raises a read error through.
    HRESULT Active() override
    {
        HRESULT hr = CBaseOutputPin::Active();
        if (FAILED(hr))
            return hr;
        if (!streamer.joinable()) {
            stopRequested = false;
            events.Share(source->m_pSink);
            streamer = std::thread(&COutputPin::Stream, this);
        }
        return S_OK;
    }

    // The filter stops: end the streaming, wake a GetBuffer that waits, and decommit.
    HRESULT Inactive() override
    {
        StopStreaming();
        return CBaseOutputPin::Inactive();
    }

private:
    void StopStreaming()
    {
        stopRequested = true;
        if (m_pAllocator)
            m_pAllocator->Decommit();
        if (streamer.joinable())
            streamer.join();
        events.Reset();
    }

    // The streaming thread.
    void Stream()
    {
        const LONG blockAlign = format.BlockAlign();
        LONGLONG position = 0;
        for (bool first = true; !stopRequested && keepReading(); first = false) {
            ComPtr<IMediaSample> sample;
            if (FAILED(GetDeliveryBuffer(sample.Put(), nullptr, nullptr, 0)))
                return; // decommitted: the filter stops
            BYTE *data = nullptr;
            if (FAILED(sample->GetPointer(&data)))
                return;
            LONGLONG capacity = std::min(sample->GetSize() / blockAlign * blockAlign, readBytes);
            if (first && firstBytes > 0)
                capacity = std::min(capacity, firstBytes);
            else if (position < kOpeningBytes)
                capacity = std::min(capacity, std::max<LONGLONG>(kOpeningSampleBytes / blockAlign * blockAlign, blockAlign));
            if (streamBytes > 0)
                capacity = std::min(capacity, streamBytes - position);
            // The stream ends where the run's bytes end: nothing beyond them is read.
            const long bytes = capacity > 0 ? read(data, static_cast<long>(capacity)) : 0;
            if (bytes < 0) {
                readFailed = true;
                // Straight to the graph's event sink taken with a reference when the filter
                // paused, so that a Stop, which waits for this thread, cannot meet it half
                // way through the filter's own.
                if (events)
                    events->Notify(EC_ERRORABORT, E_FAIL, 0);
                return;
            }
            if (bytes == 0) {
                // The end of the input; a read that ended because the reading is to stop
                // (the process asked to end) is no end of the stream.
                sample.Reset();
                if (keepReading())
                    DeliverEndOfStream();
                return;
            }
            sample->SetActualDataLength(bytes);
            REFERENCE_TIME start = TimeAt(position);
            REFERENCE_TIME stop = TimeAt(position + bytes);
            sample->SetTime(&start, &stop);
            sample->SetSyncPoint(TRUE);
            sample->SetDiscontinuity(first ? TRUE : FALSE);
            const HRESULT hr = Deliver(sample.Get());
            sample.Reset();
            position += bytes;
            if (hr != S_OK) {
                // The writer, which refused the sample, raises EC_ERRORABORT with the failure.
                if (FAILED(hr))
                    deliveryFailure = hr;
                return;
            }
        }
    }

    // The stream time of a byte position.
    REFERENCE_TIME TimeAt(LONGLONG bytes) const
    {
        return bytes / format.BlockAlign() * kUnitsPerSecond / format.samplesPerSec;
    }

    CToolSource *const source;
    const StreamFormat format;
    const CMediaType offered;
    const LONGLONG streamBytes;
    const LONGLONG firstBytes; // of the first sample; 0: as many as the others
    const ReadFunction read;
    const KeepReadingFunction keepReading;
    LONG readBytes = 0; // what one sample is filled with at most
    ComPtr<IMediaEventSink> events; // while streaming
    std::thread streamer;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> readFailed{false};
    std::atomic<HRESULT> deliveryFailure{S_OK};
};

CToolSource::CToolSource() : CBaseFilter(nullptr, nullptr, &stateLock, CLSID_NULL) {}

CToolSource::~CToolSource() = default;

CToolSource *CToolSource::Create(const StreamFormat &format, const StreamPlan &plan, ReadFunction read,
                                 KeepReadingFunction keepReading)
{
    std::unique_ptr<CToolSource> source(new (std::nothrow) CToolSource());
    if (!source)
        return nullptr;
    HRESULT hr = S_OK;
    source->pin.reset(new (std::nothrow) COutputPin(source.get(), &source->stateLock, &hr, format, plan, std::move(read),
                                                    std::move(keepReading)));
    if (!source->pin || FAILED(hr))
        return nullptr;
    source->AddRef();
    return source.release();
}

IPin *CToolSource::OutputPin() { return pin.get(); }

const CMediaType &CToolSource::OfferedType() const { return pin->Offered(); }

bool CToolSource::ReadFailed() const { return pin->ReadFailed(); }

HRESULT CToolSource::DeliveryFailure() const { return pin->DeliveryFailure(); }

CBasePin *CToolSource::GetPin(int n) { return n == 0 ? pin.get() : nullptr; }
