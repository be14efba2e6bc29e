// The audio formats the writer can store as its WAV file, read from a connection's media
// type: integer PCM or IEEE float, plain or as the sub-format of WAVE_FORMAT_EXTENSIBLE,
// described by a format block that holds every field read and whose values the 44-byte
// header carries unchanged. Anything else (compressed audio above all) is refused, so that a
// graph builder puts a decoder in front of the writer.
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <dshow.h>

#include "WavWriterCore.h"

// Reads the format of a media type of any major type. S_OK with *format filled (the tag is
// WAVE_FORMAT_IEEE_FLOAT for float, WAVE_FORMAT_PCM for integers); VFW_E_TYPE_NOT_ACCEPTED
// with *format untouched when the format block is missing, too short or not storable;
// E_POINTER for a null argument.
HRESULT ReadStorableFormat(const AM_MEDIA_TYPE *type, AudioFormat *format);
