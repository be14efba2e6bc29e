/*
 * Checks a requested time range in two stages and hands it to the writer. CheckRangeOrder catches
 * a reversed range from the options alone; PrepareRange needs the stream's rate and the input's
 * length, and turns the range into frames through ResolveRange. From those frames it works out the
 * bytes of audio, which decide between WAV and RF64 for an output with a header. The tags have to
 * reach the writer before that decision, because their size lowers the limit. The helpers above
 * them word the refusals in the terms the user gave, not in resolved frames.
 */
#include "tool/output/RangeChecks.h"

#include "format/WavLimits.h"
#include "timetext/TimeArgument.h"
#include "tool/cli/Messages.h"

namespace {

// A count of frames is shown as the number with an "s" after it, 48000 as "48000s"; a time of
// 15000000 units is shown as one and a half seconds.
std::string TimeText(const TimeArgument &time)
{
    // The duration formatter counts frames: at 10^7 "frames" a second it shows a time.
    const std::string length = time.unit == TimeArgument::Unit::Frames
                                   ? std::to_string(time.value) + "s"
                                   : FormatDuration(time.value, static_cast<std::int32_t>(kUnitsPerSecond));
    return time.fromEnd ? length + " before the end" : length;
}

// Needs both a start and a stop, which are read unchecked; a range with a duration has to be
// worded by RangeText.
std::string StartAfterStopSentence(const TimeRange &range)
{
    return "the start (" + TimeText(*range.start) + ") lies after the stop (" + TimeText(*range.stop) + ").";
}

// The range as the user gave it: "from 1.000 s to 2.000 s", "of 10s from the start".
std::string RangeText(const TimeRange &range)
{
    // A missing start means the beginning of the input. The stop is read unchecked when there is
    // no duration, so one of the two must be set.
    const std::string start = range.start ? TimeText(*range.start) : std::string("the start");
    if (range.duration)
        return "of " + TimeText(*range.duration) + " from " + start;
    return "from " + start + " to " + TimeText(*range.stop);
}

// The first point of the range that counts back from the end, as a sentence names it.
std::string PointFromTheEnd(const TimeRange &range)
{
    // The start is named first when both points count from the end. When it does not, the stop is
    // taken to be the one that does, and must be set.
    const bool start = range.start && range.start->fromEnd;
    return std::string(start ? "start" : "stop") + " (" + TimeText(start ? *range.start : *range.stop) + ")";
}

// The sentence for a range the rate or the input's length refuses.
std::string RangeProblemSentence(RangeProblem problem, const TimeRange &asked, const StreamFormat &format,
                                 std::int64_t inputFrames, const std::string &input)
{
    switch (problem) {
    case RangeProblem::TooLarge:
        return "the range's times are too large for a stream of " + std::to_string(format.samplesPerSec) + " Hz.";
    case RangeProblem::StartAfterStop:
        return StartAfterStopSentence(asked);
    case RangeProblem::Empty:
        return "the range " + RangeText(asked) + " holds no whole sample frame at " +
               std::to_string(format.samplesPerSec) + " Hz.";
    case RangeProblem::LengthUnknown:
        return "the range's " + PointFromTheEnd(asked) + " counts back from the end of " + InputName(input) +
               ", whose length is not known (a stream that does not declare it); count from the start, or name a "
               "file.";
    case RangeProblem::BeforeTheStart:
        return "the range's " + PointFromTheEnd(asked) + " lies before the start of " + InputName(input) + ", which is " +
               FormatDuration(inputFrames, format.samplesPerSec) + " long.";
    case RangeProblem::None:
        break;
    }
    // Reached for None only; PrepareRange asks for a sentence only after a real problem.
    return std::string();
}

} // namespace

bool CheckRangeOrder(const Options &options, std::string *sentence)
{
    const TimeRange &range = options.range;
    // Points in different units, or counted from different ends, cannot be compared without the
    // rate or the length, so they pass here and are left to PrepareRange. Equal points pass as
    // well.
    if (!range.start || !range.stop || range.start->unit != range.stop->unit ||
        range.start->fromEnd != range.stop->fromEnd)
        return true;
    // Back from the end, the start lies after the stop when it is the nearer to the end.
    const bool after = range.start->fromEnd ? range.start->value < range.stop->value
                                            : range.start->value > range.stop->value;
    if (after) {
        *sentence = StartAfterStopSentence(range);
        return false;
    }
    return true;
}

