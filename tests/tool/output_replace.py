#!/usr/bin/env python3
"""What a run of wavwriter does to the file named as OUTPUT, end to end.

A new OUTPUT is written in place. An existing one is replaced only by a finished run, at
once: the run writes a new file beside it and renames it over OUTPUT when it succeeded; a run
that fails removes only that new file, and one interrupted by a signal (or killed) leaves its
partial take there; OUTPUT stays exactly as it was. A symbolic link as OUTPUT stays, its
target is replaced. OUTPUT is refused when it is the file behind the tool's standard input or
output, or a file the tool has loaded. Every file around is compared byte for byte (and by its
kind, link target and permissions) before and after each run.

Usage: output_replace.py --tool PATH [--platform-library PATH] [--full-disk FOLDER]
                         [--runner SCRIPT] [--target native|windows]
--platform-library: the native platform library the tool loads (a copy of it is named as
OUTPUT); --full-disk: a 64 KiB tmpfs a fixture mounted (tests/core/full_disk.sh); without
it (or without root to mount it) the full-disk case skips. With --target windows the tool runs
under Wine (paths as Z:).
"""
import ctypes
import ctypes.util
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import end_to_end as e2e  # noqa: E402  (the inputs and the sentence helpers)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import readers  # noqa: E402  (the tool on its target)

ARGS = None
TOOL = None  # readers.Tool, the tool under test

# The wait for a run to reach a state (its new file grown, a sentence written): a bound on
# polling, not a time the test depends on.
STATE_DEADLINE = 60


def start(arguments, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, environment=None, preexec_fn=None,
          tool=None):
    """The tool (or the copy of it given) started with the standard streams given."""
    return TOOL.start(arguments, stdin=stdin, stdout=stdout, preexec_fn=preexec_fn, environment=environment,
                      program=tool)


def run(arguments, data=None, stdin=subprocess.DEVNULL, **options):
    """One whole run: (exit status, standard error as text). `data` goes to standard input."""
    tool = start(arguments, stdin=subprocess.PIPE if data is not None else stdin, **options)
    _, errors = readers.finish(tool, data, timeout=300)
    return tool.returncode, errors.decode(errors="replace")


def file_size_limit(limit):
    """A preexec function that sets the file-size limit and leaves SIGXFSZ as the shell does
    (killing), so that the tool must ignore it itself."""
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


def snapshot(*folders):
    """Every name in the folders, with what it is: a link's target, or a file's bytes and
    permissions."""
    state = {}
    for folder in folders:
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            status = os.lstat(path)
            if stat.S_ISLNK(status.st_mode):
                state[path] = ("link", os.readlink(path))
            elif stat.S_ISREG(status.st_mode):
                with open(path, "rb") as f:
                    state[path] = ("file", f.read(), stat.S_IMODE(status.st_mode))
            else:
                state[path] = ("other", stat.S_IFMT(status.st_mode))
    return state


def write_existing(path, mode=0o640):
    """The user's own WAV file, in a format no case writes, with permissions of its own."""
    e2e.write_wav(path, 1, 1, 8000, 16, e2e.random_bytes("existing " + path, 3200))
    os.chmod(path, mode)


