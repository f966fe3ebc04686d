#!/bin/sh
# The plug-in doing its job: builds the bundle and the vst3-render host tool,
# installs the bundle into the user's VST 3 folder, and renders a demo signal
# through it in a real host at Rate 4 Hz, Amount 80 %, writing a WAV file and a
# plot of it into one output folder.
# Usage: scripts/demo.sh [OUTPUT_DIR]
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
out=${1:-$root/out/demo}
jobs=$(nproc 2>/dev/null || echo 2)

scripts/deps.sh tools
echo "building the bundle and vst3-render (the first build of the host library takes a few minutes)"
mkdir -p "$root/build"
log="$root/build/demo-build.log"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DLT_BUILD_TOOLS=ON >"$log" 2>&1 &&
  cmake --build "$root/build" -j "$jobs" --target lanterfell_trem vst3-render >>"$log" 2>&1 ||
  { tail -n 40 "$log"; exit 1; }
cmake --install "$root/build" --component user
tools/demo.sh "$root/build" "$out"
