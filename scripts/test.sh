#!/bin/sh
# The whole test suite, as CI runs it: the native build with its unit, module
# and host integration tests; the same tests under AddressSanitizer with
# UndefinedBehaviorSanitizer and under ThreadSanitizer; the Windows module under
# wine; the same for the Linux arm64 module under qemu; the macOS
# compile-and-link check, and the macOS binaries' slices run through the test
# host's Mach-O loader (x86_64 natively, arm64 under qemu); one comparison of
# every format's renders on all these platforms with the Linux x86-64 VST 3
# renders; bounded fuzzing runs; the release packages, and the Debian source
# package built and tested in a minimal Debian root; and both README commands
# in such a root, as a new user runs them. Each stage prints a few lines;
# its logs are in the build folders, and a failure shows the end of its log.
# Usage: scripts/test.sh [stage...]   stages: native asan tsan windows arm64 macos compare fuzz packages fresh
# LT_JOBS sets the number of build jobs (default: all cores).
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/common.sh
jobs=$lt_jobs
fuzz_seconds=${LT_FUZZ_SECONDS:-60}
stages=${*:-native asan tsan windows arm64 macos compare fuzz packages fresh}

scripts/deps.sh tests || exit 1

failed=""
run_stage() {
  name=$1; shift
  echo "==== $name"
  start=$(date +%s)
  if "$@"; then
    echo "==== $name passed ($(( $(date +%s) - start )) s)"
  else
    echo "==== $name FAILED ($(( $(date +%s) - start )) s)"
    failed="$failed $name"
  fi
}

# Configures and builds quietly; on failure shows the end of the log.
build() {
  dir=$1; shift
  log="$dir.log"
  { cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" && cmake --build "$dir" -j "$jobs"; } >"$log" 2>&1 ||
    { tail -n 60 "$log"; return 1; }
}

configure_and_test() {
  dir=$1; filter=$2; shift 2
  build "$dir" -DLT_BUILD_TESTS=ON "$@" &&
  lt_ctest "$dir/ctest.log" --test-dir "$dir" -j "$jobs" --timeout 600 --no-tests=error $filter
}

native() {
  configure_and_test "$root/build" "" -DLT_BUILD_TOOLS=ON && scripts/install-check.sh "$root/build" linux &&
  scripts/configure-check.sh "$root/build/configure-check"
}
asan() { CC=clang CXX=clang++ configure_and_test "$root/build-asan" "" -DLT_SANITIZE=address; }
tsan() { CC=clang CXX=clang++ configure_and_test "$root/build-tsan" "-R Concurrency|torture" -DLT_SANITIZE=thread; }
windows() {
  scripts/windows/test.sh "$root/build-windows" && scripts/install-check.sh "$root/build-windows" windows
}
arm64() { scripts/arm64/test.sh "$root/build-arm64"; }
# After native, windows, arm64 and macos, whose tests wrote the renders.
compare() {
  scripts/compare.sh "$root/build" "$root/build-windows" "$root/build-arm64" "$root/build-macos-host" \
    "$root/build-macos-host-arm64"
}
macos() {
  scripts/macos/check.sh "$root/build-macos" "$root/build/lanterfell_trem.vst3/Contents/Resources/moduleinfo.json" &&
  scripts/install-check.sh "$root/build-macos" macos &&
  scripts/macos/run.sh "$root/build-macos" "$root/build-macos-host" "$root/build-macos-host-arm64"
}
fuzz() {
  CC=clang CXX=clang++ build "$root/build-fuzz" -DLT_BUILD_FUZZ=ON -DLT_BUILD_TESTS=OFF -DLT_SANITIZE=address &&
  fuzz/run.sh "$root/build-fuzz" "$fuzz_seconds"
}
# The release packages and the install layout, checked with the native build's host tool;
# the Debian source package, built and tested in a minimal Debian root.
packages() {
  build "$root/build" -DLT_BUILD_TOOLS=ON &&
    packaging/test-packages.sh "$root/build-packages" "$root/build/bin/plugin-render" "$root/build" &&
    packaging/test-debian.sh "$root/build-debian"
}
fresh() { scripts/deps.sh fresh && scripts/fresh/run.sh "$root/build-fresh"; }

for stage in $stages; do
  case $stage in
    native|asan|tsan|windows|arm64|compare|macos|fuzz|packages|fresh) run_stage "$stage" "$stage" ;;
    *) echo "unknown stage: $stage"; failed="$failed $stage" ;;
  esac
done

if [ -n "$failed" ]; then
  echo "FAILED:$failed"
  exit 1
fi
echo "all stages passed: $stages"
