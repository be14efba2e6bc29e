/* Basic Win32 types of the native stand-in, at their Windows widths: LONG, ULONG, DWORD and
 * HRESULT stay 32-bit although long is 64-bit here; WCHAR is wchar_t. Like every header that
 * <windows.h>, <mmreg.h> and <dshow.h> include, it serves C99 as well as C++: the constants
 * are the platform's macros, the functions have C linkage, and an interface is a C++ class or,
 * in C, a table of functions behind lpVtbl. */
#pragma once

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#endif
#include <stddef.h>
#include <stdint.h>

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef int INT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uintptr_t DWORD_PTR;
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR;
typedef size_t SIZE_T;
typedef int BOOL;
typedef BYTE BOOLEAN;
typedef int32_t HRESULT;
typedef int32_t SCODE;
typedef wchar_t WCHAR;
typedef char CHAR;
typedef char TCHAR;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef WCHAR *LPWSTR;
typedef const WCHAR *LPCWSTR;
typedef TCHAR *LPTSTR;
typedef const TCHAR *LPCTSTR;
typedef WCHAR OLECHAR;
typedef OLECHAR *LPOLESTR;
typedef const OLECHAR *LPCOLESTR;
typedef OLECHAR *BSTR;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef void *PVOID;
typedef BYTE *LPBYTE;
typedef DWORD *LPDWORD;
typedef LONG *LPLONG;
typedef LONG *PLONG;
typedef void *HANDLE;
typedef struct HINSTANCE__ *HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HKEY__ *HKEY;
typedef HKEY *PHKEY;
typedef DWORD REGSAM;
typedef LONG LSTATUS;
typedef short VARIANT_BOOL;
typedef LONG DISPID;
typedef DWORD LCID;
typedef double REFTIME;
typedef LONGLONG REFERENCE_TIME;

#define TRUE 1
#define FALSE 0
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFF

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

typedef union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER;

/* Calling conventions have no meaning on this target; the names stay for the shared code. */
#define STDMETHODCALLTYPE
#define WINAPI
#define APIENTRY
#define CALLBACK
#define STDAPICALLTYPE
#ifdef __cplusplus
#define EXTERN_C extern "C"
#else
#define EXTERN_C extern
#endif
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDAPI EXTERN_C HRESULT STDAPICALLTYPE
#define STDAPI_(type) EXTERN_C type STDAPICALLTYPE
#define PURE = 0
