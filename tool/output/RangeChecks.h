// The range checked against the stream and the input, and given to the writer with the
// large-file mode it needs.
#pragma once

#include <cstdint>
#include <string>

#include "tool/cli/Options.h"
#include "tool/cli/StreamFormat.h"
#include "tool/cli/TimeRange.h"
#include "tool/writer_client/WriterClient.h"

// Refuses a start after the stop where neither the rate nor the input's length is needed to
// see it (both times, or both sample counts, counted from the same end), before anything is
// made.
bool CheckRangeOrder(const Options &options, std::string *sentence);

// Resolves the range at the stream's rate, its points counted back from the end against the
// input's length (the one place they are; refused when that length is not known or the point
// lies before the input's start), refuses a range that selects nothing or (WAV
// output with --rf64 never) more than a canonical WAV file can hold, sets the writer's
// large-file mode, header layout and flush mode for a WAV output as --rf64, --layout and
// --sync choose, sets the output's tags (OutputTags in Tags.h: the input's, the options', the
// bext chunk's reference moved by the range's start), whose chunks lower the data a canonical
// WAV file holds by their length, and sets the range in the writer. inputFrames: the input's
// length, or -1 when unknown. false with *sentence naming the cause.
bool PrepareRange(WriterClient &writer, const Options &options, const StreamFormat &format,
                  std::int64_t inputFrames, const WavTags &inputTags, ResolvedRange *range, std::string *sentence);

// The most data a canonical WAV file of the header describes: that of the longest header of
// the stream's own format (ownHeader) or the canonical 44 bytes, less the tags' chunks.
std::int64_t WavDataLimit(bool ownHeader, std::int64_t tagBytes);

// The bytes of the stream the writer consumes for the range: up to its stop, or to the end
// of the input; 0 when neither is known.
std::int64_t StreamBytesToConsume(const ResolvedRange &range, const StreamFormat &format,
                                  std::int64_t inputFrames);
