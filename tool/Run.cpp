/*
 * Checks the output and the range before anything streams, and afterwards works out what reached
 * the output and tells the user. CheckOutput and CheckRangeOrder work from the options;
 * PrepareRange needs the stream's format and gives the writer its large-file mode and range. Once
 * the graph has stopped, ConcludeRun finishes the writer, takes the data size from the sink's
 * count, the writer's position or the file's own header, and turns the first cause of a loss into
 * one sentence and an exit status. Between those two stages an armed OutputCleanup removes the
 * output if the run gives up.
 */
#include "Run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "HostSystem.h"
#include "WidePath.h"

namespace {

// The file system's view of a name: natively its bytes, on Windows its wide characters.
std::filesystem::path FileSystemPath(const std::string &path)
{
#ifdef _WIN32
    return std::filesystem::path(WidePath(path));
#else
    return std::filesystem::path(path);
#endif
}

// Removes an output the run made: a regular file only, never a device such as /dev/null.
void RemoveOutputFile(const std::string &path)
{
    // The error_code overload of remove reports a failure instead of throwing, which matters
    // because the destructor of OutputCleanup ends up here. The result is ignored.
    std::error_code error;
    if (path != "-" && KindOfPath(path) == PathKind::File)
        std::filesystem::remove(FileSystemPath(path), error);
}

bool IsDiskFull(HRESULT hr)
{
    // Windows has two codes for a full disk. CRawSink returns the first, both for a short write
    // and for ENOSPC.
    return hr == HRESULT_FROM_WIN32(ERROR_DISK_FULL) || hr == HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL);
}

// A finished WAV file as its header describes it.
struct SettledWav {
    std::int64_t headerBytes = kWavHeaderBytes; // or kRf64ReadyHeaderBytes
    std::int64_t dataBytes = 0;
    bool rf64 = false;
};

// The file the writer made of dataBytes in a large-file mode, as its header describes it.
SettledWav WrittenWav(LONG largeFileMode, std::int64_t dataBytes)
{
    SettledWav wav;
    wav.dataBytes = dataBytes;
    // The mode alone fixes the header's size; the data size decides only whether the file counts
    // as RF64. A small file in RF64 mode is therefore a plain WAV file with the longer header.
    if (largeFileMode == ZELVO_LARGE_FILE_RF64) {
        wav.headerBytes = kRf64ReadyHeaderBytes;
        wav.rf64 = dataBytes > kMaxRf64ReadyWavDataBytes;
    }
    return wav;
}

// Reads `count` little-endian bytes at `at` of the header.
std::int64_t LittleEndian(const unsigned char *header, int at, int count)
{
    std::uint64_t value = 0;
    // Goes from the last byte, the most significant, to the first: 44 AC 00 00 yields 0, 0, 0xAC
    // and then 0xAC44, which is 44100.
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | header[at + i];
    return static_cast<std::int64_t>(value);
}

// The data size that the finished file's header gives: a canonical file's, an RF64-ready
// one's (its first chunk "JUNK", or "ds64" on the way to RF64), or an RF64 file's from its
// "ds64" chunk. When a write failed part way the file may hold bytes behind the data chunk
// that the header does not count: they are cut off, so that the file is exactly the WAV file
// its header describes. false when the file is missing or its header unreadable.
bool SettleWavFile(const std::string &path, SettledWav *settled)
{
    const std::filesystem::path file = FileSystemPath(path);
    unsigned char header[kRf64ReadyHeaderBytes] = {};
    // The inner block closes the stream, so this function no longer holds the file open when it
    // shortens it below.
    std::streamsize got = 0;
    {
        std::ifstream stream(file, std::ios::binary);
        stream.read(reinterpret_cast<char *>(header), kRf64ReadyHeaderBytes);
        got = stream.gcount();
    }
    // A file that is missing or cannot be opened reads as 0 bytes and is turned away here too.
    if (got < kWavHeaderBytes)
        return false;
    const auto tagAt = [&header](int at) { return std::string(reinterpret_cast<const char *>(header) + at, 4); };
    settled->rf64 = tagAt(0) == "RF64";
    if (settled->rf64 || tagAt(12) == "JUNK" || tagAt(12) == "ds64") {
        if (got < kRf64ReadyHeaderBytes)
            return false;
        settled->headerBytes = kRf64ReadyHeaderBytes;
        // In "ds64" the 64-bit data size follows the chunk's tag, its length and the 8-byte RIFF
        // size: 12 + 8 + 8 = 28. Otherwise the 32-bit size is the last field of the 80-byte
        // header, at 76, just as it sits at 40 in the 44-byte one.
        settled->dataBytes = settled->rf64 ? LittleEndian(header, 28, 8) : LittleEndian(header, 76, 4);
    } else {
        settled->dataBytes = LittleEndian(header, 40, 4);
    }
    // With a 44-byte header and 1000 data bytes the file should end at 1044; a file of 1100 bytes
    // loses the last 56. A file that is shorter than this is left as it is.
    const std::int64_t end = settled->headerBytes + settled->dataBytes;
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (!error && static_cast<std::int64_t>(size) > end)
        std::filesystem::resize_file(file, static_cast<std::uintmax_t>(end), error);
    return true;
}

