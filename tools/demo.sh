#!/usr/bin/env bash
# Renders the demo: a generated 440 Hz tone through lanterfell_trem at Rate 4 Hz,
# Amount 80 %, with vst3-render from BUILD_DIR; writes the WAV and its plot into
# OUTDIR and prints the folder's path.
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 BUILD_DIR OUTDIR" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)

tool="$build/bin/vst3-render"
bundle="${LT_DEMO_BUNDLE:-$build/lanterfell_trem.vst3}"
[[ -x "$tool" ]] || { echo "$0: no $tool; configure with -DLT_BUILD_TOOLS=ON and build" >&2; exit 1; }
[[ -d "$bundle" ]] || { echo "$0: no bundle at $bundle; build the lanterfell_trem target" >&2; exit 1; }

"$tool" render "$bundle" --tone --seconds 4 --sr 48000 \
  --set Rate=4 --set Amount=80 \
  --out "$out/tremolo-demo.wav" --plot "$out/tremolo-demo.png" --state-out "$out/tremolo-demo.state" >&2

echo "$out"
