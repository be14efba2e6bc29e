#include "ModuleLibrary.h"

#include <cstring>
#include <fstream>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include "WidePath.h"

// The platform's loader on both targets: natively the stand-in's LoadLibraryA, which maps the
// shared object with dlopen.

namespace {

// What a module's file starts with: a DLL's "MZ", natively an ELF shared object's header.
#ifdef _WIN32
constexpr char kModuleMagic[] = "MZ";
#else
constexpr char kModuleMagic[] = "\x7F" "ELF";
#endif

// Whether the file cannot be a module: it can be read and does not start as one.
bool IsNoModule(const std::string &path)
{
    std::ifstream file(FileSystemPath(path), std::ios::binary);
    char start[sizeof kModuleMagic - 1] = {};
    return file && !(file.read(start, sizeof start) && std::memcmp(start, kModuleMagic, sizeof start) == 0);
}

// Why the loader refused the module, as the end of a sentence; error is the loader's last error.
std::string LoadFailureText(const std::string &path, DWORD error)
{
#ifdef _WIN32
    // The system's text names the file as %1.
    std::string reason = SystemErrorText(HRESULT_FROM_WIN32(error));
    for (std::size_t at = reason.find("%1"); at != std::string::npos; at = reason.find("%1"))
        reason.replace(at, 2, "the file");
#else
    // The stand-in reports every failure as ERROR_MOD_NOT_FOUND; the dynamic loader's own text,
    // which starts with the path, tells what is wrong.
    const char *text = dlerror();
    std::string reason = text ? text : SystemErrorText(HRESULT_FROM_WIN32(error));
    if (reason.compare(0, path.size() + 2, path + ": ") == 0)
        reason.erase(0, path.size() + 2);
#endif
    reason = ShownName(reason);
    return IsNoModule(path) ? "it is not a module (" + reason + ")" : reason;
}

} // namespace

bool ModuleLibrary::Load(const std::string &path, std::string *error)
{
    CLibrary loaded;
#ifdef _WIN32
    loaded.Reset(LoadLibraryW(WidePath(path).c_str()));
#else
    loaded.Reset(LoadLibraryA(path.c_str()));
#endif
    if (!loaded) {
        *error = LoadFailureText(path, GetLastError());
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
