/*
 * Shows a WAV writer filter's output file, time range, large-file mode and header layout in a
 * property page dialog, and writes edits back on Apply. SetObjects supplies the filter's
 * interfaces and must come before Activate, which reads the settings, creates the dialog and fills
 * it. The member `shown` holds the writer's values as last read; UpdateDirty compares the controls
 * with it and tells the page site when the answer changes. Apply checks the whole input before it
 * sets anything, then reads the writer again, so that `shown` follows what the writer really
 * holds.
 */
#include "page/WavWriterPage.h"

#include <iterator>
#include <new>
#include <tuple>
#include <vector>

#include <commdlg.h>

#include "baseclasses/ModuleSupport.h"
#include "owners/CoTaskMemString.h"
#include "owners/Library.h"
#include "owners/WideCopy.h"
#include "page/PageResource.h"
#include "timetext/FrameTime.h"
#include "timetext/TimeArgument.h"
#include "timetext/TimeText.h"

namespace {

const WCHAR pageTitle[] = L"WAV Writer";

// The choices of the two lists, in the order they are listed.
struct Choice {
    LONG value;
    const WCHAR *text;
};
// An entry's position is also its index in the combo box: Activate adds the texts in this order,
// and ApplyValues looks the chosen index up here. A list that sorted its entries would break that
// link.
const Choice largeFileModes[] = {
    {ZELVO_LARGE_FILE_WAV, L"WAV: stop at the 4 GiB limit"},
    {ZELVO_LARGE_FILE_RF64, L"RF64 when needed, past 4 GiB"},
};
const Choice headerLayouts[] = {
    {ZELVO_HEADER_LAYOUT_CANONICAL, L"Canonical: the plain PCM or float header"},
    {ZELVO_HEADER_LAYOUT_STREAM, L"The stream's own format (speakers, valid bits)"},
};

// The list index of a setting's value, as ZELVO_LARGE_FILE_RF64 gives 1. A value not in the table
// gives -1, which CB_SETCURSEL takes as no selection and ApplyValues refuses.
template <size_t N>
int ChoiceIndex(const Choice (&choices)[N], LONG value)
{
    for (size_t i = 0; i < N; ++i) {
        if (choices[i].value == value)
            return static_cast<int>(i);
    }
    return -1;
}

std::wstring Widen(const std::string &text) { return std::wstring(text.begin(), text.end()); } // ASCII sentences

std::string Narrow(const std::wstring &text)
{
    std::string narrow;
    for (const WCHAR c : text)
        narrow += c < 0x80 ? static_cast<char>(c) : '?'; // no character of the syntax is outside ASCII
    return narrow;
}

std::wstring ControlText(HWND dialog, int control)
{
    const HWND item = GetDlgItem(dialog, control);
    // The extra element holds the terminating null, so an empty control still gives a buffer of
    // one character and an empty string.
    std::vector<WCHAR> text(static_cast<size_t>(GetWindowTextLengthW(item)) + 1);
    GetWindowTextW(item, text.data(), static_cast<int>(text.size()));
    return text.data();
}

std::wstring Trimmed(const std::wstring &text)
{
    const size_t first = text.find_first_not_of(L" \t");
    // Text of blanks only ends here, since substr would throw for a start of npos. Otherwise the
    // length runs from the first to the last non-blank: "  5 " has both at 2, which gives one
    // character.
    if (first == std::wstring::npos)
        return L"";
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// The system's sentence for a result, with its number.
std::wstring ResultText(HRESULT hr)
{
    WCHAR number[16];
    wsprintfW(number, L"0x%08lX", static_cast<unsigned long>(hr));
    if (hr == VFW_E_NOT_STOPPED)
        return std::wstring(L"the filter is not stopped; stop the graph first (") + number + L").";
    LPWSTR message = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // `message`, hence the cast. The text is copied before LocalFree, which accepts the null left
    // when there is no sentence.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
    std::wstring text = length ? Trimmed(std::wstring(message, length)) : L"";
    LocalFree(message);
    // System sentences end in a period and a line break, which would stand before the number.
    // "Access is denied.\r\n" for 0x80070005 becomes "Access is denied (0x80070005)."
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L'.'))
        text.pop_back();
    return (text.empty() ? L"error" : text) + L" (" + number + L").";
}

} // namespace

