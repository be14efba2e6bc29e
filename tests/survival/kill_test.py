#!/usr/bin/env python3
"""A writer killed with SIGKILL at many moments leaves a WAV file that describes its data.

usage: kill_test.py STREAM_CHILD SOXI [MODE | switch | switch-stream-layout | tags]

Each run starts STREAM_CHILD (tests/survival/stream_child.cpp) on a file of its own and kills
it: after a number of its reports (each one a Write that returned), or after a random time.
Every file left behind is then read with Python's wave module and with soxi, and must be a
valid WAV file whose header describes no more than the data present, in whole frames, the
stream's own bytes, and at least the data written more than one header update (one second of
audio) before the kill. MODE 1 runs the child in large-file mode 1: its file has the 80-byte
header with a JUNK chunk, which both readers take as a plain WAV file. "switch" runs it in mode 1
from two seconds below the plain limit (a sparse file) to four seconds past it: each file is
a valid WAV or RF64 file whose header (every size a reader may take) describes no more than
the data present and at least the data of one update before the kill, its last described bytes
the stream's; ffprobe and libsndfile count its frames. "switch-stream-layout" does the same in
header layout 1 with an extensible connection (front left and right): the 116-byte header with
the 40-byte extensible fmt chunk and a fact chunk, whose count must never pass the data's frames.
"tags" runs mode 0 with INFO entries and a bext chunk before the data (a 700-byte header): each
file must also keep them, as ffprobe's format tags (title, artist) and libsndfile's broadcast
info (description, time reference) read them.
"""
import os
import random
import signal
import struct
import subprocess
import sys
import tempfile
import time
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import readers  # noqa: E402  (the readers no one here wrote)

CHANNELS, SAMPLE_BYTES, RATE = 2, 2, 11025
FRAME = CHANNELS * SAMPLE_BYTES
SECOND = RATE * FRAME  # bytes per second: the header's update interval

# Kills after this many reports, and after this many seconds (drawn at random per run).
AFTER_REPORTS = [1, 2, 3, 24, 25, 26, 50, 51, 99, 100, 101, 250, 500, 1000, 2500, 5000]
TIMED_RUNS = 24
LIMIT = 8 << 20  # bytes the child streams before it waits for the kill
# Buffer sizes, each written at once (0) and gathered (1: the writer may hold buffers shorter
# than 64 KiB back and write them together, counting them only then).
BUFFERS = [(1764, 0), (4096 - 4096 % FRAME, 0), (441 * FRAME * 3, 0), (1764, 1), (4096 - 4096 % FRAME, 1),
           (441 * FRAME * 3, 1)]
MODE = 0
START = 0  # bytes the child's counters start at (its file sparse up to them)
PLAIN_LIMIT = 4294967220  # the last whole frame a plain mode-1 file describes
HEADER_LAYOUT = 0
SWITCH_HEADER = 80  # the data's offset in the switch runs: 80, or 116 in header layout 1
# Header layout 1's plain limit: data + 108 within 32 bits, in whole frames.
STREAM_LAYOUT_PLAIN_LIMIT = 4294967184
# The header's length, where its data size lies, and the RIFF size less the data size.
LAYOUTS = {0: (44, 40, 36), 1: (80, 76, 72)}
# With the child's tags: a LIST chunk of 46 bytes (INAM "Killed take", IART "Zelvo") and a bext
# chunk of 610 between the fmt chunk and the data.
TAGS = False
TAGGED_LAYOUT = (700, 696, 692)


def check_tags(path):
    """The problems of the tags a killed writer's file carries, as readers no one here wrote
    read them."""
    problems = []
    try:
        tags = readers.ffprobe_json(path, "-show_entries", "format_tags").get("format", {}).get("tags", {})
        if tags.get("title") != "Killed take" or tags.get("artist") != "Zelvo":
            problems.append(f"ffprobe format tags {tags}")
    except readers.ReaderError as error:
        problems.append(str(error))
    try:
        info = readers.sndfile_info(path, "--broadcast")
    except readers.ReaderError as error:
        problems.append(str(error))
        return problems
    description = readers.sndfile_field(info, "Description") or ""
    reference = (readers.sndfile_field(info, "Time ref") or "").split()
    if description != "Kill test" or not reference or int(reference[0], 16) != 441000:
        problems.append(f"sndfile-info --broadcast: description {description!r}, time reference {reference}")
    return problems


