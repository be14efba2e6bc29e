/* The public header as a Visual C++ project's C file meets it: only compiled, by clang in
 * Visual C++'s mode (hosts/msvc_mode.sh). A host's calls through the C declarations. */
#define COBJMACROS
#define INITGUID
#include <windows.h>
#include <dshow.h>

#include "WavWriterInterfaces.h"

HRESULT SetRange(IUnknown *writer, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    IWavWriterConfig2 *config = NULL;
    LONG mode = ZELVO_LARGE_FILE_WAV;
    HRESULT hr = writer->lpVtbl->QueryInterface(writer, &IID_IWavWriterConfig2, (void **)&config);
    if (FAILED(hr))
        return hr;
    if (SUCCEEDED(hr = IWavWriterConfig2_SetStartTime(config, start)) &&
        SUCCEEDED(hr = IWavWriterConfig2_SetStopTime(config, stop)) &&
        SUCCEEDED(hr = IWavWriterConfig2_GetLargeFileMode(config, &mode)) && mode != ZELVO_LARGE_FILE_RF64)
        hr = IWavWriterConfig2_SetLargeFileMode(config, ZELVO_LARGE_FILE_RF64);
    IWavWriterConfig2_Release(config);
    return hr;
}
