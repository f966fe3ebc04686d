#!/bin/sh
# The bundle's data files pass lv2_validate, the LV2 format's own validator,
# run with the format's data that lv2-dev installs: 0 errors and no warnings.
# lv2_validate skips a file it cannot read, so each must exist first.
# Usage: validate_lv2_data.sh LV2_VALIDATE FILE...
set -u
validate=$1; shift
for file in "$@"; do
  [ -s "$file" ] || { echo "missing or empty: $file"; exit 1; }
done
report=$("$validate" "$@" 2>&1)
echo "$report" | grep -v '^Skipping file'
echo "$report" | grep -q '^Found 0 errors among' || exit 1
! echo "$report" | grep -qE '^(error|warning):'
