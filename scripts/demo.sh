#!/bin/sh
# The plug-in doing its job: builds the bundle, its factory presets and the
# vst3-render host tool (no tests, so none of the test libraries are needed),
# installs bundle and presets into the user's VST 3 folders with
# `cmake --install build --component user`,
# and renders a demo signal through it in a real host at Rate 4 Hz, Amount
# 80 %, writing a WAV file and a plot of it into one output folder.
# Usage: scripts/demo.sh [OUTPUT_DIR]   (LT_JOBS sets the number of build jobs)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/common.sh
out=${1:-$root/out/demo}

scripts/deps.sh demo
echo "building the bundle and vst3-render (the first build of the host library takes a few minutes)"
mkdir -p "$root/build"
log="$root/build/demo-build.log"
: >"$log"
lt_quiet "$log" cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DLT_BUILD_TESTS=OFF -DLT_BUILD_TOOLS=ON
lt_quiet "$log" cmake --build "$root/build" -j "$lt_jobs" --target lanterfell_trem factory_presets vst3-render
lt_quiet "$log" cmake --install "$root/build" --component user
echo "installed into ${HOME}/.vst3: lanterfell_trem.vst3, and the factory presets in presets/"
tools/demo.sh "$root/build" "$out"
