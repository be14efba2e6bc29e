#!/usr/bin/env python3
"""End-to-end runs of the wavwriter tool, its outputs checked by readers we did not write.

Each case makes an input (Python's wave module, a WAV writer of the test's own, or sox),
runs the tool with a range, and computes the expected data independently of the system: the
slice of the input's data chunk that the range selects, from the time texts read as exact
fractions. The output is then read by Python's wave (integer PCM), soxi, ffprobe and
libsndfile (through ctypes), each checking the format fields, the frame count and, where the
reader can, the data bytes.

Usage: end_to_end.py --tool PATH --version VERSION [--devices FOLDER] [--runner SCRIPT] [--target native|windows]
With --target windows the tool runs through the runner (Wine) and paths are given as Z:.
The devices the tool is aimed at are the nodes FOLDER/full.wav and FOLDER/null.wav that
tests/core/device_nodes.sh makes (as root), never the system's own; without them the rows
that need them say so and skip.
"""
import errno
import math
import os
import random
import resource
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import readers  # noqa: E402  (the readers no one here wrote, the tool on its target)

ARGS = None
TOOL = None  # readers.Tool, the tool under test

# ---------------------------------------------------------------------------------------
# Inputs


def random_bytes(seed, count):
    return random.Random(seed).randbytes(count)


def write_wav(path, tag, channels, rate, bits, data, extra_chunk=False):
    """A canonical WAV file (tag 1 PCM or 3 float), optionally with a LIST chunk before the
    data, so that a reader must find the data chunk rather than assume offset 44."""
    align = channels * bits // 8
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)
    chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt
    if extra_chunk:
        info = b"INFOISFT" + struct.pack("<I", 6) + b"tests\0"
        chunks += b"LIST" + struct.pack("<I", len(info)) + info
    chunks += b"data" + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks)


def chunks_of(path):
    """Every chunk of a WAV file by name (the body of the first of each name), and the offset
    of the data chunk's body."""
    with open(path, "rb") as f:
        blob = f.read()
    assert blob[:4] == b"RIFF" and blob[8:12] == b"WAVE", path
    pos, chunks, data_at = 12, {}, None
    while pos + 8 <= len(blob):
        name, size = blob[pos:pos + 4], struct.unpack_from("<I", blob, pos + 4)[0]
        chunks.setdefault(name, blob[pos + 8:pos + 8 + size])
        if name == b"data":
            data_at = pos + 8
        pos += 8 + size + (size & 1)
    return chunks, data_at


# The INFO id the tool gives each of libsndfile's strings (tool/README.md, "Tags").
INFO_IDS = {"title": "INAM", "artist": "IART", "comment": "ICMT", "date": "ICRD", "album": "IPRD",
            "software": "ISFT", "copyright": "ICOP", "genre": "IGNR", "tracknumber": "ITRK"}


def carried_tags(source):
    """The tags a run carries of an input, as libsndfile reads its strings: {name: text}."""
    return {name: text for name, text in readers.sndfile().strings(source).items() if name in INFO_IDS}


def info_list_bytes(tags):
    """The length of the LIST chunk of INFO entries of these texts (each with its NUL, padded)."""
    if not tags:
        return 0
    return 12 + sum(8 + len(text.encode()) + 1 + (len(text.encode()) + 1) % 2 for text in tags.values())


def own_header(bits, is_float, channels, mask):
    """What the header of the stream's own format (the tool's --layout auto) holds for an
    input: "extensible", "float" (an 18-byte fmt chunk and a fact chunk) or None (the
    canonical header, as with --layout canonical)."""
    if channels > 2 or (not is_float and bits > 16) or mask:
        return "extensible"
    return "float" if is_float else None


def read_chunks(path):
    """The fmt fields and the data bytes of a WAV file, by walking its chunks."""
    with open(path, "rb") as f:
        blob = f.read()
    assert blob[:4] == b"RIFF" and blob[8:12] == b"WAVE", path
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(blob):
        name, size = blob[pos:pos + 4], struct.unpack_from("<I", blob, pos + 4)[0]
        body = blob[pos + 8:pos + 8 + size]
        if name == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
        elif name == b"data":
            data = body
        pos += 8 + size + (size & 1)
    return fmt, data, blob


# ---------------------------------------------------------------------------------------
# The range, computed independently: a time text as an exact fraction of seconds.


def frame_of(text, rate):
    if text.endswith("s"):
        return int(text[:-1])
    seconds = Fraction(0)
    for field in text.split(":"):
        seconds = seconds * 60 + Fraction(field)
    return math.floor(seconds * rate)


