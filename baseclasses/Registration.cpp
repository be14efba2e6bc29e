/*
 * Writes and removes the registry entries of a module's COM classes, its DirectShow filters and
 * one platform's type library key. AMovieDllRegisterServer2 drives the first two from g_Templates:
 * on registering, the class keys are written before the mapper is called; on unregistering, the
 * mapper goes first and the keys last. UnregisterTypeLibraryForPlatform stands apart and works
 * only on TypeLib keys. Registry calls use the ANSI functions, so wide text passes through ToAnsi
 * first, and Win32 errors leave as HRESULTs.
 */
#include "baseclasses/Registration.h"

#include <cstdio>
#include <string>

#include "owners/ComApartment.h"
#include "owners/ComPtr.h"
#include "owners/RegistryKey.h"

namespace {

constexpr HRESULT filterNotRegistered = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// Call it directly after the failing function, before another call can overwrite the thread's
// error. HRESULT_FROM_WIN32(0) is S_OK, so a failure that set no error becomes E_FAIL instead of
// passing for success.
HRESULT LastError()
{
    const DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

HRESULT ToAnsi(LPCWSTR text, std::string *ansi)
{
    // The length -1 makes the returned size count the terminating null: L"abc" gives 4, and an
    // empty string gives 1. So 0 can only mean failure.
    int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size > 0) {
        ansi->resize(static_cast<size_t>(size));
        size = WideCharToMultiByte(CP_ACP, 0, text, -1, &(*ansi)[0], size, nullptr, nullptr);
    }
    // Catches a failure of either call, since the second one overwrites size.
    if (size <= 0)
        return LastError();
    // Drops the null that the conversion wrote into the string, so that appending to the result
    // works: 4 becomes 3 for "abc".
    ansi->resize(static_cast<size_t>(size - 1));
    return S_OK;
}

// "{...}", the registry's form of a GUID.
HRESULT GuidText(REFGUID guid, std::string *text)
{
    WCHAR wide[CHARS_IN_GUID];
    if (!StringFromGUID2(guid, wide, CHARS_IN_GUID))
        return E_INVALIDARG;
    return ToAnsi(wide, text);
}

// "CLSID\{...}", the class's key under HKEY_CLASSES_ROOT.
HRESULT ClassKeyName(REFCLSID clsid, std::string *name)
{
    std::string guid;
    if (HRESULT hr = GuidText(clsid, &guid); FAILED(hr))
        return hr;
    *name = "CLSID\\" + guid;
    return S_OK;
}

// The platform this module is built for: it registers type libraries as "win64" or "win32".
constexpr bool k64BitModule = sizeof(void *) == 8;

// "TypeLib\{libid}\{major}.{minor}\{lcid}\win32" (or "win64"), a platform's registration of
// the library under HKEY_CLASSES_ROOT.
HRESULT TypeLibraryKeyName(const TypeLibraryVersion &version, bool win64, std::string *name)
{
    std::string libid;
    if (HRESULT hr = GuidText(version.libid, &libid); FAILED(hr))
        return hr;
    // The longest text, "\ffff.ffff\ffffffff\win64", takes 25 characters and a null, so 48 is
    // enough.
    char below[48];
    // Hexadecimal without leading zeros: version 1.10 with locale 0x409 for win32 gives
    // "\1.a\409\win32".
    std::snprintf(below, sizeof below, "\\%x.%x\\%lx\\%s", unsigned{version.majorVersion},
                  unsigned{version.minorVersion}, static_cast<unsigned long>(version.lcid), win64 ? "win64" : "win32");
    *name = "TypeLib\\" + libid + below;
    return S_OK;
}

// Whether the key exists in the registry view (0: the process's own); a failure other than
// its absence is returned.
HRESULT KeyExists(const std::string &name, REGSAM view, bool *exists)
{
    CRegistryKey key;
    const LONG error = RegOpenKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_QUERY_VALUE | view, key.Put());
    *exists = error == ERROR_SUCCESS;
    // *exists is false both for an absent key and for a failed look; only the returned value tells
    // them apart.
    return error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(error);
}

LONG SetString(HKEY key, LPCSTR valueName, const std::string &value)
{
    // REG_SZ data is stored with its terminating null, hence the size plus 1.
    return RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
}

