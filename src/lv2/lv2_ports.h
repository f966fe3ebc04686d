// The two LV2 plug-ins and their ports, for the plug-in itself and for
// everything that describes or drives it (lv2_data.h adds the texts).
//
// Ports: the control inputs first, by parameter index, then the audio inputs,
// then the audio outputs. A new parameter row adds a control port by itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "lv2_texts.h"
#include "params/parameters.h"

namespace lt::lv2 {

struct Variant {
    const char* uri;
    const char* name;
    uint32_t channels;
    const char* inputSymbols[2];
    const char* outputSymbols[2];
    const char* inputNames[2];
    const char* outputNames[2];
};

inline constexpr Variant kVariants[] = {
    {kMonoUri, kMonoName, 1, {"in", nullptr}, {"out", nullptr}, {"Input", nullptr}, {"Output", nullptr}},
    {kStereoUri, kStereoName, 2, {"in_l", "in_r"}, {"out_l", "out_r"}, {"Left input", "Right input"},
     {"Left output", "Right output"}},
};
inline constexpr uint32_t kVariantCount = static_cast<uint32_t>(std::size(kVariants));
inline constexpr uint32_t kMaxChannels = 2;

inline constexpr uint32_t kControlPorts = static_cast<uint32_t>(kParameterCount);
constexpr uint32_t inputPort(uint32_t channel) { return kControlPorts + channel; }
constexpr uint32_t outputPort(const Variant& v, uint32_t channel) { return kControlPorts + v.channels + channel; }
constexpr uint32_t portCount(const Variant& v) { return kControlPorts + 2 * v.channels; }

}  // namespace lt::lv2
