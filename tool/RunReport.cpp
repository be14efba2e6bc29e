/*
 * Turns the end of a run into one console message and an exit status. ConcludeRun finishes the
 * writer, works out how many bytes of the range the output holds, picks the first cause that lost
 * any, and then words either the failure or the summary. The sink pointer decides the path: with
 * one the output is raw samples, without one it is a WAV or RF64 file. ConnectionFailureText
 * stands apart and only words a connection that failed.
 */
#include "RunReport.h"

#include <algorithm>

#include "HostSystem.h"
#include "OutputCleanup.h"
#include "RawSink.h"
#include "WidePath.h"
#include "WavSettle.h"

namespace {

bool IsDiskFull(HRESULT hr)
{
    return hr == HRESULT_FROM_WIN32(ERROR_DISK_FULL) || hr == HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL);
}

std::string Kept(std::int64_t bytes, const StreamFormat &format)
{
    // A format without a frame size reports zero time instead of dividing by zero. With 16-bit
    // stereo at 44100 Hz, 176400 bytes are 44100 frames, so one second.
    const int blockAlign = format.BlockAlign();
    return std::to_string(bytes) + " bytes (" +
           FormatDuration(blockAlign > 0 ? bytes / blockAlign : 0, format.samplesPerSec) + ")";
}

// The bytes of the range that the writer took from the stream by its position.
std::int64_t RangeBytesTaken(const StreamEnd &end, std::int64_t position)
{
    // The position counts from the stream's start and may pass the range's end, so it is capped
    // before the skipped part comes off. Expected 1000, position 1200 and skipped 200 give 800; a
    // stream that ended inside the skipped part gives 0.
    const std::int64_t taken = end.expectedBytes > 0 ? std::min(position, end.expectedBytes) : position;
    return std::max<std::int64_t>(0, taken - end.skippedBytes);
}

std::string StreamTime(std::int64_t bytes, const StreamFormat &format)
{
    const int blockAlign = format.BlockAlign();
    return FormatDuration(blockAlign > 0 ? bytes / blockAlign : 0, format.samplesPerSec);
}

// What ended the stream early, as the start of a sentence.
std::string StreamFailureText(HRESULT failure, CRawSink *sink, const std::string &output)
{
    if (failure == E_ABORT)
        return "interrupted " + InterruptText();
    // ConcludeRun passes the output already quoted, so the comparison is with that wording and not
    // with the option "-".
    const std::string writing = "writing " + (output == "standard output" ? output : "output " + output) + " failed: ";
    if (IsDiskFull(failure))
        return writing + "the disk is full";
    // A failure the sink recorded itself takes precedence over the code that came back through the
    // graph.
    return writing +
           (sink && sink->Failed() ? sink->FailureText() : SystemErrorText(failure));
}

} // namespace

std::string ConnectionFailureText(const Options &options, const StreamFormat &format, HRESULT hr)
{
    if (hr == VFW_E_TYPE_NOT_ACCEPTED)
        return InputName(options.input) + " is in a format the writer cannot store (" + DescribeFormat(format) + ").";
    // Only a WAV output has a header to try. An empty trial text means the trial found no
    // obstacle, and the message falls back to the connection's own code.
    if (!options.raw) {
        const std::string trial = WriteTrialError(options.output);
        if (!trial.empty())
            return "cannot write the header of output " + Quoted(options.output) + ": " + trial + ".";
    }
    return "the writer cannot open output " + Quoted(options.output) + ": " + SystemErrorText(hr) + ".";
}

int ConcludeRun(WriterClient &writer, const Options &options, const StreamFormat &format, const StreamEnd &end,
                Console &console)
{
    const HRESULT finished = writer.Finish();
    const std::int64_t position = writer.Position();
    CRawSink *sink = writer.Sink();
    const std::string output = Quoted(options.output);
    // An interrupt without a recorded status still ends in 1, so a failed run cannot return 0.
    const int failureStatus = end.failure == E_ABORT && InterruptStatus() != 0 ? InterruptStatus() : 1;

    if (FAILED(finished)) {
        const std::string cause = sink && sink->Failed() ? sink->FailureText() : SystemErrorText(finished);
        console.Fail("cannot finish output " + output + ", whose header is not final: " + cause + ".");
        return failureStatus;
    }

    // The size comes from the cheapest source that can be relied on: the sink's own count, then
    // the stream position if nothing failed and the skipped bytes are known, and only then the
    // file itself. Only that last way can leave haveFile false.
    SettledWav wav;
    bool haveFile = true;
    if (sink)
        wav.dataBytes = sink->BytesStored();
    else if (SUCCEEDED(end.failure) && end.skippedBytes >= 0)
        wav = WrittenWav(writer.LargeFileMode(), RangeBytesTaken(end, position)); // all in the file: no write failed
    else
        haveFile = SettleWavFile(options.output, &wav);
    const std::int64_t dataBytes = wav.dataBytes;
    // A raw output without data is no output (the writer deletes a WAV file without data).
    if (sink && dataBytes == 0)
        RemoveOutputFile(options.output);

    // The first cause that lost bytes of the range, whatever the graph reported.
    std::string cause;
    // The order matters: a reported failure explains a short stream, so the length is compared
    // last, and only when an expected length is known. With 4-byte frames and 44100 declared
    // frames, an expected 176400 bytes or more blames the declared length, and fewer blames the
    // end of the range.
    if (FAILED(end.failure))
        cause = !end.cause.empty() ? end.cause : StreamFailureText(end.failure, sink, output);
    else if (sink && sink->Failed())
        cause = StreamFailureText(sink->Failure(), sink, output);
    else if (end.expectedBytes > 0 && position < end.expectedBytes)
        cause = InputName(options.input) + " breaks off at " + StreamTime(end.inputOffset + position, format) +
                ", before " +
                (end.inputFrames >= 0 && end.expectedBytes >= end.inputFrames * format.BlockAlign()
                     ? "its declared length (" +
                           StreamTime(end.inputOffset + end.inputFrames * format.BlockAlign(), format) + ")"
                     : "the end of the range (" + StreamTime(end.inputOffset + end.expectedBytes, format) + ")");

    if (!cause.empty()) {
        if (dataBytes == 0 || !haveFile) {
            console.Fail(cause + "; nothing of the range was kept.");
        } else if (sink) {
            console.Fail(cause + "; kept the first " + Kept(dataBytes, format) + " of the range as raw samples in " +
                         output + ".");
        } else {
            console.Fail(cause + "; kept the first " + Kept(dataBytes, format) + " of the range, and " + output +
                         " is a valid " + (wav.rf64 ? "RF64" : "WAV") + " file of them.");
        }
        return failureStatus;
    }
    // Nothing was lost here, yet nothing was selected either, which still counts as a failure.
    if (dataBytes == 0) {
        console.Fail("the range selects no audio of " + InputName(options.input) + "; no output was written.");
        return 1;
    }

    // Raw output has no header, so its size is the data alone.
    const std::int64_t outputBytes = sink ? dataBytes : wav.headerBytes + dataBytes;
    console.Summary((options.output == "-" ? std::string("standard output") : ShownName(options.output)) + ": " +
                    (sink ? "raw " : wav.rf64 ? "RF64 " : "") + DescribeFormat(format) + ", " +
                    StreamTime(dataBytes, format) + ", " + std::to_string(outputBytes) + " bytes");
    return 0;
}
