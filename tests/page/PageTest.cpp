// The writer's property page as a graph editor shows it, in a host of its own with the
// registered module: the page named by the writer's ISpecifyPropertyPages and created with
// CoCreateInstance, activated on a hidden parent window, its controls typed into with window
// messages, applied, and the writer's values read back through its interfaces. Run on a
// virtual display after "regsvr32 ZelvoWavWriter.ax"; ZELVO_PAGE_SCREENSHOT names the BMP file
// the screenshot case writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <dlgs.h>
#include <dshow.h>
#include <ocidl.h>
#include <olectl.h>

#include "WavWriterInterfaces.h"
#include "owners/CoTaskMemString.h"
#include "owners/ComPtr.h"
#include "page/PageResource.h"
#include "tests/support/TestFiles.h"

namespace {

// Drives the registered property page through COM calls and window messages and checks what
// reaches the writer. The fixture creates the writer, the page, a hidden parent window and a site
// that logs status changes. A test usually gives the writer known values with Configure, shows
// them with Activate, edits with Type and Choose, then calls Apply and reads the writer back
// through its own interfaces. Configure comes before Activate because the page compares edits with
// the values it was shown. The refusal tests use the values Configure returned to prove that
// nothing changed.
constexpr CLSID kPageClass = {0xFCDF7A16, 0x525F, 0x45F7, {0x8D, 0x0E, 0x2B, 0x9A, 0x11, 0x78, 0xC1, 0x05}};
// REFERENCE_TIME counts units of 100 nanoseconds, so 10,000,000 of them make one second.
constexpr REFERENCE_TIME kSecond = 10'000'000;

// The frame's side of the page: records the status changes the page reports.
class RecordingSite : public IPropertyPageSite {
public:
    // Kept in order of arrival, so a test can check the sequence of reports and also that there
    // were none.
    std::vector<DWORD> changes;

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = riid == IID_IUnknown || riid == IID_IPropertyPageSite ? this : nullptr;
        if (!*ppv)
            return E_NOINTERFACE;
        // The caller receives a counted reference; TearDown relies on this count to see whether
        // the page released the site.
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; } // lives on the test's stack
    STDMETHODIMP OnStatusChange(DWORD flags) override
    {
        changes.push_back(flags);
        return S_OK;
    }
    STDMETHODIMP GetLocaleID(LCID *locale) override
    {
        *locale = LOCALE_USER_DEFAULT;
        return S_OK;
    }
    STDMETHODIMP GetPageContainer(IUnknown **container) override
    {
        *container = nullptr;
        return E_NOTIMPL;
    }
    // S_FALSE tells the page that the frame did not handle the key.
    STDMETHODIMP TranslateAccelerator(MSG *) override { return S_FALSE; }

    // The test's own reference. The count is 1 again once the page has released whatever it took.
    ULONG references = 1;
};

// What the writer holds.
struct WriterValues {
    std::wstring file;
    // Both in 100 ns units. A stop of 0 stands for the end of the stream.
    REFERENCE_TIME start = 0, stop = 0;
    LONG largeFileMode = 0, headerLayout = 0;
};