// Deletes the key with every key below it, the deepest first; the result of deleting the key
// itself.
LONG DeleteKeyTree(HKEY parent, LPCSTR name)
{
    {
        // The inner block ends this handle's life before the key itself is deleted below.
        CRegistryKey key;
        if (LONG error = RegOpenKeyExA(parent, name, 0, KEY_ALL_ACCESS, key.Put()))
            return error;
        char child[MAX_PATH];
        // Always the first subkey: each one found is gone before the next look. One that
        // stays would be found again, so the first that stays ends the search.
        while (RegEnumKeyA(key.Get(), 0, child, MAX_PATH) == ERROR_SUCCESS) {
            if (DeleteKeyTree(key.Get(), child) != ERROR_SUCCESS)
                break;
        }
    }
    // RegDeleteKeyA refuses a key that still has subkeys, so a child that stayed shows up as this
    // call's error.
    return RegDeleteKeyA(parent, name);
}

HRESULT NotRegisteredIsSuccess(HRESULT hr) { return hr == filterNotRegistered ? S_OK : hr; }

// Registers or unregisters every template's filter with the mapper, stopping at the first
// failure.
HRESULT RegisterFilters(BOOL doRegister)
{
    ComPtr<IFilterMapper2> mapper2;
    ComPtr<IFilterMapper> mapper;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  mapper2.PutVoid());
    // The older mapper is tried only when the newer one cannot be created. If both fail, the loop
    // is skipped and the second error is returned.
    if (FAILED(hr))
        hr = CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper, mapper.PutVoid());
    for (int i = 0; SUCCEEDED(hr) && i < g_cTemplates; ++i) {
        const AMOVIESETUP_FILTER *setup = g_Templates[i].m_pAMovieSetup_Filter;
        // A template without setup data is a plain COM class: it gets its server keys but no entry
        // in the mapper.
        if (!setup)
            continue;
        hr = mapper2.Get() ? AMovieSetupRegisterFilter2(setup, mapper2.Get(), doRegister)
                           : AMovieSetupRegisterFilter(setup, mapper.Get(), doRegister);
    }
    return hr;
}

}  // namespace

HRESULT ModulePath(WCHAR (&path)[MAX_PATH])
{
    char ansiPath[MAX_PATH];
    const DWORD length = GetModuleFileNameA(ModuleInstance(), ansiPath, MAX_PATH);
    // MAX_PATH: the path did not fit and was cut.
    if (length == 0 || length == MAX_PATH)
        return LastError();
    // The length -1 converts the terminating null too, so path comes out terminated.
    if (!MultiByteToWideChar(CP_ACP, 0, ansiPath, -1, path, MAX_PATH))
        return LastError();
    return S_OK;
}

HRESULT AMovieDllRegisterServer2(BOOL doRegister)
{
    WCHAR path[MAX_PATH];
    if (HRESULT hr = ModulePath(path); FAILED(hr))
        return hr;

    // A failure here returns before the mapper is touched; the keys of earlier templates stay
    // written.
    if (doRegister) {
        for (int i = 0; i < g_cTemplates; ++i) {
            const CFactoryTemplate &entry = g_Templates[i];
            if (HRESULT hr = AMovieSetupRegisterServer(*entry.m_ClsID, entry.m_Name, path); FAILED(hr))
                return hr;
        }
    }

    // RegisterFilters has let go of its mapper pointers by the time it returns, so
    // CoFreeUnusedLibraries can unload their server while the apartment object still lives.
    HRESULT hr = S_OK;
    {
        const CComApartment com;
        hr = RegisterFilters(doRegister);
        CoFreeUnusedLibraries();
    }

    // The keys go only after the mapper succeeded, so after a failure the classes stay registered
    // and unregistering can be repeated.
    if (!doRegister && SUCCEEDED(hr)) {
        for (int i = 0; i < g_cTemplates; ++i)
            AMovieSetupUnregisterServer(*g_Templates[i].m_ClsID);
    }
    return hr;
}

HRESULT AMovieSetupRegisterServer(REFCLSID clsServer, LPCWSTR description, LPCWSTR fileName,
                                  LPCWSTR threadingModel, LPCWSTR serverType)
{
    std::string keyName, ansiDescription, ansiFileName, ansiThreadingModel, ansiServerType;
    // The braced list runs every conversion before the loop checks the first result, so no key is
    // created unless all five strings are ready.
    for (HRESULT hr : {ClassKeyName(clsServer, &keyName), ToAnsi(description, &ansiDescription),
                       ToAnsi(fileName, &ansiFileName), ToAnsi(threadingModel, &ansiThreadingModel),
                       ToAnsi(serverType, &ansiServerType)}) {
        if (FAILED(hr))
            return hr;
    }

    CRegistryKey classKey;
    if (LONG error = RegCreateKeyA(HKEY_CLASSES_ROOT, keyName.c_str(), classKey.Put()))
        return HRESULT_FROM_WIN32(error);
    // A null value name sets the key's default value.
    if (LONG error = SetString(classKey.Get(), nullptr, ansiDescription))
        return HRESULT_FROM_WIN32(error);
    CRegistryKey serverKey;
    if (LONG error = RegCreateKeyA(classKey.Get(), ansiServerType.c_str(), serverKey.Put()))
        return HRESULT_FROM_WIN32(error);
    if (LONG error = SetString(serverKey.Get(), nullptr, ansiFileName))
        return HRESULT_FROM_WIN32(error);
    if (LONG error = SetString(serverKey.Get(), "ThreadingModel", ansiThreadingModel))
        return HRESULT_FROM_WIN32(error);
    return S_OK;
}

