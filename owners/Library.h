// Owner of a loaded library.
#pragma once

#include <windows.h>

#include "owners/Owner.h"

struct LibraryKind {
    using Type = HMODULE;
    static Type Empty() { return nullptr; }
    static bool GiveBack(Type module) { return FreeLibrary(module) != FALSE; }
};

// A library from LoadLibrary (or none), freed when the owner goes unless handed on (Detach,
// also for one that must stay loaded for the rest of the process), and its exports.
class CLibrary : public COwner<LibraryKind> {
public:
    using COwner::COwner;

    // The address of an export, as the function type asked for; null when missing.
    template <class Function>
    Function Export(const char *name) const
    {
        return *this ? reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(Get(), name))) : nullptr;
    }
};
