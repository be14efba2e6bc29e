#include "baseclasses/ModuleSupport.h"

#include <algorithm>
#include <new>

namespace {

HINSTANCE moduleInstance = nullptr;
std::atomic<LONG> serverLocks{0};

void InitTemplates(BOOL loading)
{
    for (int i = 0; i < g_cTemplates; ++i) {
        const CFactoryTemplate &entry = g_Templates[i];
        if (entry.m_lpfnInit)
            entry.m_lpfnInit(loading, entry.m_ClsID);
    }
}

}  // namespace

CClassFactory::CClassFactory(const CFactoryTemplate *factoryTemplate)
    : CBaseObject("Class factory"), factoryTemplate(factoryTemplate)
{
}

STDMETHODIMP CClassFactory::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory)
        return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory *>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CClassFactory::AddRef() { return ++references; }

STDMETHODIMP_(ULONG) CClassFactory::Release()
{
    // Kept in a local because the member is gone after delete this.
    const ULONG left = --references;
    if (left == 0)
        delete this;
    return left;
}

STDMETHODIMP CClassFactory::CreateInstance(LPUNKNOWN outer, REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // An aggregated object hands its non-delegating IUnknown to the outer object, nothing else.
    if (outer && riid != IID_IUnknown)
        return E_NOINTERFACE;

    HRESULT hr = S_OK;
    CUnknown *object = factoryTemplate->CreateInstance(outer, &hr);
    if (!object)
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    // A creation function may return an object and still report failure. No reference has been
    // taken here yet, so it is deleted directly.
    if (FAILED(hr)) {
        delete object;
        return hr;
    }
    // Held during the query, so that an object without riid goes with the release.
    object->NonDelegatingAddRef();
    // The non-delegating query reaches the object's own IUnknown even when outer is set; the
    // delegating one would go to the outer object.
    hr = object->NonDelegatingQueryInterface(riid, ppv);
    object->NonDelegatingRelease();
    return hr;
}

STDMETHODIMP CClassFactory::LockServer(BOOL lock)
{
    if (lock)
        ++serverLocks;
    else
        --serverLocks;
    return S_OK;
}

HINSTANCE ModuleInstance() { return moduleInstance; }

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID *ppv)
{
    if (!ppv)
        return E_POINTER;
    const bool templateClass = std::any_of(g_Templates, g_Templates + g_cTemplates,
                                           [&](const CFactoryTemplate &entry) { return entry.IsClassID(rclsid); });
    if (!templateClass && g_pModuleClassObjects) {
        if (HRESULT hr = g_pModuleClassObjects->getClassObject(rclsid, riid, ppv); hr != CLASS_E_CLASSNOTAVAILABLE)
            return hr;
    }
    if (riid != IID_IUnknown && riid != IID_IClassFactory)
        return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; ++i) {
        if (!g_Templates[i].IsClassID(rclsid))
            continue;
        auto *factory = new (std::nothrow) CClassFactory(&g_Templates[i]);
        *ppv = static_cast<IClassFactory *>(factory);
        if (!factory)
            return E_OUTOFMEMORY;
        factory->AddRef();
        return S_OK;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow()
{
    const bool otherObjectsInUse = g_pModuleClassObjects && g_pModuleClassObjects->inUse();
    return serverLocks > 0 || CBaseObject::ObjectsActive() != 0 || otherObjectsInUse ? S_FALSE : S_OK;
}

extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(instance);
        // Recorded before the init routines run, so that they can already call ModuleInstance.
        moduleInstance = instance;
        InitTemplates(TRUE);
        break;
    case DLL_PROCESS_DETACH:
        InitTemplates(FALSE);
        break;
    default:
        break;
    }
    return TRUE;
}
