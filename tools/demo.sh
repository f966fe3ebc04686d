#!/usr/bin/env bash
# Renders the demo: a generated 440 Hz tone through lanterfell_trem at Rate 4 Hz,
# Amount 80 %, with plugin-render from BUILD_DIR, once through each format (the
# VST 3 bundle, the CLAP file and the LV2 bundle: the build's own unless
# LT_DEMO_VST3, LT_DEMO_CLAP and LT_DEMO_LV2 name others); writes the WAV files,
# the plot and the state into OUTDIR, checks that the three WAV files are the
# same bytes, and prints the folder's path.
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 BUILD_DIR OUTDIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)

tool="$build/bin/plugin-render"
vst3="${LT_DEMO_VST3:-$build/lanterfell_trem.vst3}"
clap="${LT_DEMO_CLAP:-$build/lanterfell_trem.clap}"
lv2="${LT_DEMO_LV2:-$build/lanterfell_trem.lv2}"
[[ -x "$tool" ]] || { echo "$0: no $tool; configure with -DLT_BUILD_TOOLS=ON and build" >&2; exit 1; }
[[ -d "$vst3" ]] || { echo "$0: no VST 3 bundle at $vst3; build the lanterfell_trem target" >&2; exit 1; }
[[ -f "$clap" ]] || { echo "$0: no CLAP file at $clap; build the lanterfell_trem_clap target" >&2; exit 1; }
[[ -d "$lv2" ]] || { echo "$0: no LV2 bundle at $lv2; build the lanterfell_trem_lv2 target" >&2; exit 1; }

tone=(--tone --seconds 4 --sr 48000 --set Rate=4 --set Amount=80)
"$tool" render "$vst3" "${tone[@]}" \
  --out "$out/tremolo-demo.wav" --plot "$out/tremolo-demo.png" --state-out "$out/tremolo-demo.state" >&2
"$tool" render "$clap" "${tone[@]}" --out "$out/tremolo-demo-clap.wav" >&2
"$tool" render "$lv2" "${tone[@]}" --out "$out/tremolo-demo-lv2.wav" >&2

if cmp -s "$out/tremolo-demo.wav" "$out/tremolo-demo-clap.wav" && cmp -s "$out/tremolo-demo.wav" "$out/tremolo-demo-lv2.wav"; then
  echo "VST 3, CLAP and LV2: the three renders are identical, byte for byte ($(stat -c %s "$out/tremolo-demo.wav") bytes each)" >&2
else
  echo "$0: the three renders differ: $(cd "$out" && md5sum tremolo-demo.wav tremolo-demo-clap.wav tremolo-demo-lv2.wav | tr '\n' ' ')" >&2
  exit 1
fi

echo "$out"
