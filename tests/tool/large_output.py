#!/usr/bin/env python3
"""The tool's large-file choice, its outputs checked by readers we did not write.

- --rf64 always on a short input: the RF64-ready file (80-byte header, a JUNK chunk) is a plain
  WAV file that Python's wave, soxi, ffprobe and libsndfile read with the exact frame count and
  data; --rf64 auto and never keep the canonical 44-byte header for it; a bad WHEN is a usage
  error.
- Past the 32-bit sizes (native): a Wave64 stream and a WAV stream of unknown length (sizes
  0xFFFFFFFF, as ffmpeg writes to a pipe) on standard input, 4 GiB + 3 MiB of data fed
  from one small repeated buffer, become an RF64 file by default. It is written to
  an ext4 image loop-mounted for the test (sparse, removed at once; mounting needs root, and
  without it the test says so and skips). ffprobe and libsndfile give the exact frame count,
  and libsndfile's data past 4 GiB matches a slice of the feed computed here.

Usage: large_output.py --tool PATH [--runner SCRIPT] [--target native|windows]
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import readers  # noqa: E402  (the readers no one here wrote, the tool on its target)

ARGS = None
TOOL = None  # readers.Tool, the tool under test
PATTERN = random.Random("rf64").randbytes(1 << 16)  # one second and a bit of 16-bit stereo


def run_tool(arguments):
    return TOOL.run(arguments)


def rf64_stream_header(data_bytes):
    """The header of a 16-bit stereo 44.1 kHz RF64 stream of data_bytes, field by field."""
    fmt = struct.pack("<HHIIHH", 1, 2, 44100, 44100 * 4, 4, 16)
    ds64 = struct.pack("<QQQI", 72 + data_bytes, data_bytes, data_bytes // 4, 0)
    return (b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVEds64" + struct.pack("<I", 28) + ds64 + b"fmt " +
            struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", 0xFFFFFFFF))


W64_TAIL = bytes([0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A])
W64_RIFF = b"riff" + bytes([0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00])


def w64_stream_header(data_bytes):
    """The header of a 16-bit stereo 44.1 kHz Wave64 stream of data_bytes: 64-bit sizes that
    count their chunk's 24-byte header, field by field."""
    fmt = b"fmt " + W64_TAIL + struct.pack("<Q", 24 + 16) + struct.pack("<HHIIHH", 1, 2, 44100, 44100 * 4, 4, 16)
    data = b"data" + W64_TAIL + struct.pack("<Q", 24 + data_bytes)
    return W64_RIFF + struct.pack("<Q", 40 + len(fmt) + len(data) + data_bytes) + b"wave" + W64_TAIL + fmt + data


def unsized_wav_stream_header():
    """The header of a 16-bit stereo 44.1 kHz WAV stream whose RIFF and data sizes are
    0xFFFFFFFF: a length its writer did not know."""
    fmt = struct.pack("<HHIIHH", 1, 2, 44100, 44100 * 4, 4, 16)
    return (b"RIFF" + struct.pack("<I", 0xFFFFFFFF) + b"WAVEfmt " + struct.pack("<I", 16) + fmt + b"data" +
            struct.pack("<I", 0xFFFFFFFF))


def header_fields(path):
    with open(path, "rb") as f:
        head = f.read(80)
    return {"form": head[0:4], "riff32": struct.unpack_from("<I", head, 4)[0], "chunk": head[12:16],
            "data64": struct.unpack_from("<Q", head, 28)[0], "samples64": struct.unpack_from("<Q", head, 36)[0],
            "fmt": head[48:52], "data_tag": head[72:76], "data32": struct.unpack_from("<I", head, 76)[0]}


