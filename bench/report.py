#!/usr/bin/env python3
"""Turns one benchmark run (Google Benchmark JSON) and the callgrind counts into the
Markdown table of the README: medians per sample, ratios to the peer and to the bounds."""
import json
import statistics
import sys
from collections import defaultdict

LABELS = {
    "bound_memcpy": "bound: memcpy of the block",
    "bound_framing": "bound: FP mode framing around a memcpy of the block",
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
    "macos_module_steady": "macOS module's x86_64 slice (Mach-O loader), steady",
    "vst3_stereo_steady": "VST 3 stereo module, steady (per frame)",
    "vst3_stereo_glide": "VST 3 stereo module, Amount gliding (per frame)",
    "clap_steady": "CLAP mono, steady",
    "clap_glide": "CLAP mono, Amount gliding",
    "clap_stereo_steady": "CLAP stereo, steady (per frame)",
    "clap_stereo_glide": "CLAP stereo, Amount gliding (per frame)",
    "lv2_steady": "LV2 mono, steady",
    "lv2_glide": "LV2 mono, Amount gliding",
    "lv2_stereo_steady": "LV2 stereo, steady (per frame)",
    "lv2_stereo_glide": "LV2 stereo, Amount gliding (per frame)",
    "au_steady": "AU mono, steady (Linux test module)",
    "au_glide": "AU mono, Amount gliding (Linux test module)",
    "au_stereo_steady": "AU stereo, steady (per frame, Linux test module)",
    "au_stereo_glide": "AU stereo, Amount gliding (per frame, Linux test module)",
}
# The per-format entries by (format, channels, mode); the VST 3 module's mono ones are
# the module entries.
FORMATS = ("VST 3", "CLAP", "LV2", "AU")
FORMAT_PREFIX = {"VST 3": "vst3", "CLAP": "clap", "LV2": "lv2", "AU": "au"}
FORMAT_BLOCKS = (32, 512, 4096)


def format_entry(fmt, channels, mode):
    if fmt == "VST 3" and channels == 1:
        return f"module_{mode}"
    return f"{FORMAT_PREFIX[fmt]}{'_stereo' if channels == 2 else ''}_{mode}"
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
    for key, what in (("module", "Module"), ("stereo module", "Stereo module"),
                      ("clap", "CLAP file"), ("lv2", "LV2 library"), ("au", "AU test module"),
                      ("macos module", "macOS module")):
        if key in context:
            print(f"\n{what}: `{context[key]}`")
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

    per_format(med, ins)


def per_format(med, ins):
    def t(name, blk):
        return med.get((name, blk))

    def i(name, blk):
        return ins.get((name, blk))

    print("\n### Per format\n")
    print("Each format's binary as a host drives it: the real process or run call with its parameter "
          "handling and floating-point mode framing. Stereo is counted per frame (two samples, the same "
          "input on both channels); the VST 3 rows are the mono module and the stereo module, "
          "two bundles. Gliding: an Amount change every 4096 samples (a queue point at offset 0 for "
          "VST 3, a parameter event at time 0 for CLAP, the control port's new value before the run for "
          "LV2, an immediate scheduled event at offset 0 for the AU, all the same value). The AU renders "
          "through a render callback that hands it the input buffers.\n")
    print("| Format | Channels | Parameters | ns/sample, block 32 / 512 / 4096 | instructions/sample, 32 / 512 / 4096 |")
    print("|---|---|---|---|---|")
    for form in FORMATS:
        for channels in (1, 2):
            for mode, label in (("steady", "steady"), ("glide", "Amount gliding")):
                n = format_entry(form, channels, mode)
                if not any((n, b) in med for b in FORMAT_BLOCKS):
                    continue
                times = " / ".join(fmt(t(n, b)) for b in FORMAT_BLOCKS)
                counts = " / ".join(fmt(i(n, b), 1) for b in FORMAT_BLOCKS)
                print(f"| {form} | {'stereo' if channels == 2 else 'mono'} | {label} | {times} | {counts} |")

    print("\n### Targets\n")
    print("Report lines from this run, never a timed test.\n")

    def verdict(ok):
        return "–" if ok is None else ("PASS" if ok else "MISS")

    def div(a, b):
        return a / b if a is not None and b is not None and b != 0 else None

    # (a) CLAP, LV2 and AU steady at block 512 against the VST 3 module.
    base_t, base_i = t("module_steady", 512), i("module_steady", 512)
    for form in ("CLAP", "LV2", "AU"):
        n = format_entry(form, 1, "steady")
        r, ri = div(t(n, 512), base_t), div(i(n, 512), base_i)
        print(f"- (a) {form} steady, block 512, within 5 % of the VST 3 module per sample: time ratio "
              f"{fmt(r, 3)}, instruction ratio {fmt(ri, 3)}: "
              f"{verdict(None if r is None else r <= 1.05)}")
    # The macOS module's x86_64 slice, through the Mach-O loader, against the Linux module.
    r, ri = div(t("macos_module_steady", 512), base_t), div(i("macos_module_steady", 512), base_i)
    print(f"- macOS module's x86_64 slice (Mach-O loader) steady, block 512, within 5 % of the Linux "
          f"module per sample: time ratio {fmt(r, 3)}, instruction ratio {fmt(ri, 3)}: "
          f"{verdict(None if r is None else r <= 1.05)}")
    # (b) LV2's fixed cost per call, (t32 - t4096) x 32, against the framing bound's. In time
    # only: the bound's instruction counts follow the copy routine glibc picks under valgrind,
    # which changes between 512 and 4096 and turns the difference negative.
    def fixed(name):
        a, b = t(name, 32), t(name, 4096)
        return None if a is None or b is None else (a - b) * 32

    lv2, framing = fixed("lv2_steady"), fixed("bound_framing")
    r = div(lv2, framing)
    print(f"- (b) LV2 steady, fixed cost per call ((t32 - t4096) x 32) at most 1.5x the framing bound's: "
          f"{fmt(lv2)} ns against {fmt(framing)} ns, ratio {fmt(r, 2)}: "
          f"{verdict(None if r is None else r <= 1.5)}")
    # (c) stereo per frame against mono, block 512.
    for form in FORMATS:
        for mode, label in (("steady", "steady"), ("glide", "gliding")):
            mono, stereo = format_entry(form, 1, mode), format_entry(form, 2, mode)
            r = div(t(stereo, 512), t(mono, 512))
            ri = div(i(stereo, 512), i(mono, 512))
            print(f"- (c) {form} {label}, block 512, stereo at most 1.3x mono per frame: time ratio {fmt(r, 2)} "
                  f"(instructions {fmt(ri, 2)}): {verdict(None if r is None else r <= 1.3)}")


if __name__ == "__main__":
    main()
