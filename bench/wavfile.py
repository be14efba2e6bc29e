#!/usr/bin/env python3
"""The two WAV files chores of bench/run.sh.

    wavfile.py data-offset FILE     prints the offset and the size of FILE's data chunk
    wavfile.py sparse FILE BYTES    makes FILE a 16-bit stereo 44.1 kHz WAV file whose data
                                    chunk is BYTES of silence that take no room on the disk
"""
import struct
import sys


def data_chunk(path):
    with open(path, "rb") as f:
        blob = f.read(1 << 16)
    pos = 12
    while blob[pos:pos + 4] != b"data":
        pos += 8 + struct.unpack_from("<I", blob, pos + 4)[0]
    return pos + 8, struct.unpack_from("<I", blob, pos + 4)[0]


def sparse(path, data_bytes):
    rate, channels, bits = 44100, 2, 16
    block = channels * bits // 8
    header = b"RIFF" + struct.pack("<I", 36 + data_bytes) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * block, block, bits)
    header += b"data" + struct.pack("<I", data_bytes)
    with open(path, "wb") as f:
        f.write(header)
        f.truncate(len(header) + data_bytes)


if __name__ == "__main__":
    if sys.argv[1] == "data-offset":
        print("%d %d" % data_chunk(sys.argv[2]))
    elif sys.argv[1] == "sparse":
        sparse(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)
