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
"""
import json
import os
import subprocess
import sys
import time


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
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def main():
    results_path, case, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    commands = []
    outputs = []
    arguments = sys.argv[4:]
    while arguments and arguments[0] == "--remove":
        outputs.append(arguments[1])
        arguments = arguments[2:]
    for spec in arguments:
        name, _, argv = spec.partition("=")
        commands.append((name, json.loads(argv)))
    samples = {name: [] for name, _ in commands}
    for round_number in range(runs + 1):
        shift = round_number % len(commands)
        for name, argv in commands[shift:] + commands[:shift]:
            measured = run_once(argv, outputs)
            if round_number > 0:
                samples[name].append(measured)
    results = {}
    if os.path.exists(results_path):
        with open(results_path) as f:
            results = json.load(f)
    results[case] = {
        name: {"wall": [s[0] for s in runs_of], "cpu": [s[1] for s in runs_of], "rss_kib": [s[2] for s in runs_of]}
        for name, runs_of in samples.items()
    }
    with open(results_path, "w") as f:
        json.dump(results, f, indent=1)
    for path in outputs:
        if os.path.exists(path):
            os.remove(path)


if __name__ == "__main__":
    main()
