/*
 * Builds the tags of an output from the input's tags and the user's options, and checks and
 * converts the texts they hold. OutputTags merges the INFO entries through PutInfoTag, trims them
 * to the limit, then makes the broadcast chunk with a coding history line from TrimmedHistoryLine.
 * Utf8SequenceAt is the one decoder, behind both the validity check and the cutting to a byte
 * limit. TagChunkBytes and DescribeTags only read a finished WavTags.
 */
#include "tool/cli/Tags.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "format/WavLimits.h"

namespace {

// The length of the UTF-8 sequence at text[at], or 0 when none starts there.
std::size_t Utf8SequenceAt(const std::string &text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // A NUL counts as no sequence, so IsUtf8 refuses a text that holds one and CutUtf8 stops
    // before it.
    if (lead == 0)
        return 0;
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t code = 0;
    // C0 and C1 could only begin overlong forms, 80 to BF are continuation bytes, and F5 and above
    // would pass U+10FFFF; none of them is a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
    // is refused without reading past it.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // The smallest code that needs this length; anything below it is overlong. E0 80 80 decodes to
    // 0, under 0x800, and is refused; ED A0 80 decodes to the surrogate D800 and is refused too.
    const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// ISO 8859-1 as UTF-8: each byte the character of its value.
std::string Latin1AsUtf8(const std::string &bytes)
{
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            // The top two bits go into the lead byte and the low six into the continuation: E9
            // becomes C3 A9.
            text += static_cast<char>(0xC0 | byte >> 6);
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

// At most limit bytes of UTF-8, cut before a whole character (and before any byte that is not
// UTF-8).
std::string CutUtf8(const std::string &text, std::size_t limit)
{
    // end stays on a character boundary: with a limit of 4, three ASCII letters and a two-byte
    // character are cut to 3 bytes.
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t length = Utf8SequenceAt(text, end);
        if (length == 0 || end + length > limit)
            break;
        end += length;
    }
    return text.substr(0, end);
}

// The input's coding history with the line added, its oldest lines kept: a history too long
// for the line loses its later lines, whole.
std::string ExtendedHistory(std::string history, const std::string &line)
{
    // A last line without CR LF gets one, or the new line would run on from it. The min keeps the
    // start position valid for a history of one byte.
    if (!history.empty() && history.compare(history.size() - std::min<std::size_t>(2, history.size()), 2, "\r\n") != 0)
        history += "\r\n";
    // Both sizes are unsigned, so the line must be at least two bytes shorter than the limit for
    // room and room - 2 not to wrap.
    const std::size_t room = kMaxCodingHistoryBytes - line.size();
    if (history.size() > room) {
        // Finds the last CR LF that ends within room: with a room of 100 it may start at 98 at the
        // latest, and the history is then cut to 100 bytes. If even the first line does not fit,
        // the whole history goes.
        const std::size_t lineEnd = history.rfind("\r\n", room - 2);
        history.resize(lineEnd == std::string::npos ? 0 : lineEnd + 2);
    }
    return history + line;
}

// Sets an entry, with no limit: replaced in its place, added at the end, removed for an empty
// text.
void PutInfoTag(std::vector<InfoTag> &tags, const std::string &id, const std::string &text)
{
    const auto found = std::find_if(tags.begin(), tags.end(), [&](const InfoTag &tag) { return tag.id == id; });
    if (found == tags.end()) {
        if (!text.empty())
            tags.push_back({id, text});
    } else if (text.empty()) {
        tags.erase(found);
    } else {
        found->text = text;
    }
}

bool IsOptionId(const TagChoice &choice, const std::string &id)
{
    return std::any_of(choice.tags.begin(), choice.tags.end(), [&](const InfoTag &tag) { return tag.id == id; });
}

} // namespace

bool IsInfoTagId(const std::string &id)
{
    // The size test comes first, so id[0] is there to read. Bytes of 0x80 and above fail whether
    // char is signed (below 0x20) or unsigned (above 0x7E).
    return id.size() == 4 && id[0] == 'I' && std::all_of(id.begin() + 1, id.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool IsUtf8(const std::string &text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string FieldText(const char *bytes, std::size_t size, std::size_t limit)
{
    // A field filled to its last byte has no NUL; the search then ends at size.
    std::string text(bytes, std::find(bytes, bytes + size, '\0'));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    // One invalid byte makes the whole text ISO 8859-1. The cut comes after the conversion because
    // that can double the length, and the limit is for the converted bytes.
    return CutUtf8(IsUtf8(text) ? text : Latin1AsUtf8(text), limit);
}

bool SetInfoTag(std::vector<InfoTag> &tags, const std::string &id, const std::string &text)
{
    const auto found = std::find_if(tags.begin(), tags.end(), [&](const InfoTag &tag) { return tag.id == id; });
    // Only an added entry can pass the limit; replacing or removing one still works on a full
    // list.
    if (found == tags.end() && !text.empty() && tags.size() >= kMaxInfoEntries)
        return false;
    PutInfoTag(tags, id, text);
    return true;
}

std::string TrimmedHistoryLine(const StreamFormat &format, std::int64_t startFrame)
{
    const std::string mode = format.channels == 1 ? "M=mono," : format.channels == 2 ? "M=stereo," : "";
    return "A=PCM,F=" + std::to_string(format.samplesPerSec) + ",W=" + std::to_string(format.bitsPerSample) + "," +
           mode + "T=" + kToolName + (format.isFloat ? "; float" : "") + "; trimmed from frame " +
           std::to_string(startFrame) + "\r\n";
}

bool OutputTags(const TagChoice &choice, const WavTags &input, std::int64_t startFrame, const StreamFormat &format,
                WavTags *tags, std::string *sentence)
{
    *tags = WavTags{};
    if (choice.keepInputTags) {
        for (const InfoTag &tag : input.info)
            PutInfoTag(tags->info, tag.id, tag.text);
    }
    for (const InfoTag &tag : choice.tags)
        PutInfoTag(tags->info, tag.id, tag.text);
    // Past the limit the input's last entries give way to the options' (at most the limit).
    for (std::size_t i = tags->info.size(); tags->info.size() > kMaxInfoEntries && i-- > 0;) {
        // Going from the back, an erase moves only entries already visited. With a limit of 3,
        // input ids A, B, C and option D, D is passed over and C erased, leaving A, B, D.
        if (!IsOptionId(choice, tags->info[i].id))
            tags->info.erase(tags->info.begin() + static_cast<std::ptrdiff_t>(i));
    }

    const std::string line = TrimmedHistoryLine(format, startFrame);
    const auto start = static_cast<std::uint64_t>(startFrame);
    if (choice.keepInputTags && input.bext) {
        const BroadcastTags &from = *input.bext;
        // Subtracting on the right avoids a sum that could wrap, as the input's reference may be
        // any 64-bit value. A sum of exactly 2^63 - 1 still passes. On failure *tags already holds
        // the INFO entries, without a bext.
        if (from.timeReference > static_cast<std::uint64_t>(INT64_MAX) - start) {
            *sentence = "the input's bext time reference (" + std::to_string(from.timeReference) + ") plus the range's start (" +
                        std::to_string(startFrame) + ") passes the largest reference a bext chunk takes; leave out the "
                        "input's tags with --no-tags.";
            return false;
        }
        // The reference moves with the cut: 48000 in the input and a start at frame 96000 give
        // 144000.
        tags->bext = BroadcastTags{from.description, from.originator, ExtendedHistory(from.codingHistory, line),
                                   from.timeReference + start};
    } else if (choice.bext) {
        // Reached only when no input chunk is carried over, so --bext never replaces a kept one;
        // with --no-tags it makes a new chunk even if the input had its own.
        tags->bext = BroadcastTags{std::string(), kToolName, line, start};
    }
    return true;
}

std::int64_t TagChunkBytes(const WavTags &tags)
{
    std::int64_t entryBytes = 0;
    for (const InfoTag &tag : tags.info)
        entryBytes += WavInfoEntryBytes(static_cast<std::int64_t>(tag.text.size()));
    // Of the bext texts only the coding history changes the size; description and originator do
    // not enter the sum.
    return WavInfoListBytes(entryBytes) +
           (tags.bext ? WavBextChunkBytes(static_cast<std::int64_t>(tags.bext->codingHistory.size())) : 0);
}

std::string DescribeTags(const WavTags &tags)
{
    std::string text;
    if (!tags.info.empty()) {
        text = "INFO";
        for (const InfoTag &tag : tags.info)
            text += " " + tag.id;
    }
    // The comma appears only after an INFO part. The std::string is needed because two plain
    // character pointers cannot be added.
    if (tags.bext)
        text += (text.empty() ? "" : ", ") + std::string("bext at frame ") + std::to_string(tags.bext->timeReference);
    return text;
}
