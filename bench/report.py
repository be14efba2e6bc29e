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

TARGETS = {"whole": 1.0, "mid": 1.03, "short": 1.2}


def cell(values, unit, digits):
    return "%.*f %s (%.*f–%.*f)" % (digits, statistics.median(values), unit, digits, min(values), digits,
                                    max(values))


def mib(kib_values):
    return [k / 1024 for k in kib_values]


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
