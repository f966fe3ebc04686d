#!/usr/bin/env bash
# One command for the benchmark table: builds the suite in BUILD_DIR (configuring a
# Release build there if needed), times every entry in one run, counts instructions
# per sample under callgrind and prints the Markdown table (also kept in BUILD_DIR/bench).
# Usage: bench/run.sh BUILD_DIR [extra Google Benchmark flags]
# The module's bundle comes from the build, or from LT_BUNDLE (a .vst3 directory or its .so);
# the per-format entries' binaries likewise from the build (the stereo VST 3 module, the CLAP
# file, the LV2 bundle), or from LT_STEREO_BUNDLE, LT_CLAP and LT_LV2, which the driver reads too.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  echo "usage: $0 BUILD_DIR [benchmark flags]" >&2
  exit 2
fi
build=$1
shift
repo=$(cd "$(dirname "$0")/.." && pwd)
reps=${LT_BENCH_REPETITIONS:-5}
samples=${LT_BENCH_CALLGRIND_SAMPLES:-131072}

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DLT_BUILD_BENCH=ON >/dev/null
else
  cmake -DLT_BUILD_BENCH=ON "$build" >/dev/null
fi
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
case $type in
  Release|RelWithDebInfo) ;;
  *) echo "warning: $build is a '${type:-no type}' build; timings mean little without optimisation" >&2 ;;
esac
cmake --build "$build" --target lanterfell_bench lanterfell_bench_drive -j "$(nproc)" >/dev/null

out=$build/bench
bundle_flag=()
[[ -n ${LT_BUNDLE:-} ]] && bundle_flag=("--bundle=$LT_BUNDLE")

"$out/lanterfell_bench" "${bundle_flag[@]}" \
  --benchmark_repetitions="$reps" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true \
  --benchmark_min_time=0.2 \
  --benchmark_out="$out/results.json" --benchmark_out_format=json \
  "$@" >&2

# Instruction counts: only lt_drive_measure, the timed loop of the driver, is collected.
entries=$("$out/lanterfell_bench" "${bundle_flag[@]}" --benchmark_list_tests=true 2>/dev/null)
cg=$out/callgrind
mkdir -p "$cg"
: >"$out/instructions.tsv"
if command -v valgrind >/dev/null; then
  for test in $entries; do
    name=${test%/*}
    block=${test##*/}
    file=$cg/$name.$block.out
    if valgrind --tool=callgrind --toggle-collect=lt_drive_measure --callgrind-out-file="$file" \
        "$out/lanterfell_bench_drive" "$name" "$block" "$samples" "${bundle_flag[@]}" \
        >"$cg/$name.$block.log" 2>"$cg/$name.$block.err"; then
      done_samples=$(awk 'NR==1 {print $3}' "$cg/$name.$block.log")
      total=$(sed -n 's/^totals: //p' "$file")
      echo "$name $block $done_samples $total" >>"$out/instructions.tsv"
    else
      echo "callgrind: $name/$block failed, see $cg/$name.$block.err" >&2
    fi
  done
else
  echo "valgrind not found: no instruction counts" >&2
fi

python3 "$repo/bench/report.py" "$out/results.json" "$out/instructions.tsv" | tee "$out/report.md"
