// The block paths against the per-sample definition (tremoloPath::reference,
// the engine's own fallback, whose results engine_test and primitives_test pin
// to values worked out from the rules): long seeded
// random runs over sample rates, rates, amounts, block sizes, parameter changes,
// floating-point modes and hostile input, on every built path (tremoloProcess
// itself and each instruction set by name). After every block the whole output
// buffer and all 14 fields of the record must be the same bits.
//
// LT_DIFFERENTIAL_SAMPLES sets how many samples each path processes (default
// 16 million, a few seconds); set it higher for long runs by hand. The printed
// hash of the reference output lets two builds (g++, clang++) be compared.
#include "dsp/tremolo_paths.h"
#include "engine_support.h"
#include "flush_denormals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMax = std::numeric_limits<float>::max();

float fromBits(std::uint32_t b) { return std::bit_cast<float>(b); }

class Random {
public:
    explicit Random(std::uint64_t seed) : s_(seed) {}
    std::uint64_t next() {   // splitmix64
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
    bool chance(double p) { return uniform() < p; }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    float between(double lo, double hi) { return static_cast<float>(lo + (hi - lo) * uniform()); }
    float logBetween(double lo, double hi) { return static_cast<float>(lo * std::pow(hi / lo, uniform())); }
    template <class T, std::size_t N>
    T pick(const T (&table)[N]) { return table[below(N)]; }

private:
    std::uint64_t s_;
};

std::uint64_t samplesPerPath() {
    if (const char* v = std::getenv("LT_DIFFERENTIAL_SAMPLES")) {
        const unsigned long long n = std::strtoull(v, nullptr, 10);
        if (n > 0) return n;
    }
    return 16'000'000;
}

float randomSampleRate(Random& r) {
    static const float common[] = {8000.0f,  11025.0f, 16000.0f,  22050.0f,  32000.0f,  44100.0f,
                                   48000.0f, 88200.0f, 96000.0f,  176400.0f, 192000.0f, 352800.0f,
                                   384000.0f, 32768.0f, 65536.0f, 131072.0f, 262144.0f};
    static const float unusable[] = {0.0f, -48000.0f, 1.0f, kNaN, kInf, 1e9f};
    const std::uint32_t k = r.below(100);
    if (k < 60) return r.pick(common);
    if (k < 98) return std::round(r.between(8000.0, 384000.0));
    return r.pick(unusable);
}

// Rates in the mapped range and far outside it; dyadic rates give increments
// that tie in round-to-nearest at sample rates that are powers of two.
float randomRate(Random& r, float sampleRate) {
    static const float extremes[] = {0.0f, -0.0f, kMax, -kMax, 1e30f, -1e30f, 1e-38f, 1e-42f, -1e-42f,
                                     kNaN, kInf, -kInf, 1e6f, -3.0f, -20.0f, 1e-3f};
    const std::uint32_t k = r.below(100);
    if (k < 40) return r.between(0.01, 20.0);
    if (k < 55) return r.logBetween(0.01, 20.0);
    if (k < 65) {   // odd multiples of 2^-k: ties in some binade
        const float odd = static_cast<float>(2 * r.below(2048) + 1);
        return std::ldexp(odd, -static_cast<int>(r.below(16)));
    }
    if (k < 72) return sampleRate * 6e-8f * r.between(0.9, 1.1);   // around the increment floor
    if (k < 78) {   // increments near 1 and beyond: one cycle per sample or more
        static const float perSample[] = {0.25f, 0.5f, 0.999f, 1.0f, 1.5f, 2.0f, 1000.0f};
        return sampleRate * r.pick(perSample);
    }
    if (k < 86) return -r.between(0.01, 20.0);
    if (k < 90) return fromBits(static_cast<std::uint32_t>(r.next()));
    return r.pick(extremes);
}

// Amounts as the percent the processor passes, or as a fraction set directly.
void setRandomAmount(Random& r, tremoloEngine& ref, std::vector<tremoloEngine>& engines) {
    static const float extremes[] = {0.0f, -0.0f, 100.0f, 50.0f, -5.0f, 150.0f, 1e30f, -1e30f,
                                     1e-40f, kNaN, kInf, -kInf, 99.99999f, 1e-5f};
    const std::uint32_t k = r.below(100);
    const float percent = k < 75   ? r.between(0.0, 100.0)
                          : k < 95 ? r.pick(extremes)
                                   : fromBits(static_cast<std::uint32_t>(r.next()));
    if (r.chance(0.2)) {
        tremoloSetAmount(ref, percent * 0.01f);
        for (tremoloEngine& e : engines) tremoloSetAmount(e, percent * 0.01f);
    } else {
        pluginSetParameter(ref, 1, percent);
        for (tremoloEngine& e : engines) pluginSetParameter(e, 1, percent);
    }
}

// Input samples: noise, zeros, subnormals, infinities, NaNs of any payload and
// arbitrary bit patterns, in runs so that whole vectors share a kind.
void fillInput(Random& r, float* x, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        const std::size_t run = std::min<std::size_t>(n - i, 1 + r.below(r.chance(0.5) ? 8 : 300));
        const std::uint32_t kind = r.below(100);
        for (std::size_t j = 0; j < run; ++j, ++i) {
            const std::uint32_t b = static_cast<std::uint32_t>(r.next());
            if (kind < 55) x[i] = r.between(-1.0, 1.0);
            else if (kind < 65) x[i] = r.chance(0.5) ? 0.0f : -0.0f;
            else if (kind < 75) x[i] = fromBits(b & 0x807FFFFFu);                    // subnormal or zero
            else if (kind < 80) x[i] = r.chance(0.5) ? kInf : -kInf;
            else if (kind < 85) x[i] = fromBits(0x7FC00000u | (b & 0x803FFFFFu));        // quiet NaN
            else if (kind < 88) x[i] = fromBits(0x7F800000u | (b & 0x803FFFFFu) | 1u);   // signalling NaN
            else x[i] = fromBits(b);
        }
    }
}