CUnknown *CWavWriterPage::CreateInstance(LPUNKNOWN outer, HRESULT *phr)
{
    // Without memory the caller gets a null page and E_OUTOFMEMORY in *phr; on success *phr is
    // left as it was.
    auto *page = new (std::nothrow) CWavWriterPage(outer);
    if (!page)
        *phr = E_OUTOFMEMORY;
    return page;
}

CWavWriterPage::CWavWriterPage(LPUNKNOWN outer) : CUnknown(nullptr, outer) {}

CWavWriterPage::~CWavWriterPage()
{
    // A page released while active takes its dialog along, because the dialog keeps a plain
    // pointer to the page in DWLP_USER.
    if (window)
        DestroyWindow(window);
}

STDMETHODIMP CWavWriterPage::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IPropertyPage)
        return GetInterface(static_cast<IPropertyPage *>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CWavWriterPage::SetPageSite(IPropertyPageSite *newSite)
{
    // Share adds its reference before it lets the old site go, so the same site may be passed
    // again; null just drops the one held.
    site.Share(newSite);
    return S_OK;
}

STDMETHODIMP CWavWriterPage::SetObjects(ULONG count, IUnknown **objects)
{
    if (count == 0) {
        sink.Reset();
        config.Reset();
        filter.Reset();
        return S_OK;
    }
    if (!objects || !objects[0])
        return E_POINTER;
    // The new interfaces are gathered in locals, and the members change only when all three were
    // found. An object that lacks one leaves the page on its former filter. Only the first object
    // is used.
    ComPtr<IFileSinkFilter> newSink;
    ComPtr<IWavWriterConfig3> newConfig;
    ComPtr<IBaseFilter> newFilter;
    for (HRESULT hr : {objects[0]->QueryInterface(IID_IFileSinkFilter, newSink.PutVoid()),
                       objects[0]->QueryInterface(IID_IWavWriterConfig3, newConfig.PutVoid()),
                       objects[0]->QueryInterface(IID_IBaseFilter, newFilter.PutVoid())}) {
        if (FAILED(hr))
            return hr;
    }
    sink = std::move(newSink);
    config = std::move(newConfig);
    filter = std::move(newFilter);
    // An active page switches to the new object's values at once, and edits not yet applied are
    // replaced.
    if (window) {
        ReadWriter(&shown);
        ShowValues(shown);
    }
    return S_OK;
}

STDMETHODIMP CWavWriterPage::Activate(HWND parent, LPCRECT rect, BOOL)
{
    if (!rect)
        return E_POINTER;
    if (window || !config)
        return E_UNEXPECTED;
    // The values are read before the dialog exists, so a writer that cannot be read leaves no
    // window behind.
    if (HRESULT hr = ReadWriter(&shown); FAILED(hr))
        return hr;
    // `window` stays null until this call returns. DialogProc compares it with its dialog, so
    // notifications sent during creation do not reach OnCommand.
    window = CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(IDD_WAVWRITER_PAGE), parent, DialogProc,
                                reinterpret_cast<LPARAM>(this));
    if (!window) {
        const DWORD error = GetLastError();
        return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
    }
    // make_tuple turns each table into a pointer, which gives both tuples one type but loses the
    // length; so the count travels with it.
    for (const auto &[control, choices, count] :
         {std::make_tuple(IDC_PAGE_LARGE_FILE, largeFileModes, std::size(largeFileModes)),
          std::make_tuple(IDC_PAGE_HEADER, headerLayouts, std::size(headerLayouts))}) {
        for (size_t i = 0; i < count; ++i)
            SendDlgItemMessageW(window, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choices[i].text));
    }
    // The lists must have their entries by now, or CB_SETCURSEL would have nothing to select.
    ShowValues(shown);
    Move(rect);
    return S_OK;
}

