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

# Renders the scenarios with the native build and compares them byte for byte
# with those the other platform's tests wrote into `$2/platforms-out`. Prints
# one summary line (`$3` names the platform); every differing element is listed
# in `$2/scenarios-compare.log`. The build steps' output goes to the log `$4`.
lt_compare_scenarios() {
  _lt_native=$1; _lt_other=$2; _lt_platform=$3; _lt_log=$4
  _lt_report=$_lt_other/scenarios-compare.log
  _lt_scenarios=$_lt_native/tests/platforms/lanterfell_scenarios
  lt_quiet "$_lt_log" cmake --build "$_lt_native" --target lanterfell_scenarios -j "$lt_jobs" || return 1
  lt_quiet "$_lt_log" "$_lt_scenarios" render "$_lt_native/platforms-out" || return 1
  _lt_compared=0
  "$_lt_scenarios" compare "$_lt_native/platforms-out" "$_lt_other/platforms-out" >"$_lt_report" 2>&1 || _lt_compared=1
  _lt_last_bit=$(grep -c '^LAST-BIT' "$_lt_report" || true)
  echo "render scenarios, $_lt_platform against $_lt_native: $(tail -n 1 "$_lt_report"), $_lt_last_bit with last-bit differences only (details: $_lt_report)"
  if [ "$_lt_compared" -ne 0 ]; then
    grep -E '^(DIFFERENT|MISSING|LAST-BIT)' "$_lt_report" || tail -n 20 "$_lt_report"
    return 1
  fi
}

# Wine with the private prefix `$1`, made on first use (wineboot's output in
# the log `$2`): exports WINEPREFIX and the settings every run uses, and sets
# lt_wine and lt_wineserver. The caller stops the server when done.
lt_wine_prefix() {
  lt_wine=/usr/lib/wine/wine64
  lt_wineserver=/usr/lib/wine/wineserver
  export WINEPREFIX="$1" WINEDEBUG=-all WINEARCH=win64
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$lt_wine" wineboot --init </dev/null >"$2" 2>&1 || return 1
    "$lt_wineserver" -w
  fi
}
