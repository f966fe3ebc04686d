#!/bin/sh
# Installs the Debian packages a job needs, when they are missing.
# Usage: scripts/deps.sh build|tools|tests|bench|packages|arm64|all
set -eu

build="cmake g++ make"
tools="juce-modules-source fonts-dejavu-core libgtest-dev"
tests="googletest libgtest-dev valgrind binutils clang lld llvm libc++-14-dev libclang-rt-14-dev
       g++-mingw-w64-x86-64-posix wine64 nlohmann-json3-dev"
packages="dpkg-dev lintian file unzip g++-mingw-w64-x86-64-posix"
bench="libbenchmark-dev ladspa-sdk tap-plugins valgrind python3"
arm64="g++-aarch64-linux-gnu libc6-dev-arm64-cross binutils-aarch64-linux-gnu qemu-user googletest nlohmann-json3-dev"

case "${1:-all}" in
  build) want="$build" ;;
  tools) want="$build $tools" ;;
  tests) want="$build $tools $tests $packages" ;;
  bench) want="$build $bench" ;;
  packages) want="$build $packages" ;;
  arm64) want="$build $arm64" ;;
  all) want="$build $tools $tests $bench $packages $arm64" ;;
  *) echo "usage: $0 build|tools|tests|bench|packages|arm64|all" >&2; exit 2 ;;
esac

missing=""
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages:$missing (run as root, or install them with apt-get)" >&2
  exit 1
fi
echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends $missing >/dev/null
