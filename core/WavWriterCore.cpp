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

// Relaxed order is enough here: the value stands alone and publishes no other data.
void CWavWriterCore::SetStartTime(REFERENCE_TIME time) { startTime.store(time, std::memory_order_relaxed); }

REFERENCE_TIME CWavWriterCore::StartTime() const { return startTime.load(std::memory_order_relaxed); }

void CWavWriterCore::SetStopTime(REFERENCE_TIME time) { stopTime.store(time, std::memory_order_relaxed); }

REFERENCE_TIME CWavWriterCore::StopTime() const { return stopTime.load(std::memory_order_relaxed); }

namespace {

bool IsLargeFileMode(LONG mode) { return mode == ZELVO_LARGE_FILE_WAV || mode == ZELVO_LARGE_FILE_RF64; }
bool IsHeaderLayout(LONG layout) { return layout == ZELVO_HEADER_LAYOUT_CANONICAL || layout == ZELVO_HEADER_LAYOUT_STREAM; }
bool IsFlushMode(LONG mode) { return mode == ZELVO_FLUSH_NONE || mode == ZELVO_FLUSH_DURABLE; }
// Clears the overwrite bit and accepts the mode only if nothing remains, so 0 and
// AM_FILE_OVERWRITE pass.
bool IsFileMode(DWORD mode) { return (mode & ~static_cast<DWORD>(AM_FILE_OVERWRITE)) == 0; }

} // namespace

HRESULT CWavWriterCore::SetLargeFileMode(LONG mode)
{
    if (!IsLargeFileMode(mode))
        return E_INVALIDARG;
    largeFileMode.store(mode, std::memory_order_relaxed);
    return S_OK;
}

LONG CWavWriterCore::LargeFileMode() const { return largeFileMode.load(std::memory_order_relaxed); }

HRESULT CWavWriterCore::SetHeaderLayout(LONG layout)
{
    if (!IsHeaderLayout(layout))
        return E_INVALIDARG;
    headerLayout.store(layout, std::memory_order_relaxed);
    return S_OK;
}

LONG CWavWriterCore::HeaderLayout() const { return headerLayout.load(std::memory_order_relaxed); }

HRESULT CWavWriterCore::SetFlushMode(LONG mode)
{
    if (!IsFlushMode(mode))
        return E_INVALIDARG;
    flushMode.store(mode, std::memory_order_relaxed);
    return S_OK;
}

LONG CWavWriterCore::FlushMode() const { return flushMode.load(std::memory_order_relaxed); }

HRESULT CWavWriterCore::SetFileMode(DWORD mode)
{
    if (!IsFileMode(mode))
        return E_INVALIDARG;
    fileMode.store(mode, std::memory_order_relaxed);
    return S_OK;
}

DWORD CWavWriterCore::FileMode() const { return fileMode.load(std::memory_order_relaxed); }

bool CWavWriterCore::IsValid(const WriterSettings &settings)
{
    return settings.fileName.size() <= MAX_PATH && IsLargeFileMode(settings.largeFileMode) &&
           IsHeaderLayout(settings.headerLayout) && IsFlushMode(settings.flushMode) && IsFileMode(settings.fileMode) &&
           IsValidMetadata(settings.metadata);
}

WriterSettings CWavWriterCore::Settings()
{
    // Needed for the name and the metadata, which are plain members; the times and modes are
    // atomics.
    CAutoLock lock(&filterLock);
    WriterSettings settings;
    if (fileName)
        settings.fileName = fileName.get();
    settings.startTime = StartTime();
    settings.stopTime = StopTime();
    settings.largeFileMode = LargeFileMode();
    settings.headerLayout = HeaderLayout();
    settings.flushMode = FlushMode();
    settings.fileMode = FileMode();
    settings.metadata = metadata;
    return settings;
}

HRESULT CWavWriterCore::ApplySettings(const WriterSettings &settings)
{
    CAutoLock lock(&filterLock);
    // Checked as a whole before anything is stored, so one bad value leaves all settings as they
    // were.
    if (!IsValid(settings))
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    if (settings.fileName.empty()) {
        fileName.reset();
    } else {
        bool kept = false;
        // Naming comes before the stores below because it can still refuse. With kept false
        // nothing else changes; with kept true the rest is stored even if hr is a failure, which
        // is returned at the end.
        hr = NameFile(settings.fileName.c_str(), settings.fileMode, &kept);
        if (!kept)
            return hr;
    }
    SetStartTime(settings.startTime);
    SetStopTime(settings.stopTime);
    largeFileMode.store(settings.largeFileMode, std::memory_order_relaxed);
    headerLayout.store(settings.headerLayout, std::memory_order_relaxed);
    flushMode.store(settings.flushMode, std::memory_order_relaxed);
    fileMode.store(settings.fileMode, std::memory_order_relaxed);
    metadata = settings.metadata;
    return hr;
}

