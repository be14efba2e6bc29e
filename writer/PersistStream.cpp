// The writer's IPersistStream: its settings saved into a host's stream and loaded from one, as
// a graph editor keeps a graph (the block's layout is in SettingsStream.h).
#include "writer/WavWriter.h"

#include "writer/SettingsStream.h"

namespace {

// Reads exactly count bytes; a stream that ends before them is HRESULT_FROM_WIN32(ERROR_HANDLE_EOF).
HRESULT ReadExactly(IStream *stream, BYTE *bytes, size_t count)
{
    while (count > 0) {
        ULONG read = 0;
        const HRESULT hr = stream->Read(bytes, static_cast<ULONG>(count), &read);
        if (FAILED(hr))
            return hr;
        if (read == 0)
            return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
        bytes += read;
        count -= read;
    }
    return S_OK;
}

} // namespace

STDMETHODIMP CWavWriter::GetClassID(CLSID *clsid) { return filter->GetClassID(clsid); }

STDMETHODIMP CWavWriter::IsDirty()
{
    CAutoLock lock(&core.filterLock);
    return core.Settings() != persisted ? S_OK : S_FALSE;
}

STDMETHODIMP CWavWriter::Load(IStream *stream)
{
    if (!stream)
        return E_POINTER;
    // The whole block is read and checked before anything changes; the stream is left behind
    // the block, where whatever the host saved after it begins.
    BYTE preamble[kSettingsPreambleBytes];
    if (const HRESULT hr = ReadExactly(stream, preamble, sizeof preamble); FAILED(hr))
        return hr;
    size_t toFollow = 0;
    if (const HRESULT hr = SettingsBytesToFollow(preamble, &toFollow); FAILED(hr))
        return hr;
    std::vector<BYTE> block(preamble, preamble + sizeof preamble);
    block.resize(sizeof preamble + toFollow);
    if (const HRESULT hr = ReadExactly(stream, block.data() + sizeof preamble, toFollow); FAILED(hr))
        return hr;
    WriterSettings loaded;
    if (const HRESULT hr = DecodeSettings(block, &loaded); FAILED(hr))
        return hr;

    CAutoLock lock(&core.filterLock);
    if (filter->IsActive())
        return VFW_E_NOT_STOPPED; // as SetFileName: the open output is the connection's
    const HRESULT hr = core.ApplySettings(loaded);
    if (core.Settings() == loaded)
        persisted = loaded;
    return hr;
}

STDMETHODIMP CWavWriter::Save(IStream *stream, BOOL clearDirty)
{
    if (!stream)
        return E_POINTER;
    CAutoLock lock(&core.filterLock);
    const WriterSettings settings = core.Settings();
    const std::vector<BYTE> block = EncodeSettings(settings);
    ULONG written = 0;
    const HRESULT hr = stream->Write(block.data(), static_cast<ULONG>(block.size()), &written);
    if (FAILED(hr))
        return hr;
    if (written != block.size())
        return STG_E_MEDIUMFULL;
    if (clearDirty)
        persisted = settings;
    return S_OK;
}

STDMETHODIMP CWavWriter::GetSizeMax(ULARGE_INTEGER *size)
{
    if (!size)
        return E_POINTER;
    CAutoLock lock(&core.filterLock);
    size->QuadPart = EncodeSettings(core.Settings()).size();
    return S_OK;
}
