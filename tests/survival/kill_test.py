#!/usr/bin/env python3
"""A writer killed with SIGKILL at many moments leaves a WAV file that describes its data.

usage: kill_test.py STREAM_CHILD SOXI

Each run starts STREAM_CHILD (tests/survival/stream_child.cpp) on a file of its own and kills
it: after a number of its reports (each one a Write that returned), or after a random time.
Every file left behind is then read with Python's wave module and with soxi, and must be a
valid WAV file whose header describes no more than the data present, in whole frames, the
stream's own bytes, and at least the data written more than one header update (one second of
audio) before the kill.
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

CHANNELS, SAMPLE_BYTES, RATE = 2, 2, 11025
FRAME = CHANNELS * SAMPLE_BYTES
SECOND = RATE * FRAME  # bytes per second: the header's update interval

# Kills after this many reports, and after this many seconds (drawn at random per run).
AFTER_REPORTS = [1, 2, 3, 24, 25, 26, 50, 51, 99, 100, 101, 250, 500, 1000, 2500, 5000]
TIMED_RUNS = 24
LIMIT = 8 << 20  # bytes the child streams before it waits for the kill
BUFFERS = [1764, 4096 - 4096 % FRAME, 441 * FRAME * 3]


def check(path, reported):
    """The problems of the file a run left; none when it is sound."""
    problems = []
    with open(path, "rb") as f:
        raw = f.read()
    present = len(raw) - 44
    if present < 0:
        return [f"{len(raw)} bytes: not even a header"]
    riff_size, = struct.unpack_from("<I", raw, 4)
    data_size, = struct.unpack_from("<I", raw, 40)
    if data_size > present:
        problems.append(f"the header says {data_size} data bytes, the file holds {present}")
    if data_size % FRAME:
        problems.append(f"data size {data_size} is not a whole number of {FRAME}-byte frames")
    if riff_size != data_size + 36:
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


def soxi(tool, path, option):
    done = subprocess.run([tool, option, path], capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"soxi {option}: {done.stderr.strip()}")
    return int(done.stdout.split()[0])


def run_once(child, path, buffer, after_reports=None, after_seconds=None):
    """Starts the child, kills it; the last data size it reported."""
    process = subprocess.Popen([child, path, str(buffer), str(LIMIT)], stdout=subprocess.PIPE, text=True)
    reported = -1
    first = process.stdout.readline()  # the output is open
    if first.strip() != "0":
        process.kill()
        process.wait()
        raise RuntimeError(f"the child did not open {path}: {first!r}")
    reported = 0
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
    child, soxi_tool = argv[1], argv[2]
    rng = random.Random(8)
    runs = [("reports", n) for n in AFTER_REPORTS] + [("seconds", rng.uniform(0, 0.02)) for _ in range(TIMED_RUNS)]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="zelvo-kill-") as folder:
        for number, (kind, amount) in enumerate(runs):
            buffer = BUFFERS[number % len(BUFFERS)]
            path = os.path.join(folder, f"killed-{number}.wav")
            if kind == "reports":
                reported = run_once(child, path, buffer, after_reports=amount)
            else:
                reported = run_once(child, path, buffer, after_seconds=amount)
            problems = check(path, reported)
            try:
                data_size = struct.unpack_from("<I", open(path, "rb").read(44), 40)[0]
                found = (soxi(soxi_tool, path, "-c"), soxi(soxi_tool, path, "-r"), soxi(soxi_tool, path, "-s"))
                if found != (CHANNELS, RATE, data_size // FRAME):
                    problems.append(f"soxi: channels, rate, samples {found}")
            except (RuntimeError, struct.error) as error:
                problems.append(str(error))
            label = f"run {number}: killed after {amount:.3f} s" if kind == "seconds" else \
                f"run {number}: killed after {amount} reports"
            size = os.path.getsize(path)
            if problems:
                failures += 1
                print(f"{label}, buffers of {buffer}: {reported} bytes reported, file {size} bytes: "
                      + "; ".join(problems))
            else:
                print(f"{label}, buffers of {buffer}: {reported} bytes reported, file {size} bytes: sound")
    print(f"{len(runs) - failures} of {len(runs)} killed writers left a sound file")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
