#!/bin/bash
# Installs, when missing, what a kind of build needs on Debian 12. Runs apt-get as root (or
# through sudo).
# Usage: scripts/install-deps.sh [GROUP ...]   (no group: all of them)
#   module   the native module alone (ZELVO_BUILD_TOOL=OFF ZELVO_BUILD_TESTS=OFF)
#   tool     the native module and the wavwriter tool, and sox for the quick start's sample
#   deb      the tool's build and the Debian packages of it (dpkg-shlibdeps and file, which
#            CPack's DEB generator needs; scripts/check-deb.sh)
#   native   the native suite (presets native, native-asan, native-tsan): the tool, GoogleTest
#            with gmock, Google Benchmark, the independent readers, the packaging tools and
#            lintian, which checks the packages
#   windows  the windows suite: the mingw-w64 toolchain with widl, Wine (with its IDL files) and the WAVE parser's
#            GStreamer plugins, GoogleTest's sources, the independent readers, clang, which
#            compiles the public header in Visual C++'s mode, and the virtual X display (xvfb-run)
#            on which the property page is drawn
#   windows-x86  the same for the x86 module (and its x64 peer), whose tests run under Wine's 32-bit loader (wine32,
#            with 32-bit GStreamer plugins for Wine's parsers) from Debian's i386 architecture
#   ccache   the compiler cache the test suite's builds share (scripts/test.sh)
#   fuzz     the fuzz harnesses (preset native-fuzz, with the native group): clang and its
#            libFuzzer runtime
set -eu
declare -A group=(
  [module]="g++ cmake make"
  [tool]="g++ cmake make pkg-config libsndfile1-dev sox"
  [deb]="g++ cmake make pkg-config libsndfile1-dev sox dpkg-dev file"
  [native]="g++ cmake make pkg-config libsndfile1-dev python3
            libgtest-dev libgmock-dev googletest libbenchmark-dev
            sox ffmpeg sndfile-programs strace dpkg-dev file lintian"
  [windows]="cmake make python3 googletest
             g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev mingw-w64-tools
             wine64 libwine-dev gstreamer1.0-plugins-good
             libsndfile1 sndfile-programs sox ffmpeg clang xvfb xauth"
  [windows-x86]="cmake make python3 googletest
                 g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev mingw-w64-tools
                 g++-mingw-w64-i686-posix mingw-w64-i686-dev
                 wine64 libwine-dev gstreamer1.0-plugins-good
                 wine32:i386 gstreamer1.0-plugins-good:i386
                 libsndfile1 sndfile-programs sox ffmpeg clang xvfb xauth"
  [ccache]="ccache"
  [fuzz]="clang libclang-rt-14-dev cmake make"
)
wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=(module tool native windows windows-x86 ccache fuzz)
packages=()
for g in "${wanted[@]}"; do
  [ -n "${group[$g]+set}" ] || { echo "$0: no group '$g' (module, tool, deb, native, windows, windows-x86, ccache, fuzz)" >&2; exit 2; }
  read -r -a more <<<"$(echo ${group[$g]})"
  packages+=("${more[@]}")
done
missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
fi
# Other work on the machine may hold dpkg's lock for a while: wait for it.
apt=(apt-get -o DPkg::Lock::Timeout=900)
$sudo "${apt[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $sudo "${apt[@]}" install -y -qq "${missing[@]}"
