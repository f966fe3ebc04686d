#!/bin/sh
# The shipped Windows CLAP file lies at the top of the build folder under its
# published name, exports clap_entry alone and needs only KERNEL32 and the C
# run time msvcrt. Usage: check_windows_clap.sh <objdump> <dll> <expected path>
set -eu
objdump=$1
dll=$2
expected=$3
status=0

[ "$dll" = "$expected" ] || { echo "module at '$dll', not at '$expected'"; status=1; }

headers=$("$objdump" -p "$dll")
exports=$(echo "$headers" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '$1 == "[" && NF == 3 {print $3}' | sort | tr '\n' ' ')
if [ "$exports" != "clap_entry " ]; then
  echo "exports: '$exports', expected 'clap_entry '"; status=1
fi

dlls=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
if [ "$dlls" != "KERNEL32.DLL MSVCRT.DLL " ]; then
  echo "imported DLLs: '$dlls', expected 'KERNEL32.DLL MSVCRT.DLL '"; status=1
fi

[ $status -eq 0 ] && echo "place, exports and imports as expected"
exit $status
