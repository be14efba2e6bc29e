#!/bin/bash
# Makes the build's prefix ready for a test run and keeps its Wine session up until
# scripts/wine-server-stop.sh ends it.
# A session's wineserver and system processes (services.exe, winedevice.exe, ...) keep the
# standard streams of the Wine process that started them. A test that starts the tool with
# its standard error on a pipe, while no session runs, would have that pipe held open by the
# session for as long as other tests keep it alive, and wait for its end as long. So the
# session is started here, once, by a server that holds nothing of the suite's, and its
# system processes by wineboot through scripts/wine-run.sh, whose streams are files.
set -u
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the build}"
export WINEPREFIX
scripts=$(dirname "$0")
server=/usr/lib/wine/wineserver
[ -x "$server" ] || server=$(command -v wineserver)

sh "$scripts/wine-server-stop.sh"      # a session left from an earlier run, with its streams
mkdir -p "$WINEPREFIX"                 # the server starts in it; wineboot fills it
"$server" -p </dev/null >/dev/null 2>&1 || exit 1   # persistent until killed
exec "$scripts/wine-run.sh" wineboot -i
