#!/bin/sh
# The plug-in doing its job: builds the three formats (the VST 3 bundle with
# its factory presets, the CLAP file, the LV2 bundle) and the plugin-render
# host tool (no tests, so none of the test libraries are needed), installs
# them into the user's folders with `cmake --install build --component user`,
# and renders a demo signal through each installed format in a real host at
# Rate 4 Hz, Amount 80 %, writing the WAV files and a plot into one output
# folder and checking that the three renders are the same bytes.
# Usage: scripts/demo.sh [OUTPUT_DIR]   (LT_JOBS sets the number of build jobs)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/common.sh
out=${1:-$root/out/demo}

scripts/deps.sh demo
echo "building the three formats and plugin-render (the first build of the host library takes a few minutes)"
mkdir -p "$root/build"
log="$root/build/demo-build.log"
: >"$log"
lt_quiet "$log" cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DLT_BUILD_TESTS=OFF -DLT_BUILD_TOOLS=ON
lt_quiet "$log" cmake --build "$root/build" -j "$lt_jobs" \
  --target lanterfell_trem lanterfell_trem_stereo factory_presets lanterfell_trem_clap lanterfell_trem_lv2 lanterfell_trem_lv2_data \
    lanterfell_trem_lv2_presets plugin-render
lt_quiet "$log" cmake --install "$root/build" --component user
echo "installed: ${HOME}/.vst3/lanterfell_trem.vst3 and lanterfell_trem_stereo.vst3 with the factory presets, ${HOME}/.clap/lanterfell_trem.clap, ${HOME}/.lv2/lanterfell_trem.lv2"
LT_DEMO_VST3=$HOME/.vst3/lanterfell_trem.vst3 LT_DEMO_CLAP=$HOME/.clap/lanterfell_trem.clap LT_DEMO_LV2=$HOME/.lv2/lanterfell_trem.lv2 \
  tools/demo.sh "$root/build" "$out"
