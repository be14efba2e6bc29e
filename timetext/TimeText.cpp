#include "timetext/TimeText.h"

#include "format/StreamTime.h"

std::string SecondsText(std::int64_t units)
{
    // The magnitude as unsigned: the most negative time has no positive counterpart.
    const bool negative = units < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    const std::uint64_t perSecond = kUnitsPerSecond;
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / perSecond);
    std::string fraction = std::to_string(perSecond + magnitude % perSecond).substr(1); // seven digits
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        text += "." + fraction;
    return text;
}
