#!/bin/sh
# The shipped Windows CLAP file lies at the top of the build folder under its
# published name, exports clap_entry alone and needs only KERNEL32 and the C
# run time msvcrt. Usage: check_windows_clap.sh <objdump> <dll> <expected path>
set -eu
. "$(dirname "$0")/../host/binary_checks.sh"
status=0
[ "$2" = "$3" ] || { echo "module at '$2', not at '$3'"; status=1; }
check_pe "$1" "$2" "clap_entry "
[ $status -eq 0 ] && echo "place, exports and imports as expected"
exit $status
