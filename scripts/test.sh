#!/bin/bash
# The whole test suite: native, native with AddressSanitizer+UBSan, native with
# ThreadSanitizer, the Windows target for x64 and x86 hosts under Wine, and the fuzz
# harnesses over their corpora. Every preset is built and tested, whatever an earlier one
# gave; the end lists each preset's result, with the tests that failed or timed out, and the
# exit status is 0 only when every preset passed.
set -u
cd "$(dirname "$0")/.."
root=$PWD
presets=${ZELVO_PRESETS:-"native native-asan native-tsan windows windows-x86 native-fuzz"}
# What each preset's suite needs: the windows presets the cross toolchain and Wine, the fuzz
# preset clang with libFuzzer besides the native suite's, the others the native one; every
# preset compiles through ccache.
groups=(ccache)
for preset in $presets; do
  case $preset in
    windows | windows-x86) groups+=("$preset") ;;
    native-fuzz) groups+=(native fuzz) ;;
    *) groups+=(native) ;;
  esac
done
scripts/install-deps.sh "${groups[@]}" || exit 1
jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6

# One compiler cache for every build of this tree, wherever it is cloned: paths inside the
# tree are hashed relative to it.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# The x86 suite needs an x64 build of the same tree beside it (both modules registered side by
# side, the zip of both architectures): the windows preset's build, when this run makes it.
peer=()
case " $presets " in
  *" windows "*) peer=("-DZELVO_X64_PEER_BUILD=$root/build/windows") ;;
esac

declare -A result
failed=0
for preset in $presets; do
  echo "=== $preset"
  log=build/$preset.test-log
  mkdir -p build
  options=("${launcher[@]}")
  [ "$preset" != windows-x86 ] || options+=("${peer[@]}")
  if ! cmake --preset "$preset" "${options[@]}" >/dev/null; then
    result[$preset]="FAILED to configure"
  elif ! cmake --build --preset "$preset" -j "$jobs"; then
    result[$preset]="FAILED to build"
  elif ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$log"; [ "${PIPESTATUS[0]}" -eq 0 ]; then
    result[$preset]="passed"
  else
    # ctest lists what failed after "The following tests FAILED:", a hang as "(Timeout)".
    tests=$(sed -n '/^The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]* - \(.*\)$/\1/p' |
            paste -sd ',' | sed 's/,/, /g')
    result[$preset]="FAILED: ${tests:-see the log above}"
  fi
  [ "${result[$preset]}" = passed ] || failed=1
done

echo "=== results"
for preset in $presets; do
  printf '%-12s %s\n' "$preset" "${result[$preset]}"
done
if [ $failed -ne 0 ]; then
  echo "some test suites failed"
  exit 1
fi
echo "all test suites passed: $presets"
