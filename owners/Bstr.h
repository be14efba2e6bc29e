// Owner of a BSTR.
#pragma once

#include <windows.h>

#include "owners/Owner.h"

// A BSTR (or null), freed with SysFreeString when the owner goes.
struct BstrKind {
    using Type = BSTR;
    static Type Empty() { return nullptr; }
    static bool GiveBack(Type string)
    {
        SysFreeString(string);
        return true;
    }
};
using CBstr = COwner<BstrKind>;
