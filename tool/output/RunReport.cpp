/*
 * Turns the end of a run into a fate for its file, a message and an exit status. ConcludeRun
 * finishes the writer, finds how much of the range was stored, looks for a cause that cut it
 * short, and then keeps, discards or commits the output through RunOutput. A replacement takes
 * OUTPUT's place only when there is no such cause and some data was stored. ConnectionFailureText
 * covers the earlier case, where the writer refuses the stream before any data flows.
 */
#include "tool/output/RunReport.h"

#include <algorithm>
#include <cstdio>

#include "tool/host_system/HostSystem.h"
#include "tool/writer_client/RawSink.h"
#include "tool/host_system/WidePath.h"
#include "tool/output/WavSettle.h"

namespace {

// Windows has two error codes for a full disk; both lead to the same plain wording.
bool IsDiskFull(HRESULT hr)
{
    return hr == HRESULT_FROM_WIN32(ERROR_DISK_FULL) || hr == HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL);
}

std::string Kept(std::int64_t bytes, const StreamFormat &format)
{
    const int blockAlign = format.BlockAlign();
    // A trailing part of a frame counts in the bytes but not in the duration: 192002 bytes at 4
    // bytes a frame are 48000 frames. A block size of 0 gives a zero duration instead of a
    // division by zero.
    return std::to_string(bytes) + " bytes (" +
           FormatDuration(blockAlign > 0 ? bytes / blockAlign : 0, format.samplesPerSec) + ")";
}

// The bytes of the range that the writer took from the stream by its position.
std::int64_t RangeBytesTaken(const StreamEnd &end, std::int64_t position)
{
    // The position also counts bytes before the range and may run past its end. With 576000
    // expected and 192000 skipped, a position of 600000 is cut to 576000 and yields 384000; a
    // position of 100000 lies before the range and yields 0.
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
    // An abort is worded as an interruption, before any talk of writing. For other failures the
    // sink's own text is preferred to the system's, as it stands nearer to the write that failed.
    if (failure == E_ABORT)
        return "interrupted " + InterruptText();
    const std::string writing = "writing " + (output == "standard output" ? output : "output " + output) + " failed: ";
    if (IsDiskFull(failure))
        return writing + "the disk is full";
    return writing +
           (sink && sink->Failed() ? sink->FailureText() : SystemErrorText(failure));
}

} // namespace

std::string ConnectionFailureText(const RunOutput &output, const WriterClient &writer, const StreamFormat &format,
                                  HRESULT hr)
{
    const Options &options = output.RunOptions();
    // The format is tested first, since the sentence about it needs no file error; the bare result
    // code is used only when the writer has kept no cause.
    if (hr == VFW_E_TYPE_NOT_ACCEPTED)
        return InputName(options.input) + " is in a format the writer cannot store (" + DescribeFormat(format) + ")" +
               output.AsItWas() + ".";
    // The writer answers a file it cannot create or whose header it cannot write with its fixed
    // E_FAIL, and keeps the cause.
    if (const HRESULT cause = writer.LastFileError(); FAILED(cause))
        return "cannot write the header of output " + Quoted(options.output) + ": " + SystemErrorText(cause) +
               output.AsItWas() + ".";
    return "the writer cannot open output " + Quoted(options.output) + ": " + SystemErrorText(hr) + output.AsItWas() +
           ".";
}

