// Stereo calls whose channel buffers the host shares or lets overlap: the
// layouts the stereo tests hand a loaded plug-in, and what each call must
// leave in memory. Every output is the mono render of its own channel's input
// as it was before the call, as if both inputs were read before either output
// was written; where both outputs are one buffer, the right channel's stays.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "host/reference.h"

namespace host {

// Where a channel buffer starts: one of four regions of memory, at an offset.
struct BufferPlace {
    std::size_t region;
    std::size_t offset;
};

struct SharedLayout {
    const char* what;
    BufferPlace x[2];
    BufferPlace y[2];
};

// Room before and after the usual offset, for buffers a few samples apart.
inline constexpr std::size_t kLayoutMargin = 8;
inline constexpr std::size_t kAt = kLayoutMargin;

inline constexpr SharedLayout kSharedLayouts[] = {
    {"separate buffers", {{0, kAt}, {1, kAt}}, {{2, kAt}, {3, kAt}}},
    {"both in place", {{0, kAt}, {1, kAt}}, {{0, kAt}, {1, kAt}}},
    {"one input for both", {{0, kAt}, {0, kAt}}, {{2, kAt}, {3, kAt}}},
    {"one input for both, in place on the left", {{0, kAt}, {0, kAt}}, {{0, kAt}, {2, kAt}}},
    {"one input for both, in place on the right", {{0, kAt}, {0, kAt}}, {{2, kAt}, {0, kAt}}},
    {"one buffer for everything", {{0, kAt}, {0, kAt}}, {{0, kAt}, {0, kAt}}},
    {"channels swapped in place", {{0, kAt}, {1, kAt}}, {{1, kAt}, {0, kAt}}},
    {"left output on the right input", {{0, kAt}, {1, kAt}}, {{1, kAt}, {2, kAt}}},
    {"right output on the left input", {{0, kAt}, {1, kAt}}, {{2, kAt}, {0, kAt}}},
    {"one output for both", {{0, kAt}, {1, kAt}}, {{2, kAt}, {2, kAt}}},
    {"left output 5 samples into the right input", {{0, kAt}, {1, kAt}}, {{1, kAt + 5}, {2, kAt}}},
    {"left output 5 samples before the right input", {{0, kAt}, {1, kAt}}, {{1, kAt - 5}, {2, kAt}}},
    {"right output 3 samples into its own input", {{0, kAt}, {1, kAt}}, {{2, kAt}, {1, kAt + 3}}},
    {"right output 1 sample before its own input", {{0, kAt}, {1, kAt}}, {{2, kAt}, {1, kAt - 1}}},
};

// The four regions of one call and the channel pointers into them; each
// region starts as its own noise.
struct SharedBuffers {
    const SharedLayout& layout;
    std::size_t n;
    std::vector<float> regions[4];
    const float* x[2];
    float* y[2];

    SharedBuffers(const SharedLayout& l, std::size_t samples) : layout(l), n(samples) {
        for (std::size_t r = 0; r < 4; ++r) regions[r] = noise(n + 2 * kLayoutMargin, static_cast<uint32_t>(31 + r));
        for (std::size_t c = 0; c < 2; ++c) {
            x[c] = regions[l.x[c].region].data() + l.x[c].offset;
            y[c] = regions[l.y[c].region].data() + l.y[c].offset;
        }
    }

    // What the regions must hold after the call, from their contents now and
    // `mono`, the mono render of a channel's input.
    std::vector<std::vector<float>> expected(const std::function<std::vector<float>(const std::vector<float>&)>& mono) const {
        std::vector<std::vector<float>> want(std::begin(regions), std::end(regions));
        std::vector<float> out[2];
        for (std::size_t c = 0; c < 2; ++c) out[c] = mono(std::vector<float>(x[c], x[c] + n));
        for (std::size_t c = 0; c < 2; ++c) {
            const BufferPlace& p = layout.y[c];
            for (std::size_t i = 0; i < n; ++i) want[p.region][p.offset + i] = out[c][i];
        }
        return want;
    }

    // Empty when the regions hold `want` bit for bit, else where they first differ.
    std::string difference(const std::vector<std::vector<float>>& want) const {
        for (std::size_t r = 0; r < 4; ++r) {
            const std::vector<uint32_t> got = bitsOf(regions[r]), expect = bitsOf(want[r]);
            for (std::size_t i = 0; i < got.size(); ++i)
                if (got[i] != expect[i]) return "region " + std::to_string(r) + " sample " + std::to_string(i);
        }
        return {};
    }
};

}  // namespace host
