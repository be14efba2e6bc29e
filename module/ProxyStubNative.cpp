// Natively there is no proxy/stub: the stand-in has no apartments to marshal between.
#include "module/ProxyStub.h"

const CModuleClassObjects *ProxyStubClassObjects() { return nullptr; }

HRESULT RegisterProxyStub() { return S_OK; }

HRESULT UnregisterProxyStub() { return S_OK; }
