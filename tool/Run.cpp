#include "Run.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "HostSystem.h"

namespace {

constexpr std::int64_t kHeaderBytes = 44;

// Removes an output the run made: a regular file only, never a device such as /dev/null.
void RemoveOutputFile(const std::string &path)
{
    std::error_code error;
    if (path != "-" && std::filesystem::is_regular_file(path, error))
        std::filesystem::remove(path, error);
}

bool IsDiskFull(HRESULT hr)
{
    return hr == HRESULT_FROM_WIN32(ERROR_DISK_FULL) || hr == HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL);
}

// The data size that the finished file's header gives. When a write failed part way the
// file may hold bytes behind the data chunk that the header does not count: they are cut
// off, so that the file is exactly the WAV file its header describes. false when the file
// is missing or its header unreadable.
bool SettleWavFile(const std::string &path, std::int64_t *dataBytes)
{
    unsigned char header[kHeaderBytes];
    {
        std::ifstream file(path, std::ios::binary);
        if (!file.read(reinterpret_cast<char *>(header), kHeaderBytes))
            return false;
    }
    *dataBytes = std::int64_t{header[40]} | std::int64_t{header[41]} << 8 | std::int64_t{header[42]} << 16 |
                 std::int64_t{header[43]} << 24;
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (!error && static_cast<std::int64_t>(size) > kHeaderBytes + *dataBytes)
        std::filesystem::resize_file(path, static_cast<std::uintmax_t>(kHeaderBytes + *dataBytes), error);
    return true;
}

std::string Quoted(const std::string &output) { return output == "-" ? "standard output" : "'" + output + "'"; }

std::string Kept(std::int64_t bytes, const StreamFormat &format)
{
    const int blockAlign = format.BlockAlign();
    return std::to_string(bytes) + " bytes (" +
           FormatDuration(blockAlign > 0 ? bytes / blockAlign : 0, format.samplesPerSec) + ")";
}

// What ended the stream early, as the start of a sentence.
std::string StreamFailureText(HRESULT failure, CRawSink *sink, const std::string &output)
{
    if (failure == E_ABORT)
        return "interrupted";
    if (IsDiskFull(failure))
        return "the disk is full";
    return "writing output " + output + " failed: " + (sink ? sink->FailureText() : SystemErrorText(failure));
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
    return "the start (" + TimeText(*range.start) + ") lies after the stop (" + TimeText(*range.stop) + ").";
}

} // namespace

bool CheckDistinctOutput(const Options &options, std::string *sentence)
{
    std::error_code error;
    if (options.output != "-" && std::filesystem::equivalent(options.input, options.output, error)) {
        *sentence = "output '" + options.output + "' is the input itself; choose another name.";
        return false;
    }
    return true;
}

OutputCleanup::~OutputCleanup()
{
    if (armed)
        RemoveOutputFile(options.output);
}

bool CheckRangeOrder(const Options &options, std::string *sentence)
{
    const TimeRange &range = options.range;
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
    if (inputFrames == 0) {
        *sentence = "input '" + options.input + "' holds no audio.";
        return false;
    }
    if (inputFrames > 0 && range->startFrame >= inputFrames) {
        *sentence = "the range starts at " + FormatDuration(range->startFrame, format.samplesPerSec) +
                    ", at or after the end of input '" + options.input + "' (" +
                    FormatDuration(inputFrames, format.samplesPerSec) + ").";
        return false;
    }
    const std::int64_t bytes = StreamBytesToConsume(*range, format, inputFrames) -
                               range->startFrame * format.BlockAlign();
    if (!options.raw && inputFrames >= 0 && bytes > kMaxWavDataBytes) {
        *sentence = "the range holds " + std::to_string(bytes) + " bytes of audio, more than a WAV file can describe (" +
                    std::to_string(kMaxWavDataBytes) + "); choose a shorter range, or --raw.";
        return false;
    }
    writer.SetRange(*range);
    return true;
}

std::int64_t StreamBytesToConsume(const ResolvedRange &range, const StreamFormat &format, std::int64_t inputFrames)
{
    std::int64_t endFrame = inputFrames;
    if (range.stopFrame && (endFrame < 0 || *range.stopFrame < endFrame))
        endFrame = *range.stopFrame;
    return endFrame < 0 ? 0 : endFrame * format.BlockAlign();
}

int ConcludeRun(WriterClient &writer, const Options &options, const StreamFormat &format, HRESULT streamFailure,
                Console &console, const std::string &failureCause)
{
    const HRESULT finished = writer.Finish();
    CRawSink *sink = writer.Sink();
    const std::string output = Quoted(options.output);

    if (FAILED(finished)) {
        const std::string cause = sink ? sink->FailureText() : SystemErrorText(finished);
        console.Fail("cannot finish output " + output + ", whose header is not final: " + cause + ".");
        return 1;
    }

    std::int64_t dataBytes = 0;
    const bool haveFile = sink || SettleWavFile(options.output, &dataBytes);
    if (sink)
        dataBytes = sink->BytesStored();
    // A raw output without data is no output (the writer deletes a WAV file without data).
    if (sink && dataBytes == 0)
        RemoveOutputFile(options.output);

    if (FAILED(streamFailure)) {
        const std::string cause = !failureCause.empty() ? failureCause : StreamFailureText(streamFailure, sink, output);
        if (dataBytes == 0 || !haveFile) {
            console.Fail(cause + "; nothing of the range was kept.");
        } else if (sink) {
            console.Fail(cause + "; kept the first " + Kept(dataBytes, format) + " of the range as raw samples in " +
                         output + ".");
        } else {
            console.Fail(cause + "; kept the first " + Kept(dataBytes, format) + " of the range, and " + output +
                         " is a valid WAV file of them.");
        }
        return 1;
    }
    if (dataBytes == 0) {
        console.Fail("the range selects no audio of input '" + options.input + "'; no output was written.");
        return 1;
    }

    const std::int64_t outputBytes = sink ? dataBytes : kHeaderBytes + dataBytes;
    const int blockAlign = format.BlockAlign();
    console.Summary((options.output == "-" ? std::string("standard output") : options.output) + ": " +
                    (sink ? "raw " : "") + DescribeFormat(format) + ", " +
                    FormatDuration(blockAlign > 0 ? dataBytes / blockAlign : 0, format.samplesPerSec) + ", " +
                    std::to_string(outputBytes) + " bytes");
    return 0;
}
