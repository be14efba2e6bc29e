// The WAV file: its name and the creation test, the placeholder header at the opening, the
// appends and the header's updates (the pad byte, the flushes of flush mode 1 and the steps to
// RF64 among them), and the finish with the final header (or the deletion of an empty output).
//
// Where a failure of the file answers E_FAIL (the creation at the connection, the placeholder
// header, the pad byte, the header's steps and the finish's cut), that is the writer's fixed
// answer, which hosts rely on: the Win32 cause goes to LastFileError (IWavWriterStatus).
#include "core/WavWriterCore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <new>

#include "format/WavHeader.h"
#include "owners/WideCopy.h"

namespace {

// The platform's page, on which the gathering buffer starts.
constexpr std::uintptr_t kPageBytes = 4096;

// Whether a name and its terminator fit in MAX_PATH wide characters, as the open file's name
// is kept.
bool NameFits(LPCWSTR name) { return std::wcslen(name) < MAX_PATH; }

// Moves the file position to an offset from the start of the file.
bool SeekTo(HANDLE file, LONGLONG offset)
{
    LONG high = static_cast<LONG>(offset >> 32);
    SetLastError(NO_ERROR);
    const DWORD low = SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN);
    return low != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
}

// The first page boundary of a block.
BYTE *PageStart(BYTE *block)
{
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    return block + (kPageBytes - address % kPageBytes) % kPageBytes;
}

// The size of the open file, or -1.
LONGLONG SizeOf(HANDLE file)
{
    DWORD high = 0;
    SetLastError(NO_ERROR);
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return -1;
    return static_cast<LONGLONG>(static_cast<ULONGLONG>(high) << 32 | low);
}

} // namespace

HRESULT CWavWriterCore::SetFileName(LPCWSTR name)
{
    bool kept = false;
    return NameFile(name, FileMode(), &kept);
}

