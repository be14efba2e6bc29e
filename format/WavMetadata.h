// The WAV file's chunks of metadata, laid out between the format's chunks and "data": a "LIST"
// chunk of form "INFO" (one entry per four-character id, UTF-8 text with its NUL terminator,
// each entry padded to an even length) and a "bext" chunk of version 1 (602 bytes and the
// coding history, padded likewise). A file without metadata has neither.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <windows.h>

#include "format/WavLimits.h" // the texts' limits and the chunks' lengths

// Whether four characters make an INFO id: 'I' and three more printable ASCII characters.
bool IsInfoId(const char *id, std::size_t length);

struct WavInfoEntry {
    char id[4];
    std::string text; // UTF-8, not empty, without NUL

    bool operator==(const WavInfoEntry &other) const
    {
        return std::string(id, 4) == std::string(other.id, 4) && text == other.text;
    }
};

struct WavBroadcastInfo {
    std::string description;   // UTF-8, at most 256 bytes (NUL-padded, unterminated when full)
    std::string originator;    // UTF-8, at most 32 bytes, likewise
    std::string codingHistory; // as given, at most kMaxCodingHistoryBytes
    ULONGLONG timeReference = 0; // in sample frames since midnight (or the source's start)
    char originationDate[10] = {}; // "yyyy-mm-dd"
    char originationTime[8] = {};  // "hh:mm:ss"
};

struct WavMetadata {
    std::vector<WavInfoEntry> info; // in the order the ids were first set
    bool broadcast = false;         // a "bext" chunk
    WavBroadcastInfo bext;

    // No entries, no "bext" chunk and no coding history kept for one.
    bool Empty() const { return info.empty() && !broadcast && bext.codingHistory.empty(); }
    // The tags as a host set them (the origination date and time come with a connection).
    bool operator==(const WavMetadata &other) const
    {
        return info == other.info && broadcast == other.broadcast && bext.description == other.bext.description &&
               bext.originator == other.bext.originator && bext.codingHistory == other.bext.codingHistory &&
               bext.timeReference == other.bext.timeReference;
    }
    // The entry of an id, or null.
    const WavInfoEntry *Find(const char id[4]) const;
    // Sets the entry of an id (an empty text removes it); false when a new id would pass
    // kMaxInfoEntries.
    bool SetInfo(const char id[4], const std::string &text);
};

// The bytes of the metadata chunks, ready to lie before "data": the INFO list, then "bext".
// Empty for metadata without INFO entries and "bext".
std::vector<BYTE> BuildMetadataChunks(const WavMetadata &metadata);

// The date and time fields of "bext" from a local time.
void SetOriginationTime(WavBroadcastInfo &bext, int year, int month, int day, int hour, int minute, int second);
