#include "baseclasses/ComBase.h"

std::atomic<LONG> CBaseObject::activeObjects{0};

CBaseObject::CBaseObject(LPCTSTR) { activeObjects.fetch_add(1); }

CBaseObject::~CBaseObject() { activeObjects.fetch_sub(1); }

LONG CBaseObject::ObjectsActive() { return activeObjects.load(); }

// A new object starts with a count of 0, so its creator has to take the first reference, for
// example through GetInterface. A Release before that gives -1 and deletes nothing.
CUnknown::CUnknown(LPCTSTR name, LPUNKNOWN outer)
    : CBaseObject(name), owner(outer ? outer : &inner)
{
}

HRESULT STDMETHODCALLTYPE CUnknown::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown)
        return GetInterface(&inner, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef()
{
    return static_cast<ULONG>(refCount.fetch_add(1) + 1);
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease()
{
    LONG count = refCount.fetch_sub(1) - 1;
    if (count == 0) {
        // Held at 1 while the object goes, so that an AddRef and Release made during
        // destruction cannot delete it a second time.
        refCount.store(1);
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count);
}

HRESULT GetInterface(LPUNKNOWN unknown, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = unknown;
    unknown->AddRef();
    return S_OK;
}
