// The stream the tests feed: bytes that tell their own position. The sequence repeats only
// every 251 bytes, so a byte that lands at the wrong place, or goes missing, shows.
#pragma once

#include <cstddef>
#include <vector>

#include <windows.h>

inline constexpr size_t kStreamPeriod = 251;

// The stream's byte at a position.
inline BYTE StreamByte(LONGLONG position) { return static_cast<BYTE>(position % static_cast<LONGLONG>(kStreamPeriod)); }

// count bytes of the stream from a position.
inline std::vector<BYTE> StreamBytes(LONGLONG from, size_t count)
{
    std::vector<BYTE> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = StreamByte(from + static_cast<LONGLONG>(i));
    return bytes;
}
