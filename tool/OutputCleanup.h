// The output made by the run: named only once the writer takes the stream's format, and
// removed again when the run fails after making it and before anything streams into it.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <string>

#include "Messages.h"
#include "Options.h"
#include "StreamFormat.h"
#include "WriterClient.h"

// Removes an output the run made: a regular file only, never a device such as /dev/null.
void RemoveOutputFile(const std::string &path);

// Removes the output file when the run fails after the output was made (the writer creates
// it as soon as it is named) but before anything streams into it. Declared before the
// WriterClient, so that the writer has let go of the file when it is removed.
class OutputCleanup {
public:
    explicit OutputCleanup(const Options &options) : options(options) {}
    ~OutputCleanup();
    OutputCleanup(const OutputCleanup &) = delete;
    OutputCleanup &operator=(const OutputCleanup &) = delete;
    // The output exists now, made by this run.
    void Arm() { armed = true; }
    // From here on the run reports what became of the output itself.
    void Keep() { armed = false; }

private:
    const Options &options;
    bool armed = false;
};

// Names the output (the writer creates a WAV file at once, in place of a file of that name),
// for a WAV output only after the writer's input has said it takes the stream's type for a
// file, and arms the cleanup. false with the failure reported.
bool NameOutput(WriterClient &writer, const Options &options, const StreamFormat &format, const AM_MEDIA_TYPE &type,
                OutputCleanup &cleanup, Console &console);
