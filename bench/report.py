#!/usr/bin/env python3
"""Turns one benchmark run (Google Benchmark JSON) and the callgrind counts into the
Markdown table of the README: medians per sample, ratios to the peer and to the bounds."""
import json
import statistics
import sys
from collections import defaultdict

LABELS = {
    "bound_memcpy": "bound: memcpy of the block",
    "bound_phase": "bound: serial phase loop (engine's floorBits)",
    "bound_phase_smoother": "bound: phase + amount smoother (engine's floorBits)",
    "bound_phase_fastpath": "bound: serial phase loop, floor only at the wrap",
    "bound_phase_smoother_fastpath": "bound: phase + smoother, floor only at the wrap",
    "tap_tremolo": "TAP Tremolo (LADSPA)",
    "engine_steady": "engine, steady",
    "engine_glide": "engine, Amount gliding",
    "engine_stereo_steady": "engine, two channels, steady (per frame)",
    "engine_stereo_glide": "engine, two channels, Amount gliding (per frame)",
    "module_steady": "module process, steady",
    "module_glide": "module process, Amount gliding after a change",
    "module_automation": "module process, automation point every block",
}
BOUND_BLOCK = 4096  # the bounds' per-sample cost once the per-call cost is spread out


def load_times(path):
    with open(path) as f:
        data = json.load(f)
    runs = defaultdict(list)
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        name, block = b["run_name"].rsplit("/", 1)
        runs[(name, int(block))].append(b["sec/sample"] * 1e9)
    return data.get("context", {}), runs


def load_instructions(path):
    ins = {}
    try:
        with open(path) as f:
            for line in f:
                name, block, samples, count = line.split()
                ins[(name, int(block))] = int(count) / int(samples)
    except FileNotFoundError:
        pass
    return ins


def fmt(v, digits=2):
    return "–" if v is None else f"{v:.{digits}f}"


def main():
    context, runs = load_times(sys.argv[1])
    ins = load_instructions(sys.argv[2]) if len(sys.argv) > 2 else {}
    med = {k: statistics.median(v) for k, v in runs.items()}
    reps = max((len(v) for v in runs.values()), default=0)

    def ratio(a, b):
        return med[a] / med[b] if a in med and b in med else None

    names = [n for n in LABELS if any(k[0] == n for k in med)]
    blocks = sorted({k[1] for k in med})
    print(f"Medians of {reps} repetitions from one run (interleaved at random), "
          f"{context.get('num_cpus', '?')} CPUs at {context.get('mhz_per_cpu', '?')} MHz, "
          f"{context.get('date', '')}.")
    print("The machine is shared and noisy: absolute times move between runs (code that is bound by "
          "throughput more than by latency can run up to twice as slow while a neighbour is busy), "
          "so compare the ratios within one run. Ratios are of times per sample: below 1 is faster. "
          f"The bound columns divide by the bound at block {BOUND_BLOCK}. "
          "Instructions per sample are callgrind counts of the same per-block work, which do not "
          "depend on the machine's load (memcpy's count depends on the copy routine that glibc picks under valgrind, "
          "which changes between 512 and 4096).")
    if "module" in context:
        print(f"\nModule: `{context['module']}`")
    print()
    print("| Entry | Block | ns/sample (median) | fastest rep | ÷ TAP, same block | ÷ phase bound "
          "| ÷ phase+smoother bound | instructions/sample |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for n in names:
        for blk in blocks:
            k = (n, blk)
            if k not in med:
                continue
            print(f"| {LABELS[n]} | {blk} | {fmt(med[k])} | {fmt(min(runs[k]))} "
                  f"| {fmt(ratio(k, ('tap_tremolo', blk)))} "
                  f"| {fmt(ratio(k, ('bound_phase', BOUND_BLOCK)))} "
                  f"| {fmt(ratio(k, ('bound_phase_smoother', BOUND_BLOCK)))} "
                  f"| {fmt(ins.get(k), 1)} |")

    print("\nAgainst the speed targets (informational, never asserted):\n")
    for who in ("engine", "module"):
        s512, t512 = (f"{who}_steady", 512), ("tap_tremolo", 512)
        if s512 in med and t512 in med:
            print(f"- {who}, steady, block 512: speed-up over TAP (TAP time ÷ {who} time) "
                  f"{med[t512] / med[s512]:.2f} (target at least 3, aim 6)")
        for blk in (512, 4096):
            g = (f"{who}_glide", blk)
            if g in med:
                parts = [f"{med[g] / med[(b, BOUND_BLOCK)]:.2f} × {lbl}"
                         for b, lbl in (("bound_phase_smoother", "phase+smoother bound"),
                                        ("bound_phase_smoother_fastpath", "its floor-at-wrap form"))
                         if (b, BOUND_BLOCK) in med]
                print(f"- {who}, Amount gliding, block {blk}: " + ", ".join(parts) + " (target within 1.15)")
        s32, s4k = (f"{who}_steady", 32), (f"{who}_steady", 4096)
        if s32 in med and s4k in med:
            print(f"- {who}, steady, block 32 against block 4096: {med[s32] / med[s4k]:.2f} "
                  "(target within 1.5)")


if __name__ == "__main__":
    main()