class ChoiceBelowTheLimit(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="wavwriter-rf64-")
        cls.source = os.path.join(cls.folder, "in.wav")
        cls.data = PATTERN * 3  # 196,608 bytes: 49,152 frames
        with wave.open(cls.source, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(44100)
            w.writeframes(cls.data)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def run_choice(self, name, arguments):
        output = os.path.join(self.folder, name + ".wav")
        result = run_tool(arguments + [TOOL.on_target(self.source), TOOL.on_target(output)])
        self.assertEqual(result.returncode, 0, result.stderr)
        return output, result.stderr.decode()

    def test_always_writes_a_plain_wav_with_a_junk_chunk(self):
        output, message = self.run_choice("always", ["--rf64", "always"])
        frames = len(self.data) // 4
        self.assertEqual(os.path.getsize(output), 80 + len(self.data))
        fields = header_fields(output)
        self.assertEqual((fields["form"], fields["chunk"], fields["fmt"], fields["data_tag"]),
                         (b"RIFF", b"JUNK", b"fmt ", b"data"))
        self.assertNotIn("RF64", message, "a file under the limit is no RF64 file")
        with wave.open(output, "rb") as w:
            self.assertEqual(w.getnframes(), frames)
            self.assertEqual(w.readframes(frames), self.data)
        self.assertEqual(readers.soxi_samples(output), frames)
        stream, _ = readers.ffprobe(output)
        self.assertEqual(int(stream["duration_ts"]), frames)
        info, raw = readers.sndfile().read(output, len(self.data))
        self.assertEqual((info.frames, info.format & readers.Sndfile.MAJOR_FORMAT), (frames, readers.Sndfile.FORMAT_WAV))
        self.assertEqual(raw, self.data)

    def test_auto_and_never_keep_the_canonical_header_for_a_short_input(self):
        for when in [[], ["--rf64", "auto"], ["--rf64=never"]]:
            with self.subTest(" ".join(when) or "default"):
                output, _ = self.run_choice("canonical", when)
                self.assertEqual(os.path.getsize(output), 44 + len(self.data))
                with open(output, "rb") as f:
                    self.assertEqual(f.read(16)[12:16], b"fmt ")

    def test_an_unknown_choice_is_a_usage_error(self):
        result = run_tool(["--rf64", "sometimes", TOOL.on_target(self.source), TOOL.on_target(self.folder + "/x.wav")])
        self.assertEqual(result.returncode, 2)
        self.assertIn("auto, never or always", result.stderr.decode())
        self.assertFalse(os.path.exists(self.folder + "/x.wav"))


class ChoiceForALongInput(unittest.TestCase):
    """An RF64 input file that declares 5 GiB of audio, sparse behind its first MiB (it costs
    no disk): what the choice makes of a range of it (native: libsndfile reads it)."""

    DECLARED = 5 << 30

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="wavwriter-rf64-long-")
        cls.source = os.path.join(cls.folder, "long.rf64.wav")
        with open(cls.source, "wb") as f:
            f.write(rf64_stream_header(cls.DECLARED) + PATTERN * 16)
            f.truncate(80 + cls.DECLARED)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_never_refuses_the_range_up_front(self):
        output = os.path.join(self.folder, "never.wav")
        result = run_tool(["--rf64", "never", TOOL.on_target(self.source), TOOL.on_target(output)])
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("more than a WAV file can describe", result.stderr.decode())
        self.assertFalse(os.path.exists(output), "nothing is made")

    def test_a_range_within_the_limit_keeps_the_canonical_header(self):
        for arguments in [["--stop", "44100s"], ["--rf64", "never", "--start", "1", "--stop", "2"]]:
            with self.subTest(" ".join(arguments)):
                output = os.path.join(self.folder, "short.wav")
                result = run_tool(arguments + [TOOL.on_target(self.source), TOOL.on_target(output)])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(os.path.getsize(output), 44 + 176400)
                offset = 176400 if "--start" in arguments else 0
                with wave.open(output, "rb") as w:
                    self.assertEqual(w.readframes(44100), (PATTERN * 16)[offset:offset + 176400])

    def test_always_is_rf64_ready_for_a_short_range_too(self):
        output = os.path.join(self.folder, "always.wav")
        result = run_tool(["--rf64", "always", "--stop", "44100s", TOOL.on_target(self.source), TOOL.on_target(output)])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.path.getsize(output), 80 + 176400)
        self.assertEqual(header_fields(output)["chunk"], b"JUNK")
        with wave.open(output, "rb") as w:
            self.assertEqual(w.readframes(44100), (PATTERN * 3)[:176400])


class LoopMountedImage:
    """A sparse ext4 image loop-mounted at a folder of its own; unmounted and removed at exit."""

    def __init__(self, size):
        self.folder = tempfile.mkdtemp(prefix="wavwriter-rf64-image-")
        self.image = os.path.join(self.folder, "image.ext4")
        self.mount = os.path.join(self.folder, "mnt")
        os.mkdir(self.mount)
        self.mounted = False
        self.reason = ""
        if os.geteuid() != 0:
            self.reason = "mounting the ext4 image needs root"
            return
        with open(self.image, "wb") as f:
            f.truncate(size)
        for command in (["mkfs.ext4", "-q", "-F", self.image], ["mount", "-o", "loop", self.image, self.mount]):
            result = subprocess.run(command, capture_output=True, text=True)
            if result.returncode != 0:
                self.reason = "%s failed: %s" % (" ".join(command[:2]), result.stderr.strip())
                return
        self.mounted = True

    def close(self):
        if self.mounted:
            subprocess.run(["umount", self.mount], check=True)
        shutil.rmtree(self.folder)


