// The speaker mask a FLAC file states for its channels: the WAVEFORMATEXTENSIBLE_CHANNEL_MASK
// entry of its Vorbis comment, which flac and ffmpeg write for a layout other than FLAC's
// default one (libsndfile does not give it). FLAC's channels are in the mask's order.
#pragma once

#include <cstdint>

#include "tool/inputs/WaveHeader.h"

// The mask of the file of fileBytes bytes read through readAt, or 0 when the file is no FLAC
// file, has no such entry (among its first 128 metadata blocks, in a comment block of at most
// 1 MiB) or gives no number there.
std::uint32_t FlacChannelMask(std::int64_t fileBytes, const ReadAtFunction &readAt);
