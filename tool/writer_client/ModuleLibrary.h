// The writer's module, loaded the way any host loads an in-process server it knows by path:
// the library, then its DllGetClassObject for the class factory.
#pragma once

#include <string>

#include <windows.h>

#include "tool/host_system/HostSystem.h"
#include "owners/Library.h"

class ModuleLibrary {
public:
    ModuleLibrary() = default;
    // Unloads the module when its DllCanUnloadNow agrees; every object made from it must be
    // released by then.
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary &) = delete;
    ModuleLibrary &operator=(const ModuleLibrary &) = delete;

    // false with *error set to why, as the end of a sentence, when the library cannot be
    // loaded (the loader's reason; "it is not a module (...)" for a file that does not start as
    // one) or lacks the export.
    bool Load(const std::string &path, std::string *error);

    // The module's DllGetClassObject.
    HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void **object) const;

private:
    using GetClassObjectFunction = HRESULT(STDAPICALLTYPE *)(REFCLSID, REFIID, void **);
    using CanUnloadNowFunction = HRESULT(STDAPICALLTYPE *)();

    CLibrary library;
    GetClassObjectFunction getClassObject = nullptr;
    CanUnloadNowFunction canUnloadNow = nullptr;
};

// The module's file name, and where the tool looks for it when neither --module nor the
// environment names it: beside the executable.
inline constexpr const char *kModuleFileName = "ZelvoWavWriter.ax";
inline std::string DefaultModulePath() { return ExecutableDirectory() + kModuleFileName; }
