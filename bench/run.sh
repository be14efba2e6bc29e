#!/bin/bash
# The tool's benchmarks: wavwriter against dd (the floor: the same bytes copied), sox and
# ffmpeg, as ratios to dd measured in one run, on the local disk and on a tmpfs (where the
# tool's own cost shows), plus start-up, peak memory against the input's size, and the
# Windows tool under Wine. Not part of the test suite; run it on its own:
#   bench/run.sh            # builds the tools, runs everything, records bench/README.md
# Environment: ZELVO_BENCH_DIR (work folder on the local disk, default /var/tmp/zelvo-bench),
# ZELVO_BENCH_RUNS (rounds per case, default 7), ZELVO_BENCH_RECORD=0 to leave
# bench/README.md alone.
#
# Each case runs its commands alternated (bench/measure.py): round after round, each command
# once, in a rotating order, after a sync that is not timed; the first round is a warm-up. The
# table (bench/report.py) gives medians with min and max.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=${ZELVO_BENCH_DIR:-/var/tmp/zelvo-bench}
runs=${ZELVO_BENCH_RUNS:-7}
record=${ZELVO_BENCH_RECORD:-1}
[ "$runs" -ge 5 ] || { echo "$0: at least 5 runs each" >&2; exit 2; }
bench=$root/bench

# What the benchmarks need beyond the build: the tools compared, fincore for the page cache's
# state, GNU time for peak memory.
need=()
for tool in sox ffmpeg; do command -v "$tool" >/dev/null || need+=("$tool"); done
command -v fincore >/dev/null || need+=(util-linux)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${need[@]}"
fi
"$root/scripts/install-deps.sh"

echo "=== building the native tool (preset native)"
(cd "$root" && cmake --preset native >/dev/null && cmake --build --preset native -j 3 --target wavwriter >/dev/null)
tool=$root/build/native/tool/wavwriter
# The fixed cost's parts in the tool's process (Google Benchmark, when it is installed).
fixed_note=""
if (cd "$root" && cmake --build --preset native -j 3 --target run_cost_bench write_path_bench >/dev/null 2>&1); then
  run_cost_bench=$root/build/native/bench/run_cost_bench
  write_path_bench=$root/build/native/bench/write_path_bench
else
  run_cost_bench=""
  fixed_note="not measured: Google Benchmark (libbenchmark-dev) is not installed."
fi
wine_tool=""
wine_note=""
if command -v x86_64-w64-mingw32-g++ >/dev/null && command -v wine >/dev/null; then
  echo "=== building the Windows tool (preset windows)"
  (cd "$root" && cmake --preset windows >/dev/null && cmake --build --preset windows -j 3 --target wavwriter >/dev/null)
  wine_tool=$root/build/windows/tool/wavwriter.exe
else
  wine_note="not measured: no mingw-w64 or no Wine on this machine."
fi

