#include "tool/writer_client/ModuleLibrary.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include "tool/host_system/WidePath.h"

// The platform's loader on both targets: natively the stand-in's LoadLibraryA, which maps the
// shared object with dlopen. It is given the file's full path: a bare or relative name would
// be looked up by the loader's search (the executable's folder, the system's folders, the
// library path), which can find another module of that name than the file named.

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

// Why the loader refused the module (the file at the path, which it was given as `file`), as
// the end of a sentence; error is the loader's last error.
std::string LoadFailureText(const std::string &path, [[maybe_unused]] const std::filesystem::path &file, DWORD error)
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
    const std::string named = file.native() + ": ";
    if (reason.compare(0, named.size(), named) == 0)
        reason.erase(0, named.size());
#endif
    reason = ShownName(reason);
    return IsNoModule(path) ? "it is not a module (" + reason + ")" : reason;
}

} // namespace

bool ModuleLibrary::Load(const std::string &path, std::string *error)
{
    std::error_code failed;
    const std::filesystem::path file = std::filesystem::absolute(FileSystemPath(path), failed);
    if (failed) {
        *error = failed.message();
        return false;
    }
    CLibrary loaded;
#ifdef _WIN32
    loaded.Attach(LoadLibraryW(file.c_str()));
#else
    loaded.Attach(LoadLibraryA(file.c_str()));
#endif
    if (!loaded) {
        *error = LoadFailureText(path, file, GetLastError());
        return false;
    }
    const auto getClass = loaded.Export<GetClassObjectFunction>("DllGetClassObject");
    if (!getClass) {
        *error = "it does not export DllGetClassObject";
        return false;
    }
    getClassObject = getClass;
    canUnloadNow = loaded.Export<CanUnloadNowFunction>("DllCanUnloadNow");
    library.Attach(loaded.Detach());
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
