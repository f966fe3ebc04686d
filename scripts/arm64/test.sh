#!/bin/sh
# Cross-builds the Linux arm64 module and its tests with g++-aarch64-linux-gnu,
# runs every test under qemu-aarch64 and, given a native x86-64 build,
# compares the render scenarios of both byte for byte.
# Usage: test.sh [arm64-build-dir] [native-build-dir]
# The exit code is 0 when every test passed and the outputs are identical.
# It prints a few lines; the logs are in the build folder.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/common.sh"
build=${1:-$root/build-arm64}
native=${2:-}
mkdir -p "$build"
build=$(cd "$build" && pwd)
[ -z "$native" ] || native=$(cd "$native" && pwd)
jobs=$lt_jobs

"$root/scripts/deps.sh" arm64

log=$build/build.log
: >"$log"
lt_quiet "$log" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake"
lt_quiet "$log" cmake --build "$build" -j "$jobs"

# The randomized runs keep their native length: under qemu the whole suite
# takes well under a minute.
status=0
printf 'under qemu-aarch64: '
lt_ctest "$build/ctest.log" --test-dir "$build" -j "$jobs" --timeout 600 --no-tests=error </dev/null || status=1

if [ -n "$native" ]; then
  lt_compare_scenarios "$native" "$build" arm64 "$log" || status=1
fi
exit $status