int ConcludeRun(WriterClient &writer, RunOutput &output, const StreamFormat &format, const StreamEnd &end,
                Console &console)
{
    const Options &options = output.RunOptions();
    // The writer is finished before the file is examined, removed or renamed below; its result is
    // judged first, as the sizes mean little without a final header.
    const HRESULT finished = writer.Finish();
    const std::int64_t position = writer.Position();
    CRawSink *sink = writer.Sink();
    const std::string name = Quoted(options.output);
    // Both signs are needed: an abort without an interrupt status counts as an ordinary failure,
    // with status 1, and its replacement file is removed instead of kept.
    const bool interrupted = end.failure == E_ABORT && InterruptStatus() != 0;
    const int failureStatus = interrupted ? InterruptStatus() : 1;
    // The take of an interrupted run that was to replace OUTPUT, kept beside it.
    const std::string take = Quoted(output.WriteName());

    if (FAILED(finished)) {
        const std::string cause = sink && sink->Failed() ? sink->FailureText() : SystemErrorText(finished);
        // A new OUTPUT stays where it is, an interrupted replacement is kept as a take, and any
        // other replacement is removed. In each case an existing OUTPUT has not been touched.
        if (!output.Replaces()) {
            console.Fail("cannot finish output " + name + ", whose header is not final: " + cause + ".");
        } else if (interrupted) {
            output.Keep();
            console.Fail("cannot finish " + take + ", the take of the run, whose header is not final: " + cause +
                         output.AsItWas() + ".");
        } else {
            output.Discard();
            console.Fail("cannot finish the run's new file: " + cause + "; it was removed" + output.AsItWas() + ".");
        }
        return failureStatus;
    }

    // The stored size comes from the sink for raw output, and from the writer's position when the
    // stream ended well and the skipped bytes are known. Otherwise the position may count bytes
    // that never reached the file, so SettleWavFile has to establish the size from the file
    // itself.
    SettledWav wav;
    bool haveFile = true;
    if (sink)
        wav.dataBytes = sink->BytesStored();
    else if (SUCCEEDED(end.failure) && end.skippedBytes >= 0)
        wav = WrittenWav(writer, format, RangeBytesTaken(end, position)); // all in the file: no write failed
    else
        haveFile = SettleWavFile(output.WriteName(), &wav);
    const std::int64_t dataBytes = wav.dataBytes;
    const bool kept = haveFile && dataBytes > 0;
    // An output without data is no output: the writer deletes a WAV file without data, and the
    // run its own raw file.
    if (!kept)
        output.Discard();

    // The first cause that lost bytes of the range, whatever the graph reported.
    std::string cause;
    // A reported failure comes first, then one the sink kept to itself, then an input that ended
    // early. For the last, take 4 bytes a frame at 48000 Hz, 576000 bytes expected and a position
    // of 480000: the input breaks off at 2.5 s. With 144000 input frames the expected end is the
    // declared length; with 480000 it is the end of the range. An expected size of 0 is unknown
    // and never counts as short.
    if (FAILED(end.failure))
        cause = !end.cause.empty() ? end.cause : StreamFailureText(end.failure, sink, name);
    else if (sink && sink->Failed())
        cause = StreamFailureText(sink->Failure(), sink, name);
    else if (end.expectedBytes > 0 && position < end.expectedBytes)
        cause = InputName(options.input) + " breaks off at " + StreamTime(end.inputOffset + position, format) +
                ", before " +
                (end.inputFrames >= 0 && end.expectedBytes >= end.inputFrames * format.BlockAlign()
                     ? "its declared length (" +
                           StreamTime(end.inputOffset + end.inputFrames * format.BlockAlign(), format) + ")"
                     : "the end of the range (" + StreamTime(end.inputOffset + end.expectedBytes, format) + ")");

    if (!cause.empty()) {
        const std::string valid = std::string("a valid ") + (wav.rf64 ? "RF64" : "WAV") + " file of them";
        // The file was already discarded above, so only the message is left to give.
        if (!kept) {
            console.Fail(cause + "; nothing of the range was kept" + output.AsItWas() + ".");
        } else if (output.Replaces() && !interrupted) {
            output.Discard();
            console.Fail(cause + "; the run's new file was removed" + output.AsItWas() + ".");
        } else if (output.Replaces()) {
            // Keep concludes the state; without it the destructor would remove the take that the
            // message names.
            output.Keep();
            console.Fail(cause + "; kept the first " + Kept(dataBytes, format) + " of the range in " + take + ", " +
                         (sink ? std::string("as raw samples") : valid) + output.AsItWas() + ".");
        } else if (sink) {
            console.Fail(cause + "; kept the first " + Kept(dataBytes, format) + " of the range as raw samples in " +
                         name + ".");
        } else {
            // A new OUTPUT needs no Keep, but Streams must have been called by now: in the Named
            // state the destructor would remove the file described here.
            console.Fail(cause + "; kept the first " + Kept(dataBytes, format) + " of the range, and " + name + " is " +
                         valid + ".");
        }
        return failureStatus;
    }
    // No failure and still no data, so the run counts as failed; the empty output was discarded
    // above.
    if (dataBytes == 0) {
        console.Fail("the range selects no audio of " + InputName(options.input) + "; " +
                     (output.Replaces() ? name + " is as it was." : "no output was written."));
        return 1;
    }
    std::string sentence;
    // Reached only with data and without a cause, so a shortened range never replaces an existing
    // file.
    if (!output.Commit(&sentence)) {
        console.Fail(sentence);
        return 1;
    }

    // Raw output has no header, so its size is that of its data.
    const std::int64_t outputBytes = sink ? dataBytes : wav.FileBytes();
    // An extensible header is named, with its speaker mask when it has one.
    char mask[16] = {};
    // The longest text, "0xFFFFFFFF", takes 11 bytes with its terminator and fits the buffer.
    std::snprintf(mask, sizeof mask, "0x%X", static_cast<unsigned>(wav.channelMask));
    const std::string extensible =
        !wav.extensible ? std::string() : wav.channelMask ? ", extensible, mask " + std::string(mask) : ", extensible";
    // The tags written: "INFO INAM IART, bext at frame 48000".
    const std::string tags = sink ? std::string() : DescribeTags(writer.Tags());
    // The summary names OUTPUT, not the ".partial" file, which by now has been renamed over it.
    console.Summary((options.output == "-" ? std::string("standard output") : ShownName(options.output)) + ": " +
                    (sink ? "raw " : wav.rf64 ? "RF64 " : "") + DescribeFormat(format) + extensible + ", " +
                    FormatLength(format.BlockAlign() > 0 ? dataBytes / format.BlockAlign() : 0, format.samplesPerSec) +
                    ", " + std::to_string(outputBytes) + " bytes" + (tags.empty() ? "" : ", " + tags));
    return 0;
}
