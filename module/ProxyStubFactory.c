/* The factory of the proxies and stubs in widl's proxy file of the IDL (generated into the
   build folder, on the include path, and compiled here), under the proxy/stub's class;
   ProxyStubWin32.cpp serves and registers it. Two things mingw-w64's headers lack for the
   proxy file are given first:
   the IDL's WAVEFORMATEX is the platform's own, which <windows.h> must then leave out, and
   rpcrt4's three IUnknown proxies are declared. */
#define WIN32_LEAN_AND_MEAN
#include <objbase.h>

HRESULT STDMETHODCALLTYPE IUnknown_QueryInterface_Proxy(IUnknown *This, REFIID riid, void **ppvObject);
ULONG STDMETHODCALLTYPE IUnknown_AddRef_Proxy(IUnknown *This);
ULONG STDMETHODCALLTYPE IUnknown_Release_Proxy(IUnknown *This);

#include <ZelvoWavWriter_p.c> /* generated: in the build folder, not the tree */

#include "module/ProxyStubFactory.h"

/* {725FCC81-3007-4B3C-AA0E-FAC16B607CCA} */
const CLSID CLSID_ZelvoWavWriterProxyStub = {0x725FCC81, 0x3007, 0x4B3C, {0xAA, 0x0E, 0xFA, 0xC1, 0x6B, 0x60, 0x7C, 0xCA}};

static const ProxyFileInfo *proxyFiles[] = {&ZelvoWavWriter_ProxyFileInfo, NULL};
/* Every proxy and stub holds a reference on it while it lives. */
static CStdPSFactoryBuffer factory = {0};

/* The stubs' Release, which a proxy file leaves to its module: the last one lets go of the
   stub's reference on the factory. */
ULONG STDMETHODCALLTYPE CStdStubBuffer_Release(IRpcStubBuffer *This)
{
    return NdrCStdStubBuffer_Release(This, (IPSFactoryBuffer *)&factory);
}

HRESULT ProxyStubFactoryObject(REFIID riid, void **ppv)
{
    return NdrDllGetClassObject(&CLSID_ZelvoWavWriterProxyStub, riid, ppv, proxyFiles, &CLSID_ZelvoWavWriterProxyStub,
                                &factory);
}

BOOL ProxyStubFactoryInUse(void) { return NdrDllCanUnloadNow(&factory) != S_OK; }
