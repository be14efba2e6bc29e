#!/usr/bin/env python3
"""Checks with Python's wave module that OUTPUT holds exactly frames FROM..TO of INPUT:
the same channels, sample width and rate, and the same sample bytes.
Usage: check_trim.py INPUT OUTPUT FROM TO"""
import sys
import wave


def main():
    source_path, output_path, first, last = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    with wave.open(source_path, "rb") as source, wave.open(output_path, "rb") as output:
        expected = (source.getnchannels(), source.getsampwidth(), source.getframerate())
        found = (output.getnchannels(), output.getsampwidth(), output.getframerate())
        if found != expected:
            sys.exit(f"{output_path}: format {found}, expected {expected}")
        if output.getnframes() != last - first:
            sys.exit(f"{output_path}: {output.getnframes()} frames, expected {last - first}")
        source.setpos(first)
        if output.readframes(last - first) != source.readframes(last - first):
            sys.exit(f"{output_path}: the samples differ from frames {first}..{last} of {source_path}")
    print(f"{output_path}: frames {first}..{last} of {source_path}, exact")


if __name__ == "__main__":
    main()
