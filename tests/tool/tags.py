#!/usr/bin/env python3
"""What a run keeps of the input's tags, end to end, read by readers no one here wrote.

- A WAV file that ffmpeg made with `-metadata title=... -metadata artist=...`, trimmed: ffprobe's
  format tags and libsndfile's strings give both, and the range's samples follow the tags.
- A broadcast-wave input (written here field by field) with time reference T, trimmed from frame
  S: libsndfile's broadcast info and ffprobe give T + S, the description and originator, and the
  coding history with the trimming line added; --bext on a plain input: the reference S.
- --no-tags: the canonical file byte for byte as without tags; --tag adds, replaces and removes;
  texts of odd and even lengths, in UTF-8, come back exactly.
- A bad --tag is a usage error before any file is touched.
- The canonical limit counts the tags' chunks: a range of 4,294,967,256 bytes, which a WAV file
  without tags describes, is refused with --rf64 never and made RF64-ready by --rf64 auto when
  the input's tags come along (the run killed once its header is there; both the tagged and the
  untagged header checked).
- Natively, a FLAC file's Vorbis comments and a µ-law WAV file's INFO entries and bext chunk
  (through libsndfile) are kept; on Windows, where the system's filters read such a WAV file,
  it has none.

Usage: tags.py --tool PATH [--runner SCRIPT] [--target native|windows]
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import readers  # noqa: E402  (the readers no one here wrote, the tool on its target)

ARGS = None
TOOL = None  # readers.Tool, the tool under test
RATE = 48000
# The wait for a run to reach a state (its header written): a bound on polling, not a time the
# test depends on.
STATE_DEADLINE = 120


def chunk(name, body):
    return name + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def info_list(entries):
    return chunk(b"LIST", b"INFO" + b"".join(chunk(name.encode(), text.encode() + b"\0") for name, text in entries))


def bext_chunk(description, originator, reference, history):
    """A bext chunk of version 1, as EBU Tech 3285 lays it out."""
    body = (description.encode().ljust(256, b"\0") + originator.encode().ljust(32, b"\0") + b"\0" * 32 +
            b"2026-12-31" + b"23:59:59" + struct.pack("<IIH", reference & 0xFFFFFFFF, reference >> 32, 1) +
            b"\0" * 254 + history.encode())
    return chunk(b"bext", body)


def wav_file(path, data, chunks=b"", channels=2, bits=16, tag=1):
    fmt = struct.pack("<HHIIHH", tag, channels, RATE, RATE * channels * bits // 8, channels * bits // 8, bits)
    body = b"WAVE" + chunk(b"fmt ", fmt) + chunks + chunk(b"data", data)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def frames_of(seconds_or_frames):
    return bytes((i * 7 + 3) & 0xFF for i in range(seconds_or_frames * 4))


def run_tool(arguments):
    result = TOOL.run(arguments)
    return result.returncode, result.stderr.decode(errors="replace")


def tags_of(path):
    """ffprobe's format tags and libsndfile's strings."""
    return readers.ffprobe_tags(path), readers.sndfile().strings(path)


def wav_frames(path):
    with wave.open(path, "rb") as w:
        return w.readframes(w.getnframes())


class Tags(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="wavwriter-tags-")
        cls.data = frames_of(RATE)  # one second of 16-bit stereo
        cls.ffmpeg_input = cls.path("ffmpeg.wav")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=48000",
                        "-ac", "2", "-metadata", "title=Caf\u00e9 take", "-metadata", "artist=Zelvo Sa",
                        cls.ffmpeg_input], check=True, timeout=120)
        cls.plain = cls.path("plain.wav")
        wav_file(cls.plain, cls.data)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    @classmethod
    def path(cls, name):
        return os.path.join(cls.folder, name)

    def trim(self, arguments, source, name):
        output = self.path(name)
        if os.path.exists(output):
            os.remove(output)
        status, message = run_tool(arguments + [TOOL.on_target(source), TOOL.on_target(output)])
        self.assertEqual(status, 0, message)
        return output, message

    def test_an_ffmpeg_wav_keeps_its_title_and_artist(self):
        output, message = self.trim(["--start", "0.5", "--stop", "1.5"], self.ffmpeg_input, "ffmpeg-trimmed.wav")
        probe, strings = tags_of(output)
        self.assertEqual((probe.get("title"), probe.get("artist")), ("Caf\u00e9 take", "Zelvo Sa"), probe)
        self.assertEqual((strings.get("title"), strings.get("artist")), ("Caf\u00e9 take", "Zelvo Sa"), strings)
        self.assertRegex(message, r", INFO (?=.*INAM)(?=.*IART)(?=.*ISFT)", "the summary names the entries written")
        self.assertNotIn("bext", message)
        # The range's samples, as the input holds them, behind the tags.
        with wave.open(self.ffmpeg_input, "rb") as w:
            w.setpos(RATE // 2)
            expected = w.readframes(RATE)
        self.assertEqual(wav_frames(output), expected)
        self.assertEqual(readers.soxi_samples(output), RATE)

    def test_a_broadcast_input_gets_its_reference_moved_by_the_start(self):
        reference = 0x123456789  # past 32 bits: both halves count
        history = "A=ANALOGUE,M=stereo,T=Studer A807\r\nA=PCM,F=48000,W=16,M=stereo,T=Converter\r\n"
        source = self.path("bwf.wav")
        wav_file(source, self.data, bext_chunk("Scene 4 take 2", "Desk 3", reference, history) +
                 info_list([("INAM", "Scene")]))
        start = 12345
        output, message = self.trim(["--start", "%ds" % start], source, "bwf-trimmed.wav")
        bext = readers.sndfile().broadcast(output)
        self.assertIsNotNone(bext, "the output has a bext chunk")
        line = "A=PCM,F=48000,W=16,M=stereo,T=wavwriter; trimmed from frame %d\r\n" % start
        self.assertEqual(bext, {"description": "Scene 4 take 2", "originator": "Desk 3",
                                "time_reference": reference + start, "coding_history": history + line})
        probe = readers.ffprobe_tags(output)
        self.assertEqual(probe.get("time_reference"), str(reference + start), probe)
        self.assertEqual(probe.get("title"), "Scene")
        self.assertIn("bext at frame %d" % (reference + start), message)
        self.assertEqual(wav_frames(output), self.data[start * 4:])

    def test_bext_writes_the_start_as_the_reference(self):
        for start, name in [(0, "bext-0.wav"), (RATE // 4, "bext-quarter.wav")]:
            with self.subTest(start=start):
                output, message = self.trim(["--bext", "--start", "%ds" % start], self.plain, name)
                bext = readers.sndfile().broadcast(output)
                self.assertEqual(bext, {"description": "", "originator": "wavwriter", "time_reference": start,
                                        "coding_history": "A=PCM,F=48000,W=16,M=stereo,T=wavwriter; "
                                                          "trimmed from frame %d\r\n" % start})
                self.assertEqual(readers.ffprobe_tags(output).get("time_reference"), str(start))
                self.assertIn("bext at frame %d" % start, message)
                self.assertEqual(wav_frames(output), self.data[start * 4:])

    def test_no_tags_writes_the_canonical_file_as_without_them(self):
        output, message = self.trim(["--no-tags", "--start", "0.5"], self.ffmpeg_input, "no-tags.wav")
        untagged = self.path("untagged.wav")
        with wave.open(self.ffmpeg_input, "rb") as w:
            w.setpos(RATE // 2)
            samples = w.readframes(RATE * 2)
        wav_file(untagged, samples)
        with open(output, "rb") as f, open(untagged, "rb") as g:
            self.assertEqual(f.read(), g.read(), "the 44-byte header and the samples, nothing else")
        self.assertNotIn("INFO", message)
        self.assertEqual(tags_of(output), ({}, {}))
        # A plain input has nothing to carry either.
        output, _ = self.trim([], self.plain, "plain-copy.wav")
        self.assertEqual(os.path.getsize(output), 44 + len(self.data))

    def test_tag_adds_replaces_and_removes(self):
        output, message = self.trim(["--tag", "INAM=Other title", "--tag", "ICMT=Trimmed here", "--tag", "ISFT=",
                                     "--tag", "IGNR=Speech"], self.ffmpeg_input, "tagged.wav")
        probe, strings = tags_of(output)
        self.assertEqual(strings, {"title": "Other title", "artist": "Zelvo Sa", "comment": "Trimmed here",
                                   "genre": "Speech"})
        self.assertEqual((probe.get("title"), probe.get("comment"), probe.get("genre")),
                         ("Other title", "Trimmed here", "Speech"))
        self.assertNotIn("encoder", probe, "ISFT removed")
        self.assertRegex(message, r", INFO (IART INAM|INAM IART) ICMT IGNR\r?\n")
        # --no-tags with --tag: only the options' entries.
        output, _ = self.trim(["--no-tags", "--tag", "IART=Only"], self.ffmpeg_input, "only.wav")
        self.assertEqual(readers.sndfile().strings(output), {"artist": "Only"})

    def test_texts_of_odd_and_even_lengths_come_back_exactly(self):
        texts = {"title": "A", "artist": "Ab", "comment": "Caf\u00e9", "album": "\u00c5ngstr\u00f6m \u266a \U0001f3b5",
                 "date": "2026-12-31"}
        ids = {"title": "INAM", "artist": "IART", "comment": "ICMT", "album": "IPRD", "date": "ICRD"}
        arguments = ["--no-tags"]
        for name, text in texts.items():
            arguments += ["--tag", "%s=%s" % (ids[name], text)]
        output, message = self.trim(arguments + ["--stop", "999s"], self.plain, "odd.wav")
        self.assertEqual(readers.sndfile().strings(output), texts)
        probe = readers.ffprobe_tags(output)
        self.assertEqual({name: probe.get(name) for name in texts}, texts)
        # 999 frames: odd data after the odd lengths, as every reader finds it.
        self.assertEqual(wav_frames(output), self.data[:999 * 4])
        self.assertEqual(readers.soxi_samples(output), 999)
        size = 44 + 12 + sum(8 + len(t.encode()) + 1 + (len(t.encode()) + 1) % 2 for t in texts.values()) + 999 * 4
        self.assertEqual(os.path.getsize(output), size)
        self.assertRegex(message, r", %d bytes, INFO INAM IART ICMT IPRD ICRD\r?\n" % size, "the summary counts the tags")

    def test_a_bad_tag_touches_no_file(self):
        existing = self.path("existing.wav")
        shutil.copy(self.plain, existing)
        before = os.stat(existing)
        fresh = self.path("never-made.wav")
        for arguments, says in [(["--tag", "NAME=x"], "'NAME' is not an INFO id"),
                                (["--tag", "INA=x"], "'INA' is not an INFO id"),
                                (["--tag", "INAM"], "takes ID=TEXT"),
                                (["--tag", "ICMT=" + "x" * 4097], "more than the 4096"),
                                (["--raw", "--bext"], "--raw writes no header")]:
            for output in (existing, fresh):
                with self.subTest(arguments=arguments[:2], output=os.path.basename(output)):
                    status, message = run_tool(arguments + [TOOL.on_target(self.ffmpeg_input), TOOL.on_target(output)])
                    self.assertEqual(status, 2, message)
                    self.assertIn(says, message)
                    self.assertFalse(os.path.exists(fresh))
                    after = os.stat(existing)
                    self.assertEqual((after.st_size, after.st_mtime_ns, after.st_ino),
                                     (before.st_size, before.st_mtime_ns, before.st_ino))
        with open(existing, "rb") as f, open(self.plain, "rb") as g:
            self.assertEqual(f.read(), g.read())

    def test_a_wav_the_tool_leaves_to_others_keeps_what_they_read(self):
        # µ-law, which the tool's own reader leaves to libsndfile natively and to the system's
        # filters on Windows, which hand over no tags.
        source = self.path("mulaw.wav")
        wav_file(source, bytes(range(256)) * 100, info_list([("INAM", "Law"), ("ICMT", "G.711")]) +
                 bext_chunk("Phone", "Line 1", 1000, "A=PCM,F=48000,W=8,M=mono,T=line\r\n"), channels=1, bits=8, tag=7)
        status, message = run_tool(["--start", "100s", TOOL.on_target(source), TOOL.on_target(self.path("mulaw-out.wav"))])
        output = self.path("mulaw-out.wav")
        if ARGS.target == "windows":
            if status != 0:
                self.skipTest("the system's filters under Wine decode no µ-law: " + message.strip())
            self.assertEqual((readers.sndfile().strings(output), readers.sndfile().broadcast(output)), ({}, None))
            self.assertNotIn("INFO", message)
            return
        self.assertEqual(status, 0, message)
        self.assertEqual(readers.sndfile().strings(output), {"title": "Law", "comment": "G.711"})
        line = "A=PCM,F=48000,W=16,M=mono,T=wavwriter; trimmed from frame 100\r\n"
        self.assertEqual(readers.sndfile().broadcast(output), {"description": "Phone", "originator": "Line 1",
                                                             "time_reference": 1100,
                                                             "coding_history": "A=PCM,F=48000,W=8,M=mono,T=line\r\n" + line})

    def test_flac_comments_become_info_entries(self):
        if ARGS.target == "windows":
            self.skipTest("natively only: on Windows the system's filters read FLAC and hand over no tags")
        source = self.path("tagged.flac")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1:sample_rate=48000",
                        "-metadata", "title=Flac title", "-metadata", "artist=Flac artist", "-metadata",
                        "genre=Drone", "-metadata", "track=7", source], check=True, timeout=120)
        output, message = self.trim([], source, "from-flac.wav")
        strings = readers.sndfile().strings(output)
        self.assertEqual({name: strings.get(name) for name in ("title", "artist", "genre", "tracknumber")},
                         {"title": "Flac title", "artist": "Flac artist", "genre": "Drone", "tracknumber": "7"})
        self.assertEqual(readers.ffprobe_tags(output).get("title"), "Flac title")
        self.assertIn("INAM", message)


def rf64_header(data_bytes, chunks):
    """The header of a 16-bit stereo RF64 file of data_bytes with chunks before its data."""
    fmt = struct.pack("<HHIIHH", 1, 2, RATE, RATE * 4, 4, 16)
    ds64 = struct.pack("<QQQI", 4 + 36 + 24 + len(chunks) + 8 + data_bytes, data_bytes, data_bytes // 4, 0)
    return (b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVEds64" + struct.pack("<I", 28) + ds64 + b"fmt " +
            struct.pack("<I", 16) + fmt + chunks + b"data" + struct.pack("<I", 0xFFFFFFFF))


class TheLimitCountsTheTags(unittest.TestCase):
    """A sparse RF64 input that declares 5 GiB of audio behind an INFO list: a range of
    1,073,741,814 frames (4,294,967,256 bytes) lies within the 4,294,967,258 a canonical WAV
    file describes, but not with the tags' chunks on top."""

    DECLARED = 5 << 30
    FRAMES = 1073741814

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="wavwriter-tags-limit-")
        cls.source = os.path.join(cls.folder, "long.rf64.wav")
        header = rf64_header(cls.DECLARED, info_list([("INAM", "Long")]))
        with open(cls.source, "wb") as f:
            f.write(header + frames_of(4096))
            f.truncate(len(header) + cls.DECLARED)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def test_never_refuses_the_range_with_the_tags(self):
        output = os.path.join(self.folder, "never.wav")
        status, message = run_tool(["--rf64", "never", "--stop", "%ds" % self.FRAMES, TOOL.on_target(self.source),
                                    TOOL.on_target(output)])
        self.assertEqual(status, 1, message)
        # The limit less the INFO list of "Long": 12 + 8 + 5 + 1 bytes.
        self.assertIn("holds 4294967256 bytes of audio, more than a WAV file can describe (4294967232 with its tags)",
                      message)
        self.assertFalse(os.path.exists(output), "nothing is made")

    def test_auto_makes_it_rf64_ready_with_the_tags_only(self):
        for arguments, chunk_at_12, header_bytes in [([], b"JUNK", 80 + 26), (["--no-tags"], b"fmt ", 44)]:
            with self.subTest(arguments=arguments):
                output = os.path.join(self.folder, "auto.wav")
                if os.path.exists(output):
                    os.remove(output)
                tool = TOOL.start(arguments + ["--stop", "%ds" % self.FRAMES, TOOL.on_target(self.source),
                                               TOOL.on_target(output)], stdout=subprocess.DEVNULL)
                deadline = time.monotonic() + STATE_DEADLINE
                while tool.poll() is None and time.monotonic() < deadline and \
                        (not os.path.exists(output) or os.path.getsize(output) <= header_bytes):
                    time.sleep(0.01)
                # Killed: the header stays as the writer wrote it when the file opened.
                tool.kill()
                _, errors = readers.finish(tool, timeout=STATE_DEADLINE)
                self.assertEqual(tool.returncode, -signal.SIGKILL, errors.decode())
                with open(output, "rb") as f:
                    head = f.read(header_bytes)
                self.assertEqual(head[12:16], chunk_at_12)
                self.assertEqual(head[header_bytes - 8:header_bytes - 4], b"data")
                self.assertEqual(readers.sndfile().strings(output), {"title": "Long"} if not arguments else {})
                os.remove(output)


def main():
    global ARGS, TOOL
    ARGS, TOOL, rest = readers.tool_command_line()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
