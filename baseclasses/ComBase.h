// COM object support: the module's count of active objects, the non-delegating IUnknown
// and the aggregatable reference-counted base CUnknown.
#pragma once

#include <atomic>

#include <windows.h>

// Every object derived from CBaseObject counts in the module's active objects from the start
// of its construction to the end of its destruction; DllCanUnloadNow looks at the count.
class CBaseObject {
public:
    explicit CBaseObject(LPCTSTR name);
    virtual ~CBaseObject();
    CBaseObject(const CBaseObject &) = delete;
    CBaseObject &operator=(const CBaseObject &) = delete;

    static LONG ObjectsActive();

private:
    static std::atomic<LONG> activeObjects;
};

// The IUnknown of an object that never delegates to an outer object.
struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void **ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;

protected:
    ~INonDelegatingUnknown() = default;
};

// Reference counting and identity of a COM object that can be aggregated. The controlling
// IUnknown (GetOwner) is the outer object's when aggregated, otherwise the object's own
// non-delegating IUnknown.
class CUnknown : public INonDelegatingUnknown, public CBaseObject {
public:
    CUnknown(LPCTSTR name, LPUNKNOWN outer);
    ~CUnknown() override = default;

    LPUNKNOWN GetOwner() const { return owner; }
    // The object's non-delegating IUnknown as a COM interface pointer.
    LPUNKNOWN GetNonDelegatingUnknown() { return &inner; }

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void **ppv) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

private:
    // Presents the non-delegating methods through a genuine IUnknown.
    class CInnerUnknown : public IUnknown {
    public:
        explicit CInnerUnknown(CUnknown *object) : object(object) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override
        {
            return object->NonDelegatingQueryInterface(riid, ppv);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return object->NonDelegatingAddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return object->NonDelegatingRelease(); }

    private:
        CUnknown *object;
    };

    CInnerUnknown inner{this};
    LPUNKNOWN const owner;
    std::atomic<LONG> refCount{0};
};

// Hands out an interface: stores it in *ppv and adds a reference through it.
HRESULT GetInterface(LPUNKNOWN unknown, void **ppv);
