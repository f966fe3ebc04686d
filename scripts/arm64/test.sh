#!/bin/sh
# Cross-builds the Linux arm64 module and its tests with g++-aarch64-linux-gnu,
# runs every test under qemu-aarch64 and, given a native x86-64 build,
# compares the render scenarios of both byte for byte.
# Usage: test.sh [arm64-build-dir] [native-build-dir]
# The exit code is 0 when every test passed and the outputs are identical.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-arm64}
native=${2:-}
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/deps.sh" arm64

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake"
cmake --build "$build" -j "$jobs"

# The randomized runs keep their native length: under qemu the whole suite
# takes well under a minute.
status=0
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600 </dev/null || status=1

if [ -n "$native" ]; then
  echo "== render scenarios: $native (x86-64) against $build (arm64 under qemu)"
  cmake --build "$native" --target lanterfell_scenarios -j "$jobs"
  "$native/tests/platforms/lanterfell_scenarios" render "$native/platforms-out" >/dev/null || status=1
  "$native/tests/platforms/lanterfell_scenarios" compare "$native/platforms-out" "$build/platforms-out" || status=1
fi
exit $status
