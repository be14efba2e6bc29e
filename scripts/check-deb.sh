#!/bin/bash
# The Debian package as a user meets it, on a Debian 12 machine as root: builds the module and
# the tool, makes the package with CPack, installs it with apt-get (which brings what it
# depends on), trims a sample with the installed wavwriter and checks the result with soxi;
# then removes the package and checks that nothing is left.
# Usage: scripts/check-deb.sh [--fresh]
#   --fresh  the machine is a disposable one (../shared/tools/fresh-debian.sh 'scripts/check-deb.sh --fresh'):
#            the compiler, CMake and the development packages are purged before the package is
#            installed, so that it meets a system with nothing of the build on it
set -eu
fresh=false
case ${1:-} in
  --fresh) fresh=true ;;
  "") ;;
  *) echo "usage: $0 [--fresh]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "$0: run it as root (it installs a package)" >&2; exit 2; }
scripts/install-deps.sh deb
jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6
echo "=== building the package (build/quickstart)"
cmake --preset quickstart >/dev/null
cmake --build --preset quickstart -j "$jobs"
rm -rf build/quickstart/package
cpack -G DEB --config build/quickstart/CPackConfig.cmake -B build/quickstart/package
deb=$(ls build/quickstart/package/*.deb)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$deb" "$work/"
scripts/make-sample.sh "$work/sample.flac" 10

if $fresh; then
  echo "=== taking the build tools away"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 purge -y -qq \
    libsndfile1-dev pkg-config g++ gcc cmake dpkg-dev >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 autoremove -y -qq >/dev/null
fi
echo "=== apt-get install ./$(basename "$deb")"
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq "$work/$(basename "$deb")"

echo "=== the installed tool: $(command -v wavwriter)"
[ "$(command -v wavwriter)" = /usr/bin/wavwriter ]
[ -f /usr/lib/zelvowavwriter/ZelvoWavWriter.ax ]
[ -f /usr/include/ZelvoWavWriter/WavWriterInterfaces.h ]
[ -f /usr/share/man/man1/wavwriter.1 ]
[ -f /usr/lib/cmake/ZelvoWavWriter/ZelvoWavWriterConfig.cmake ]
(cd "$work" && env -u ZELVO_WAVWRITER_MODULE wavwriter --start 1.5 --stop 0:04.25 sample.flac trimmed.wav)
# 2.75 s at 44.1 kHz, 16-bit stereo, as sox reads it.
frames=$(soxi -s "$work/trimmed.wav")
[ "$(soxi -c "$work/trimmed.wav")" = 2 ] && [ "$(soxi -r "$work/trimmed.wav")" = 44100 ] && [ "$frames" = 121275 ] \
  || { echo "$0: trimmed.wav is not 121275 frames of 16-bit stereo at 44.1 kHz: $(soxi "$work/trimmed.wav")" >&2; exit 1; }
echo "trimmed.wav: $frames frames, 2.75 s, as soxi reads it"

echo "=== apt-get remove zelvowavwriter"
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 remove -y -qq zelvowavwriter >/dev/null
[ ! -e /usr/bin/wavwriter ] && [ ! -e /usr/lib/zelvowavwriter ] \
  || { echo "$0: the package left files behind" >&2; exit 1; }
echo "the Debian package installs, trims and uninstalls"
