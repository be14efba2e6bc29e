#!/bin/bash
# The whole test suite: native, native with AddressSanitizer+UBSan, native with
# ThreadSanitizer, and the Windows target for x64 and x86 hosts under Wine.
set -eu
cd "$(dirname "$0")/.."
presets=${ZELVO_PRESETS:-"native native-asan native-tsan windows windows-x86"}
# What each preset's suite needs: the windows presets the cross toolchain and Wine, the others
# the native one.
groups=()
for preset in $presets; do
  case $preset in
    windows | windows-x86) groups+=("$preset") ;;
    *) groups+=(native) ;;
  esac
done
scripts/install-deps.sh "${groups[@]}"
jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6
for preset in $presets; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "all test suites passed: $presets"
