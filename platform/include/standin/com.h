// COM basics of the native stand-in: GUIDs, result codes, IUnknown, IClassFactory.
#pragma once

#ifdef __cplusplus
#include <cstring>
#endif
#include <string.h>

#include "types.h"

// Gives C and C++ callers one binary view of COM objects. An object begins with a pointer to a
// table of functions, which C++ reaches through pure virtual methods and C through an explicit
// lpVtbl, so both languages can call the same object. Interfaces are asked for by GUID through
// QueryInterface, and results come back as an HRESULT whose sign separates success from failure.
// The order of the methods is the contract: the C tables and the C++ structures must be changed
// together.
typedef struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
typedef GUID *LPGUID;
typedef CLSID *LPCLSID;

// A GUID passed by reference: a C++ reference, in C a pointer (the same in the call).
#ifdef __cplusplus
typedef const GUID &REFGUID;
typedef const IID &REFIID;
typedef const CLSID &REFCLSID;

// Comparing raw bytes is enough because the members fill the structure without padding: 4 + 2 + 2
// + 8 = 16 bytes.
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }
#else
typedef const GUID *REFGUID;
typedef const IID *REFIID;
typedef const CLSID *REFCLSID;

// Takes pointers, unlike the C++ function, to match REFGUID in C.
#define IsEqualGUID(a, b) (!memcmp((a), (b), sizeof(GUID)))
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)
#endif

// The platform's DEFINE_GUID: declares the identifier, or defines it in the one file that
// defines INITGUID before its first include of <windows.h>.
#if defined(INITGUID) && defined(__cplusplus)
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    extern "C" const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#elif defined(INITGUID)
// C gives a const at file scope external linkage, so this form needs no extern; in C++ it would
// stay private to the file.
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#else
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) EXTERN_C const GUID name
#endif

#ifdef __cplusplus
// Has internal linkage, so including the header in several files defines no symbol twice; compare
// it by value, since its address differs between files.
constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
#else
static const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
#endif
#define CLSID_NULL GUID_NULL
#define IID_NULL GUID_NULL

// Result codes (the platform's values).
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_ABORT ((HRESULT)0x80004004)
#define E_FAIL ((HRESULT)0x80004005)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define E_ACCESSDENIED ((HRESULT)0x80070005)
#define E_HANDLE ((HRESULT)0x80070006)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006)
#define DISP_E_BADINDEX ((HRESULT)0x8002000B)

// Tests the sign, so S_FALSE (1) counts as success; code that needs the distinction must compare
// with S_OK.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define FACILITY_WIN32 7
#ifdef __cplusplus
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error)
#else
static inline HRESULT HRESULT_FROM_WIN32(DWORD error)
#endif
{
    // Zero and values with the top bit set, which are already result codes, pass through
    // unchanged. A plain error 5 keeps its low 16 bits and gains facility 7 and the failure bit:
    // 0x5 | 0x70000 | 0x80000000 = 0x80070005, E_ACCESSDENIED.
    return (LONG)error <= 0 ? (HRESULT)error : (HRESULT)((error & 0x0000FFFF) | (FACILITY_WIN32 << 16) | 0x80000000);
}

#ifdef __cplusplus
// No virtual destructor: it would add entries to the function table and move the methods of the
// derived interfaces. Objects end through Release.
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *pUnkOuter, REFIID riid, void **ppvObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};
#else
typedef struct IUnknown IUnknown;
typedef struct IUnknownVtbl {
    HRESULT(STDMETHODCALLTYPE *QueryInterface)(IUnknown *This, REFIID riid, void **ppvObject);
    ULONG(STDMETHODCALLTYPE *AddRef)(IUnknown *This);
    ULONG(STDMETHODCALLTYPE *Release)(IUnknown *This);
} IUnknownVtbl;
struct IUnknown {
    const IUnknownVtbl *lpVtbl;
};

typedef struct IClassFactory IClassFactory;
typedef struct IClassFactoryVtbl {
    HRESULT(STDMETHODCALLTYPE *QueryInterface)(IClassFactory *This, REFIID riid, void **ppvObject);
    ULONG(STDMETHODCALLTYPE *AddRef)(IClassFactory *This);
    ULONG(STDMETHODCALLTYPE *Release)(IClassFactory *This);
    HRESULT(STDMETHODCALLTYPE *CreateInstance)(IClassFactory *This, IUnknown *pUnkOuter, REFIID riid, void **ppvObject);
    HRESULT(STDMETHODCALLTYPE *LockServer)(IClassFactory *This, BOOL fLock);
} IClassFactoryVtbl;
struct IClassFactory {
    const IClassFactoryVtbl *lpVtbl;
};

#ifdef COBJMACROS
// These macros evaluate This twice, so pass a plain variable and not an expression with side
// effects.
#define IUnknown_QueryInterface(This, riid, object) (This)->lpVtbl->QueryInterface(This, riid, object)
#define IUnknown_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IUnknown_Release(This) (This)->lpVtbl->Release(This)
#define IClassFactory_QueryInterface(This, riid, object) (This)->lpVtbl->QueryInterface(This, riid, object)
#define IClassFactory_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IClassFactory_Release(This) (This)->lpVtbl->Release(This)
#define IClassFactory_CreateInstance(This, outer, riid, object) (This)->lpVtbl->CreateInstance(This, outer, riid, object)
#define IClassFactory_LockServer(This, lock) (This)->lpVtbl->LockServer(This, lock)
#endif
#endif
typedef IUnknown *LPUNKNOWN;

EXTERN_C const IID IID_IUnknown;
EXTERN_C const IID IID_IClassFactory;
EXTERN_C const IID IID_IDispatch;
