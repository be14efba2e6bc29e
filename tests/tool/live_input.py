#!/usr/bin/env python3
"""The tool on live streams and standard input, its outputs read by Python's wave and soxi.

- A live stream: a producer of the test's own feeds the tool's standard input through a pipe,
  piece by piece at several rates (a byte at a time too), and after each piece waits until
  the output holds every whole frame sent so far: whatever arrives reaches the file at once.
- Signals: INT, TERM and HUP at set moments (before any byte, within a header, streaming,
  with the producer stalled, on a named pipe no program writes to yet) end the run with
  128 + the signal's number, well within a generous bound, although the producer keeps its
  end open; the file then holds exactly the range's bytes sent, which the test knows.
- SIGKILL: the header of the file left describes all but at most the last second sent.
- The progress line on a terminal (a pseudo-terminal as standard error): with part of a
  stream of declared length sent and the producer stalled, it shows how much of the range is
  written of how much, the throughput, the speed against real time and the time left.
- Standard input read like a named file: sizes the header does not know (0, sox's
  placeholders, what sox writes to a pipe) read to the end, the large-file choice by the
  declared length, inputs cut short (WAV, AIFF, AIFC, AU before their declared length, IRCAM
  within a frame; piped, redirected, named, through a named pipe) a failure that keeps a valid
  WAV file of the frames that arrived, FLAC, CAF and VOC on a pipe refused with
  a sentence that says to name the file.

No test waits for a time: each waits for a state (the output's size, the signals the tool
catches) with a bound that only a fault reaches.

Usage: live_input.py --tool PATH [--target native|windows]
With --target windows the tool runs under Wine (paths given as Z:) and the rows the Windows
tool has run: WAV streams (its own reader; other formats are files there, which the system's
filters read), live or cut short, SIGKILL; the signals, which Wine turns into the console's
Ctrl-C alone, are native rows, and so are the named pipes.
"""
import os
import pty
import re
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import readers  # noqa: E402  (the readers no one here wrote, the tool on its target)

ARGS = None
TOOL = None  # readers.Tool, the tool under test
BOUND = 10  # seconds for a state the tool reaches at once, or for a run to end: only a fault reaches it


def noise(seed, count):
    return random.Random(seed).randbytes(count)


def wav_header(rate, channels, bits, size_field):
    """A WAV header whose data size (and RIFF size) is size_field, as given."""
    align = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * align, align, bits)
    riff = size_field + 36 if size_field not in (0, 0xFFFFFFFF) and size_field < 0xFFFFFFFF - 36 else size_field
    return (b"RIFF" + struct.pack("<I", riff) + b"WAVEfmt " + struct.pack("<I", 16) + fmt + b"data" +
            struct.pack("<I", size_field))


def sox(arguments):
    subprocess.run(["sox", "-V1", "-D"] + arguments, check=True)


def data_offset(blob, kind):
    """Where the samples of a file sox made start."""
    if kind == "wav":
        return blob.index(b"data") + 8
    if kind in ("aiff", "aifc"):
        return blob.index(b"SSND") + 16
    if kind == "au":
        return struct.unpack_from(">I", blob, 4)[0]
    if kind == "ircam":
        return 1024
    raise ValueError(kind)


def swapped16(data):
    return b"".join(data[i + 1:i + 2] + data[i:i + 1] for i in range(0, len(data) - 1, 2))


def aiff_header(folder, rate, channels, seconds):
    """The header of a 16-bit AIFF file sox makes, up to its first sample."""
    path = os.path.join(folder, "header.aiff")
    sox(["-n", "-r", str(rate), "-c", str(channels), "-b", "16", path, "synth", str(seconds), "sine", "440"])
    with open(path, "rb") as f:
        blob = f.read()
    return blob[:data_offset(blob, "aiff")]


