#!/usr/bin/env python3
"""Reads a tagged WAV file's tags with readers no one here wrote.

usage: check_tags.py FILE FRAMES

ffprobe's format tags must hold the title "Café take" and the artist "Zelvo Sa" (LIST/INFO, as
UTF-8) and the bext chunk's description "Reader check" and time reference 4886718345;
sndfile-info --broadcast the description, the originator, the time reference and the coding
history; ffprobe and soxi count FRAMES sample frames (sox shows no WAV tags, but reads the file
past them); Python's wave reads the frames of a PCM file.
"""
import os
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import readers  # noqa: E402  (the readers no one here wrote)

REFERENCE = 0x123456789


def main(path, frames):
    problems = []
    try:
        found = readers.ffprobe_json(path, "-show_entries", "format_tags:stream=duration_ts")
    except readers.ReaderError as error:
        problems.append(str(error))
        found = {}
    tags = found.get("format", {}).get("tags", {})
    wanted = {"title": "Caf\u00e9 take", "artist": "Zelvo Sa", "comment": "Reader check",
              "time_reference": str(REFERENCE)}
    for key, value in wanted.items():
        if tags.get(key) != value:
            problems.append(f"ffprobe: {key} {tags.get(key)!r}, expected {value!r}")
    streams = found.get("streams", [{}])
    if streams[0].get("duration_ts") != frames:
        problems.append(f"ffprobe: {streams}")
    try:
        info = readers.sndfile_info(path, "--broadcast")
    except readers.ReaderError as error:
        problems.append(str(error))
        info = ""
    def field(name):
        return readers.sndfile_field(info, name) or ""
    reference = field("Time ref").split()
    if field("Description") != "Reader check" or field("Originator") != "Zelvo" or \
            not reference or int(reference[0], 16) != REFERENCE or \
            not field("Coding history").startswith("A=PCM,F=8000,W=8,M=mono"):
        problems.append(f"sndfile-info --broadcast: {info}")
    try:
        samples = readers.soxi(path, "-s")
        if samples != str(frames):
            problems.append(f"soxi -s: {samples}")
    except readers.ReaderError as error:
        problems.append(str(error))
    try:
        with wave.open(path, "rb") as wav:
            if wav.getnframes() != frames:
                problems.append(f"wave: {wav.getnframes()} frames")
    except wave.Error as error:
        if "unknown format: 3" not in str(error):  # float, which wave does not read
            problems.append(f"wave: {error}")
    for problem in problems:
        print(f"{path}: {problem}")
    if not problems:
        print(f"{path}: tags, broadcast info and {frames} frames read")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], int(sys.argv[2])))