struct Lane {
    tremoloPath path;
    const char* name;
};

constexpr Lane kPaths[] = {
    {tremoloPath::automatic, "tremoloProcess"},
    {tremoloPath::sse2, "sse2"},
    {tremoloPath::avx2, "avx2"},
    {tremoloPath::neon, "neon"},
};

// MXCSR's flush-to-zero and denormals-are-zero; arm64 has the one FPCR bit FZ
// for both, so there the four modes are two.
#if LT_X86_64
constexpr unsigned kFtz = 0x8000u;
constexpr unsigned kDaz = 0x0040u;
#else
constexpr unsigned kFtz = static_cast<unsigned>(lt::kFlushDenormalBits);
constexpr unsigned kDaz = kFtz;
#endif

class MxcsrScope {
public:
    explicit MxcsrScope(unsigned mode) : saved_(lt::readFpControl()) {
        lt::writeFpControl((saved_ & ~lt::fpControl{kFtz | kDaz}) | mode);
    }
    ~MxcsrScope() { lt::writeFpControl(saved_); }
    MxcsrScope(const MxcsrScope&) = delete;
    MxcsrScope& operator=(const MxcsrScope&) = delete;

private:
    lt::fpControl saved_;
};

std::string describe(const tremoloEngine& e) {
    std::string s;
    for (const EngineField& f : kEngineFields) {
        char buf[64];
        std::snprintf(buf, sizeof buf, " %s=%08X", f.name, bits(e.*f.member));
        s += buf;
    }
    return s;
}

// Which entry a differential run drives: tremoloProcess, or
// tremoloProcessChannels with 1 to kMaxChannels channels.
enum class Form { mono, channels };
constexpr std::size_t kMaxChannels = 4;

// The channel pointers of one block. Each channel has a region of the buffer
// for its x and y, as the mono runs place them; in the list form some
// channels then share or overlap another channel's buffers.
struct ChannelLayout {
    std::size_t count = 1;
    std::size_t x[kMaxChannels] = {};
    std::size_t y[kMaxChannels] = {};
    std::string text() const {
        std::string t;
        for (std::size_t c = 0; c < count; ++c) t += " x+" + std::to_string(x[c]) + " y+" + std::to_string(y[c]);
        return t;
    }
};

