// The COM runtime: a count of initialisations per thread, CoCreateInstance through the
// stand-in's own classes (the filter mapper's, the global interface table) or the registry's
// in-process servers, and the unloading of servers that are no longer used.
#include <windows.h>

#include "filter_mapper_class.h"

#include <cwchar>
#include <map>
#include <mutex>
#include <string>

namespace {

// The platform's result for a server whose module lacks its entry points.
constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9);

// The thread's initialisations not yet undone, and the kind of the first.
struct Apartment {
    DWORD kind;
    unsigned initialisations;
};
thread_local Apartment apartment{COINIT_MULTITHREADED, 0};

// The in-process servers loaded by CoCreateInstance, by path; each is loaded once and stays
// until CoFreeUnusedLibraries finds it unused.
std::mutex serversLock;
std::map<std::string, HMODULE> servers;

template <typename Function>
Function ExportOf(HMODULE module, LPCSTR name)
{
    // Through the generic function pointer type, which converts to any other.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32's default value.
HRESULT ServerPathOf(REFCLSID clsid, std::string *path)
{
    WCHAR text[39];
    StringFromGUID2(clsid, text, 39);
    std::string keyName = "CLSID\\";
    for (const WCHAR *c = text; *c; ++c)
        keyName += static_cast<char>(*c);
    keyName += "\\InprocServer32";
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return REGDB_E_CLASSNOTREG;
    char value[MAX_PATH];
    DWORD size = sizeof value;
    DWORD type = REG_NONE;
    LONG error = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(value), &size);
    RegCloseKey(key);
    if (error != ERROR_SUCCESS || type != REG_SZ || size == 0)
        return REGDB_E_CLASSNOTREG;
    path->assign(value, strnlen(value, size));
    return S_OK;
}

// The class factory of the class's server, loading the server first if need be. The factory
// keeps the server loaded: it counts in the server's DllCanUnloadNow.
HRESULT ClassFactoryOf(REFCLSID clsid, IClassFactory **factory)
{
    std::string path;
    if (HRESULT hr = ServerPathOf(clsid, &path); FAILED(hr))
        return hr;
    std::lock_guard<std::mutex> hold(serversLock);
    auto found = servers.find(path);
    if (found == servers.end()) {
        HMODULE module = LoadLibraryA(path.c_str());
        if (!module)
            return HRESULT_FROM_WIN32(GetLastError());
        found = servers.emplace(path, module).first;
    }
    auto getClassObject = ExportOf<LPFNGETCLASSOBJECT>(found->second, "DllGetClassObject");
    if (!getClassObject)
        return CO_E_ERRORINDLL;
    return getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void **>(factory));
}

// The process's one global interface table, never destroyed: its references count nothing.
class GlobalInterfaceTable final : public IGlobalInterfaceTable {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = riid == IID_IUnknown || riid == IID_IGlobalInterfaceTable ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP RegisterInterfaceInGlobal(IUnknown *object, REFIID, DWORD *cookie) override
    {
        if (!object || !cookie)
            return E_INVALIDARG;
        object->AddRef();
        std::lock_guard<std::mutex> hold(lock);
        *cookie = ++lastCookie;
        objects.emplace(*cookie, object);
        return S_OK;
    }

    STDMETHODIMP RevokeInterfaceFromGlobal(DWORD cookie) override
    {
        IUnknown *object = nullptr;
        {
            std::lock_guard<std::mutex> hold(lock);
            const auto found = objects.find(cookie);
            if (found == objects.end())
                return E_INVALIDARG;
            object = found->second;
            objects.erase(found);
        }
        object->Release(); // outside the lock: the object may revoke others as it goes
        return S_OK;
    }

    STDMETHODIMP GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_INVALIDARG;
        *ppv = nullptr;
        std::lock_guard<std::mutex> hold(lock);
        const auto found = objects.find(cookie);
        return found == objects.end() ? E_INVALIDARG : found->second->QueryInterface(riid, ppv);
    }

private:
    std::mutex lock;
    DWORD lastCookie = 0;
    std::map<DWORD, IUnknown *> objects;
};

GlobalInterfaceTable globalInterfaceTable;

}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD coInit)
{
    const DWORD kind = coInit & COINIT_APARTMENTTHREADED;
    if (apartment.initialisations == 0) {
        apartment = Apartment{kind, 1};
        return S_OK;
    }
    if (apartment.kind != kind)
        return RPC_E_CHANGED_MODE;
    ++apartment.initialisations;
    return S_FALSE;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize()
{
    if (apartment.initialisations > 0)
        --apartment.initialisations;
}

HRESULT CoGetApartmentType(APTTYPE *type, APTTYPEQUALIFIER *qualifier)
{
    if (!type || !qualifier)
        return E_INVALIDARG;
    if (apartment.initialisations == 0)
        return CO_E_NOTINITIALIZED;
    *type = apartment.kind == COINIT_APARTMENTTHREADED ? APTTYPE_STA : APTTYPE_MTA;
    *qualifier = APTTYPEQUALIFIER_NONE;
    return S_OK;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID *ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (apartment.initialisations == 0)
        return CO_E_NOTINITIALIZED;
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    if (standin::IsFilterMapperClass(rclsid))
        return outer ? CLASS_E_NOAGGREGATION : standin::CreateFilterMapper(rclsid, riid, ppv);
    if (rclsid == CLSID_StdGlobalInterfaceTable)
        return outer ? CLASS_E_NOAGGREGATION : globalInterfaceTable.QueryInterface(riid, ppv);
    IClassFactory *factory = nullptr;
    if (HRESULT hr = ClassFactoryOf(rclsid, &factory); FAILED(hr))
        return hr;
    HRESULT hr = factory->CreateInstance(outer, riid, ppv);
    factory->Release();
    return hr;
}

void CoFreeUnusedLibraries() { CoFreeUnusedLibrariesEx(INFINITE, 0); }

void CoFreeUnusedLibrariesEx(DWORD, DWORD)
{
    std::lock_guard<std::mutex> hold(serversLock);
    for (auto server = servers.begin(); server != servers.end();) {
        auto canUnloadNow = ExportOf<LPFNCANUNLOADNOW>(server->second, "DllCanUnloadNow");
        if (canUnloadNow && canUnloadNow() == S_OK) {
            FreeLibrary(server->second);
            server = servers.erase(server);
        } else {
            ++server;
        }
    }
}

int StringFromGUID2(REFGUID guid, LPOLESTR text, int size)
{
    constexpr int length = 39;
    if (!text || size < length)
        return 0;
    std::swprintf(text, static_cast<size_t>(size), L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                  guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return length;
}
