#!/usr/bin/env python3
"""Writes the table of bench/run.sh's results between the results markers of bench/README.md
(or prints it with RECORD 0).

    report.py RESULTS META README RECORD

RESULTS is measure.py's JSON file; META a JSON object that run.sh writes: the machine, the
folders and their file systems, the tools' versions, the page cache's state and the ranges.
"""
import datetime
import json
import statistics
import sys

BEGIN = "<!-- results: written by bench/run.sh -->"
END = "<!-- end of results -->"

TARGETS = {"whole": 1.0, "mid": 1.03, "short": 1.2, "small": 1.15}


def cell(values, unit, digits):
    return "%.*f %s (%.*f–%.*f)" % (digits, statistics.median(values), unit, digits, min(values), digits,
                                    max(values))


def mib(kib_values):
    return [k / 1024 for k in kib_values]


PHASES = [("1_input", "the input opened"), ("2_module", "the module loaded, the writer made"),
          ("3_graph", "the graph built"), ("4_name", "the output named"), ("5_connect", "the writer connected"),
          ("6_start", "the graph paused and run (the streaming thread started)"),
          ("7_stream", "the stream, to its end"), ("8_stop", "the stop (the thread joined, the output finished)"),
          ("9_teardown", "the teardown (disconnected, released, the module unloaded)")]


def fixed_cost(meta):
    """The medians of the fixed-cost benchmarks, in microseconds of wall time, by name, and
    those of RunPhases' steps by their counters' names."""
    medians = {}
    for path in meta.get("fixed_results", []):
        with open(path) as f:
            for run in json.load(f)["benchmarks"]:
                if run.get("aggregate_name") == "median":
                    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[run["time_unit"]]
                    medians[run["run_name"]] = run["real_time"] * scale
                    for phase, _ in PHASES:
                        if phase in run:
                            medians[phase] = run[phase]
    return medians


def fixed_table(fixed, results, place):
    """The breakdown of the fixed cost of a run: whole processes beside the parts measured in
    the tool's process."""
    def process_ms(case, name):
        return statistics.median(results[case][name]["wall"]) * 1000 if case in results else None

    rows = []
    help_ms, dd_help_ms = process_ms("startup", "wavwriter --help"), process_ms("startup", "dd --help")
    place_name = "tmpfs" if "tmpfs-short" in results else "disk"
    for range_name, title in (("short", "1 s near the start"), ("small", "the whole 1 MiB file")):
        tool_ms = process_ms("%s-%s" % (place_name, range_name), "wavwriter")
        dd_ms = process_ms("%s-%s" % (place_name, range_name), "dd")
        if tool_ms is not None:
            rows.append("| %s, the whole process (%s), wavwriter against dd | %.2f ms | %.2f ms over dd |"
                        % (title, place_name, tool_ms, tool_ms - dd_ms))
    if help_ms is not None:
        rows.append("| process start and exit: `wavwriter --help` against `dd --help` | %.2f ms | %+.2f ms |"
                    % (help_ms, help_ms - dd_help_ms))
    parts = [("WholeRun/range:1", "1 s near the start: the whole run inside the process (RunTrim)"),
             ("WholeRun/range:0", "the whole 1 MiB file: the whole run inside the process (RunTrim)"),
             ("ModuleLoad", "of it: the module loaded, the writer made and released, the module unloaded"),
             ("OutputFixedCost/steps:0", "of it: the output named (SetFileName's creation)"),
             ("OutputFixedCost/steps:1", "of it: named, opened at the connection and finished empty"),
             ("OutputFixedCost/steps:2", "of it: named, opened, 1 s of audio written, finished"),
             ("StreamingThread", "of it: the streaming thread started and joined")]
    for name, text in parts:
        if name in fixed:
            rows.append("| %s | %.0f µs | |" % (text, fixed[name]))
    named = ["ModuleLoad", "OutputFixedCost/steps:2", "StreamingThread"]
    if "WholeRun/range:1" in fixed and all(name in fixed for name in named):
        rest = fixed["WholeRun/range:1"] - sum(fixed[name] for name in named)
        rows.append("| of it, the rest: the input opened and read, the checks, the graph built, connected, "
                    "started, stopped and torn down | %.0f µs | |" % rest)
    if "RunPhases" in fixed:
        rows.append("| the steps of 1 s near the start through the tool's graph and writer, without the tool's "
                    "checks and report (RunPhases) | %.0f µs | |" % fixed["RunPhases"])
        for phase, text in PHASES:
            if phase in fixed:
                rows.append("| of them: %s | %.0f µs | |" % (text, fixed[phase]))
    lines = ["**The fixed cost of a run, part by part** (whole processes from the cases above; the parts "
             "inside the process from `bench/run_cost_bench` and `OutputFixedCost` of `bench/write_path_bench`, "
             "medians of 5 repetitions, in %s)" % place,
             "",
             "| part | wall | |",
             "|---|---|---|"]
    return lines + rows + [""]


