// Loaded modules. A module is a shared object, loaded with LoadLibraryA as the platform loads
// a DLL; its handle is the address at which it is mapped, as on the platform. Each module is
// linked with the stand-in's startup code (zelvo_dll_startup), which calls the module's
// DllMain with DLL_PROCESS_ATTACH when it is loaded and DLL_PROCESS_DETACH when it goes, as the
// platform's C runtime does for a DLL. There are no thread notifications.
#pragma once

#include "types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The reasons DllMain is called for.
#define DLL_PROCESS_DETACH ((DWORD)0)
#define DLL_PROCESS_ATTACH ((DWORD)1)
#define DLL_THREAD_ATTACH ((DWORD)2)
#define DLL_THREAD_DETACH ((DWORD)3)

#define GET_MODULE_HANDLE_EX_FLAG_PIN ((DWORD)0x1)
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT ((DWORD)0x2)
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS ((DWORD)0x4)

typedef LONG_PTR(WINAPI *FARPROC)(void);

// Null, with the last error set, when the file cannot be loaded.
HMODULE LoadLibraryA(LPCSTR fileName);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// Only GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS together with
// GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT: the module that holds the address.
BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE *module);
// The module's full path (the program's for a null module). A buffer too small gets the path
// cut to size - 1 characters, the result size and ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
// Nothing to turn off: the stand-in sends no thread notifications.
BOOL DisableThreadLibraryCalls(HMODULE module);

#ifdef __cplusplus
}
#endif