// Runs one seeded session series and compares every available path with the
// reference after every block. Returns the number of samples compared per path.
std::uint64_t runDifferential(std::uint64_t seed, std::uint64_t samples, std::uint64_t& hash, Form form = Form::mono) {
    Random r(seed);
    std::vector<Lane> lanes;
    for (const Lane& l : kPaths) {
        if (tremoloPathAvailable(l.path)) lanes.push_back(l);
    }

    // Room for a block of 4096 placed at offsets in front of and behind the
    // input, per channel.
    constexpr std::size_t kMaxBlock = 4096;
    constexpr std::size_t kPad = 64;
    constexpr std::size_t kRegion = 2 * kMaxBlock + 4 * kPad;
    std::vector<float> base;
    std::vector<float> refBuf;
    std::vector<std::vector<float>> bufs(lanes.size());

    // The block on `path` with the layout's pointers into `buf`.
    auto process = [&](tremoloPath path, tremoloEngine& e, std::vector<float>& buf, const ChannelLayout& at, std::size_t n) {
        if (form == Form::mono) {
            tremoloProcessOn(path, e, buf.data() + at.x[0], buf.data() + at.y[0], static_cast<int32_t>(n));
            return;
        }
        const float* x[kMaxChannels];
        float* y[kMaxChannels];
        for (std::size_t c = 0; c < at.count; ++c) x[c] = buf.data() + at.x[c], y[c] = buf.data() + at.y[c];
        tremoloProcessChannelsOn(path, e, x, y, static_cast<int32_t>(at.count), static_cast<int32_t>(n));
    };

    std::uint64_t done = 0;
    std::uint64_t session = 0;
    while (done < samples) {
        ++session;
        const unsigned mode = r.chance(0.85) ? (kFtz | kDaz) : r.pick({0u, kFtz, kDaz});
        MxcsrScope scope(mode);

        float sampleRate = randomSampleRate(r);
        tremoloEngine ref{};
        tremoloInit(ref);
        pluginSetParameter(ref, 0, 1.0f);
        pluginSetParameter(ref, 1, 0.0f);
        std::vector<tremoloEngine> engines(lanes.size());
        for (tremoloEngine& e : engines) {
            tremoloInit(e);
            pluginSetParameter(e, 0, 1.0f);
            pluginSetParameter(e, 1, 0.0f);
        }
        auto setRate = [&](float rate) {
            tremoloSetRate(ref, rate);
            for (tremoloEngine& e : engines) tremoloSetRate(e, rate);
        };
        auto reset = [&](float fs) {
            tremoloReset(ref, fs);
            for (tremoloEngine& e : engines) tremoloReset(e, fs);
        };
        setRate(randomRate(r, sampleRate));
        setRandomAmount(r, ref, engines);
        reset(sampleRate);

        // Calm sessions let glides reach their fixed point inside blocks.
        const double changeChance = r.pick({0.5, 0.1, 0.01, 0.001});
        const std::uint32_t blocks = 20 + r.below(400);
        for (std::uint32_t blk = 0; blk < blocks && done < samples; ++blk) {
            if (r.chance(changeChance)) setRate(r.chance(0.1) ? ref.rate : randomRate(r, sampleRate));
            if (r.chance(changeChance)) setRandomAmount(r, ref, engines);
            if (r.chance(changeChance * 0.05)) {
                sampleRate = randomSampleRate(r);
                reset(sampleRate);
            }

            std::size_t n;
            const std::uint32_t kind = r.below(100);
            if (kind < 20) n = r.below(10);
            else if (kind < 40) n = std::min<std::size_t>(kMaxBlock, 8 * (1 + r.below(64)) + r.below(3) - 1);
            else if (kind < 70) n = r.below(kMaxBlock + 1);
            else if (kind < 80) n = kMaxBlock;
            else n = 10 + r.below(300);

            // Per channel: separate buffers at varying alignment, in place, or
            // y shifted against x by a few samples either way.
            ChannelLayout at;
            if (form == Form::channels) at.count = 1 + r.below(kMaxChannels);
            for (std::size_t c = 0; c < at.count; ++c) {
                const std::size_t region = c * kRegion;
                const std::size_t xOff = kPad + r.below(2 * kPad);
                std::size_t yOff;
                const std::uint32_t layout = r.below(100);
                if (layout < 45) yOff = kMaxBlock + 2 * kPad + r.below(kPad);
                else if (layout < 80) yOff = xOff;
                else if (layout < 90) yOff = xOff - 1 - r.below(9);
                else yOff = xOff + 1 + r.below(9);
                at.x[c] = region + xOff;
                at.y[c] = region + yOff;
            }
            // Across channels: one input for several channels, one output for
            // several, a channel writing onto another's input, or overlapping
            // it a few samples apart; sometimes two of these at once (one
            // input for both channels, processed in place on one of them).
            for (int shares = 0; shares < 2 && at.count > 1 && r.chance(0.4); ++shares) {
                const std::size_t c = r.below(static_cast<std::uint32_t>(at.count));
                const std::size_t d = (c + 1 + r.below(static_cast<std::uint32_t>(at.count - 1))) % at.count;
                const std::uint32_t shared = r.below(4);
                const std::size_t shift = 1 + r.below(9);
                if (shared == 0) at.x[c] = at.x[d];
                else if (shared == 1) at.y[c] = at.y[d];
                else if (shared == 2) at.y[c] = at.x[d];
                else at.y[c] = r.chance(0.5) ? at.x[d] + shift : at.x[d] - shift;
            }

            const std::size_t size = at.count * kRegion;
            base.resize(size);
            fillInput(r, base.data(), size);
            refBuf = base;
            process(tremoloPath::reference, ref, refBuf, at, n);
            for (std::size_t c = 0; c < at.count; ++c) {
                for (std::size_t k = 0; k < n; ++k) hash = (hash ^ bits(refBuf[at.y[c] + k])) * 1099511628211ull;
            }
            for (std::size_t k = 0; k < lanes.size(); ++k) {
                std::vector<float>& b = bufs[k];
                b = base;
                process(lanes[k].path, engines[k], b, at, n);
                const bool sameOutput = std::memcmp(b.data(), refBuf.data(), size * sizeof(float)) == 0;
                const bool sameState = std::memcmp(&engines[k], &ref, sizeof ref) == 0;
                if (!sameOutput || !sameState) {
                    std::size_t i = 0;
                    while (i < size && bits(b[i]) == bits(refBuf[i])) ++i;
                    ADD_FAILURE() << lanes[k].name << ": seed " << seed << " session " << session << " block " << blk
                                  << " n " << n << at.text() << " fs " << sampleRate << " mxcsr " << mode
                                  << "\n  first differing buffer index "
                                  << (i < size ? std::to_string(i) : std::string("none"))
                                  << (i < size ? " got " + std::to_string(bits(b[i])) + " want " +
                                                     std::to_string(bits(refBuf[i]))
                                               : std::string())
                                  << "\n  engine:   " << describe(engines[k]) << "\n  reference:" << describe(ref);
                    return done;
                }
            }
            done += n;
        }
    }
    return done;
}

