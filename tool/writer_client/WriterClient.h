// The writer as the tool uses it, through the module's exports and the public interfaces
// only: created by the module's class factory, told where its output goes and which range
// to keep, asked how far the stream has got, and finished.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>
#include <dshow.h>

#include "owners/ComPtr.h"
#include "tool/writer_client/ModuleLibrary.h"
#include "tool/cli/Options.h"
#include "tool/cli/Tags.h"
#include "tool/writer_client/RawSink.h"
#include "tool/cli/TimeRange.h"
#include "WavWriterInterfaces.h"

class WriterClient {
public:
    WriterClient() = default;
    WriterClient(const WriterClient &) = delete;
    WriterClient &operator=(const WriterClient &) = delete;

    // Loads the module named by --module, else by the environment, else the one beside the
    // tool (on Windows, without one there, the registered writer), and creates a writer.
    // false with *sentence naming the cause.
    bool Create(const Options &options, std::string *sentence);

    // WAV: names the output file, which the writer creates at once. Raw: opens the output
    // and installs the tool's sink. false with *sentence naming the cause.
    bool SetOutput(const std::string &output, bool raw, std::string *sentence);

    // Whether the writer's input, not connected, takes the type for a WAV file, asked before
    // the file is named (naming it creates it, replacing a file of that name): S_OK, or
    // VFW_E_TYPE_NOT_ACCEPTED. Any sink is removed first, so that the file's needs are asked.
    HRESULT CheckFileFormat(const AM_MEDIA_TYPE &type);
    // Installs a sink without an output, so that the writer can be connected (and the stream's
    // format learnt) before the output is named. false with *sentence naming the cause.
    bool InstallProbeSink(std::string *sentence);

    // The path of the module the writer's code comes from; empty when unknown.
    std::string ModulePath() const;

    // The range, taking effect at the next connection of the writer's input.
    void SetRange(const ResolvedRange &range);
    // The large-file mode (IWavWriterConfig2), taking effect at the next connection. false with
    // *sentence naming the cause when the writer has no such mode.
    bool SetLargeFileMode(LONG mode, std::string *sentence);
    // The large-file mode set: ZELVO_LARGE_FILE_WAV unless SetLargeFileMode set another.
    LONG LargeFileMode() const { return largeFileMode; }
    // The header layout (IWavWriterConfig3), taking effect at the next connection: the stream's
    // own format where the module has it, else (a module without IWavWriterConfig3) the
    // canonical header it always writes.
    void SetHeaderLayout(LONG layout);
    // The header layout the writer takes: ZELVO_HEADER_LAYOUT_CANONICAL unless SetHeaderLayout
    // set another.
    LONG HeaderLayout() const { return headerLayout; }
    // The durable flush mode (IWavWriterConfig3), taking effect at the next connection. false
    // with *sentence naming the cause when the writer has no such mode.
    bool SetDurable(std::string *sentence);

    // The output's tags (IWavWriterInfo), taking effect at the next connection. A module
    // without that interface writes none: tags only the input carries are then left out, and
    // tags the options ask for (--tag, --bext) are refused with *sentence. false with
    // *sentence naming the cause.
    bool SetTags(const WavTags &tags, const TagChoice &choice, std::string *sentence);
    // The tags set, and the bytes their chunks add to the header.
    const WavTags &Tags() const { return tags; }
    std::int64_t TagBytes() const { return tagBytes; }

    IBaseFilter *Filter() const { return filter.Get(); }
    // The writer's input pin, "Input"; null if it has none.
    ComPtr<IPin> FindInput() const;

    // Bytes of the stream the writer has consumed so far.
    LONGLONG Position() const;
    // Completes the output now (nothing happens when it is complete already).
    HRESULT Finish();
    // The Win32 cause of the writer's last failed file call (IWavWriterStatus), as
    // HRESULT_FROM_WIN32: what lies behind its fixed E_FAIL answers. S_OK when none failed since
    // the output was named or the writer connected, and for a writer without the interface.
    HRESULT LastFileError() const;

    CRawSink *Sink() const { return sink.Get(); }

private:
    ModuleLibrary module; // first in, last out: every object below comes from it
    ComPtr<IBaseFilter> filter;
    ComPtr<IWavWriterConfig> config;
    ComPtr<IWavWriterConfig2> config2; // empty for a writer without large-file modes
    LONG largeFileMode = ZELVO_LARGE_FILE_WAV;
    ComPtr<IWavWriterConfig3> config3; // empty for a writer without header layouts and flush modes
    LONG headerLayout = ZELVO_HEADER_LAYOUT_CANONICAL;
    ComPtr<IWavWriterInfo> info; // empty for a writer without tags
    WavTags tags;
    std::int64_t tagBytes = 0;
    ComPtr<IWavWriterControl> control;
    ComPtr<IWavWriterStatus> status; // empty for a writer without it
    ComPtr<CRawSink> sink;
};
