#!/bin/sh
# The comparison stage: the render scenarios of every format, mono and stereo
# (the VST 3 module, the CLAP plug-ins, the LV2 plug-ins, the Audio Unit where a
# build has it: not Windows), as the Linux x86-64
# build renders them here and as the Windows build (under wine) and the Linux
# arm64 build (under qemu) rendered them in their own stages' tests, held byte
# for byte to the Linux x86-64 VST 3 renders. Each platform's own formats
# agree with its VST 3 renders in its tests already; this stage ties all of
# them to one reference, and compares the other outputs (each format's own
# scenarios, the plain-value sweeps) between the platforms.
# Usage: scripts/compare.sh NATIVE_BUILD OTHER_BUILD...   (run after the windows and arm64 stages)
# Prints one summary line; the report is NATIVE_BUILD/scenarios-compare.log.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/common.sh"
[ $# -ge 1 ] || { echo "usage: $0 NATIVE_BUILD OTHER_BUILD..." >&2; exit 2; }
native=$(cd "$1" && pwd)
shift
report=$native/scenarios-compare.log
log=$native/scenarios-compare-build.log
: >"$report"
: >"$log"
scenarios=$native/tests/platforms/lanterfell_scenarios
reference=$native/platforms-out
lt_quiet "$log" cmake --build "$native" --target lanterfell_scenarios -j "$lt_jobs" || exit 1
lt_quiet "$log" "$scenarios" render "$reference" || exit 1

status=0
formats_ok=0
formats_failing=0
platforms="Linux x86-64"
others=""
# One platform's folder: its formats against the reference's VST 3 renders,
# then (for another platform) every output against the reference's.
check() { # $1 = name, $2 = folder of renders
  echo "==== $1: every format against the Linux x86-64 VST 3 renders" >>"$report"
  if [ ! -f "$2/manifest.txt" ]; then
    echo "MISSING $2: no renders (run its stage first)" >>"$report"
    formats_failing=$((formats_failing + 1)); status=1
    return
  fi
  "$scenarios" compare-formats "$reference" "$2" >>"$report" 2>&1 || status=1
  line=$(tail -n 1 "$report")
  formats_ok=$((formats_ok + ${line%% renders identical*}))
  rest=${line##*, }
  formats_failing=$((formats_failing + ${rest%% failing}))
  [ "$2" = "$reference" ] && return
  echo "==== $1: every output against Linux x86-64" >>"$report"
  "$scenarios" compare "$reference" "$2" >>"$report" 2>&1 || status=1
  others="$others; $1 $(tail -n 1 "$report")"
}
check "Linux x86-64" "$reference"
for other in "$@"; do
  dir=$(cd "$other" 2>/dev/null && pwd || echo "$other")
  case $(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$dir/CMakeCache.txt" 2>/dev/null) in
    *mingw*) name="Windows (wine)" ;;
    *aarch64*) name="Linux arm64 (qemu)" ;;
    *) name=$(basename "$dir") ;;
  esac
  platforms="$platforms, $name"
  check "$name" "$dir/platforms-out"
done
last_bit=$(grep -c '^LAST-BIT' "$report" || true)
echo "render scenarios of VST 3, CLAP, LV2 and the Audio Unit (mono, stereo) on $platforms: $formats_ok format renders identical to the Linux x86-64 VST 3 renders, $formats_failing failing$others; $last_bit with last-bit differences only (report: $report)"
if [ "$status" -ne 0 ]; then
  grep -E '^(DIFFERENT|MISSING)' "$report" | head -n 20
fi
exit $status
