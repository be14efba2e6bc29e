#!/usr/bin/env python3
"""Reads a WAV file with Python's own wave module and checks its format and its samples.

usage: check_wave.py FILE CHANNELS SAMPLE_BYTES RATE FRAMES FIRST_STREAM_BYTE

The test writer fills its stream with the byte (position % 251) at each position, so the
data of a trimmed file must be that sequence from the range's first byte on.
"""
import sys
import wave


def main(argv):
    path = argv[1]
    channels, sample_bytes, rate, frames, first = (int(value) for value in argv[2:7])
    with wave.open(path, "rb") as wav:
        found = (wav.getnchannels(), wav.getsampwidth(), wav.getframerate(), wav.getnframes())
        expected = (channels, sample_bytes, rate, frames)
        if found != expected:
            print(f"{path}: channels, sample bytes, rate, frames are {found}, expected {expected}")
            return 1
        data = wav.readframes(frames)
    pattern = bytes((first + i) % 251 for i in range(frames * channels * sample_bytes))
    if data != pattern:
        print(f"{path}: the {len(data)} data bytes are not the {len(pattern)} bytes written")
        return 1
    print(f"{path}: {found} and the samples as written")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
