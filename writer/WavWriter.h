// The WAV writer as a COM object: the single identity behind every interface of the writer.
// It owns the writer core (state and core operations), the filter, the input pin and the
// seeking pass-through, implements IFileSinkFilter2 (with the IFileSinkFilter it extends),
// IWavWriterControl, IWavWriterConfig3 (with the IWavWriterConfig2 and IWavWriterConfig it
// extends), IWavWriterInfo, IWavWriterStatus and IPersistStream, routes the filter's and the seeking interfaces to the objects
// behind them, and can be aggregated. Every reference on any of its parts counts on its one
// reference count.
#pragma once

#include <memory>

#include <windows.h>
#include <dshow.h>
#ifdef _WIN32
#include <ocidl.h>
#endif

#include "baseclasses/Streams.h"
#include "core/WavWriterCore.h"
#include "filter/WavWriterFilter.h"
#include "filter/WavWriterInputPin.h"
#include "WavWriterInterfaces.h"
#include "core/WriterSettings.h"

class CWavWriter : public CUnknown,
                   public IFileSinkFilter2,
                   public IWavWriterControl,
                   public IWavWriterConfig3,
                   public IWavWriterInfo,
                   public IWavWriterStatus,
                   public IPersistStream
#ifdef _WIN32
    , public ISpecifyPropertyPages // the one property page (page/), on Windows only
#endif
{
public:
    // The creation function of the module's factory template: null with E_OUTOFMEMORY when
    // the writer cannot be allocated; otherwise the writer, also when its construction set a
    // failure into *phr (the caller deletes it then). *phr is not written on success.
    static CUnknown *CreateInstance(LPUNKNOWN outer, HRESULT *phr);

    // The interfaces' IUnknown: the controlling IUnknown's.
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override { return GetOwner()->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return GetOwner()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return GetOwner()->Release(); }

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IFileSinkFilter
    STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE *type) override;
    STDMETHODIMP GetCurFile(LPOLESTR *name, AM_MEDIA_TYPE *type) override;

    // IFileSinkFilter2
    STDMETHODIMP SetMode(DWORD flags) override;
    STDMETHODIMP GetMode(DWORD *flags) override;

    // IWavWriterControl
    STDMETHODIMP Finish() override;
    STDMETHODIMP GetPosition(LONGLONG *position) override;

    // IWavWriterConfig
    STDMETHODIMP SetSink(DWORD reserved, IUnknown *sink) override;
    STDMETHODIMP SetStartTime(REFERENCE_TIME start) override;
    STDMETHODIMP GetStartTime(REFERENCE_TIME *start) override;
    STDMETHODIMP SetStopTime(REFERENCE_TIME stop) override;
    STDMETHODIMP GetStopTime(REFERENCE_TIME *stop) override;

    // IWavWriterConfig2
    STDMETHODIMP SetLargeFileMode(LONG mode) override;
    STDMETHODIMP GetLargeFileMode(LONG *mode) override;

    // IWavWriterConfig3
    STDMETHODIMP SetHeaderLayout(LONG layout) override;
    STDMETHODIMP GetHeaderLayout(LONG *layout) override;
    STDMETHODIMP SetFlushMode(LONG mode) override;
    STDMETHODIMP GetFlushMode(LONG *mode) override;

    // IWavWriterInfo
    STDMETHODIMP SetInfoText(BSTR id, BSTR text) override;
    STDMETHODIMP GetInfoText(BSTR id, BSTR *text) override;
    STDMETHODIMP SetBroadcastInfo(BSTR description, BSTR originator, LONGLONG timeReference) override;
    STDMETHODIMP ClearBroadcastInfo() override;
    STDMETHODIMP SetCodingHistory(BSTR history) override;

    // IWavWriterStatus
    STDMETHODIMP GetLastFileError(HRESULT *cause) override;

    // IPersistStream (PersistStream.cpp), with IPersist's GetClassID, the filter's.
    STDMETHODIMP GetClassID(CLSID *clsid) override;
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(IStream *stream) override;
    STDMETHODIMP Save(IStream *stream, BOOL clearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER *size) override;
#ifdef _WIN32
    // ISpecifyPropertyPages: the writer's property page.
    STDMETHODIMP GetPages(CAUUID *pages) override;
#endif

private:
    CWavWriter(LPUNKNOWN outer, HRESULT *phr);
    // Finishes an output still open; then the pin, the filter, the pass-through and last the
    // core (its sink, its name, a file whose finish failed, its locks) go, in that order.
    ~CWavWriter() override;

    // IMediaPosition and IMediaSeeking, from one pass-through created at the first request.
    HRESULT SeekingInterface(REFIID riid, void **ppv);

    // Declared in the reverse order of destruction.
    CWavWriterCore core;
    // The settings last saved (with clearDirty) or loaded, a new writer's before either:
    // IsDirty compares the writer's with them. Under the filter lock.
    WriterSettings persisted;
    std::unique_ptr<CPosPassThru> passThru;
    std::unique_ptr<CWavWriterFilter> filter;
    std::unique_ptr<CWavWriterInputPin> pin;
};
