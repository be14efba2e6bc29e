/*
 * Checks the requested range in two stages and hands it to the writer. CheckRangeOrder needs only
 * the options; PrepareRange resolves the range at the stream's rate and compares it with the
 * input's length if that is known. For a WAV output it then sets the writer's file mode, header
 * layout and durability, and the range last, so a refusal on the way leaves the range unset.
 * StreamBytesToConsume supplies the byte count on which the file mode depends.
 */
#include "tool/RangeChecks.h"

#include "format/WavLimits.h"
#include "tool/Messages.h"
#include "tool/TimeArgument.h"

namespace {

// Sample counts keep their unit as a suffix, 48000 as "48000s"; a time of 15000000 units reads
// "1.500 s".
std::string TimeText(const TimeArgument &time)
{
    if (time.unit == TimeArgument::Unit::Frames)
        return std::to_string(time.value) + "s";
    // The duration formatter counts frames: at 10^7 "frames" a second it shows a time.
    return FormatDuration(time.value, static_cast<std::int32_t>(kUnitsPerSecond));
}

// Dereferences both ends, so it may be called only when both were given.
std::string StartAfterStopSentence(const TimeRange &range)
{
    return "the start (" + TimeText(*range.start) + ") lies after the stop (" + TimeText(*range.stop) + ").";
}

} // namespace

bool CheckRangeOrder(const Options &options, std::string *sentence)
{
    const TimeRange &range = options.range;
    // Ends in different units cannot be compared without the rate; such a pair passes here and is
    // left to ResolveRange.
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
    // This case relies on a stop being given; a missing start is worded as "the start".
    case RangeProblem::Empty:
        *sentence = "the range from " + (asked.start ? TimeText(*asked.start) : std::string("the start")) + " to " +
                    TimeText(*asked.stop) + " holds no whole sample frame at " + std::to_string(format.samplesPerSec) +
                    " Hz.";
        return false;
    }
    // 0 is a known, empty input; a negative length means unknown and passes this check and the
    // next.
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
    // The bytes up to the range's end less those before its start. With neither an input length
    // nor a stop this is 0 or negative and says nothing about the size, which is why bounded is
    // tested before it below.
    const std::int64_t bytes = StreamBytesToConsume(*range, format, inputFrames) -
                               range->startFrame * format.BlockAlign();
    if (!options.raw) {
        // The header of the stream's own format is longer: its limit is that of its longest
        // canonical header.
        const bool ownHeader = options.layout == LayoutChoice::Auto && format.NeedsItsOwnHeader();
        const std::int64_t limit = ownHeader ? kMaxStreamLayoutWavDataBytes : kMaxWavDataBytes;
        if (options.rf64 == Rf64Choice::Never && inputFrames >= 0 && bytes > limit) {
            *sentence = "the range holds " + std::to_string(bytes) + " bytes of audio, more than a WAV file can describe (" +
                        std::to_string(limit) + "); choose a shorter range, --raw, or --rf64 auto.";
            return false;
        }
        // The length is known when the input's is or the range has a stop.
        const bool bounded = inputFrames >= 0 || range->stopFrame.has_value();
        // Auto also chooses RF64 when the length is unknown, since the data may outgrow the limit.
        const bool rf64Ready = options.rf64 == Rf64Choice::Always ||
                               (options.rf64 == Rf64Choice::Auto && (!bounded || bytes > limit));
        if (!writer.SetLargeFileMode(rf64Ready ? ZELVO_LARGE_FILE_RF64 : ZELVO_LARGE_FILE_WAV, sentence))
            return false;
        writer.SetHeaderLayout(ownHeader ? ZELVO_HEADER_LAYOUT_STREAM : ZELVO_HEADER_LAYOUT_CANONICAL);
        if (options.sync && !writer.SetDurable(sentence))
            return false;
    }
    writer.SetRange(*range);
    return true;
}

std::int64_t StreamBytesToConsume(const ResolvedRange &range, const StreamFormat &format, std::int64_t inputFrames)
{
    // The earlier end wins. With 4-byte frames and a stop at 1000, an input of 500 frames gives
    // 2000 bytes and one of unknown length (-1) gives 4000.
    std::int64_t endFrame = inputFrames;
    if (range.stopFrame && (endFrame < 0 || *range.stopFrame < endFrame))
        endFrame = *range.stopFrame;
    return endFrame < 0 ? 0 : endFrame * format.BlockAlign();
}
