#!/bin/sh
# The Audio Unit's Linux test module exports its factory function alone,
# needs only the C and math libraries, and leaves open exactly the
# CoreFoundation and AudioToolbox names the macOS stubs list (which the test
# host's stand-in provides), nothing else.
# Usage: check_linux_au.sh module.so cmake/darwin
set -eu
. "$(dirname "$0")/../host/binary_checks.sh"
so="$1"
frameworks="$2/System/Library/Frameworks"
status=0
check_elf_exports "$so" "T lanterfell_trem_au_factory;" typed || status=1
check_elf_needs "$so" || status=1
listed=$(cat "$frameworks/CoreFoundation.framework/CoreFoundation.tbd" "$frameworks/AudioToolbox.framework/AudioToolbox.tbd" |
         sed -n '/symbols:/,/\]/p' | tr -s '[], ' '\n' | sed -n 's/^_\([A-Za-z]\)/\1/p' | sort -u)
open=$(nm -D --undefined-only "$so" | awk '$1 == "U" && $2 !~ /@/ { print $2 }' | sort -u)
list=$(mktemp)
trap 'rm -f "$list"' EXIT
echo "$listed" >"$list"
unlisted=$(echo "$open" | grep -v -x -F -f "$list" || true)
if [ -n "$unlisted" ]; then
  echo "open names the stubs do not list: $unlisted"
  status=1
fi
[ $status -eq 0 ] && echo "exports, dependencies and open names as expected"
exit $status
