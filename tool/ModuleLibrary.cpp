#include "ModuleLibrary.h"

#include "WidePath.h"

// The platform's loader on both targets: natively the stand-in's LoadLibraryA, which maps the
// shared object with dlopen.

bool ModuleLibrary::Load(const std::string &path, std::string *error)
{
#ifdef _WIN32
    const HMODULE handle = LoadLibraryW(WidePath(path).c_str());
#else
    const HMODULE handle = LoadLibraryA(path.c_str());
#endif
    if (!handle) {
        *error = SystemErrorText(HRESULT_FROM_WIN32(GetLastError()));
        return false;
    }
    const auto getClass = reinterpret_cast<GetClassObjectFunction>(
        reinterpret_cast<void *>(GetProcAddress(handle, "DllGetClassObject")));
    if (!getClass) {
        *error = "it does not export DllGetClassObject";
        FreeLibrary(handle);
        return false;
    }
    library = handle;
    getClassObject = getClass;
    canUnloadNow = reinterpret_cast<CanUnloadNowFunction>(
        reinterpret_cast<void *>(GetProcAddress(handle, "DllCanUnloadNow")));
    return true;
}

ModuleLibrary::~ModuleLibrary()
{
    if (library && (!canUnloadNow || canUnloadNow() == S_OK))
        FreeLibrary(library);
}

HRESULT ModuleLibrary::GetClassObject(REFCLSID clsid, REFIID iid, void **object) const
{
    if (!getClassObject)
        return E_UNEXPECTED;
    return getClassObject(clsid, iid, object);
}
