"""What the Python tests share: the readers no one here wrote (libsndfile through its C
interface and its sndfile-info, ffprobe, soxi), and the tool run on its target (natively, or
for the Windows build under Wine through the runner script, with the paths as Wine names them).

A reader that fails raises ReaderError with its message; the checks that count a reader's
warnings as failures ask for them (soxi's strict mode, sndfile_warnings).

A test script finds this module beside tests/support:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
    import readers
"""

import argparse
import ctypes
import ctypes.util
import json
import os
import re
import selectors
import shutil
import signal
import struct
import subprocess
import time


class Sndfile:
    """libsndfile, read through its C interface: a header's information and raw data."""

    class Info(ctypes.Structure):
        _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                    ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]

    READ = 0x10
    FORMAT_WAV = 0x010000
    FORMAT_WAVEX = 0x130000
    FORMAT_RF64 = 0x220000
    MAJOR_FORMAT = 0xFFF0000
    SUBTYPES = {(8, False): 0x0005, (16, False): 0x0002, (24, False): 0x0003, (32, False): 0x0004,
                (32, True): 0x0006}

    def __init__(self):
        self.lib = ctypes.CDLL(ctypes.util.find_library("sndfile") or "libsndfile.so.1")
        self.lib.sf_open.restype = ctypes.c_void_p
        self.lib.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(self.Info)]
        self.lib.sf_seek.restype = ctypes.c_int64
        self.lib.sf_seek.argtypes = [ctypes.c_void_p, ctypes.c_int64, ctypes.c_int]
        self.lib.sf_read_raw.restype = ctypes.c_int64
        self.lib.sf_read_raw.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int64]
        self.lib.sf_close.argtypes = [ctypes.c_void_p]

    def info(self, path):
        """The header's information (the frame count as the header declares it), or None when
        libsndfile cannot open the file."""
        info = self.Info()
        handle = self.lib.sf_open(path.encode(), self.READ, ctypes.byref(info))
        if not handle:
            return None
        self.lib.sf_close(handle)
        return info

    def frames(self, path):
        """The frame count the header declares (soxi would count an RF64 file's frames by
        reading all of it); None when libsndfile cannot open the file."""
        info = self.info(path)
        return info.frames if info else None

    def read(self, path, count_bytes=None, from_frame=0, block_align=None):
        """(info, raw bytes): count_bytes of data from from_frame on (nothing when the seek
        there fails), or with block_align all the frames the header declares (whole frames
        only, as libsndfile reads raw data)."""
        info = self.Info()
        handle = self.lib.sf_open(path.encode(), self.READ, ctypes.byref(info))
        assert handle, "libsndfile cannot open " + path
        try:
            if from_frame and self.lib.sf_seek(handle, from_frame, 0) != from_frame:
                return info, b""
            if count_bytes is None:
                count_bytes = info.frames * block_align
            buffer = ctypes.create_string_buffer(count_bytes)
            got = self.lib.sf_read_raw(handle, buffer, count_bytes)
            return info, buffer.raw[:got]
        finally:
            self.lib.sf_close(handle)

    STRINGS = {"title": 0x01, "copyright": 0x02, "software": 0x03, "artist": 0x04, "comment": 0x05, "date": 0x06,
               "album": 0x07, "license": 0x08, "tracknumber": 0x09, "genre": 0x10}
    GET_BROADCAST_INFO = 0x10F0

    class BroadcastInfo(ctypes.Structure):
        """SF_BROADCAST_INFO_VAR(16384): the bext chunk as libsndfile gives it."""
        _fields_ = [("description", ctypes.c_char * 256), ("originator", ctypes.c_char * 32),
                    ("originator_reference", ctypes.c_char * 32), ("origination_date", ctypes.c_char * 10),
                    ("origination_time", ctypes.c_char * 8), ("time_reference_low", ctypes.c_uint32),
                    ("time_reference_high", ctypes.c_uint32), ("version", ctypes.c_short),
                    ("umid", ctypes.c_char * 64), ("loudness", ctypes.c_int16 * 5), ("reserved", ctypes.c_char * 180),
                    ("coding_history_size", ctypes.c_uint32), ("coding_history", ctypes.c_char * 16384)]

    def _opened(self, path):
        info = self.Info()
        handle = self.lib.sf_open(path.encode(), self.READ, ctypes.byref(info))
        assert handle, "libsndfile cannot open " + path
        return handle

    def strings(self, path):
        """The strings libsndfile reads of the header (a WAV file's INFO entries: title INAM,
        artist IART, comment ICMT, ...), by their names, as text; those it has not, left out."""
        self.lib.sf_get_string.restype = ctypes.c_char_p
        self.lib.sf_get_string.argtypes = [ctypes.c_void_p, ctypes.c_int]
        handle = self._opened(path)
        try:
            found = {name: self.lib.sf_get_string(handle, kind) for name, kind in self.STRINGS.items()}
            return {name: text.decode() for name, text in found.items() if text is not None}
        finally:
            self.lib.sf_close(handle)

    def broadcast(self, path):
        """The bext chunk as libsndfile reads it: description, originator, time_reference (in
        frames) and coding_history, or None for a file without one."""
        self.lib.sf_command.restype = ctypes.c_int
        self.lib.sf_command.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        handle = self._opened(path)
        try:
            bext = self.BroadcastInfo()
            if self.lib.sf_command(handle, self.GET_BROADCAST_INFO, ctypes.byref(bext), ctypes.sizeof(bext)) != 1:
                return None
            return {"description": bext.description.decode(), "originator": bext.originator.decode(),
                    "time_reference": bext.time_reference_high << 32 | bext.time_reference_low,
                    "coding_history": bext.coding_history[:bext.coding_history_size].decode()}
        finally:
            self.lib.sf_close(handle)


