// The steps of a run that both graphs share: the range checked against the input and given
// to the writer, and the end of the run as the user learns of it (the output's summary, or
// one sentence on what went wrong and what was kept) with the exit status.
#pragma once

#include <string>

#include <windows.h>

#include "Messages.h"
#include "Options.h"
#include "StreamFormat.h"
#include "TimeRange.h"
#include "WavLimits.h"
#include "WriterClient.h"

// The output's name checked before anything is made, false with *sentence naming the cause:
// a name the writer would turn into another (bytes that are not UTF-8), one too long for it,
// the input itself (it would be truncated before it is read), a folder, and for a WAV file a
// device (NUL, /dev/null: a WAV file is finished by rewriting its header).
bool CheckOutput(const Options &options, std::string *sentence);

// Refuses an output that is the file of the writer's module in use (the module would be
// truncated while it runs).
bool CheckOutputIsNotModule(const Options &options, const WriterClient &writer, std::string *sentence);

// The sentence for a connection of the writer that failed once the output was named: the
// format, or what stops the output's header being written.
std::string ConnectionFailureText(const Options &options, const StreamFormat &format, HRESULT hr);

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

// Refuses a start after the stop where the rate is not needed to see it (both times, or both
// sample counts), before anything is made.
bool CheckRangeOrder(const Options &options, std::string *sentence);

// Resolves the range at the stream's rate, refuses a range that selects nothing or (WAV
// output with --rf64 never) more than a canonical WAV file can hold, sets the writer's
// large-file mode for a WAV output as --rf64 chooses, and sets the range in the writer. inputFrames: the input's
// length, or -1 when unknown. false with *sentence naming the cause.
bool PrepareRange(WriterClient &writer, const Options &options, const StreamFormat &format,
                  std::int64_t inputFrames, ResolvedRange *range, std::string *sentence);

// Where the data start in the WAV file of the writer's large-file mode: 44 or 80.
std::int64_t WavHeaderBytes(const WriterClient &writer);

// The bytes of the stream the writer consumes for the range: up to its stop, or to the end
// of the input; 0 when neither is known.
std::int64_t StreamBytesToConsume(const ResolvedRange &range, const StreamFormat &format,
                                  std::int64_t inputFrames);

// How the stream ended, as the run's end reports it.
struct StreamEnd {
    // The failure of a delivery that ended the stream early, E_ABORT for an interrupt, S_OK
    // when the graph reports the stream complete.
    HRESULT failure = S_OK;
    // What failed, when the failure's own text does not say it.
    std::string cause;
    // StreamBytesToConsume: a stream that ends before them broke off (0: not known).
    std::int64_t expectedBytes = 0;
    // The stream's length in frames, -1 when unknown.
    std::int64_t inputFrames = -1;
    // The bytes of the input before the stream: the range's start when only the range is read.
    std::int64_t inputOffset = 0;
    // The stream's bytes before the range, which the writer skips; -1 when not known. Known,
    // the size of a WAV file whose writer finished cleanly follows from the stream's position,
    // and the file is not read back.
    std::int64_t skippedBytes = -1;
};

// Called once the graph has stopped. Finishes the output, reports, and returns the exit
// status: 0 only when every byte of the range reached the output; 128 + the signal's number
// after an interrupt; 1 for any other failure, whatever the graph reported: a failed write
// that a sink recorded, and a stream that ended before the input's declared length and before
// the range's end, are failures too.
int ConcludeRun(WriterClient &writer, const Options &options, const StreamFormat &format, const StreamEnd &end,
                Console &console);
