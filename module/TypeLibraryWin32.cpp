#include "module/TypeLibrary.h"

#include <oleauto.h>

#include "baseclasses/ModuleSupport.h"
#include "baseclasses/Registration.h"
#include "owners/ComPtr.h"

namespace {

// The type library in this module's resources; REGKIND_REGISTER also registers it (with the
// module's path, under HKEY_CLASSES_ROOT\TypeLib and the interfaces' keys).
HRESULT LoadOwn(REGKIND kind, ComPtr<ITypeLib> *library)
{
    WCHAR path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(ModuleInstance(), path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) {
        const DWORD error = GetLastError();
        return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
    }
    return LoadTypeLibEx(path, kind, library->Put());
}

}  // namespace

HRESULT RegisterTypeLibrary()
{
    ComPtr<ITypeLib> library;
    return LoadOwn(REGKIND_REGISTER, &library);
}

HRESULT UnregisterTypeLibrary()
{
    ComPtr<ITypeLib> library;
    if (HRESULT hr = LoadOwn(REGKIND_NONE, &library); FAILED(hr))
        return hr;
    TLIBATTR *attributes = nullptr;
    if (HRESULT hr = library->GetLibAttr(&attributes); FAILED(hr))
        return hr;
    const TLIBATTR held = *attributes;
    library->ReleaseTLibAttr(attributes);
    // Not registered for this platform: nothing to remove (UnRegisterTypeLib itself answers a
    // missing registration with a failure, which differs between platforms). Registered for
    // the other platform as well: only this platform's key goes, since UnRegisterTypeLib would
    // take the interface keys that the other's marshalling needs (from both views) with it.
    const HRESULT hr = UnregisterTypeLibraryForPlatform({held.guid, held.wMajorVerNum, held.wMinorVerNum, held.lcid});
    if (hr != S_FALSE)
        return hr;
    return UnRegisterTypeLib(held.guid, held.wMajorVerNum, held.wMinorVerNum, held.lcid, held.syskind);
}
