#!/bin/sh
# Asks sox's soxi what a WAV file holds and compares it with what the test wrote.
# usage: check_soxi.sh FILE ENCODING CHANNELS RATE BITS SAMPLES
# (ENCODING as soxi names it, e.g. "Floating Point PCM"; SAMPLES per channel)
set -u
file=$1
found="$(soxi -e "$file")|$(soxi -c "$file")|$(soxi -r "$file")|$(soxi -b "$file")|$(soxi -s "$file")"
expected="$2|$3|$4|$5|$6"
if [ "$found" != "$expected" ]; then
    echo "$file: soxi says $found, expected $expected"
    exit 1
fi
echo "$file: $found"
