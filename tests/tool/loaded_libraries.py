#!/usr/bin/env python3
"""Which shared objects the native wavwriter loads, as the dynamic loader reports them
(LD_DEBUG=files): the C++ runtime never (it is linked in), libsndfile only for an input that
needs it (not for a PCM WAV file, which the tool reads itself). Each row runs the tool once and checks its result and the libraries it loaded.

Usage: loaded_libraries.py --tool PATH
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def loaded_objects(arguments):
    """The tool's exit status and the base names of the objects the loader opened."""
    env = dict(os.environ, LD_DEBUG="files")
    result = subprocess.run([ARGS.tool] + arguments, capture_output=True, text=True, env=env)
    names = set()
    for line in result.stderr.splitlines():
        match = re.search(r"\bfile=(\S+) \[\d+\];\s+(needed|dynamically loaded) by", line)
        if match:
            names.add(os.path.basename(match.group(1)))
    return result.returncode, names


def has(names, prefix):
    return any(name.startswith(prefix) for name in names)


class LoadedLibraries(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="zelvo-libraries-")
        cls.flac = os.path.join(cls.folder, "in.flac")
        cls.wav = os.path.join(cls.folder, "in.wav")
        for path in (cls.flac, cls.wav):
            subprocess.run(["sox", "-n", "-r", "8000", "-b", "16", "-c", "1", path, "synth", "0.5", "sine", "440"],
                           check=True)

    def test_table(self):
        out = os.path.join(self.folder, "out.wav")
        # arguments, exit status, libsndfile loaded, the module loaded
        rows = [
            (["--help"], 0, False, False),
            (["--start", "x", self.flac, out], 2, False, False),
            ([os.path.join(self.folder, "missing.flac"), out], 1, False, False),
            (["--stop", "0.25", self.flac, out], 0, True, True),
            (["--stop", "0.25", self.wav, out], 0, False, True),  # a WAV file the tool reads itself
        ]
        for arguments, status, sndfile, module in rows:
            with self.subTest(arguments=arguments):
                code, names = loaded_objects(arguments)
                self.assertEqual(status, code)
                self.assertFalse(has(names, "libstdc++"), sorted(names))
                self.assertEqual(sndfile, has(names, "libsndfile"), sorted(names))
                self.assertEqual(module, "ZelvoWavWriter.ax" in names, sorted(names))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
