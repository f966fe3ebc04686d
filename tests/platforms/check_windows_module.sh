#!/bin/sh
# The shipped Windows module lies where hosts look for it in its bundle,
# exports only GetPluginFactory and DllMain, and needs only KERNEL32 and the C
# run time msvcrt. Usage: check_windows_module.sh <objdump> <dll> <bundle-dir>
set -eu
. "$(dirname "$0")/../host/binary_checks.sh"
objdump=$1
dll=$2
bundle=$3
status=0

# The library is named as its bundle folder is.
name=$(basename "$bundle" .vst3)
case "$dll" in
  "$bundle/Contents/x86_64-win/$name.vst3") ;;
  *) echo "module at '$dll', not at Contents/x86_64-win/$name.vst3 of $bundle"; status=1 ;;
esac
[ -f "$bundle/Contents/Resources/moduleinfo.json" ] || { echo "no Contents/Resources/moduleinfo.json"; status=1; }
check_pe "$objdump" "$dll" "DllMain GetPluginFactory "

[ $status -eq 0 ] && echo "bundle place, exports and imports as expected"
exit $status