class Page : public testing::Test {
protected:
    // A failed ASSERT only leaves this method, and GoogleTest still runs TearDown afterwards.
    // TearDown therefore has to cope with any member that was not set yet.
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        // Set only after success, since each successful CoInitialize, S_FALSE included, needs its
        // own CoUninitialize and a failed one must have none.
        initialized = true;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                         writer.PutVoid()));
        ASSERT_EQ(S_OK, writer.As(IID_IFileSinkFilter, &sink));
        ASSERT_EQ(S_OK, writer.As(IID_IWavWriterConfig3, &config));

        ComPtr<ISpecifyPropertyPages> specify;
        ASSERT_EQ(S_OK, writer.As(IID_ISpecifyPropertyPages, &specify));
        CAUUID pages{};
        ASSERT_EQ(S_OK, specify->GetPages(&pages));
        ASSERT_EQ(1u, pages.cElems);
        // The array belongs to the caller, so the class id is copied out before the array is
        // freed.
        pageClass = pages.pElems[0];
        CoTaskMemFree(pages.pElems);
        ASSERT_EQ(kPageClass, pageClass);
        ASSERT_EQ(S_OK, CoCreateInstance(pageClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, page.PutVoid()));

        parent = CreateWindowExW(0, L"STATIC", L"Frame", WS_OVERLAPPEDWINDOW, 0, 0, 640, 400, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(parent) << "CreateWindowExW: error " << GetLastError();
        ASSERT_FALSE(IsWindowVisible(parent)) << "the parent stays hidden";
        // The site is set before any activation, so the page has somewhere to report changes from
        // the first edit on.
        ASSERT_EQ(S_OK, page->SetPageSite(&site));
    }

    // The order matters: the page is deactivated while its parent window still exists, then lets
    // go of the writer and the site, and only then is the window destroyed. The COM pointers are
    // reset by hand because members are destroyed after TearDown, when CoUninitialize has already
    // run.
    void TearDown() override
    {
        if (page) {
            if (active) {
                EXPECT_EQ(S_OK, page->Deactivate());
            }
            // Zero objects makes the page drop its references to the writer.
            EXPECT_EQ(S_OK, page->SetObjects(0, nullptr));
            EXPECT_EQ(S_OK, page->SetPageSite(nullptr));
            EXPECT_EQ(1u, site.references) << "the page lets its site go";
        }
        if (parent)
            DestroyWindow(parent);
        page.Reset();
        config.Reset();
        sink.Reset();
        writer.Reset();
        if (initialized)
            CoUninitialize();
    }

    // The page on the hidden parent, showing the writer.
    void Activate()
    {
        IUnknown *objects[] = {writer.Get()};
        ASSERT_EQ(S_OK, page->SetObjects(1, objects));
        PROPPAGEINFO info{};
        // The caller states the structure's size before the call, as the interface requires.
        info.cb = sizeof info;
        ASSERT_EQ(S_OK, page->GetPageInfo(&info));
        EXPECT_STREQ(L"WAV Writer", info.pszTitle);
        CoTaskMemFree(info.pszTitle);
        EXPECT_GT(info.size.cx, 200);
        EXPECT_GT(info.size.cy, 100);
        // The page is placed at the top left of the parent's client area in the size it asked for.
        const RECT rect = {0, 0, info.size.cx, info.size.cy};
        ASSERT_EQ(S_OK, page->Activate(parent, &rect, FALSE));
        active = true;
        ASSERT_EQ(S_OK, page->Show(SW_SHOW));
        // With no class and no title given, this returns the parent's first child. The parent was
        // created without children, so the child found is the page's dialog.
        dialog = FindWindowExW(parent, nullptr, nullptr, nullptr);
        ASSERT_TRUE(dialog) << "the page is a child of the frame's window";
        ASSERT_TRUE(GetDlgItem(dialog, IDC_PAGE_FILE));
    }

    // Typed as a user types: the control's text, which tells the page of the change.
    void Type(int control, const std::wstring &text)
    {
        // SendDlgItemMessageW returns only after the message is handled. The edit control notifies
        // its parent while it handles WM_SETTEXT, so the page has already reacted when Type
        // returns.
        ASSERT_TRUE(SendDlgItemMessageW(dialog, control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }

    // Chosen as a user chooses: the selection, and the list's notification to the page.
    void Choose(int control, int index)
    {
        const HWND list = GetDlgItem(dialog, control);
        // The message answers with the index selected, or with CB_ERR (-1) if the list has no such
        // entry.
        ASSERT_EQ(index, SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0));
        // CB_SETCURSEL does not send CBN_SELCHANGE by itself, so without this message the page
        // would not learn of the choice.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }

    std::wstring Text(int control) const
    {
        // Text beyond 1023 characters is cut off.
        WCHAR text[1024] = L"";
        GetDlgItemTextW(dialog, control, text, 1024);
        return text;
    }

    // Gives -1 when no entry is selected.
    int Selection(int control) const { return static_cast<int>(SendDlgItemMessageW(dialog, control, CB_GETCURSEL, 0, 0)); }

    // Reads the writer through its interfaces and not through the page, so the result shows what
    // Apply really set.
    WriterValues Writer() const
    {
        WriterValues values;
        // GetCurFile allocates the string for the caller, and this owner frees it. A null name is
        // read as an empty one.
        CCoTaskMemString file;
        EXPECT_EQ(S_OK, sink->GetCurFile(file.Put(), nullptr));
        values.file = file.Get() ? file.Get() : L"";
        EXPECT_EQ(S_OK, config->GetStartTime(&values.start));
        EXPECT_EQ(S_OK, config->GetStopTime(&values.stop));
        EXPECT_EQ(S_OK, config->GetLargeFileMode(&values.largeFileMode));
        EXPECT_EQ(S_OK, config->GetHeaderLayout(&values.headerLayout));
        return values;
    }

    void ExpectWriter(const WriterValues &expected) const
    {
        const WriterValues values = Writer();
        EXPECT_EQ(expected.file, values.file);
        EXPECT_EQ(expected.start, values.start);
        EXPECT_EQ(expected.stop, values.stop);
        EXPECT_EQ(expected.largeFileMode, values.largeFileMode);
        EXPECT_EQ(expected.headerLayout, values.headerLayout);
    }

    // The writer with a name of the folder and a range, before the page shows it.
    WriterValues Configure()
    {
        // The times are 15,000,000 (1.5 s) and 42,500,000 (4.25 s); multiplying before dividing
        // keeps them exact in integers. The last two values are not set below: they are what a new
        // writer is expected to hold already, and ExpectWriter checks them in the tests that
        // compare with this result.
        WriterValues values{folder.WideFile(L"first.wav"), 15 * kSecond / 10, 425 * kSecond / 100, ZELVO_LARGE_FILE_WAV,
                            ZELVO_HEADER_LAYOUT_CANONICAL};
        EXPECT_EQ(S_OK, sink->SetFileName(values.file.c_str(), nullptr));
        EXPECT_EQ(S_OK, config->SetStartTime(values.start));
        EXPECT_EQ(S_OK, config->SetStopTime(values.stop));
        return values;
    }

    // Declared first and so destroyed last, after the owners that may keep a file in it open.
    TempDir folder;
    bool initialized = false;
    ComPtr<IUnknown> writer;
    ComPtr<IFileSinkFilter> sink;
    ComPtr<IWavWriterConfig3> config;
    CLSID pageClass = GUID_NULL;
    ComPtr<IPropertyPage> page;
    RecordingSite site;
    HWND parent = nullptr;
    HWND dialog = nullptr;
    bool active = false;
};

TEST_F(Page, ShowsTheWritersValues)
{
    const WriterValues values = Configure();
    // Replaces the mode Configure reported, so of its result only the file name is compared below.
    ASSERT_EQ(S_OK, config->SetLargeFileMode(ZELVO_LARGE_FILE_RF64));
    ASSERT_EQ(S_OK, config->SetHeaderLayout(ZELVO_HEADER_LAYOUT_STREAM));
    Activate();
    EXPECT_EQ(values.file, Text(IDC_PAGE_FILE));
    EXPECT_EQ(L"1.5", Text(IDC_PAGE_START));
    EXPECT_EQ(L"4.25", Text(IDC_PAGE_STOP));
    // Entry 1 is RF64 in this list and the stream layout in the next one; entry 0 is what a newly
    // created writer holds.
    EXPECT_EQ(1, Selection(IDC_PAGE_LARGE_FILE));
    EXPECT_EQ(1, Selection(IDC_PAGE_HEADER));
    EXPECT_EQ(L"", Text(IDC_PAGE_STATUS));
    EXPECT_EQ(S_FALSE, page->IsPageDirty());
    EXPECT_TRUE(site.changes.empty()) << "showing the writer changes nothing";
}

TEST_F(Page, ApplySetsTheTypedValuesThroughTheWritersInterfaces)
{
    Configure();
    Activate();
    const std::wstring second = folder.WideFile(L"second.wav");
    Type(IDC_PAGE_FILE, second);
    // One minute and 2.5 seconds, that is 62.5 s or 625,000,000 units, the value expected after
    // Apply.
    Type(IDC_PAGE_START, L"1:02.5");
    Type(IDC_PAGE_STOP, L"90");
    Choose(IDC_PAGE_LARGE_FILE, 1);
    Choose(IDC_PAGE_HEADER, 1);
    EXPECT_EQ(S_OK, page->IsPageDirty());
    ASSERT_FALSE(site.changes.empty());
    // Only the first report is checked: the page was clean, so the first edit that differs has to
    // announce it as dirty.
    EXPECT_EQ(DWORD{PROPPAGESTATUS_DIRTY}, site.changes.front());

    ASSERT_EQ(S_OK, page->Apply());
    ExpectWriter({second, 625 * kSecond / 10, 90 * kSecond, ZELVO_LARGE_FILE_RF64, ZELVO_HEADER_LAYOUT_STREAM});
    // The file exists as soon as Apply returns, although no graph has run.
    EXPECT_TRUE(FileExists(folder.File("second.wav"))) << "named as SetFileName names it";
    EXPECT_EQ(S_FALSE, page->IsPageDirty());
    // Apply fills the fields again from the writer, so the typed 1:02.5 comes back as 62.5.
    EXPECT_EQ(L"62.5", Text(IDC_PAGE_START)) << "the writer's time, in seconds";
    EXPECT_EQ(L"90", Text(IDC_PAGE_STOP));
}

TEST_F(Page, AnEmptyStopIsTheStreamsEnd)
{
    Configure();
    Activate();
    Type(IDC_PAGE_STOP, L"");
    ASSERT_EQ(S_OK, page->Apply());
    // An empty field is a valid entry and not an error; it replaces the 4.25 s set by Configure
    // with 0.
    EXPECT_EQ(0, Writer().stop);
    EXPECT_EQ(L"", Text(IDC_PAGE_STOP));
}

TEST_F(Page, DirtyOnlyWhileAValueDiffers)
{
    Configure();
    Activate();
    Type(IDC_PAGE_START, L"00:01.50"); // the same time in another spelling
    // Still 4.25 s. The page has to compare the times and not the texts, or this spelling would
    // count as a change.
    Type(IDC_PAGE_STOP, L"4.250");
    Choose(IDC_PAGE_LARGE_FILE, 0);
    EXPECT_EQ(S_FALSE, page->IsPageDirty());
    // Three edits, but the page never left its clean state, so the site hears nothing.
    EXPECT_TRUE(site.changes.empty());

    Type(IDC_PAGE_STOP, L"5");
    EXPECT_EQ(S_OK, page->IsPageDirty());
    Type(IDC_PAGE_STOP, L"4.25");
    EXPECT_EQ(S_FALSE, page->IsPageDirty());
    Choose(IDC_PAGE_HEADER, 1);
    EXPECT_EQ(S_OK, page->IsPageDirty());
    Choose(IDC_PAGE_HEADER, 0);
    EXPECT_EQ(S_FALSE, page->IsPageDirty());
    // One report for each flip: stop 5, stop 4.25 again, header entry 1, header entry 0.
    const std::vector<DWORD> expected = {PROPPAGESTATUS_DIRTY, PROPPAGESTATUS_CLEAN, PROPPAGESTATUS_DIRTY,
                                         PROPPAGESTATUS_CLEAN};
    EXPECT_EQ(expected, site.changes);
}

// A value the page refuses, typed with others that it would take: the writer keeps all of its
// values, the page stays dirty and says why.
struct Refusal {
    const wchar_t *start;
    const wchar_t *stop;
    const wchar_t *reason; // a part of the sentence shown
};

// Page already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would add a second Test base.
class PageRefusal : public Page, public testing::WithParamInterface<Refusal> {};

TEST_P(PageRefusal, LeavesTheWriterUnchangedAndShowsTheReason)
{
    const WriterValues before = Configure();
    Activate();
    // The name and both choices are acceptable by themselves. If the page set them before it
    // checked the times, ExpectWriter would show the difference.
    Type(IDC_PAGE_FILE, folder.WideFile(L"other.wav"));
    Type(IDC_PAGE_START, GetParam().start);
    Type(IDC_PAGE_STOP, GetParam().stop);
    Choose(IDC_PAGE_LARGE_FILE, 1);
    Choose(IDC_PAGE_HEADER, 1);

    EXPECT_TRUE(FAILED(page->Apply()));
    ExpectWriter(before);
    // Setting a name creates its file, as the Apply test shows, so a missing file means that the
    // name never reached the writer.
    EXPECT_FALSE(FileExists(folder.File("other.wav")));
    EXPECT_EQ(S_OK, page->IsPageDirty());
    EXPECT_NE(std::wstring::npos, Text(IDC_PAGE_STATUS).find(GetParam().reason)) << Text(IDC_PAGE_STATUS);
    EXPECT_EQ(GetParam().stop, Text(IDC_PAGE_STOP)) << "the typed values stay";
}

// The second row compares times and not spellings: 2:00 and 2:00.0 are both 120 s, and a stop
// equal to the start is refused like an earlier one. In the third row the stop is empty, which is
// valid, so the start alone is at fault: its 75 seconds are not below 60.
INSTANTIATE_TEST_SUITE_P(
    Values, PageRefusal,
    testing::Values(Refusal{L"10", L"5", L"The stop (5 s) is not after the start (10 s)"},
                    Refusal{L"2:00", L"2:00.0", L"is not after the start"},
                    Refusal{L"1:75", L"", L"Start: '1:75' is not a time: minutes and seconds after a colon are below 60."},
                    Refusal{L"0", L"-3", L"Stop: '-3' is negative"},
                    Refusal{L"0", L"44100s", L"Stop: '44100s' counts sample frames, which need the input's sample rate"}));

TEST_F(Page, ANameTheWriterRefusesPutsBackWhatWasSet)
{
    const WriterValues before = Configure();
    Activate();
    // The file name alone has 304 characters, so the full path is too long whatever the folder is.
    Type(IDC_PAGE_FILE, folder.WideFile(std::wstring(300, L'n') + L".wav")); // past the writer's 260 characters
    Type(IDC_PAGE_START, L"2");
    Type(IDC_PAGE_STOP, L"3");
    Choose(IDC_PAGE_LARGE_FILE, 1);
    Choose(IDC_PAGE_HEADER, 1);

    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), page->Apply());
    // Unlike the cases above, the times are valid and the refusal comes from the writer itself.
    // Whatever Apply had set by then has to be put back.
    ExpectWriter(before);
    EXPECT_EQ(S_OK, page->IsPageDirty());
    EXPECT_NE(std::wstring::npos, Text(IDC_PAGE_STATUS).find(L"The writer refused the output file:")) << Text(IDC_PAGE_STATUS);
}