std::string Quoted(const std::string &output)
{
    // StreamFailureText recognises standard output by this unquoted text. A file that happens to
    // have the same name comes in quotes, so the two cannot be confused.
    return output == "-" ? "standard output" : "'" + ShownName(output) + "'";
}

std::string InputName(const std::string &input)
{
    return input == "-" ? "standard input" : "input '" + ShownName(input) + "'";
}

std::string Kept(std::int64_t bytes, const StreamFormat &format)
{
    // Bytes that do not fill a frame are dropped from the time but not from the count: 1001 bytes
    // at 4 a frame show as 250 frames. A block size of 0 gives a time of zero instead of a
    // division by it.
    const int blockAlign = format.BlockAlign();
    return std::to_string(bytes) + " bytes (" +
           FormatDuration(blockAlign > 0 ? bytes / blockAlign : 0, format.samplesPerSec) + ")";
}

// The bytes of the range that the writer took from the stream by its position.
std::int64_t RangeBytesTaken(const StreamEnd &end, std::int64_t position)
{
    // Stops at the range's end and then takes off what lies before its start. With 4000 bytes
    // expected and 1000 skipped, a position of 4096 gives 3000 and a position of 600 gives 0, not
    // -400. Without an expected end the position counts in full.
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
    // An interrupt is not a fault of the output, so it gets no "writing failed" text.
    if (failure == E_ABORT)
        return "interrupted " + InterruptText();
    const std::string writing = "writing " + (output == "standard output" ? output : "output " + output) + " failed: ";
    if (IsDiskFull(failure))
        return writing + "the disk is full";
    // The sink's text is preferred because it can say more than the code does: most errors of
    // standard output share E_FAIL.
    return writing +
           (sink && sink->Failed() ? sink->FailureText() : SystemErrorText(failure));
}

std::string TimeText(const TimeArgument &time)
{
    if (time.unit == TimeArgument::Unit::Frames)
        return std::to_string(time.value) + "s";
    // The duration formatter counts frames: at 10^7 "frames" a second it shows a time.
    return FormatDuration(time.value, static_cast<std::int32_t>(kUnitsPerSecond));
}

std::string StartAfterStopSentence(const TimeRange &range)
{
    // Reads both ends untested, so callers may use it only when the range has a start and a stop.
    return "the start (" + TimeText(*range.start) + ") lies after the stop (" + TimeText(*range.stop) + ").";
}

} // namespace

bool CheckOutput(const Options &options, std::string *sentence)
{
    const std::string &output = options.output;
    if (output == "-")
        return true;
    const std::string shown = "output '" + ShownName(output) + "'";
    std::wstring wide;
    // Comes before the length test, which on Windows counts the characters of the wide name filled
    // in here.
    if (!ExactWidePath(output, &wide)) {
        *sentence = "the name of " + shown +
                    " is not valid UTF-8, and the writer, which takes names in Unicode, would write another file; "
                    "rename it.";
        return false;
    }
    // The writer takes names shorter than MAX_PATH: natively in bytes, on Windows in characters.
#ifdef _WIN32
    const std::size_t length = wide.size();
#else
    const std::size_t length = output.size();
#endif
    // MAX_PATH includes the terminating null, so the longest name that passes is one shorter.
    if (length >= MAX_PATH) {
        *sentence = "the name of " + shown + " is " + std::to_string(length) + " characters long; the writer takes at most " +
                    std::to_string(MAX_PATH - 1) + ".";
        return false;
    }
    // Standard input has no name to compare. This test comes before the kind of the path is looked
    // at, so an input named again as output gets this sentence.
    if (options.input != "-" && SameFile(options.input, output)) {
        *sentence = shown + " is the input itself; choose another name.";
        return false;
    }
    switch (KindOfPath(output)) {
    case PathKind::Folder:
        *sentence = shown + " is a folder; name a file in it.";
        return false;
    case PathKind::Device:
        if (options.raw)
            break;
        *sentence = shown + " is a device, not a file: a WAV file is finished by rewriting its header. "
                            "Use --raw to write samples to a device.";
        return false;
    // An existing file passes just as a free name does; nothing here asks before it is replaced.
    case PathKind::Missing:
    case PathKind::File:
        break;
    }
    return true;
}

