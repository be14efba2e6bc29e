// The sizes of the writer's WAV headers and the most data each layout describes: for the core,
// which writes them, and for the tool, which checks a range against them and settles a file
// after a run. Constants only, so that any floor may include them.
#pragma once

#include <cstdint>

// The canonical header of header layout 0: the data follow its 44 bytes. Its RIFF size, data
// + 36 + the pad byte behind data of odd length, must fit in 32 bits.
inline constexpr std::int64_t kWavHeaderBytes = 44;
inline constexpr std::int64_t kMaxWavDataBytes = 0xFFFFFFFFLL - 36 - 1;

// The RF64-ready header of header layout 0 (large-file mode 1): the data follow its 80 bytes.
// As a plain WAV file its RIFF size, data + 72 + the pad byte, must fit in 32 bits; past that
// the file is RF64.
inline constexpr std::int64_t kRf64ReadyHeaderBytes = 80;
inline constexpr std::int64_t kMaxRf64ReadyWavDataBytes = 0xFFFFFFFFLL - 72 - 1;

// The longest header of any layout: RF64-ready with a 40-byte extensible "fmt " chunk and a
// "fact" chunk (header layout 1, float).
inline constexpr std::int64_t kMaxWavHeaderBytes = 116;
