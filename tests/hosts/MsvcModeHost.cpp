// The public header as a Visual C++ project's C++ file meets it: only compiled, by clang in
// Visual C++'s mode (hosts/msvc_mode.sh). __uuidof and IID_PPV_ARGS take each interface's
// identifier from the header.
#include <windows.h>
#include <dshow.h>

#include "WavWriterInterfaces.h"

static_assert(sizeof(__uuidof(IWavWriterControl)) == 16, "IWavWriterControl has an identifier");
static_assert(sizeof(__uuidof(IWavWriterSink)) == 16, "IWavWriterSink has an identifier");

HRESULT Finish(IUnknown *writer, LONGLONG *position)
{
    IWavWriterConfig2 *config = nullptr;
    IWavWriterControl *control = nullptr;
    HRESULT hr = writer->QueryInterface(IID_PPV_ARGS(&config));
    if (SUCCEEDED(hr)) {
        hr = config->SetLargeFileMode(ZELVO_LARGE_FILE_RF64);
        config->Release();
    }
    if (SUCCEEDED(hr) && SUCCEEDED(hr = writer->QueryInterface(__uuidof(IWavWriterControl), reinterpret_cast<void **>(&control)))) {
        if (SUCCEEDED(hr = control->Finish()))
            hr = control->GetPosition(position);
        control->Release();
    }
    return hr;
}
