#!/bin/bash
# Quick start on a fresh Debian 12 machine: installs what is needed, builds the native
# target, makes a sample input and trims it with the wavwriter tool, then says where the
# output is.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
echo "=== building (native preset, build/native)"
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" --target wavwriter
folder=build/native/quickstart
sample=$folder/sample.flac
output=$folder/trimmed.wav
echo "=== making a 10-second sample input: $sample"
scripts/make-sample.sh "$sample" 10
echo "=== trimming it to 1.5 s .. 0:04.25"
build/native/tool/wavwriter --start 1.5 --stop 0:04.25 "$sample" "$output"
echo "The trimmed WAV file is $(realpath "$output")"
