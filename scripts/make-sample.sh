#!/bin/bash
# Makes a sample input for the tool with sox: two sine sweeps, one per channel, 16-bit
# stereo at 44.1 kHz. The file's extension picks the format (.wav, .flac, ...).
# Usage: scripts/make-sample.sh PATH [SECONDS]   (default 10 seconds)
set -eu
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 PATH [SECONDS]" >&2
  exit 2
fi
path=$1
seconds=${2:-10}
command -v sox >/dev/null || { echo "$0: sox is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
mkdir -p "$(dirname "$path")"
sox -q -n -r 44100 -b 16 -c 2 "$path" synth "$seconds" sine 220-880 sine 330-1320 gain -6
