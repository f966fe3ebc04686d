#!/bin/sh
# Runs the fuzz targets of a fuzz build side by side for a bounded time each,
# starting from a scratch copy of the committed seed corpus (which stays as it
# is), and prints the executions of each target and their total. Builds nothing.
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
targets=${*:-fuzz_state fuzz_value_text fuzz_process fuzz_call_order fuzz_preset fuzz_lv2 fuzz_clap fuzz_au}

# One target, run in the background: its line of the report goes to
# BUILD_DIR/fuzz-TARGET.result, its status to BUILD_DIR/fuzz-TARGET.status.
run_target() {
  target=$1
  result=$build/fuzz-$target.result
  binary=$build/fuzz/$target
  if [ ! -x "$binary" ]; then
    echo "$target: not built ($binary)" >"$result"
    echo "0 1" >"$build/fuzz-$target.status"
    return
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
  if [ "$rc" -ne 0 ]; then
    { echo "$target: FINDING after $runs executions (exit $rc); input in $findings/, log $log"
      tail -n 60 "$log"; } >"$result"
  else
    echo "$target: $runs executions in $seconds s, nothing found" >"$result"
  fi
  echo "$runs $rc" >"$build/fuzz-$target.status"
}

# The targets run side by side, so the stage takes one target's time.
pids=""
for target in $targets; do
  run_target "$target" &
  pids="$pids $!"
done
trap 'kill $pids 2>/dev/null' INT TERM HUP
wait

failed=""
total=0
for target in $targets; do
  cat "$build/fuzz-$target.result"
  read -r runs rc <"$build/fuzz-$target.status"
  total=$((total + runs))
  [ "$rc" -eq 0 ] || failed="$failed $target"
done

echo "total: $total executions"
if [ -n "$failed" ]; then
  echo "fuzzing FAILED:$failed"
  exit 1
fi
