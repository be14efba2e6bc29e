// Basic Win32 types of the native stand-in, at their Windows widths: LONG, ULONG, DWORD and
// HRESULT stay 32-bit although long is 64-bit here; WCHAR is wchar_t.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT = int;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using BOOL = int;
using BOOLEAN = BYTE;
using HRESULT = std::int32_t;
using SCODE = std::int32_t;
using WCHAR = wchar_t;
using CHAR = char;
using TCHAR = char;
using LPSTR = char *;
using LPCSTR = const char *;
using LPWSTR = WCHAR *;
using LPCWSTR = const WCHAR *;
using LPTSTR = TCHAR *;
using LPCTSTR = const TCHAR *;
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR *;
using LPCOLESTR = const OLECHAR *;
using BSTR = OLECHAR *;
using LPVOID = void *;
using LPCVOID = const void *;
using PVOID = void *;
using LPBYTE = BYTE *;
using LPDWORD = DWORD *;
using LPLONG = LONG *;
using PLONG = LONG *;
using HANDLE = void *;
using HINSTANCE = struct HINSTANCE__ *;
using HMODULE = HINSTANCE;
using HKEY = struct HKEY__ *;
using PHKEY = HKEY *;
using REGSAM = DWORD;
using LSTATUS = LONG;
using VARIANT_BOOL = short;
using DISPID = LONG;
using LCID = DWORD;
using REFTIME = double;
using REFERENCE_TIME = LONGLONG;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
// All sixteen bits are set, so ~VARIANT_TRUE is VARIANT_FALSE. It does not equal TRUE, which is 1,
// so a VARIANT_BOOL must not be compared with TRUE.
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;
// Counts the terminator: the file calls refuse a name whose length is 260 or more, so the longest
// usable one has 259 characters.
constexpr DWORD MAX_PATH = 260;
constexpr DWORD INFINITE = 0xFFFFFFFF;

// Not constexpr, because a reinterpret_cast cannot appear in a constant expression. A failed open
// returns this value and not null, so a null test misses the failure.
static HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

// Both views share the same eight bytes. LowPart comes first, which fits a little-endian machine:
// a QuadPart of 0x100000002 reads as HighPart 1 and LowPart 2. HighPart is signed because it
// carries the sign of the whole.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

// Calling conventions have no meaning on this target; the names stay for the shared code.
#define STDMETHODCALLTYPE
#define WINAPI
#define APIENTRY
#define CALLBACK
#define STDAPICALLTYPE
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
// The method name is parenthesised apart from its parameters: STDMETHOD(Run)(int) PURE becomes
// virtual HRESULT Run(int) = 0.
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
// C linkage keeps the exported name unmangled, so that GetProcAddress can find an entry point such
// as DllGetClassObject by its plain name.
#define STDAPI extern "C" HRESULT STDAPICALLTYPE
#define STDAPI_(type) extern "C" type STDAPICALLTYPE
#define PURE = 0
#define EXTERN_C extern "C"
