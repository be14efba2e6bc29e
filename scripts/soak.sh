#!/bin/bash
# Runs the soak tests' long form (tests/soak: test_soak --long) of built presets, one preset
# after another, nice'd (the machine is shared).
#
#   scripts/soak.sh [--minutes M] [--filter GTEST_FILTER] [--name NAME] PRESET...
#
# PRESET is a configured and built preset (native, native-asan, native-tsan, windows,
# windows-x86). --minutes M keeps the many-takes test taking takes until M minutes have
# passed, after its long count (100,000 takes natively, 10,000 under Wine); the other tests
# run at their long size once. --filter passes a GoogleTest filter (default: all of them).
# --name NAME (default soak) names the run, so that runs of one preset can go side by side:
# the device nodes of the full-disk takes are made in build/PRESET/soak/NAME-devices (as
# root; otherwise those takes are left out, and the log says so); under Wine the tests run
# in a prefix of their own, build/PRESET/soak/NAME-wineprefix, which is removed again when the
# run ends (more than a GiB each). The tests' files (every take's, the week's sparse file) go
# to a tmpfs of the run's own (as root; otherwise to the disk, and the output says so), the
# folder for temporary files natively, the prefix's under Wine: a disk that others fill cannot
# fail a take, nor the run fill the disk. Each preset's output goes to
# build/PRESET/soak/NAME.log; the many-takes line there gives the takes, the samples and the
# largest drift of each gauge. The script fails if a preset's run failed.
set -u
cd "$(dirname "$0")/.."
root=$(pwd)

minutes=0
filter='*'
name=soak
presets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes="$2"; shift 2 ;;
    --filter) filter="$2"; shift 2 ;;
    --name) name="$2"; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    -*) echo "soak.sh: unknown option $1" >&2; exit 2 ;;
    *) presets+=("$1"); shift ;;
  esac
done
if [ ${#presets[@]} -eq 0 ]; then
  echo "usage: scripts/soak.sh [--minutes M] [--filter GTEST_FILTER] [--name NAME] PRESET..." >&2
  exit 2
fi

# Mounts the tmpfs for the tests' files at FOLDER (made if missing).
mount_files() {
  mkdir -p "$1" || return 1
  mount -t tmpfs -o size=512m,mode=0777 zelvo-soak-files "$1" 2>/dev/null && return 0
  echo "soak.sh: cannot mount a tmpfs at $1 (mounting needs root): the tests' files go to the disk"
  return 1
}

status=0
for preset in "${presets[@]}"; do
  build="$root/build/$preset"
  devices="$build/soak/$name-devices"
  log="$build/soak/$name.log"
  mkdir -p "$build/soak"
  sh tests/core/device_nodes.sh make "$devices"
  case "$preset" in
    windows*)
      # A prefix of its own, which the suite's runs beside it (and their wine.stop) leave alone.
      export WINEPREFIX="$build/soak/$name-wineprefix"
      scripts/wine-run.sh wineboot -i >/dev/null 2>&1
      run=(scripts/wine-run.sh "$build/tests/soak/test_soak.exe")
      device_dir="Z:$devices"
      files=$(scripts/wine-run.sh winepath -u "$(scripts/wine-run.sh cmd /c 'echo %TEMP%' | tr -d '\r')")
      ;;
    *)
      files="$build/soak/$name-files"
      run=(env TMPDIR="$files" "$build/tests/soak/test_soak")
      device_dir="$devices"
      ;;
  esac
  mounted=no
  mount_files "$files" && mounted=yes
  echo "soak.sh: $preset, at least $minutes minutes of takes, log in $log"
  start=$(date +%s)
  ZELVO_DEVICE_DIR="$device_dir" nice "${run[@]}" --long="$minutes" --gtest_filter="$filter" >"$log" 2>&1
  result=$?
  case "$preset" in windows*) scripts/wine-server-stop.sh >/dev/null 2>&1 ;; esac
  [ $mounted = yes ] && umount "$files"
  case "$preset" in windows*) rm -rf "$WINEPREFIX" ;; *) rm -rf "$files" ;; esac
  sh tests/core/device_nodes.sh remove "$devices"
  # And what the disk of its log (and prefix) had left.
  echo "soak.sh: $preset $( [ $result -eq 0 ] && echo passed || echo FAILED ) after $(( $(date +%s) - start )) s," \
    "$(df -h --output=avail "$build" | tail -n 1 | tr -d ' ') free on its disk"
  grep -E '^[0-9]+ takes in' "$log" || true
  [ $result -eq 0 ] || status=1
done
exit $status
