# Shared by the scripts (sourced): the number of build jobs and quiet steps.
# LT_JOBS overrides the job count, e.g. on a shared machine.
lt_jobs=${LT_JOBS:-$(nproc 2>/dev/null || echo 2)}

# Runs "$@" with its output appended to the log file `$1`; on failure shows
# the end of the log and returns the command's status.
lt_quiet() {
  _lt_log=$1; shift
  if "$@" >>"$_lt_log" 2>&1; then
    return 0
  else
    _lt_status=$?
    echo "failed: $* (the end of $_lt_log follows)"
    tail -n 60 "$_lt_log"
    return $_lt_status
  fi
}

# ctest with its report in the log file `$1` (further arguments go to ctest);
# prints ctest's one-line summary, and on failure the failed tests' output.
lt_ctest() {
  _lt_log=$1; shift
  if ctest --output-on-failure "$@" >"$_lt_log" 2>&1; then
    grep -E '^[0-9]+% tests passed' "$_lt_log" || tail -n 3 "$_lt_log"
    return 0
  fi
  echo "ctest failed (full report: $_lt_log):"
  tail -n 80 "$_lt_log"
  return 1
}
