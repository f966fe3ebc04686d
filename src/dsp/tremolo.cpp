// Tremolo engine: the per-sample definition, and the block kernel that gives
// the same bits several samples at a time (see tremolo.h for lifecycle and
// threads).
//
// Every result is the one that the per-sample definition (perSample below)
// gives when each expression is one float32 operation in the order written;
// the build forbids contraction into FMA. The kernel is split in two: the gain
// generator (phase, smoothers, sine) and the apply step y = g*x + x, which is
// the only part that sees a channel: it runs once per channel on the gains the
// generator made once. Block entries are flattened: their loops call nothing
// and divide nothing.
#include "dsp/tremolo.h"
#include "dsp/tremolo_lanes.h"
#include "dsp/tremolo_paths.h"

#include <bit>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

#if LT_LANES_AVX2
#include <cpuid.h>
#endif

// Block entries inline everything they call. clang flattens one level only,
// so there the kernel's parts are forced inline too; g++ flattens the whole
// tree and schedules it tighter unforced.
#if defined(__clang__)
#define LT_BLOCK_ENTRY [[gnu::flatten, gnu::noinline]]
#define LT_INLINE [[gnu::always_inline]] inline
#define LT_FORCE_INLINE [[gnu::always_inline]] inline
#elif defined(__GNUC__)
#define LT_BLOCK_ENTRY [[gnu::flatten, gnu::noinline]]
#define LT_INLINE inline
#define LT_FORCE_INLINE [[gnu::always_inline]] inline
#else
#define LT_BLOCK_ENTRY
#define LT_INLINE __forceinline
#define LT_FORCE_INLINE __forceinline
#endif

// The block entries' tag for a fixed channel count. Outside the anonymous
// namespace, whose mangled name would hide the entries from the object-code check.
template <int32_t N>
struct tremoloChannelCount {};

