// The output of a run: where the writer writes it, and what becomes of it at the end. A new
// OUTPUT is written in place; an existing file is replaced only by a finished run, through a
// new file beside it that is renamed over it at once. Nothing but that file of the run's own
// is ever removed or renamed: never OUTPUT, a link or a device.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <optional>
#include <string>

#include "owners/FileHandle.h"
#include "tool/host_system/HostSystem.h"
#include "tool/cli/Messages.h"
#include "tool/cli/Options.h"
#include "tool/cli/StreamFormat.h"
#include "tool/writer_client/WriterClient.h"

class RunOutput {
public:
    explicit RunOutput(const Options &options) : options(options) {}
    // A run that ends before it streams removes the file it made; one that was to replace
    // OUTPUT and ends without a conclusion removes its new file. Declared before the
    // WriterClient, so that the writer has let go of the file when it is removed.
    ~RunOutput();
    RunOutput(const RunOutput &) = delete;
    RunOutput &operator=(const RunOutput &) = delete;

    const Options &RunOptions() const { return options; }

    // Makes the output's file, once the input is known and the writer takes the stream:
    // OUTPUT itself when no file has its name (or the name a symbolic link leads to), or, when
    // OUTPUT is a file (or a link to one), a new file beside it (beside the link's target),
    // named after it with ".partial" and made by the run alone, while OUTPUT is held against
    // other writers. Standard output and a device are written as they are. false with
    // *sentence naming the cause.
    bool Make(std::string *sentence);
    // The name the writer or the raw sink is given.
    const std::string &WriteName() const { return writeName; }
    // Whether the run writes a new file that is to replace OUTPUT at its end.
    bool Replaces() const { return replaced.has_value(); }

    // Streaming starts: from here on the run concludes what becomes of the output.
    void Streams() { state = State::Streaming; }
    // A finished run: its new file is renamed over OUTPUT (its target, for a link). false with
    // *sentence naming the cause and where the run's audio is kept.
    bool Commit(std::string *sentence);
    // A failed run: the file the run made goes (called for a new OUTPUT only when it holds
    // nothing of the range).
    void Discard();
    // An interrupted run keeps its take where it is.
    void Keep() { state = State::Concluded; }

    // What a failed run's sentence adds once its new file is gone: "; 'x.wav' is as it was"
    // for a run that was to replace OUTPUT, nothing otherwise.
    std::string AsItWas() const;

private:
    enum class State { Named, Streaming, Concluded };
    // OUTPUT is the existing file `target`: a new file beside it, and a hold on OUTPUT.
    bool MakeReplacement(const std::string &target, const std::string &shown, std::string *sentence);

    const Options &options;
    std::string writeName;
    OwnFile file;
    std::optional<std::string> replaced; // the file the new one replaces at the end
    CFileHandle hold; // OUTPUT open for writing, shared for reading only: no second writer
    State state = State::Named;
};

// Names the output (the writer creates a WAV file at once, in place of a file of that name),
// for a WAV output only after the writer's input has said it takes the stream's type for a
// file, and only when OUTPUT is no file the tool has loaded. false with the failure reported.
bool NameOutput(WriterClient &writer, RunOutput &output, const StreamFormat &format, const AM_MEDIA_TYPE &type,
                Console &console);
