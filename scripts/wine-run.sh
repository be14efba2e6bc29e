#!/bin/bash
# Runs a Windows program under Wine, in the prefix named by WINEPREFIX (the build's own).
# The prefix is a 64-bit one, where x86 programs run in WoW64. An x86 program given by its
# file goes to Wine's 32-bit loader (Debian's wine32) directly: the 64-bit loader would start
# it as a process of its own through start.exe and wait for it, one more process between the
# caller and the program's exit status, output and signals.
# Wine's helper processes inherit open descriptors, so the program's output goes to files
# first and is copied to our own stdout/stderr afterwards: no caller's pipe is held open.
set -u
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the build}"
export WINEPREFIX
# Wine's own failures to start a process stay visible (err+virtual): see below.
export WINEDEBUG=${WINEDEBUG:--all,err+virtual}

# Whether a file is a PE image for x86: machine 0x14C in its COFF header.
is_x86_program() {
  [ -f "$1" ] || return 1
  local pe
  pe=$(od -An -t u4 -j 60 -N 4 "$1" 2>/dev/null | tr -d ' ') || return 1
  [ -n "$pe" ] && [ "$(od -An -t u2 -j $((pe + 4)) -N 2 "$1" 2>/dev/null | tr -d ' ')" = 332 ]
}

if [ -n "${ZELVO_WINE:-}" ]; then
  wine=$ZELVO_WINE
elif is_x86_program "$1"; then
  wine=/usr/lib/wine/wine
  [ -x "$wine" ] || wine=$(command -v wine)
else
  wine=/usr/lib/wine/wine64
  [ -x "$wine" ] || wine=$(command -v wine64)
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Now and then (about one start in a few thousand here) Wine's loader cannot map its shared
# user data at its fixed address, which the randomized address space already holds, and the
# process ends before the program has run, with status 1 and that line alone. Such a start
# is made again: the program never ran, so nothing of it is repeated.
for _ in 1 2 3; do
  "$wine" "$@" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ "$rc" -ne 0 ] && grep -q 'failed to map the shared user data' "$tmp/err" && [ ! -s "$tmp/out" ] || break
done
cat "$tmp/out"
cat "$tmp/err" >&2
exit $rc
