#include "Range.h"

#include <limits>

namespace {

using Exact = __int128;

constexpr LONGLONG kUnitsPerSecond = 10'000'000;

// Beyond the 64-bit range however far a 32-bit factor shrinks or grows it, as long as the
// factor is not 0: a value clamped here saturates to the same 64-bit limit as the exact one.
constexpr Exact kFarOut = Exact(1) << 64;

Exact Clamp(Exact value, Exact limit) { return value > limit ? limit : value < -limit - 1 ? -limit - 1 : value; }

} // namespace

LONGLONG ByteOffset(REFERENCE_TIME time, const AudioFormat &format)
{
    // |time| < 2^63 and each factor < 2^31 in size: up to the bits the exact value fits in
    // 128 bits; the channel count could take it past them, so the bytes are clamped first.
    const Exact frames = Exact(time) * format.samplesPerSec / kUnitsPerSecond;
    const Exact bytes = Clamp(frames * format.bitsPerSample / 8, kFarOut);
    return static_cast<LONGLONG>(Clamp(bytes * format.channels, std::numeric_limits<LONGLONG>::max()));
}

Stretch TrimToRange(LONGLONG position, LONG length, LONGLONG startByte, LONGLONG stopByte)
{
    const LONGLONG end = position + length;
    if (end <= startByte)
        return {true, length, 0, false};
    const LONGLONG from = position <= startByte ? startByte : position;
    const bool pastStop = stopByte > 0 && end > stopByte;
    const LONGLONG to = pastStop ? stopByte : end;
    // A stop before the start (only from a format that turns times around) leaves nothing.
    const LONGLONG count = to > from ? to - from : 0;
    return {false, static_cast<LONG>(from - position), static_cast<LONG>(count), pastStop};
}