TEST(Differential, RandomSessionsMatchTheReferenceBitForBit) {
    const std::uint64_t samples = samplesPerPath();
    std::uint64_t compared = 0;
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint64_t seed : {0x5EED0001ull, 0x5EED0002ull, 0x5EED0003ull, 0x5EED0004ull}) {
        compared += runDifferential(seed, samples / 4, hash);
        if (HasFailure()) break;
    }
    std::printf("differential: %llu samples compared on each path, reference output hash %016llx\n",
                static_cast<unsigned long long>(compared), static_cast<unsigned long long>(hash));
}

// The same sessions through the channel-list entry, against the list form of
// the reference: 1 to 4 channels, each laid out as above, and channels that
// share or overlap each other's buffers.
TEST(Differential, RandomChannelListsMatchTheReferenceBitForBit) {
    const std::uint64_t samples = samplesPerPath() / 4;
    std::uint64_t compared = 0;
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint64_t seed : {0xC4A11001ull, 0xC4A11002ull}) {
        compared += runDifferential(seed, samples / 2, hash, Form::channels);
        if (HasFailure()) break;
    }
    std::printf("channel lists: %llu samples compared on each path, reference output hash %016llx\n",
                static_cast<unsigned long long>(compared), static_cast<unsigned long long>(hash));
}

