#!/bin/sh
# Makes the release packages: a Release build of the module without tests or
# tools and its .tar.gz (CPack); the .deb, built by dpkg-buildpackage from the
# Debian source package of this tree (debian/, packaging/debian-source.sh),
# without its tests; the MinGW-w64 cross build of the
# Windows module with the same factory presets, its .zip and its installer
# (NSIS, -setup.exe); and the
# universal macOS build (clang and ld64.lld, as the macOS check builds it) with
# the same presets, and its .zip. The packages end up in BUILD_ROOT/packages/
# (default: build-packages/ in the source tree). LT_JOBS sets the build jobs.
# Usage: packaging/make-packages.sh [BUILD_ROOT]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-packages}
mkdir -p "$out"
out=$(cd "$out" && pwd)
. "$root/scripts/common.sh"
jobs=$lt_jobs
"$root/scripts/deps.sh" packages

linux=$out/linux
windows=$out/windows
macos=$out/macos
cmake -S "$root" -B "$linux" -DCMAKE_BUILD_TYPE=Release -DLT_BUILD_TESTS=OFF -DLT_BUILD_TOOLS=OFF
cmake --build "$linux" -j "$jobs"
(cd "$linux" && cpack)

debian=$out/debian
debian_source=$("$root/packaging/debian-source.sh" "$debian")
(cd "$debian_source" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc -b -Pnocheck)

# The cross build cannot run its module, so it takes the native build's presets.
cmake -S "$root" -B "$windows" -DCMAKE_BUILD_TYPE=Release -DLT_BUILD_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64.cmake" -DLT_PRESETS_FROM="$linux/presets"
cmake --build "$windows" -j "$jobs"
(cd "$windows" && cpack)

(unset LIBRARY_PATH
 cmake -S "$root" -B "$macos" -DCMAKE_BUILD_TYPE=Release -DLT_BUILD_TESTS=OFF \
   -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/darwin-check.cmake" -DLT_PRESETS_FROM="$linux/presets"
 cmake --build "$macos" -j "$jobs")
(cd "$macos" && cpack)

rm -rf "$out/packages"
mkdir -p "$out/packages"
cp "$linux"/packages/*.tar.gz "$debian"/lanterfell-trem_*.deb "$windows"/packages/*.zip "$windows"/packages/*-setup.exe \
  "$macos"/packages/*.zip "$out/packages/"
echo "packages in $out/packages:"
ls -l "$out/packages"
