// The registry: the ANSI calls that COM and filter registration make, over an in-process
// registry that holds HKEY_CLASSES_ROOT. As in the platform's, key names compare without
// regard to case, a value keeps the type and the bytes it was written with, a key with
// subkeys cannot be deleted, and a handle whose key was deleted answers ERROR_KEY_DELETED.
// Results are Win32 error codes.
#pragma once

#include "types.h"
#include "win32.h"

#ifdef __cplusplus
extern "C" {
#endif

// The platform's value: 0x80000000, sign-extended to the width of a pointer.
#define HKEY_CLASSES_ROOT ((HKEY)(LONG_PTR)INT32_MIN)

// Value types.
#define REG_NONE ((DWORD)0)
#define REG_SZ ((DWORD)1)
#define REG_BINARY ((DWORD)3)
#define REG_DWORD ((DWORD)4)

// Access rights of an opened key.
#define KEY_QUERY_VALUE ((REGSAM)0x0001)
#define KEY_SET_VALUE ((REGSAM)0x0002)
#define KEY_CREATE_SUB_KEY ((REGSAM)0x0004)
#define KEY_ENUMERATE_SUB_KEYS ((REGSAM)0x0008)
#define KEY_READ ((REGSAM)0x20019)
#define KEY_WRITE ((REGSAM)0x20006)
#define KEY_ALL_ACCESS ((REGSAM)0xF003F)
// The registry views of 64-bit Windows, asked for along with the access of an opened key. The
// stand-in has one registry, whose keys both views see alike, as the 32-bit and 64-bit views
// share HKEY_CLASSES_ROOT\TypeLib and \Interface there; unlike Windows it gives neither view a
// CLSID key of its own.
#define KEY_WOW64_64KEY ((REGSAM)0x0100)
#define KEY_WOW64_32KEY ((REGSAM)0x0200)

// Registry results besides the common ones of win32.h.
#define ERROR_MORE_DATA ((LONG)234)
#define ERROR_NO_MORE_ITEMS ((LONG)259)
#define ERROR_KEY_DELETED ((LONG)1018)

// Creates the subkey, and every key on its path, or opens it when it exists; full access.
LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result);
// Opens an existing key; a null or empty subkey opens the key itself again.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
// A null or empty name is the key's default value.
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE *data, DWORD size);
// With null data only the type and the size are reported; a buffer too small gets nothing,
// ERROR_MORE_DATA and the size needed.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
// The name of the index-th subkey (in the order of their names); ERROR_NO_MORE_ITEMS past the
// last one.
LSTATUS RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize);
// Deletes a subkey that has no subkeys of its own.
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey);
LSTATUS RegCloseKey(HKEY key);

#ifdef __cplusplus
}
#endif
