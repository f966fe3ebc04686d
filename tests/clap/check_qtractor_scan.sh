#!/bin/sh
# Qtractor's plug-in scanner loads the CLAP file as Qtractor does and prints
# one line per plug-in: CLAP|name|audio in:out|midi in:out|controls in:out|
# flags|file|index|id. Both lines must be exactly these, up to the id, which
# changes from run to run. Exit 77 (skipped) when the scanner is not installed
# (Debian's qtractor package; scripts/deps.sh tests installs it).
set -eu
file=$1
scanner=${LT_QTRACTOR_SCANNER:-/usr/lib/$(uname -m)-linux-gnu/qtractor/qtractor_plugin_scan}
if [ ! -x "$scanner" ]; then
  echo "skipped: no Qtractor scanner at $scanner"
  exit 77
fi

output=$(echo "CLAP:$file" | "$scanner" 2>/dev/null)
got=$(echo "$output" | sed 's/|[^|]*$//')
expected="CLAP|Lanterfell tremolo example|1:1|0:0|2:0|EXT,RT|$file|0
CLAP|Lanterfell tremolo example (stereo)|2:2|0:0|2:0|EXT,RT|$file|1"
if [ "$got" != "$expected" ]; then
  echo "the scanner printed:"
  echo "$output"
  echo "expected, up to the last field:"
  echo "$expected"
  exit 1
fi
echo "$output" | awk -F'|' 'NF != 9 || $9 !~ /^0x[0-9a-f]+$/ { bad = 1 } END { exit bad }' ||
  { echo "a line without 9 fields or an id: $output"; exit 1; }
echo "Qtractor's scanner lists both plug-ins"
