#!/bin/sh
# The LV2 binary exports lv2_descriptor only and needs only the C and math
# libraries (Linux: libc and libm, no executable stack; Windows: KERNEL32 and
# msvcrt). Usage: check_lv2_binary.sh linux FILE | windows OBJDUMP FILE
set -eu
status=0
case $1 in
  linux)
    so=$2
    exports=$(nm -D --defined-only "$so" | awk '{print $3}' | sort | tr '\n' ' ')
    [ "$exports" = "lv2_descriptor " ] || { echo "exports: '$exports', expected 'lv2_descriptor '"; status=1; }
    needed=$(readelf -d "$so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
    [ "$needed" = "libc.so.6 libm.so.6 " ] || { echo "needed libraries: '$needed', expected 'libc.so.6 libm.so.6 '"; status=1; }
    stack=$(readelf -lW "$so" | awk '$1 == "GNU_STACK" {print $7}')
    [ "$stack" = "RW" ] || { echo "GNU_STACK flags: '$stack', expected RW"; status=1; }
    ;;
  windows)
    headers=$("$2" -p "$3")
    exports=$(echo "$headers" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '$1 == "[" && NF == 3 {print $3}' | sort | tr '\n' ' ')
    [ "$exports" = "lv2_descriptor " ] || { echo "exports: '$exports', expected 'lv2_descriptor '"; status=1; }
    dlls=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
    [ "$dlls" = "KERNEL32.DLL MSVCRT.DLL " ] || { echo "imported DLLs: '$dlls', expected 'KERNEL32.DLL MSVCRT.DLL '"; status=1; }
    ;;
  *) echo "usage: $0 linux FILE | windows OBJDUMP FILE" >&2; exit 2 ;;
esac
[ $status -eq 0 ] && echo "exports and dependencies as expected"
exit $status
