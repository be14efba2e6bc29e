// The module support of the base classes: the factory templates a module lists, the class
// factory that DllGetClassObject hands out, the module-wide state (module handle, server
// locks) that DllCanUnloadNow and registration rest on, the module's entry point, and the
// setup data with which a filter registers itself.
//
// A module defines g_Templates and g_cTemplates, DllRegisterServer and DllUnregisterServer
// (usually through AMovieDllRegisterServer2, Registration.h), and a DllMain that calls
// DllEntryPoint; the base classes define the rest of its exports.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "baseclasses/ComBase.h"

// A filter's registration data: the filter, its pins, and the media types of each pin.
using AMOVIESETUP_MEDIATYPE = REGPINTYPES;
using AMOVIESETUP_PIN = REGFILTERPINS;

struct AMOVIESETUP_FILTER {
    const CLSID *clsID;
    const WCHAR *strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN *lpPin;
};

// Creates an object of a template's class: see CClassFactory::CreateInstance for the protocol.
using LPFNNewCOMObject = CUnknown *(*)(LPUNKNOWN outer, HRESULT *phr);
// Called with TRUE when the module is loaded and with FALSE when it is unloaded.
using LPFNInitRoutine = void (*)(BOOL loading, const CLSID *clsid);

// One creatable class of the module.
struct CFactoryTemplate {
    const WCHAR *m_Name;
    const CLSID *m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;  // may be null
    const AMOVIESETUP_FILTER *m_pAMovieSetup_Filter;  // null: the class is no filter to register

    bool IsClassID(REFCLSID clsid) const { return IsEqualCLSID(*m_ClsID, clsid); }
    CUnknown *CreateInstance(LPUNKNOWN outer, HRESULT *phr) const { return m_lpfnNew(outer, phr); }
};

// The module's classes, defined by the module.
extern const CFactoryTemplate g_Templates[];
extern const int g_cTemplates;

// Class objects a module serves besides its templates' class factories, such as the factory
// of a proxy/stub compiled into it. Defined by the module, like g_Templates; null: none.
struct CModuleClassObjects {
    // The class object of a class that no template has; CLASS_E_CLASSNOTAVAILABLE for a class
    // it does not serve either.
    HRESULT (*getClassObject)(REFCLSID rclsid, REFIID riid, LPVOID *ppv);
    // Whether an object made through them is still alive, which keeps the module loaded.
    bool (*inUse)();
};
extern const CModuleClassObjects *const g_pModuleClassObjects;

// The class factory of one template: IUnknown and IClassFactory. It counts in the module's
// active objects for as long as it lives.
class CClassFactory : public IClassFactory, public CBaseObject {
public:
    explicit CClassFactory(const CFactoryTemplate *factoryTemplate);

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // A new object of the template's class, asked for riid. Aggregation (an outer object)
    // takes IUnknown only. An object whose creation reported a failure is deleted; one that
    // lacks riid goes with the release of the reference held during the query.
    STDMETHODIMP CreateInstance(LPUNKNOWN outer, REFIID riid, void **ppv) override;
    // Holds (TRUE) or lets go (FALSE) one server lock; always S_OK.
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    ~CClassFactory() override = default;

    const CFactoryTemplate *const factoryTemplate;
    std::atomic<ULONG> references{0};
};

// The module handle recorded by DllEntryPoint at process attach; null before.
HINSTANCE ModuleInstance();

// The module's exports. DllGetClassObject hands out a class factory for IUnknown or
// IClassFactory, and for a class no template has what g_pModuleClassObjects serves;
// DllCanUnloadNow answers S_OK when no server lock is held and no object of the module is
// alive (g_pModuleClassObjects' included), S_FALSE otherwise.
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID *ppv);
STDAPI DllCanUnloadNow();
STDAPI DllRegisterServer();
STDAPI DllUnregisterServer();

// The module's entry, for its DllMain to call: at process attach it records the module handle
// and calls each template's init routine with TRUE; at process detach with FALSE. TRUE always.
extern "C" BOOL WINAPI DllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID reserved);
