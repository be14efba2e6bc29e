#!/usr/bin/env python3
"""The inputs the native tool reads itself, made by writers we did not write (ffmpeg, sox):
WAV with the sizes a writer to a pipe leaves (0xFFFFFFFF), WAVE_FORMAT_EXTENSIBLE, float,
8-bit, RF64 and Wave64. For each, a range in the middle of the input:

- the output's samples are exactly the input's for the range, as ffmpeg reads the input
  (its raw samples copied out) and as Python's wave or soxi read the output;
- the tool reads only the range from the input (its reads of the input, as strace sees
  them, hold the range's bytes and the few bytes of the header);
- libsndfile is not loaded (LD_DEBUG=files);
- the input's tags (ffmpeg's ISFT) come along in the output's header;
- the writes of samples start on pages of the output where whole frames allow it, and the
  tool does not read its output back once the writer has finished it cleanly.

Usage: wave_inputs.py --tool PATH
"""
import argparse
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import end_to_end as e2e  # noqa: E402  (the tags a run carries)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import readers  # noqa: E402  (libsndfile)

ARGS = None
HEADER_ALLOWANCE = 4096  # the header's reads: a few chunk headers and the fmt chunk

# name, file name, maker, ffmpeg's raw format of the samples, channels, bits, rate, float
RATE = 8000
INPUTS = [
    ("pipe-wav", "pipe.wav", "ffmpeg-pipe:pcm_s16le:2", "s16le", 2, 16, RATE, False),
    ("extensible-24", "ext24.wav", "sox:-b 24 -e signed-integer -c 2", "s24le", 2, 24, RATE, False),
    # ffmpeg's float files are extensible with a mask: the output's header is 80 bytes.
    ("float64", "f64.wav", "ffmpeg:pcm_f64le:1:wav", "f64le", 1, 64, RATE, True),
    ("unsigned-8", "u8.wav", "sox:-b 8 -e unsigned-integer -c 1", "u8", 1, 8, RATE, False),
    ("rf64", "rf.wav", "ffmpeg:pcm_s24le:1:rf64", "s24le", 1, 24, RATE, False),
    ("wave64-pcm", "w.w64", "sox:-b 16 -e signed-integer -c 2", "s16le", 2, 16, RATE, False),
    ("wave64-float", "f.w64", "ffmpeg:pcm_f32le:2:w64", "f32le", 2, 32, RATE, True),
]
PAGE = 4096
SECONDS = 4
START, STOP = "2.5", "3.5"  # frames 20000 to 28000


def make(folder, file_name, maker):
    path = os.path.join(folder, file_name)
    kind, _, settings = maker.partition(":")
    if kind == "sox":
        subprocess.run(["sox", "-n", "-r", str(RATE)] + settings.split() + [path, "synth", str(SECONDS), "sine", "300",
                                                                        "gain", "-3"], check=True)
        return path
    codec, channels, *container = settings.split(":")
    source = ["-f", "lavfi", "-i", "sine=frequency=300:sample_rate=%d:duration=%d" % (RATE, SECONDS),
              "-ac", channels, "-c:a", codec]
    if kind == "ffmpeg-pipe":
        # A WAV written to a pipe: its RIFF and data sizes stay 0xFFFFFFFF.
        wav = subprocess.run(["ffmpeg", "-v", "error"] + source + ["-f", "wav", "-"], check=True,
                             stdout=subprocess.PIPE).stdout
        with open(path, "wb") as f:
            f.write(wav)
        return path
    extra = {"wav": ["-f", "wav"], "rf64": ["-f", "wav", "-rf64", "always"], "w64": ["-f", "w64"]}[container[0]]
    subprocess.run(["ffmpeg", "-v", "error", "-y"] + source + extra + [path], check=True)
    return path


def samples_by_ffmpeg(path, raw_format):
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-c:a", "copy", "-f", raw_format, "-"], check=True,
                          stdout=subprocess.PIPE).stdout


def data_of(path):
    """The fmt fields, the data bytes of the output and their offset, by walking its chunks."""
    with open(path, "rb") as f:
        blob = f.read()
    pos, fmt, data, offset = 12, None, None, None
    while pos + 8 <= len(blob):
        name, size = blob[pos:pos + 4], struct.unpack_from("<I", blob, pos + 4)[0]
        if name == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", blob, pos + 8)
        elif name == b"data":
            data, offset = blob[pos + 8:pos + 8 + size], pos + 8
        pos += 8 + size + (size & 1)
    return fmt, data, offset


