#!/bin/sh
# The comparison stage: the render scenarios of every format, mono and stereo
# (the VST 3 module, the CLAP plug-ins, the LV2 plug-ins, the Audio Unit where a
# build has it: not Windows), as the Linux x86-64
# build renders them here and as the Windows build (under wine) and the Linux
# arm64 build (under qemu) rendered them in their own stages' tests, and as
# the macOS build's slices rendered them through the Mach-O loader in the
# macos stage (x86_64 natively, arm64 under qemu), held byte for byte to the
# Linux x86-64 VST 3 renders. Each platform's own formats
# agree with its VST 3 renders in its tests already; this stage ties all of
# them to one reference, and compares the other outputs (each format's own
# scenarios, the plain-value sweeps) between the platforms.
# Usage: scripts/compare.sh NATIVE_BUILD OTHER_BUILD...   (run after the windows, arm64 and macos stages)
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
  # A host build of the macOS binaries (LT_MACOS_BUILD) holds the renders of
  # the slice for its CPU, run through the Mach-O loader.
  macos=$(sed -n 's/^LT_MACOS_BUILD:[A-Z]*=//p' "$dir/CMakeCache.txt" 2>/dev/null)
  case $macos:$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$dir/CMakeCache.txt" 2>/dev/null) in
    ?*:*aarch64*) name="macOS arm64 (loader, qemu)"; renders=$dir/platforms-out-macos-aarch64 ;;
    ?*:*) name="macOS x86_64 (loader)"; renders=$dir/platforms-out-macos-x86_64 ;;
    :*mingw*) name="Windows (wine)"; renders=$dir/platforms-out ;;
    :*aarch64*) name="Linux arm64 (qemu)"; renders=$dir/platforms-out ;;
    *) name=$(basename "$dir"); renders=$dir/platforms-out ;;
  esac
  platforms="$platforms, $name"
  check "$name" "$renders"
done
# The check can fail: the first macOS renders, one sample's last bit flipped
# in a VST 3 and in a CLAP render, must be reported as different.
tampered_ok=""
for other in "$@"; do
  source=""
  for candidate in "$other"/platforms-out-macos-*; do
    [ -d "$candidate" ] && { source=$candidate; break; }
  done
  [ -n "$source" ] || continue
  tampered=$native/scenarios-tampered
  rm -rf "$tampered"
  cp -r "$source" "$tampered"
  for file in at-block-starts-44100.f32 formats-steady-44100.clap-mono.f32; do
    python3 -c 'import sys; f = open(sys.argv[1], "r+b"); f.seek(4000); b = f.read(1); f.seek(4000); f.write(bytes([b[0] ^ 1]))' \
      "$tampered/$file"
  done
  echo "==== a tampered copy of $source (must differ)" >>"$report"
  "$scenarios" compare "$reference" "$tampered" >"$tampered.log" 2>&1 && status=1
  "$scenarios" compare-formats "$reference" "$tampered" >>"$tampered.log" 2>&1 && status=1
  cat "$tampered.log" >>"$report"
  if grep -q '^DIFFERENT at-block-starts-44100.f32: 1 of' "$tampered.log" &&
     grep -q '^DIFFERENT formats-steady-44100.clap-mono.f32' "$tampered.log"; then
    tampered_ok="; a render with one flipped bit is reported"
  else
    echo "FAILED: a tampered macOS render was not reported as different (see $report)"
    status=1
  fi
  rm -rf "$tampered" "$tampered.log"
  break
done
last_bit=$(grep -c '^LAST-BIT' "$report" || true)
echo "render scenarios of VST 3, CLAP, LV2 and the Audio Unit (mono, stereo) on $platforms: $formats_ok format renders identical to the Linux x86-64 VST 3 renders, $formats_failing failing$others; $last_bit with last-bit differences only$tampered_ok (report: $report)"
if [ "$status" -ne 0 ]; then
  grep -E '^(DIFFERENT|MISSING)' "$report" | head -n 20
fi
exit $status
