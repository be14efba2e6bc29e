// The WAV file: its name and the creation test, the placeholder header at the opening, the
// appends and the header's updates (the steps to RF64 among them), and the finish with the
// final header (or the deletion of an empty output).
#include "WavWriterCore.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "WavHeader.h"
#include "WideCopy.h"

namespace {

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
    CAutoLock lock(&filterLock);
    const size_t length = std::wcslen(name);
    if (length > MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    fileName = NewWideCopy(name);
    if (!fileName)
        return E_OUTOFMEMORY;
    return TryCreateFile();
}

LPCWSTR CWavWriterCore::FileName() const { return fileName.get(); }

HRESULT CWavWriterCore::TryCreateFile()
{
    if (!fileName || !NameFits(fileName.get()))
        return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    const HANDLE created = CreateFileW(fileName.get(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (created == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    CloseHandle(created);
    return S_OK;
}

// The whole header of the open file for its data so far into buffer (80 bytes at least);
// returns its length.
DWORD CWavWriterCore::BuildFileHeader(BYTE *buffer) const
{
    if (LayoutOfMode(fileMode) == WavLayout::Rf64Ready) {
        BuildRf64ReadyHeader(buffer, fileFormat, bytesWritten);
        return kRf64ReadyHeaderBytes;
    }
    DWORD length = 0;
    CWavHeader().BuildHeader(buffer, fileFormat.formatTag, fileFormat.samplesPerSec, fileFormat.bitsPerSample,
                             fileFormat.channels, static_cast<DWORD>(bytesWritten), &length);
    return length;
}

HRESULT CWavWriterCore::WriteHeaderSpan(const BYTE *header, HeaderSpan span)
{
    DWORD written = 0;
    return SeekTo(file.Get(), span.offset) &&
                   WriteFile(file.Get(), header + span.offset, span.length, &written, nullptr) && written == span.length
               ? S_OK
               : E_FAIL;
}

HRESULT CWavWriterCore::WriteHeader()
{
    BYTE header[kRf64ReadyHeaderBytes] = {};
    const DWORD length = BuildFileHeader(header);
    if (!IsRf64(LayoutOfMode(fileMode), bytesWritten))
        return WriteHeaderSpan(header, {0, length});
    if (headerIsRf64)
        return WriteHeaderSpan(header, kRf64Sizes);
    // A step that fails leaves the file as the steps before it made it; the next update starts
    // again from the first.
    for (const HeaderSpan &span : kBecomeRf64) {
        if (FAILED(WriteHeaderSpan(header, span)))
            return E_FAIL;
    }
    headerIsRf64 = true;
    return S_OK;
}

HRESULT CWavWriterCore::OpenFile()
{
    if (!fileName || !NameFits(fileName.get()))
        return E_FAIL;
    // A name that is a symbolic link (a reparse point) is the host's link: the file is written
    // through it, and the name is never deleted.
    const DWORD attributes = GetFileAttributesW(fileName.get());
    const bool namedThroughLink = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    file.Reset(CreateFileW(fileName.get(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        return E_FAIL;
    std::wcscpy(openedFileName, fileName.get());
    // CREATE_ALWAYS has created or truncated a disk file; a device or a pipe is only opened.
    ownsFile = GetFileType(file.Get()) == FILE_TYPE_DISK && !namedThroughLink;
    fileFormat = format;
    fileMode = LargeFileMode();
    headerIsRf64 = false;
    headerDataBytes = 0;
    filePositionLost = false;
    // The placeholder goes where the file starts, without a seek: a device is written as well.
    BYTE header[kRf64ReadyHeaderBytes] = {};
    const DWORD length = BuildFileHeader(header);
    DWORD written = 0;
    if (!WriteFile(file.Get(), header, length, &written, nullptr) || written != length) {
        // The file holds no audio yet and no finish will reach it.
        file.Close();
        DeleteOwnedFile();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CWavWriterCore::FinishFile()
{
    if (!file.IsOpen())
        return S_OK;
    // An empty output is deleted when it is the output's own (ownsFile); behind a link it keeps
    // its placeholder, the header of a WAV file without data.
    if (bytesWritten == 0) {
        file.Close();
        DeleteOwnedFile();
        return S_OK;
    }
    // A partial frame of a failed write may lie behind the counted data: it is cut off. The
    // file is never extended, nor cut where it already ends (the platform may need room on
    // the disk even for that).
    if (FAILED(SeekToDataEnd(bytesWritten)))
        return E_FAIL;
    const LONGLONG size = SizeOf(file.Get());
    if (size < 0 || (size > WavHeaderBytes(LayoutOfMode(fileMode)) + bytesWritten && !SetEndOfFile(file.Get())))
        return E_FAIL;
    if (FAILED(WriteHeader())) {
        SeekToDataEnd(bytesWritten); // later writes still append behind the data
        return E_FAIL;
    }
    file.Close();
    return S_OK;
}

void CWavWriterCore::UpdateHeaderIfDue()
{
    if (bytesWritten - headerDataBytes < WavBytesPerSecond(fileFormat))
        return;
    // The header goes in place, the data stream is not disturbed: a failed update leaves the
    // earlier header, and the position goes back behind the data in any case.
    if (SUCCEEDED(WriteHeader()))
        headerDataBytes = bytesWritten;
    SeekToDataEnd(bytesWritten);
}

void CWavWriterCore::DeleteOwnedFile()
{
    if (ownsFile)
        DeleteFileW(openedFileName);
    ownsFile = false;
}

void CWavWriterCore::EndOpenFile()
{
    if (FAILED(FinishFile()))
        file.Close();
}

HRESULT CWavWriterCore::WriteToFile(const BYTE *bytes, LONG count, LONG *delivered)
{
    *delivered = 0;
    const LONGLONG room = WavDataLimit(fileFormat, LayoutOfMode(fileMode)) - bytesWritten;
    const LONG take = room <= 0 ? 0 : room < count ? static_cast<LONG>(room) : count;
    if (take > 0) {
        if (filePositionLost) {
            const HRESULT hr = SeekToDataEnd(bytesWritten);
            if (FAILED(hr))
                return hr;
        }
        DWORD written = 0;
        const BOOL wrote = WriteFile(file.Get(), bytes, static_cast<DWORD>(take), &written, nullptr);
        if (!wrote || written != static_cast<DWORD>(take)) {
            // A short write (a full disk) counts the whole frames that reached the file; the
            // position goes back behind them, and the finish cuts what lies beyond.
            const HRESULT failure = wrote ? HRESULT_FROM_WIN32(ERROR_DISK_FULL) : HRESULT_FROM_WIN32(GetLastError());
            const LONGLONG frame = WavBlockAlign(fileFormat) ? WavBlockAlign(fileFormat) : 1;
            const LONGLONG whole = (bytesWritten + std::min<LONGLONG>(written, take)) / frame * frame;
            *delivered = whole > bytesWritten ? static_cast<LONG>(whole - bytesWritten) : 0;
            if (static_cast<DWORD>(*delivered) != written)
                SeekToDataEnd(bytesWritten + *delivered);
            return failure;
        }
        *delivered = take;
    }
    return take < count ? HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) : S_OK;
}

HRESULT CWavWriterCore::SeekToDataEnd(LONGLONG dataBytes)
{
    filePositionLost = !SeekTo(file.Get(), WavHeaderBytes(LayoutOfMode(fileMode)) + dataBytes);
    return filePositionLost ? HRESULT_FROM_WIN32(GetLastError()) : S_OK;
}