// Rates whose increments tie at the rounding of the phase sum in the long
// binades below 1, where the parity of the phase decides; the vector paths
// must start their runs only where the tie rounds the same way every sample.
using TiedIncrements = FlushDenormals;

TEST_F(TiedIncrements, LongRendersMatchTheReference) {
    struct Row { float sampleRate, rateHz; };
    const Row rows[] = {
        // At 2^17 Hz the increment is rate * 2^-17 exactly; in [0.5, 1) a
        // unit in the last place is 2^-24, in [0.25, 0.5) 2^-25.
        {131072.0f, 3355.0f / 256.0f},  // 1677.5 units in [0.5, 1): round down odd
        {131072.0f, 2561.0f / 256.0f},  // 1280.5 units: round down even
        {131072.0f, 1283.0f / 256.0f},  // 641.5 units
        {131072.0f, 2049.0f / 512.0f},  // 1024.5 units in [0.25, 0.5), 512.25 above
        {65536.0f, 4097.0f / 512.0f},   // 4097 * 2^-25: 2048.5 units in [0.5, 1)
        {131072.0f, 1.0f / 64.0f},      // whole units everywhere: no rounding
        {32768.0f, 13.0f / 16.0f},
        {131072.0f, 6e-8f * 131072.0f}, // the increment floor itself
    };
    // A few samples at another rate first leave the phase at odd and even
    // multiples of its unit when the tied rate takes over.
    const std::vector<float> x(40000, 0.75f);
    for (const Row& row : rows) {
        for (int32_t leadIn : {0, 1, 2, 3, 5, 77}) {
            SCOPED_TRACE(testing::Message() << row.rateHz << " Hz at " << row.sampleRate << " after " << leadIn);
            tremoloEngine ref{};
            tremoloInit(ref);
            tremoloSetRate(ref, 1.1f);
            tremoloReset(ref, row.sampleRate);
            std::vector<float> want(x.size());
            referenceProcess(ref, x.data(), want.data(), leadIn);
            tremoloSetRate(ref, row.rateHz);
            referenceProcess(ref, x.data(), want.data(), static_cast<int32_t>(x.size()));
            for (const Lane& l : kPaths) {
                if (!tremoloPathAvailable(l.path)) continue;
                SCOPED_TRACE(l.name);
                tremoloEngine e{};
                tremoloInit(e);
                tremoloSetRate(e, 1.1f);
                tremoloReset(e, row.sampleRate);
                std::vector<float> got(x.size());
                tremoloProcessOn(l.path, e, x.data(), got.data(), leadIn);
                tremoloSetRate(e, row.rateHz);
                for (std::size_t start = 0; start < x.size(); start += 4093) {
                    const std::size_t n = std::min<std::size_t>(4093, x.size() - start);
                    tremoloProcessOn(l.path, e, x.data() + start, got.data() + start, static_cast<int32_t>(n));
                }
                EXPECT_EQ(std::memcmp(got.data(), want.data(), x.size() * sizeof(float)), 0);
                expectSameEngine(e, ref);
            }
        }
    }
}