_sndfile = None


def sndfile():
    """The one binding of libsndfile, made at its first use."""
    global _sndfile
    if _sndfile is None:
        _sndfile = Sndfile()
    return _sndfile


class ReaderError(RuntimeError):
    """A reader that failed (or, asked to be strict, warned), with what it said."""


def run_reader(command, timeout=120):
    """A reader's run to its end: its output, or ReaderError with its errors when it fails."""
    done = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
        raise ReaderError(f"{os.path.basename(command[0])} fails: {done.stderr.strip() or done.stdout.strip()}")
    return done


def ffprobe_json(path, *show):
    """ffprobe's JSON of what `show` asks for ("-show_streams", "-show_format", "-show_entries",
    "format_tags", ...), as a dict."""
    return json.loads(run_reader(["ffprobe", "-v", "error", *show, "-of", "json", path]).stdout or "{}")


def ffprobe_tags(path):
    """ffprobe's format tags (a WAV file's INFO entries as title, artist, ...; its bext chunk as
    description, originator, time_reference, coding_history)."""
    return ffprobe(path)[1].get("tags", {})


def ffprobe(path):
    """ffprobe's first stream and the container: (stream, format), as its JSON gives them."""
    parsed = ffprobe_json(path, "-show_streams", "-show_format")
    return parsed["streams"][0], parsed["format"]


