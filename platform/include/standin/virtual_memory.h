// Whole pages of memory from the system, as Win32's VirtualAlloc hands them out: the block
// starts on a page, is zero-filled and readable and writable. Of the platform's many ways of
// reserving and committing, the stand-in knows the one the system uses: a new block reserved
// and committed at once (MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE, no address), and released
// whole (MEM_RELEASE, size 0). Anything else fails with ERROR_INVALID_PARAMETER.
#pragma once

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MEM_COMMIT ((DWORD)0x00001000)
#define MEM_RESERVE ((DWORD)0x00002000)
#define MEM_RELEASE ((DWORD)0x00008000)
#define PAGE_READWRITE ((DWORD)0x04)

// Null with ERROR_NOT_ENOUGH_MEMORY when the system has no room.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);

#ifdef __cplusplus
}
#endif