// Short scripted histories that random runs rarely produce, each block run on
// every path and compared with the reference.
TEST_F(TiedIncrements, ScriptedHistoriesMatchTheReference) {
    struct Block { float rateHz; int32_t n; };
    struct Row { const char* what; float sampleRate; float resetRate; std::vector<Block> blocks; };
    // At 2^17 Hz: 0.125 Hz steps by 2^-20; -(2^-3 + 2^-10) Hz by -(2^-20 + 2^-27),
    // which takes the phase from 2^-20 to -2^-27 and, wrapped, to exactly 1.0.
    const float toOne = -(0.125f + 1.0f / 1024.0f);
    const Row rows[] = {
        {"phase 1.0, then standing still", 131072.0f, 1.0f, {{0.125f, 1}, {toOne, 1}, {0.0f, 37}, {0.0f, 9}}},
        {"phase 1.0, then moving", 131072.0f, 1.0f, {{0.125f, 1}, {toOne, 1}, {5.0f, 100}}},
        {"phase 1.0, then below the floor", 131072.0f, 1.0f, {{0.125f, 1}, {toOne, 1}, {0.007f, 64}}},
        {"backwards, then forwards", 48000.0f, 1.0f, {{-7.0f, 3000}, {7.0f, 3000}, {-0.0f, 5}, {20.0f, 333}}},
        {"one cycle per sample and more", 8000.0f, 1.0f, {{8000.0f, 50}, {4000.0f, 50}, {12000.0f, 50}, {3.0f, 50}}},
        {"negative zero rate", 48000.0f, 1.0f, {{-0.0f, 100}, {1.0f, 100}, {-0.0f, 100}}},
        // Reset with increment -0: the smoother's first step turns it into +0.
        {"reset at negative zero rate", 48000.0f, -0.0f, {{-0.0f, 100}, {-0.0f, 7}, {2.0f, 100}}},
    };
    const std::vector<float> x(4096, -0.5f);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        tremoloEngine ref{};
        tremoloInit(ref);
        tremoloSetRate(ref, row.resetRate);
        tremoloReset(ref, row.sampleRate);
        std::vector<tremoloEngine> engines;
        std::vector<Lane> lanes;
        for (const Lane& l : kPaths) {
            if (!tremoloPathAvailable(l.path)) continue;
            lanes.push_back(l);
            tremoloEngine e{};
            tremoloInit(e);
            tremoloSetRate(e, row.resetRate);
            tremoloReset(e, row.sampleRate);
            engines.push_back(e);
        }
        for (const Block& b : row.blocks) {
            tremoloSetRate(ref, b.rateHz);
            std::vector<float> want(x.size());
            referenceProcess(ref, x.data(), want.data(), b.n);
            for (std::size_t k = 0; k < lanes.size(); ++k) {
                SCOPED_TRACE(lanes[k].name);
                tremoloSetRate(engines[k], b.rateHz);
                std::vector<float> got(x.size());
                tremoloProcessOn(lanes[k].path, engines[k], x.data(), got.data(), b.n);
                EXPECT_EQ(std::memcmp(got.data(), want.data(), x.size() * sizeof(float)), 0);
                expectSameEngine(engines[k], ref);
            }
        }
    }
}

// Blocks that end just before, at and just after the sample where the phase
// leaves its binade (or wraps), with the amount at its fixed point: the
// shortcut for blocks inside one binade must hand over exactly at the edge.
// Each layout puts y apart from x, on it, or a sample ahead or behind.
using BinadeEdges = FlushDenormals;