def soxi(path, flag, tool="soxi", strict=False):
    """soxi's answer to one flag (-c, -r, -b, -s, -e ...) as text; a failure raises, and so, when
    strict, does any warning soxi prints."""
    done = subprocess.run([tool, flag, path], capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise ReaderError(f"soxi {flag}: {done.stderr.strip()}")
    if strict and done.stderr.strip():
        raise ReaderError(f"soxi {flag} warns: {done.stderr.strip()}")
    return done.stdout.strip()


def soxi_number(path, flag, tool="soxi"):
    """soxi's answer to a flag that counts (-c, -r, -b, -s) as a number."""
    return int(soxi(path, flag, tool).split()[0])


def soxi_samples(path, tool="soxi"):
    return soxi_number(path, "-s", tool)


def soxi_fields(path):
    """Channels, rate, bits, samples and encoding as soxi tells them, as text."""
    return {name: soxi(path, flag) for name, flag in
            [("channels", "-c"), ("rate", "-r"), ("bits", "-b"), ("samples", "-s"), ("encoding", "-e")]}


def sndfile_info(path, *options):
    """libsndfile's own account of the file, sndfile-info's text (with options such as
    "--broadcast")."""
    return run_reader(["sndfile-info", *options, path]).stdout


def sndfile_field(text, name):
    """The value of the first line "NAME : value" of sndfile-info's text, or None."""
    match = re.search(r"^\s*" + re.escape(name) + r"\s*:[ \t]*(.*?)\s*$", text, re.MULTILINE)
    return match.group(1) if match else None


# A note sndfile-info prints for any data of odd length, padded or not (for libsndfile's own
# files too): no warning of a fault.
SNDFILE_ODD_DATA_NOTE = "'data' chunk should be an even number of bytes"


def sndfile_warnings(text):
    """The notes of sndfile-info's text that warn of a fault (lines marked with '*', or saying
    "should", "warning" or "error"), but for its note on data of odd length."""
    notes = (line.strip() for line in text.splitlines())
    return [note for note in notes if SNDFILE_ODD_DATA_NOTE not in note and
            (note.startswith("*") or "should" in note or "arning" in note or "rror" in note)]


class Tool:
    """The tool under test on its target: natively run as it is, for the Windows build under
    Wine through the runner (scripts/wine-run.sh), which takes paths as Wine names them."""

    def __init__(self, path, runner=None, target="native"):
        self.path = path
        self.runner = runner
        self.windows = target == "windows"

    def on_target(self, path):
        """A path of this machine as the tool names it (under Wine through Z:)."""
        return "Z:" + path if self.windows else path

    def command(self, arguments):
        return ([self.runner] if self.runner else []) + [self.path] + arguments

    def environment(self, extra=None):
        """The environment of a run: under Wine without its sound driver, which would only
        print its complaints to stderr when the graph manager tries the audio renderers."""
        environment = dict(os.environ, **(extra or {}))
        if self.windows:
            environment["WINEDLLOVERRIDES"] = "winealsa.drv=d"
        return environment

    def run(self, arguments, **options):
        """One run to its end (a subprocess.CompletedProcess): standard input empty, output and
        errors captured unless options say otherwise, at most 300 s. The run is a session of
        its own, so that a run past its time is killed whole: the runner and the Wine process
        it started, which would otherwise go on holding what it has open."""
        timeout = options.pop("timeout", 300)
        options.setdefault("stdin", subprocess.DEVNULL)
        if options.pop("capture_output", "stdout" not in options):
            options["stdout"] = subprocess.PIPE
        options.setdefault("stderr", subprocess.PIPE)
        command = self.command(arguments)
        with subprocess.Popen(command, env=self.environment(options.pop("environment", None)),
                              start_new_session=True, **options) as process:
            try:
                output, errors = process.communicate(timeout=timeout)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.communicate()
                raise
        return subprocess.CompletedProcess(command, process.returncode, output, errors)

    def start(self, arguments, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, preexec_fn=None, environment=None,
              program=None):
        """The tool (or the copy of it given) started on its own with the standard streams
        given (subprocess.Popen, standard error a pipe). Under Wine it runs without the runner,
        which would put its streams through files of its own, and without Wine's messages."""
        command, env = self.direct(arguments, environment, program)
        return subprocess.Popen(command, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE, env=env,
                                preexec_fn=preexec_fn)

    def direct(self, arguments, environment=None, program=None):
        """The command and environment of the tool (or the copy given) run without the runner:
        under Wine its loader runs it in this very process, without Wine's messages."""
        program = program or self.path
        env = self.environment(environment)
        command = [program] + arguments
        if self.windows:
            env.setdefault("WINEDEBUG", "-all,err+virtual")  # a start Wine itself failed says why
            command = [wine_binary(program)] + command
        return command, env


def is_x86_program(path):
    """Whether a PE file is built for x86: its COFF header's machine is 0x14C."""
    with open(path, "rb") as f:
        image = f.read(4096)
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    return struct.unpack_from("<H", image, pe + 4)[0] == 0x14C


def tool_command_line(add_options=None):
    """The command line of a script that tests the tool: --tool, --runner and --target, and what
    `add_options(parser)` adds; (its arguments with the tool and the runner as absolute paths,
    the Tool they name, the arguments left for unittest)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--runner", default="")
    parser.add_argument("--target", choices=["native", "windows"], default="native")
    if add_options:
        add_options(parser)
    arguments, rest = parser.parse_known_args()
    # Some rows run the tool in a folder of their own, to give it relative names.
    arguments.tool = os.path.abspath(arguments.tool)
    arguments.runner = os.path.abspath(arguments.runner) if arguments.runner else ""
    return arguments, Tool(arguments.tool, arguments.runner, arguments.target), rest


def finish(process, data=None, timeout=300):
    """A started run (Tool.start) to its end: `data` fed to its standard input (which is then
    closed), and what it wrote to the streams it has as pipes returned (stdout, stderr) as bytes
    (None for a stream not piped). The run's end is its exit, not the end of its pipes: under
    Wine the session's own processes that a run starts (the desktop's explorer.exe, a new
    wineserver) keep its standard streams open after it has gone, for as long as the session
    lives. Everything the run wrote before its exit is read. Past `timeout` seconds the run is
    killed and subprocess.TimeoutExpired raised."""
    taken = {stream: bytearray() for stream in (process.stdout, process.stderr) if stream}
    selector = selectors.DefaultSelector()
    for stream in taken:
        os.set_blocking(stream.fileno(), False)
        selector.register(stream, selectors.EVENT_READ)
    pending = memoryview(data or b"")
    if process.stdin:
        if pending:
            os.set_blocking(process.stdin.fileno(), False)
            selector.register(process.stdin, selectors.EVENT_WRITE)
        else:
            process.stdin.close()
    deadline = time.monotonic() + timeout
    while True:
        exited = process.poll() is not None
        ready = selector.select(0 if exited else 0.1) if selector.get_map() else []
        for key, _ in ready:
            if key.fileobj is process.stdin:
                try:
                    pending = pending[os.write(process.stdin.fileno(), pending):]
                except BrokenPipeError:
                    pending = pending[:0]  # the run stopped reading
                if not pending:
                    selector.unregister(process.stdin)
                    process.stdin.close()
                continue
            chunk = os.read(key.fileobj.fileno(), 1 << 16)
            if chunk:
                taken[key.fileobj] += chunk
            else:
                selector.unregister(key.fileobj)
        if exited and not ready:
            break  # nothing more is waiting in the pipes
        if time.monotonic() > deadline:
            process.kill()
            process.wait()
            raise subprocess.TimeoutExpired(process.args, timeout)
    selector.close()
    for stream in taken:
        stream.close()
    if process.stdin and not process.stdin.closed:
        process.stdin.close()
    return (bytes(taken[process.stdout]) if process.stdout else None,
            bytes(taken[process.stderr]) if process.stderr else None)


def wine_binary(program):
    """The loader that runs the program in this very process. Wine's 64-bit loader starts an
    x86 program as a process of its own and waits for it, so a signal sent to the process we
    started would never reach the program: x86 programs go to the 32-bit loader directly."""
    name = "wine" if is_x86_program(program) else "wine64"
    wine = os.environ.get("ZELVO_WINE", "/usr/lib/wine/" + name)
    return wine if os.access(wine, os.X_OK) else shutil.which(name)
