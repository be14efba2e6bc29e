#!/bin/bash
# The whole test suite: native, native with AddressSanitizer+UBSan, native with
# ThreadSanitizer, the Windows target for x64 and x86 hosts under Wine, and the fuzz
# harnesses over their corpora.
set -eu
cd "$(dirname "$0")/.."
presets=${ZELVO_PRESETS:-"native native-asan native-tsan windows windows-x86 native-fuzz"}
# What each preset's suite needs: the windows presets the cross toolchain and Wine, the fuzz
# preset clang with libFuzzer besides the native suite's, the others the native one.
groups=()
for preset in $presets; do
  case $preset in
    windows | windows-x86) groups+=("$preset") ;;
    native-fuzz) groups+=(native fuzz) ;;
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
