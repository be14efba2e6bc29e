#!/bin/sh
# The built module's file as a loader sees it, read with the toolchain's binutils: it exports
# exactly DllCanUnloadNow, DllGetClassObject, DllRegisterServer and DllUnregisterServer; on
# Windows at ordinals 1 to 4 in that order, under the library name "ZelvoWavWriter.ax", and it
# imports no DLL beyond the system's own.
# usage: check_module_file.sh native NM FILE | check_module_file.sh windows OBJDUMP FILE
set -eu
target=$1 tool=$2 file=$3
expected="DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer"
fail() { echo "check_module_file: $*" >&2; exit 1; }

if [ "$target" = native ]; then
  exports=$("$tool" -D --defined-only "$file" | awk '{ print $3 }' | sort | tr '\n' ' ' | sed 's/ $//')
  [ "$exports" = "$expected" ] || fail "exports are '$exports', not '$expected'"
  echo "exports: $exports"
  exit 0
fi

dump=$("$tool" -p "$file")
name=$(printf '%s\n' "$dump" | awk '$1 == "Name" && NF == 3 { print $3 }')
[ "$name" = "ZelvoWavWriter.ax" ] || fail "the export table names '$name'"
# "[Ordinal/Name Pointer] Table" lists "[   i] Name" with i = ordinal - 1 (base 1).
base=$(printf '%s\n' "$dump" | awk '/^Ordinal Base/ { print $3 }')
[ "$base" = 1 ] || fail "ordinal base $base"
exports=$(printf '%s\n' "$dump" | awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && /^\t\[/ { print } on && !/^\t\[/ { on = 0 }' |
          sed 's/^\t\[ *\([0-9]*\)\] \(.*\)$/\1:\2/' | tr '\n' ' ' | sed 's/ $//')
[ "$exports" = "0:DllCanUnloadNow 1:DllGetClassObject 2:DllRegisterServer 3:DllUnregisterServer" ] ||
  fail "exports by ordinal are '$exports'"
for dll in $(printf '%s\n' "$dump" | awk '/DLL Name:/ { print $3 }'); do
  case $(printf '%s' "$dll" | tr 'A-Z' 'a-z') in
    kernel32.dll|advapi32.dll|msvcrt.dll|ole32.dll|oleaut32.dll|user32.dll|gdi32.dll|shell32.dll) ;;
    *) fail "imports $dll, which is not a system DLL" ;;
  esac
done
echo "library $name, exports $exports, imports $(printf '%s\n' "$dump" | awk '/DLL Name:/ { printf "%s ", $3 }')"