TEST_F(Page, ANameWhileTheGraphRunsIsRefusedAndTheRestPutBack)
{
    const WriterValues before = Configure();
    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> filter;
    ComPtr<IMediaControl> control;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.PutVoid()));
    // The same object the page edits, asked for its filter interface so that the graph can run it.
    ASSERT_EQ(S_OK, writer.As(IID_IBaseFilter, &filter));
    ASSERT_EQ(S_OK, graph->AddFilter(filter.Get(), L"WAV Writer"));
    ASSERT_EQ(S_OK, graph.As(IID_IMediaControl, &control));
    // Run may answer S_FALSE while the change of state is still under way, so any success is
    // accepted here and GetState then waits up to 10 seconds for the running state.
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    OAFilterState state = State_Stopped;
    ASSERT_EQ(S_OK, control->GetState(10000, &state));
    ASSERT_EQ(State_Running, state);

    Activate();
    Type(IDC_PAGE_FILE, folder.WideFile(L"second.wav"));
    Type(IDC_PAGE_STOP, L"9");
    EXPECT_EQ(VFW_E_NOT_STOPPED, page->Apply());
    // The stop of 9 s would be valid by itself, yet it must not stay when the name is refused.
    ExpectWriter(before);
    EXPECT_FALSE(FileExists(folder.File("second.wav")));
    EXPECT_NE(std::wstring::npos, Text(IDC_PAGE_STATUS).find(L"stop the graph first")) << Text(IDC_PAGE_STATUS);
    // The graph is stopped and gives up the filter before TearDown releases the writer.
    EXPECT_EQ(S_OK, control->Stop());
    EXPECT_EQ(S_OK, graph->RemoveFilter(filter.Get()));
}