class OutputReplace(unittest.TestCase):

    def setUp(self):
        # The outputs' folder holds nothing else; the inputs lie in a folder of their own.
        self.folder = tempfile.mkdtemp(prefix="wavwriter-replace-")
        self.inputs = tempfile.mkdtemp(prefix="wavwriter-replace-inputs-")
        for folder in (self.folder, self.inputs):
            self.addCleanup(shutil.rmtree, folder, True)
        self.data = e2e.random_bytes("replace", 44100 * 4)
        self.source = self.make_input("in.wav", self.data)

    def make_input(self, name, data):
        path = os.path.join(self.inputs, name)
        e2e.write_wav(path, 1, 2, 44100, 16, data)
        return path

    def unsized_stream(self):
        """The input as a stream of unknown length (its sizes 0xFFFFFFFF), whose range the tool
        cannot check before it streams."""
        stream = os.path.join(self.inputs, "unsized.wav")
        e2e.write_unsized_wav(stream, self.data, 0xFFFFFFFF)
        with open(stream, "rb") as f:
            return f.read()

    def write_cut_short(self, path):
        """The input's header declaring two seconds, and its one second of audio."""
        with open(self.source, "rb") as f:
            header = f.read(44)
        with open(path, "wb") as f:
            f.write(header[:4] + (36 + 2 * len(self.data)).to_bytes(4, "little") + header[8:40] +
                    (2 * len(self.data)).to_bytes(4, "little") + self.data)

    def path(self, name):
        return os.path.join(self.folder, name)

    def assert_sentence(self, status, message, expected_status, *phrases):
        self.assertEqual(status, expected_status, message)
        sentences = e2e.tool_sentences(message)
        self.assertEqual(len(sentences), 1, message)
        self.assertTrue(sentences[0].endswith("."), sentences[0])
        for phrase in phrases:
            self.assertIn(phrase, sentences[0])

    def assert_unchanged_but(self, before, after, changed=()):
        """The folders as they were, but for the names given."""
        for path in set(before) | set(after):
            if path not in changed:
                self.assertEqual(after.get(path), before.get(path), "%s changed" % path)

    def native_only(self):
        if ARGS.target == "windows":
            self.skipTest("natively only: POSIX limits, links and signals")

    # ---- failed runs ---------------------------------------------------------------------

    def test_a_failed_run_leaves_an_existing_output_as_it_was(self):
        stream = self.unsized_stream()
        cut_short = os.path.join(self.inputs, "cut-short.wav")
        self.write_cut_short(cut_short)
        # name, arguments (OUTPUT last), standard input, file-size limit, phrase, both targets
        rows = [
            ("an input cut short", [cut_short], None, None, "breaks off at", True),
            ("no audio selected from a stream", ["--start", "20", "-"], stream, None, "selects no audio", False),
            ("raw, no audio selected from a stream", ["--raw", "--start", "20", "-"], stream, None,
             "selects no audio", False),
            ("the header refused by the file-size limit", [self.source], None, 20, "File too large", False),
            ("the file-size limit reached mid-way", [self.source], None, 44 + 100_000, "File too large", False),
            ("raw, the file-size limit reached mid-way", ["--raw", self.source], None, 100_000, "File too large",
             False),
        ]
        for name, arguments, data, limit, phrase, both in rows:
            with self.subTest(name):
                if not both and ARGS.target == "windows":
                    continue
                output = self.path("existing.wav")
                write_existing(output)
                before = snapshot(self.folder)
                status, message = run([TOOL.on_target(a) if a.startswith("/") else a for a in arguments] +
                                      [TOOL.on_target(output)], data=data,
                                      preexec_fn=file_size_limit(limit) if limit else None)
                self.assert_sentence(status, message, 1, phrase, "existing.wav' is as it was")
                self.assert_unchanged_but(before, snapshot(self.folder))

    def test_a_full_disk_leaves_an_existing_output_as_it_was(self):
        disk = ARGS.full_disk
        if not disk or not os.path.ismount(disk):
            self.skipTest("no full-disk folder mounted (the fixture needs root to mount its tmpfs)")
        for name in os.listdir(disk):
            os.remove(os.path.join(disk, name))
        output = os.path.join(disk, "existing.wav")
        write_existing(output)
        before = snapshot(disk)
        status, message = run([TOOL.on_target(self.source), TOOL.on_target(output)])
        self.assert_sentence(status, message, 1, "the disk is full", "existing.wav' is as it was")
        self.assert_unchanged_but(before, snapshot(disk))

        # A new OUTPUT on the same disk is written in place: a valid WAV of what fit.
        os.remove(output)
        fresh = os.path.join(disk, "fresh.wav")
        status, message = run([TOOL.on_target(self.source), TOOL.on_target(fresh)])
        self.assertEqual(status, 1, message)
        with wave.open(fresh, "rb") as w:
            kept = w.readframes(w.getnframes())
        self.assertGreater(len(kept), 0)
        self.assertEqual(kept, self.data[:len(kept)])
        self.assertEqual(os.listdir(disk), ["fresh.wav"])

    # ---- finished runs -------------------------------------------------------------------

    def test_a_finished_run_replaces_an_existing_output_at_once(self):
        # A file without writing for its owner can be replaced natively by root alone (a run
        # replaces only a file it could write); Windows refuses to replace a read-only file.
        read_only = os.geteuid() == 0 and ARGS.target != "windows"
        for raw, mode in [(False, 0o604), (True, 0o444 if read_only else 0o640)]:
            with self.subTest(raw=raw):
                output = self.path("replaced.raw" if raw else "replaced.wav")
                write_existing(output, mode)
                with open(output, "rb") as f:
                    old = f.read()
                before = snapshot(self.folder)
                # A reader that has the old file open keeps reading the old file: the new one
                # took its name, it was not written over.
                with open(output, "rb") as held:
                    status, message = run((["--raw"] if raw else []) + [TOOL.on_target(self.source), TOOL.on_target(output)])
                    self.assertEqual(status, 0, message)
                    self.assertEqual(held.read(), old)
                if raw:
                    with open(output, "rb") as f:
                        self.assertEqual(f.read(), self.data)
                else:
                    with wave.open(output, "rb") as w:
                        self.assertEqual(w.readframes(w.getnframes()), self.data)
                after = snapshot(self.folder)
                self.assert_unchanged_but(before, after, [output])
                if ARGS.target != "windows":  # Wine does not carry POSIX permissions over
                    self.assertEqual(after[output][2], mode, "the old file's permissions")

    # ---- interrupted and killed runs -----------------------------------------------------

    def wait_for_take(self, tool, output, old, grown):
        """Waits until the run's new file beside OUTPUT holds more than `grown` bytes (or, for a
        run that writes over OUTPUT itself, until OUTPUT changed); the new file's path or None."""
        deadline = time.monotonic() + STATE_DEADLINE
        while time.monotonic() < deadline and tool.poll() is None:
            for other in [self.path(n) for n in os.listdir(self.folder) if self.path(n) != output]:
                if os.path.getsize(other) > grown:
                    return other
            with open(output, "rb") as f:
                if f.read() != old:
                    return None
            time.sleep(0.02)
        self.fail("the run wrote nothing beside %s" % output)

    def start_long_run(self, output):
        """A run still writing when the test acts: a stream of unknown length on standard
        input, which it reads until the stream ends."""
        stream = os.path.join(self.inputs, "stream.wav")
        e2e.write_unsized_wav(stream, e2e.random_bytes("stream", 3 << 20), 0xFFFFFFFF)
        tool = start(["-", TOOL.on_target(output)], stdin=subprocess.PIPE)
        with open(stream, "rb") as f:
            tool.stdin.write(f.read())
        tool.stdin.flush()
        return tool

    def test_an_interrupted_run_keeps_its_take_beside_an_existing_output(self):
        output = self.path("existing.wav")
        write_existing(output)
        before = snapshot(self.folder)
        tool = self.start_long_run(output)
        take = self.wait_for_take(tool, output, before[output][1], 80 + (1 << 20))
        tool.send_signal(signal.SIGINT)
        if tool.stdin:
            # The run ends at the signal; a reader that waits for more of the stream is let go by
            # its end.
            try:
                tool.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
            tool.stdin.close()
        errors = readers.finish(tool, timeout=60)[1].decode(errors="replace")
        self.assert_sentence(tool.returncode, errors, 128 + signal.SIGINT, "interrupted",
                             "existing.wav' is as it was")
        self.assertIsNotNone(take, "the run wrote over the existing output")
        self.assertIn(os.path.basename(take), errors, "the sentence names the kept take")
        with wave.open(take, "rb") as w:
            self.assertEqual(w.getnframes() * 4, e2e.kept_bytes(errors))
            self.assertGreater(w.getnframes(), 0)
        self.assert_unchanged_but(before, snapshot(self.folder), [take])

    def test_a_killed_run_leaves_an_existing_output_as_it_was_and_a_new_one_readable(self):
        self.native_only()
        for existing in (True, False):
            with self.subTest(existing=existing):
                output = self.path("killed-existing.wav" if existing else "killed-new.wav")
                if existing:
                    write_existing(output)
                before = snapshot(self.folder)
                tool = self.start_long_run(output)
                if existing:
                    take = self.wait_for_take(tool, output, before[output][1], 80 + (1 << 20))
                else:
                    deadline = time.monotonic() + STATE_DEADLINE
                    while not (os.path.exists(output) and os.path.getsize(output) > 80 + (1 << 20)):
                        self.assertLess(time.monotonic(), deadline, "the run wrote nothing")
                        time.sleep(0.02)
                    take = output
                tool.kill()
                tool.wait(timeout=60)
                tool.stdin.close()
                tool.stderr.close()
                self.assertIsNotNone(take, "the run wrote over the existing output")
                with wave.open(take, "rb") as w:  # the header of the last update
                    self.assertGreater(w.getnframes(), 0)
                self.assert_unchanged_but(before, snapshot(self.folder), [take])
                os.remove(take)

    # ---- symbolic links ------------------------------------------------------------------

    def test_a_symbolic_link_as_output_stays_and_its_target_is_replaced(self):
        targets = os.path.join(self.folder, "targets")
        os.mkdir(targets)
        target = os.path.join(targets, "take.wav")
        link = self.path("link.wav")
        os.symlink(os.path.join("targets", "take.wav"), link)
        stream = self.unsized_stream()
        cut_short = os.path.join(self.inputs, "cut-short.wav")
        self.write_cut_short(cut_short)
        # name, arguments before OUTPUT, standard input, exit status, the target exists before
        rows = [("success", [TOOL.on_target(self.source)], None, 0, True),
                ("an input cut short", [TOOL.on_target(cut_short)], None, 1, True)]
        if ARGS.target != "windows":  # the Windows tool does not follow a link to no file
            rows += [("success through a link to no file yet", [self.source], None, 0, False),
                     ("no audio selected from a stream", ["--start", "20", "-"], stream, 1, True),
                     ("no audio, a link to no file yet", ["--start", "20", "-"], stream, 1, False),
                     ("raw, no audio", ["--raw", "--start", "20", "-"], stream, 1, True)]
        for name, arguments, data, expected, exists in rows:
            with self.subTest(name):
                if exists:
                    write_existing(target, 0o640)
                elif os.path.exists(target):
                    os.remove(target)
                before = snapshot(self.folder, targets)
                status, message = run(arguments + [TOOL.on_target(link)], data=data)
                self.assertEqual(status, expected, message)
                after = snapshot(self.folder, targets)
                self.assertEqual(after[link], ("link", os.path.join("targets", "take.wav")), "the link stays")
                if expected != 0:
                    self.assert_unchanged_but(before, after)
                    continue
                self.assert_unchanged_but(before, after, [target])
                with wave.open(target, "rb") as w:
                    self.assertEqual(w.readframes(w.getnframes()), self.data)
                if exists and ARGS.target != "windows":
                    self.assertEqual(after[target][2], 0o640, "the old file's permissions")

    def test_a_link_to_standard_output_is_never_unlinked(self):
        # /dev/stdout is such a link; this one lies in the test's own folder.
        self.native_only()
        link = self.path("stdout")
        os.symlink("/proc/self/fd/1", link)
        stream = self.unsized_stream()
        captured = self.path("captured")
        with open(captured, "wb") as stdout:
            status, message = run(["--raw", "--start", "20", "-", link], data=stream, stdout=stdout)
        self.assertEqual(status, 1, message)
        self.assertTrue(os.path.islink(link), "the link was removed")
        self.assertEqual(os.path.getsize(captured), 0)
        # Standard output a pipe: the link leads to a device, written as it is.
        tool = start(["--raw", "--stop", "100s", self.source, link], stdout=subprocess.PIPE)
        samples, errors = readers.finish(tool, timeout=300)
        self.assertEqual(tool.returncode, 0, errors)
        self.assertEqual(samples, self.data[:400])
        self.assertTrue(os.path.islink(link), "the link was removed")

    # ---- refused outputs -----------------------------------------------------------------

    def test_the_files_behind_standard_input_and_output_are_refused(self):
        other = self.path("other.wav")
        # name, arguments, the file behind standard input, behind standard output, the phrase
        rows = [("standard output is the input", ["--raw", self.source, "-"], None, self.source,
                 "standard output"),
                ("OUTPUT is the file behind standard output", [self.source, other], None, other,
                 "standard output")]
        if ARGS.target != "windows":
            rows += [("OUTPUT is the input, on standard input", ["-", self.source], self.source, None,
                      "standard input"),
                     ("OUTPUT is the file behind standard input", [self.source, other], other, None,
                      "standard input")]
        for name, arguments, behind_input, behind_output, phrase in rows:
            with self.subTest(name):
                self.make_input("in.wav", self.data)
                write_existing(other)
                before = snapshot(self.folder, self.inputs)
                streams = {}
                if behind_input:
                    streams["stdin"] = open(behind_input, "rb")
                if behind_output:
                    streams["stdout"] = open(behind_output, "r+b")  # as the shell's 1<>: not truncated
                try:
                    status, message = run([TOOL.on_target(a) if a.startswith("/") else a for a in arguments], **streams)
                finally:
                    for stream in streams.values():
                        stream.close()
                self.assert_sentence(status, message, 1, phrase)
                self.assert_unchanged_but(before, snapshot(self.folder, self.inputs))

    def test_files_the_tool_has_loaded_are_refused(self):
        # name, the folder of the copies, the tool, the input, OUTPUT (a copy), the environment
        rows = []
        if ARGS.target == "windows":
            # The tool's own program, run from a copy with its module beside it.
            loaded = os.path.join(self.folder, "program")
            os.mkdir(loaded)
            for name in ("wavwriter.exe", "ZelvoWavWriter.ax"):
                shutil.copy(os.path.join(os.path.dirname(ARGS.tool), name), loaded)
            tool = os.path.join(loaded, "wavwriter.exe")
            rows.append(("the program itself", loaded, tool, self.source, tool, {}))
        else:
            # Copies of the libraries the tool loads, found first through LD_LIBRARY_PATH.
            flac = os.path.join(self.inputs, "in.flac")
            subprocess.run(["sox", self.source, flac], check=True)
            # name, the library, the name it is loaded by, the input that makes the tool load it
            for name, library, soname, source in [
                ("the platform library", ARGS.platform_library, os.path.basename(ARGS.platform_library), self.source),
                ("libsndfile, loaded for a FLAC input", loaded_library_path("sndfile"), "libsndfile.so.1", flac),
            ]:
                loaded = os.path.join(self.folder, name.split(",")[0].replace(" ", "-"))
                os.mkdir(loaded)
                copy = os.path.join(loaded, soname)
                shutil.copy(library, copy)
                rows.append((name, loaded, ARGS.tool, source, copy, {"LD_LIBRARY_PATH": loaded}))
        for name, loaded, tool, source, output, environment in rows:
            with self.subTest(name):
                before = snapshot(loaded)
                status, message = run([TOOL.on_target(source), TOOL.on_target(output)], environment=environment, tool=tool)
                self.assert_sentence(status, message, 1, "a file the tool has loaded")
                self.assert_unchanged_but(before, snapshot(loaded))
                # The copy still loads: a run with it succeeds.
                status, message = run([TOOL.on_target(source), TOOL.on_target(self.path("after.wav"))],
                                      environment=environment, tool=tool)
                self.assertEqual(status, 0, message)

    # ---- the file-size limit -------------------------------------------------------------

    def test_a_file_size_limit_is_a_failure_with_a_sentence(self):
        self.native_only()
        output = self.path("limited.wav")
        status, message = run([self.source, output], preexec_fn=file_size_limit(44 + 100_000))
        self.assert_sentence(status, message, 1, "File too large", "is a valid WAV file of them")
        with wave.open(output, "rb") as w:
            kept = w.readframes(w.getnframes())
        self.assertEqual(len(kept), e2e.kept_bytes(message))
        self.assertEqual(kept, self.data[:len(kept)])


def loaded_library_path(name):
    """The file of a shared library as this process's loader finds it."""
    ctypes.CDLL(ctypes.util.find_library(name))
    with open("/proc/self/maps") as maps:
        for line in maps:
            path = line.split(None, 5)[-1].strip()
            if os.path.basename(path).startswith("lib" + name + ".so"):
                return path
    raise AssertionError("lib%s is not mapped" % name)


def main():
    global ARGS, TOOL

    def add_options(parser):
        parser.add_argument("--platform-library", default="")
        parser.add_argument("--full-disk", default="")

    ARGS, TOOL, rest = readers.tool_command_line(add_options)
    e2e.ARGS = ARGS
    e2e.TOOL = TOOL
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
