// Owner of an open file handle.
#pragma once

#include <windows.h>

#include "owners/Owner.h"

// An open file handle, or INVALID_HANDLE_VALUE; closed when reset or destroyed (Reset answers
// CloseHandle's result).
struct FileHandleKind {
    using Type = HANDLE;
    static Type Empty() { return INVALID_HANDLE_VALUE; }
    static bool GiveBack(Type handle) { return CloseHandle(handle) != FALSE; }
};
using CFileHandle = COwner<FileHandleKind>;
