#!/bin/bash
# The Debian packages as a user meets them, on a Debian 12 machine as root: builds the module
# and the tool as the quick start does, then runs README.md's commands that install, exactly
# as written (scripts/readme-commands.sh): `cmake --install` into /opt/zelvo (which must not
# exist yet; it is removed again), and the packages made with CPack and installed with
# apt-get, which brings what they depend on. It trims a sample with the installed wavwriter and
# checks the result with soxi, builds the host project tests/install/consumer (a host in C++
# and one in C) against the -dev package with find_package and runs both on the installed
# module; then purges both packages and checks that nothing of them is left.
# Usage: [ZELVO_JOBS=N] scripts/check-deb.sh [--fresh]
#   --fresh  the machine is a disposable one (scripts/fresh-debian.sh 'scripts/check-deb.sh --fresh'):
#            after the README's commands the packages are purged, the compiler, CMake, the
#            development packages and sox purged too (until libsndfile is gone), and the
#            packages installed again from their files, so that they meet a system with
#            nothing of the build on it and bring libsndfile back themselves; sox, the host's
#            compiler and CMake come back afterwards, to read the output and build the hosts
set -eu
fresh=false
case ${1:-} in
  --fresh) fresh=true ;;
  "") ;;
  *) echo "usage: $0 [--fresh]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "$0: run it as root (it installs packages)" >&2; exit 2; }
[ ! -e /opt/zelvo ] || { echo "$0: /opt/zelvo exists; README.md's install command would write into it" >&2; exit 2; }
packages=(zelvowavwriter zelvowavwriter-dev)
for package in "${packages[@]}"; do
  ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q installed ||
    { echo "$0: $package is installed already; remove it first" >&2; exit 2; }
done
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -y -qq)
scripts/install-deps.sh tool
# Build jobs: ZELVO_JOBS, else the cores up to 6.
jobs=${ZELVO_JOBS:-$(nproc)}
[ -n "${ZELVO_JOBS:-}" ] || [ "$jobs" -le 6 ] || jobs=6
echo "=== building the module and the tool as the quick start does (build/quickstart)"
cmake --preset quickstart >/dev/null
cmake --build --preset quickstart -j "$jobs"
work=$(mktemp -d)
trap 'rm -rf "$work" /opt/zelvo' EXIT
scripts/make-sample.sh "$work/sample.flac" 10

echo "=== README.md: installing into /opt/zelvo"
scripts/readme-commands.sh README.md install
rm -rf /opt/zelvo

echo "=== README.md: the Debian packages"
scripts/readme-commands.sh README.md deb
debs=()
for package in "${packages[@]}"; do
  debs+=("$(ls build/quickstart/"${package}"_*.deb)")
done
cp "${debs[@]}" "$work/"

# What an installed runtime does: the tool on the PATH trims the FLAC sample (through the
# libsndfile the package depends on), and sox reads the result.
trim() {
  echo "=== the installed tool: $(command -v wavwriter)"
  [ "$(command -v wavwriter)" = /usr/bin/wavwriter ]
  rm -f "$work/trimmed.wav"
  (cd "$work" && env -u ZELVO_WAVWRITER_MODULE wavwriter --start 1.5 --stop 0:04.25 sample.flac trimmed.wav)
  gzip -t /usr/share/man/man1/wavwriter.1.gz
}
check_trimmed() {
  # 2.75 s at 44.1 kHz, 16-bit stereo.
  local frames
  frames=$(soxi -s "$work/trimmed.wav")
  [ "$(soxi -c "$work/trimmed.wav")" = 2 ] && [ "$(soxi -r "$work/trimmed.wav")" = 44100 ] && [ "$frames" = 121275 ] ||
    { echo "$0: trimmed.wav is not 121275 frames of 16-bit stereo at 44.1 kHz: $(soxi "$work/trimmed.wav")" >&2; exit 1; }
  echo "trimmed.wav: $frames frames, 2.75 s, as soxi reads it"
}
trim
check_trimmed

if $fresh; then
  echo "=== purging the packages, the compiler, CMake, the development packages and sox"
  "${apt[@]}" purge "${packages[@]}" >/dev/null
  "${apt[@]}" purge libsndfile1-dev pkg-config g++ gcc cmake dpkg-dev sox >/dev/null
  "${apt[@]}" autoremove --purge >/dev/null
  ! dpkg-query -W -f='${Status}\n' libsndfile1 2>/dev/null | grep -q '^install ok installed' ||
    { echo "$0: libsndfile1 is still installed after the build's purge: $(apt-cache rdepends --installed libsndfile1 | tr '\n' ' ')" >&2; exit 1; }
  echo "=== apt-get install the two packages on a system without the build"
  "${apt[@]}" install "${debs[@]/#build\/quickstart\//$work/}" >/dev/null
  trim
  echo "=== sox, and a host's compiler and CMake"
  "${apt[@]}" install sox g++ cmake make >/dev/null
  check_trimmed
fi

echo "=== hosts built against the -dev package: tests/install/consumer"
cmake -S tests/install/consumer -B "$work/consumer" >/dev/null
cmake --build "$work/consumer"
for host in consumer consumer_c; do
  printed=$(cd "$work/consumer" && env -u LD_LIBRARY_PATH ./"$host")
  [ "$printed" = "{6DE22A90-FCE0-4666-8AF6-F836622FF7CD}" ] ||
    { echo "$0: the $host host printed '$printed', not the writer's class" >&2; exit 1; }
  echo "$host: the writer's class $printed"
done

echo "=== apt-get purge ${packages[*]}"
owned=$(dpkg -L "${packages[@]}" | sort -u)
"${apt[@]}" purge "${packages[@]}" >/dev/null
for package in "${packages[@]}"; do
  ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -qv '^unknown ok not-installed$' ||
    { echo "$0: $package is still known to dpkg: $(dpkg-query -W -f='${Status}' "$package")" >&2; exit 1; }
done
# Every file and folder that was the packages' own is gone; folders they shared with others stay.
left=()
while read -r path; do
  [ "$path" != /. ] || continue
  [ -e "$path" ] || [ -L "$path" ] || continue
  [ -d "$path" ] && [ ! -L "$path" ] && [ -n "$(dpkg -S "$path" 2>/dev/null)" ] && continue
  left+=("$path")
done <<<"$owned"
[ ${#left[@]} -eq 0 ] || { echo "$0: the packages left behind: ${left[*]}" >&2; exit 1; }
echo "the Debian packages install, trim, serve a host and purge without a trace"
