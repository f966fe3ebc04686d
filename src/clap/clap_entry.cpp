// The CLAP module's one export, clap_entry, and the plug-in factory behind it
// (the preset-discovery factory is in clap_presets.cpp).
// init and deinit are counted: a host and a wrapper inside it may each
// initialise the module, and only the last deinit ends it.

#include "clap_plugin.h"
#include "clap_presets.h"
#include "platform/platform.h"

namespace lt {
namespace {

using namespace clap;

// The count of inits that returned true, behind a lock. The interface
// promises that init and deinit never overlap each other or any other call,
// so the lock only keeps a host that breaks the promise from tearing the count.
uint8_t entryLock = 0;
int32_t entryCount = 0;


// The module keeps nothing of its file: the path is not needed.
// [any thread, never concurrent with another call]
bool entryInit(const char*) {
    lockFlag(entryLock);
    ++entryCount;
    unlockFlag(entryLock);
    return true;
}

// [any thread, never concurrent with another call]
void entryDeinit(void) {
    lockFlag(entryLock);
    if (entryCount > 0) --entryCount;
    unlockFlag(entryLock);
}

// [thread-safe]
uint32_t factoryGetPluginCount(const clap_plugin_factory*) { return clapEntryInitialised() ? kClapPluginCount : 0; }

// [thread-safe]
const clap_plugin_descriptor* factoryGetPluginDescriptor(const clap_plugin_factory*, uint32_t index) {
    if (index >= kClapPluginCount || !clapEntryInitialised()) return nullptr;
    return &clapDescriptors[index];
}

// Only an exact id creates; the host is not called until init.
// [thread-safe]
const clap_plugin* factoryCreatePlugin(const clap_plugin_factory*, const clap_host* host, const char* id) {
    if (id == nullptr || !clapEntryInitialised()) return nullptr;
    for (uint32_t i = 0; i < kClapPluginCount; ++i) {
        if (sameText(id, clapDescriptors[i].id)) return clapCreatePlugin(i, host);
    }
    return nullptr;
}

constexpr clap_plugin_factory clapFactory = {.get_plugin_count = factoryGetPluginCount,
                                             .get_plugin_descriptor = factoryGetPluginDescriptor,
                                             .create_plugin = factoryCreatePlugin};

// The plug-in factory, and the preset-discovery factory under its final id
// and the draft id of the same layout.
// [thread-safe]
const void* entryGetFactory(const char* id) {
    if (id == nullptr || !clapEntryInitialised()) return nullptr;
    if (sameText(id, kPluginFactoryId)) return &clapFactory;
    if (sameText(id, kPresetDiscoveryFactoryId) || sameText(id, kPresetDiscoveryFactoryIdCompat))
        return &clapPresetDiscoveryFactory;
    return nullptr;
}

}  // namespace

// [any thread]
bool clapEntryInitialised() {
    lockFlag(entryLock);
    const bool result = entryCount > 0;
    unlockFlag(entryLock);
    return result;
}
}  // namespace lt

// A namespace-scope const object would have internal linkage: declared extern
// first, with the platform's export marker.
#if LT_WINDOWS
extern "C" __declspec(dllexport) const clap::clap_plugin_entry clap_entry;
#else
extern "C" __attribute__((visibility("default"))) const clap::clap_plugin_entry clap_entry;
#endif
extern "C" const clap::clap_plugin_entry clap_entry = {.clap_version = clap::kVersion,
                                                        .init = lt::entryInit,
                                                        .deinit = lt::entryDeinit,
                                                        .get_factory = lt::entryGetFactory};
