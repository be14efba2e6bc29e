#!/bin/bash
# Runs a Windows program under Wine, in the prefix named by WINEPREFIX (the build's own).
# The prefix is a 64-bit one; Wine's 64-bit loader hands an x86 program to its 32-bit loader
# (Debian's wine32), which runs it in WoW64.
# Wine's helper processes inherit open descriptors, so the program's output goes to files
# first and is copied to our own stdout/stderr afterwards: no caller's pipe is held open.
set -u
wine=${ZELVO_WINE:-/usr/lib/wine/wine64}
[ -x "$wine" ] || wine=$(command -v wine64)
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the build}"
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$wine" "$@" >"$tmp/out" 2>"$tmp/err"
rc=$?
cat "$tmp/out"
cat "$tmp/err" >&2
exit $rc
