// The CLAP plug-in: one instance record per plug-in the host creates, mono or
// stereo, around the processor core that the VST 3 processor uses too. The
// factory (clap_entry.cpp) creates instances; everything else the host calls
// goes through the tables in clap_plugin.cpp.
#pragma once

#include <cstdint>

#include "clap_abi.h"
#include "core/processor_core.h"

namespace lt {

inline constexpr uint32_t kClapMaxChannels = 2;

// The host's clap_plugin record comes first, so that the pointer the host
// hands back is the instance's own.
struct clapInstance {
    clap::clap_plugin plugin;
    const clap::clap_host* host;
    const clap::clap_host_params* hostParams;  // null when the host has none
    const clap::clap_host_preset_load* hostPresetLoad;  // likewise
    uint32_t channels;                         // 1 or 2, from the descriptor
    float sampleRate;
    bool initialized;
    bool active;
    bool processing;
    processorCore core;
};

// [any thread]
inline clapInstance* clapInstanceFrom(const clap::clap_plugin* plugin) {
    return static_cast<clapInstance*>(plugin->plugin_data);
}

// Whether two NUL-terminated texts are the same (the ids hosts name
// factories, plug-ins and extensions by). A null text equals nothing.
// [any thread]
inline bool sameText(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    for (; *a == *b; ++a, ++b) {
        if (*a == 0) return true;
    }
    return false;
}

// The descriptors, in factory order: mono, then stereo.
inline constexpr uint32_t kClapPluginCount = 2;
extern const clap::clap_plugin_descriptor clapDescriptors[kClapPluginCount];

// A new instance for descriptor `index` and `host`, or null. It calls nothing
// of the host's. [main thread]
const clap::clap_plugin* clapCreatePlugin(uint32_t index, const clap::clap_host* host);

// A saved state's bytes as a load takes them: decoded in full first, so that
// a refused blob (a wrong length, a NaN) changes nothing and gives false;
// then handed to the core, which passes the values to the audio side at its
// next block. `changed` tells whether any value differs from before.
// [main thread, also while processing]
bool clapRestoreBlob(clapInstance* instance, const uint8_t* bytes, int64_t length, bool& changed);

// Whether the entry is initialised: every factory answers only then.
// [any thread]
bool clapEntryInitialised();

}  // namespace lt