LONGLONG CWavWriterCore::StreamPosition() const { return streamPosition.load(std::memory_order_relaxed); }

LONGLONG CWavWriterCore::BytesWritten() const { return bytesWritten; }

bool CWavWriterCore::HasSink() const { return static_cast<bool>(sink); }

bool CWavWriterCore::OutputFinished() const { return outputFinished && !sink; }

HRESULT CWavWriterCore::ComputeRange()
{
    const REFERENCE_TIME start = StartTime();
    const REFERENCE_TIME stop = StopTime();
    // A stop of 0 means no stop, so any start goes with it.
    if (stop != 0 && start > stop)
        return E_UNEXPECTED;
    // For 44100 Hz, 16 bits and 2 channels, a start of 10,000,000 units (one second) gives 44100
    // frames, 88200 bytes per channel and 176400 bytes in all.
    startByte = ByteOffset(start, format);
    stopByte = ByteOffset(stop, format);
    rangeDone = FALSE;
    return S_OK;
}

HRESULT CWavWriterCore::OpenOutput()
{
    // The earlier file is finished while the counters still describe its data; clearing them first
    // would lose its size.
    EndOpenFile();
    lastFileError.store(S_OK); // the causes of this output's calls from here on
    streamPosition.store(0, std::memory_order_relaxed);
    bytesWritten = 0;
    outputFinished = false;
    return sink ? OpenSink() : OpenFile();
}

HRESULT CWavWriterCore::Write(const BYTE *data, LONG length, Delivery delivery)
{
    CAutoLock lock(&filterLock);
    // Tested before the finished output below, so the stream's tail behind the range is dropped
    // with S_OK, not refused.
    if (rangeDone || length <= 0)
        return S_OK;
    if (inRun && OutputFinished())
        return VFW_E_WRONG_STATE; // these bytes would be lost unseen
    // The gathered bytes come before this buffer in the stream, though not yet counted.
    const LONGLONG position = StreamPosition() + gathered;
    // With a range of bytes 1200 to 1400, a buffer of 500 bytes at position 1000 gives skip 200,
    // count 200 and endsRange true.
    const Stretch stretch = TrimToRange(position, length, startByte, stopByte);
    if (stretch.beforeStart) {
        streamPosition.store(position + length, std::memory_order_relaxed);
        return S_OK;
    }
    if (stretch.endsRange)
        rangeDone = TRUE;
    // The count is 0 when the buffer begins exactly at the stop. A buffer that ends exactly there
    // doesn't end the range, since its end isn't past the stop; the next one does, writing nothing
    // but still reaching the finish below.
    if (stretch.count > 0) {
        if (!sink && !file)
            return S_OK; // no target, never one or outside a run: nothing is counted, nothing finished
        const BYTE *bytes = data + stretch.skip;
        HRESULT hr = S_OK;
        if (sink) {
            hr = WriteToSink(bytes, stretch.count);
            if (SUCCEEDED(hr)) {
                // Skipped bytes advance the stream position but aren't part of bytesWritten, which
                // counts output only.
                streamPosition.store(position + stretch.skip + stretch.count, std::memory_order_relaxed);
                bytesWritten += stretch.count;
            }
        } else {
            // The file branch does its own counting, because gathered bytes count only once they
            // reach the file.
            hr = WriteToFile(bytes, stretch.count, stretch.skip, delivery);
        }
        if (FAILED(hr))
            return hr;
    }
    // The output is finished before the handler hears of it. Finish takes the filter lock again,
    // which works because the lock is recursive.
    if (rangeDone) {
        Finish();
        if (rangeEndHandler)
            rangeEndHandler->OnRangeEnd();
    }
    return S_OK;
}

HRESULT CWavWriterCore::WriteGathered()
{
    CAutoLock lock(&filterLock);
    return WriteGatheredLocked();
}

HRESULT CWavWriterCore::Finish()
{
    CAutoLock lock(&filterLock);
    // Sampled beforehand, since finishing can clear both targets. The flag is set only when
    // something was open and nothing is left, so a file still open after a failed finish doesn't
    // count as finished, and a call with no target leaves the flag alone.
    const bool open = sink || file;
    const HRESULT hr = sink ? FinishSink() : FinishFile();
    if (open && !sink && !file)
        outputFinished = true;
    return hr;
}

void CWavWriterCore::BeginRun()
{
    CAutoLock lock(&filterLock);
    inRun = true;
    // With rangeDone still set, Write would return S_OK at its first test and never reach the
    // refusal for a finished output.
    if (outputFinished)
        rangeDone = FALSE;
}

HRESULT CWavWriterCore::FinishRun()
{
    CAutoLock lock(&filterLock);
    // Cleared under the same lock as the finish, so no Write can run between the two and be
    // refused as part of the run.
    inRun = false;
    return Finish();
}