TEST_F(Page, ANameTheWriterCannotCreateYetIsKeptWithTheOtherValuesAndSaidSo)
{
    Configure();
    Activate();
    const std::wstring missing = folder.WideFile(L"missing\\take.wav"); // in a folder that does not exist
    Type(IDC_PAGE_FILE, missing);
    Type(IDC_PAGE_START, L"2");
    Choose(IDC_PAGE_HEADER, 1);

    // Apply reports a failure, but this one undoes nothing: the writer keeps the name and the
    // other edits with it.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), page->Apply());
    // The stop was not edited and stays at 4.25 s; start and header carry the typed values.
    ExpectWriter({missing, 2 * kSecond, 425 * kSecond / 100, ZELVO_LARGE_FILE_WAV, ZELVO_HEADER_LAYOUT_STREAM});
    EXPECT_EQ(S_FALSE, page->IsPageDirty()) << "the page shows what the writer holds";
    EXPECT_NE(std::wstring::npos, Text(IDC_PAGE_STATUS).find(L"The output file cannot be created now:")) << Text(IDC_PAGE_STATUS);
}

// Browse opens the system's Save As dialog, where a user (a thread of the test) types a name
// and presses Save; the name lands in the page's field, and Apply gives it to the writer.
TEST_F(Page, BrowseTakesTheNameChosenInTheSaveAsDialog)
{
    Configure();
    Activate();
    const std::wstring chosen = folder.WideFile(L"browsed.wav");
    // Written by the thread and read only after join, which orders the two accesses, so a plain
    // bool is enough.
    bool filled = false;
    // The dialog has to be operated from another thread: the click below is sent synchronously and
    // does not return until the dialog closes. The thread must therefore be running before the
    // click.
    std::thread user([&] {
        HWND box = nullptr;
        for (int i = 0; i < 6000 && !box; ++i) { // up to a minute for the dialog to be there
            // #32770 is the window class of the system's dialogs; the title picks out the right
            // one.
            box = FindWindowW(L"#32770", L"Output file");
            if (!box)
                Sleep(10);
        }
        if (!box)
            return;
        // The name field is a combo box (cmb13) in one form of the system's dialog and a plain
        // edit control (edt1) in another, so both ids are tried.
        HWND name = GetDlgItem(box, cmb13);
        if (!name)
            name = GetDlgItem(box, edt1);
        filled = name && SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()));
        // If the name could not be entered, the dialog is cancelled. Left open, it would block the
        // test's own thread for good.
        const int button = filled ? IDOK : IDCANCEL;
        SendMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    });
    const HWND browse = GetDlgItem(dialog, IDC_PAGE_BROWSE);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_PAGE_BROWSE, BN_CLICKED), reinterpret_cast<LPARAM>(browse));
    user.join();
    ASSERT_TRUE(filled) << "the Save As dialog with its name field";

    // Compared without regard to case, because Windows file names are normally matched that way
    // and the dialog may return another spelling.
    EXPECT_EQ(0, _wcsicmp(chosen.c_str(), Text(IDC_PAGE_FILE).c_str())) << Text(IDC_PAGE_FILE).c_str();
    EXPECT_EQ(S_OK, page->IsPageDirty());
    ASSERT_EQ(S_OK, page->Apply());
    EXPECT_EQ(0, _wcsicmp(chosen.c_str(), Writer().file.c_str()));
}

