// Owner of an open registry key.
#pragma once

#include <windows.h>

#include "owners/Owner.h"

// An open registry key, or none; closed when the owner goes.
struct RegistryKeyKind {
    using Type = HKEY;
    static Type Empty() { return nullptr; }
    static bool GiveBack(Type key) { return RegCloseKey(key) == ERROR_SUCCESS; }
};
using CRegistryKey = COwner<RegistryKeyKind>;
