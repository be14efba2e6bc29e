// The writer's WAV file as the tool knows it: the numbers of its header, for the checks
// before a run and the settle after one.
#pragma once

#include <cstdint>

// The writer's WAV header: the data follow its 44 bytes.
constexpr std::int64_t kWavHeaderBytes = 44;
// Data bytes a WAV header can describe: the RIFF size (data + 36) must fit in 32 bits.
constexpr std::int64_t kMaxWavDataBytes = 0xFFFFFFFFLL - 36;
// The writer's RF64-ready header (large-file mode 1): the data follow its 80 bytes, and past
// this many data bytes (the RIFF size, data + 72, beyond 32 bits) the file is RF64.
constexpr std::int64_t kRf64ReadyHeaderBytes = 80;
constexpr std::int64_t kMaxRf64ReadyWavDataBytes = 0xFFFFFFFFLL - 72;
