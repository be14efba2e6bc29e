// The writer's property page (Windows): a dialog that shows the output file (with a Browse
// button), the start and stop times in the time syntax of timetext/, the large-file mode and the
// header layout of the writer it is given, and sets them through the writer's own interfaces
// when the frame applies it. A value the page or the writer refuses leaves the writer as it
// was, and the reason is shown on the page. The page is dirty only while a value differs from
// the writer's.
#pragma once

#include <string>

#include <windows.h>
#include <dshow.h>
#include <ocidl.h>

#include "baseclasses/ComBase.h"
#include "owners/ComPtr.h"
#include "WavWriterInterfaces.h"

class CWavWriterPage : public CUnknown, public IPropertyPage {
public:
    // The creation function of the module's factory template.
    static CUnknown *CreateInstance(LPUNKNOWN outer, HRESULT *phr);

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override { return GetOwner()->QueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return GetOwner()->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return GetOwner()->Release(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IPropertyPage
    STDMETHODIMP SetPageSite(IPropertyPageSite *site) override;
    STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL modal) override;
    STDMETHODIMP Deactivate() override;
    STDMETHODIMP GetPageInfo(PROPPAGEINFO *info) override;
    // The first object is the writer (its IFileSinkFilter and IWavWriterConfig3); none lets it go.
    STDMETHODIMP SetObjects(ULONG count, IUnknown **objects) override;
    STDMETHODIMP Show(UINT command) override;
    STDMETHODIMP Move(LPCRECT rect) override;
    STDMETHODIMP IsPageDirty() override;
    STDMETHODIMP Apply() override;
    STDMETHODIMP Help(LPCOLESTR helpDir) override;
    STDMETHODIMP TranslateAccelerator(MSG *message) override;

private:
    // What the page shows of the writer, as the controls hold it.
    struct Values {
        std::wstring file;
        std::wstring start; // seconds, "0" for the stream's start
        std::wstring stop;  // seconds, empty for the stream's end
        int largeFileMode = 0; // the index in its list, -1 for none
        int headerLayout = 0;  // likewise
    };

    explicit CWavWriterPage(LPUNKNOWN outer);
    ~CWavWriterPage() override;

    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(WORD control, WORD notification);

    HRESULT ReadWriter(Values *values) const;
    Values ReadControls() const;
    void ShowValues(const Values &values);
    void UpdateDirty();
    void Browse();
    // The change into the writer, all or nothing; on a refusal *reason says why.
    HRESULT ApplyValues(const Values &wanted, std::wstring *reason);
    // The input's sample rate, for a count of frames; 0 while the input is not connected.
    DWORD InputSampleRate() const;

    ComPtr<IPropertyPageSite> site;
    ComPtr<IFileSinkFilter> sink;
    ComPtr<IWavWriterConfig3> config;
    ComPtr<IBaseFilter> filter;
    HWND window = nullptr;
    Values shown;  // the writer's values when they were last shown
    bool dirty = false;
    bool showing = false; // the controls being filled: their changes are no edits
};
