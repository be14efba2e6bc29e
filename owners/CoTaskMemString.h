// Owner of a wide string in CoTaskMem memory, as the platform's getters hand names out.
#pragma once

#include <windows.h>

#include "owners/Owner.h"

// A CoTaskMemAlloc'd wide string (or null), freed with CoTaskMemFree when the owner goes.
struct CoTaskMemStringKind {
    using Type = LPWSTR;
    static Type Empty() { return nullptr; }
    static bool GiveBack(Type string)
    {
        CoTaskMemFree(string);
        return true;
    }
};
using CCoTaskMemString = COwner<CoTaskMemStringKind>;
