// What the module's tests share: the built module loaded as a host loads a DLL, with its four
// exports, and reading the registry as a host does.
#pragma once

#include <windows.h>

#include "owners/ComApartment.h"
#include "owners/ComPtr.h"
#include "owners/Library.h"

#include <optional>
#include <string>

// The class's key under HKEY_CLASSES_ROOT and its server subkey, as registration writes them.
inline const char writerClassKey[] = "CLSID\\{6DE22A90-FCE0-4666-8AF6-F836622FF7CD}";
inline const char writerServerKey[] = "CLSID\\{6DE22A90-FCE0-4666-8AF6-F836622FF7CD}\\InprocServer32";
// The same of the writer's property page, a class of the Windows module.
inline const char pageClassKey[] = "CLSID\\{FCDF7A16-525F-45F7-8D0E-2B9A1178C105}";
inline const char pageServerKey[] = "CLSID\\{FCDF7A16-525F-45F7-8D0E-2B9A1178C105}\\InprocServer32";

// The built module "ZelvoWavWriter.ax", loaded with LoadLibraryA and freed at destruction.
class LoadedModule {
public:
    LoadedModule() = default;
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

    // Loads the module and finds its four exports; false (with a test failure) otherwise.
    bool Load();

    HMODULE Handle() const { return module.Get(); }
    HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void **ppv) const { return getClassObject(clsid, riid, ppv); }
    HRESULT CanUnloadNow() const { return canUnloadNow(); }
    HRESULT RegisterServer() const { return registerServer(); }
    HRESULT UnregisterServer() const { return unregisterServer(); }

private:
    using ServerRegistration = HRESULT(STDAPICALLTYPE *)();

    CLibrary module;
    LPFNGETCLASSOBJECT getClassObject = nullptr;
    LPFNCANUNLOADNOW canUnloadNow = nullptr;
    ServerRegistration registerServer = nullptr;
    ServerRegistration unregisterServer = nullptr;
};

// The built module's file, as the platform's file calls take it.
const char *ModuleFile();

// The path in a form to compare: one kind of separator, one case on Windows.
std::string ComparablePath(std::string path);

// A REG_SZ value of a key under HKEY_CLASSES_ROOT (null name: the default value); nothing
// when the key or the value is missing or of another type. `view` is 0 for the process's own
// registry view, or KEY_WOW64_32KEY / KEY_WOW64_64KEY on Windows.
std::optional<std::string> ReadRegistryString(const std::string &key, const char *valueName, REGSAM view = 0);
bool RegistryKeyExists(const std::string &key, REGSAM view = 0);

// The COM server keys of a registered writer: its name, the module's full path as its
// in-process server, threading model "Both".
void ExpectServerKeys();

#ifdef _WIN32
// Wine's filter mapper lists the writer once, under its name, with merit MERIT_DO_NOT_USE and
// an input pin that takes PCM audio (any type), and no output pin.
void ExpectWriterListedByWineMapper();
void ExpectWriterNotListedByWineMapper();
#endif