// Tags take their room from the data: 200 bytes of tags lower either limit by 200.
std::int64_t WavDataLimit(bool ownHeader, std::int64_t tagBytes)
{
    return (ownHeader ? kMaxStreamLayoutWavDataBytes : kMaxWavDataBytes) - tagBytes;
}

bool PrepareRange(WriterClient &writer, const Options &options, const StreamFormat &format,
                  std::int64_t inputFrames, const WavTags &inputTags, ResolvedRange *range, std::string *sentence)
{
    const RangeProblem problem = ResolveRange(options.range, format.samplesPerSec, inputFrames, range);
    if (problem != RangeProblem::None) {
        *sentence = RangeProblemSentence(problem, options.range, format, inputFrames, options.input);
        return false;
    }
    if (inputFrames == 0) {
        *sentence = InputName(options.input) + " holds no audio.";
        return false;
    }
    // An unknown length (-1) skips this test, so a start past the end of such an input shows only
    // once the stream has run.
    if (inputFrames > 0 && range->startFrame >= inputFrames) {
        *sentence = "the range starts at " + FormatDuration(range->startFrame, format.samplesPerSec) +
                    ", at or after the end of " + InputName(options.input) + " (" +
                    FormatDuration(inputFrames, format.samplesPerSec) + ").";
        return false;
    }
    // The bytes up to the range's end less those before its start. With 4 bytes a frame at 48000
    // Hz, a range from 1 s to 3 s gives 144000 * 4 - 48000 * 4 = 384000. When neither a stop nor
    // the length is known the first term is 0, so the result is zero or negative and says nothing
    // about the size.
    const std::int64_t bytes = StreamBytesToConsume(*range, format, inputFrames) -
                               range->startFrame * format.BlockAlign();
    if (!options.raw) {
        WavTags tags;
        if (!OutputTags(options.tags, inputTags, range->startFrame, format, &tags, sentence) ||
            !writer.SetTags(tags, options.tags, sentence))
            return false;
        // The header of the stream's own format is longer: its limit is that of its longest
        // canonical header. The tags' chunks lie in the header too.
        const bool ownHeader = options.layout == LayoutChoice::Auto && format.NeedsItsOwnHeader();
        // TagBytes is asked only after SetTags above, so that the limit counts the tags of this
        // output.
        const std::int64_t limit = WavDataLimit(ownHeader, writer.TagBytes());
        // Refused only when the input's length is known: with a stop alone the input may end
        // earlier and still fit.
        if (options.rf64 == Rf64Choice::Never && inputFrames >= 0 && bytes > limit) {
            *sentence = "the range holds " + std::to_string(bytes) + " bytes of audio, more than a WAV file can describe (" +
                        std::to_string(limit) + (writer.TagBytes() ? " with its tags" : "") +
                        "); choose a shorter range, --raw, --rf64 auto" + (writer.TagBytes() ? ", or --no-tags." : ".");
            return false;
        }
        // The length is known when the input's is or the range has a stop.
        const bool bounded = inputFrames >= 0 || range->stopFrame.has_value();
        // With --rf64 auto an open-ended range gets RF64 mode because its size cannot be told
        // beforehand; a bounded one gets it only above the limit.
        const bool rf64Ready = options.rf64 == Rf64Choice::Always ||
                               (options.rf64 == Rf64Choice::Auto && (!bounded || bytes > limit));
        if (!writer.SetLargeFileMode(rf64Ready ? ZELVO_LARGE_FILE_RF64 : ZELVO_LARGE_FILE_WAV, sentence))
            return false;
        writer.SetHeaderLayout(ownHeader ? ZELVO_HEADER_LAYOUT_STREAM : ZELVO_HEADER_LAYOUT_CANONICAL);
        if (options.sync && !writer.SetDurable(sentence))
            return false;
    }
    // Given last, for raw output too, so that a refused run never sets a range in the writer.
    writer.SetRange(*range);
    return true;
}

// Counts from the start of the stream, so the frames before the range's start are included and
// PrepareRange subtracts them. The earlier of stop and input end wins: a stop at frame 96000 in an
// input of 48000 frames of 4 bytes gives 192000.
std::int64_t StreamBytesToConsume(const ResolvedRange &range, const StreamFormat &format, std::int64_t inputFrames)
{
    std::int64_t endFrame = inputFrames;
    if (range.stopFrame && (endFrame < 0 || *range.stopFrame < endFrame))
        endFrame = *range.stopFrame;
    return endFrame < 0 ? 0 : endFrame * format.BlockAlign();
}
