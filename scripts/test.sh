#!/bin/bash
# The whole test suite: native, native with AddressSanitizer+UBSan, native with
# ThreadSanitizer, the Windows target under Wine, and the fuzz harnesses over their corpus.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
presets=${ZELVO_PRESETS:-"native native-asan native-tsan windows native-fuzz"}
for preset in $presets; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "all test suites passed: $presets"
