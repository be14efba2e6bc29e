#!/bin/bash
# Quick start on a fresh Debian 12 machine: installs what the tool needs, builds the native
# module and tool, makes a sample input and trims it with the wavwriter tool, then says where the
# output is.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh tool
# The module and the tool only: the test suite's dependencies are the test command's.
echo "=== building the tool and the module (build/quickstart)"
cmake --preset quickstart >/dev/null
jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6
cmake --build --preset quickstart -j "$jobs"
folder=build/quickstart/sample
sample=$folder/sample.flac
output=$folder/trimmed.wav
echo "=== making a 10-second sample input: $sample"
scripts/make-sample.sh "$sample" 10
echo "=== trimming it to 1.5 s .. 0:04.25"
build/quickstart/tool/wavwriter --start 1.5 --stop 0:04.25 "$sample" "$output"
echo "The trimmed WAV file is $(realpath "$output")"
