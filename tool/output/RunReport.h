// The end of a run as the user learns of it: the output's summary, or one sentence on what
// went wrong and what was kept, with the exit status; and the sentence for a connection that
// failed once the output was named.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

#include "tool/cli/Messages.h"
#include "tool/output/OutputCleanup.h"
#include "tool/cli/StreamFormat.h"
#include "tool/writer_client/WriterClient.h"

// The sentence for a connection of the writer that failed once the output was named: the
// format, or what stops the output's header being written (the writer's cause of its failed
// file call).
std::string ConnectionFailureText(const RunOutput &output, const WriterClient &writer, const StreamFormat &format,
                                  HRESULT hr);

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
// the range's end, are failures too. A run that was to replace OUTPUT renames its new file
// over it only on success; a failure removes the new file, an interrupt keeps it as the take;
// OUTPUT is then as it was, and the sentence says so.
int ConcludeRun(WriterClient &writer, RunOutput &output, const StreamFormat &format, const StreamEnd &end,
                Console &console);
