// The audio formats the writer takes at connection, read from a connection's media type.
// For its WAV file: integer PCM or IEEE float, plain or as the sub-format of
// WAVE_FORMAT_EXTENSIBLE, in whole-byte containers that the header describes faithfully. Anything else (compressed audio above all) is refused, so that a graph builder
// puts a decoder in front of the writer. A host sink gets the stream's bytes as they come and
// takes any audio with channels and a rate; only a time range, which counts frames, asks it
// for PCM or float.
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <dshow.h>

#include "format/AudioFormat.h"

// What the output of the connection asks of the format.
struct FormatNeeds {
    bool toSink = false;    // a host sink takes the bytes: no header is written
    bool rangeSet = false;  // a start or a stop time is set
};

// Reads the format of a media type of any major type. S_OK with *format filled (the tag is
// WAVE_FORMAT_IEEE_FLOAT for float, WAVE_FORMAT_PCM for integers and, for a sink, the block's
// own tag otherwise; bitsPerSample the container's for a file; for a WAVE_FORMAT_EXTENSIBLE
// block its channel mask, and its valid bits when they lie between 1 and its bits per sample,
// otherwise, as for a plain block, the block's bits per sample); VFW_E_TYPE_NOT_ACCEPTED with
// *format untouched when the format block is missing, too short or not taken; E_POINTER for a
// null argument.
HRESULT ReadStorableFormat(const AM_MEDIA_TYPE *type, const FormatNeeds &needs, AudioFormat *format);
