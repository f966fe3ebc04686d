#!/bin/sh
# The LV2 binary exports lv2_descriptor only and needs only the C and math
# libraries (Linux: libc and libm, no executable stack; Windows: KERNEL32 and
# msvcrt). Usage: check_lv2_binary.sh linux FILE | windows OBJDUMP FILE
set -eu
. "$(dirname "$0")/../host/binary_checks.sh"
status=0
case $1 in
  linux) check_elf_exports "$2" "lv2_descriptor "; check_elf_needs "$2" ;;
  windows) check_pe "$2" "$3" "lv2_descriptor " ;;
  *) echo "usage: $0 linux FILE | windows OBJDUMP FILE" >&2; exit 2 ;;
esac
[ $status -eq 0 ] && echo "exports and dependencies as expected"
exit $status
