#!/bin/sh
# Runs the macOS build's binaries (both slices of both VST 3 modules, the CLAP
# bundle, the LV2 dylib and the Audio Unit) through the test host's Mach-O
# loader: the x86_64 slices natively, in a host build under AddressSanitizer
# and UndefinedBehaviorSanitizer, and the arm64 slices in an aarch64 host build
# under qemu-aarch64 (the arm64 stage's toolchain). Each host build runs the
# loader's tests, the module, CLAP, LV2, AU and platform tests as copies that
# open the macOS files, and the render scenarios of every format, which it
# writes to <host build>/platforms-out-macos-<cpu> for the comparison stage.
# Usage: run.sh MACOS_BUILD X86_64_HOST_BUILD ARM64_HOST_BUILD
# Prints one line per slice; the logs are in the host build folders.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/common.sh"
[ $# -eq 3 ] || { echo "usage: $0 MACOS_BUILD X86_64_HOST_BUILD ARM64_HOST_BUILD" >&2; exit 2; }
macos=$(cd "$1" && pwd)
status=0

"$root/scripts/deps.sh" arm64

# One host build: configure, build the macOS test programs, run them.
run_slice() { # $1 = folder, $2 = what, then configure arguments
  dir=$1; what=$2; shift 2
  mkdir -p "$dir"
  log=$dir/build.log
  : >"$log"
  lt_quiet "$log" cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DLT_BUILD_TESTS=ON \
    -DLT_MACOS_BUILD="$macos" "$@" || return 1
  lt_quiet "$log" cmake --build "$dir" -j "$lt_jobs" --target lanterfell_macos_tests || return 1
  printf '%s: ' "$what"
  lt_ctest "$dir/ctest.log" --test-dir "$dir" -L macos -j "$lt_jobs" --timeout 600 --no-tests=error </dev/null
}

CC=clang CXX=clang++ run_slice "$2" "macOS x86_64 slices through the Mach-O loader (ASan, UBSan)" \
  -DLT_SANITIZE=address || status=1
run_slice "$3" "macOS arm64 slices through the Mach-O loader under qemu-aarch64" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/aarch64-linux-gnu.cmake" || status=1
exit $status
