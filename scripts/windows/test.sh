#!/bin/sh
# Cross-builds the Windows module and its tests with MinGW-w64, runs the tests
# under wine and, given a native build, compares the render scenarios of both
# platforms byte for byte. Usage: test.sh [windows-build-dir] [native-build-dir]
# The exit code is 0 when every test passed and the outputs are identical.
# It prints a few lines; the logs are in the build folder.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/common.sh"
build=${1:-$root/build-windows}
native=${2:-}
# Absolute paths: wine insists on them for its prefix.
mkdir -p "$build"
build=$(cd "$build" && pwd)
[ -z "$native" ] || native=$(cd "$native" && pwd)
jobs=$lt_jobs

log=$build/build.log
: >"$log"
lt_quiet "$log" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64.cmake"
lt_quiet "$log" cmake --build "$build" -j "$jobs"

# Wine's server and its service processes outlive the program that started
# them and keep its output pipe open, which makes ctest wait for them. Start a
# persistent server and the services here, detached from every pipe, and stop
# them on the way out.
trap '"$lt_wineserver" -k >/dev/null 2>&1 || true' EXIT
lt_wine_prefix "$build/wine" "$build/wineboot.log"
"$lt_wineserver" -p </dev/null >/dev/null 2>&1
"$lt_wine" wineboot </dev/null >/dev/null 2>&1

status=0
printf 'under wine: '
lt_ctest "$build/ctest.log" --test-dir "$build" -j "$jobs" --timeout 300 </dev/null || status=1

if [ -n "$native" ]; then
  lt_compare_scenarios "$native" "$build" Windows "$log" || status=1
fi
exit $status