def expected_slice(data, align, rate, start, stop):
    first = frame_of(start, rate) if start else 0
    end = frame_of(stop, rate) if stop else len(data) // align
    return data[first * align:min(end, len(data) // align) * align]


# ---------------------------------------------------------------------------------------
# Running the tool


def device_node(test, name):
    """The device node `name` (full.wav: writes fail as on a full disk; null.wav: takes every
    byte) in the folder of --devices, and its device number; the test skips where there is none."""
    if not ARGS.devices:
        test.skipTest("--devices names the folder of the device nodes (ctest makes them around tool.end-to-end)")
    if not os.path.isdir(ARGS.devices):
        test.skipTest("no device nodes in %s: mknod needs root" % ARGS.devices)
    path = os.path.join(ARGS.devices, name)
    status = os.lstat(path)
    test.assertTrue(stat.S_ISCHR(status.st_mode), path + " is a device node")
    return path, status.st_rdev


def assert_device_stays(test, path, device):
    """The node is still there, the same device: the tool never removes or replaces a device."""
    test.assertTrue(os.path.lexists(path), path + " was removed")
    status = os.lstat(path)
    test.assertTrue(stat.S_ISCHR(status.st_mode), path + " is no longer a device node")
    test.assertEqual(status.st_rdev, device)


def target_path(folder, *names):
    """A file of the folder, as the tool on the target names it."""
    return TOOL.on_target(os.path.join(folder, *names))


def run_tool(arguments, stdout_file=None, limit_file_size=None, cwd=None):
    def limit():
        # A file-size limit makes writes fail part way, as a full disk does.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit_file_size, limit_file_size))

    return TOOL.run(arguments, stdout=stdout_file if stdout_file else subprocess.PIPE,
                    preexec_fn=limit if limit_file_size else None, cwd=cwd)


# ---------------------------------------------------------------------------------------
# Readers we did not write (tests/support/readers.py)


FFPROBE_CODECS = {(8, False): "pcm_u8", (16, False): "pcm_s16le", (24, False): "pcm_s24le",
                  (32, False): "pcm_s32le", (32, True): "pcm_f32le"}


# ---------------------------------------------------------------------------------------
# The cases

# name, bits, float, channels, rate, seconds of input, --start, --stop, how the input is
# made ("wave": Python's wave module, "own": the test's writer with a LIST chunk, "sox":
# sox's WAVE_FORMAT_EXTENSIBLE). Every case runs on both targets.
CASES = [
    ("u8-mono-8k-whole", 8, False, 1, 8000, 1.0, None, None, "wave"),
    ("s16-stereo-44k-at-start", 16, False, 2, 44100, 1.0, None, "0.25", "wave"),
    ("s24-3ch-96k-middle", 24, False, 3, 96000, 1.0, "0.25", "0.7500001", "sox"),
    ("s32-6ch-192k-past-end", 32, False, 6, 192000, 0.5, "0.3", "10", "wave"),
    ("f32-stereo-48k-sample-counts", 32, True, 2, 48000, 1.0, "12000s", "36001s", "own"),
    ("s16-mono-22k-clock-time", 16, False, 1, 22050, 1.0, "0:00.1", "0:00:00.35", "own"),
    ("s24-stereo-11k-start-only", 24, False, 2, 11025, 1.0, "0.9", None, "wave"),
]


def make_input(folder, case):
    name, bits, is_float, channels, rate, seconds, _, _, maker = case
    path = os.path.join(folder, name + ".in.wav")
    frames = int(rate * seconds)
    align = channels * bits // 8
    if maker == "sox":
        subprocess.run(["sox", "-V1", "-D", "-n", "-r", str(rate), "-c", str(channels), "-b", str(bits), path,
                        "synth", str(seconds), "whitenoise"], check=True)
    else:
        data = random_bytes(name, frames * align)
        if maker == "wave":
            with wave.open(path, "wb") as w:
                w.setnchannels(channels)
                w.setsampwidth(bits // 8)
                w.setframerate(rate)
                w.writeframes(data)
        else:
            write_wav(path, 3 if is_float else 1, channels, rate, bits, data, extra_chunk=True)
    return path


class ToolOutputs(unittest.TestCase):
    """WAV and raw outputs, read back by independent readers."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="wavwriter-e2e-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def check_wav(self, output, bits, is_float, channels, rate, expected, layout="auto", mask=0, valid=None,
                  source=None):
        """The output against the input's format, in the header the tool's --layout gives it:
        canonical (44 bytes, the plain tag), or for --layout auto the stream's own format when
        the input has something the plain tags lose; with the input's tags (those of source,
        as libsndfile reads them) in a LIST chunk before the data."""
        chunks, data_at = chunks_of(output)
        fmt, data, blob = read_chunks(output)
        align = channels * bits // 8
        tag = 3 if is_float else 1
        own = own_header(bits, is_float, channels, mask) if layout == "auto" else None
        frames = len(expected) // align
        if own == "extensible":
            self.assertEqual(fmt, (0xFFFE, channels, rate, rate * align, align, bits))
            self.assertEqual(struct.unpack_from("<HHIH", chunks[b"fmt "], 16),
                             (22, valid or bits, mask, tag), "cbSize, valid bits, mask, sub-format")
        else:
            self.assertEqual(fmt, (tag, channels, rate, rate * align, align, bits))
            self.assertEqual(len(chunks[b"fmt "]), 18 if own == "float" else 16)
        if own:
            self.assertEqual(struct.unpack("<I", chunks[b"fact"]), (frames,), "the fact chunk counts the frames")
        else:
            self.assertNotIn(b"fact", chunks)
        tags = carried_tags(source) if source else {}
        self.assertEqual(readers.sndfile().strings(output), tags, "the input's tags, as libsndfile reads them")
        header = {None: 44, "float": 58, "extensible": 80}[own] + info_list_bytes(tags)
        self.assertEqual(data_at, header)
        self.assertEqual(len(blob), header + len(expected) + len(expected) % 2,
                         "the header, the data, the pad byte of odd data, nothing else")
        self.assertEqual(data, expected)

        if not own and not is_float:  # Python 3.11's wave reads plain integer PCM only
            with wave.open(output, "rb") as w:
                self.assertEqual((w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()),
                                 (channels, bits // 8, rate, frames))
                self.assertEqual(w.readframes(frames), expected)

        if valid is None:  # sox reads no samples of fewer valid bits than their container
            info = readers.soxi_fields(output)
            self.assertEqual((int(info["channels"]), int(info["rate"]), int(info["bits"]), int(info["samples"])),
                             (channels, rate, bits, frames))
            self.assertIn("Floating Point" if is_float else "Integer", info["encoding"])

        stream, _ = readers.ffprobe(output)
        self.assertEqual((stream["codec_name"], stream["channels"], int(stream["sample_rate"])),
                         (FFPROBE_CODECS[(bits, is_float)], channels, rate))
        self.assertEqual(int(stream["duration_ts"]), frames)

        info, raw = readers.sndfile().read(output, block_align=align)
        container = readers.Sndfile.FORMAT_WAVEX if own == "extensible" else readers.Sndfile.FORMAT_WAV
        self.assertEqual((info.channels, info.samplerate, info.frames, info.format),
                         (channels, rate, frames, container | readers.Sndfile.SUBTYPES[(bits, is_float)]))
        self.assertEqual(raw, expected)
        return header

    def test_wav_outputs(self):
        for case in CASES:
            name, bits, is_float, channels, rate, _, start, stop, _ = case
            with self.subTest(case=name):
                source = make_input(self.folder, case)
                _, data, _ = read_chunks(source)
                expected = expected_slice(data, channels * bits // 8, rate, start, stop)
                output = os.path.join(self.folder, name + ".wav")
                arguments = (["--start", start] if start else []) + (["--stop", stop] if stop else [])
                for layout in ("auto", "canonical"):
                    with self.subTest(layout=layout):
                        result = run_tool(arguments + ["--layout", layout, TOOL.on_target(source), TOOL.on_target(output)])
                        self.assertEqual(result.returncode, 0, result.stderr)
                        header = self.check_wav(output, bits, is_float, channels, rate, expected, layout,
                                                source=source)
                        # The summary names the output and its size.
                        self.assertIn(str(header + len(expected) + len(expected) % 2) + " bytes",
                                      result.stderr.decode())

    def test_raw_to_file_and_to_stdout(self):
        case = CASES[2]
        name, bits, _, channels, rate = case[:5]
        source = make_input(self.folder, case)
        _, data, _ = read_chunks(source)
        expected = expected_slice(data, channels * bits // 8, rate, "0.1", "0.6")
        output = os.path.join(self.folder, name + ".raw")
        result = run_tool(["--raw", "--start", "0.1", "--stop", "0.6", TOOL.on_target(source), TOOL.on_target(output)])
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(output, "rb") as f:
            self.assertEqual(f.read(), expected)

        result = run_tool(["--raw", "--quiet", "--start", "0.1", "--stop", "0.6", TOOL.on_target(source), "-"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, expected)
        self.assertEqual(result.stderr, b"", "--quiet prints nothing on success")

        # A single frame of one byte is an output too.
        source = make_input(self.folder, CASES[0])
        _, data, _ = read_chunks(source)
        result = run_tool(["--raw", "--start", "100s", "--stop", "101s", TOOL.on_target(source), TOOL.on_target(output)])
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(output, "rb") as f:
            self.assertEqual(f.read(), data[100:101])

    def test_odd_length_wavs_from_sox_and_ffmpeg(self):
        # Data of odd length, followed by the format's pad byte, as sox and ffmpeg write it:
        # every byte reaches the output, the whole input and a range of it.
        def sox(rate, bits, frames, signal):
            return ["sox", "-V1", "-D", "-n", "-r", str(rate), "-c", "1", "-b", str(bits), "{}", "synth",
                    "%ds" % frames, signal]

        def ffmpeg(rate, codec, frames):
            return ["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=%d" % rate,
                    "-af", "atrim=end_sample=%d" % frames, "-c:a", codec, "{}"]

        for name, command, bits, rate in [
            ("sox-u8-mono", sox(8000, 8, 1001, "sine"), 8, 8000),
            ("sox-s24-mono", sox(44100, 24, 22051, "whitenoise"), 24, 44100),
            ("ffmpeg-u8-mono", ffmpeg(8000, "pcm_u8", 2401), 8, 8000),
            ("ffmpeg-s24-mono", ffmpeg(48000, "pcm_s24le", 4801), 24, 48000),
        ]:
            with self.subTest(name):
                source = os.path.join(self.folder, name + ".in.wav")
                subprocess.run([part.replace("{}", source) for part in command], check=True)
                fmt, data, _ = read_chunks(source)
                self.assertEqual(len(data) % 2, 1, "the input's data is of odd length")
                # Written extensible (24-bit), with the speaker mask of mono, which the output keeps.
                mask = struct.unpack_from("<I", chunks_of(source)[0][b"fmt "], 20)[0] if fmt[0] == 0xFFFE else 0
                for start in (None, "0.01"):
                    with self.subTest(start=start):
                        output = os.path.join(self.folder, "%s-%s.wav" % (name, start))
                        result = run_tool((["--start", start] if start else []) + [TOOL.on_target(source), TOOL.on_target(output)])
                        self.assertEqual(result.returncode, 0, result.stderr)
                        expected = expected_slice(data, bits // 8, rate, start, None)
                        self.check_wav(output, bits, False, 1, rate, expected, mask=mask, source=source)

    def test_a_100_mib_input_streams_whole(self):
        # The input the benchmarks time (bench/README.md): all of it reaches the output, in
        # order.
        data = random_bytes("hundred", 100 << 20)
        source = os.path.join(self.folder, "hundred.in.wav")
        write_wav(source, 1, 2, 44100, 16, data)
        output = os.path.join(self.folder, "hundred.wav")
        result = run_tool(["--quiet", TOOL.on_target(source), TOOL.on_target(output)])
        self.assertEqual(result.returncode, 0, result.stderr)
        fmt, written, blob = read_chunks(output)
        self.assertEqual((fmt, len(blob)), ((1, 2, 44100, 44100 * 4, 4, 16), 44 + len(data)))
        self.assertTrue(written == data, "the output's data is the input's")
        self.assertEqual(int(readers.soxi_fields(output)["samples"]), len(data) // 4)
        os.remove(source)
        os.remove(output)

    def test_flac_inputs_are_decoded_at_their_own_resolution(self):
        if ARGS.target == "windows":
            self.skipTest("libsndfile reads the non-WAV inputs natively")
        for bits, channels, rate in [(16, 2, 44100), (24, 1, 96000)]:
            with self.subTest(bits=bits):
                noise = os.path.join(self.folder, "flac-%d.src.wav" % bits)
                flac = os.path.join(self.folder, "flac-%d.flac" % bits)
                decoded = os.path.join(self.folder, "flac-%d.sox.wav" % bits)
                subprocess.run(["sox", "-V1", "-D", "-n", "-r", str(rate), "-c", str(channels), "-b", str(bits), noise,
                                "synth", "1", "whitenoise"], check=True)
                subprocess.run(["sox", noise, flac], check=True)
                # sox decodes the FLAC on its own; its samples are what the tool must store.
                subprocess.run(["sox", flac, "-e", "signed-integer", "-b", str(bits), decoded], check=True)
                _, data, _ = read_chunks(decoded)
                expected = expected_slice(data, channels * bits // 8, rate, "0.2", "0.8")
                output = os.path.join(self.folder, "flac-%d.wav" % bits)
                result = run_tool(["--start", "0.2", "--stop", "0.8", flac, output])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.check_wav(output, bits, False, channels, rate, expected, source=flac)


def write_extensible_wav(path, channels, rate, bits, valid, mask, data):
    """A WAVE_FORMAT_EXTENSIBLE PCM file (valid bits in their container, a speaker mask)."""
    align = channels * bits // 8
    fmt = struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, rate * align, align, bits, 22, valid, mask)
    fmt += struct.pack("<IHH", 1, 0, 0x10) + bytes([0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
    chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt
    chunks += b"data" + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks)


def downmix_levels(path):
    """ffmpeg's stereo downmix of a file: the RMS level of its left and right channel, in dB."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-ac", "2", "-f", "s16le", "-"], capture_output=True,
                         check=True).stdout
    samples = struct.unpack("<%dh" % (len(raw) // 2), raw)
    def level(channel):
        rms = math.sqrt(sum(x * x for x in channel) / max(len(channel), 1))
        return 20 * math.log10(max(rms, 1e-9) / 32768)
    return level(samples[0::2]), level(samples[1::2])


class ToolLayouts(unittest.TestCase):
    """--layout and --sync: the header of the input's own format, and durable writing."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="wavwriter-layout-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def test_plain_16_bit_stereo_stays_byte_for_byte_canonical(self):
        source = self.path("plain.in.wav")
        data = random_bytes("plain", 4 * 11025)
        with wave.open(source, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(44100)
            w.writeframes(data)
        outputs = {}
        for layout in ("auto", "canonical"):
            outputs[layout] = self.path("plain-%s.wav" % layout)
            result = run_tool(["--layout", layout, TOOL.on_target(source), TOOL.on_target(outputs[layout])])
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertNotIn("extensible", result.stderr.decode())
        with open(source, "rb") as f, open(outputs["auto"], "rb") as g, open(outputs["canonical"], "rb") as h:
            written = f.read()
            self.assertEqual(g.read(), written, "the default writes the canonical file, as Python's wave does")
            self.assertEqual(h.read(), written)

    def test_a_side_left_tone_stays_on_the_left_of_a_downmix(self):
        # Quad with side channels (mask 0x603), a 1 kHz tone on the side-left channel only.
        rate, frames = 48000, 48000
        tone = [round(8192 * math.sin(2 * math.pi * 1000 * n / rate)) for n in range(frames)]
        data = b"".join(struct.pack("<4h", 0, 0, sample, 0) for sample in tone)
        source = self.path("quad-side.in.wav")
        write_extensible_wav(source, 4, rate, 16, 16, 0x603, data)
        levels = {}
        for layout in ("auto", "canonical"):
            output = self.path("quad-side-%s.wav" % layout)
            result = run_tool(["--layout", layout, TOOL.on_target(source), TOOL.on_target(output)])
            self.assertEqual(result.returncode, 0, result.stderr)
            self.check_layout(output, layout, mask=0x603)
            levels[layout] = downmix_levels(output)
            if layout == "auto":
                self.assertIn("extensible, mask 0x603", result.stderr.decode())
        left, right = levels["auto"]
        self.assertGreater(left, -30, levels)
        self.assertLess(right, -80, "the side-left tone reaches the right channel: %s" % levels)
        self.assertLess(abs(levels["canonical"][0] - levels["canonical"][1]), 0.5,
                        "without the mask a reader guesses the layout: %s" % levels)

    def test_valid_bits_below_the_container_are_kept(self):
        data = random_bytes("twenty", 6 * 4800)
        source = self.path("twenty.in.wav")
        write_extensible_wav(source, 2, 48000, 24, 20, 0, data)
        output = self.path("twenty.wav")
        result = run_tool([TOOL.on_target(source), TOOL.on_target(output)])
        self.assertEqual(result.returncode, 0, result.stderr)
        chunks, data_at = chunks_of(output)
        self.assertEqual(struct.unpack_from("<HHHHI", chunks[b"fmt "], 0)[:2], (0xFFFE, 2))
        self.assertEqual(struct.unpack_from("<HHI", chunks[b"fmt "], 16), (22, 20, 0), "cbSize, 20 valid bits, mask 0")
        with open(output, "rb") as f:
            self.assertEqual(f.read()[data_at:], data)
        self.assertIn("extensible", result.stderr.decode())

    def test_a_five_point_one_flac_with_its_channel_mask_becomes_extensible(self):
        if ARGS.target == "windows":
            self.skipTest("libsndfile reads the FLAC inputs natively")
        for layout, mask in (("5.1", 0x3F), ("quad(side)", 0x603), ("5.1(side)", 0)):
            with self.subTest(layout=layout):
                flac = self.path("layout-%s.flac" % layout)
                channels = 6 if layout.startswith("5.1") else 4
                pan = "|".join("c%d=c0" % n for n in range(channels))
                subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=0.25", "-af",
                                "pan=%s|%s" % (layout, pan), "-c:a", "flac", flac], check=True)
                output = self.path("layout-%s.wav" % layout)
                result = run_tool([flac, output])
                self.assertEqual(result.returncode, 0, result.stderr)
                # ffmpeg names a FLAC's mask in a WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment unless
                # its layout is ffmpeg's default for the count (5.1(side) for six): that one gets
                # mask 0, no speaker assignment, rather than a guess.
                self.check_layout(output, "auto", mask=mask)
                if mask:
                    self.assertEqual(readers.ffprobe(output)[0]["channel_layout"], layout)
                    self.assertIn("mask 0x%X" % mask, result.stderr.decode())

    def check_layout(self, output, layout, mask):
        """The fmt chunk of an output in a --layout: extensible with the mask, or the plain tag;
        and sndfile-info reads it without a warning."""
        chunks, _ = chunks_of(output)
        tag, = struct.unpack_from("<H", chunks[b"fmt "], 0)
        if layout == "auto":
            self.assertEqual((tag, len(chunks[b"fmt "])), (0xFFFE, 40))
            self.assertEqual(struct.unpack_from("<I", chunks[b"fmt "], 20), (mask,))
            self.assertIn(b"fact", chunks)
        else:
            self.assertEqual((tag, len(chunks[b"fmt "])), (1, 16))
        info = subprocess.run(["sndfile-info", output], capture_output=True, text=True, check=True).stdout
        warnings = [line for line in info.splitlines()
                    if line.strip().startswith("*") or ("should" in line and not line.endswith("(should not be zero)"))]
        self.assertEqual(warnings, [], info)

    def test_sync_flushes_the_file_before_and_after_each_header(self):
        source = self.path("sync.in.wav")
        data = random_bytes("sync", 4 * 44100 * 3)
        write_wav(source, 1, 2, 44100, 16, data)
        output = self.path("sync.wav")
        if ARGS.target == "windows" or not shutil.which("strace"):
            result = run_tool(["--sync", TOOL.on_target(source), TOOL.on_target(output)])
            self.assertEqual(result.returncode, 0, result.stderr)
            _, written, _ = read_chunks(output)
            self.assertEqual(written, data)
            return
        flushes = {}
        # LeakSanitizer cannot run under ptrace (an AddressSanitizer build fails at its exit).
        environment = dict(os.environ)
        environment["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        for arguments in ([], ["--sync"]):
            trace = self.path("sync.trace")
            done = subprocess.run(["strace", "-f", "-qq", "-e", "trace=fdatasync,fsync", "-o", trace, ARGS.tool] +
                                  arguments + [source, output], capture_output=True, timeout=300, env=environment)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(trace) as f:
                flushes[bool(arguments)] = sum(1 for line in f if "fdatasync(" in line and "= 0" in line)
            _, written, _ = read_chunks(output)
            self.assertEqual(written, data)
        self.assertEqual(flushes[False], 0, "the default flushes nothing")
        # The placeholder, then for each header update (one at least, as the tool's buffers pass
        # a second of audio) a pair: the data before it, the header after; the final header
        # makes one more pair unless the last update already described all the data.
        self.assertGreaterEqual(flushes[True], 1 + 2, flushes)
        self.assertEqual(flushes[True] % 2, 1, flushes)


class ToolFailures(unittest.TestCase):
    """Usage errors exit 2; other failures exit 1 with one sentence naming the cause."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="wavwriter-e2e-")
        cls.source = os.path.join(cls.folder, "in.wav")
        with wave.open(cls.source, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(44100)
            w.writeframes(random_bytes("failures", 44100 * 4))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def run_failing(self, arguments, status, phrase, output=None):
        result = run_tool(arguments)
        message = result.stderr.decode()
        self.assertEqual(result.returncode, status, message)
        self.assertIn(phrase, message)
        # One sentence of the tool's own (under Wine, Wine's libraries may add lines of theirs).
        sentences = [line for line in message.splitlines() if line.startswith("wavwriter: ")]
        self.assertEqual(len(sentences), 1, message)
        self.assertTrue(sentences[0].endswith("."), sentences[0])
        if output:
            self.assertFalse(os.path.exists(output), "a failed run leaves no output")

    def test_usage_errors(self):
        source, output = TOOL.on_target(self.source), TOOL.on_target(os.path.join(self.folder, "usage.wav"))
        for arguments, phrase in [
            ([], "missing INPUT"),
            ([source], "missing OUTPUT"),
            (["--bogus", source, output], "unknown option"),
            (["--start", "1,5", source, output], "'1,5' is not a time"),
            (["--duration", "-2", source, output], "negative"),
            ([source, "-"], "needs --raw"),
        ]:
            with self.subTest(arguments=arguments):
                self.run_failing(arguments, 2, phrase)

    def test_help(self):
        result = run_tool(["--help"])
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"usage: wavwriter", result.stdout)

    def test_failures(self):
        output = os.path.join(self.folder, "out.wav")
        text = os.path.join(self.folder, "notes.wav")
        with open(text, "w") as f:
            f.write("not audio at all\n" * 100)
        for arguments, phrase in [
            ([os.path.join(self.folder, "missing.wav"), output], "does not exist"),
            ([self.folder, output], "is a folder"),
            ([text, output], "not in"),
            (["--start", "2", "--stop", "1", self.source, output], "lies after the stop"),
            (["--start", "0.5", "--stop", "0.5", self.source, output], "holds no whole sample frame"),
            (["--start", "5", self.source, output], "the range starts at"),
            ([self.source, os.path.join(self.folder, "no-such-folder", "out.wav")], "cannot create output"),
            ([self.source, self.source], "is the input itself"),
        ]:
            with self.subTest(arguments=arguments):
                self.run_failing([TOOL.on_target(a) if a.startswith("/") else a for a in arguments], 1, phrase,
                                 output=output)

    def test_a_refused_range_leaves_an_existing_output_alone(self):
        output = os.path.join(self.folder, "existing.wav")
        with open(output, "wb") as f:
            f.write(b"the user's own file")
        self.run_failing(["--start", "2", "--stop", "1", TOOL.on_target(self.source), TOOL.on_target(output)], 1,
                         "lies after the stop")
        with open(output, "rb") as f:
            self.assertEqual(f.read(), b"the user's own file")

    def test_write_failure_keeps_a_valid_wav_of_what_was_written(self):
        if ARGS.target == "windows":
            self.skipTest("the file-size limit is a POSIX resource limit")
        # Twenty seconds of input, and room for about 1.5 MiB of output: the writes stop part
        # way through a buffer, after at least one whole buffer.
        source = os.path.join(self.folder, "long.wav")
        with wave.open(source, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(44100)
            w.writeframes(random_bytes("long", 20 * 44100 * 4))
        output = os.path.join(self.folder, "cut.wav")
        limit = 44 + 1_500_000
        result = run_tool([source, output], limit_file_size=limit)
        message = result.stderr.decode()
        self.assertEqual(result.returncode, 1, message)
        self.assertIn("File too large", message)
        fmt, data, blob = read_chunks(output)
        self.assertIn("kept the first %d bytes" % len(data), message)
        self.assertIn("is a valid WAV file of them", message)
        self.assertGreater(len(data), 0)
        self.assertEqual(len(blob), 44 + len(data), "nothing behind the data chunk")
        _, source_data, _ = read_chunks(source)
        self.assertEqual(data, source_data[:len(data)])
        with wave.open(output, "rb") as w:
            self.assertEqual(w.getnframes(), len(data) // 4)

    def test_a_full_device_keeps_nothing_and_stays(self):
        # A device that is always full, for the raw samples: nothing kept, and the device stays.
        full, device = device_node(self, "full.wav")
        self.run_failing(["--raw", TOOL.on_target(self.source), TOOL.on_target(full)], 1,
                         "the disk is full; nothing of the range was kept.")
        assert_device_stays(self, full, device)


class ToolCommandLine(unittest.TestCase):
    """The command line sox and ffmpeg users know: --duration (-t), points counted back from
    the end with a leading '-', --no-clobber (-n), short options bundled, an output named as
    another format refused, and a summary in frames for a range shorter than a millisecond."""

    RATE = 44100
    ALIGN = 4
    FRAMES = 4 * 44100

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="wavwriter-cmdline-")
        cls.data = random_bytes("command line", cls.FRAMES * cls.ALIGN)
        cls.source = os.path.join(cls.folder, "in.wav")
        write_wav(cls.source, 1, 2, cls.RATE, 16, cls.data)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        # Each test's outputs in a folder of its own, whose listing it checks.
        self.work = tempfile.mkdtemp(dir=self.folder)

    def path(self, *names):
        return os.path.join(self.work, *names)

    def frames(self, first, end):
        return self.data[first * self.ALIGN:end * self.ALIGN]

    def assert_refused(self, arguments, status, phrase):
        result = run_tool(arguments)
        message = result.stderr.decode()
        self.assertEqual(result.returncode, status, message)
        sentences = tool_sentences(message)
        self.assertEqual(len(sentences), 1, message)
        self.assertIn(phrase, sentences[0])
        self.assertTrue(sentences[0].endswith("."), sentences[0])
        return message

    def test_duration_and_points_back_from_the_end(self):
        source = TOOL.on_target(self.source)
        for arguments, first, end in [
            (["--start", "1", "--duration", "0.5"], 44100, 66150),
            (["-t", "22050s"], 0, 22050),
            (["--start", "-1"], 132300, self.FRAMES),
            (["--stop=-1"], 0, 132300),
            (["--start", "-1.5", "-t", "0.5"], 110250, 132300),
            (["--start", "-44100s", "--stop", "-22050s"], 132300, 154350),
            (["--start", "-0:04"], 0, self.FRAMES),
            (["--start", "2", "-qt", "0.25"], 88200, 99225),
            (["-qt0.25", "--start=-2"], 88200, 99225),
        ]:
            with self.subTest(arguments=arguments):
                output = self.path("range.wav")
                if os.path.exists(output):
                    os.remove(output)
                result = run_tool(arguments + [source, TOOL.on_target(output)])
                message = result.stderr.decode()
                self.assertEqual(result.returncode, 0, message)
                _, data, _ = read_chunks(output)
                self.assertEqual(len(data) // self.ALIGN, end - first)
                self.assertEqual(data, self.frames(first, end))
                with wave.open(output, "rb") as w:
                    self.assertEqual(w.getnframes(), end - first)
                self.assertEqual(readers.soxi_fields(output)["samples"], str(end - first))
                quiet = any(a.startswith("-q") for a in arguments)
                self.assertEqual("range.wav: " in message, not quiet, message)

    def test_refused_ranges_and_lines(self):
        output = self.path("refused.wav")
        source = TOOL.on_target(self.source)
        for arguments, status, phrase in [
            (["--start", "-5"], 1, "lies before the start of input"),
            (["--stop", "-176401s"], 1, "lies before the start of input"),
            (["--start", "-1", "--stop", "-2"], 1, "lies after the stop"),
            (["-t", "0"], 1, "holds no whole sample frame"),
            (["--stop", "2", "--duration", "1"], 2, "--stop and --duration both end the range"),
            (["--duration", "-2"], 2, "is negative"),
            (["-qz"], 2, "unknown option '-z' in '-qz'"),
        ]:
            with self.subTest(arguments=arguments):
                with open(output, "wb") as f:
                    f.write(b"the user's own file")
                self.assert_refused(arguments + [source, TOOL.on_target(output)], status, phrase)
                with open(output, "rb") as f:
                    self.assertEqual(f.read(), b"the user's own file")
        self.assertEqual(os.listdir(self.work), ["refused.wav"])

    def run_on_a_pipe(self, arguments, blob):
        """The tool reading `blob` from a pipe, a stream that cannot be positioned."""
        tool = TOOL.start(arguments, stdin=subprocess.PIPE)
        _, errors = readers.finish(tool, blob, timeout=120)
        return tool.returncode, errors.decode()

    def test_a_point_back_from_the_end_of_a_stream(self):
        if ARGS.target == "windows":
            self.skipTest("the Windows graph reads named files only")
        # A stream whose header declares its length: counted back from that length.
        output = self.path("stream.wav")
        with open(self.source, "rb") as f:
            status, message = self.run_on_a_pipe(["--start", "-1", "-", output], f.read())
        self.assertEqual(status, 0, message)
        with wave.open(output, "rb") as w:
            self.assertEqual(w.readframes(w.getnframes()), self.frames(132300, self.FRAMES))
        # One whose header gives no length (as ffmpeg writes to a pipe): refused before anything is made.
        unsized = self.path("unsized.bin")
        write_unsized_wav(unsized, self.data, 0xFFFFFFFF)
        with open(unsized, "rb") as f:
            blob = f.read()
        for point in (["--start", "-1"], ["--stop", "-1"]):
            with self.subTest(point=point):
                unknown = self.path("unknown.wav")
                status, message = self.run_on_a_pipe(point + ["-", unknown], blob)
                self.assertEqual(status, 1, message)
                self.assertIn("counts back from the end of standard input, whose length is not known", message)
                self.assertEqual(len(tool_sentences(message)), 1, message)
                self.assertFalse(os.path.exists(unknown))

    def test_no_clobber_refuses_an_existing_output_and_writes_a_new_one(self):
        existing = self.path("kept.wav")
        with open(existing, "wb") as f:
            f.write(b"the user's own take")
        before = os.stat(existing)
        for flags in (["--no-clobber"], ["-n"], ["-qn"], ["-nqt", "1"]):
            with self.subTest(flags=flags):
                self.assert_refused(flags + [TOOL.on_target(self.source), TOOL.on_target(existing)], 1,
                                    "exists, and --no-clobber never replaces it")
                after = os.stat(existing)
                self.assertEqual((after.st_ino, after.st_size, after.st_mtime_ns),
                                 (before.st_ino, before.st_size, before.st_mtime_ns))
                self.assertEqual(os.listdir(self.work), ["kept.wav"], "no new file beside it")
        # Refused before the input is read: natively a FIFO no one writes is never opened.
        if ARGS.target != "windows":
            fifo = self.path("never-opened.fifo")
            os.mkfifo(fifo)
            self.addCleanup(os.remove, fifo)
            tool = TOOL.start(["-n", fifo, existing])
            _, errors = readers.finish(tool, timeout=60)
            self.assertEqual(tool.returncode, 1, errors.decode())
            self.assertIn("--no-clobber never replaces it", errors.decode())
        # A new name is written as ever.
        new = self.path("new.wav")
        self.addCleanup(lambda: os.path.exists(new) and os.remove(new))
        result = run_tool(["-qn", "--stop", "1", TOOL.on_target(self.source), TOOL.on_target(new)])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        with wave.open(new, "rb") as w:
            self.assertEqual(w.readframes(w.getnframes()), self.frames(0, 44100))

    def test_an_output_named_as_another_format_needs_raw(self):
        source = TOOL.on_target(self.source)
        for name, format_name in [("take.flac", "FLAC"), ("TAKE.MP3", "MP3"), ("take.aiff", "AIFF"),
                                  ("take.aif", "AIFF"), ("take.ogg", "Ogg"), ("take.opus", "Opus"),
                                  ("take.m4a", "MPEG-4 audio"), ("take.caf", "Core Audio")]:
            with self.subTest(name=name):
                output = self.path(name)
                self.assert_refused([source, TOOL.on_target(output)], 2, "which names %s, but the tool writes WAV" %
                                    format_name)
                self.assertFalse(os.path.exists(output))
        # With --raw the name is the user's: the raw samples go there.
        raw = self.path("samples.flac")
        self.addCleanup(os.remove, raw)
        result = run_tool(["--raw", "--stop", "1", source, TOOL.on_target(raw)])
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        with open(raw, "rb") as f:
            self.assertEqual(f.read(), self.frames(0, 44100))

    def test_a_few_frames_are_summarised_in_frames(self):
        output = self.path("frames.wav")
        self.addCleanup(os.remove, output)
        result = run_tool(["--start", "1", "-t", "10s", TOOL.on_target(self.source), TOOL.on_target(output)])
        message = result.stderr.decode()
        self.assertEqual(result.returncode, 0, message)
        self.assertIn("frames.wav: 16-bit PCM, 2 channels, 44100 Hz, 10 sample frames, 84 bytes", message)
        with wave.open(output, "rb") as w:
            self.assertEqual(w.readframes(w.getnframes()), self.frames(44100, 44110))

    def test_help_says_a_count_of_frames_is_not_seconds(self):
        result = run_tool(["--help"])
        self.assertEqual(result.returncode, 0)
        text = result.stdout.decode()
        for phrase in ("10s is ten frames, not ten seconds", "-t, --duration TIME", "-n, --no-clobber",
                       "counts back\nfrom the end of INPUT"):
            self.assertIn(phrase, text.replace("\r\n", "\n"))


# ---------------------------------------------------------------------------------------
# Data safety: what a run may touch, what a failed run leaves, and what it reports.


def stopped(pid):
    """Waits for a process sent SIGSTOP to be stopped (its state in /proc/PID/stat is "T");
    false if it ended instead."""
    while True:
        with open("/proc/%d/stat" % pid) as f:
            state = f.read().rsplit(") ", 1)[1][0]
        if state != "R" and state != "S" and state != "D":
            return state == "T"
        time.sleep(0.01)


def holds_open(pid, path):
    """Whether the process has the file open."""
    folder = "/proc/%d/fd" % pid
    target = os.path.realpath(path)
    for descriptor in os.listdir(folder):
        try:
            if os.readlink(os.path.join(folder, descriptor)) == target:
                return True
        except FileNotFoundError:
            pass  # closed meanwhile
    return False


def tool_sentences(message):
    return [line for line in message.splitlines() if line.startswith("wavwriter: ")]


def kept_bytes(message):
    """The byte count of "kept the first N bytes" in a failure's sentence."""
    marker = "kept the first "
    assert marker in message, message
    return int(message.split(marker, 1)[1].split(" ", 1)[0])


def write_unsized_wav(path, data, size_field):
    """A 16-bit stereo 44.1 kHz WAV whose RIFF and data sizes are `size_field` (0 or
    0xFFFFFFFF), as a program writing to a pipe leaves them."""
    fmt = struct.pack("<HHIIHH", 1, 2, 44100, 44100 * 4, 4, 16)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", size_field) + b"WAVEfmt " + struct.pack("<I", 16) + fmt + b"data" +
                struct.pack("<I", size_field) + data)


class ToolDataSafety(unittest.TestCase):
    """Nothing is lost: files a run must not touch stay as they were, a failed run never exits
    0, and each failure names its real cause."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="wavwriter-safety-")
        cls.data = random_bytes("safety", 44100 * 4)
        cls.source = os.path.join(cls.folder, "in.wav")
        write_wav(cls.source, 1, 2, 44100, 16, cls.data)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def path(self, *names):
        return os.path.join(self.folder, *names)

    def hold_while_writing(self, tool, output):
        """Waits for the run to have its output open and written to (past a megabyte of audio),
        and holds it there with SIGSTOP: stopped, it can neither finish nor let go of the file
        until it is sent SIGCONT. A run that ends first fails the test, naming its stderr."""
        def release_if_running():
            if tool.poll() is None:
                os.kill(tool.pid, signal.SIGCONT)
                tool.kill()
                tool.wait()
        self.addCleanup(release_if_running)
        while True:
            if tool.poll() is not None:
                self.fail("the run ended before it was held writing its output: " + readers.finish(tool)[1].decode())
            if os.path.exists(output) and os.path.getsize(output) > 44 + (1 << 20):
                os.kill(tool.pid, signal.SIGSTOP)
                if stopped(tool.pid) and holds_open(tool.pid, output):
                    return
                os.kill(tool.pid, signal.SIGCONT)
            time.sleep(0.05)

    def stdout_file(self, name):
        """A file of the test's folder for the tool's standard output, never a device of the system."""
        stream = open(self.path(name + ".stdout"), "wb")
        self.addCleanup(stream.close)
        return stream

    def assert_one_sentence(self, message, phrase):
        self.assertIn(phrase, message)
        sentences = tool_sentences(message)
        self.assertEqual(len(sentences), 1, message)
        self.assertTrue(sentences[0].endswith("."), sentences[0])

    def test_refused_runs_leave_every_file_as_it_was(self):
        text = self.path("notes.wav")
        with open(text, "w") as f:
            f.write("not audio at all\n" * 100)
        # 32-bit mono at 2^31 - 1 Hz: a byte rate that no WAV header holds.
        fast = self.path("fast.wav")
        fmt = struct.pack("<HHIIHH", 1, 1, 0x7FFFFFFF, 0x7FFFFFFF * 4 & 0xFFFFFFFF, 4, 32)
        with open(fast, "wb") as f:
            f.write(b"RIFF" + struct.pack("<I", 36 + 4000) + b"WAVEfmt " + struct.pack("<I", 16) + fmt + b"data" +
                    struct.pack("<I", 4000) + bytes(4000))
        keep = self.path("keep.wav")
        for name, arguments, phrase in [
            ("start after the input's end", ["--start", "99", self.source, keep], "the range starts at"),
            ("a format the file cannot store", [fast, keep], "is in a format the writer cannot store"),
            ("empty range", ["--start", "2", "--stop", "2", self.source, keep], "holds no whole sample frame"),
            ("text as input", [text, keep], "not in"),
            ("raw, start after the end", ["--raw", "--start", "99", self.source, keep], "the range starts at"),
        ]:
            with self.subTest(name):
                write_wav(keep, 1, 1, 8000, 16, b"\x01\x02" * 800)
                with open(keep, "rb") as f:
                    before = f.read()
                result = run_tool([TOOL.on_target(a) if a.startswith("/") else a for a in arguments])
                message = result.stderr.decode()
                self.assertEqual(result.returncode, 1, message)
                self.assert_one_sentence(message, phrase)
                with open(keep, "rb") as f:
                    self.assertEqual(f.read(), before, "the existing output is untouched")

    def test_outputs_refused_before_anything_is_touched(self):
        module = self.path("module", "ZelvoWavWriter.ax")
        os.makedirs(os.path.dirname(module), exist_ok=True)
        shutil.copy(os.path.join(os.path.dirname(ARGS.tool), "ZelvoWavWriter.ax"), module)
        with open(module, "rb") as f:
            module_bytes = f.read()
        long_name = self.path("d" * 120, "n" * 150 + ".wav")
        rows = [
            ("a folder", [self.folder], "is a folder"),
            ("a name too long for the writer", [long_name], "characters long; the writer takes at most 259"),
            ("the module in use", ["--module", module, module], "is the writer's module in use"),
        ]
        if ARGS.target == "windows":
            rows += [("the device NUL", ["nul.wav"], "is a device"), ("the device COM1", ["COM1.wav"], "is a device")]
        rows += [("a device node", [None], "is a device")]
        for name, tail, phrase in rows:
            with self.subTest(name):
                device = None
                if tail[-1] is None:
                    null, device = device_node(self, "null.wav")
                    tail = [null]
                arguments = tail[:-1] + [self.source, tail[-1]]
                result = run_tool([TOOL.on_target(a) if a.startswith("/") else a for a in arguments])
                message = result.stderr.decode()
                self.assertEqual(result.returncode, 1, message)
                self.assert_one_sentence(message, phrase)
                if device is not None:
                    assert_device_stays(self, null, device)
        with open(module, "rb") as f:
            self.assertEqual(f.read(), module_bytes, "the module is untouched")
        # The module still loads: a run with it succeeds.
        output = self.path("after-module.wav")
        result = run_tool(["--module", TOOL.on_target(module), TOOL.on_target(self.source), TOOL.on_target(output)])
        self.assertEqual(result.returncode, 0, result.stderr)

    def listing(self, folder):
        """What a folder holds: each name with its kind, its file (device and inode) and, for a
        symbolic link, what it names."""
        entries = {}
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            status = os.lstat(path)
            entries[name] = (stat.S_IFMT(status.st_mode), status.st_dev, status.st_ino,
                             os.readlink(path) if stat.S_ISLNK(status.st_mode) else None)
        return entries

    def same_file_folder(self, name, original, file_name):
        """A fresh folder holding a copy of `original` as `file_name`, a folder `sub`, a hard
        link `hard-<file_name>` and a symbolic link `link-<file_name>` to it."""
        folder = tempfile.mkdtemp(prefix="".join(c if c.isalnum() else "-" for c in name) + "-", dir=self.folder)
        path = os.path.join(folder, file_name)
        shutil.copy(original, path)
        os.mkdir(os.path.join(folder, "sub"))
        os.link(path, os.path.join(folder, "hard-" + file_name))
        os.symlink(file_name, os.path.join(folder, "link-" + file_name))
        return folder

    @staticmethod
    def spelled(folder, first, second, spelling):
        """Two names in the folder as the tool is given them: "relative" to the folder it runs in
        (the second element), "absolute", or, for the second name on Windows, with "backslashes"."""
        if spelling == "relative":
            return first, second, folder
        second = target_path(folder, second)
        return target_path(folder, first), second.replace("/", "\\") if spelling == "backslashes" else second, None

    def assert_refused_and_untouched(self, arguments, cwd, folder, guarded, phrase):
        """The run is refused with the phrase; the guarded file and every name in the folder stay."""
        before = self.listing(folder)
        with open(guarded, "rb") as f:
            contents = f.read()
        result = run_tool(arguments, cwd=cwd)
        message = result.stderr.decode()
        self.assertEqual(result.returncode, 1, message)
        self.assert_one_sentence(message, phrase)
        with open(guarded, "rb") as f:
            self.assertTrue(f.read() == contents, "the file is untouched")
        self.assertEqual(self.listing(folder), before, "every name in the folder as it was")

    # Two names of one file FILE in a folder of same_file_folder, and how the tool is given them.
    SAME_FILE_ROWS = [
        ("the same name", "{0}", "{0}", "absolute"),
        ("relative names, one through ./", "{0}", "./{0}", "relative"),
        ("through a folder and back", "{0}", "sub/../{0}", "absolute"),
        ("a hard link", "{0}", "hard-{0}", "absolute"),
        ("a symbolic link", "{0}", "link-{0}", "absolute"),
        ("the first through a symbolic link", "link-{0}", "{0}", "absolute"),
    ]

    def test_the_input_under_another_name_is_refused(self):
        # The output is the input when both name one file, however each is spelled: the
        # checks compare files, not names.
        rows = self.SAME_FILE_ROWS
        if ARGS.target == "windows":
            rows = rows + [("another case", "{0}", "IN.WAV", "absolute"), ("backslashes", "{0}", "{0}", "backslashes")]
        for options in ([], ["--raw"]):
            for name, first, second, spelling in rows:
                with self.subTest(name, options=options):
                    folder = self.same_file_folder(name, self.source, "in.wav")
                    source, output, cwd = self.spelled(folder, first.format("in.wav"), second.format("in.wav"),
                                                       spelling)
                    self.assert_refused_and_untouched(options + [source, output], cwd, folder,
                                                      os.path.join(folder, "in.wav"), "is the input itself")

    def test_the_module_in_use_under_another_name_is_refused(self):
        # The same for --module MODULE and OUTPUT (the same name is a row above).
        built = os.path.join(os.path.dirname(ARGS.tool), "ZelvoWavWriter.ax")
        for options in ([], ["--raw"]):
            for name, first, second, spelling in self.SAME_FILE_ROWS[1:]:
                with self.subTest(name, options=options):
                    folder = self.same_file_folder(name, built, "ZelvoWavWriter.ax")
                    module, output, cwd = self.spelled(folder, first.format("ZelvoWavWriter.ax"),
                                                       second.format("ZelvoWavWriter.ax"), spelling)
                    self.assert_refused_and_untouched(
                        options + ["--module", module, TOOL.on_target(self.source), output], cwd, folder,
                        os.path.join(folder, "ZelvoWavWriter.ax"), "is the writer's module in use")

    def test_a_module_named_by_a_bare_name_is_the_file_of_the_current_folder(self):
        # Not one the loader's search finds elsewhere (on Windows the copy beside the tool).
        folder = tempfile.mkdtemp(prefix="bare-module-", dir=self.folder)
        with open(os.path.join(folder, "ZelvoWavWriter.ax"), "w") as f:
            f.write("not a module\n")
        result = run_tool(["--module", "ZelvoWavWriter.ax", TOOL.on_target(self.source), "out.wav"], cwd=folder)
        message = result.stderr.decode()
        self.assertEqual(result.returncode, 1, message)
        self.assert_one_sentence(message, "cannot load the writer's module 'ZelvoWavWriter.ax'")
        self.assertEqual(sorted(os.listdir(folder)), ["ZelvoWavWriter.ax"])

    def test_names_the_writer_would_change_are_refused(self):
        if ARGS.target == "windows":
            self.skipTest("on Windows the arguments come as wide characters")
        # U+FFFD in UTF-8, and a byte that is no UTF-8 at all: the writer would turn the
        # second into the first.
        replaced = os.path.join(self.folder.encode(), b"x\xef\xbf\xbd.wav")
        invalid = os.path.join(self.folder.encode(), b"x\xff.wav")
        for name, input_name, unrelated in [
            ("the input named as the writer would name the output", replaced, None),
            ("an unrelated file named so", self.source.encode(), replaced),
        ]:
            with self.subTest(name):
                if input_name != self.source.encode():
                    shutil.copy(self.source, input_name)
                if unrelated:
                    with open(unrelated, "wb") as f:
                        f.write(b"someone else's file")
                guarded = {path: open(path, "rb").read() for path in [input_name, unrelated] if path}
                result = run_tool([os.fsdecode(input_name), os.fsdecode(invalid)])
                message = result.stderr.decode(errors="replace")
                self.assertEqual(result.returncode, 1, message)
                self.assert_one_sentence(message, "is not valid UTF-8")
                self.assertIn("x\\xFF.wav", message, "the name is shown with its byte")
                for path, contents in guarded.items():
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(), contents)
                self.assertFalse(os.path.exists(invalid))
                os.remove(replaced)

    def test_unicode_names_end_to_end(self):
        inputs, outputs = self.path("in"), self.path("out")
        os.makedirs(inputs, exist_ok=True)
        os.makedirs(outputs, exist_ok=True)
        source = os.path.join(inputs, "日本.wav")
        shutil.copy(self.source, source)
        # The name's nearest ASCII form exists and must stay as it is.
        ascii_twin = os.path.join(outputs, "Omega.wav")
        with open(ascii_twin, "wb") as f:
            f.write(b"the ASCII twin")
        output = os.path.join(outputs, "Ωmega.wav")
        result = run_tool(["--stop", "0.5", TOOL.on_target(source), TOOL.on_target(output)])
        message = result.stderr.decode("utf-8")
        self.assertEqual(result.returncode, 0, message)
        self.assertIn("Ωmega.wav", message, "the summary shows the exact name, in UTF-8")
        with wave.open(output, "rb") as w:
            self.assertEqual(w.readframes(w.getnframes()), self.data[:22050 * 4])
        with open(ascii_twin, "rb") as f:
            self.assertEqual(f.read(), b"the ASCII twin")

    def test_a_second_run_writing_the_same_output_is_refused(self):
        # The first run is held while it writes (stopped, with its output open), so the second
        # runs while the first cannot finish; it is let go once the second has been refused.
        # A stream of unknown length on standard input, which also keeps the first run reading
        # until its input closes.
        audio = random_bytes("shared", 4 << 20)
        source = self.path("shared.in.wav")
        write_unsized_wav(source, audio, 0xFFFFFFFF)
        other = self.path("other.wav")
        write_wav(other, 1, 2, 44100, 16, random_bytes("other", 44100 * 4))
        for name, first_options, second_options in [
            ("WAV beside WAV", [], []),
            ("raw beside raw", ["--raw"], ["--raw"]),
            ("WAV beside raw", ["--raw"], []),
        ]:
            with self.subTest(name):
                output = self.path("shared-%s.out" % name.replace(" ", "-"))
                first = TOOL.start(first_options + ["-", TOOL.on_target(output)], stdin=subprocess.PIPE,
                                   stdout=self.stdout_file("shared"))
                with open(source, "rb") as f:
                    head = f.read(44 + (3 << 20))
                    rest = f.read()
                first.stdin.write(head)
                first.stdin.flush()
                self.hold_while_writing(first, output)
                second = run_tool(second_options + [TOOL.on_target(other), TOOL.on_target(output)])
                os.kill(first.pid, signal.SIGCONT)
                message = second.stderr.decode()
                # Its standard output too, should the sentence go astray.
                shown = "%r; standard output: %r" % (message, second.stdout)
                self.assertEqual(second.returncode, 1, shown)
                self.assertIn("is in use by another program", message, shown)
                self.assert_one_sentence(message, "is in use by another program")
                first.stdin.write(rest)
                first.stdin.close()
                _, first_errors = readers.finish(first, timeout=120)
                self.assertEqual(first.returncode, 0, first_errors)
                if first_options:
                    with open(output, "rb") as f:
                        self.assertTrue(f.read() == audio, "only the first run's samples")
                else:
                    with wave.open(output, "rb") as w:
                        self.assertTrue(w.readframes(w.getnframes()) == audio, "only the first run's audio")

    def test_damaged_headers_are_named_in_one_sentence(self):
        if ARGS.target == "windows":
            self.skipTest("libsndfile reads the inputs natively")
        fmt = struct.pack("<HHIIHH", 1, 2, 44100, 176400, 4, 16)
        for name, blob in [
            ("no data chunk", b"RIFF" + struct.pack("<I", 28) + b"WAVEfmt " + struct.pack("<I", 16) + fmt),
            ("short fmt chunk", b"RIFF" + struct.pack("<I", 28) + b"WAVEfmt " + struct.pack("<I", 4) + fmt[:4] +
             b"data" + struct.pack("<I", 4) + b"abcd"),
        ]:
            with self.subTest(name):
                source = self.path(name.replace(" ", "-") + ".wav")
                with open(source, "wb") as f:
                    f.write(blob)
                result = run_tool([source, self.path("damaged-header.wav")])
                message = result.stderr.decode()
                self.assertEqual(result.returncode, 1, message)
                self.assert_one_sentence(message, "cannot read input '%s': " % source)
                self.assertFalse(message.rstrip().endswith(".."), message)

    def test_damaged_inputs_are_failures_that_keep_what_was_decoded(self):
        if ARGS.target == "windows":
            self.skipTest("libsndfile reads the FLAC inputs natively")
        noise, flac = self.path("ten.src.wav"), self.path("ten.flac")
        subprocess.run(["sox", "-V1", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", noise, "synth", "10",
                        "whitenoise"], check=True)
        subprocess.run(["sox", noise, flac], check=True)
        with open(flac, "rb") as f:
            whole = f.read()
        truncated, flipped = self.path("truncated.flac"), self.path("flipped.flac")
        with open(truncated, "wb") as f:
            f.write(whole[:50000])
        damaged = bytearray(whole)
        for position in random.Random("flip").sample(range(20000, len(whole)), 20):
            damaged[position] ^= 0xFF
        with open(flipped, "wb") as f:
            f.write(damaged)
        # STREAMINFO declaring one sample frame more than the stream holds: the 36-bit total
        # at the end of the big-endian 64 bits at byte 18 of the file.
        one_short = self.path("one-frame-short.flac")
        fields = struct.unpack_from(">Q", whole, 18)[0]
        with open(one_short, "wb") as f:
            f.write(whole[:18] + struct.pack(">Q", fields + 1) + whole[26:])
        for name, source in [("truncated", truncated), ("flipped bytes", flipped), ("one frame short", one_short)]:
            with self.subTest(name):
                output = self.path(name.replace(" ", "-") + ".wav")
                result = run_tool([source, output])
                message = result.stderr.decode()
                self.assertEqual(result.returncode, 1, message)
                self.assert_one_sentence(message, "breaks off at")
                self.assertIn("is a valid WAV file of them", message)
                with wave.open(output, "rb") as w:
                    self.assertEqual(w.getnframes() * 4, kept_bytes(message))
                    self.assertGreater(w.getnframes(), 0)
        # A range that ends before the break loses nothing.
        result = run_tool(["--stop", "0.2", truncated, self.path("before-break.wav")])
        self.assertEqual(result.returncode, 0, result.stderr)
        # A stream of unknown length (a total of 0 in STREAMINFO) whose range starts past its end
        # kept nothing: a failure, and no output.
        unknown = self.path("unknown-length.flac")
        with open(unknown, "wb") as f:
            f.write(whole[:18] + struct.pack(">Q", fields >> 36 << 36) + whole[26:])
        output = self.path("past-the-end.wav")
        result = run_tool(["--start", "20", unknown, output])
        message = result.stderr.decode()
        self.assertEqual(result.returncode, 1, message)
        self.assert_one_sentence(message, "the range selects no audio of input")
        self.assertFalse(os.path.exists(output))

    def test_a_wav_cut_short_is_a_failure_that_keeps_what_it_holds(self):
        # The header declares two seconds; the file holds one.
        held = random_bytes("cut short", 44100 * 4)
        source = self.path("cut-short.wav")
        fmt = struct.pack("<HHIIHH", 1, 2, 44100, 44100 * 4, 4, 16)
        with open(source, "wb") as f:
            f.write(b"RIFF" + struct.pack("<I", 36 + 2 * len(held)) + b"WAVEfmt " + struct.pack("<I", 16) + fmt +
                    b"data" + struct.pack("<I", 2 * len(held)) + held)
        output = self.path("from-cut-short.wav")
        result = run_tool([TOOL.on_target(source), TOOL.on_target(output)])
        message = result.stderr.decode()
        self.assertEqual(result.returncode, 1, message)
        self.assert_one_sentence(message, "breaks off at")
        self.assertIn("is a valid WAV file of them", message)
        with wave.open(output, "rb") as w:
            self.assertEqual(w.readframes(w.getnframes()), held)
        # A range that ends before the break loses nothing.
        result = run_tool(["--stop", "0.5", TOOL.on_target(source), TOOL.on_target(self.path("before-break.wav"))])
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_signals_finish_the_output_and_exit_as_the_shell_expects(self):
        # A stream of unknown length on standard input: the run is still reading when the
        # signal comes.
        source = self.path("signals.in.wav")
        write_unsized_wav(source, random_bytes("signals", 3 << 20), 0xFFFFFFFF)
        with open(source, "rb") as f:
            stream = f.read()
        arguments = ["-"]
        rows = [("SIGINT", signal.SIGINT), ("SIGHUP", signal.SIGHUP), ("SIGTERM", signal.SIGTERM)]
        if ARGS.target == "windows":
            # Wine turns SIGINT into the console's Ctrl-C (it ends a program at SIGTERM before
            # the program can answer).
            rows = [("Ctrl-C", signal.SIGINT)]
        for name, number in rows:
            with self.subTest(name):
                output = self.path("signal-%s.wav" % name)
                tool = TOOL.start(arguments + [TOOL.on_target(output)], stdin=subprocess.PIPE if stream else subprocess.DEVNULL,
                                  stdout=self.stdout_file("signal-" + name))
                if stream:
                    tool.stdin.write(stream)
                    tool.stdin.flush()
                for _ in range(400):
                    if os.path.exists(output) and os.path.getsize(output) > 44 + (1 << 20):
                        break
                    subprocess.run(["sleep", "0.05"])
                tool.send_signal(number)
                if stream:
                    subprocess.run(["sleep", "0.2"])
                    tool.stdin.close()
                _, errors = readers.finish(tool, timeout=60)
                message = errors.decode()
                self.assertEqual(tool.returncode, 128 + number, message)
                self.assert_one_sentence(message, "interrupted")
                self.assertIn(name, message)
                with wave.open(output, "rb") as w:
                    frames = w.getnframes()
                    self.assertEqual(frames * 4, kept_bytes(message))
                    self.assertGreater(frames, 0)
                # A stream of unknown length gets the RF64-ready header (80 bytes) by default.
                self.assertEqual(os.path.getsize(output), 80 + frames * 4)

    def test_lost_bytes_never_exit_0(self):
        rows = [
            ("a full device on standard output", "full", "the disk is full"),
            ("standard output closed", "closed", "standard output was closed"),
        ]
        if ARGS.target != "windows":
            rows.append(("a pipe without a reader", "pipe", "standard output was closed"))
        for name, stdout, phrase in rows:
            with self.subTest(name):
                if stdout == "full":
                    full, device = device_node(self, "full.wav")
                    with open(full, "wb") as stream:
                        tool = TOOL.start(["--raw", TOOL.on_target(self.source), "-"], stdout=stream)
                elif stdout == "closed":
                    tool = TOOL.start(["--raw", TOOL.on_target(self.source), "-"], stdout=None,
                                      preexec_fn=lambda: os.close(1))
                else:
                    reader, writer = os.pipe()
                    os.close(reader)
                    tool = TOOL.start(["--raw", TOOL.on_target(self.source), "-"], stdout=writer)
                    os.close(writer)
                _, errors = readers.finish(tool, timeout=120)
                message = errors.decode()
                self.assertEqual(tool.returncode, 1, message)
                self.assert_one_sentence(message, phrase)
                if stdout == "full":
                    assert_device_stays(self, full, device)

    def test_a_header_that_cannot_be_written_names_the_cause(self):
        if ARGS.target == "windows":
            self.skipTest("the file-size limit is a POSIX resource limit")
        output = self.path("no-room.wav")
        result = run_tool([self.source, output], limit_file_size=20)
        message = result.stderr.decode()
        self.assertEqual(result.returncode, 1, message)
        self.assert_one_sentence(message, "cannot write the header of output '%s': File too large" % output)
        self.assertFalse(os.path.exists(output))

    def test_wav_of_unknown_data_size_is_read_to_its_end(self):
        for name, size_field in [("0xFFFFFFFF", 0xFFFFFFFF), ("0", 0)]:
            with self.subTest(name):
                source = self.path("unsized-%s.wav" % name)
                write_unsized_wav(source, self.data, size_field)
                output = self.path("unsized-%s.out.wav" % name)
                result = run_tool([TOOL.on_target(source), TOOL.on_target(output)])
                self.assertEqual(result.returncode, 0, result.stderr)
                with wave.open(output, "rb") as w:
                    self.assertEqual(w.readframes(w.getnframes()), self.data)
                if size_field == 0:
                    continue
                # The same stream on standard input, as ffmpeg writes it to a pipe.
                piped = self.path("unsized-%s.piped.wav" % name)
                with open(source, "rb") as stream:
                    tool = TOOL.start(["-", TOOL.on_target(piped)], stdin=stream)
                    _, errors = readers.finish(tool, timeout=120)
                self.assertEqual(tool.returncode, 0, errors)
                with wave.open(piped, "rb") as w:
                    self.assertEqual(w.readframes(w.getnframes()), self.data)

    def test_standard_input(self):
        # Through a pipe, which cannot be positioned: the writer skips the bytes before the range.
        output = self.path("from-stdin.wav")
        tool = TOOL.start(["--start", "0.25", "-", TOOL.on_target(output)], stdin=subprocess.PIPE)
        with open(self.source, "rb") as stream:
            _, errors = readers.finish(tool, stream.read(), timeout=120)
        message = errors.decode()
        self.assertEqual(tool.returncode, 0, message)
        with wave.open(output, "rb") as w:
            self.assertEqual(w.readframes(w.getnframes()), self.data[11025 * 4:])
        self.assertIn(", %d bytes" % os.path.getsize(output), message, "the summary gives the file's size")

    def test_version(self):
        result = run_tool(["--version"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode().strip(), "wavwriter " + ARGS.version)

    def test_headers_read_as_every_other_reader_reads_them(self):
        fmt = struct.pack("<HHIIHH", 1, 2, 44100, 44100 * 4, 4, 16)
        other = struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16)
        info = b"INFOISFT" + struct.pack("<I", 6) + b"tests\0"

        def riff(chunks, form=b"RIFF", size=None):
            return form + struct.pack("<I", 4 + len(chunks) if size is None else size) + b"WAVE" + chunks

        def chunk(name, body, size=None):
            return name + struct.pack("<I", len(body) if size is None else size) + body + b"\0" * (len(body) % 2)

        # Two fmt chunks: the first is the format, as Python's wave, sox and ffmpeg take it.
        source = self.path("two-fmt.wav")
        with open(source, "wb") as f:
            f.write(riff(chunk(b"fmt ", fmt) + chunk(b"fmt ", other) + chunk(b"data", self.data)))
        output = self.path("two-fmt.out.wav")
        result = run_tool([TOOL.on_target(source), TOOL.on_target(output)])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(readers.soxi_fields(source)["channels"], "2", "sox reads the first")
        with wave.open(output, "rb") as w:
            self.assertEqual((w.getnchannels(), w.getframerate()), (2, 44100))
            self.assertEqual(w.readframes(w.getnframes()), self.data)

        # An empty data chunk, the RIFF size covering a LIST chunk after it: no audio at all.
        source = self.path("empty-data.wav")
        with open(source, "wb") as f:
            f.write(riff(chunk(b"fmt ", fmt) + chunk(b"data", b"") + chunk(b"LIST", info)))
        with wave.open(source, "rb") as w:
            self.assertEqual(w.getnframes(), 0, "Python's wave reads no audio")
        output = self.path("empty-data.out.wav")
        result = run_tool([TOOL.on_target(source), TOOL.on_target(output)])
        message = result.stderr.decode()
        self.assertEqual(result.returncode, 1, message)
        self.assert_one_sentence(message, "input '%s' holds no audio." % TOOL.on_target(source))
        self.assertFalse(os.path.exists(output))

        # Files no reader here reads: a sentence saying what is wrong, not libsndfile's
        # "Unspecified internal error".
        half = struct.pack("<HHIIHH", 3, 2, 44100, 44100 * 4, 4, 16)
        for name, blob, phrase in [
            ("16-bit float", riff(chunk(b"fmt ", half) + chunk(b"data", self.data)),
             "holds 16-bit float samples, which the tool does not read (it reads float samples of 32 and 64 bits)."),
            ("RF64 with JUNK first",
             riff(chunk(b"JUNK", bytes(28)) + chunk(b"fmt ", fmt) + chunk(b"data", self.data, 0xFFFFFFFF), b"RF64",
                  0xFFFFFFFF),
             "is an RF64 file whose first chunk is 'JUNK', not the ds64 chunk that holds its sizes, so the length of "
             "its audio is not known."),
        ]:
            with self.subTest(name):
                source = self.path(name.replace(" ", "-") + ".wav")
                with open(source, "wb") as f:
                    f.write(blob)
                output = self.path(name.replace(" ", "-") + ".out.wav")
                result = run_tool([TOOL.on_target(source), TOOL.on_target(output)])
                message = result.stderr.decode()
                self.assertEqual(result.returncode, 1, message)
                self.assert_one_sentence(message, "input '%s' %s" % (TOOL.on_target(source), phrase))
                self.assertFalse(os.path.exists(output))

    def test_a_full_disk_is_named_so(self):
        # While the tool writes, and before it writes its header. A 64 KiB tmpfs in the build folder, mounted as the core's full-disk tests mount theirs, in a
        # folder of its own (output_replace.py has another).
        if os.geteuid() != 0:
            self.skipTest("mounting the small file system needs root")
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "core", "full_disk.sh")
        disk = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(ARGS.tool))), "end-to-end-full-disk")
        subprocess.run(["sh", script, "mount", disk], check=True, stdout=subprocess.DEVNULL)
        self.addCleanup(subprocess.run, ["sh", script, "unmount", disk], check=True)
        if not os.path.ismount(disk):
            self.skipTest("the small file system cannot be mounted")
        source = self.path("full-disk.in.wav")
        audio = random_bytes("full disk", 3 * 44100 * 4)
        write_wav(source, 1, 2, 44100, 16, audio)
        for name, options, kept in [("WAV", [], "is a valid WAV file of them."),
                                    ("raw", ["--raw"], "as raw samples in")]:
            with self.subTest(name):
                for leftover in os.listdir(disk):  # of a row that failed: the disk is for this row
                    os.remove(os.path.join(disk, leftover))
                output = os.path.join(disk, "out." + name)
                result = run_tool(options + [TOOL.on_target(source), TOOL.on_target(output)])
                message = result.stderr.decode()
                self.assertEqual(result.returncode, 1, message)
                self.assert_one_sentence(message, "writing output '%s' failed: the disk is full; kept the first " %
                                         TOOL.on_target(output))
                self.assertIn(kept, message)
                self.assertNotIn("breaks off", message)
                if options:
                    with open(output, "rb") as f:
                        stored = f.read()
                else:
                    with wave.open(output, "rb") as w:
                        stored = w.readframes(w.getnframes())
                self.assertEqual(len(stored), kept_bytes(message))
                self.assertGreater(len(stored), 0)
                self.assertEqual(stored, audio[:len(stored)])
        # A disk full before the run takes no header: the writer answers with its fixed failure,
        # and the tool names the cause the writer keeps.
        for leftover in os.listdir(disk):
            os.remove(os.path.join(disk, leftover))
        filler = os.open(os.path.join(disk, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
        try:
            while os.write(filler, bytes(4096)) > 0:
                pass
        except OSError as error:
            self.assertEqual(error.errno, errno.ENOSPC)
        finally:
            os.close(filler)
        output = os.path.join(disk, "out.wav")
        phrase = "cannot write the header of output '%s': " % TOOL.on_target(output)
        if ARGS.target != "windows":
            phrase += "No space left on device"
        result = run_tool([TOOL.on_target(source), TOOL.on_target(output)])
        message = result.stderr.decode()
        self.assertEqual(result.returncode, 1, message)
        self.assert_one_sentence(message, phrase)
        self.assertFalse(os.path.exists(output))

    def test_names_are_shown_with_their_control_characters_escaped(self):
        # A name's control characters would steer the terminal; every sentence shows them
        # escaped, as it shows bytes that are not UTF-8 (natively; on Windows the arguments come
        # as wide characters).
        escape = "\x1b[31mRED"
        rows = [
            ("a missing input", [self.path("nope" + escape + ".wav"), self.path("out.wav")], 1,
             "nope\\x1B[31mRED.wav"),
            ("a missing module", ["--module", self.path("mod" + escape + ".ax"), self.source, self.path("out.wav")], 1,
             "mod\\x1B[31mRED.ax"),
            ("an output, and a bell", [self.source, self.path("out" + escape + "\a.wav")], None,
             "out\\x1B[31mRED\\x07.wav"),
        ]
        if ARGS.target != "windows":
            missing = os.fsdecode(os.path.join(self.folder.encode(), b"nope\xff\x1b[31mRED.wav"))
            text = self.path("notes" + escape + ".wav")
            with open(text, "w") as f:
                f.write("not audio at all\n" * 100)
            rows += [
                ("a byte that is not UTF-8", [missing, self.path("out.wav")], 1, "nope\\xFF\\x1B[31mRED.wav"),
                ("an input that is not audio", [text, self.path("out.wav")], 1, "notes\\x1B[31mRED.wav"),
                ("a C1 control", [self.source, self.path("out\u009b1m.wav")], 0, "out\\u009B1m.wav"),
            ]
        for name, arguments, status, shown in rows:
            with self.subTest(name):
                result = run_tool([TOOL.on_target(a) if a.startswith("/") else a for a in arguments])
                message = result.stderr.decode("utf-8", errors="replace")
                if status is not None:
                    self.assertEqual(result.returncode, status, message)
                # The tool's sentences and its summary, which starts with the output's name (under
                # Wine, Wine's libraries may add lines of theirs).
                lines = [line for line in message.splitlines()
                         if line.startswith("wavwriter: ") or line.startswith(TOOL.on_target(self.folder))]
                self.assertTrue(any(shown in line for line in lines), message)
                for line in lines:
                    self.assertNotIn("\x1b", line)
                    self.assertNotIn("\x07", line)
                    self.assertNotIn("\u009b", line)

    def test_output_names_that_name_a_folder(self):
        afile = self.path("a-file")
        with open(afile, "wb") as f:
            f.write(b"the user's own file")
        rows = [
            ("a missing folder", self.path("no-folder") + "/",
             "names a folder (its name ends in '/'), but there is no folder '%s'" % TOOL.on_target(self.path("no-folder"))),
            ("a file", afile + "/", "names a folder (its name ends in '/'), but '%s' is not a folder" % TOOL.on_target(afile)),
        ]
        if ARGS.target == "windows":
            rows.append(("a missing folder, Windows' separator", self.path("no-folder") + "\\",
                         "names a folder (its name ends in '\\'), but there is no folder"))
        for name, output, phrase in rows:
            for raw in [[], ["--raw"]]:
                with self.subTest(name, raw=raw):
                    result = run_tool(raw + [TOOL.on_target(self.source), TOOL.on_target(output)])
                    message = result.stderr.decode()
                    self.assertEqual(result.returncode, 1, message)
                    self.assert_one_sentence(message, phrase)
                    self.assertNotIn("Permission denied", message)
                    self.assertFalse(os.path.exists(self.path("no-folder")))
                    with open(afile, "rb") as f:
                        self.assertEqual(f.read(), b"the user's own file")
        # An empty name is no file at all: a usage error.
        for arguments, phrase in [([TOOL.on_target(self.source), ""], "OUTPUT is an empty name."),
                                  (["", TOOL.on_target(self.path("from-nothing.wav"))], "INPUT is an empty name.")]:
            with self.subTest(arguments=arguments):
                result = run_tool(arguments)
                message = result.stderr.decode()
                self.assertEqual(result.returncode, 2, message)
                self.assertIn("wavwriter: " + phrase, message)
                self.assertFalse(os.path.exists(self.path("from-nothing.wav")))

    def test_a_module_that_is_no_module_is_named_so(self):
        result = run_tool(["--module", TOOL.on_target(self.source), TOOL.on_target(self.source), TOOL.on_target(self.path("m.wav"))])
        message = result.stderr.decode()
        self.assertEqual(result.returncode, 1, message)
        self.assert_one_sentence(message, "cannot load the writer's module '%s': it is not a module (" %
                                 TOOL.on_target(self.source))
        self.assertNotIn("could not be found", message)
        self.assertNotIn("%1", message)
        self.assertFalse(os.path.exists(self.path("m.wav")))


def main():
    global ARGS, TOOL

    def add_options(parser):
        parser.add_argument("--devices", default="", help="the folder where tests/core/device_nodes.sh made its nodes")
        parser.add_argument("--version", required=True, help="the project's version, as --version must print it")

    ARGS, TOOL, rest = readers.tool_command_line(add_options)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