// The page as the README shows it: a range being typed whose stop lies before its start.
TEST_F(Page, Screenshot)
{
    const char *path = std::getenv("ZELVO_PAGE_SCREENSHOT");
    if (!path)
        GTEST_SKIP() << "ZELVO_PAGE_SCREENSHOT names no file";
    Configure();
    Activate();
    Type(IDC_PAGE_FILE, L"C:\\Recordings\\take1.wav");
    Type(IDC_PAGE_START, L"1:02.5");
    // 45 s lies before the start of 62.5 s, so Apply fails and the picture includes the reason
    // shown to the user.
    Type(IDC_PAGE_STOP, L"45");
    Choose(IDC_PAGE_LARGE_FILE, 1);
    EXPECT_TRUE(FAILED(page->Apply()));

    // Shown for the picture: the frame's window on the display, drawn before it is copied.
    RECT rect{};
    GetWindowRect(dialog, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    // RDW_UPDATENOW paints the window and its children before the call returns; without it the
    // copy could catch controls that are not drawn yet.
    ASSERT_TRUE(RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW));

    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = height; // rows bottom up, as BMP files hold them
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 24;
    format.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    const HDC source = GetDC(dialog);
    const HDC memory = CreateCompatibleDC(source);
    // The pixels can be read directly through bits. That memory belongs to the bitmap and is gone
    // after DeleteObject, so it is written out before the cleanup.
    const HBITMAP bitmap = CreateDIBSection(memory, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(bitmap && bits);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    EXPECT_TRUE(BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY));
    // GDI may hold drawing calls back in a batch. They have to be finished before the program
    // reads the pixels itself.
    GdiFlush();
    // Rows are padded to a multiple of 4 bytes: a width of 101 gives 303 bytes, and (303 + 3) with
    // the low two bits cleared is 304.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    const BYTE *pixels = static_cast<const BYTE *>(bits);
    std::set<DWORD> colours;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const BYTE *p = pixels + y * stride + x * 3;
            // Packs the three bytes of a pixel into one number. The loop stops at width, so
            // padding bytes are not counted as colours.
            colours.insert(p[0] | p[1] << 8 | p[2] << 16);
        }
    // A window that was never painted would give a single colour or very few.
    EXPECT_GT(colours.size(), 4u) << "the page's controls and texts are drawn";

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42; // "BM"
    // The pixels follow the two headers directly, at 14 + 40 = 54 bytes.
    file.bfOffBits = sizeof file + sizeof format.bmiHeader;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + stride * height);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(&file), sizeof file);
    out.write(reinterpret_cast<const char *>(&format.bmiHeader), sizeof format.bmiHeader);
    out.write(static_cast<const char *>(bits), static_cast<std::streamsize>(stride * height));
    EXPECT_TRUE(out.good());
    // A bitmap cannot be deleted while it is selected into a device context, so the previous one
    // is put back first.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(dialog, source);
}

} // namespace
