#!/bin/sh
# The shipped Windows module lies where hosts look for it in its bundle,
# exports only GetPluginFactory and DllMain, and needs only KERNEL32 and the C
# run time msvcrt. Usage: check_windows_module.sh <objdump> <dll> <bundle-dir>
set -eu
objdump=$1
dll=$2
bundle=$3
status=0

case "$dll" in
  "$bundle/Contents/x86_64-win/lanterfell_trem.vst3") ;;
  *) echo "module at '$dll', not at Contents/x86_64-win/lanterfell_trem.vst3 of $bundle"; status=1 ;;
esac
[ -f "$bundle/Contents/Resources/moduleinfo.json" ] || { echo "no Contents/Resources/moduleinfo.json"; status=1; }

headers=$("$objdump" -p "$dll")
exports=$(echo "$headers" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '$1 == "[" && NF == 3 {print $3}' | sort | tr '\n' ' ')
if [ "$exports" != "DllMain GetPluginFactory " ]; then
  echo "exports: '$exports', expected 'DllMain GetPluginFactory '"; status=1
fi

dlls=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
if [ "$dlls" != "KERNEL32.DLL MSVCRT.DLL " ]; then
  echo "imported DLLs: '$dlls', expected 'KERNEL32.DLL MSVCRT.DLL '"; status=1
fi

[ $status -eq 0 ] && echo "bundle place, exports and imports as expected"
exit $status
