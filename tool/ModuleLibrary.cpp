#include "ModuleLibrary.h"

#include "WidePath.h"

// The platform's loader on both targets: natively the stand-in's LoadLibraryA, which maps the
// shared object with dlopen.

bool ModuleLibrary::Load(const std::string &path, std::string *error)
{
    CLibrary loaded;
#ifdef _WIN32
    loaded.Reset(LoadLibraryW(WidePath(path).c_str()));
#else
    loaded.Reset(LoadLibraryA(path.c_str()));
#endif
    if (!loaded) {
        *error = SystemErrorText(HRESULT_FROM_WIN32(GetLastError()));
        return false;
    }
    const auto getClass = loaded.Export<GetClassObjectFunction>("DllGetClassObject");
    if (!getClass) {
        *error = "it does not export DllGetClassObject";
        return false;
    }
    getClassObject = getClass;
    canUnloadNow = loaded.Export<CanUnloadNowFunction>("DllCanUnloadNow");
    library.Reset(loaded.Detach());
    return true;
}

ModuleLibrary::~ModuleLibrary()
{
    // A module that still has objects out stays loaded.
    if (canUnloadNow && canUnloadNow() != S_OK)
        library.Detach();
}

HRESULT ModuleLibrary::GetClassObject(REFCLSID clsid, REFIID iid, void **object) const
{
    if (!getClassObject)
        return E_UNEXPECTED;
    return getClassObject(clsid, iid, object);
}