TEST_F(BinadeEdges, BlocksEndingAroundTheEdgeMatchTheReference) {
    struct Row { float sampleRate, rateHz, amountPercent, edge; };
    const Row rows[] = {
        {48000.0f, 5.0f, 50.0f, 0.5f},
        {48000.0f, 5.0f, 50.0f, 1.0f},
        {44100.0f, 19.99f, 100.0f, 0.25f},
        {8000.0f, 20.0f, 0.0f, 0.5f},
        {131072.0f, 1.0f, 30.0f, 0.5f},    // increment 2^-17: the phase lands on 0.5 itself
        {384000.0f, 0.5f, 75.0f, 0.125f},
    };
    const int32_t lengths[] = {1, 3, 7, 8, 9, 31, 32, 33, 100};
    const std::ptrdiff_t layouts[] = {5000, 0, 1, -1};   // y - x in samples
    const std::vector<float> noise = [] {
        std::vector<float> v(6000);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::sin(static_cast<float>(i) * 0.37f);
        return v;
    }();

    for (const Row& row : rows) {
        // The number of samples after a reset that leaves the phase just below the edge.
        tremoloEngine probe{};
        tremoloInit(probe);
        pluginSetParameter(probe, 0, row.rateHz);
        pluginSetParameter(probe, 1, row.amountPercent);
        tremoloReset(probe, row.sampleRate);
        int32_t below = 0;
        float one = 0.0f;
        for (;;) {
            const float before = probe.lfoPhase;
            referenceProcess(probe, &one, &one, 1);
            if (probe.lfoPhase >= row.edge || probe.lfoPhase < before) break;
            ++below;
        }
        ASSERT_GT(below, 102);   // room for the longest block and the shifts
        for (const int32_t n : lengths) {
            for (int32_t shift = -2; shift <= 2; ++shift) {
                const int32_t lead = below - n + shift;
                for (const std::ptrdiff_t layout : layouts) {
                    SCOPED_TRACE(testing::Message() << row.rateHz << " Hz at " << row.sampleRate << ", edge "
                                                    << row.edge << ", block " << n << " after " << lead
                                                    << ", y - x " << layout);
                    const std::size_t xAt = 10;
                    const std::size_t yAt = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(xAt) + layout);
                    tremoloEngine ref{};
                    tremoloInit(ref);
                    pluginSetParameter(ref, 0, row.rateHz);
                    pluginSetParameter(ref, 1, row.amountPercent);
                    tremoloReset(ref, row.sampleRate);
                    std::vector<float> leadIn(static_cast<std::size_t>(lead), 0.25f);
                    referenceProcess(ref, leadIn.data(), leadIn.data(), lead);
                    std::vector<float> want = noise;
                    for (int k = 0; k < 2; ++k) referenceProcess(ref, want.data() + xAt, want.data() + yAt, n);
                    for (const Lane& l : kPaths) {
                        if (!tremoloPathAvailable(l.path)) continue;
                        SCOPED_TRACE(l.name);
                        tremoloEngine e = readyEngine(row.sampleRate, row.rateHz, row.amountPercent);
                        tremoloProcessOn(l.path, e, leadIn.data(), leadIn.data(), lead);
                        std::vector<float> got = noise;
                        for (int k = 0; k < 2; ++k) tremoloProcessOn(l.path, e, got.data() + xAt, got.data() + yAt, n);
                        EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(float)), 0);
                        expectSameEngine(e, ref);
                    }
                }
            }
        }
    }
}

// Increments below the smallest normal float exist only without flush-to-zero;
// denormals-are-zero then turns them into zero at the smoother's first step.
TEST(SubnormalIncrement, EachFloatingPointModeMatchesTheReference) {
    const unsigned modes[] = {0u, kFtz, kDaz, kFtz | kDaz};
    const float rates[] = {-1e-33f, 1e-33f, -1e-40f, 1e-40f};
    const std::vector<float> x(600, 0.5f);
    for (unsigned mode : modes) {
        MxcsrScope scope(mode);
        for (float rate : rates) {
            SCOPED_TRACE(testing::Message() << "mxcsr " << mode << " rate " << rate);
            tremoloEngine ref{};
            tremoloInit(ref);
            tremoloSetRate(ref, rate);
            tremoloReset(ref, 384000.0f);
            std::vector<float> want(x.size());
            referenceProcess(ref, x.data(), want.data(), 300);
            referenceProcess(ref, x.data() + 300, want.data() + 300, 300);
            for (const Lane& l : kPaths) {
                if (!tremoloPathAvailable(l.path)) continue;
                SCOPED_TRACE(l.name);
                tremoloEngine e{};
                tremoloInit(e);
                tremoloSetRate(e, rate);
                tremoloReset(e, 384000.0f);
                std::vector<float> got(x.size());
                tremoloProcessOn(l.path, e, x.data(), got.data(), 300);
                tremoloProcessOn(l.path, e, x.data() + 300, got.data() + 300, 300);
                EXPECT_EQ(std::memcmp(got.data(), want.data(), x.size() * sizeof(float)), 0);
                expectSameEngine(e, ref);
            }
        }
    }
}

}  // namespace
