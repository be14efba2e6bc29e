#!/bin/sh
# The compile line that module/README.md shows for its whole host, run exactly as written
# (scripts/readme-commands.sh): in WORK, made to look like the top of the source tree (the
# host's text as host.cpp, include/ the source tree's), then the host.exe it made, under Wine,
# trims INPUT into OUTPUT through the registered writer.
# Usage: readme_command.sh SOURCE HOST_TEXT WORK INPUT OUTPUT   (INPUT, OUTPUT as Wine names them)
set -eu
[ $# -eq 5 ] || { echo "usage: $0 SOURCE HOST_TEXT WORK INPUT OUTPUT" >&2; exit 2; }
source=$1 text=$2 work=$3 input=$4 output=$5
rm -rf "$work"
mkdir -p "$work"
cp "$text" "$work/host.cpp"
ln -s "$source/include" "$work/include"
"$source/scripts/readme-commands.sh" "$source/module/README.md" host-compile "$work"
"$source/scripts/wine-run.sh" "$work/host.exe" "$input" "$output"
