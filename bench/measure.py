#!/usr/bin/env python3
"""Runs the commands of one benchmark case alternated, round after round, and appends each
run's wall time, CPU time (user + system) and peak memory (maximum resident set) to a JSON
file of results.

    measure.py RESULTS CASE RUNS [--remove PATH]... NAME=COMMAND...

COMMAND is a JSON list (the program and its arguments, run without a shell; standard output
goes to /dev/null). Every round runs each command once, starting one further along each
round, so that none always runs first, after the same neighbour or while another's output is
still being written back. Before each run, untimed, the files named by --remove are removed
(the commands' outputs: each run makes its output anew, and no more than one of them takes
room at a time) and a sync writes back what the previous run left. One warm-up round comes
first and is not recorded; it also brings the input into the page cache.

Peak memory comes from three further rounds under GNU time: a child forked from this Python
process carries the interpreter's resident set until it executes the command, and the kernel
counts that in the child's maximum, so wait4's figure would be Python's. GNU time is small;
its own few pages are in its figure, alike for every command. Its runs are not timed.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

MEMORY_ROUNDS = 3


def run_once(argv, outputs):
    """One run: (wall seconds, CPU seconds, peak memory in KiB)."""
    for path in outputs:
        if os.path.exists(path):
            os.remove(path)
    os.sync()
    with open(os.devnull, "wb") as devnull:
        start = time.perf_counter()
        process = subprocess.Popen(argv, stdout=devnull)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("measure.py: %s failed with status %d" % (" ".join(argv), process.returncode))
    return wall, usage.ru_utime + usage.ru_stime


def peak_memory(argv, outputs):
    """One run under GNU time: the command's maximum resident set in KiB."""
    for path in outputs:
        if os.path.exists(path):
            os.remove(path)
    with tempfile.NamedTemporaryFile("r") as report, open(os.devnull, "wb") as devnull:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, stdout=devnull, check=True)
        return int(report.read().split()[-1])


def main():
    results_path, case, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    commands = []
    outputs = []
    arguments = sys.argv[4:]
    while arguments and arguments[0] == "--remove":
        outputs.append(arguments[1])
        arguments = arguments[2:]
    for argument in arguments:
        name, _, argv = argument.partition("=")
        commands.append((name, json.loads(argv)))
    samples = {name: [] for name, _ in commands}
    peaks = {name: [] for name, _ in commands}
    for round_number in range(runs + 1):
        shift = round_number % len(commands)
        for name, argv in commands[shift:] + commands[:shift]:
            measured = run_once(argv, outputs)
            if round_number > 0:
                samples[name].append(measured)
    for _ in range(MEMORY_ROUNDS):
        for name, argv in commands:
            peaks[name].append(peak_memory(argv, outputs))
    results = {}
    if os.path.exists(results_path):
        with open(results_path) as f:
            results = json.load(f)
    results[case] = {
        name: {"wall": [s[0] for s in runs_of], "cpu": [s[1] for s in runs_of], "rss_kib": peaks[name]}
        for name, runs_of in samples.items()
    }
    with open(results_path, "w") as f:
        json.dump(results, f, indent=1)
    for path in outputs:
        if os.path.exists(path):
            os.remove(path)


if __name__ == "__main__":
    main()