class PastTheLimit(unittest.TestCase):
    DATA_BYTES = (1 << 32) + (3 << 20)

    def test_a_stream_past_the_limit_becomes_rf64(self):
        if ARGS.target == "windows":
            self.skipTest("natively only: the module past 4 GiB under Wine is core.large-file")
        image = LoopMountedImage(6 << 30)
        try:
            if not image.mounted:
                self.skipTest("no file system for 4 GiB of output: " + image.reason)
            # Wave64, whose sizes are 64-bit, and a WAV stream whose sizes say it is of unknown
            # length: read to its end, past its 32-bit fields.
            for name, header in [("Wave64", w64_stream_header(self.DATA_BYTES)),
                                 ("WAV of unknown length", unsized_wav_stream_header())]:
                with self.subTest(name):
                    output = os.path.join(image.mount, "long.wav")
                    self.check_rf64(header, output, os.path.join(image.mount, "tool.log"))
                    os.remove(output)
        finally:
            image.close()

    def check_rf64(self, header, output, log_path):
        frames = self.DATA_BYTES // 4
        with open(log_path, "wb") as log, open(log_path + ".stdout", "wb") as stdout:
            tool = subprocess.Popen(TOOL.command(["-", output]), stdin=subprocess.PIPE, stdout=stdout, stderr=log)
            tool.stdin.write(header)
            left = self.DATA_BYTES
            try:
                while left:
                    piece = PATTERN[:min(left, len(PATTERN))]
                    tool.stdin.write(piece)
                    left -= len(piece)
                tool.stdin.close()
            except BrokenPipeError:
                pass  # the tool stopped reading: its message says why
            tool.wait(timeout=600)
        with open(log_path, "rb") as log:
            message = log.read().decode()
        self.assertEqual(tool.returncode, 0, message)
        self.assertIn(": RF64 16-bit PCM", message, "the summary says the output is RF64")
        data_bytes = self.DATA_BYTES
        self.assertIn("%d bytes" % (80 + data_bytes), message, "the summary counts every byte fed")
        self.assertEqual(os.path.getsize(output), 80 + data_bytes)

        fields = header_fields(output)
        self.assertEqual((fields["form"], fields["chunk"], fields["riff32"], fields["data32"]),
                         (b"RF64", b"ds64", 0xFFFFFFFF, 0xFFFFFFFF))
        self.assertEqual((fields["data64"], fields["samples64"]), (data_bytes, frames))
        stream, container = readers.ffprobe(output)
        self.assertEqual(int(stream["duration_ts"]), frames)
        self.assertEqual(int(container["size"]), 80 + data_bytes)
        # A slice that starts past 4 GiB, as libsndfile reads it, against the feed's bytes there.
        first = (1 << 32) // 4 + 1000
        count = 1 << 20
        info, raw = readers.sndfile().read(output, count, from_frame=first)
        self.assertEqual((info.frames, info.format & readers.Sndfile.MAJOR_FORMAT), (frames, readers.Sndfile.FORMAT_RF64))
        with open(output, "rb") as f:
            f.seek(80)
            self.assertEqual(f.read(len(PATTERN)), PATTERN, "the output's data starts with the stream's first byte")
        offset = first * 4
        expected = bytes(PATTERN[(offset + i) % len(PATTERN)] for i in range(count))
        self.assertEqual(raw, expected)


class RF64OnStandardInput(unittest.TestCase):
    def test_is_read_by_the_tools_own_reader(self):
        # The tool reads an RF64 stream itself, its length from the ds64 chunk.
        folder = tempfile.mkdtemp(prefix="zelvo-rf64-stdin-")
        try:
            output = os.path.join(folder, "out.wav")
            data = PATTERN * 2
            header = rf64_stream_header(len(data))
            result = subprocess.run(TOOL.command(["-", TOOL.on_target(output)]), input=header + data, capture_output=True,
                                    timeout=60)
            message = result.stderr.decode()
            self.assertEqual(result.returncode, 0, message)
            self.assertEqual(os.path.getsize(output), 44 + len(data), "the length is known: the canonical header")
            with wave.open(output, "rb") as w:
                self.assertEqual(w.readframes(w.getnframes()), data)
            # Cut short of its ds64 length: a failure that keeps what arrived (in a new file: an
            # existing one a failed run leaves as it was).
            output = os.path.join(folder, "cut-short.wav")
            result = subprocess.run(TOOL.command(["-", TOOL.on_target(output)]), input=header + data[:-4000], capture_output=True,
                                    timeout=60)
            message = result.stderr.decode()
            self.assertEqual(result.returncode, 1, message)
            self.assertIn("before its declared length", message)
            with wave.open(output, "rb") as w:
                self.assertEqual(w.readframes(w.getnframes()), data[:-4000])
        finally:
            shutil.rmtree(folder)


def main():
    global ARGS, TOOL
    ARGS, TOOL, rest = readers.tool_command_line()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
