#!/bin/sh
# Runs the fuzz targets of a fuzz build for a bounded time each, starting from
# a scratch copy of the committed seed corpus (which stays as it is), and
# prints the executions of each target and their total. Builds nothing.
# Exits non-zero when a target finds anything (a sanitizer report, a broken
# invariant, a leak, a hang past 5 s, running out of memory) or is missing; the
# input that did it is kept in BUILD_DIR/fuzz-findings/TARGET/ and the end of
# the target's log is shown.
# Usage: fuzz/run.sh BUILD_DIR SECONDS_PER_TARGET [TARGET...]
set -u
if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS_PER_TARGET [TARGET...]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd) || exit 2
seconds=$2
shift 2
targets=${*:-fuzz_state fuzz_value_text fuzz_process fuzz_call_order fuzz_preset}

failed=""
total=0
for target in $targets; do
  binary=$build/fuzz/$target
  if [ ! -x "$binary" ]; then
    echo "$target: not built ($binary)"
    failed="$failed $target"
    continue
  fi
  scratch=$(mktemp -d)
  mkdir -p "$scratch/corpus"
  [ -d "$here/corpus/$target" ] && cp "$here/corpus/$target"/* "$scratch/corpus/" 2>/dev/null
  findings=$build/fuzz-findings/$target
  mkdir -p "$findings"
  log=$build/fuzz-$target.log
  "$binary" -max_total_time="$seconds" -timeout=5 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$scratch/corpus" >"$log" 2>&1
  rc=$?
  rm -rf "$scratch"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  runs=${runs:-0}
  total=$((total + runs))
  if [ "$rc" -ne 0 ]; then
    echo "$target: FINDING after $runs executions (exit $rc); input in $findings/, log $log"
    tail -n 60 "$log"
    failed="$failed $target"
  else
    echo "$target: $runs executions in $seconds s, nothing found"
  fi
done

echo "total: $total executions"
if [ -n "$failed" ]; then
  echo "fuzzing FAILED:$failed"
  exit 1
fi
