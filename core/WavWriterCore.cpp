// The writer's settings, the range and the write path; the file and the sink branches of
// the output live in OutputFile.cpp and HostSink.cpp.
#include "core/WavWriterCore.h"

#include "format/Range.h"

CWavWriterCore::CWavWriterCore() = default;

// The owners give back what is still held: the sink's reference (no Close), the name, and a
// file whose finish failed (closed with the data it has).
CWavWriterCore::~CWavWriterCore() = default;

void CWavWriterCore::SetRangeEndHandler(CRangeEndHandler *handler) { rangeEndHandler = handler; }

void CWavWriterCore::SetFormat(const AudioFormat &connected) { format = connected; }

AudioFormat CWavWriterCore::Format() const { return format; }

void CWavWriterCore::SetStartTime(REFERENCE_TIME time) { startTime.store(time, std::memory_order_relaxed); }

REFERENCE_TIME CWavWriterCore::StartTime() const { return startTime.load(std::memory_order_relaxed); }

void CWavWriterCore::SetStopTime(REFERENCE_TIME time) { stopTime.store(time, std::memory_order_relaxed); }

REFERENCE_TIME CWavWriterCore::StopTime() const { return stopTime.load(std::memory_order_relaxed); }

HRESULT CWavWriterCore::SetLargeFileMode(LONG mode)
{
    if (mode != ZELVO_LARGE_FILE_WAV && mode != ZELVO_LARGE_FILE_RF64)
        return E_INVALIDARG;
    largeFileMode.store(mode, std::memory_order_relaxed);
    return S_OK;
}

LONG CWavWriterCore::LargeFileMode() const { return largeFileMode.load(std::memory_order_relaxed); }

HRESULT CWavWriterCore::SetHeaderLayout(LONG layout)
{
    if (layout != ZELVO_HEADER_LAYOUT_CANONICAL && layout != ZELVO_HEADER_LAYOUT_STREAM)
        return E_INVALIDARG;
    headerLayout.store(layout, std::memory_order_relaxed);
    return S_OK;
}

LONG CWavWriterCore::HeaderLayout() const { return headerLayout.load(std::memory_order_relaxed); }

HRESULT CWavWriterCore::SetFlushMode(LONG mode)
{
    if (mode != ZELVO_FLUSH_NONE && mode != ZELVO_FLUSH_DURABLE)
        return E_INVALIDARG;
    flushMode.store(mode, std::memory_order_relaxed);
    return S_OK;
}

LONG CWavWriterCore::FlushMode() const { return flushMode.load(std::memory_order_relaxed); }

LONGLONG CWavWriterCore::StreamPosition() const { return streamPosition.load(std::memory_order_relaxed); }

LONGLONG CWavWriterCore::BytesWritten() const { return bytesWritten; }

bool CWavWriterCore::HasSink() const { return static_cast<bool>(sink); }

bool CWavWriterCore::OutputFinished() const { return outputFinished && !sink; }

HRESULT CWavWriterCore::ComputeRange()
{
    const REFERENCE_TIME start = StartTime();
    const REFERENCE_TIME stop = StopTime();
    if (stop != 0 && start > stop)
        return E_UNEXPECTED;
    startByte = ByteOffset(start, format);
    stopByte = ByteOffset(stop, format);
    rangeDone = FALSE;
    return S_OK;
}

HRESULT CWavWriterCore::OpenOutput()
{
    EndOpenFile();
    streamPosition.store(0, std::memory_order_relaxed);
    bytesWritten = 0;
    outputFinished = false;
    return sink ? OpenSink() : OpenFile();
}

HRESULT CWavWriterCore::Write(const BYTE *data, LONG length)
{
    CAutoLock lock(&filterLock);
    if (rangeDone || length <= 0)
        return S_OK;
    if (inRun && OutputFinished())
        return VFW_E_WRONG_STATE; // these bytes would be lost unseen
    const LONGLONG position = StreamPosition();
    const Stretch stretch = TrimToRange(position, length, startByte, stopByte);
    if (stretch.beforeStart) {
        streamPosition.store(position + length, std::memory_order_relaxed);
        return S_OK;
    }
    if (stretch.endsRange)
        rangeDone = TRUE;
    if (stretch.count > 0) {
        if (!sink && !file.IsOpen())
            return S_OK; // no target, never one or outside a run: nothing is counted, nothing finished
        const BYTE *bytes = data + stretch.skip;
        LONG delivered = 0;
        HRESULT hr = S_OK;
        if (sink) {
            hr = WriteToSink(bytes, stretch.count);
            delivered = SUCCEEDED(hr) ? stretch.count : 0;
        } else {
            hr = WriteToFile(bytes, stretch.count, &delivered);
        }
        if (delivered > 0) {
            streamPosition.store(position + stretch.skip + delivered, std::memory_order_relaxed);
            bytesWritten += delivered;
            if (!sink) {
                // A flush that fails in flush mode 1 fails the stream as a failed write does.
                const HRESULT update = UpdateHeaderIfDue();
                if (SUCCEEDED(hr))
                    hr = update;
            }
        }
        if (FAILED(hr))
            return hr;
    }
    if (rangeDone) {
        Finish();
        if (rangeEndHandler)
            rangeEndHandler->OnRangeEnd();
    }
    return S_OK;
}

HRESULT CWavWriterCore::Finish()
{
    CAutoLock lock(&filterLock);
    const bool open = sink || file.IsOpen();
    const HRESULT hr = sink ? FinishSink() : FinishFile();
    if (open && !sink && !file.IsOpen())
        outputFinished = true;
    return hr;
}

void CWavWriterCore::BeginRun()
{
    CAutoLock lock(&filterLock);
    inRun = true;
    if (outputFinished)
        rangeDone = FALSE;
}

HRESULT CWavWriterCore::FinishRun()
{
    CAutoLock lock(&filterLock);
    inRun = false;
    return Finish();
}