def check(path, reported):
    """The problems of the file a run left; none when it is sound."""
    problems = []
    with open(path, "rb") as f:
        raw = f.read()
    header, data_at, riff_extra = TAGGED_LAYOUT if TAGS else LAYOUTS[MODE]
    present = len(raw) - header
    if present < 0:
        return [f"{len(raw)} bytes: not even a header"]
    riff_size, = struct.unpack_from("<I", raw, 4)
    data_size, = struct.unpack_from("<I", raw, data_at)
    if MODE == 1 and raw[12:16] != b"JUNK":
        problems.append(f"the first chunk is {raw[12:16]!r}, not JUNK")
    if data_size > present:
        problems.append(f"the header says {data_size} data bytes, the file holds {present}")
    if data_size % FRAME:
        problems.append(f"data size {data_size} is not a whole number of {FRAME}-byte frames")
    if riff_size != data_size + riff_extra:
        problems.append(f"RIFF size {riff_size} for data size {data_size}")
    if data_size < reported - SECOND:
        problems.append(f"data size {data_size}, but {reported} bytes were written before the kill")
    try:
        with wave.open(path, "rb") as wav:
            format_found = (wav.getnchannels(), wav.getsampwidth(), wav.getframerate())
            if format_found != (CHANNELS, SAMPLE_BYTES, RATE):
                problems.append(f"wave: format {format_found}")
            frames = wav.getnframes()
            if frames != data_size // FRAME:
                problems.append(f"wave: {frames} frames for data size {data_size}")
            data = wav.readframes(frames)
            if data != bytes(i % 251 for i in range(len(data))):
                problems.append("wave: the samples are not the stream's")
            if len(data) != data_size:
                problems.append(f"wave: read {len(data)} of {data_size} bytes")
    except (wave.Error, EOFError) as error:
        problems.append(f"wave: {error}")
    return problems


