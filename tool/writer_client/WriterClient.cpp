/*
 * Gets the writer filter from a module file or, on Windows, from its registration, and drives it
 * through its COM interfaces. Create must succeed before the writer is used: it fills `filter`,
 * `config` and `control`, which later calls use unchecked, while the optional interfaces may stay
 * null and are tested where they are used. InstallProbeSink, CheckFileFormat and SetOutput all act
 * on the writer's one sink setting, so the last call decides where the samples go. The setters for
 * large files, header layout and tags also record what the writer accepted.
 */
#include "tool/writer_client/WriterClient.h"

#include <cstdlib>

#include "tool/host_system/HostSystem.h"
#include "owners/Bstr.h"
#include "tool/host_system/WidePath.h"

namespace {

// The module's path, and whether the user named it (a named module must load).
std::string ModulePathToLoad(const Options &options, bool *named)
{
    *named = true;
    // The option wins over the environment variable, and a variable that is set but empty counts
    // as not set.
    if (!options.modulePath.empty())
        return options.modulePath;
    const char *fromEnvironment = std::getenv(kModuleEnvironmentVariable);
    if (fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    *named = false;
    return DefaultModulePath();
}

// SetFileName returns some Win32 errors as positive numbers.
bool IsSharingViolation(HRESULT hr)
{
    // The plain number 32 is positive, so FAILED(32) is false; both 0x80070020 and 32 have to be
    // compared for.
    return hr == HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION) || hr == static_cast<HRESULT>(ERROR_SHARING_VIOLATION);
}

// The BSTRs of texts of UTF-8; E_OUTOFMEMORY when one cannot be made.
template <std::size_t Count>
HRESULT MakeBstrs(const std::string *const (&texts)[Count], CBstr (&bstrs)[Count])
{
    for (std::size_t i = 0; i < Count; ++i) {
        // SysAllocString copies the text, so the temporary wide string may go at the end of the
        // statement. If a later string fails, those already made stay with their owners in the
        // array.
        bstrs[i].Attach(SysAllocString(WidePath(*texts[i]).c_str()));
        if (!bstrs[i])
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

std::string InUseSentence(const std::string &shown)
{
    return shown + " is in use by another program; close it there, or choose another name.";
}

} // namespace

bool WriterClient::Create(const Options &options, std::string *sentence)
{
    bool named = false;
    const std::string path = ModulePathToLoad(options, &named);
    ComPtr<IUnknown> writer;
    // A named path comes in here even when it does not exist, so that a mistyped name is reported
    // instead of another writer being used. Only a missing default module goes on to the other
    // branch.
    if (named || PathExists(path)) {
        std::string error;
        if (!PathExists(path)) {
            *sentence = "the writer's module '" + ShownName(path) + "' does not exist.";
            return false;
        }
        // The writer's code lies in this library, so `module` must stay loaded for as long as any
        // of the writer's interfaces is held.
        if (!module.Load(path, &error)) {
            *sentence = "cannot load the writer's module '" + ShownName(path) + "': " + error + ".";
            return false;
        }
        ComPtr<IClassFactory> factory;
        HRESULT hr = module.GetClassObject(CLSID_ZelvoWavWriter, IID_IClassFactory, factory.PutVoid());
        if (SUCCEEDED(hr))
            hr = factory->CreateInstance(nullptr, IID_IUnknown, writer.PutVoid());
        if (FAILED(hr)) {
            *sentence = "the module '" + ShownName(path) + "' cannot create the writer: " + SystemErrorText(hr) + ".";
            return false;
        }
    } else {
#ifdef _WIN32
        // CoCreateInstance needs the calling thread to have joined a COM apartment already.
        const HRESULT hr =
            CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, writer.PutVoid());
        if (FAILED(hr)) {
            *sentence = "the writer's module " + std::string(kModuleFileName) + " is not beside the tool and no writer is registered (" +
                        SystemErrorText(hr) + "); name it with --module or " + kModuleEnvironmentVariable + ".";
            return false;
        }
#else
        *sentence = "the writer's module '" + ShownName(path) + "' does not exist; name it with --module or " +
                    kModuleEnvironmentVariable + ".";
        return false;
#endif
    }

    // These three are required, and the first one missing ends Create. The local `writer`
    // reference goes at the return; the member pointers then keep the object alive.
    HRESULT hr = writer.As(IID_IBaseFilter, &filter);
    if (SUCCEEDED(hr))
        hr = writer.As(IID_IWavWriterConfig, &config);
    if (SUCCEEDED(hr))
        hr = writer.As(IID_IWavWriterControl, &control);
    if (FAILED(hr)) {
        *sentence = "the writer lacks an interface the tool needs: " + SystemErrorText(hr) + ".";
        return false;
    }
    writer.As(IID_IWavWriterConfig2, &config2); // asked for only when a file needs it
    writer.As(IID_IWavWriterConfig3, &config3);
    writer.As(IID_IWavWriterInfo, &info);
    writer.As(IID_IWavWriterStatus, &status);
    return true;
}

bool WriterClient::InstallProbeSink(std::string *sentence)
{
    // The sink gets no OpenTarget call, so the writer can be connected with it but its Open would
    // return E_UNEXPECTED. SetOutput has to replace it before the graph runs.
    sink.Attach(CRawSink::Create());
    const HRESULT hr = sink ? config->SetSink(0, sink.Get()) : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        *sentence = "the writer refused the tool's sink: " + SystemErrorText(hr) + ".";
        return false;
    }
    return true;
}

