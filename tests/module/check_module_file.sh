#!/bin/sh
# The built module's file as a loader sees it, read with the toolchain's binutils: it exports
# exactly DllCanUnloadNow, DllGetClassObject, DllRegisterServer and DllUnregisterServer; on
# Windows at ordinals 1 to 4 in that order under those plain names, under the library name
# "ZelvoWavWriter.ax", in an image of the target's architecture, and it imports no DLL beyond
# the system's own. On x86 each export is also the __stdcall function of its signature: the
# symbol at its address carries the decoration of its argument bytes (DllGetClassObject@12).
# usage: check_module_file.sh native NM FILE | check_module_file.sh windows-x64 OBJDUMP FILE
#        | check_module_file.sh windows-x86 OBJDUMP FILE NM
set -eu
target=$1 tool=$2 file=$3 nm=${4:-}
expected="DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer"
fail() { echo "check_module_file: $*" >&2; exit 1; }

if [ "$target" = native ]; then
  exports=$("$tool" -D --defined-only "$file" | awk '{ print $3 }' | sort | tr '\n' ' ' | sed 's/ $//')
  [ "$exports" = "$expected" ] || fail "exports are '$exports', not '$expected'"
  echo "exports: $exports"
  exit 0
fi

dump=$("$tool" -p "$file")
magic=$(printf '%s\n' "$dump" | awk '$1 == "Magic" { print $2 }')
case $target in
  windows-x64) [ "$magic" = 020b ] || fail "image magic $magic, not 020b (PE32+, x64)" ;;
  windows-x86) [ "$magic" = 010b ] || fail "image magic $magic, not 010b (PE32, x86)" ;;
  *) fail "unknown target $target" ;;
esac
name=$(printf '%s\n' "$dump" | awk '$1 == "Name" && NF == 3 { print $3 }')
[ "$name" = "ZelvoWavWriter.ax" ] || fail "the export table names '$name'"
# "[Ordinal/Name Pointer] Table" lists "[   i] Name" with i = ordinal - 1 (base 1).
base=$(printf '%s\n' "$dump" | awk '/^Ordinal Base/ { print $3 }')
[ "$base" = 1 ] || fail "ordinal base $base"
exports=$(printf '%s\n' "$dump" | awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next } on && /^\t\[/ { print } on && !/^\t\[/ { on = 0 }' |
          sed 's/^\t\[ *\([0-9]*\)\] \(.*\)$/\1:\2/' | tr '\n' ' ' | sed 's/ $//')
[ "$exports" = "0:DllCanUnloadNow 1:DllGetClassObject 2:DllRegisterServer 3:DllUnregisterServer" ] ||
  fail "exports by ordinal are '$exports'"
if [ "$target" = windows-x86 ]; then
  # Export RVA + image base = the address of the decorated __stdcall symbol.
  base_address=$(printf '%s\n' "$dump" | awk '$1 == "ImageBase" { print $2 }')
  rvas=$(printf '%s\n' "$dump" | awk '/^Export Address Table -- Ordinal Base/ { on = 1; next }
                                      on && /Export RVA/ { print $(NF - 2) } on && !/Export RVA/ { on = 0 }')
  symbols=$("$nm" --defined-only "$file")
  set -- DllCanUnloadNow@0 DllGetClassObject@12 DllRegisterServer@0 DllUnregisterServer@0
  for rva in $rvas; do
    [ $# -gt 0 ] || fail "more exports than entry points"
    address=$(printf '%08x' $((0x$base_address + 0x$rva)))
    printf '%s\n' "$symbols" | grep -qx "$address T _$1" ||
      fail "the export at RVA $rva is not the __stdcall _$1"
    shift
  done
  [ $# -eq 0 ] || fail "missing exports for $*"
fi
for dll in $(printf '%s\n' "$dump" | awk '/DLL Name:/ { print $3 }'); do
  case $(printf '%s' "$dll" | tr 'A-Z' 'a-z') in
    kernel32.dll|advapi32.dll|msvcrt.dll|ole32.dll|oleaut32.dll|rpcrt4.dll|user32.dll|gdi32.dll|shell32.dll) ;;
    *) fail "imports $dll, which is not a system DLL" ;;
  esac
done
echo "$magic library $name, exports $exports, imports $(printf '%s\n' "$dump" | awk '/DLL Name:/ { printf "%s ", $3 }')"