def main():
    results_path, meta_path, readme_path, record = sys.argv[1:5]
    with open(results_path) as f:
        results = json.load(f)
    with open(meta_path) as f:
        meta = json.load(f)

    lines = []
    verdicts = []
    lines.append("Recorded %s UTC on %s." % (datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"), meta["machine"]))
    lines.append("The machine is shared with other developers' builds and tests, which were running at the same "
                 "time: single numbers vary; the commands of a case run alternated, round after round, so that "
                 "such load falls on all of them alike, and the ratios are of medians.")
    lines.append("Load: %s." % meta["load"])
    lines.append("Tools: %s." % "; ".join(meta["tools"]))
    lines.append("Page cache: %s" % meta["cache"])
    lines.append("Places: %s" % "; ".join("%s: %s" % pair for pair in meta["places"].items()))
    lines.append("")
    lines.append("Medians of %s runs each, (min–max); CPU is user + system; peak memory is the maximum resident "
                 "set, from 3 further runs under GNU time (not timed)." % meta["runs"])
    lines.append("")

    for range_name, title in meta["ranges"]:
        for place in meta["places"]:
            case = "%s-%s" % (place, range_name)
            if case not in results:
                continue
            lines.append("**%s, %s**" % (title, place))
            lines.append("")
            lines.append("| command | wall | CPU | peak memory | wall ÷ dd |")
            lines.append("|---|---|---|---|---|")
            floor = statistics.median(results[case]["dd"]["wall"])
            for name, runs in results[case].items():
                ratio = statistics.median(runs["wall"]) / floor
                lines.append("| %s | %s | %s | %s | %.2f× |" % (name, cell(runs["wall"], "s", 4),
                                                                  cell(runs["cpu"], "s", 3),
                                                                  cell(mib(runs["rss_kib"]), "MiB", 1), ratio))
            lines.append("")
            ratio = statistics.median(results[case]["wavwriter"]["wall"]) / floor
            target = TARGETS[range_name]
            verdicts.append("%s, %s: %.3f× dd (target ≤ %.2f×: %s)" % (
                range_name, place, ratio, target, "met" if ratio <= target else "NOT met"))

    if "startup" in results:
        lines.append("**Start-up** (no audio: the process's fixed cost)")
        lines.append("")
        lines.append("| command | wall | peak memory |")
        lines.append("|---|---|---|")
        for name, runs in results["startup"].items():
            lines.append("| `%s` | %s | %s |" % (name, cell([w * 1000 for w in runs["wall"]], "ms", 2),
                                                 cell(mib(runs["rss_kib"]), "MiB", 1)))
        lines.append("")

    fixed = fixed_cost(meta)
    if fixed:
        lines.extend(fixed_table(fixed, results, meta["fixed_place"]))
    elif meta.get("fixed_note"):
        lines.append("The fixed cost, part by part: %s" % meta["fixed_note"])
        lines.append("")

    if "memory" in results:
        lines.append("**Peak memory of wavwriter against the input's size** (whole input to a WAV file, %s)"
                     % meta["memory_place"])
        lines.append("")
        lines.append("| input | wall | peak memory |")
        lines.append("|---|---|---|")
        peaks = []
        for name, runs in results["memory"].items():
            peaks.append(statistics.median(mib(runs["rss_kib"])))
            lines.append("| %s | %s | %s |" % (name, cell(runs["wall"], "s", 3), cell(mib(runs["rss_kib"]), "MiB", 1)))
        lines.append("")
        independent = max(peaks) - min(peaks) <= 1.0
        verdicts.append("peak memory %s: %s MiB (independent of the input's size, within 1 MiB: %s)" % (
            " → ".join(results["memory"]), " → ".join("%.1f" % p for p in peaks), "met" if independent else "NOT met"))

    if "wine" in results:
        lines.append("**The Windows tool under Wine against the native tool** (the 100 MiB input, %s; no target)"
                     % meta["memory_place"])
        lines.append("")
        lines.append("| command | wall | CPU | ratio to native |")
        lines.append("|---|---|---|---|")
        floor = statistics.median(results["wine"]["native"]["wall"])
        for name, runs in results["wine"].items():
            lines.append("| %s | %s | %s | %.2f× |" % (name, cell(runs["wall"], "s", 3), cell(runs["cpu"], "s", 3),
                                                      statistics.median(runs["wall"]) / floor))
        lines.append("")
    elif meta.get("wine_note"):
        lines.append("The Windows tool under Wine: %s" % meta["wine_note"])
        lines.append("")

    lines.append("Targets: " + "; ".join(verdicts) + ".")
    table = "\n".join(lines)

    if record == "0":
        print(table)
        return
    with open(readme_path) as f:
        readme = f.read()
    head, rest = readme.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(readme_path, "w") as f:
        f.write(head + BEGIN + "\n" + table + "\n" + END + tail)
    print(table)


if __name__ == "__main__":
    main()
