// Test control of the stand-in's file calls: make a chosen call fail, so that a test can walk
// a failure through every file call of an operation in turn. Not part of the platform; tests
// that use it are native only. Thread-safe; several planned failures may be pending at once.
#pragma once

#include "types.h"

namespace standin {

enum class FileCall {
    CreateFileA,
    WriteFile,
    SetFilePointer,
    SetEndOfFile,
    CloseHandle,
    DeleteFileA,
    CreateFileW,
    DeleteFileW
};

// Makes the nth call of `call` (1-based, counted from the last ClearFaults) fail with `error`.
// For WriteFile, `partial` bytes of that call reach the file first (a short write, then failure).
// A failing CreateFile*, SetFilePointer, SetEndOfFile or DeleteFile* leaves the file as it was;
// a failing CloseHandle still closes the handle, as a close whose final flush failed does.
void FailNthCall(FileCall call, int nth, DWORD error, DWORD partial = 0);
// Removes every planned failure, the allocations' too, and restarts the call counts.
void ClearFaults();
// Calls of `call` since the last ClearFaults.
int CallCount(FileCall call);

// Makes the nth allocation (1-based, counted from the last ClearFaults) fail, as memory that
// runs out: CoTaskMemAlloc and SysAllocString return null, and so do
// the nothrow forms of operator new in a program that links the allocation hook
// (zelvo_allocation_hook). Several planned failures may be pending at once.
void FailNthAllocation(int nth);
// Allocations counted since the last ClearFaults.
int AllocationCount();
// Counts one allocation and answers whether it must fail: for the allocation hook.
bool AllocationFails();

} // namespace standin
