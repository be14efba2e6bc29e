#!/usr/bin/env python3
"""The bash completion of wavwriter: each row is a command line being typed, the words as bash
splits them (the word under the cursor last), and the words the completion offers, in a folder
that holds one file, so that a row that must offer no file shows that it offers none.

Usage: completion.py --completion PATH
"""
import argparse
import os
import subprocess
import sys
import tempfile
import unittest

ARGS = None

# The words after "wavwriter", the last one the word being completed, and what is offered.
ROWS = [
    # "--rf64=<TAB>": bash splits at '=' by default, and keeps the word whole without it.
    (["--rf64", "=", ""], ["auto", "never", "always"]),
    (["--rf64", "="], ["auto", "never", "always"]),
    (["--rf64", "=", "ne"], ["never"]),
    (["--rf64=al"], ["--rf64=always"]),
    (["--rf64", ""], ["auto", "never", "always"]),
    (["--layout", "=", "c"], ["canonical"]),
    (["--layout=a"], ["--layout=auto"]),
    # An INFO id and its '=' after --tag, and nothing once the text is being typed.
    (["--tag", "IA"], ["IART="]),
    (["--tag", ""], ["INAM=", "IART=", "ICMT=", "ICRD=", "IPRD=", "IGNR=", "ITRK=", "ICOP=", "ISFT="]),
    (["--tag", "=", "IC"], ["ICMT=", "ICRD=", "ICOP="]),
    (["--tag=IN"], ["--tag=INAM="]),
    (["--tag", "INAM=Ti"], []),
    # The options themselves.
    (["--du"], ["--duration"]),
    (["--no"], ["--no-tags", "--no-clobber"]),
    (["--b"], ["--bext"]),
    (["-"], ["--start", "--stop", "-t", "--duration", "--raw", "--rf64", "--layout", "--sync", "--no-tags", "--tag",
             "--bext", "-n", "--no-clobber", "-q", "--quiet", "--module", "-h", "--help", "--version"]),
    # A bundle of short options is complete as it is; after it come the names.
    (["-qn"], ["-qn"]),
    (["-qn", ""], ["in.wav"]),
    # A time is typed, never a file: after --start, --stop, --duration and a bundle ending in -t.
    (["--start", ""], []),
    (["--stop", ""], []),
    (["--duration", ""], []),
    (["-t", ""], []),
    (["-qt", ""], []),
    (["-nqt", ""], []),
    # A bundle that holds its value already is followed by a name.
    (["-qt5", ""], ["in.wav"]),
    (["i"], ["in.wav"]),
]


def offered(words, folder):
    script = ('source "$1"; shift; COMP_WORDS=(wavwriter "$@"); COMP_CWORD=$#; COMPREPLY=(); _wavwriter; '
              'printf "%s\\n" "${COMPREPLY[@]}"')
    result = subprocess.run(["bash", "-c", script, "completion", ARGS.completion] + words, cwd=folder,
                            capture_output=True, text=True, timeout=30, check=True)
    return [line for line in result.stdout.split("\n") if line]


class Completion(unittest.TestCase):
    def test_rows(self):
        with tempfile.TemporaryDirectory() as folder:
            open(os.path.join(folder, "in.wav"), "wb").close()
            for words, expected in ROWS:
                with self.subTest(line="wavwriter " + " ".join(repr(word) for word in words)):
                    self.assertEqual(offered(words, folder), expected)

    def test_it_registers_itself_for_wavwriter(self):
        result = subprocess.run(["bash", "-c", 'source "$1" && complete -p wavwriter', "completion", ARGS.completion],
                                capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("-F _wavwriter", result.stdout)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--completion", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.completion = os.path.abspath(ARGS.completion)  # the rows run in a folder of their own
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
