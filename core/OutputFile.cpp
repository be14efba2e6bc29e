// The WAV file: its name and the creation test, the placeholder header at the opening, the
// appends, and the finish with the final header (or the deletion of an empty output).
#include "WavWriterCore.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "WavHeader.h"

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
    fileName.reset(new (std::nothrow) WCHAR[length + 1]);
    if (!fileName)
        return E_OUTOFMEMORY;
    std::wmemcpy(fileName.get(), name, length + 1);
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

HRESULT CWavWriterCore::WriteHeader()
{
    CWavHeader header;
    BYTE buffer[256] = {};
    DWORD length = 0;
    header.BuildHeader(buffer, fileFormat.formatTag, fileFormat.samplesPerSec, fileFormat.bitsPerSample,
                       fileFormat.channels, static_cast<DWORD>(bytesWritten), &length);
    DWORD written = 0;
    return WriteFile(file.Get(), buffer, length, &written, nullptr) && written == length ? S_OK : E_FAIL;
}

HRESULT CWavWriterCore::OpenFile()
{
    if (!fileName || !NameFits(fileName.get()))
        return E_FAIL;
    file.Reset(CreateFileW(fileName.get(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        return E_FAIL;
    std::wcscpy(openedFileName, fileName.get());
    // CREATE_ALWAYS has created or truncated a disk file; a device or a pipe is only opened.
    ownsFile = GetFileType(file.Get()) == FILE_TYPE_DISK;
    fileFormat = format;
    headerDataBytes = 0;
    filePositionLost = false;
    if (FAILED(WriteHeader())) {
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
    if (size < 0 || (size > kWavHeaderBytes + bytesWritten && !SetEndOfFile(file.Get())))
        return E_FAIL;
    if (!SeekTo(file.Get(), 0) || FAILED(WriteHeader())) {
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
    if (SeekTo(file.Get(), 0) && SUCCEEDED(WriteHeader()))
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
    const LONGLONG room = WavDataLimit(fileFormat) - bytesWritten;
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
    filePositionLost = !SeekTo(file.Get(), kWavHeaderBytes + dataBytes);
    return filePositionLost ? HRESULT_FROM_WIN32(GetLastError()) : S_OK;
}