STDMETHODIMP CWavWriterPage::Deactivate()
{
    if (!window)
        return E_UNEXPECTED;
    DestroyWindow(window);
    window = nullptr;
    return S_OK;
}

STDMETHODIMP CWavWriterPage::GetPageInfo(PROPPAGEINFO *info)
{
    if (!info)
        return E_POINTER;
    // The dialog's size in pixels, from a copy of it that is never shown.
    const HWND measure = CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(IDD_WAVWRITER_PAGE), GetDesktopWindow(),
                                            DialogProc, 0);
    if (!measure) {
        const DWORD error = GetLastError();
        return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
    }
    RECT bounds{};
    GetWindowRect(measure, &bounds);
    DestroyWindow(measure);
    // The title is allocated before `info` is touched, so a failure leaves the caller's structure
    // as it was. The caller frees the title with CoTaskMemFree.
    LPOLESTR title = CoTaskMemWideCopy(pageTitle);
    if (!title)
        return E_OUTOFMEMORY;
    info->pszTitle = title;
    info->size = {bounds.right - bounds.left, bounds.bottom - bounds.top};
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
}

STDMETHODIMP CWavWriterPage::Show(UINT command)
{
    if (!window)
        return E_UNEXPECTED;
    ShowWindow(window, static_cast<int>(command));
    return S_OK;
}

