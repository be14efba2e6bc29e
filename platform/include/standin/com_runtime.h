// The COM runtime: apartments per thread, creation of objects by class identifier, unloading
// of unused servers, and the text form of GUIDs. CoCreateInstance answers the filter mapper's
// two classes and the global interface table from the stand-in itself; any other class is
// looked up in the registry
// (HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32) and created through the class factory of the
// module found there, which stays loaded until CoFreeUnusedLibraries finds it unused.
#pragma once

#include "com.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum COINIT {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
} COINIT;

typedef enum CLSCTX {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
    CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
} CLSCTX;

#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106)

// The exports of an in-process server that the runtime calls.
typedef HRESULT(STDAPICALLTYPE *LPFNGETCLASSOBJECT)(REFCLSID, REFIID, LPVOID *);
typedef HRESULT(STDAPICALLTYPE *LPFNCANUNLOADNOW)(void);

// S_OK for the thread's first initialisation, S_FALSE for a nested one of the same kind,
// RPC_E_CHANGED_MODE for one of the other kind (which must not be matched by CoUninitialize).
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize(void);

typedef enum APTTYPE {
    APTTYPE_STA = 0,
    APTTYPE_MTA = 1,
} APTTYPE;

typedef enum APTTYPEQUALIFIER {
    APTTYPEQUALIFIER_NONE = 0,
} APTTYPEQUALIFIER;

// The kind of the thread's apartment; CO_E_NOTINITIALIZED on a thread without COM.
HRESULT CoGetApartmentType(APTTYPE *type, APTTYPEQUALIFIER *qualifier);

// CO_E_NOTINITIALIZED on a thread without COM; REGDB_E_CLASSNOTREG for a class with no
// in-process server; otherwise the results of the server's factory.
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID *ppv);

// Unloads the servers loaded by CoCreateInstance whose DllCanUnloadNow answers S_OK. The
// platform may keep an idle server of threading model Both loaded for up to ten minutes
// (Wine does, in any apartment) unless CoFreeUnusedLibrariesEx is given a delay of 0; the
// stand-in unloads it at once whatever the delay. `reserved` must be 0.
void CoFreeUnusedLibraries(void);
void CoFreeUnusedLibrariesEx(DWORD unloadDelay, DWORD reserved);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": 39 characters with the terminator, which the
// result counts; 0 when the buffer is smaller.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int size);

#ifdef __cplusplus
}

// The process's table of interfaces that any thread may reach. The stand-in has no
// apartments to marshal between: every thread gets back the registered object itself
// (asked for riid), as a thread of the object's own apartment does.
struct IGlobalInterfaceTable : IUnknown {
    // Holds a reference on the object until the cookie is revoked.
    virtual HRESULT STDMETHODCALLTYPE RegisterInterfaceInGlobal(IUnknown *pUnk, REFIID riid, DWORD *pdwCookie) = 0;
    // Releases it; E_INVALIDARG for a cookie not registered.
    virtual HRESULT STDMETHODCALLTYPE RevokeInterfaceFromGlobal(DWORD dwCookie) = 0;
    // The object's riid with a reference for the caller; E_INVALIDARG for a cookie not registered.
    virtual HRESULT STDMETHODCALLTYPE GetInterfaceFromGlobal(DWORD dwCookie, REFIID riid, void **ppv) = 0;
};
#endif
EXTERN_C const CLSID CLSID_StdGlobalInterfaceTable;
EXTERN_C const IID IID_IGlobalInterfaceTable;
