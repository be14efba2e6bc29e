/* The proxy/stub's class and its factory (ProxyStubFactory.c, Windows). */
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

extern const CLSID CLSID_ZelvoWavWriterProxyStub;

/* The factory (IPSFactoryBuffer, or IUnknown) with a reference for the caller. */
HRESULT ProxyStubFactoryObject(REFIID riid, void **ppv);
/* Whether a proxy or a stub it made is alive. */
BOOL ProxyStubFactoryInUse(void);

#ifdef __cplusplus
}
#endif
