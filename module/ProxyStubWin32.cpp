// The proxy/stub of IWavWriterSink (ProxyStubFactory.c) as the module serves and registers it.
#include "module/ProxyStub.h"

#include <string>

#include "module/ProxyStubFactory.h"
#include "baseclasses/Registration.h"
#include "owners/RegistryKey.h"
#include "WavWriterInterfaces.h"

namespace {

const WCHAR kProxyStubName[] = L"Zelvo Sa WAV Writer sink proxy/stub";
const char kInterfaceName[] = "IWavWriterSink";

// The two registry views a module of either platform reaches (on 32-bit Windows both flags
// are ignored: one view).
constexpr REGSAM kViews[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
// A 64-bit build looks in the 32-bit view and a 32-bit build in the 64-bit one, so the constant
// names the view this module does not register its class in.
constexpr REGSAM kOtherView = sizeof(void *) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;

HRESULT ClassObject(REFCLSID rclsid, REFIID riid, LPVOID *ppv)
{
    return rclsid == CLSID_ZelvoWavWriterProxyStub ? ProxyStubFactoryObject(riid, ppv) : CLASS_E_CLASSNOTAVAILABLE;
}

bool InUse() { return ProxyStubFactoryInUse() != FALSE; }

const CModuleClassObjects classObjects = {ClassObject, InUse};

// "{...}", the registry's form of a GUID (its characters are ASCII).
std::string GuidText(REFGUID guid)
{
    WCHAR wide[CHARS_IN_GUID];
    StringFromGUID2(guid, wide, CHARS_IN_GUID);
    // CHARS_IN_GUID counts the terminating null: of its 39 characters the string takes the 38 from
    // brace to brace, so that key paths can be built on with more text.
    return std::string(wide, wide + CHARS_IN_GUID - 1);
}

std::string InterfaceKey() { return "Interface\\" + GuidText(IID_IWavWriterSink); }

LONG SetDefault(HKEY key, const std::string &value)
{
    // The size of a REG_SZ value is in bytes and includes the terminating null: "IWavWriterSink"
    // has 14 characters and is stored as 15 bytes.
    return RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
}

// Each step runs only when the one before it succeeded, and the first error is the result.
// Creating a key that exists opens it, so registering again overwrites the same values.
HRESULT WriteInterfaceKey(REGSAM view)
{
    CRegistryKey key, classKey;
    LONG error = RegCreateKeyExA(HKEY_CLASSES_ROOT, InterfaceKey().c_str(), 0, nullptr, 0, KEY_WRITE | view,
                                 nullptr, key.Put(), nullptr);
    if (!error)
        error = SetDefault(key.Get(), kInterfaceName);
    if (!error)
        error = RegCreateKeyExA(key.Get(), "ProxyStubClsid32", 0, nullptr, 0, KEY_WRITE | view, nullptr,
                                classKey.Put(), nullptr);
    if (!error)
        error = SetDefault(classKey.Get(), GuidText(CLSID_ZelvoWavWriterProxyStub));
    return HRESULT_FROM_WIN32(error);
}

HRESULT DeleteInterfaceKey(REGSAM view)
{
    const std::string name = InterfaceKey();
    // The subkey goes first, because RegDeleteKeyExA refuses a key that still has subkeys.
    for (const std::string &key : {name + "\\ProxyStubClsid32", name}) {
        const LONG error = RegDeleteKeyExA(HKEY_CLASSES_ROOT, key.c_str(), view, 0);
        // A key already gone counts as deleted. That also lets the second pass succeed where both
        // views are one and the first pass removed the keys.
        if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND)
            return HRESULT_FROM_WIN32(error);
    }
    return S_OK;
}

// Whether the other platform's module registers the class (in its own view).
HRESULT OtherPlatformServes(bool *serves)
{
    const std::string name = "CLSID\\" + GuidText(CLSID_ZelvoWavWriterProxyStub) + "\\InprocServer32";
    CRegistryKey key;
    const LONG error = RegOpenKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_QUERY_VALUE | kOtherView, key.Put());
    *serves = error == ERROR_SUCCESS;
    // A missing key is an answer (not served), not a failure; with another error nothing is known,
    // and the caller must stop.
    return error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(error);
}

}  // namespace

const CModuleClassObjects *ProxyStubClassObjects() { return &classObjects; }

HRESULT RegisterProxyStub()
{
    WCHAR path[MAX_PATH];
    if (HRESULT hr = ModulePath(path); FAILED(hr))
        return hr;
    if (HRESULT hr = AMovieSetupRegisterServer(CLSID_ZelvoWavWriterProxyStub, kProxyStubName, path); FAILED(hr))
        return hr;
    for (REGSAM view : kViews) {
        if (HRESULT hr = WriteInterfaceKey(view); FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT UnregisterProxyStub()
{
    // This comes before the question about the other platform: where there is only one view, the
    // check would otherwise find this module's own class.
    AMovieSetupUnregisterServer(CLSID_ZelvoWavWriterProxyStub);
    bool otherRemains = false;
    // When the other platform still serves the class, hr is a success here, and the interface keys
    // stay in both views for it.
    if (HRESULT hr = OtherPlatformServes(&otherRemains); FAILED(hr) || otherRemains)
        return hr;
    for (REGSAM view : kViews) {
        if (HRESULT hr = DeleteInterfaceKey(view); FAILED(hr))
            return hr;
    }
    return S_OK;
}