def wav_data(path):
    """The data a WAV file's header describes: read by Python's wave for the plain PCM tag, which
    it reads alone; for the extensible header of the stream's own format, by walking the chunks."""
    with open(path, "rb") as f:
        blob = f.read()
    pos = 12
    while pos + 8 <= len(blob):
        name, size = blob[pos:pos + 4], struct.unpack_from("<I", blob, pos + 4)[0]
        if name == b"fmt " and struct.unpack_from("<H", blob, pos + 8)[0] == 1:
            with wave.open(path, "rb") as w:
                return w.readframes(w.getnframes())
        if name == b"data":
            return blob[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    raise AssertionError("no data chunk in " + path)


def header_data_size(path):
    """The data size the header of a RIFF file gives, walking its chunks."""
    with open(path, "rb") as f:
        head = f.read(512)
    pos = 12
    while pos + 8 <= len(head):
        name, size = head[pos:pos + 4], struct.unpack_from("<I", head, pos + 4)[0]
        if name == b"data":
            return size
        pos += 8 + size + (size & 1)
    raise AssertionError("no data chunk in the header of " + path)


def wait_for(condition, what):
    deadline = time.monotonic() + BOUND
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("not within %d s: %s" % (BOUND, what))
        time.sleep(0.01)


def native_only(test, why):
    if ARGS.target == "windows":
        test.skipTest("natively only: " + why)


def file_size(path):
    return os.path.getsize(path) if os.path.exists(path) else -1


class Run:
    """The tool reading standard input from a pipe the test writes into (or another input)."""

    def __init__(self, arguments, stdin=subprocess.PIPE, stderr=subprocess.PIPE):
        # Standard output goes to a file of the run's own, never a device of the system.
        self.stdout = tempfile.TemporaryFile()
        command, environment = TOOL.direct(arguments)
        self.process = subprocess.Popen(command, stdin=stdin, stdout=self.stdout, stderr=stderr, env=environment)
        self.sent = 0

    def send(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()
        self.sent += len(data)

    def catches(self, number):
        """Whether the tool has its handler of the signal in place (/proc's SigCgt mask)."""
        with open("/proc/%d/status" % self.process.pid) as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    return int(line.split()[1], 16) >> (number - 1) & 1 == 1
        return False

    def signal(self, number):
        """Sends the signal once the tool catches it; the status and standard error once the
        tool has ended, its input still open."""
        wait_for(lambda: self.catches(number), "the tool catches signal %d" % number)
        self.process.send_signal(number)
        if ARGS.target == "windows" and self.process.stdin:
            # The Windows tool answers the console's Ctrl-C once its read of the stream returns
            # (tool/README.md, "Limits"): the end of the stream lets it go.
            try:
                self.process.wait(timeout=1)
            except subprocess.TimeoutExpired:
                pass
            self.process.stdin.close()
        return self.finish()

    def finish(self):
        """Waits for the end with the input left open (a sentence or two on standard error
        never fills its pipe), then reads what the tool said."""
        try:
            self.process.wait(timeout=BOUND)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise AssertionError("the tool did not end within %d s" % BOUND)
        _, errors = readers.finish(self.process, timeout=BOUND)
        return self.process.returncode, errors.decode(errors="replace")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for stream in (self.process.stdin, self.process.stderr, self.stdout):
            if stream:
                try:
                    stream.close()
                except BrokenPipeError:
                    pass


def sentences(message):
    return [line for line in message.splitlines() if line.startswith("wavwriter: ")]


def kept_bytes(message):
    marker = "kept the first "
    assert marker in message, message
    return int(message.split(marker, 1)[1].split(" ", 1)[0])


class Base(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="wavwriter-live-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def start(self, arguments, **streams):
        run = Run(arguments, **streams)
        self.addCleanup(run.close)
        return run

    def assert_one_sentence(self, message, *phrases):
        lines = sentences(message)
        self.assertEqual(len(lines), 1, message)
        self.assertTrue(lines[0].endswith("."), message)
        for phrase in phrases:
            self.assertIn(phrase, message)

    def assert_holds_exactly(self, output, header_bytes, expected):
        """The file is a valid WAV file of exactly these data bytes, its header final."""
        self.assertEqual(file_size(output), header_bytes + len(expected))
        self.assertEqual(header_data_size(output), len(expected))
        self.assertTrue(wav_data(output) == expected, "the data are the bytes sent")


# A live stream: (name, rate, channels, bits, bytes a piece, seconds between pieces, pieces).
# The WAV streams declare no length (0xFFFFFFFF, as ffmpeg writes to a pipe): the output gets
# the RF64-ready header of 80 bytes, or for 24 bits that of the stream's own format (the
# extensible fmt chunk and a fact chunk), 116.
LIVE_ROWS = [
    ("8 kHz mono in real time, 0.1 s a piece", 8000, 1, 16, 1600, 0.1, 30),
    ("48 kHz stereo 24-bit, 20 ms a piece", 48000, 2, 24, 5760, 0.02, 60),
    ("44.1 kHz stereo, a byte at a time", 44100, 2, 16, 1, 0.001, 403),
    ("8 kHz stereo, 7 bytes a piece (frames split across pieces)", 8000, 2, 16, 7, 0.005, 150),
]


def live_header_bytes(bits):
    """The RF64-ready header of a live row's output."""
    return 80 if bits <= 16 else 116


class LiveStream(Base):
    def stream(self, name, rate, channels, bits, piece, pause, pieces):
        """Streams the row into a run, each piece waited for in the output: the run and the data sent."""
        # A name of the test's own: a run writes a new file in place, and replaces an existing one
        # only at its end.
        output = self.path("live-%s-%s.wav" % (self._testMethodName, name.split(",")[0].replace(" ", "-")))
        run = self.start(["-", TOOL.on_target(output)])
        run.send(wav_header(rate, channels, bits, 0xFFFFFFFF))
        header_length = run.sent
        align = channels * bits // 8
        data = noise(name, piece * pieces)
        for index in range(pieces):
            run.send(data[index * piece:(index + 1) * piece])
            whole = (run.sent - header_length) // align * align
            wait_for(lambda: file_size(output) == live_header_bytes(bits) + whole,
                     "%s: the output holds the %d whole-frame bytes sent" % (name, whole))
            time.sleep(pause)  # the producer's own pace
        return run, output, data[:whole], whole

    def test_what_arrives_reaches_the_file_at_once(self):
        for row in LIVE_ROWS:
            with self.subTest(row[0]):
                run, output, data, _ = self.stream(*row)
                status, message = run.signal(signal.SIGINT)
                self.assertEqual(status, 128 + signal.SIGINT, message)
                # On Windows the console's Ctrl-C, as Wine passes SIGINT.
                interrupt = "interrupted by Ctrl-C" + (" (SIGINT)" if ARGS.target != "windows" else "")
                self.assert_one_sentence(message, interrupt, "kept the first %d bytes" % len(data))
                self.assert_holds_exactly(output, live_header_bytes(row[3]), data)
                self.assertEqual(readers.soxi_samples(output), len(data) // (row[2] * row[3] // 8))

    def test_a_killed_run_leaves_a_header_of_all_but_the_last_second(self):
        for row in LIVE_ROWS[:2]:
            with self.subTest(row[0]):
                name, rate, channels, bits = row[:4]
                run, output, data, whole = self.stream(*row)
                run.process.kill()
                run.process.wait(timeout=BOUND)
                per_second = rate * channels * bits // 8
                described = header_data_size(output)
                self.assertGreaterEqual(described, whole - per_second, "all but the last second")
                self.assertLessEqual(described, whole)
                self.assertEqual(described % (channels * bits // 8), 0)
                self.assertTrue(wav_data(output) == data[:described], "the header's frames are the first sent")
                self.assertEqual(readers.soxi_samples(output), described // (channels * bits // 8))

    def test_a_decoded_stream_reaches_the_file_as_it_arrives(self):
        native_only(self, "libsndfile decodes the streams of other formats")
        # AIFF, which libsndfile decodes (big-endian samples): its header declares 10 s.
        output = self.path("live-aiff.wav")
        run = self.start(["-", output])
        run.send(aiff_header(self.folder, 8000, 2, 10))
        data = noise("aiff", 4 * 8000)
        for index in range(20):
            run.send(data[index * 1600:(index + 1) * 1600])
            wait_for(lambda: file_size(output) == 44 + (index + 1) * 1600,
                     "the output holds the %d bytes sent" % ((index + 1) * 1600))
        status, message = run.signal(signal.SIGTERM)
        self.assertEqual(status, 128 + signal.SIGTERM, message)
        self.assert_one_sentence(message, "interrupted by SIGTERM", "kept the first 32000 bytes")
        self.assert_holds_exactly(output, 44, swapped16(data[:32000]))


class ProgressOnATerminal(Base):
    """The progress line as a terminal shows it."""

    def test_the_line_shows_the_speed_and_the_time_left(self):
        native_only(self, "a pseudo-terminal as standard error")
        master, terminal = pty.openpty()
        output = self.path("progress.wav")
        run = self.start(["--stop", "3", "-", output], stderr=terminal)
        os.close(terminal)
        shown = bytearray()
        lock = threading.Lock()

        def read_terminal():
            while True:
                try:
                    chunk = os.read(master, 4096)
                except OSError:  # the tool has closed its end
                    return
                if not chunk:
                    return
                with lock:
                    shown.extend(chunk)

        reader = threading.Thread(target=read_terminal, daemon=True)
        reader.start()
        self.addCleanup(os.close, master)
        # Four seconds declared, a range of three, one of them sent: the producer stalls there.
        data = noise("progress", 4 * 44100 * 4)
        run.send(wav_header(44100, 2, 16, len(data)) + data[:44100 * 4])
        line = re.compile(rb"\r  1\.000 s of 3\.000 s  33%  \d+\.\d MiB/s  \d+\.\dx  (\d+ s|\d+:\d\d(:\d\d)?) left")

        def drawn():
            with lock:
                return line.search(bytes(shown)) is not None
        wait_for(drawn, "the progress line with the speed and the time left")
        # The rest of the range: the run ends at its stop, reading nothing behind it.
        run.send(data[44100 * 4:3 * 44100 * 4])
        status = run.process.wait(timeout=BOUND)
        reader.join(timeout=BOUND)
        self.assertEqual(status, 0, bytes(shown).decode(errors="replace"))
        with wave.open(output, "rb") as w:
            self.assertEqual(w.readframes(w.getnframes()), data[:3 * 44100 * 4])


class Signals(Base):
    """INT, TERM and HUP at set moments; the producer never closes its end."""

    def test_a_signal_ends_the_run_at_any_moment(self):
        native_only(self, "Wine passes SIGINT alone, as the console's Ctrl-C")
        aiff = aiff_header(self.folder, 8000, 1, 10)
        audio = noise("signals", 44100 * 4)  # 1 s of 16-bit stereo at 44.1 kHz
        unsized = wav_header(44100, 2, 16, 0xFFFFFFFF)
        # name, signal, arguments before the output, bytes sent, the data the output then
        # holds (None: no output), its header's size
        rows = [
            ("before any byte", signal.SIGTERM, [], b"", None, 0),
            ("within the WAV header", signal.SIGHUP, [], unsized[:20], None, 0),
            ("within an AIFF header", signal.SIGINT, [], aiff[:30], None, 0),
            ("streaming", signal.SIGINT, [], unsized + audio, audio, 80),
            ("stalled after a part frame", signal.SIGHUP, [], unsized + audio[:1001], audio[:1000], 80),
            # With a stop the length is bounded: the canonical header.
            ("streaming a range", signal.SIGTERM, ["--start", "0.25", "--stop", "60"], unsized + audio,
             audio[11025 * 4:], 44),
            ("streaming a stream of declared length", signal.SIGINT, [],
             wav_header(44100, 2, 16, 10 * len(audio)) + audio, audio, 44),
            ("streaming AIFF", signal.SIGHUP, [], aiff + audio[:16000], swapped16(audio[:16000]), 44),
        ]
        for name, number, options, sent, kept, header_bytes in rows:
            with self.subTest(name):
                output = self.path("signal-%s.wav" % name.replace(" ", "-"))
                run = self.start(options + ["-", output])
                if sent:
                    run.send(sent)
                if kept is not None:
                    wait_for(lambda: file_size(output) == header_bytes + len(kept),
                             "the output holds the %d bytes of the range sent" % len(kept))
                status, message = run.signal(number)
                self.assertEqual(status, 128 + number, message)
                self.assertIn("interrupted", message)
                self.assertIn(signal.Signals(number).name, message)
                if kept is None:
                    self.assert_one_sentence(message, "before the header of standard input had arrived",
                                             "nothing was written")
                    self.assertFalse(os.path.exists(output), "nothing was made")
                else:
                    self.assert_one_sentence(message, "kept the first %d bytes" % len(kept))
                    self.assert_holds_exactly(output, header_bytes, kept)

    def test_a_named_pipe_without_a_writer_is_interrupted_too(self):
        native_only(self, "a named pipe of the file system, and a signal")
        fifo = self.path("nobody-writes.fifo")
        os.mkfifo(fifo)
        output = self.path("from-fifo.wav")
        run = self.start([fifo, output], stdin=subprocess.DEVNULL)
        status, message = run.signal(signal.SIGINT)
        self.assertEqual(status, 130, message)
        self.assert_one_sentence(message, "before the header of input '%s' had arrived" % fifo)
        self.assertFalse(os.path.exists(output))


class StandardInput(Base):
    """Standard input read by the tool's own reader, like the same file named."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.audio = noise("standard input", 44100 * 4)

    def run_tool(self, arguments, stdin_bytes=None, stdin=None):
        command, environment = TOOL.direct([TOOL.on_target(a) if a.startswith("/") else a for a in arguments])
        result = subprocess.run(command, input=stdin_bytes, stdin=stdin, capture_output=True, timeout=BOUND * 6,
                                env=environment)
        return result.returncode, result.stderr.decode(errors="replace")

    def test_sizes_the_header_does_not_know_are_read_to_the_end(self):
        # size field, options, how the input comes, the output's header
        for size_field, options, kind, header_bytes in [
            (0, [], "pipe", 80),
            (0, ["--rf64", "never"], "pipe", 44),
            (0x7FFFF000, [], "named", 44),  # what sox writes to a pipe, saved to a file
        ]:
            with self.subTest(size=hex(size_field), options=options, kind=kind):
                source = self.path("unsized-%x.wav" % size_field)
                with open(source, "wb") as f:
                    f.write(wav_header(44100, 2, 16, size_field) + self.audio)
                output = self.path("unsized-%x-%s.out.wav" % (size_field, kind))
                if kind == "pipe":
                    with open(source, "rb") as f:
                        status, message = self.run_tool(options + ["-", output], stdin_bytes=f.read())
                else:
                    status, message = self.run_tool(options + [source, output], stdin=subprocess.DEVNULL)
                self.assertEqual(status, 0, message)
                self.assert_holds_exactly(output, header_bytes, self.audio)

    def test_what_sox_writes_to_a_pipe_is_read_to_its_end(self):
        # sox, writing to a pipe, puts a placeholder where the length goes (0x7FFFF000 bytes in
        # a WAV header, 0x7F000000 in an AIFF one) when it does not know it beforehand.
        for kind in ["wav", "aiff"] if ARGS.target != "windows" else ["wav"]:
            with self.subTest(kind):
                synth = ["-n", "-r", "8000", "-c", "2", "-b", "16"]
                effects = ["synth", "1", "sine", "440", "trim", "0", "-0.25"]
                reference = self.path("sox-pipe-%s.raw" % kind)
                sox(synth + ["-t", "raw", "-e", "signed-integer", "-L", reference] + effects)
                with open(reference, "rb") as f:
                    samples = f.read()
                producer = subprocess.run(["sox", "-V1", "-D"] + synth + ["-t", kind, "-"] + effects,
                                          capture_output=True, check=True)
                output = self.path("sox-pipe-%s.wav" % kind)
                status, message = self.run_tool(["-", output], stdin_bytes=producer.stdout)
                self.assertEqual(status, 0, message)
                self.assert_holds_exactly(output, 80, samples)  # a stream of unknown length

    def test_a_declared_length_sets_the_choice_and_the_range_as_for_a_file(self):
        stream = wav_header(44100, 2, 16, len(self.audio)) + self.audio
        output = self.path("declared.wav")
        status, message = self.run_tool(["-", output], stdin_bytes=stream)
        self.assertEqual(status, 0, message)
        self.assert_holds_exactly(output, 44, self.audio)  # canonical: the length is known
        status, message = self.run_tool(["--start", "2", "-", self.path("after-end.wav")], stdin_bytes=stream)
        self.assertEqual(status, 1, message)
        self.assert_one_sentence(message, "at or after the end of standard input")
        self.assertFalse(os.path.exists(self.path("after-end.wav")))

    def test_inputs_cut_short_fail_and_keep_what_arrived(self):
        # An IRCAM header declares no length: its samples run to the end of the input, and a
        # cut shows where it leaves part of a frame.
        kinds = [("wav", "before its declared length (1.000 s)"),
                 ("aiff", "before its declared length (1.000 s)"),
                 ("aifc", "before its declared length (1.000 s)"),
                 ("au", "before its declared length (1.000 s)"),
                 ("ircam", "within a sample frame")]
        if ARGS.target == "windows":
            kinds = kinds[:1]  # the other formats are files there, which the system's filters read
        for kind, phrase in kinds:
            whole = self.path("whole." + kind)
            sox(["-n", "-r", "8000", "-c", "2", "-b", "16", whole, "synth", "1", "whitenoise"])
            decoded = self.path("whole-%s.raw" % kind)
            sox([whole, "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", decoded])
            with open(whole, "rb") as f:
                blob = f.read()
            with open(decoded, "rb") as f:
                samples = f.read()
            cut = self.path("cut." + kind)
            # 60% of the frames and half of the next.
            frames = (len(blob) - data_offset(blob, kind)) // 4 * 6 // 10
            with open(cut, "wb") as f:
                f.write(blob[:data_offset(blob, kind) + frames * 4 + 2])
            ways = ["pipe", "redirect"] + (["named pipe"] if ARGS.target != "windows" else []) + \
                ([] if kind == "wav" else ["named"])
            for way in ways:
                with self.subTest(kind=kind, way=way):
                    output = self.path("from-cut-%s-%s.wav" % (kind, way.replace(" ", "-")))
                    status, message = self.cut_short_run(way, cut, output)
                    self.assertEqual(status, 1, message)
                    self.assert_one_sentence(message, "breaks off at", phrase, "kept the first %d bytes" % (frames * 4))
                    self.assertTrue(wav_data(output) == samples[:frames * 4], "the frames that arrived")
                    self.assertEqual(readers.soxi_samples(output), frames)

    def cut_short_run(self, way, source, output):
        if way == "named":
            return self.run_tool([source, output], stdin=subprocess.DEVNULL)
        if way == "redirect":
            with open(source, "rb") as f:
                return self.run_tool(["-", output], stdin=f)
        with open(source, "rb") as f:
            data = f.read()
        if way == "pipe":
            return self.run_tool(["-", output], stdin_bytes=data)
        fifo = output + ".fifo"
        os.mkfifo(fifo)

        def feed():
            with open(fifo, "wb") as pipe:
                pipe.write(data)

        writer = threading.Thread(target=feed, daemon=True)
        writer.start()
        try:
            return self.run_tool([fifo, output], stdin=subprocess.DEVNULL)
        finally:
            writer.join(timeout=BOUND)

    def test_formats_read_by_seeking_are_refused_on_a_pipe(self):
        if ARGS.target == "windows":
            # A stream in another format than the tool's own reader's is refused: the system's
            # filters read files.
            source = self.path("stream.flac")
            sox(["-n", "-r", "8000", "-c", "2", "-b", "16", source, "synth", "1", "whitenoise"])
            output = self.path("stream-flac.wav")
            with open(source, "rb") as f:
                status, message = self.run_tool(["-", output], stdin_bytes=f.read())
            self.assertEqual(status, 1, message)
            self.assert_one_sentence(message, "standard input is not a PCM or float WAV, RF64 or Wave64 stream",
                                     "name the file")
            self.assertFalse(os.path.exists(output))
            return
        for kind, name in [("flac", "FLAC"), ("caf", "CAF"), ("voc", "VOC")]:
            with self.subTest(name):
                source = self.path("seeking." + kind)
                sox(["-n", "-r", "8000", "-c", "2", "-b", "16", source, "synth", "1", "whitenoise"])
                output = self.path("seeking-%s.wav" % kind)
                with open(source, "rb") as f:
                    status, message = self.run_tool(["-", output], stdin_bytes=f.read())
                self.assertEqual(status, 1, message)
                self.assert_one_sentence(message, "standard input holds a %s stream" % name,
                                         "cannot read from a pipe", "name the file")
                self.assertFalse(os.path.exists(output))
                # Named, the same file is read whole.
                status, message = self.run_tool([source, output], stdin=subprocess.DEVNULL)
                self.assertEqual(status, 0, message)
                self.assertEqual(readers.soxi_samples(output), 8000)


def main():
    global ARGS, TOOL
    ARGS, TOOL, rest = readers.tool_command_line()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
