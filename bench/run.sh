#!/bin/bash
# The tool's benchmarks, side by side with sox, ffmpeg and dd, on a 16-bit stereo WAV file of
# at least 1 GiB on the local disk. Not part of the test suite; run it on its own:
#   bench/run.sh            # builds the native tool, runs everything, records bench/README.md
# Environment: ZELVO_BENCH_DIR (work folder, default /var/tmp/zelvo-bench; keep it on a local
# disk), ZELVO_BENCH_BUILD (build folder, default build/native), ZELVO_BENCH_RUNS (default 5),
# ZELVO_BENCH_RECORD=0 to leave bench/README.md alone.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=${ZELVO_BENCH_DIR:-/var/tmp/zelvo-bench}
build=${ZELVO_BENCH_BUILD:-$root/build/native}
runs=${ZELVO_BENCH_RUNS:-5}
record=${ZELVO_BENCH_RECORD:-1}
[ "$runs" -ge 5 ] || { echo "$0: at least 5 runs each" >&2; exit 2; }

# What the benchmarks need: the build tools, and the tools compared.
need=()
for tool in hyperfine sox ffmpeg; do command -v "$tool" >/dev/null || need+=("$tool"); done
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi
"$root/scripts/install-deps.sh"

echo "=== building the tool in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target wavwriter >/dev/null
tool=$build/tool/wavwriter

