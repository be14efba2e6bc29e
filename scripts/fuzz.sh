#!/bin/bash
# Runs the libFuzzer harnesses of tests/fuzz for a given time or number of inputs each.
#
#   scripts/fuzz.sh [--time SECONDS | --runs COUNT] [--jobs N] [--max-len BYTES] [HARNESS...]
#
# HARNESS is a name of tests/fuzz without "_fuzz.cpp" (storable_format, write_path,
# time_argument, wave_header); all of them when none is given. Default: --time 60. The harnesses run
# nice'd, two at a time (the machine is shared); --jobs N splits each harness over N
# processes instead (then one harness at a time, N at most the machine's cores), whose
# counts add up.
# --max-len caps the length of the inputs libFuzzer makes (its own default otherwise).
# Each harness starts from its checked-in corpus (tests/fuzz/corpus/NAME) and keeps what it
# finds in build/native-fuzz/fuzz/corpus/NAME, which later runs start from as well; a crash
# is written to build/native-fuzz/fuzz/artifacts/ and makes the script fail. Logs are in
# build/native-fuzz/fuzz/logs/ (and jobs/NAME/ with --jobs); the line per harness gives
# the inputs it ran.
set -eu
cd "$(dirname "$0")/.."

limit=(-max_total_time=60)
jobs=1
extra=()
harnesses=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) limit=(-max_total_time="$2"); shift 2 ;;
    --runs) limit=(-runs="$2"); shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --max-len) extra=(-max_len="$2"); shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) harnesses+=("$1"); shift ;;
  esac
done
cores=$(nproc)
if [ "$jobs" -lt 1 ] || [ "$jobs" -gt "$cores" ]; then
  echo "fuzz.sh: --jobs is 1 to $cores (the machine's cores)" >&2
  exit 2
fi
if [ ${#harnesses[@]} -eq 0 ]; then
  for source in tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    harnesses+=("$name")
  done
fi

scripts/install-deps.sh native fuzz
cmake --preset native-fuzz >/dev/null
cmake --build --preset native-fuzz -j 6

root=$(pwd)
build="$root/build/native-fuzz"
work="$build/fuzz"
mkdir -p "$work/artifacts" "$work/logs"

# One harness: its log in $work/logs/NAME.log, its result as the exit status.
run_one() {
  local name=$1
  local exe="$build/tests/fuzz/fuzz_$name"
  local log="$work/logs/$name.log"
  if [ ! -x "$exe" ]; then
    echo "fuzz.sh: no harness $name" >&2
    return 2
  fi
  mkdir -p "$work/corpus/$name"
  local parallel=()
  [ "$jobs" -gt 1 ] && parallel=(-jobs="$jobs" -workers="$jobs")
  # Jobs write their logs (fuzz-N.log) into the folder they run in.
  mkdir -p "$work/jobs/$name"
  rm -f "$work/jobs/$name"/fuzz-*.log
  if (cd "$work/jobs/$name" && nice -n 10 "$exe" "${limit[@]}" "${parallel[@]}" "${extra[@]}" -print_final_stats=1 \
        -artifact_prefix="$work/artifacts/$name-" \
        "$work/corpus/$name" "$root/tests/fuzz/corpus/$name") >"$log" 2>&1; then
    echo "$name: clean, $(runs_of "$name") inputs"
  else
    echo "$name: FAILED, see $log and $work/artifacts/" >&2
    return 1
  fi
}

# The inputs a harness ran, from its log or, split over jobs, from its jobs' logs.
runs_of() {
  local logs=("$work/logs/$1.log")
  if [ "$jobs" -gt 1 ]; then
    logs=("$work/jobs/$1"/fuzz-*.log)
  fi
  grep -h '^stat::number_of_executed_units' "${logs[@]}" | awk '{ total += $2 } END { print total + 0 }'
}

status=0
if [ "$jobs" -gt 1 ]; then
  for name in "${harnesses[@]}"; do
    run_one "$name" || status=1
  done
else
  running=0
  for name in "${harnesses[@]}"; do
    if [ $running -eq 2 ]; then
      wait -n || status=1
      running=$((running - 1))
    fi
    run_one "$name" &
    running=$((running + 1))
  done
  while [ $running -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
  done
fi
exit $status