bool CheckOutputIsNotModule(const Options &options, const WriterClient &writer, std::string *sentence)
{
    // An empty module path means there is nothing to compare with, and the check passes.
    const std::string module = writer.ModulePath();
    if (options.output != "-" && !module.empty() && SameFile(module, options.output)) {
        *sentence = "output '" + ShownName(options.output) + "' is the writer's module in use ('" + ShownName(module) +
                    "'); choose another name.";
        return false;
    }
    return true;
}

std::string ConnectionFailureText(const Options &options, const StreamFormat &format, HRESULT hr)
{
    // A refused type is the input's doing, so the sentence names the input; the cases below blame
    // the output.
    if (hr == VFW_E_TYPE_NOT_ACCEPTED)
        return InputName(options.input) + " is in a format the writer cannot store (" + DescribeFormat(format) + ").";
    if (!options.raw) {
        // The trial can give a more precise reason than the HRESULT. An empty answer means that it
        // found none, and the HRESULT's text is used after all. Raw output has no header to try.
        const std::string trial = WriteTrialError(options.output);
        if (!trial.empty())
            return "cannot write the header of output " + Quoted(options.output) + ": " + trial + ".";
    }
    return "the writer cannot open output " + Quoted(options.output) + ": " + SystemErrorText(hr) + ".";
}

// Covers each way out of the run between Arm and Keep. The options are held by reference and must
// outlive this object.
OutputCleanup::~OutputCleanup()
{
    if (armed)
        RemoveOutputFile(options.output);
}

bool CheckRangeOrder(const Options &options, std::string *sentence)
{
    const TimeRange &range = options.range;
    // An equal start and stop pass, since only a start beyond the stop is refused here.
    if (range.start && range.stop && range.start->unit == range.stop->unit && range.start->value > range.stop->value) {
        *sentence = StartAfterStopSentence(range);
        return false;
    }
    return true;
}

bool PrepareRange(WriterClient &writer, const Options &options, const StreamFormat &format,
                  std::int64_t inputFrames, ResolvedRange *range, std::string *sentence)
{
    const TimeRange &asked = options.range;
    // ResolveRange also fills *range, on which everything after the switch relies; each problem
    // returns before that.
    switch (ResolveRange(asked, format.samplesPerSec, range)) {
    case RangeProblem::None:
        break;
    case RangeProblem::TooLarge:
        *sentence = "the range's times are too large for a stream of " + std::to_string(format.samplesPerSec) + " Hz.";
        return false;
    case RangeProblem::StartAfterStop:
        *sentence = StartAfterStopSentence(asked);
        return false;
    case RangeProblem::Empty:
        *sentence = "the range from " + (asked.start ? TimeText(*asked.start) : std::string("the start")) + " to " +
                    TimeText(*asked.stop) + " holds no whole sample frame at " + std::to_string(format.samplesPerSec) +
                    " Hz.";
        return false;
    }
    // An empty input gets its own sentence, as any start would lie at its end. An unknown length,
    // -1, passes this test and the next.
    if (inputFrames == 0) {
        *sentence = InputName(options.input) + " holds no audio.";
        return false;
    }
    if (inputFrames > 0 && range->startFrame >= inputFrames) {
        *sentence = "the range starts at " + FormatDuration(range->startFrame, format.samplesPerSec) +
                    ", at or after the end of " + InputName(options.input) + " (" +
                    FormatDuration(inputFrames, format.samplesPerSec) + ").";
        return false;
    }
    // The start's offset is taken off because StreamBytesToConsume counts from the beginning of
    // the stream, not of the range.
    const std::int64_t bytes = StreamBytesToConsume(*range, format, inputFrames) -
                               range->startFrame * format.BlockAlign();
    if (!options.raw) {
        if (options.rf64 == Rf64Choice::Never && inputFrames >= 0 && bytes > kMaxWavDataBytes) {
            *sentence = "the range holds " + std::to_string(bytes) + " bytes of audio, more than a WAV file can describe (" +
                        std::to_string(kMaxWavDataBytes) + "); choose a shorter range, --raw, or --rf64 auto.";
            return false;
        }
        // The length is known when the input's is or the range has a stop.
        const bool bounded = inputFrames >= 0 || range->stopFrame.has_value();
        const bool rf64Ready = options.rf64 == Rf64Choice::Always ||
                               (options.rf64 == Rf64Choice::Auto && (!bounded || bytes > kMaxWavDataBytes));
        if (!writer.SetLargeFileMode(rf64Ready ? ZELVO_LARGE_FILE_RF64 : ZELVO_LARGE_FILE_WAV, sentence))
            return false;
    }
    // Comes last, so the writer has no range from a call that was refused.
    writer.SetRange(*range);
    return true;
}

