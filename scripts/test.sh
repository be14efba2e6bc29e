#!/bin/bash
# The whole test suite: native, native with AddressSanitizer+UBSan, native with
# ThreadSanitizer, the Windows target for x64 and x86 hosts under Wine, and the fuzz
# harnesses over their corpora.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6
presets=${ZELVO_PRESETS:-"native native-asan native-tsan windows windows-x86 native-fuzz"}
for preset in $presets; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "all test suites passed: $presets"
