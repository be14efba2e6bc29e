// Owner of a loaded library.
#pragma once

#include <utility>

#include <windows.h>

// A library from LoadLibrary (or none), freed when the owner goes unless handed on.
class CLibrary {
public:
    CLibrary() = default;
    ~CLibrary()
    {
        if (module)
            FreeLibrary(module);
    }
    CLibrary(const CLibrary &) = delete;
    CLibrary &operator=(const CLibrary &) = delete;

    HMODULE Get() const { return module; }
    explicit operator bool() const { return module != nullptr; }

    // Takes over a handle LoadLibrary returned (null included).
    void Reset(HMODULE loaded)
    {
        if (module)
            FreeLibrary(module);
        module = loaded;
    }

    // Hands the library on, or keeps it loaded for the rest of the process (a module that
    // will not unload); the owner is empty.
    HMODULE Detach() { return std::exchange(module, nullptr); }

    // The address of an export, as the function type asked for; null when missing.
    template <class Function>
    Function Export(const char *name) const
    {
        return module ? reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(module, name))) : nullptr;
    }

private:
    HMODULE module = nullptr;
};
