// The WAV file: its name and the creation test, the placeholder header at the opening, the
// appends, and the finish with the final header (or the deletion of an empty output).
#include "WavWriterCore.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "WavHeader.h"

namespace {

// The name in the ANSI code page with its terminator, if that fits in MAX_PATH bytes;
// otherwise false, and an empty string.
bool ToAnsiName(LPCWSTR name, char (&ansi)[MAX_PATH])
{
    char converted[MAX_PATH] = {};
    const bool fits = WideCharToMultiByte(CP_ACP, 0, name, -1, converted, MAX_PATH, nullptr, nullptr) != 0;
    std::strcpy(ansi, fits ? converted : "");
    return fits;
}

// Moves the file position to an offset from the start of the file.
bool SeekTo(HANDLE file, LONGLONG offset)
{
    LONG high = static_cast<LONG>(offset >> 32);
    SetLastError(NO_ERROR);
    const DWORD low = SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN);
    return low != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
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
    ToAnsiName(fileName.get(), ansiFileName);
    return TryCreateFile();
}

LPCWSTR CWavWriterCore::FileName() const { return fileName.get(); }

HRESULT CWavWriterCore::TryCreateFile()
{
    if (!fileName)
        return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    char ansi[MAX_PATH];
    if (!ToAnsiName(fileName.get(), ansi))
        return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    const HANDLE created = CreateFileA(ansi, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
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
    return WriteFile(file.Get(), buffer, length, &written, nullptr) ? S_OK : E_FAIL;
}

HRESULT CWavWriterCore::OpenFile()
{
    file.Reset(CreateFileA(ansiFileName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen())
        return E_FAIL;
    std::strcpy(openedFileName, ansiFileName);
    fileFormat = format;
    filePositionLost = false;
    if (FAILED(WriteHeader())) {
        // The file holds no audio yet and no finish will reach it.
        file.Close();
        DeleteFileA(openedFileName);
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
        DeleteFileA(openedFileName);
        return S_OK;
    }
    // Bytes of a failed write may lie behind the counted data: the file ends with the data.
    if (FAILED(SeekToDataEnd()) || !SetEndOfFile(file.Get()))
        return E_FAIL;
    if (!SeekTo(file.Get(), 0) || FAILED(WriteHeader())) {
        SeekToDataEnd(); // later writes still append behind the data
        return E_FAIL;
    }
    file.Close();
    return S_OK;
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
            const HRESULT hr = SeekToDataEnd();
            if (FAILED(hr))
                return hr;
        }
        DWORD written = 0;
        if (!WriteFile(file.Get(), bytes, static_cast<DWORD>(take), &written, nullptr)) {
            const HRESULT failure = HRESULT_FROM_WIN32(GetLastError());
            SeekToDataEnd(); // a part of the stretch may have reached the disk
            return failure;
        }
        *delivered = take;
    }
    return take < count ? HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) : S_OK;
}

HRESULT CWavWriterCore::SeekToDataEnd()
{
    filePositionLost = !SeekTo(file.Get(), kWavHeaderBytes + bytesWritten);
    return filePositionLost ? HRESULT_FROM_WIN32(GetLastError()) : S_OK;
}