// Asks the writer about a type with no sink installed. The sink stays removed afterwards, so a raw
// run needs SetOutput after this call.
HRESULT WriterClient::CheckFileFormat(const AM_MEDIA_TYPE &type)
{
    sink.Reset();
    HRESULT hr = config->SetSink(0, nullptr);
    const ComPtr<IPin> input = FindInput();
    if (SUCCEEDED(hr))
        hr = input ? input->QueryAccept(&type) : VFW_E_NOT_FOUND;
    // QueryAccept refuses with S_FALSE, which SUCCEEDED would let through, hence the comparison
    // with S_OK. Other failures, a missing pin among them, are reported as the same refusal.
    return hr == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Also answers for a writer created from the registration, whose path Create never sees. A COM
// object begins with the pointer to its method table, and that address is what is looked up.
std::string WriterClient::ModulePath() const
{
    // The writer's table of methods lies in the module's own image.
    return filter ? ModulePathOf(*reinterpret_cast<void *const *>(filter.Get())) : std::string();
}

bool WriterClient::SetOutput(const std::string &output, bool raw, std::string *sentence)
{
    const std::string shown = output == "-" ? "standard output" : "output '" + ShownName(output) + "'";
    if (raw) {
        std::string error;
        sink.Attach(CRawSink::Create());
        // The target is opened before the writer is given the sink, so a name that cannot be
        // opened leaves the writer's own setting as it was.
        HRESULT hr = sink ? sink->OpenTarget(output, &error) : E_OUTOFMEMORY;
        if (IsSharingViolation(hr)) {
            *sentence = InUseSentence(shown);
            return false;
        }
        // Without a sink there was no OpenTarget call and `error` is empty, so the text is made
        // from E_OUTOFMEMORY instead.
        if (FAILED(hr)) {
            *sentence = "cannot create " + shown + ": " + (sink ? error : SystemErrorText(hr)) + ".";
            return false;
        }
        hr = config->SetSink(0, sink.Get());
        if (FAILED(hr)) {
            *sentence = "the writer refused the raw sink: " + SystemErrorText(hr) + ".";
            return false;
        }
        return true;
    }

    // A probe sink goes: the file is the output now.
    sink.Reset();
    HRESULT hr = config->SetSink(0, nullptr);
    ComPtr<IFileSinkFilter> fileSink;
    if (SUCCEEDED(hr))
        hr = filter.As(IID_IFileSinkFilter, &fileSink);
    if (SUCCEEDED(hr))
        hr = fileSink->SetFileName(WidePath(output).c_str(), nullptr);
    if (IsSharingViolation(hr)) {
        *sentence = InUseSentence(shown);
        return false;
    }
    // The test is for anything but S_OK because SetFileName can return a positive Win32 error:
    // access denied as plain 5 would pass SUCCEEDED.
    if (hr != S_OK) {
        *sentence = "cannot create " + shown + ": " + SystemErrorText(hr) + ".";
        return false;
    }
    return true;
}

void WriterClient::SetRange(const ResolvedRange &range)
{
    config->SetStartTime(range.startTime);
    config->SetStopTime(range.stopTime);
}

bool WriterClient::SetLargeFileMode(LONG mode, std::string *sentence)
{
    // A module without IWavWriterConfig2 counts as a refusal. That is fatal only for modes other
    // than ZELVO_LARGE_FILE_WAV; for that one the failure is ignored and the mode recorded all the
    // same.
    const HRESULT hr = config2 ? config2->SetLargeFileMode(mode) : E_NOINTERFACE;
    if (mode != ZELVO_LARGE_FILE_WAV && FAILED(hr)) {
        *sentence = "the writer's module cannot write RF64 files (" + SystemErrorText(hr) +
                    "); use a newer module, or --rf64 never.";
        return false;
    }
    largeFileMode = SUCCEEDED(hr) ? mode : LONG{ZELVO_LARGE_FILE_WAV};
    return true;
}

void WriterClient::SetHeaderLayout(LONG layout)
{
    // A refusal is not reported: the canonical layout is recorded in place of the one asked for,
    // so callers must read `headerLayout` to learn which applies.
    headerLayout = config3 && SUCCEEDED(config3->SetHeaderLayout(layout)) ? layout : LONG{ZELVO_HEADER_LAYOUT_CANONICAL};
}

bool WriterClient::SetDurable(std::string *sentence)
{
    // There is no fallback here, unlike for the header layout: a module that cannot flush to the
    // device makes the call fail.
    const HRESULT hr = config3 ? config3->SetFlushMode(ZELVO_FLUSH_DURABLE) : E_NOINTERFACE;
    if (FAILED(hr)) {
        *sentence = "the writer's module cannot flush its files to the device (" + SystemErrorText(hr) +
                    "); use a newer module, or leave out --sync.";
        return false;
    }
    return true;
}

bool WriterClient::SetTags(const WavTags &wanted, const TagChoice &choice, std::string *sentence)
{
    if (wanted.Empty())
        return true;
    if (!info) {
        // Tags that no option asked for are dropped without an error when the module cannot write
        // them; `tags` and `tagBytes` then stay unchanged. Only an explicit --tag or --bext makes
        // the lack a failure.
        if (choice.tags.empty() && !choice.bext)
            return true;
        *sentence = "the writer's module cannot write tags (it has no IWavWriterInfo); use a newer module, or leave out "
                    "--tag and --bext.";
        return false;
    }
    HRESULT hr = S_OK;
    for (const InfoTag &tag : wanted.info) {
        CBstr entry[2];
        // After a first failure the remaining entries are passed over, and `hr` keeps that failure
        // for the sentence below.
        if (SUCCEEDED(hr))
            hr = MakeBstrs({&tag.id, &tag.text}, entry);
        if (SUCCEEDED(hr))
            hr = info->SetInfoText(entry[0].Get(), entry[1].Get());
    }
    if (wanted.bext && SUCCEEDED(hr)) {
        const BroadcastTags &bext = *wanted.bext;
        CBstr texts[3];
        // The three texts are converted before the first call, so running out of memory here
        // leaves the broadcast data unset rather than half set.
        hr = MakeBstrs({&bext.description, &bext.originator, &bext.codingHistory}, texts);
        if (SUCCEEDED(hr))
            hr = info->SetBroadcastInfo(texts[0].Get(), texts[1].Get(), static_cast<LONGLONG>(bext.timeReference));
        if (SUCCEEDED(hr))
            hr = info->SetCodingHistory(texts[2].Get());
    }
    if (FAILED(hr)) {
        *sentence = "the writer refused the output's tags: " + SystemErrorText(hr) + ".";
        return false;
    }
    // Recorded only once the writer has taken everything, so `tagBytes` matches the tags it was
    // given. After a failure the writer may hold some of them while these members are unchanged.
    tags = wanted;
    tagBytes = TagChunkBytes(tags);
    return true;
}

ComPtr<IPin> WriterClient::FindInput() const
{
    ComPtr<IPin> pin;
    // The result is not looked at because a pin that is not found leaves the pointer null, which
    // callers must test.
    filter->FindPin(L"Input", pin.Put());
    return pin;
}

LONGLONG WriterClient::Position() const
{
    // Starts at 0 so that a call which fails without setting it yields 0 rather than an undefined
    // value.
    LONGLONG position = 0;
    control->GetPosition(&position);
    return position;
}

HRESULT WriterClient::Finish() { return control->Finish(); }

HRESULT WriterClient::LastFileError() const
{
    HRESULT cause = S_OK;
    // S_OK also stands for a writer without IWavWriterStatus or a failed query, so it does not
    // prove that no file error occurred.
    return status && SUCCEEDED(status->GetLastFileError(&cause)) ? cause : S_OK;
}
