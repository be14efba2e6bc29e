#!/bin/sh
# Runs the property page's host on a virtual X display of its own (xvfb-run), in a Wine prefix
# of its own: Wine's desktop takes the display of its session's first process, so the session
# starts here, on that display. The prefix is made (or brought up to date), the module
# registered, the host run, the module unregistered and the session's server stopped; the
# host's exit status is the script's.
# Usage: on_virtual_display.sh PREFIX REGSVR32 MODULE HOST [ARGUMENT...]
set -u
if [ -z "${ZELVO_ON_VIRTUAL_DISPLAY:-}" ]; then
  ZELVO_ON_VIRTUAL_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$@"
fi
prefix=$1 regsvr32=$2 module=$3
shift 3
export WINEPREFIX="$prefix"
scripts=$(dirname "$0")/../../scripts
trap 'sh "$scripts/wine-server-stop.sh"' EXIT
sh "$scripts/wine-server-stop.sh" # a session started elsewhere would keep its own display
"$scripts/wine-run.sh" wineboot -i || exit 1
"$scripts/wine-run.sh" "$regsvr32" /s "$module" || exit 1
"$scripts/wine-run.sh" "$@"
status=$?
"$scripts/wine-run.sh" "$regsvr32" /s /u "$module"
exit $status
