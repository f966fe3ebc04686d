#!/bin/sh
# Cross-builds the Windows module and its tests with MinGW-w64 and runs the
# tests under wine. Usage: test.sh [build-dir] [extra cmake -D options...]
# The exit code is ctest's (0: all passed).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-windows}
[ $# -gt 0 ] && shift
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64.cmake" "$@"
cmake --build "$build"

export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# A wineserver started by a test would inherit ctest's output pipe and keep
# ctest waiting: start one persistent server here, detached from our output,
# and stop it on the way out.
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init </dev/null >"$build/wineboot.log" 2>&1
  "$wineserver" -w
fi
"$wineserver" -p </dev/null >/dev/null 2>&1

status=0
(cd "$build" && ctest --output-on-failure --timeout 120 -j"$(nproc)") </dev/null || status=$?
exit $status
