#include "format/Range.h"

#include <cstdint>
#include <limits>

#include "format/StreamTime.h"

namespace {

// An unsigned magnitude of up to 128 bits in four 32-bit limbs, low limb first: enough for
// a 64-bit time times two 32-bit factors, which no 64-bit type holds. Products and
// quotients are exact.
class Magnitude {
public:
    explicit Magnitude(uint64_t value) : limbs{uint32_t(value), uint32_t(value >> 32), 0, 0} {}

    void MultiplyBy(uint32_t factor)
    {
        uint64_t carry = 0;
        for (uint32_t &limb : limbs) {
            const uint64_t product = uint64_t(limb) * factor + carry;
            limb = uint32_t(product);
            carry = product >> 32;
        }
    }

    // Floor division, which for a magnitude is truncation toward zero of the signed value.
    void DivideBy(uint32_t divisor)
    {
        uint64_t remainder = 0;
        for (int i = 3; i >= 0; --i) {
            const uint64_t part = (remainder << 32) | limbs[i];
            limbs[i] = uint32_t(part / divisor);
            remainder = part % divisor;
        }
    }

    // The value if it fits in 64 bits, otherwise 2^64 - 1.
    uint64_t Clamped64() const
    {
        if (limbs[2] != 0 || limbs[3] != 0)
            return std::numeric_limits<uint64_t>::max();
        return uint64_t(limbs[1]) << 32 | limbs[0];
    }

private:
    uint32_t limbs[4];
};

uint64_t Abs(LONGLONG value) { return value < 0 ? 0 - uint64_t(value) : uint64_t(value); }

} // namespace

LONGLONG ByteOffset(REFERENCE_TIME time, const AudioFormat &format)
{
    // |time| <= 2^63, the rate and the frame <= 2^31 in size: the frames stay below 2^71 and
    // the exact bytes below 2^102, well within the four limbs.
    const int negatives = (time < 0) + (format.samplesPerSec < 0) + (format.blockAlign < 0);
    const bool negative = negatives % 2 == 1;
    Magnitude value(Abs(time));
    value.MultiplyBy(uint32_t(Abs(format.samplesPerSec)));
    value.DivideBy(uint32_t(kUnitsPerSecond)); // whole frames
    value.MultiplyBy(uint32_t(Abs(format.blockAlign)));
    const uint64_t magnitude = value.Clamped64();
    const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    const uint64_t saturated = magnitude > limit ? limit : magnitude;
    return negative ? LONGLONG(0 - saturated) : LONGLONG(saturated);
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
