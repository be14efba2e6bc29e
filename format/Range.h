// The arithmetic of the time range: a time as a byte offset of the stream, and the part of
// one buffer that lies inside the range.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "format/AudioFormat.h"

// The byte offset of a time (100 ns units) for a format: whole frames (truncated toward
// zero) times the stream's frame, blockAlign, so every offset falls between two frames.
// Computed exactly and saturated at the 64-bit limits.
LONGLONG ByteOffset(REFERENCE_TIME time, const AudioFormat &format);

// What a buffer of `length` bytes (more than 0) at stream position `position` brings to the
// range [startByte, stopByte); a stopByte of 0 or less means no end.
struct Stretch {
    bool beforeStart; // the whole buffer lies before the start: it is only skipped
    LONG skip;        // bytes before the start, skipped
    LONG count;       // bytes to deliver, behind the skipped ones; 0 when none
    bool endsRange;   // the buffer reaches past the end of the range
};

Stretch TrimToRange(LONGLONG position, LONG length, LONGLONG startByte, LONGLONG stopByte);
