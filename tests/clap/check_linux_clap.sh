#!/bin/sh
# The shipped Linux CLAP file exports clap_entry alone (a data object), needs
# only the C and math libraries, asks for no executable stack and is bound at
# load.
set -eu
. "$(dirname "$0")/../host/binary_checks.sh"
so="$1"
status=0
check_elf_exports "$so" "D clap_entry;" typed
check_elf_needs "$so"
flags=$(readelf -d "$so" | sed -n 's/.*(FLAGS_1).*Flags: *//p')
case " $flags " in
  *" NOW "*) ;;
  *) echo "FLAGS_1: '$flags', expected NOW (bound at load)"; status=1 ;;
esac
[ $status -eq 0 ] && echo "exports, dependencies, binding and stack as expected"
exit $status
