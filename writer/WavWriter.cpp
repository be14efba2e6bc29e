/*
 * Builds the writer's COM object from its parts and decides which of them answers a request for an
 * interface. The constructor creates the filter and then the pin, both working on the one core,
 * and hands the owner to the filter so that references count there. NonDelegatingQueryInterface
 * then routes by interface id: to the filter, to a seeking pass-through made on demand, or to this
 * object itself.
 */
#include "writer/WavWriter.h"

#include <new>

#ifdef _WIN32
#include "page/WavWriterPageId.h"
#endif

namespace {

bool IsFilterInterface(REFIID riid)
{
    // IID_IPersist goes to the filter, while IPersistStream, which extends it, is answered by this
    // object; GetClassID agrees because this object forwards it to the filter.
    return riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist || riid == IID_IAMFilterMiscFlags;
}

bool IsSeekingInterface(REFIID riid) { return riid == IID_IMediaPosition || riid == IID_IMediaSeeking; }

} // namespace

CUnknown *CWavWriter::CreateInstance(LPUNKNOWN outer, HRESULT *phr)
{
    auto *writer = new (std::nothrow) CWavWriter(outer, phr);
    if (!writer)
        *phr = E_OUTOFMEMORY;
    return writer;
}

// A constructor cannot return a failure, so it goes into *phr and the object may be left without
// its filter or pin.
CWavWriter::CWavWriter(LPUNKNOWN outer, HRESULT *phr) : CUnknown(nullptr, outer)
{
    filter.reset(new (std::nothrow) CWavWriterFilter(GetOwner(), &core));
    if (!filter) {
        *phr = E_OUTOFMEMORY;
        return;
    }
    // The pin takes the filter's address, so the filter must exist first.
    pin.reset(new (std::nothrow) CWavWriterInputPin(filter.get(), &core, phr));
    if (!pin) {
        *phr = E_OUTOFMEMORY;
        return;
    }
    filter->AttachPin(pin.get());
    // Taken last, so that IsDirty answers S_FALSE until a setting differs from a new writer's.
    persisted = core.Settings();
}

// The members are destroyed after this body, so the pin and the filter still exist while the
// output is completed. The result has nowhere to go and is dropped.
CWavWriter::~CWavWriter() { core.Finish(); }

STDMETHODIMP CWavWriter::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // The object has several IUnknown bases, so each cast must name the base whose method table
    // the caller expects.
    if (riid == IID_IFileSinkFilter)   return GetInterface(static_cast<IFileSinkFilter *>(this), ppv);
    if (riid == IID_IFileSinkFilter2)  return GetInterface(static_cast<IFileSinkFilter2 *>(this), ppv);
    if (IsFilterInterface(riid))       return filter->NonDelegatingQueryInterface(riid, ppv);
    if (IsSeekingInterface(riid))      return SeekingInterface(riid, ppv);
    if (riid == IID_IWavWriterControl) return GetInterface(static_cast<IWavWriterControl *>(this), ppv);
    if (riid == IID_IWavWriterConfig)  return GetInterface(static_cast<IWavWriterConfig *>(this), ppv);
    if (riid == IID_IWavWriterConfig2) return GetInterface(static_cast<IWavWriterConfig2 *>(this), ppv);
    if (riid == IID_IWavWriterConfig3) return GetInterface(static_cast<IWavWriterConfig3 *>(this), ppv);
    if (riid == IID_IWavWriterInfo)    return GetInterface(static_cast<IWavWriterInfo *>(this), ppv);
    if (riid == IID_IWavWriterStatus)  return GetInterface(static_cast<IWavWriterStatus *>(this), ppv);
    if (riid == IID_IPersistStream)    return GetInterface(static_cast<IPersistStream *>(this), ppv);
#ifdef _WIN32
    if (riid == IID_ISpecifyPropertyPages) return GetInterface(static_cast<ISpecifyPropertyPages *>(this), ppv);
#endif
    // IID_IUnknown ends here too, which keeps the object's identity its own rather than the
    // filter's.
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CWavWriter::SeekingInterface(REFIID riid, void **ppv)
{
    // The filter lock guards the pass-through, made at the first request: two threads asking
    // at once get the same one. No other request takes it, as a graph asks for the filter's
    // interfaces while it holds locks that a streaming thread's events wait for.
    CAutoLock lock(&core.filterLock);
    if (!passThru) {
        HRESULT hr = S_OK;
        // Held locally until hr is known, so a failed pass-through is freed and passThru stays
        // null.
        std::unique_ptr<CPosPassThru> created(new (std::nothrow) CPosPassThru(nullptr, GetOwner(), &hr, pin.get()));
        if (!created)
            return E_OUTOFMEMORY;
        if (FAILED(hr))
            return hr; // the next request tries again
        passThru = std::move(created);
    }
    return passThru->NonDelegatingQueryInterface(riid, ppv);
}

#ifdef _WIN32
STDMETHODIMP CWavWriter::GetPages(CAUUID *pages)
{
    if (!pages)
        return E_POINTER;
    // Set before the allocation, so that a failure leaves the caller an empty list.
    pages->cElems = 0;
    // The caller frees the array, so it must come from the COM task allocator.
    pages->pElems = static_cast<GUID *>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems)
        return E_OUTOFMEMORY;
    pages->pElems[0] = CLSID_ZelvoWavWriterPage;
    pages->cElems = 1;
    return S_OK;
}
#endif