def check_switch(path, reported):
    """The problems of a file left during the switch to RF64, read without its sparse part, and
    its form (RIFF or RF64)."""
    problems = []
    with open(path, "rb") as f:
        head = f.read(SWITCH_HEADER)
    if len(head) < SWITCH_HEADER:
        return [f"{len(head)} bytes: not even a header"], "?"
    present = os.path.getsize(path) - SWITCH_HEADER
    form, chunk = head[0:4], head[12:16]
    # The chunks up to the data, walked as a reader walks them.
    chunks, at = {}, 12
    while at + 8 <= len(head) and head[at:at + 4] != b"data":
        chunks[head[at:at + 4]] = (at + 8, struct.unpack_from("<I", head, at + 4)[0])
        at += 8 + chunks[head[at:at + 4]][1]
    if head[8:12] != b"WAVE" or at + 8 != SWITCH_HEADER or struct.unpack_from("<I", head, 16)[0] != 28 or \
            b"fmt " not in chunks:
        return ["the chunks are not in place"], "?"
    riff32, = struct.unpack_from("<I", head, 4)
    data32, = struct.unpack_from("<I", head, at + 4)
    riff64, data64, samples64 = struct.unpack_from("<QQQ", head, 20)
    extra = SWITCH_HEADER - 8
    if HEADER_LAYOUT == 1:
        fmt_at, fmt_size = chunks[b"fmt "]
        tag, = struct.unpack_from("<H", head, fmt_at)
        if fmt_size != 40 or tag != 0xFFFE or struct.unpack_from("<HHI", head, fmt_at + 16) != (22, 16, 3):
            problems.append(f"fmt chunk {head[fmt_at:fmt_at + fmt_size].hex()}, not extensible with mask 3")
        if b"fact" not in chunks:
            problems.append("no fact chunk")
    if form == b"RIFF":
        claims = [data32]
        if chunk not in (b"JUNK", b"ds64"):
            problems.append(f"first chunk {chunk!r}")
        if riff32 != data32 + extra:
            problems.append(f"RIFF size {riff32} for data size {data32}")
    elif form == b"RF64":
        claims = [data64] + ([data32] if data32 != 0xFFFFFFFF else [])
        if chunk != b"ds64" or riff32 != 0xFFFFFFFF:
            problems.append(f"RF64 with chunk {chunk!r} and RIFF size {riff32:#x}")
        if riff64 != data64 + extra or samples64 != data64 // FRAME:
            problems.append(f"ds64 sizes {riff64}, {data64}, {samples64} disagree")
    else:
        return [f"form {form!r}"], "?"
    if b"fact" in chunks:
        count, = struct.unpack_from("<I", head, chunks[b"fact"][0])
        if count * FRAME > min(claims):
            problems.append(f"the fact chunk counts {count} frames of data sizes {claims}")
    for claim in claims:
        if claim > present:
            problems.append(f"the header says {claim} data bytes, the file holds {present}")
        if claim % FRAME:
            problems.append(f"data size {claim} is not whole frames")
        # START bytes are the child's counters, not writes.
        if reported > START and claim < reported - SECOND:
            problems.append(f"data size {claim}, but {reported} bytes were written before the kill")
    if reported == START and max(claims) == 0:
        # Killed before its first Write returned: the header of an empty file (claiming nothing,
        # as checked above), behind which lies at most part of that first write. The readers
        # take a size of 0 as unknown and count whatever follows, so they are not asked.
        return problems, form.decode()
    last = max(claims)
    tail = min(last - START, 1 << 16)
    if tail > 0:
        with open(path, "rb") as f:
            f.seek(SWITCH_HEADER + last - tail)
            if f.read(tail) != bytes((last - tail + i) % 251 for i in range(tail)):
                problems.append("the last described bytes are not the stream's")
    frames = {claim // FRAME for claim in claims}
    try:
        stream = readers.ffprobe_json(path, "-show_streams")["streams"][0]
        if "duration_ts" not in stream:
            problems.append(f"ffprobe: no frame count for header {head.hex()} over {present} data bytes")
        elif int(stream["duration_ts"]) not in frames:
            problems.append(f"ffprobe: {stream['duration_ts']} frames, header {frames}")
    except readers.ReaderError as error:
        problems.append(str(error))
    found = readers.sndfile().frames(path)
    if found not in frames:
        problems.append(f"libsndfile: {found} frames, header {frames}")
    return problems, form.decode()


def run_once(child, path, buffer, after_reports=None, after_seconds=None):
    """Starts the child, kills it; the last data size it reported."""
    size, gathered = buffer
    process = subprocess.Popen([child, path, str(size), str(START + LIMIT), str(MODE), str(START), str(HEADER_LAYOUT),
                                str(gathered), str(int(TAGS))],
                               stdout=subprocess.PIPE, text=True)
    reported = -1
    first = process.stdout.readline()  # the output is open
    if first.strip() != str(START):
        process.kill()
        process.wait()
        raise RuntimeError(f"the child did not open {path}: {first!r}")
    reported = START
    if after_reports is not None:
        for _ in range(after_reports):
            line = process.stdout.readline()
            if not line or line == "end\n":
                break
            reported = int(line)
    else:
        time.sleep(after_seconds)
    process.send_signal(signal.SIGKILL)
    # Reports that were printed before the kill took effect: each was a finished Write.
    for line in process.stdout:
        if line.endswith("\n") and line != "end\n":
            reported = int(line)
    process.wait()
    if process.returncode != -signal.SIGKILL:
        raise RuntimeError(f"the child ended with {process.returncode}, not by the kill")
    return reported


def main(argv):
    global MODE, START, LIMIT, HEADER_LAYOUT, SWITCH_HEADER, TAGS
    child, soxi_tool = argv[1], argv[2]
    switch = len(argv) > 3 and argv[3] in ("switch", "switch-stream-layout")
    TAGS = len(argv) > 3 and argv[3] == "tags"
    MODE = 1 if switch else int(argv[3]) if len(argv) > 3 and not TAGS else 0
    if switch:
        START, LIMIT = PLAIN_LIMIT - 2 * SECOND, 6 * SECOND
    if len(argv) > 3 and argv[3] == "switch-stream-layout":
        HEADER_LAYOUT, SWITCH_HEADER = 1, 116
        START = STREAM_LAYOUT_PLAIN_LIMIT - 2 * SECOND
    rng = random.Random(8)
    runs = [("reports", n) for n in AFTER_REPORTS] + [("seconds", rng.uniform(0, 0.02)) for _ in range(TIMED_RUNS)]
    if switch:
        # The child's six seconds are 150 to 50 reports long: kills all along them, both sides
        # of the switch (after two seconds) and on it.
        runs = [("reports", n) for n in range(1, 160, 3)] + [("seconds", rng.uniform(0, 0.005)) for _ in range(8)]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="zelvo-kill-") as folder:
        for number, (kind, amount) in enumerate(runs):
            buffer = BUFFERS[number % len(BUFFERS)]
            label_buffer = f"{buffer[0]}{' gathered' if buffer[1] else ''}"
            path = os.path.join(folder, f"killed-{number}.wav")
            if kind == "reports":
                reported = run_once(child, path, buffer, after_reports=amount)
            else:
                reported = run_once(child, path, buffer, after_seconds=amount)
            if switch:
                problems, form = check_switch(path, reported)
                size = os.path.getsize(path)
                os.remove(path)  # sparse, but its blocks and name go at once
                verdict = "; ".join(problems) if problems else "sound " + form
                failures += 1 if problems else 0
                print(f"run {number}, buffers of {label_buffer}: {reported} bytes reported, file {size} bytes: {verdict}")
                continue
            problems = check(path, reported)
            if TAGS:
                problems += check_tags(path)
            try:
                header, data_at, _ = TAGGED_LAYOUT if TAGS else LAYOUTS[MODE]
                with open(path, "rb") as f:
                    data_size = struct.unpack_from("<I", f.read(header), data_at)[0]
                found = tuple(readers.soxi_number(path, flag, soxi_tool) for flag in ("-c", "-r", "-s"))
                if found != (CHANNELS, RATE, data_size // FRAME):
                    problems.append(f"soxi: channels, rate, samples {found}")
            except (RuntimeError, struct.error) as error:
                problems.append(str(error))
            label = f"run {number}: killed after {amount:.3f} s" if kind == "seconds" else \
                f"run {number}: killed after {amount} reports"
            size = os.path.getsize(path)
            if problems:
                failures += 1
                print(f"{label}, buffers of {label_buffer}: {reported} bytes reported, file {size} bytes: "
                      + "; ".join(problems))
            else:
                print(f"{label}, buffers of {label_buffer}: {reported} bytes reported, file {size} bytes: sound")
    print(f"{len(runs) - failures} of {len(runs)} killed writers left a sound file")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