mkdir -p "$work"
rate=44100
bytes_per_second=$((rate * 2 * 2))
big=$work/input-1GiB.wav
small=$work/input-100MiB.wav
big_seconds=6100   # 1,076,040,000 data bytes: more than 1 GiB
small_seconds=600  # 105,840,000 data bytes: more than 100 MiB
for pair in "$big:$big_seconds" "$small:$small_seconds"; do
  file=${pair%%:*}
  seconds=${pair##*:}
  if [ ! -s "$file" ]; then
    echo "=== making $file ($seconds s of 16-bit stereo noise at $rate Hz)"
    sox -q -n -r $rate -b 16 -c 2 "$file" synth "$seconds" whitenoise gain -3
  fi
done

# The data chunk's offset in the input, for dd's byte range.
data_offset=$(python3 - "$big" <<'PY'
import struct, sys
with open(sys.argv[1], "rb") as f:
    blob = f.read(1 << 16)
pos = 12
while blob[pos:pos + 4] != b"data":
    pos += 8 + struct.unpack_from("<I", blob, pos + 4)[0]
print(pos + 8)
PY
)

stats=$work/stats
rm -rf "$stats"
mkdir -p "$stats"
out=$work/out

# bench NAME COMMAND: at least $runs timed runs after one warm-up; hyperfine measures the
# wall time, GNU time each run's CPU time and peak memory (its first line is the warm-up's).
# Each run starts after a sync (not timed), so that no run waits for the write-back of the
# outputs before it.
bench() {
  local name=$1 command=$2
  echo "=== $name: $command"
  hyperfine --style basic --warmup 1 --runs "$runs" --prepare sync --export-json "$stats/$name.json" \
    "/usr/bin/time -f '%e %U %S %M' -a -o '$stats/$name.time' $command" >/dev/null
}

# The two ranges: almost the whole file, and 10 s near its start.
for range in "whole:1:$((big_seconds - 1))" "short:10:20"; do
  label=${range%%:*}
  rest=${range#*:}
  start=${rest%%:*}
  stop=${rest##*:}
  skip=$((data_offset + start * bytes_per_second))
  count=$(((stop - start) * bytes_per_second))
  bench "wavwriter-$label" "$tool --quiet --start $start --stop $stop $big $out.wav"
  bench "sox-$label" "sox $big $out.wav trim $start =$stop"
  bench "ffmpeg-$label" "ffmpeg -v error -y -ss $start -to $stop -i $big -c copy $out.wav"
  bench "dd-$label" "dd if=$big of=$out.raw bs=1M iflag=skip_bytes,count_bytes skip=$skip count=$count status=none"
done
bench "wavwriter-memory-100MiB" "$tool --quiet $small $out.wav"
bench "wavwriter-memory-1GiB" "$tool --quiet $big $out.wav"
rm -f "$out.wav" "$out.raw"

table=$work/table.md
python3 - "$stats" "$table" "$work" <<'PY'
import datetime, json, os, platform, statistics, subprocess, sys

stats, table_path, work = sys.argv[1:4]

def load(name):
    with open(os.path.join(stats, name + ".json")) as f:
        wall = json.load(f)["results"][0]["times"]
    with open(os.path.join(stats, name + ".time")) as f:
        rows = [line.split() for line in f if line.strip()][1:]  # the first is the warm-up
    cpu = [float(r[1]) + float(r[2]) for r in rows]
    memory = [int(r[3]) / 1024 for r in rows]  # MiB
    return wall, cpu, memory

def cell(values, unit, digits):
    return "%.*f %s (%.*f–%.*f)" % (digits, statistics.median(values), unit, digits, min(values), digits, max(values))

def machine():
    model = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
    memory = next((int(l.split()[1]) // (1024 * 1024) for l in open("/proc/meminfo") if l.startswith("MemTotal")), 0)
    fs = subprocess.run(["df", "--output=fstype", work], capture_output=True, text=True).stdout.split()[-1]
    return "%s, %d cores, %d GiB, Linux %s, %s file system (%s)" % (
        model, os.cpu_count(), memory, platform.release(), fs, work)

def version(command):
    return subprocess.run(command, capture_output=True, text=True).stdout.splitlines()[0].strip()

lines = []
lines.append("Recorded %s on %s." % (datetime.date.today().isoformat(), machine()))
lines.append("Tools: %s; %s; %s; %s. Input in the page cache (one warm-up run each), outputs on the same disk, a sync before each run." % (
    version(["sox", "--version"]).replace("sox:", "").strip(), " ".join(version(["ffmpeg", "-version"]).split()[:3]),
    version(["dd", "--version"]), version(["hyperfine", "--version"])))
lines.append("")
lines.append("Medians of the runs, (min–max); CPU is user + system.")
lines.append("")
for label, title in [("whole", "Almost the whole 1 GiB file (1 s to 6099 s)"), ("short", "10 s near the start (10 s to 20 s)")]:
    lines.append("**%s**" % title)
    lines.append("")
    lines.append("| command | wall | CPU | peak memory | wall ÷ dd |")
    lines.append("|---|---|---|---|---|")
    floor = statistics.median(load("dd-" + label)[0])
    for tool in ["wavwriter", "sox", "ffmpeg", "dd"]:
        wall, cpu, memory = load("%s-%s" % (tool, label))
        lines.append("| %s | %s | %s | %s | %.2f× |" % (tool, cell(wall, "s", 3), cell(cpu, "s", 3),
                                                          cell(memory, "MiB", 1), statistics.median(wall) / floor))
    lines.append("")

lines.append("**Peak memory of wavwriter against the input's size** (whole file, no range)")
lines.append("")
lines.append("| input | wall | peak memory |")
lines.append("|---|---|---|")
for size in ["100MiB", "1GiB"]:
    wall, cpu, memory = load("wavwriter-memory-" + size)
    lines.append("| %s | %s | %s |" % (size.replace("MiB", " MiB").replace("GiB", " GiB"), cell(wall, "s", 3),
                                        cell(memory, "MiB", 1)))
lines.append("")

def median_wall(name):
    return statistics.median(load(name)[0])

verdicts = []
for label in ["whole", "short"]:
    ratio = median_wall("wavwriter-" + label) / median_wall("dd-" + label)
    verdicts.append("%s: wavwriter %.2f× dd (target ≤ 1.15×: %s)" % (label, ratio, "met" if ratio <= 1.15 else "NOT met"))
    for other in ["sox", "ffmpeg"]:
        faster = median_wall("wavwriter-" + label) < median_wall("%s-%s" % (other, label))
        verdicts.append("%s: faster than %s: %s" % (label, other, "met" if faster else "NOT met"))
small_memory = statistics.median(load("wavwriter-memory-100MiB")[2])
big_memory = statistics.median(load("wavwriter-memory-1GiB")[2])
same = abs(big_memory - small_memory) <= max(1.0, 0.1 * small_memory)
verdicts.append("peak memory 100 MiB → 1 GiB: %.1f → %.1f MiB (independent of size: %s)" % (
    small_memory, big_memory, "met" if same else "NOT met"))
lines.append("Targets: " + "; ".join(verdicts) + ".")
with open(table_path, "w") as f:
    f.write("\n".join(lines) + "\n")
PY

cat "$table"
if [ "$record" = 1 ]; then
  python3 - "$root/bench/README.md" "$table" <<'PY'
import sys
readme, table = sys.argv[1:3]
text = open(readme).read()
begin, end = "<!-- results: written by bench/run.sh -->", "<!-- end of results -->"
head, rest = text.split(begin, 1)
_, tail = rest.split(end, 1)
open(readme, "w").write(head + begin + "\n" + open(table).read() + end + tail)
PY
  echo "recorded in bench/README.md"
fi