namespace {

template <int32_t N>
using ChannelCount = tremoloChannelCount<N>;

constexpr std::uint32_t bitsOf(float v) { return std::bit_cast<std::uint32_t>(v); }
constexpr float fromBits(std::uint32_t b) { return std::bit_cast<float>(b); }

// By bit pattern, so that no decimal literal can round elsewhere.
constexpr float kInvTwoPi = fromBits(0x3E22F983u);         // 0.15915494, 1 / (2*pi)
constexpr float kInfiniteCutoff = fromBits(0x4D17C830u);   // 159154944, 1e9 / (2*pi)
constexpr std::uint32_t kRcpSeed = 0x7EF0E840u;
constexpr float kIncFloor = fromBits(0x3380D959u);         // 6e-8
constexpr float kHalfPi = fromBits(0x3FC90FDBu);           // 1.5707964
constexpr float kSineC2 = fromBits(0xBD6B0CE4u);           // -0.05738534
constexpr float kSineC3 = fromBits(0x3DE2CB8Fu);           // 0.11073982
constexpr float kAmountCutoff = fromBits(0x404BB7DDu);     // 3.1830971 = 0.15915494 * rcpApprox(0.05): 50 ms
constexpr float kPercent = fromBits(0x3C23D70Au);          // 0.01
constexpr float kInf = fromBits(0x7F800000u);
constexpr std::uint32_t kOneBits = 0x3F800000u;

// Sample rates accepted by tremoloReset. At 2 Hz or more the sample period is at
// most 0.5, so the increment of any finite rate and the difference of two such
// increments stay finite. Up to 1e8 Hz the amount coefficient stays below 1;
// from about 3.5e8 Hz the approximate reciprocal rounds it to 1 and beyond, and
// the smoother would stop or diverge.
constexpr float kMinSampleRate = 2.0f;
constexpr float kMaxSampleRate = 1e8f;

LT_INLINE constexpr float absOf(float v) { return fromBits(bitsOf(v) & 0x7FFFFFFFu); }
LT_INLINE constexpr float negateUnlessNegative(float t, float p) { return t < 0.0f ? p : -p; }
constexpr bool isFinite(float v) { return (bitsOf(v) & 0x7F800000u) != 0x7F800000u; }
// lo <= v < hi in one unsigned comparison (values below lo wrap to the top).
LT_INLINE constexpr bool inRange(std::uintptr_t v, std::uintptr_t lo, std::uintptr_t hi) { return v - lo < hi - lo; }

LT_INLINE float floorBitsInline(float p) {
    const std::uint32_t bits = bitsOf(p);
    const std::uint32_t sign = bits & 0x80000000u;
    const std::uint32_t e = (bits >> 23) & 0xFFu;
    float t;
    if (e < 127u) {
        t = fromBits(sign);
    } else if (e >= 150u) {
        t = p;
    } else {
        t = fromBits(bits & ~((1u << (150u - e)) - 1u));
    }
    return sign != 0u && p - t < 0.0f ? t - 1.0f : t;
}

LT_INLINE float smootherStepInline(float state, float target, float coef) { return (state - target) * coef + target; }

template <class V>
LT_INLINE V splat(float f) {
    if constexpr (std::is_same_v<V, float>) {
        return f;
    } else {
        return V::all(f);
    }
}

// sineApprox of x = phase - floorBits(phase), in [+0, 1).
template <class V>
LT_INLINE V unitSine(V x) {
    const V one = splat<V>(1.0f);
    const V t = (x + x) - one;
    const V at = absOf(t);
    const V m = absOf((at + at) - one);
    const V u = splat<V>(kHalfPi) - m * splat<V>(kHalfPi);
    const V p = (splat<V>(kSineC2) - u * splat<V>(kSineC3)) * (u * u) + u;
    return negateUnlessNegative(t, p);
}

LT_INLINE float sineApproxInline(float phase) { return unitSine(phase - floorBitsInline(phase)); }

// The gain stage, then the apply step.
template <class V>
LT_INLINE V gain(V a, V w) { return a * (splat<V>(1.0f) + w) - absOf(a); }
template <class V>
LT_INLINE V applyGain(V g, V x) { return g * x + x; }

LT_INLINE float boundedIncrement(float incState, float incMin, float incMax) {
    float inc = incState > incMin ? incState : incMin;
    inc = inc < incMax ? inc : incMax;
    return absOf(inc) < kIncFloor ? 0.0f : inc;
}

LT_INLINE bool settled(float state, float target, float coef) { return bitsOf(smootherStepInline(state, target, coef)) == bitsOf(state); }

// The block-start step, also for an empty block.
LT_INLINE void blockStart(tremoloEngine& e) {
    if (!(e.rate == e.ratePrev)) {
        e.incTarget = e.samplePeriod * e.rate;
        e.ratePrev = e.rate;
    }
}

// The definition: every step of every sample, in order, each sample's gain
// applied to the channels in their order (a channel list reads and writes one
// channel after the other, two channels read both inputs first). x[i] is read
// just before y[i] is written, so y may start anywhere in x.
template <class Channels>
LT_INLINE void perSample(tremoloEngine& e, Channels channels, int32_t n) {
    // Locals, so that stores through y need not reload the state from e.
    float incState = e.incState;
    float amountState = e.amountState;
    float lfoPhase = e.lfoPhase;
    const float incTarget = e.incTarget, incCoef = e.incCoef, incMin = e.incMin, incMax = e.incMax;
    const float amountTarget = e.amountTarget, amountCoef = e.amountCoef;
    for (int32_t i = 0; i < n; ++i) {
        incState = smootherStepInline(incState, incTarget, incCoef);
        amountState = smootherStepInline(amountState, amountTarget, amountCoef);
        const float p = boundedIncrement(incState, incMin, incMax) + lfoPhase;
        lfoPhase = p - floorBitsInline(p);
        channels(i, 1, gain(amountState, sineApproxInline(lfoPhase)));
    }
    e.incState = incState;
    e.amountState = amountState;
    e.lfoPhase = lfoPhase;
}

// What the kernel asks of a lane type (tremolo_lanes.h).
template <class L>
concept Lanes = requires(L a, float* p, const float* q, const float (&f)[L::kWidth], float s, std::uint32_t u, int32_t r) {
    { L::kWidth } -> std::convertible_to<int32_t>;
    { L::all(s) } -> std::same_as<L>;
    { L::set(f) } -> std::same_as<L>;
    { L::load(q) } -> std::same_as<L>;
    { L::loadFirst(q, r) } -> std::same_as<L>;
    { L::steps(u, u) } -> std::same_as<L>;
    a.store(p);
    a.storeFirst(p, r);
    { addToBits(a, u) } -> std::same_as<L>;
    { a + a } -> std::same_as<L>;
    { a - a } -> std::same_as<L>;
    { a * a } -> std::same_as<L>;
    { absOf(a) } -> std::same_as<L>;
    { negateUnlessNegative(a, a) } -> std::same_as<L>;
    requires L::kWidth >= 2;
};

// Runs of the phase that can be computed without its serial additions.
//
// A phase in [2^E, 2^(E+1)) is a whole multiple q of its unit in the last
// place u. Adding inc and rounding to nearest gives q + round(inc/u) units, for
// every q, as long as the sum stays below 2^(E+1); so inside one binade the
// phase's bit pattern grows by the same integer `step` each sample, and a
// vector of phases is the pattern plus step, 2 step, ... Only when inc/u ends
// in exactly one half (a tie) does the rounding look at q: it goes to the even
// neighbour, and from an even q that is q + step with step = the even one of
// round-down and round-up, so such a run starts only at an even q. The
// condition that the predicted pattern lies below top (= 2^(E+1)) is enough:
// the exact sum is then at most half a unit above it, below 2^(E+1).
// The step that leaves the binade, and the wrap at 1, go sample by sample.
// top 0 means no run from here.
struct PhaseRun { std::uint32_t step, top; };

LT_INLINE PhaseRun phaseRun(std::uint32_t phaseBits, float inc) {
    if (inc == 0.0f) {
        // The phase stands still, unless it is 1, which wraps to 0 first.
        return {0u, phaseBits < kOneBits ? kOneBits : 0u};
    }
    const std::uint32_t e = phaseBits >> 23;
    const std::uint32_t incBits = bitsOf(inc);
    const std::uint32_t ie = incBits >> 23;
    // inc is normal and at least 6e-8, so ie >= 103 and shift <= 23.
    if (phaseBits >= kOneBits || e == 0u || e <= ie || e - ie > 23u) {
        return {0u, 0u};
    }
    const std::uint32_t shift = e - ie;
    const std::uint32_t mant = (incBits & 0x007FFFFFu) | 0x00800000u;
    const std::uint32_t down = mant >> shift;
    const std::uint32_t rest = mant & ((1u << shift) - 1u);
    const std::uint32_t half = 1u << (shift - 1u);
    const std::uint32_t top = (e + 1u) << 23;
    if (rest == half) {
        return (phaseBits & 1u) == 0u ? PhaseRun{down + (down & 1u), top} : PhaseRun{0u, 0u};
    }
    return {down + (rest > half ? 1u : 0u), top};
}

// kWidth serial smoother steps, built in registers: a vector load of
// just-stored lanes would wait for the stores and hold up the chain behind it.
// prev is the state before the last step: once a equals it, a is settled.
template <Lanes L, int32_t... k>
LT_INLINE L serialAmounts(float& a, float& prev, float target, float coef, std::integer_sequence<int32_t, k...>) {
    const float f[] = {((void)k, a = smootherStepInline(a, target, coef))...};
    prev = f[sizeof...(k) - 2];
    return L::set(f);
}

// The gain generator: phase, increment and amount over n samples, with the
// increment already settled for the block. Hands the gains to apply(i, r, g),
// where lanes 0 to r - 1 of g belong to samples i to i + r - 1, in order.
template <Lanes L, std::invocable<int32_t, int32_t, L> Apply>
LT_INLINE void generateGains(tremoloEngine& e, int32_t n, float inc, Apply apply) {
    constexpr int32_t W = L::kWidth;
    float phase = e.lfoPhase;
    const bool phaseRuns = inc >= 0.0f && inc < 1.0f && bitsOf(phase) <= kOneBits;
    PhaseRun run = phaseRuns ? phaseRun(bitsOf(phase), inc) : PhaseRun{0u, 0u};
    float a = e.amountState;
    const float amountTarget = e.amountTarget, amountCoef = e.amountCoef;
    bool glide = !settled(a, amountTarget, amountCoef);
    L amount = L::all(a);

    int32_t i = 0;
    while (i < n) {
        if (!glide) {
            // The common case: phase inside a binade, amount settled.
            const std::uint32_t stride = run.step * static_cast<std::uint32_t>(W);
            std::uint32_t bits = bitsOf(phase);
            // Only the count ends the loop when the rest of the block stays in the run.
            const bool restInRun = bits + std::uint64_t{run.step} * static_cast<std::uint32_t>(n - i) < run.top;
            for (L ph = L::steps(bits, run.step); n - i >= W && (restInRun || bits + stride < run.top); i += W) {
                apply(i, W, gain(amount, unitSine(ph)));
                ph = addToBits(ph, stride);
                bits += stride;
            }
            phase = fromBits(bits);
            if (i == n) break;
        }

        // Up to W samples, any case.
        const int32_t r = n - i < W ? n - i : W;
        const std::uint32_t bits = bitsOf(phase);
        L ph;
        if (bits + run.step * static_cast<std::uint32_t>(r) < run.top) {
            ph = L::steps(bits, run.step);
            phase = fromBits(bits + run.step * static_cast<std::uint32_t>(r));
        } else {
            float x[W] = {};
            for (int32_t j = 0; j < r; ++j) {
                // With runs, p lies in [0, 2), where the floor is 0 or 1.
                const float p = inc + phase;
                phase = phaseRuns ? (p >= 1.0f ? p - 1.0f : p) : p - floorBitsInline(p);
                x[j] = phaseRuns ? phase : phase - floorBitsInline(phase);
            }
            ph = L::set(x);
            if (phaseRuns) run = phaseRun(bitsOf(phase), inc);
        }
        L av = amount;
        if (glide) {
            float prev = a;
            if (r == W) {
                av = serialAmounts<L>(a, prev, amountTarget, amountCoef, std::make_integer_sequence<int32_t, W>{});
            } else {
                float f[W] = {};
                for (int32_t j = 0; j < r; ++j) {
                    prev = a;
                    f[j] = a = smootherStepInline(a, amountTarget, amountCoef);
                }
                av = L::set(f);
            }
            if (bitsOf(a) == bitsOf(prev)) {
                glide = false;
                amount = L::all(a);
            }
        }
        apply(i, r, gain(av, unitSine(ph)));
        i += r;
    }
    e.lfoPhase = phase;
    e.amountState = a;
}

// y inside x further on, where writing a vector ahead would change inputs not yet read.
LT_INLINE bool writesAhead(const float* x, const float* y, int32_t n) {
    const std::uintptr_t gap = reinterpret_cast<std::uintptr_t>(y) - reinterpret_cast<std::uintptr_t>(x);
    return inRange(gap, 1u, static_cast<std::uintptr_t>(n) * sizeof(float));
}

// n samples from a and from b share some bytes but do not start together.
LT_INLINE bool overlapsApart(const float* a, const float* b, int32_t n) {
    const std::uintptr_t span = static_cast<std::uintptr_t>(n) * sizeof(float);
    const std::uintptr_t gap = reinterpret_cast<std::uintptr_t>(a) - reinterpret_cast<std::uintptr_t>(b);
    return gap != 0u && inRange(gap + span, 1u, 2u * span);
}

// The apply step on one channel: y = g*x + x, lanes 0 to r - 1 only (V is a
// lane type, or float for one sample).
struct Channel {
    const float* x;
    float* y;
    template <class V>
    LT_INLINE void operator()(int32_t i, int32_t r, V g) const {
        if constexpr (std::is_same_v<V, float>) {
            y[i] = applyGain(g, x[i]);
        } else if (r == V::kWidth) {
            applyGain(g, V::load(x + i)).store(y + i);
        } else {
            applyGain(g, V::loadFirst(x + i, r)).storeFirst(y + i, r);
        }
    }
    // Whether only the per-sample order gives the definition's result.
    LT_INLINE bool needsSampleOrder(int32_t n) const { return writesAhead(x, y, n); }
};

// The apply step on each channel of a list in turn, with the same gains.
struct ChannelList {
    const float* const* x;
    float* const* y;
    int32_t count;
    template <class V>
    LT_INLINE void operator()(int32_t i, int32_t r, V g) const {
        for (int32_t c = 0; c < count; ++c) Channel{x[c], y[c]}(i, r, g);
    }
    // The kernel applies a vector of gains to one channel, then to the next.
    // That is the per-sample result as long as each channel writes onto or
    // behind its own input and any buffer of another channel that its output
    // meets starts at the same sample.
    LT_INLINE bool needsSampleOrder(int32_t n) const {
        for (int32_t c = 0; c < count; ++c) {
            for (int32_t d = 0; d < count; ++d) {
                if (d == c ? writesAhead(x[c], y[c], n) : overlapsApart(y[c], x[d], n)) return true;
                if (d > c && overlapsApart(y[c], y[d], n)) return true;
            }
        }
        return false;
    }
};

// A count fixed at compile time, with the pointers copied in: the per-vector
// loop then keeps them in registers and has no loop over channels. The
// definition reads every input of a sample before it writes any output, so a
// host that hands one buffer to several inputs and outputs (a mono source on
// both inputs, processed in place) gets each channel's own result. A vector
// goes to one channel after the other, which gives the same result as long as
// no output meets a later channel's input or starts inside an earlier
// channel's (or its own) input further on.
template <int32_t N>
struct ChannelArray {
    const float* x[N];
    float* y[N];
    ChannelArray(const float* const* xs, float* const* ys) {
        for (int32_t c = 0; c < N; ++c) x[c] = xs[c], y[c] = ys[c];
    }
    template <class V>
    LT_INLINE void operator()(int32_t i, int32_t r, V g) const {
        if constexpr (std::is_same_v<V, float>) {
            float in[N];
            for (int32_t c = 0; c < N; ++c) in[c] = x[c][i];
            for (int32_t c = 0; c < N; ++c) y[c][i] = applyGain(g, in[c]);
        } else {
            for (int32_t c = 0; c < N; ++c) Channel{x[c], y[c]}(i, r, g);
        }
    }
    LT_INLINE bool needsSampleOrder(int32_t n) const {
        const std::uintptr_t span = static_cast<std::uintptr_t>(n) * sizeof(float);
        for (int32_t c = 0; c < N; ++c) {
            for (int32_t d = 0; d < N; ++d) {
                // An output that meets a later channel's input at all.
                const std::uintptr_t gap = reinterpret_cast<std::uintptr_t>(y[c]) - reinterpret_cast<std::uintptr_t>(x[d]);
                if (d > c ? inRange(gap + span, 1u, 2u * span) : writesAhead(x[d], y[c], n)) return true;
                if (d > c && overlapsApart(y[c], y[d], n)) return true;
            }
        }
        return false;
    }
    // An output that starts inside an input further on would write over
    // samples not read yet; taken from the last sample back, it writes only
    // over samples already read, as long as no input starts inside an output
    // further on.
    LT_INLINE bool wantsBackwardOrder(int32_t n) const {
        bool ahead = false;
        for (int32_t c = 0; c < N; ++c) {
            for (int32_t d = 0; d < N; ++d) {
                if (writesAhead(y[c], x[d], n)) return false;
                ahead = ahead || writesAhead(x[d], y[c], n);
            }
        }
        return ahead;
    }
};

// No channel: the gain generator alone, to move the record on.
struct NoChannels {
    template <class V>
    LT_INLINE void operator()(int32_t, int32_t, V) const {}
};

// The gains themselves, sample i's at g[i].
struct GainsInto {
    float* g;
    LT_INLINE void operator()(int32_t i, int32_t, float gain) const { g[i] = gain; }
};

// perSample, with the samples applied from the last back (see
// wantsBackwardOrder). The gains of each stretch come from a copy of the record
// taken forward from the block start, so the work grows with the square of the
// block: only for layouts no host is known to hand in. The record ends as
// perSample leaves it.
template <class Channels>
LT_INLINE void perSampleBackward(tremoloEngine& e, Channels channels, int32_t n) {
    constexpr int32_t kStretch = 256;
    const tremoloEngine start = e;
    for (int32_t end = n; end > 0;) {
        const int32_t begin = (end - 1) / kStretch * kStretch;
        tremoloEngine t = start;
        perSample(t, NoChannels{}, begin);
        float g[kStretch];
        perSample(t, GainsInto{g}, end - begin);
        for (int32_t i = end - 1; i >= begin; --i) channels(i, 1, g[i - begin]);
        end = begin;
    }
    perSample(e, NoChannels{}, n);
}

// A block entry of its own, so that its stack and registers stay out of the
// entries that call it.
LT_BLOCK_ENTRY void runBlockBackward(tremoloEngine& e, const float* const* x, float* const* y, ChannelCount<2>, int32_t n) {
    perSampleBackward(e, ChannelArray<2>{x, y}, n);
}

// The definition's order for any channels: forward, or for two channels whose
// layout asks for it, backward.
template <class Channels>
LT_INLINE void inSampleOrder(tremoloEngine& e, Channels channels, int32_t n) {
    if constexpr (std::is_same_v<Channels, ChannelArray<2>>) {
        if (channels.wantsBackwardOrder(n)) return runBlockBackward(e, channels.x, channels.y, ChannelCount<2>{}, n);
    }
    perSample(e, channels, n);
}

// The usual record, told from its bits: the increment at its target with
// coefficient 0, in [6e-8, 1) (so normal: settled) and inside the bounds that
// tremoloInit sets, so that it is its own bounded value.
LT_INLINE bool usualIncrement(const tremoloEngine& e) {
    const std::uint32_t incBits = bitsOf(e.incState);
    return incBits == bitsOf(e.incTarget) && bitsOf(e.incCoef) == 0u && inRange(incBits, bitsOf(kIncFloor), kOneBits) &&
           bitsOf(e.incMin) == bitsOf(-kInf) && bitsOf(e.incMax) == bitsOf(kInf);
}

// The common block, told from the record alone: rate unchanged, usual
// increment, amount settled, the whole block inside one phase run. Only
// lfoPhase moves. False, nothing touched, otherwise. It spares the common
// block the general block's setup and stack frame.
template <Lanes L, class Channels>
LT_INLINE bool leanBlock(tremoloEngine& e, Channels apply, int32_t n) {
    const float a = e.amountState;
    if (!(e.rate == e.ratePrev) || n <= 0 || !usualIncrement(e) || apply.needsSampleOrder(n) ||
        !settled(a, e.amountTarget, e.amountCoef)) {
        return false;
    }
    const std::uint32_t bits = bitsOf(e.lfoPhase);
    const PhaseRun run = phaseRun(bits, e.incState);
    const std::uint64_t end = bits + std::uint64_t{run.step} * static_cast<std::uint32_t>(n);
    if (end >= run.top) return false;
    const L amount = L::all(a);
    L ph = L::steps(bits, run.step);
    int32_t i = 0;
    for (; n - i >= L::kWidth; i += L::kWidth) {
        apply(i, L::kWidth, gain(amount, unitSine(ph)));
        ph = addToBits(ph, run.step * static_cast<std::uint32_t>(L::kWidth));
    }
    if (i < n) apply(i, n - i, gain(amount, unitSine(ph)));
    e.lfoPhase = fromBits(static_cast<std::uint32_t>(end));
    return true;
}

template <Lanes L, class Channels>
LT_INLINE void generalBlock(tremoloEngine& e, Channels channels, int32_t n) {
    blockStart(e);
    if (n <= 0) return;
    // An increment smoother that does not settle at its first step (a
    // coefficient other than 0 in the record) goes sample by sample too.
    const bool usual = usualIncrement(e);
    const float first = usual ? e.incState : smootherStepInline(e.incState, e.incTarget, e.incCoef);
    if (channels.needsSampleOrder(n) || (!usual && !settled(first, e.incTarget, e.incCoef))) {
        inSampleOrder(e, channels, n);
        return;
    }
    e.incState = first;
    generateGains<L>(e, n, usual ? first : boundedIncrement(first, e.incMin, e.incMax), channels);
}

// Each entry comes in three forms: for one channel, for two channels (a count
// fixed at compile time) and for a channel list of any count.
LT_BLOCK_ENTRY void runBlockReference(tremoloEngine& e, const float* x, float* y, int32_t n) {
    blockStart(e);
    perSample(e, Channel{x, y}, n);
}
LT_BLOCK_ENTRY void runBlockReference(tremoloEngine& e, const float* const* x, float* const* y, int32_t channels, int32_t n) {
    blockStart(e);
    perSample(e, ChannelList{x, y, channels}, n);
}
LT_BLOCK_ENTRY void runBlockReference(tremoloEngine& e, const float* const* x, float* const* y, ChannelCount<2>, int32_t n) {
    blockStart(e);
    inSampleOrder(e, ChannelArray<2>{x, y}, n);
}

#if LT_LANES_X86
LT_BLOCK_ENTRY void runBlockGeneralSse2(tremoloEngine& e, const float* x, float* y, int32_t n) {
    generalBlock<Sse2Lanes>(e, Channel{x, y}, n);
}
LT_BLOCK_ENTRY void runBlockSse2(tremoloEngine& e, const float* x, float* y, int32_t n) {
    if (!leanBlock<Sse2Lanes>(e, Channel{x, y}, n)) runBlockGeneralSse2(e, x, y, n);
}
LT_BLOCK_ENTRY void runBlockGeneralSse2(tremoloEngine& e, const float* const* x, float* const* y, int32_t channels, int32_t n) {
    generalBlock<Sse2Lanes>(e, ChannelList{x, y, channels}, n);
}
LT_BLOCK_ENTRY void runBlockSse2(tremoloEngine& e, const float* const* x, float* const* y, int32_t channels, int32_t n) {
    if (!leanBlock<Sse2Lanes>(e, ChannelList{x, y, channels}, n)) runBlockGeneralSse2(e, x, y, channels, n);
}
LT_BLOCK_ENTRY void runBlockGeneralSse2(tremoloEngine& e, const float* const* x, float* const* y, ChannelCount<2>, int32_t n) {
    generalBlock<Sse2Lanes>(e, ChannelArray<2>{x, y}, n);
}
LT_BLOCK_ENTRY void runBlockSse2(tremoloEngine& e, const float* const* x, float* const* y, ChannelCount<2> c, int32_t n) {
    if (!leanBlock<Sse2Lanes>(e, ChannelArray<2>{x, y}, n)) runBlockGeneralSse2(e, x, y, c, n);
}
#endif

#if LT_LANES_NEON
LT_BLOCK_ENTRY void runBlockGeneralNeon(tremoloEngine& e, const float* x, float* y, int32_t n) {
    generalBlock<NeonLanes>(e, Channel{x, y}, n);
}
LT_BLOCK_ENTRY void runBlockNeon(tremoloEngine& e, const float* x, float* y, int32_t n) {
    if (!leanBlock<NeonLanes>(e, Channel{x, y}, n)) runBlockGeneralNeon(e, x, y, n);
}
LT_BLOCK_ENTRY void runBlockGeneralNeon(tremoloEngine& e, const float* const* x, float* const* y, int32_t channels, int32_t n) {
    generalBlock<NeonLanes>(e, ChannelList{x, y, channels}, n);
}
LT_BLOCK_ENTRY void runBlockNeon(tremoloEngine& e, const float* const* x, float* const* y, int32_t channels, int32_t n) {
    if (!leanBlock<NeonLanes>(e, ChannelList{x, y, channels}, n)) runBlockGeneralNeon(e, x, y, channels, n);
}
LT_BLOCK_ENTRY void runBlockGeneralNeon(tremoloEngine& e, const float* const* x, float* const* y, ChannelCount<2>, int32_t n) {
    generalBlock<NeonLanes>(e, ChannelArray<2>{x, y}, n);
}
LT_BLOCK_ENTRY void runBlockNeon(tremoloEngine& e, const float* const* x, float* const* y, ChannelCount<2> c, int32_t n) {
    if (!leanBlock<NeonLanes>(e, ChannelArray<2>{x, y}, n)) runBlockGeneralNeon(e, x, y, c, n);
}
#endif

#if LT_LANES_AVX2
// A function of its own: code for AVX2 cannot be inlined into code for SSE2.
LT_BLOCK_ENTRY LT_AVX2 void runBlockGeneralAvx2(tremoloEngine& e, const float* x, float* y, int32_t n) {
    generalBlock<Avx2Lanes>(e, Channel{x, y}, n);
}
LT_BLOCK_ENTRY LT_AVX2 void runBlockAvx2(tremoloEngine& e, const float* x, float* y, int32_t n) {
    if (!leanBlock<Avx2Lanes>(e, Channel{x, y}, n)) runBlockGeneralAvx2(e, x, y, n);
}
LT_BLOCK_ENTRY LT_AVX2 void runBlockGeneralAvx2(tremoloEngine& e, const float* const* x, float* const* y, int32_t channels,
                                                int32_t n) {
    generalBlock<Avx2Lanes>(e, ChannelList{x, y, channels}, n);
}
LT_BLOCK_ENTRY LT_AVX2 void runBlockAvx2(tremoloEngine& e, const float* const* x, float* const* y, int32_t channels, int32_t n) {
    if (!leanBlock<Avx2Lanes>(e, ChannelList{x, y, channels}, n)) runBlockGeneralAvx2(e, x, y, channels, n);
}
LT_BLOCK_ENTRY LT_AVX2 void runBlockGeneralAvx2(tremoloEngine& e, const float* const* x, float* const* y, ChannelCount<2>, int32_t n) {
    generalBlock<Avx2Lanes>(e, ChannelArray<2>{x, y}, n);
}
LT_BLOCK_ENTRY LT_AVX2 void runBlockAvx2(tremoloEngine& e, const float* const* x, float* const* y, ChannelCount<2> c, int32_t n) {
    if (!leanBlock<Avx2Lanes>(e, ChannelArray<2>{x, y}, n)) runBlockGeneralAvx2(e, x, y, c, n);
}

// AVX2 with BMI2 needs the instructions and an operating system that saves the
// YMM registers. Read with cpuid and xgetbv directly: the compilers' own query
// needs a run-time library that the module does not link on every platform.
bool detectAvx2() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    if ((ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return false;
    unsigned xcr0 = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
    if ((xcr0 & 6u) != 6u) return false;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (ebx & bit_AVX2) != 0 && (ebx & bit_BMI2) != 0;
}
const bool kHaveAvx2 = detectAvx2();
#else
constexpr bool kHaveAvx2 = false;
#endif

// The widest entry this CPU runs, for either form's arguments.
template <class... A>
LT_FORCE_INLINE void processWidest(tremoloEngine& e, A... a) {
#if LT_LANES_AVX2
    if (kHaveAvx2) return runBlockAvx2(e, a...);
#endif
#if LT_LANES_X86
    runBlockSse2(e, a...);
#elif LT_LANES_NEON
    runBlockNeon(e, a...);
#else
    runBlockReference(e, a...);
#endif
}

// The entry of the path, for either form's arguments; an unavailable path runs `automatic`.
template <class... A>
void processOn(tremoloPath path, void (*automatic)(tremoloEngine&, A...), tremoloEngine& e, A... a) {
    if (path == tremoloPath::reference) {
        runBlockReference(e, a...);
#if LT_LANES_X86
    } else if (path == tremoloPath::sse2) {
        runBlockSse2(e, a...);
#endif
#if LT_LANES_NEON
    } else if (path == tremoloPath::neon) {
        runBlockNeon(e, a...);
#endif
#if LT_LANES_AVX2
    } else if (path == tremoloPath::avx2 && kHaveAvx2) {
        runBlockAvx2(e, a...);
#endif
    } else {
        automatic(e, a...);
    }
}

}  // namespace

float rcpApprox(float d) {
    float r = fromBits(kRcpSeed - bitsOf(d));
    r = (r + r) - (d * r) * r;
    r = (r + r) - (d * r) * r;
    return r;
}

float floorBits(float p) { return floorBitsInline(p); }

float sineApprox(float phase) { return sineApproxInline(phase); }

float smootherCoef(float cutoff, float k) { return cutoff > kInfiniteCutoff ? 0.0f : rcpApprox(cutoff + k) * k; }

float smootherStep(float state, float target, float coef) { return smootherStepInline(state, target, coef); }

void tremoloInit(tremoloEngine& e) {
    e.incCutoff = kInf;
    e.incMin = -kInf;
    e.incMax = kInf;
    e.rate = 1.0f;
    e.amountCutoff = kAmountCutoff;
    e.amountTarget = 1.0f;
}

void tremoloReset(tremoloEngine& e, float sampleRate) {
    // Written so that NaN fails the test too.
    if (sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate) {
        e.samplePeriod = 1.0f / sampleRate;
        const float k = kInvTwoPi * sampleRate;
        e.amountCoef = smootherCoef(e.amountCutoff, k);
        e.incCoef = smootherCoef(e.incCutoff, k);
    } else {
        e.samplePeriod = 0.0f;
        e.amountCoef = 0.0f;
        e.incCoef = 0.0f;
    }
    e.lfoPhase = 0.0f;
    e.ratePrev = e.rate;
    e.incTarget = e.samplePeriod * e.rate;
    e.incState = e.incTarget;
    e.amountState = e.amountTarget;
}

bool tremoloSampleRateSupported(float sampleRate) {
    return sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate;
}

void tremoloProcess(tremoloEngine& e, const float* x, float* y, int32_t n) { processWidest(e, x, y, n); }

namespace {
// What tremoloProcessChannelList runs for two channels, for processOn.
void processTwoChannels(tremoloEngine& e, const float* const* x, float* const* y, ChannelCount<2> c, int32_t n) {
    processWidest(e, x, y, c, n);
}
}  // namespace

// Two channels, the stereo formats' count, get a kernel of their own.
void tremoloProcessChannelList(tremoloEngine& e, const float* const* x, float* const* y, int32_t channels, int32_t n) {
    if (channels == 2) return processWidest(e, x, y, ChannelCount<2>{}, n);
    processWidest(e, x, y, channels, n);
}

bool tremoloPathAvailable(tremoloPath path) {
    switch (path) {
    case tremoloPath::sse2: return LT_LANES_X86 != 0;
    case tremoloPath::avx2: return kHaveAvx2;
    case tremoloPath::neon: return LT_LANES_NEON != 0;
    default: return true;
    }
}

void tremoloProcessOn(tremoloPath path, tremoloEngine& e, const float* x, float* y, int32_t n) {
    processOn(path, tremoloProcess, e, x, y, n);
}

void tremoloProcessChannelsOn(tremoloPath path, tremoloEngine& e, const float* const* x, float* const* y, int32_t channels,
                              int32_t n) {
    if (channels == 2) return processOn(path, processTwoChannels, e, x, y, ChannelCount<2>{}, n);
    processOn(path, tremoloProcessChannels, e, x, y, channels, n);
}

// Where the parameter table's rows reach the engine.

void tremoloSetRate(tremoloEngine& e, float rateHz) {
    if (isFinite(rateHz)) e.rate = rateHz;
}

void tremoloSetAmount(tremoloEngine& e, float amountFraction) {
    if (!isFinite(amountFraction)) return;
    // Outside [0, 1] the gain stage is no longer 1 + a*w, and amounts near the
    // float range would overflow the smoother. -0.0 passes unchanged.
    e.amountTarget = amountFraction < 0.0f ? 0.0f : amountFraction > 1.0f ? 1.0f : amountFraction;
}

void tremoloSetAmountPercent(tremoloEngine& e, float amountPercent) { tremoloSetAmount(e, amountPercent * kPercent); }

void pluginSetParameter(tremoloEngine& e, std::size_t index, float plainValue) {
    if (index < std::size(tremoloParameterSetters)) tremoloParameterSetters[index](e, plainValue);
}