STDMETHODIMP CWavWriterPage::Move(LPCRECT rect)
{
    if (!rect)
        return E_POINTER;
    if (!window)
        return E_UNEXPECTED;
    MoveWindow(window, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
}

STDMETHODIMP CWavWriterPage::IsPageDirty() { return dirty ? S_OK : S_FALSE; }

STDMETHODIMP CWavWriterPage::Apply()
{
    // A clean page succeeds even without a dialog or a writer, as there is nothing to write.
    if (!dirty)
        return S_OK;
    if (!window || !config)
        return E_UNEXPECTED;
    std::wstring reason;
    const HRESULT hr = ApplyValues(ReadControls(), &reason);
    if (FAILED(hr)) {
        // The typed values stay; the page is dirty as long as the writer holds other ones.
        ReadWriter(&shown);
        UpdateDirty();
        SetDlgItemTextW(window, IDC_PAGE_STATUS, reason.c_str());
        return hr;
    }
    ReadWriter(&shown);
    ShowValues(shown); // the writer's values as the page spells them, and no longer dirty
    return S_OK;
}

STDMETHODIMP CWavWriterPage::Help(LPCOLESTR) { return E_NOTIMPL; }

STDMETHODIMP CWavWriterPage::TranslateAccelerator(MSG *message)
{
    if (!message)
        return E_POINTER;
    // IsDialogMessageW handles the dialog's keys, such as Tab between controls; S_FALSE tells the
    // caller to process the message itself.
    return window && IsDialogMessageW(window, message) ? S_OK : S_FALSE;
}

INT_PTR CALLBACK CWavWriterPage::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // The page's pointer arrives only with WM_INITDIALOG. Messages before it find 0 in
        // DWLP_USER, and the null test below drops their commands.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return TRUE;
    }
    auto *page = reinterpret_cast<CWavWriterPage *>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_COMMAND && page && page->window == dialog) {
        page->OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

void CWavWriterPage::OnCommand(WORD control, WORD notification)
{
    if (control == IDC_PAGE_BROWSE && notification == BN_CLICKED)
        Browse();
    else if ((notification == EN_CHANGE || notification == CBN_SELCHANGE) && !showing)
        UpdateDirty();
}

// Fills `values` only after every read succeeded, so callers that ignore the result keep their
// previous values whole. The braced list makes all five calls, in order, before the first result
// is tested. Both `sink` and `config` must be set.
HRESULT CWavWriterPage::ReadWriter(Values *values) const
{
    CCoTaskMemString file;
    REFERENCE_TIME start = 0, stop = 0;
    LONG largeFileMode = 0, headerLayout = 0;
    for (HRESULT hr : {sink->GetCurFile(file.Put(), nullptr), config->GetStartTime(&start), config->GetStopTime(&stop),
                       config->GetLargeFileMode(&largeFileMode), config->GetHeaderLayout(&headerLayout)}) {
        if (FAILED(hr))
            return hr;
    }
    values->file = file.Get() ? file.Get() : L"";
    values->start = Widen(SecondsText(start));
    values->stop = stop == 0 ? L"" : Widen(SecondsText(stop)); // 0: no stop, the stream's end
    values->largeFileMode = ChoiceIndex(largeFileModes, largeFileMode);
    values->headerLayout = ChoiceIndex(headerLayouts, headerLayout);
    return S_OK;
}

CWavWriterPage::Values CWavWriterPage::ReadControls() const
{
    Values values;
    values.file = ControlText(window, IDC_PAGE_FILE);
    values.start = Trimmed(ControlText(window, IDC_PAGE_START));
    values.stop = Trimmed(ControlText(window, IDC_PAGE_STOP));
    // CB_GETCURSEL answers -1 when nothing is selected, the same number ChoiceIndex gives for an
    // unknown value. A setting the page cannot name therefore compares as unchanged.
    values.largeFileMode = static_cast<int>(SendDlgItemMessageW(window, IDC_PAGE_LARGE_FILE, CB_GETCURSEL, 0, 0));
    values.headerLayout = static_cast<int>(SendDlgItemMessageW(window, IDC_PAGE_HEADER, CB_GETCURSEL, 0, 0));
    return values;
}

// Callers pass `shown`, so the comparison at the end, made once for all the controls, finds the
// page clean.
void CWavWriterPage::ShowValues(const Values &values)
{
    showing = true; // the controls pass through mixed states while they are filled
    SetDlgItemTextW(window, IDC_PAGE_FILE, values.file.c_str());
    SetDlgItemTextW(window, IDC_PAGE_START, values.start.c_str());
    SetDlgItemTextW(window, IDC_PAGE_STOP, values.stop.c_str());
    SendDlgItemMessageW(window, IDC_PAGE_LARGE_FILE, CB_SETCURSEL, static_cast<WPARAM>(values.largeFileMode), 0);
    SendDlgItemMessageW(window, IDC_PAGE_HEADER, CB_SETCURSEL, static_cast<WPARAM>(values.headerLayout), 0);
    SetDlgItemTextW(window, IDC_PAGE_STATUS, L"");
    showing = false;
    UpdateDirty();
}

namespace {

// A time field as the writer's time: the same spelling as shown, or the same time in another.
bool SameTime(const std::wstring &typed, const std::wstring &shown)
{
    // Equal text is settled without the parser, which covers two empty fields. Beyond that both
    // texts must parse, so a half-typed time counts as different and keeps the page dirty.
    if (typed == shown)
        return true;
    TimeArgument a, b;
    std::string error;
    return ParseTimeArgument(Narrow(typed), &a, &error) && ParseTimeArgument(Narrow(shown), &b, &error) && a == b;
}

} // namespace

void CWavWriterPage::UpdateDirty()
{
    const Values now = ReadControls();
    const bool changed = now.file != shown.file || !SameTime(now.start, shown.start) || !SameTime(now.stop, shown.stop) ||
                         now.largeFileMode != shown.largeFileMode || now.headerLayout != shown.headerLayout;
    // The site hears only of changes from clean to dirty or back, not of every keystroke.
    if (changed == dirty)
        return;
    // `dirty` is set before the site is told, because the site may call IsPageDirty from within
    // OnStatusChange.
    dirty = changed;
    if (site)
        site->OnStatusChange(dirty ? PROPPAGESTATUS_DIRTY : PROPPAGESTATUS_CLEAN);
}

void CWavWriterPage::Browse()
{
    // The dialogs' library is loaded for the dialog only: imported, it came with the module
    // into every host at every load (and under Wine the printer spooler with it, whose every
    // load keeps a handle that no unload gives back).
    CLibrary dialogs;
    dialogs.Attach(LoadLibraryW(L"comdlg32.dll"));
    // The function's address is valid only while `dialogs` holds the library, which is until this
    // method returns. If the library or the export is missing, the button does nothing.
    const auto getSaveFileName = dialogs.Export<BOOL(WINAPI *)(LPOPENFILENAMEW)>("GetSaveFileNameW");
    if (!getSaveFileName)
        return;
    // The buffer starts zeroed, and at most 32767 of its 32768 characters are copied into it.
    // wstring::copy writes no terminator, so the last zero guarantees one.
    std::vector<WCHAR> name(32768);
    const std::wstring current = ControlText(window, IDC_PAGE_FILE);
    current.copy(name.data(), name.size() - 1);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window;
    // The filter is a list of description and pattern pairs that ends in two nulls: the one
    // written last and the literal's own.
    dialog.lpstrFilter = L"WAV files (*.wav)\0*.wav\0All files (*.*)\0*.*\0";
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrTitle = L"Output file";
    dialog.lpstrDefExt = L"wav";
    // OFN_NOCHANGEDIR matters inside a host: the current directory belongs to the whole process,
    // and browsing must not move it.
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // Only the control changes here. `showing` is false, so the change notification reaches
    // UpdateDirty, and the writer gets the name on Apply.
    if (getSaveFileName(&dialog))
        SetDlgItemTextW(window, IDC_PAGE_FILE, name.data());
}

// The rate of the connected input in frames per second, or 0 when there is no such pin, no
// connection or no wave format. ParseField takes 0 as unknown and refuses sample counts.
DWORD CWavWriterPage::InputSampleRate() const
{
    ComPtr<IPin> input;
    AM_MEDIA_TYPE type{};
    if (FAILED(filter->FindPin(L"Input", input.Put())) || FAILED(input->ConnectionMediaType(&type)))
        return 0;
    DWORD rate = 0;
    // The block may be read as a WAVEFORMATEX only when the type says so and it is large enough to
    // hold one.
    if (type.formattype == FORMAT_WaveFormatEx && type.cbFormat >= sizeof(WAVEFORMATEX) && type.pbFormat)
        rate = reinterpret_cast<const WAVEFORMATEX *>(type.pbFormat)->nSamplesPerSec;
    CoTaskMemFree(type.pbFormat);
    if (type.pUnk)
        type.pUnk->Release();
    return rate;
}

namespace {

// A time field's text as the writer's time; an empty one is `empty`.
bool ParseField(const wchar_t *label, const std::wstring &text, REFERENCE_TIME empty, DWORD sampleRate,
                REFERENCE_TIME *time, std::wstring *reason)
{
    // Both callers pass 0 as `empty`: for the start that is the beginning of the stream, for the
    // stop it means no stop.
    if (text.empty()) {
        *time = empty;
        return true;
    }
    TimeArgument argument;
    std::string error;
    if (!ParseTimeArgument(Narrow(text), &argument, &error)) {
        *reason = std::wstring(label) + L": " + Widen(error);
        return false;
    }
    if (argument.unit == TimeArgument::Unit::Time) {
        *time = argument.value;
        return true;
    }
    // Only sample counts need the rate, so times can be applied while the input is not connected.
    if (sampleRate == 0) {
        *reason = std::wstring(label) + L": '" + text +
                  L"' counts sample frames, which need the input's sample rate: connect the input first, or give a time.";
        return false;
    }
    // Turns frames into the writer's 100 ns units: 48000 frames at 48000 Hz are one second, or
    // 10000000. A count whose time does not fit is refused.
    if (!TimeOfFrames(argument.value, static_cast<std::int32_t>(sampleRate), time)) {
        *reason = std::wstring(label) + L": '" + text + L"' is too large a sample count.";
        return false;
    }
    return true;
}

} // namespace

// Checks everything first, then sets the values one by one, and puts the old settings back if one
// is refused. On failure `reason` holds the sentence for the status line. A failure can still
// leave the new values in force, when the writer keeps a file name it cannot create yet.
HRESULT CWavWriterPage::ApplyValues(const Values &wanted, std::wstring *reason)
{
    const DWORD rate = InputSampleRate();
    REFERENCE_TIME start = 0, stop = 0;
    if (!ParseField(L"Start", wanted.start, 0, rate, &start, reason) ||
        !ParseField(L"Stop", wanted.stop, 0, rate, &stop, reason))
        return E_INVALIDARG;
    // A stop of 0 is exempt, as it means the stream's end. With a start of 20000000 (2 s), a stop
    // of 20000000 is refused, while 20000001 passes.
    if (stop != 0 && stop <= start) {
        *reason = L"The stop (" + Widen(SecondsText(stop)) + L" s) is not after the start (" + Widen(SecondsText(start)) +
                  L" s): the range would hold no audio.";
        return E_INVALIDARG;
    }
    // An empty name is accepted while the writer has none either, so the other settings can be
    // applied before a file is chosen; SetFileName is then not called.
    if (wanted.file.empty() && !shown.file.empty()) {
        *reason = L"Name the output file.";
        return E_INVALIDARG;
    }
    // The indices select table entries below, and -1 would read in front of the tables.
    if (wanted.largeFileMode < 0 || wanted.headerLayout < 0) {
        *reason = L"Choose a large-file mode and a header layout.";
        return E_INVALIDARG;
    }

    // What the writer holds now, to put back when a later setting is refused.
    REFERENCE_TIME oldStart = 0, oldStop = 0;
    LONG oldLargeFileMode = 0, oldHeaderLayout = 0;
    // All old values must be known before the first one is set, or there would be nothing to go
    // back to.
    for (HRESULT hr : {config->GetStartTime(&oldStart), config->GetStopTime(&oldStop),
                       config->GetLargeFileMode(&oldLargeFileMode), config->GetHeaderLayout(&oldHeaderLayout)}) {
        if (FAILED(hr)) {
            *reason = L"The writer's settings cannot be read: " + ResultText(hr);
            return hr;
        }
    }
    const LONG largeFileMode = largeFileModes[wanted.largeFileMode].value;
    const LONG headerLayout = headerLayouts[wanted.headerLayout].value;
    // The settings without side effects first; the name, which creates the file, last.
    HRESULT hr = config->SetLargeFileMode(largeFileMode);
    // After a refusal the remaining settings are skipped, and `hr` keeps the first failure for the
    // message.
    if (SUCCEEDED(hr))
        hr = config->SetHeaderLayout(headerLayout);
    if (SUCCEEDED(hr))
        hr = config->SetStartTime(start);
    if (SUCCEEDED(hr))
        hr = config->SetStopTime(stop);
    bool nameKept = false;
    if (FAILED(hr)) {
        *reason = L"The writer refused the settings: " + ResultText(hr);
    } else if (wanted.file != shown.file) {
        // Reached only for a name that differs from the one last read, so applying another setting
        // does not create the file again.
        hr = sink->SetFileName(wanted.file.c_str(), nullptr);
        // A name the writer cannot create yet it keeps for the connection, which tries again.
        CCoTaskMemString now;
        // The name counts as kept only when the writer, asked after the failure, reports exactly
        // the wanted one.
        nameKept = FAILED(hr) && SUCCEEDED(sink->GetCurFile(now.Put(), nullptr)) && now.Get() && wanted.file == now.Get();
        if (nameKept)
            *reason = L"The output file cannot be created now: " + ResultText(hr) +
                      L" The writer keeps the name and the other values; its connection tries the name again.";
        else if (FAILED(hr))
            *reason = L"The writer refused the output file: " + ResultText(hr);
    }
    // A kept name leaves the other new values in place too, since the later connection is to use
    // them together. The results of putting back are not looked at: the caller gets the failure
    // that led here.
    if (FAILED(hr) && !nameKept) {
        config->SetLargeFileMode(oldLargeFileMode);
        config->SetHeaderLayout(oldHeaderLayout);
        config->SetStartTime(oldStart);
        config->SetStopTime(oldStop);
    }
    // For a kept name this is still the failure, so that Apply shows the reason; its fresh read of
    // the writer then finds the new values.
    return hr;
}
