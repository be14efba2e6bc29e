#!/bin/bash
# Stops the wineserver of the build's own prefix (and only that one).
set -u
: "${WINEPREFIX:?}"
server=/usr/lib/wine/wineserver
[ -x "$server" ] || server=$(command -v wineserver)
WINEPREFIX=$WINEPREFIX "$server" -k >/dev/null 2>&1 || true
exit 0