def traced_calls(log, path, calls):
    """The traced tool's calls (name, result, offset) among `calls` on descriptors that an
    openat of the path returned, each until it is closed, in order; the offset is a positional
    call's (pread64, pwrite64), None for the others."""
    descriptors = set()
    found = []
    for line in log.splitlines():
        line = re.sub(r"^\d+\s+", "", line)  # the pid strace -f puts in front
        opened = re.match(r'openat\(.*"(.*)", .*\)\s+=\s+(\d+)$', line)
        if opened and opened.group(1) == path:
            descriptors.add(int(opened.group(2)))
            continue
        closed = re.match(r"close\((\d+)\)", line)
        if closed:
            descriptors.discard(int(closed.group(1)))
            continue
        call = re.match(r"(\w+)\((\d+), .*?(?:, (\d+))?\)\s+=\s+(\d+)$", line)
        if call and call.group(1) in calls and int(call.group(2)) in descriptors:
            positional = call.group(1).startswith("p")
            found.append((call.group(1), int(call.group(4)), int(call.group(3)) if positional else None))
    return found


def sample_write_offsets(calls, header):
    """The output offsets at which the writes of samples start: the writes after the first
    header and before the header is written again (at its offset, or after a seek)."""
    offsets = []
    position = 0
    for name, result, at in calls:
        if name == "lseek":
            break
        start = position if at is None else at
        if start < header and offsets:
            break
        if start >= header:
            offsets.append(start)
        if at is None:
            position += result
    return offsets


class WaveInputs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="zelvo-wave-inputs-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_inputs(self):
        for name, file_name, maker, raw_format, channels, bits, rate, is_float in INPUTS:
            with self.subTest(input=name):
                source = make(self.folder, file_name, maker)
                align = channels * bits // 8
                samples = samples_by_ffmpeg(source, raw_format)
                self.assertEqual(SECONDS * rate * align, len(samples))
                expected = samples[int(float(START) * rate) * align:int(float(STOP) * rate) * align]

                output = os.path.join(self.folder, name + ".out.wav")
                trace = os.path.join(self.folder, name + ".strace")
                env = dict(os.environ, LD_DEBUG="files")
                # LeakSanitizer cannot run under ptrace (an AddressSanitizer build fails at its exit).
                env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
                result = subprocess.run(["strace", "-f", "-qq", "-s", "0", "-o", trace, "-e",
                                         "trace=openat,read,pread64,write,pwrite64,lseek,close", ARGS.tool, "--quiet", "--start", START,
                                         "--stop", STOP, source, output], capture_output=True, text=True, env=env)
                self.assertEqual(0, result.returncode, result.stderr[-2000:])

                fmt, data, header = data_of(output)
                self.assertEqual((channels, rate, align, bits), (fmt[1], fmt[2], fmt[4], fmt[5]))
                self.assertEqual(len(expected), len(data))
                self.assertTrue(expected == data, "the output's samples differ from the input's")
                # Integers up to 16 bits without a speaker mask (none of these inputs has one)
                # keep the canonical header; 24 bits and float get the stream's own: extensible
                # (an input's mask, as ffmpeg gives its float files, kept), or float's 18-byte
                # fmt chunk, each with a fact chunk. The input's tags (ffmpeg's ISFT) follow it.
                tags = e2e.carried_tags(source)
                self.assertEqual(readers.sndfile().strings(output), tags)
                self.assertEqual(header, {1: 44, 3: 58, 0xFFFE: 80}[fmt[0]] + e2e.info_list_bytes(tags))
                self.assertEqual(fmt[0] == 1, bits <= 16 and not is_float, "the plain PCM tag")
                if fmt[0] == 1:  # Python 3.11's wave reads the plain PCM tag only
                    with wave.open(output) as reader:
                        self.assertEqual(len(expected) // align, reader.getnframes())
                        self.assertTrue(reader.readframes(reader.getnframes()) == expected)
                else:
                    soxi = subprocess.run(["soxi", "-s", output], capture_output=True, text=True, check=True)
                    self.assertEqual(len(expected) // align, int(soxi.stdout))

                with open(trace) as f:
                    log = f.read()
                read = sum(result for _, result, _ in traced_calls(log, source, ("read", "pread64")))
                self.assertGreaterEqual(read, len(expected))
                self.assertLessEqual(read, len(expected) + HEADER_ALLOWANCE,
                                     "the tool read more of the input than the range")
                self.assertIsNone(re.search(r"file=\S*libsndfile", result.stderr), "libsndfile was loaded")
                self.assertNotRegex(log, r'openat\(.*"%s", O_RDONLY' % re.escape(output), "the output was read back")
                offsets = sample_write_offsets(traced_calls(log, output, ("write", "pwrite64", "lseek")), header)
                self.assertEqual(header, offsets[0])
                # Every write of samples but the first starts on a page of the output, wherever
                # whole frames can bring the output from its header to one.
                aligned = header % math.gcd(align, PAGE) == 0
                self.assertEqual(aligned, len(offsets) > 1 and all(o % PAGE == 0 for o in offsets[1:]), offsets)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
