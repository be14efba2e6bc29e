// The module's creatable classes, the WAV writer (and on Windows its property page), and the
// data with which the writer registers itself as a COM server and as a DirectShow filter: a
// filter that graph builders never insert on their own, with one input pin for any media type.
// The page registers as a COM server only.
#include <iterator>

#include <windows.h>
#include <dshow.h>

#include "baseclasses/ModuleSupport.h"
#include "baseclasses/Registration.h"
#include "module/ProxyStub.h"
#include "module/TypeLibrary.h"
#include "writer/WavWriter.h"
#include "WavWriterInterfaces.h"
#ifdef _WIN32
#include "page/WavWriterPage.h"
#include "page/WavWriterPageId.h"
#endif

namespace {

const WCHAR writerName[] = L"Zelvo Sa WAV Writer";
#ifdef _WIN32
const WCHAR pageName[] = L"Zelvo Sa WAV Writer Property Page";
#endif

const AMOVIESETUP_MEDIATYPE inputTypes[] = {
    {&GUID_NULL, &GUID_NULL},  // any major type, any subtype
};

const AMOVIESETUP_PIN writerPins[] = {{
    const_cast<LPWSTR>(L"Input"),  // the platform's structure names it non-const; it is only read
    FALSE,                         // not rendered
    FALSE,                         // an input pin
    FALSE,                         // not zero
    FALSE,                         // not many
    &CLSID_NULL,
    L"Output",
    static_cast<UINT>(std::size(inputTypes)),
    inputTypes,
}};

const AMOVIESETUP_FILTER writerSetup = {
    &CLSID_ZelvoWavWriter, writerName, MERIT_DO_NOT_USE, static_cast<UINT>(std::size(writerPins)), writerPins,
};

}  // namespace

extern const CFactoryTemplate g_Templates[] = {
    {writerName, &CLSID_ZelvoWavWriter, CWavWriter::CreateInstance, nullptr, &writerSetup},
#ifdef _WIN32
    {pageName, &CLSID_ZelvoWavWriterPage, CWavWriterPage::CreateInstance, nullptr, nullptr},
#endif
};
extern const int g_cTemplates = static_cast<int>(std::size(g_Templates));
// The sink's proxy/stub (Windows).
extern const CModuleClassObjects *const g_pModuleClassObjects = ProxyStubClassObjects();

// The server and the filter first, then the type library, then the sink's proxy/stub; removed
// in the opposite order.
STDAPI DllRegisterServer()
{
    if (HRESULT hr = AMovieDllRegisterServer2(TRUE); FAILED(hr))
        return hr;
    if (HRESULT hr = RegisterTypeLibrary(); FAILED(hr))
        return hr;
    return RegisterProxyStub();
}

STDAPI DllUnregisterServer()
{
    if (HRESULT hr = UnregisterProxyStub(); FAILED(hr))
        return hr;
    if (HRESULT hr = UnregisterTypeLibrary(); FAILED(hr))
        return hr;
    return AMovieDllRegisterServer2(FALSE);
}
