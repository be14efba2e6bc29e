#!/bin/sh
# The public header compiled as Visual C++ would compile it: clang in Visual C++'s mode
# (--target=*-pc-windows-msvc, -fms-extensions, -fms-compatibility, so _MSC_VER and
# __declspec(uuid) with the real __uuidof), as C99, C11, C++11, C++14 and C++17, warnings as
# errors, against the mingw-w64 toolchain's Windows headers. Those headers take a compiler
# without __GNUC__ for one that lacks GNU attributes and define __attribute__ away, which
# clang's own intrinsics need; so they are told the compiler is GNU-compatible, as clang is.
# Usage: msvc_mode.sh CLANG TARGET MINGW_INCLUDE SOURCE_DIR
set -eu
[ $# -eq 4 ] || { echo "usage: $0 CLANG TARGET MINGW_INCLUDE SOURCE_DIR" >&2; exit 2; }
clang=$1 target=$2 include=$3 source=$4
status=0
for form in "c c99" "c c11" "c++ c++11" "c++ c++14" "c++ c++17"; do
  set -- $form
  file=$source/tests/hosts/MsvcModeHost.c
  [ "$1" = c ] || file=${file}pp
  if "$clang" --target="$target" -fms-extensions -fms-compatibility -fsyntax-only -Wall -Wextra -Werror -ferror-limit=5 \
       -x "$1" -std="$2" -D__GNUC__=4 -D__GNUC_MINOR__=9 -isystem "$include" \
       -I "$source/include" "$file"; then
    echo "$2: the header compiles in Visual C++'s mode"
  else
    echo "$2: the header does not compile in Visual C++'s mode" >&2
    status=1
  fi
done
exit $status