# json ARG...: the arguments as a JSON list of strings.
json() {
  local out="[" sep="" arg
  for arg in "$@"; do
    arg=${arg//\\/\\\\}
    arg=${arg//\"/\\\"}
    out+="$sep\"$arg\""
    sep=","
  done
  echo "$out]"
}

mkdir -p "$work"
# The machine's load while the run lasts, and the processors and priority it runs with (as the
# caller chose them, e.g. `taskset -c 12-14 nice -n -5 bench/run.sh`).
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
schedule="processors $(taskset -pc $$ | sed 's/.*: //'), niceness $(nice)"
rate=44100
bytes_per_second=$((rate * 2 * 2))
big=$work/input-1GiB.wav
small=$work/input-100MiB.wav
sparse=$work/input-4GiB-sparse.wav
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
# A whole file of 1 MiB (262,133 frames and the 44-byte header), cut from the start of the
# large one.
one_mib=$work/input-1MiB.wav
[ -s "$one_mib" ] || sox -q "$big" "$one_mib" trim 0 262133s
# The largest data chunk a WAV header describes, in whole frames, as holes in the file.
python3 "$bench/wavfile.py" sparse "$sparse" 4294967256

# The tmpfs: one of our own when run as root, else /dev/shm when it is one.
places=(disk)
declare -A dirs=([disk]=$work)
declare -A notes=([disk]="$work ($(df --output=fstype "$work" | tail -1))")
mounted=""
tmpfs_dir=$work/tmpfs
mkdir -p "$tmpfs_dir"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=3G zelvo-bench "$tmpfs_dir" 2>/dev/null; then
  mounted=$tmpfs_dir
  trap 'umount "$mounted"' EXIT
  places+=(tmpfs)
  dirs[tmpfs]=$tmpfs_dir
  notes[tmpfs]="$tmpfs_dir (a tmpfs mounted for the run)"
elif [ "$(df --output=fstype /dev/shm 2>/dev/null | tail -1)" = tmpfs ]; then
  tmpfs_dir=$(mktemp -d /dev/shm/zelvo-bench.XXXXXX)
  trap 'rm -rf "$tmpfs_dir"' EXIT
  places+=(tmpfs)
  dirs[tmpfs]=$tmpfs_dir
  notes[tmpfs]="$tmpfs_dir (not root: no tmpfs of our own could be mounted; /dev/shm used)"
else
  notes[tmpfs]="not measured: not root, so no tmpfs could be mounted, and /dev/shm is none"
fi

results=$work/results.json
rm -f "$results"
read -r data_offset data_bytes < <(python3 "$bench/wavfile.py" data-offset "$big")
read -r one_mib_offset one_mib_bytes < <(python3 "$bench/wavfile.py" data-offset "$one_mib")

# The ranges: name, start and stop in seconds (empty: the whole file), title.
ranges=("whole:::The whole 1 GiB file" "mid:600:1200:A mid range (600 s to 1200 s)"
        "short:10:11:1 s near the start (10 s to 11 s)" "small:::The whole 1 MiB file")
for place in "${places[@]}"; do
  dir=${dirs[$place]}
  large=$big
  small_input=$one_mib
  if [ "$place" = tmpfs ]; then
    large=$dir/input-1GiB.wav
    small_input=$dir/input-1MiB.wav
    cp "$big" "$large"
    cp "$one_mib" "$small_input"
  fi
  out=$dir/out.wav # every command's output, removed before each run
  for entry in "${ranges[@]}"; do
    IFS=: read -r name start stop _ <<<"$entry"
    input=$large
    if [ "$name" = small ]; then
      input=$small_input
      trim=()
      sox_trim=()
      ffmpeg_range=()
      skip=$one_mib_offset
      count=$one_mib_bytes
    elif [ -z "$start" ]; then
      trim=()
      sox_trim=()
      ffmpeg_range=()
      skip=$data_offset
      count=$data_bytes
    else
      trim=(--start "$start" --stop "$stop")
      sox_trim=(trim "$start" "=$stop")
      ffmpeg_range=(-ss "$start" -to "$stop")
      skip=$((data_offset + start * bytes_per_second))
      count=$(((stop - start) * bytes_per_second))
    fi
    echo "=== $place, $name"
    python3 "$bench/measure.py" "$results" "$place-$name" "$runs" --remove "$out" \
      "wavwriter=$(json "$tool" --quiet "${trim[@]}" "$input" "$out")" \
      "sox=$(json sox "$input" "$out" "${sox_trim[@]}")" \
      "ffmpeg=$(json ffmpeg -v error -y "${ffmpeg_range[@]}" -i "$input" -c copy "$out")" \
      "dd=$(json dd "if=$input" "of=$out" bs=1M iflag=skip_bytes,count_bytes "skip=$skip" "count=$count" status=none)"
  done
  [ "$place" = disk ] || rm -f "$large" "$small_input"
done

# The fixed cost's parts, in the tool's process, on the tmpfs (or the disk without one): each
# benchmark's medians of 5 repetitions.
fixed_results=()
if [ -n "$run_cost_bench" ]; then
  echo "=== the fixed cost, part by part"
  fixed_place=${dirs[tmpfs]:-$work}
  for bench_program in "$run_cost_bench" "$write_path_bench"; do
    json_out=$work/$(basename "$bench_program").json
    filter=.
    [ "$bench_program" = "$write_path_bench" ] && filter=OutputFixedCost
    ZELVO_BENCH_FIXED_DIR=$fixed_place "$bench_program" --benchmark_filter="$filter" --benchmark_repetitions=5 \
      --benchmark_report_aggregates_only=true --benchmark_out="$json_out" --benchmark_out_format=json >/dev/null
    fixed_results+=("$json_out")
  done
fi

echo "=== start-up"
python3 "$bench/measure.py" "$results" startup "$runs" \
  "wavwriter --help=$(json "$tool" --help)" \
  "dd --help=$(json dd --help)"

echo "=== peak memory against the input's size"
out=$work/out.wav
python3 "$bench/measure.py" "$results" memory 3 --remove "$out" \
  "100 MiB=$(json "$tool" --quiet "$small" "$out")" \
  "1 GiB=$(json "$tool" --quiet "$big" "$out")" \
  "4 GiB, sparse=$(json "$tool" --quiet "$sparse" "$out")"

if [ -n "$wine_tool" ]; then
  echo "=== the Windows tool under Wine"
  export WINEPREFIX=$root/build/windows/wineprefix
  [ -d "$WINEPREFIX" ] || "$root/scripts/wine-run.sh" wineboot -i >/dev/null 2>&1
  python3 "$bench/measure.py" "$results" wine 5 --remove "$out" \
    "native=$(json "$tool" --quiet "$small" "$out")" \
    "Windows tool under Wine=$(json "$root/scripts/wine-run.sh" "$wine_tool" --quiet "Z:$small" "Z:$out")"
fi

# The page cache's state: the inputs as fincore finds them after the runs.
cache="the inputs were read in each case's warm-up round and stayed in the page cache"
cache+=" (resident after the runs: $(fincore --noheadings --output RES,SIZE "$big" | awk '{print $1 " of " $2}') of the 1 GiB input"
cache+=", $(fincore --noheadings --output RES,SIZE "$small" | awk '{print $1 " of " $2}') of the 100 MiB input"
cache+=", $(fincore --noheadings --output RES,SIZE "$one_mib" | awk '{print $1 " of " $2}') of the 1 MiB input);"
cache+=" each output is removed and the cache written back (sync) before each run, not timed."

model=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')
memory_gib=$(($(awk '/MemTotal/ {print $2}' /proc/meminfo) / 1024 / 1024))
meta=$work/meta.json
{
  echo "{"
  echo " \"machine\": $(json "$model, $(nproc --all) cores, $memory_gib GiB, Linux $(uname -r)" | sed 's/^\[//; s/\]$//'),"
  echo " \"tools\": $(json "$(sox --version | sed 's/^sox: *//')" "$(ffmpeg -version | head -1 | cut -d' ' -f1-3)" \
                            "$(dd --version | head -1)" "$(python3 --version)"),"
  echo " \"cache\": $(json "$cache" | sed 's/^\[//; s/\]$//'),"
  echo " \"places\": {"
  sep=""
  for place in disk tmpfs; do
    printf '%s  "%s": %s' "$sep" "$place" "$(json "${notes[$place]}" | sed 's/^\[//; s/\]$//')"
    sep=$',\n'
  done
  echo ""
  echo " },"
  echo " \"load\": $(json "load average (1, 5, 15 min) $load_start at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end; $schedule" | sed 's/^\[//; s/\]$//'),"
  echo " \"runs\": $runs,"
  echo " \"memory_place\": $(json "on the disk, $work" | sed 's/^\[//; s/\]$//'),"
  echo " \"wine_note\": $(json "$wine_note" | sed 's/^\[//; s/\]$//'),"
  echo " \"fixed_note\": $(json "$fixed_note" | sed 's/^\[//; s/\]$//'),"
  echo " \"fixed_results\": $(json "${fixed_results[@]}"),"
  echo " \"fixed_place\": $(json "${fixed_place:-}" | sed 's/^\[//; s/\]$//'),"
  echo " \"ranges\": ["
  sep=""
  for entry in "${ranges[@]}"; do
    IFS=: read -r name _ _ title <<<"$entry"
    printf '%s  %s' "$sep" "$(json "$name" "$title")"
    sep=$',\n'
  done
  echo ""
  echo " ]"
  echo "}"
} >"$meta"

python3 "$bench/report.py" "$results" "$meta" "$bench/README.md" "$record"
