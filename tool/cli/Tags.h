// The tags of a run's output: the INFO entries and the "bext" chunk, from what the input says,
// --no-tags, --tag ID=TEXT and --bext, as texts of UTF-8 within the writer's limits
// (format/WavLimits.h), and the bytes their chunks add to the header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tool/cli/StreamFormat.h"

struct InfoTag {
    std::string id;   // four characters: 'I' and three more printable ASCII
    std::string text; // UTF-8 without NUL; empty in an option: the id removed
};

struct BroadcastTags {
    std::string description;   // at most kBextDescriptionBytes
    std::string originator;    // at most kBextOriginatorBytes
    std::string codingHistory; // at most kMaxCodingHistoryBytes, lines ending in CR LF
    std::uint64_t timeReference = 0; // in sample frames
};

struct WavTags {
    std::vector<InfoTag> info; // in the order their ids came first, each id once
    std::optional<BroadcastTags> bext;

    bool Empty() const { return info.empty() && !bext; }
};

// What the tags of an output come from: the input's, unless --no-tags; the --tag options in
// their order; --bext.
struct TagChoice {
    bool keepInputTags = true;
    std::vector<InfoTag> tags;
    bool bext = false;
};

// The one name of the tool in what it writes: the originator of a "bext" chunk it makes and
// the coding history's text.
inline constexpr const char *kToolName = "wavwriter";

// Whether four characters make an INFO id: 'I' and three more printable ASCII characters.
bool IsInfoTagId(const std::string &id);

// Whether bytes are UTF-8: no NUL, no overlong form, no surrogate, nothing past U+10FFFF.
bool IsUtf8(const std::string &text);

// A text of a file's field as UTF-8: its bytes up to the first NUL, trailing spaces dropped;
// bytes that are not UTF-8 taken as ISO 8859-1 (each byte its own character), as older
// writers wrote their code page; at most limit bytes, cut before a whole character.
std::string FieldText(const char *bytes, std::size_t size, std::size_t limit);

// Sets an entry (an empty text removes it): replaced in its place, or added at the end.
// false when a new id would pass kMaxInfoEntries.
bool SetInfoTag(std::vector<InfoTag> &tags, const std::string &id, const std::string &text);

// The coding history line of a range cut from startFrame of a stream of this format, in the
// form of EBU R98 (CR LF at its end): "A=PCM,F=48000,W=16,M=stereo,T=wavwriter; trimmed from
// frame 48000". M= is left out for more than two channels (R98 names no such mode); float
// samples say so in T=.
std::string TrimmedHistoryLine(const StreamFormat &format, std::int64_t startFrame);

// The output's tags: the input's INFO entries (unless --no-tags), with the --tag options
// applied in their order; as many of the input's entries as the limit leaves beside the
// options'. A "bext" chunk when the input has one (unless --no-tags): its description and
// originator, its time reference plus the range's start, its coding history with the
// trimming line added (its oldest lines kept, those that no longer fit dropped); with --bext
// and no input's: the reference the start, no description, the tool as originator, the line
// alone. false with *sentence when the input's reference plus the start passes 2^63 - 1.
bool OutputTags(const TagChoice &choice, const WavTags &input, std::int64_t startFrame, const StreamFormat &format,
                WavTags *tags, std::string *sentence);

// The bytes of the chunks the tags add to the header (format/WavLimits.h's arithmetic).
std::int64_t TagChunkBytes(const WavTags &tags);

// The tags as the summary names them: "INFO INAM IART, bext at frame 48000"; empty for none.
std::string DescribeTags(const WavTags &tags);
