#!/bin/sh
# Installs the Debian packages that jobs need, when they are missing.
# Usage: scripts/deps.sh JOB...   jobs: build demo tests bench packages arm64 fresh all
#   build  the bundle alone: cmake -S . -B build -DLT_BUILD_TESTS=OFF
#   demo   scripts/demo.sh: the three formats and plugin-render (JUCE, lilv), no test libraries
#   tests  scripts/test.sh: every stage's configure, build and run
#   bench  bench/run.sh: the benchmarks, beside the default test configuration
#   packages  the packages stage: the .deb (debhelper; built again in a minimal Debian root made
#             with debootstrap), CPack's .tar.gz, Windows .zip and installer (NSIS), lintian, wine
#   arm64  the arm64 stage and the macos stage's arm64 slices: the cross compiler and qemu
#   fresh  the fresh stage of scripts/test.sh: a minimal Debian root to run in
# apt's output goes to build-deps.log in the source tree; the terminal gets
# its progress in a few lines, and the end of the log when it fails.
set -eu
cd "$(dirname "$0")/.."

# The LV2 bundle is built from the format's own C headers (lv2-dev, nothing linked).
build="cmake g++ make lv2-dev"
# What a default configure (LT_BUILD_TESTS on) looks for.
test_libs="googletest libgtest-dev nlohmann-json3-dev"
demo="$build juce-modules-source liblilv-dev fonts-dejavu-core"
tests="$demo $test_libs valgrind binutils clang lld llvm libc++-14-dev libclang-rt-14-dev
       g++-mingw-w64-x86-64-posix wine64
       sordi lilv-utils liblilv-dev lv2file qtractor"
bench="$build $test_libs libbenchmark-dev ladspa-sdk tap-plugins valgrind python3"
packages="dpkg-dev debhelper debootstrap lintian file unzip zip nsis python3 lilv-utils g++-mingw-w64-x86-64-posix wine64 clang lld llvm libc++-14-dev"
arm64="g++-aarch64-linux-gnu libc6-dev-arm64-cross binutils-aarch64-linux-gnu qemu-user googletest nlohmann-json3-dev"
fresh="debootstrap git"

[ $# -gt 0 ] || set -- all
want=""
for job in "$@"; do
  case $job in
    build) want="$want $build" ;;
    demo|tools) want="$want $demo" ;;
    tests) want="$want $tests $packages" ;;
    bench) want="$want $bench" ;;
    packages) want="$want $build $packages" ;;
    arm64) want="$want $build $arm64" ;;
    fresh) want="$want $fresh" ;;
    all) want="$want $tests $bench $packages $arm64 $fresh" ;;
    *) echo "usage: $0 build|demo|tests|bench|packages|arm64|fresh|all..." >&2; exit 2 ;;
  esac
done

missing=""
for p in $want; do
  case " $missing " in *" $p "*) continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages:$missing (run as root, or install them with apt-get)" >&2
  exit 1
fi
log=$(pwd)/build-deps.log
echo "installing:$missing"
echo "  (apt's full output: $log)"
export DEBIAN_FRONTEND=noninteractive

# Condenses apt's output: the size, then each phase halfway and at its end.
progress() {
  awk '
    function step(n, what) {
      if (total && n * 2 >= (done[what] + 1) * total) { print "  " what " " n " of " total; done[what]++; fflush() }
    }
    /^[0-9]+ upgraded, [0-9]+ newly installed/ { total = $1 + $3; print "  " $0; fflush() }
    /^Need to get/ { print "  " $0; fflush() }
    /^Get:/ { step(++got, "downloaded") }
    /^Setting up / { step(++set, "set up") }
    /^(E|W): / { print "  " $0; fflush() }'
}

status=0
{ apt-get update -o DPkg::Lock::Timeout=300 2>&1 || echo "E: apt-get update failed"; } >"$log"
grep -q '^E: apt-get update failed' "$log" && status=1
if [ "$status" -eq 0 ]; then
  # The status of apt-get, not of the filter, decides.
  { apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 $missing 2>&1; echo "apt-exit $?"; } |
    tee -a "$log" | progress
  grep -q '^apt-exit 0$' "$log" || status=1
fi
if [ "$status" -ne 0 ]; then
  echo "package installation failed; the end of $log:" >&2
  tail -n 30 "$log" >&2
  exit 1
fi