// A data size of 0 will do, because the header's size depends only on the mode.
std::int64_t WavHeaderBytes(const WriterClient &writer) { return WrittenWav(writer.LargeFileMode(), 0).headerBytes; }

std::int64_t StreamBytesToConsume(const ResolvedRange &range, const StreamFormat &format, std::int64_t inputFrames)
{
    // For an input of 1000 frames a stop at 400 gives 400 frames and a stop at 2000 gives 1000.
    // With the length unknown the stop is taken as it is.
    std::int64_t endFrame = inputFrames;
    if (range.stopFrame && (endFrame < 0 || *range.stopFrame < endFrame))
        endFrame = *range.stopFrame;
    return endFrame < 0 ? 0 : endFrame * format.BlockAlign();
}

int ConcludeRun(WriterClient &writer, const Options &options, const StreamFormat &format, const StreamEnd &end,
                Console &console)
{
    // Comes before the position and the sink are read, so that whatever finishing adds, such as a
    // failure to close, is counted in the report.
    const HRESULT finished = writer.Finish();
    const std::int64_t position = writer.Position();
    CRawSink *sink = writer.Sink();
    const std::string output = Quoted(options.output);
    // An interrupt gives its own status only if one was recorded; E_ABORT without it counts as an
    // ordinary failure, 1.
    const int failureStatus = end.failure == E_ABORT && InterruptStatus() != 0 ? InterruptStatus() : 1;

    // Without a final header the file's size cannot be relied on, so the report ends here and says
    // nothing of what was kept. The output is not removed.
    if (FAILED(finished)) {
        const std::string cause = sink && sink->Failed() ? sink->FailureText() : SystemErrorText(finished);
        console.Fail("cannot finish output " + output + ", whose header is not final: " + cause + ".");
        return failureStatus;
    }

    SettledWav wav;
    bool haveFile = true;
    // The sink knows its own count. For a WAV file the position will do only if the stream
    // reported no failure and the skipped bytes are known; after a failed delivery it could
    // include bytes that never reached the file, so the header is read back instead.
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
    // The order matters: the graph's own failure, then one that only the sink recorded, then a
    // stream that merely ended too soon. An expected size of 0 means unknown and rules out the
    // last. At 4 bytes a frame, an input of 1000 frames that stops at byte 3000 of 4000 broke off
    // before its declared length; if only 3600 were expected, it broke off before the end of the
    // range. Times include inputOffset and so count from the start of the input.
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
        // A file whose header could not be read counts as nothing kept, since no size can be given
        // for it.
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
    // Nothing failed, yet nothing was stored: for example, an input of unknown length that ended
    // before the range began. This is still an error for the caller.
    if (dataBytes == 0) {
        console.Fail("the range selects no audio of " + InputName(options.input) + "; no output was written.");
        return 1;
    }

    // The size of the whole file, so 1000 data bytes are reported as 1000 raw, or as 1044 or 1080
    // in a WAV file, depending on its header.
    const std::int64_t outputBytes = sink ? dataBytes : wav.headerBytes + dataBytes;
    console.Summary((options.output == "-" ? std::string("standard output") : ShownName(options.output)) + ": " +
                    (sink ? "raw " : wav.rf64 ? "RF64 " : "") + DescribeFormat(format) + ", " +
                    StreamTime(dataBytes, format) + ", " + std::to_string(outputBytes) + " bytes");
    return 0;
}
