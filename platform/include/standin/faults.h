// Test control of the stand-in: make the nth call of a chosen platform call fail, so that a
// test can walk a failure through every call of an operation in turn. One planner for the
// files, the registry, the filter mapper and memory. Not part of the platform; tests that use
// it are native only. Thread-safe; several planned failures may be pending at once.
#pragma once

#include "types.h"

namespace standin {

// Every call that can be made to fail, by family, and what a failing one does.
enum class Call {
    // Files: fail with the planned Win32 error code, which GetLastError then reports. A failing
    // CreateFile*, SetFilePointer, SetEndOfFile, FlushFileBuffers or DeleteFile* leaves the file
    // as it was (a failing flush promises nothing of it); a
    // failing WriteFile lets its planned `partial` bytes reach the file first (a short write,
    // then failure); a failing CloseHandle still closes the handle, as a close whose final
    // flush failed does.
    CreateFileA,
    CreateFileW,
    WriteFile,
    SetFilePointer,
    SetEndOfFile,
    FlushFileBuffers,
    CloseHandle,
    DeleteFileA,
    DeleteFileW,
    // The registry: returns the planned Win32 error code and does nothing else. RegCreateKeyA
    // is RegCreateKey, RegOpenKeyExA RegOpenKey, and so on; RegCloseKey never fails.
    RegCreateKey,
    RegOpenKey,
    RegSetValue,
    RegQueryValue,
    RegEnumKey,
    RegDeleteKey,
    // The filter mapper: returns the planned HRESULT instead of doing its work. A method of
    // IFilterMapper2 and the one of IFilterMapper of the same name are one call.
    MapperUnregisterFilter,
    MapperRegisterFilter,
    MapperRegisterPin,
    MapperRegisterPinType,
    // Memory, always the last: CoTaskMemAlloc, SysAllocString and, in a program that links the
    // allocation hook (zelvo_allocation_hook), the nothrow forms of operator new are each an
    // allocation. A failing one returns null, as when memory runs out; it takes no error code.
    Allocation
};

// Makes the nth call of `call` (1-based, counted from the last ClearFaults) fail with `error`
// (a Win32 error code for the files and the registry, an HRESULT for the mapper, none for an
// allocation) and, for WriteFile, `partial` bytes reaching the file first. Planning the same
// call and number again replaces the plan. A plan no call could carry (nth below 1, no error
// for a call that returns one, an error for an allocation, partial bytes for anything but
// WriteFile) stops the program with a message on standard error.
void FailNthCall(Call call, int nth, LONG error = 0, DWORD partial = 0);
// Removes every planned failure and restarts every call count.
void ClearFaults();
// Calls of `call` since the last ClearFaults.
int CallCount(Call call);

// What a counted call must do: succeed (`fails` false, `error` 0), or fail with `error`, which
// is never 0 for a call that returns one, after `partial` bytes.
struct PlannedFailure {
    bool fails;
    LONG error;
    DWORD partial;
};

// For the stand-in's own calls and the allocation hook: counts one call of `call` and answers
// what it must do.
PlannedFailure CountCall(Call call);

} // namespace standin