HRESULT CWavWriterCore::NameFile(LPCWSTR name, DWORD mode, bool *kept)
{
    CAutoLock lock(&filterLock);
    *kept = false;
    lastFileError.store(S_OK); // a new name, no cause yet: the answer here is the trial's own
    if (std::wcslen(name) > MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    // Without AM_FILE_OVERWRITE the name is tried before anything changes: an existing file
    // is refused and stays as it is, and so do the writer's name and settings.
    const bool overwrite = mode & AM_FILE_OVERWRITE;
    const HRESULT tried = overwrite ? S_OK : TryCreate(name, mode);
    if (tried == HRESULT_FROM_WIN32(ERROR_FILE_EXISTS))
        return tried;
    fileName = NewWideCopy(name);
    if (!fileName)
        return E_OUTOFMEMORY;
    *kept = true;
    return overwrite ? TryCreate(fileName.get(), mode) : tried;
}

LPCWSTR CWavWriterCore::FileName() const { return fileName.get(); }

HRESULT CWavWriterCore::TryCreateFile() { return TryCreate(fileName.get(), FileMode()); }

HRESULT CWavWriterCore::TryCreate(LPCWSTR name, DWORD mode)
{
    if (!name || !NameFits(name))
        return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    const bool overwrite = mode & AM_FILE_OVERWRITE;
    const HANDLE created = CreateFileW(name, GENERIC_WRITE, 0, nullptr, overwrite ? CREATE_ALWAYS : CREATE_NEW, 0, nullptr);
    if (created == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    CloseHandle(created);
    // The trial of a name that must not replace a file leaves nothing: the connection creates
    // the file exclusively, and finds any file that appeared there in the meantime.
    if (!overwrite)
        DeleteFileW(name);
    return S_OK;
}

BOOL CWavWriterCore::WriteAt(const BYTE *bytes, DWORD count, LONGLONG offset, DWORD *written)
{
    if (!positional)
        return SeekTo(file.Get(), offset) && WriteFile(file.Get(), bytes, count, written, nullptr);
    // A synchronous handle: the write is done when the call returns. The platform moves the
    // file position behind it and the stand-in leaves it; a disk file's writes never use it.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(static_cast<ULONGLONG>(offset) >> 32);
    return WriteFile(file.Get(), bytes, count, written, &at);
}

HRESULT CWavWriterCore::WriteHeaderSpan(const BYTE *header, HeaderSpan span)
{
    DWORD written = 0;
    const BOOL wrote = WriteAt(header + span.offset, span.length, span.offset, &written);
    fileEnd = std::max<LONGLONG>(fileEnd, static_cast<LONGLONG>(span.offset) + written);
    if (wrote && written == span.length)
        return S_OK;
    NoteWriteError(wrote);
    return E_FAIL; // the writer's fixed answer; the cause is in LastFileError
}

HRESULT CWavWriterCore::WriteHeader()
{
    BYTE *header = headerBuffer.data();
    BuildWavHeader(header, fileLayout, bytesWritten);
    if (!IsRf64(fileLayout, bytesWritten))
        return WriteHeaderSpan(header, {0, fileLayout.headerBytes});
    // A step that fails leaves the file as the steps before it made it; the next update starts
    // again from the first step of its series.
    for (const HeaderSpan &span : headerIsRf64 ? Rf64Sizes(fileLayout) : BecomeRf64(fileLayout)) {
        if (FAILED(WriteHeaderSpan(header, span)))
            return E_FAIL; // the fixed answer of the step; WriteHeaderSpan kept the cause
    }
    headerIsRf64 = true;
    return S_OK;
}

HRESULT CWavWriterCore::FlushIfDurable()
{
    if (!fileDurable || FlushFileBuffers(file.Get()))
        return S_OK;
    return NoteFileError(GetLastError());
}

HRESULT CWavWriterCore::WritePadByte()
{
    if ((bytesWritten & 1) == 0)
        return S_OK;
    const BYTE pad = 0;
    DWORD written = 0;
    const LONGLONG offset = fileLayout.headerBytes + bytesWritten;
    const BOOL wrote = WriteAt(&pad, 1, offset, &written);
    fileEnd = std::max(fileEnd, offset + written);
    if (wrote && written == 1)
        return S_OK;
    NoteWriteError(wrote);
    return E_FAIL; // the writer's fixed answer; the cause is in LastFileError
}

HRESULT CWavWriterCore::OpenFile()
{
    // The writer's fixed answer for a connection without a name it can open; no file call was
    // made, and there is no cause (SetFileName answered a name too long with its own).
    if (!fileName || !NameFits(fileName.get()))
        return E_FAIL;
    // The gathering buffer, taken before the file is touched.
    if (!gatherBlock) {
        gatherBlock.reset(new (std::nothrow) BYTE[kGatherBytes + kPageBytes - 1]);
        if (!gatherBlock)
            return E_OUTOFMEMORY;
        gatherBuffer = PageStart(gatherBlock.get());
    }
    // A name that is a symbolic link (a reparse point) is the host's link: the file is written
    // through it, and the name is never deleted.
    const DWORD attributes = GetFileAttributesW(fileName.get());
    const bool namedThroughLink = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    // In file mode 0 the file is created exclusively: a file of that name, whenever it came,
    // fails the connection and stays untouched.
    const DWORD disposition = FileMode() & AM_FILE_OVERWRITE ? CREATE_ALWAYS : CREATE_NEW;
    file.Attach(CreateFileW(fileName.get(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        NoteFileError(GetLastError());
        return E_FAIL; // the writer's fixed answer; the cause is in LastFileError
    }
    std::wcscpy(openedFileName, fileName.get());
    // The creation has created or truncated a disk file; a device or a pipe is only opened,
    // and has no cache of the file's to flush.
    const bool disk = GetFileType(file.Get()) == FILE_TYPE_DISK;
    ownsFile = disk && !namedThroughLink;
    positional = disk;
    gathered = 0;
    try {
        fileLayout = PlanWavFile(format, HeaderLayout(), LargeFileMode(), ConnectionMetadata());
        headerBuffer.assign(fileLayout.headerBytes, 0);
    } catch (const std::bad_alloc &) {
        file.Reset();
        DeleteOwnedFile();
        return E_OUTOFMEMORY;
    }
    fileDurable = disk && FlushMode() == ZELVO_FLUSH_DURABLE;
    headerIsRf64 = false;
    headerDataBytes = 0;
    fileEnd = 0;
    filePositionLost = false;
    // The placeholder goes where the file starts, without a seek: a device is written as well.
    BYTE *header = headerBuffer.data();
    BuildWavHeader(header, fileLayout, 0);
    DWORD written = 0;
    const BOOL wrote = WriteFile(file.Get(), header, fileLayout.headerBytes, &written, nullptr);
    fileEnd = written;
    const bool headerWritten = wrote && written == fileLayout.headerBytes;
    if (!headerWritten)
        NoteWriteError(wrote);
    if (!headerWritten || FAILED(FlushIfDurable())) {
        // The file holds no audio yet and no finish will reach it. The writer's fixed answer;
        // the cause of the write or the flush is in LastFileError.
        file.Reset();
        DeleteOwnedFile();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CWavWriterCore::FinishFile()
{
    if (!file)
        return S_OK;
    // What could not be written of the gathered bytes is given up: the file is finished with
    // the data that reached it, and the finish reports the failed write.
    const HRESULT gatheredResult = WriteGatheredLocked();
    // An empty output is deleted when it is the output's own (ownsFile); behind a link it keeps
    // its placeholder, the header of a WAV file without data.
    if (bytesWritten == 0) {
        file.Reset();
        DeleteOwnedFile();
        return gatheredResult;
    }
    // A partial frame of a failed write may lie behind the counted data: the pad byte goes over
    // it, and what lies beyond is cut off. The file is never extended past the pad byte, nor
    // cut where it already ends (the platform may need room on the disk even for that). A pad
    // byte that cannot be written fails the finish as a header that cannot be written does.
    // Each E_FAIL below is the writer's fixed answer for the finish; the cause of the failed
    // seek, write, size or cut is in LastFileError.
    if (!positional && FAILED(SeekToDataEnd(bytesWritten)))
        return E_FAIL;
    if (FAILED(WritePadByte())) {
        if (!positional)
            SeekToDataEnd(bytesWritten);
        return E_FAIL;
    }
    // A disk file holds only what this output wrote to it (nobody else may write it), so its
    // size is the end of the furthest write; a device is asked.
    const LONGLONG size = positional ? fileEnd : SizeOf(file.Get());
    const LONGLONG end = fileLayout.headerBytes + bytesWritten + (bytesWritten & 1);
    if (size < 0 || (size > end && !(SeekTo(file.Get(), end) && SetEndOfFile(file.Get())))) {
        NoteFileError(GetLastError());
        return E_FAIL;
    }
    // A header that already describes all the data (its last update came after the last
    // write, and in flush mode 1 reached the device) is the final one.
    if (headerDataBytes == bytesWritten) {
        file.Reset();
        return gatheredResult;
    }
    // In flush mode 1 the header describes only data on the device, and the finish ends with
    // the header there too; a header that was not written (or a flush that failed) leaves the
    // file open with its earlier header, for a later finish.
    HRESULT hr = FlushIfDurable();
    if (SUCCEEDED(hr))
        hr = WriteHeader(); // E_FAIL, the writer's fixed answer for the final header
    if (SUCCEEDED(hr))
        hr = FlushIfDurable();
    if (FAILED(hr)) {
        if (!positional)
            SeekToDataEnd(bytesWritten); // later writes still append behind the data
        return hr;
    }
    file.Reset();
    return gatheredResult;
}

HRESULT CWavWriterCore::UpdateHeaderIfDue()
{
    if (bytesWritten - headerDataBytes < WavBytesPerSecond(fileLayout.format))
        return S_OK;
    // The header goes in place, the data stream is not disturbed: a failed update leaves the
    // earlier header, and the position goes back behind the data in any case. The header is
    // written only after the pad byte it counts and, in flush mode 1, after the data it
    // describes reached the device; a flush that fails is the stream's failure.
    HRESULT failure = S_OK;
    if (SUCCEEDED(WritePadByte())) {
        failure = FlushIfDurable();
        if (SUCCEEDED(failure) && SUCCEEDED(WriteHeader())) {
            failure = FlushIfDurable();
            if (SUCCEEDED(failure))
                headerDataBytes = bytesWritten;
        }
    }
    if (!positional)
        SeekToDataEnd(bytesWritten);
    return failure;
}

HRESULT CWavWriterCore::LastFileError() const { return lastFileError.load(); }

HRESULT CWavWriterCore::NoteFileError(DWORD error)
{
    const HRESULT cause = error != NO_ERROR ? HRESULT_FROM_WIN32(error) : E_FAIL;
    lastFileError.store(cause);
    return cause;
}

HRESULT CWavWriterCore::NoteWriteError(BOOL wrote) { return NoteFileError(wrote ? ERROR_DISK_FULL : GetLastError()); }

void CWavWriterCore::DeleteOwnedFile()
{
    if (ownsFile)
        DeleteFileW(openedFileName);
    ownsFile = false;
}

void CWavWriterCore::EndOpenFile()
{
    if (FAILED(FinishFile()))
        file.Reset();
}

HRESULT CWavWriterCore::WriteToFile(const BYTE *bytes, LONG count, LONG skip, Delivery delivery)
{
    const LONGLONG room = WavDataLimit(fileLayout) - bytesWritten - gathered;
    const LONG take = room <= 0 ? 0 : room < count ? static_cast<LONG>(room) : count;
    const HRESULT beyond = take < count ? HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) : S_OK;
    if (take == 0)
        return beyond;
    // Gathered while no header update falls due with it: the update then follows the same
    // buffer as it does without gathering.
    const bool updateDue = bytesWritten + gathered + take - headerDataBytes >= WavBytesPerSecond(fileLayout.format);
    if (delivery == Delivery::MayGather && gatherBuffer && positional && take < kGatherBytes && !updateDue) {
        if (gathered + take > kGatherBytes) {
            const HRESULT hr = WriteGatheredLocked();
            if (FAILED(hr))
                return hr; // this buffer is not taken
        }
        std::memcpy(gatherBuffer + gathered, bytes, static_cast<size_t>(take));
        gathered += take;
        streamPosition.store(StreamPosition() + skip, std::memory_order_relaxed);
        return beyond;
    }
    HRESULT hr = WriteGatheredLocked();
    if (FAILED(hr))
        return hr;
    LONG delivered = 0;
    hr = AppendToFile(bytes, take, &delivered);
    const HRESULT counted = CountWritten(skip, delivered);
    return FAILED(hr) ? hr : FAILED(counted) ? counted : beyond;
}

HRESULT CWavWriterCore::WriteGatheredLocked()
{
    if (gathered == 0 || !file)
        return S_OK;
    const LONG count = gathered;
    gathered = 0; // what does not reach the file now is given up
    LONG delivered = 0;
    const HRESULT hr = AppendToFile(gatherBuffer, count, &delivered);
    const HRESULT counted = CountWritten(0, delivered);
    return FAILED(hr) ? hr : counted;
}

HRESULT CWavWriterCore::CountWritten(LONG skip, LONG delivered)
{
    if (delivered <= 0)
        return S_OK;
    streamPosition.store(StreamPosition() + skip + delivered, std::memory_order_relaxed);
    bytesWritten += delivered;
    // A flush that fails in flush mode 1 fails the stream as a failed write does.
    return UpdateHeaderIfDue();
}

HRESULT CWavWriterCore::AppendToFile(const BYTE *bytes, LONG count, LONG *delivered)
{
    *delivered = 0;
    if (filePositionLost) {
        const HRESULT hr = SeekToDataEnd(bytesWritten);
        if (FAILED(hr))
            return hr;
    }
    DWORD written = 0;
    const LONGLONG offset = fileLayout.headerBytes + bytesWritten;
    const BOOL wrote = positional ? WriteAt(bytes, static_cast<DWORD>(count), fileLayout.headerBytes + bytesWritten, &written)
                                  : WriteFile(file.Get(), bytes, static_cast<DWORD>(count), &written, nullptr);
    fileEnd = std::max(fileEnd, offset + written);
    if (!wrote || written != static_cast<DWORD>(count)) {
        // A short write (a full disk) counts the whole frames that reached the file; the
        // position goes back behind them, and the finish cuts what lies beyond.
        const HRESULT failure = NoteWriteError(wrote);
        const LONGLONG frame = WavBlockAlign(fileLayout.format) ? WavBlockAlign(fileLayout.format) : 1;
        const LONGLONG whole = (bytesWritten + std::min<LONGLONG>(written, count)) / frame * frame;
        *delivered = whole > bytesWritten ? static_cast<LONG>(whole - bytesWritten) : 0;
        if (!positional && static_cast<DWORD>(*delivered) != written)
            SeekToDataEnd(bytesWritten + *delivered);
        return failure;
    }
    *delivered = count;
    return S_OK;
}

HRESULT CWavWriterCore::SeekToDataEnd(LONGLONG dataBytes)
{
    filePositionLost = !SeekTo(file.Get(), fileLayout.headerBytes + dataBytes);
    return filePositionLost ? NoteFileError(GetLastError()) : S_OK;
}
