#!/bin/bash
# Installs, when missing, everything the targets, their tests and the checks with independent
# readers need, on Debian 12. Runs apt-get as root (or through sudo). The x86 Windows target
# runs its tests under Wine's 32-bit loader (wine32, with 32-bit GStreamer plugins for Wine's
# parsers), which come from Debian's i386 architecture.
set -eu
packages=(
  g++ cmake make pkg-config python3
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  g++-mingw-w64-i686-posix mingw-w64-i686-dev
  wine64 gstreamer1.0-plugins-good
  wine32:i386 gstreamer1.0-plugins-good:i386
  libsndfile1-dev sox ffmpeg
  clang libclang-rt-14-dev
)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
# Other work on the machine may hold dpkg's lock for a while: wait for it.
apt=(apt-get -o DPkg::Lock::Timeout=900)
$sudo "${apt[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $sudo "${apt[@]}" install -y -qq "${missing[@]}"