HRESULT AMovieSetupUnregisterServer(REFCLSID clsServer)
{
    std::string keyName;
    if (SUCCEEDED(ClassKeyName(clsServer, &keyName)))
        DeleteKeyTree(HKEY_CLASSES_ROOT, keyName.c_str());
    return S_OK;
}

HRESULT AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER *setup, IFilterMapper2 *mapper, BOOL doRegister)
{
    // Done when registering too, so that an earlier registration is replaced. Its result then
    // gives way to RegisterFilter's and counts only when doRegister is FALSE.
    HRESULT hr = mapper->UnregisterFilter(nullptr, nullptr, *setup->clsID);
    if (doRegister) {
        REGFILTER2 filter{};
        // Version 1 selects the cPins and rgPins form of REGFILTER2, which takes AMOVIESETUP_PIN
        // entries as they are.
        filter.dwVersion = 1;
        filter.dwMerit = setup->dwMerit;
        filter.cPins = setup->nPins;
        filter.rgPins = setup->lpPin;
        // No moniker wanted, no category: the mapper's own category of DirectShow filters.
        hr = mapper->RegisterFilter(*setup->clsID, setup->strName, nullptr, nullptr, nullptr, &filter);
    }
    return NotRegisteredIsSuccess(hr);
}

HRESULT AMovieSetupRegisterFilter(const AMOVIESETUP_FILTER *setup, IFilterMapper *mapper, BOOL doRegister)
{
    const CLSID &clsid = *setup->clsID;
    HRESULT hr = mapper->UnregisterFilter(clsid);
    if (doRegister) {
        hr = mapper->RegisterFilter(clsid, setup->strName, setup->dwMerit);
        // This mapper takes the filter, its pins and their media types in separate calls, each
        // naming its parent, so the parent must come first. The first failure ends both loops.
        for (UINT p = 0; SUCCEEDED(hr) && p < setup->nPins; ++p) {
            const AMOVIESETUP_PIN &pin = setup->lpPin[p];
            hr = mapper->RegisterPin(clsid, pin.strName, pin.bRendered, pin.bOutput, pin.bZero, pin.bMany,
                                     *pin.clsConnectsToFilter, pin.strConnectsToPin);
            for (UINT t = 0; SUCCEEDED(hr) && t < pin.nMediaTypes; ++t) {
                const AMOVIESETUP_MEDIATYPE &type = pin.lpMediaType[t];
                hr = mapper->RegisterPinType(clsid, pin.strName, *type.clsMajorType, *type.clsMinorType);
            }
        }
    }
    return NotRegisteredIsSuccess(hr);
}

HRESULT UnregisterTypeLibraryForPlatform(const TypeLibraryVersion &version)
{
    std::string own, other;
    for (HRESULT hr : {TypeLibraryKeyName(version, k64BitModule, &own), TypeLibraryKeyName(version, !k64BitModule, &other)}) {
        if (FAILED(hr))
            return hr;
    }
    bool registered = false, otherRemains = false;
    // When this platform's key is absent, hr is S_OK and is returned as it stands: nothing is left
    // to do.
    if (HRESULT hr = KeyExists(own, 0, &registered); FAILED(hr) || !registered)
        return hr;
    // A 64-bit module looks for the "win32" key in the 32-bit view, a 32-bit module for "win64" in
    // the 64-bit view.
    if (HRESULT hr = KeyExists(other, k64BitModule ? KEY_WOW64_32KEY : KEY_WOW64_64KEY, &otherRemains); FAILED(hr))
        return hr;
    if (!otherRemains)
        return S_FALSE;
    // Deletes the platform key alone; the locale and version keys above it stay. If it vanished
    // since the look above, that counts as success.
    const LONG error = RegDeleteKeyA(HKEY_CLASSES_ROOT, own.c_str());
    return error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(error);
}
