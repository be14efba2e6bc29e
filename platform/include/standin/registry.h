// The registry: the ANSI calls that COM and filter registration make, over an in-process
// registry that holds HKEY_CLASSES_ROOT. As in the platform's, key names compare without
// regard to case, a value keeps the type and the bytes it was written with, a key with
// subkeys cannot be deleted, and a handle whose key was deleted answers ERROR_KEY_DELETED.
// Results are Win32 error codes.
#pragma once

#include "types.h"
#include "win32.h"

// The platform's value: 0x80000000, sign-extended to the width of a pointer.
static HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(INT32_MIN));

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

// Access rights of an opened key.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Registry results besides the common ones of win32.h.
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_KEY_DELETED = 1018;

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
