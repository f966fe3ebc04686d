// The factory presets in CLAP hosts. Discovery lists the rows of the preset
// table from the binary itself (a PLUGIN location, no files), for both
// plug-ins; a load turns a row into the state blob the VST 3 module writes
// into that row's .vstpreset file and loads it as a saved state, through the
// same core, so that it also works while the plug-in processes.
#include "clap_presets.h"

#include <cstdlib>

#include "clap_plugin.h"
#include "clap_texts.h"
#include "core/preset_values.h"
#include "core/state_blob.h"
#include "core/factory_presets.h"
#include "product_texts.h"

namespace lt {
namespace {

using namespace clap;
using presets::FactoryPreset;
using presets::factoryPresets;

// The table gives each preset's values by name; they are the parameters of
// these indexes.
constexpr bool titled(std::size_t index, const char16_t* title) {
    const lt::TextUnit* own = parameterInfo[index].title;
    for (; *title != 0; ++own, ++title) {
        if (*own != *title) return false;
    }
    return *own == 0;
}
static_assert(kParameterCount == 2 && titled(0, u"Rate") && titled(1, u"Amount"),
              "a preset row holds Rate and Amount, the parameters of index 0 and 1");

// A preset's load key is its name in the table (also its VST 3 file name and
// LV2 label). Hosts keep the key in their projects and pass it back verbatim,
// so it must stay the same across versions: never rename a row, add one.
// [any thread]
const char* loadKey(const FactoryPreset& preset) { return preset.name; }

// [any thread]
const FactoryPreset* presetOfKey(const char* key) {
    for (const FactoryPreset& preset : factoryPresets) {
        if (sameText(key, loadKey(preset))) return &preset;
    }
    return nullptr;
}

// The blob of a preset, the bytes its .vstpreset file holds.
// [any thread]
void presetBlob(const FactoryPreset& preset, uint8_t (&blob)[kStateBlobSize]) {
    const double plain[kParameterCount] = {preset.rateHz, preset.amountPercent};  // by parameter index
    float values[kParameterCount];
    corePresetValues(plain, values);
    stateWriteBlob(blob, values);
}

// ---- preset-load ------------------------------------------------------------

// A preset of the table, by the key discovery gave, applied as a state load:
// the host's view is rescanned and the browser told. Anything else keeps the
// state and is reported to the host where it offers preset-load.
// [main thread, also while processing]
bool presetLoadFromLocation(const clap_plugin* plugin, uint32_t kind, const char* location, const char* key) {
    clapInstance* instance = clapInstanceFrom(plugin);
    if (!instance->initialized) return false;
    const char* refusal = nullptr;
    const FactoryPreset* preset = nullptr;
    bool changed = false;
    if (kind != kPresetLocationPlugin || location != nullptr) {
        refusal = "the factory presets are inside the plug-in: location kind 1 (plugin), no location";
    } else if ((preset = presetOfKey(key)) == nullptr) {
        refusal = "no factory preset has this load key";
    } else {
        uint8_t blob[kStateBlobSize];
        presetBlob(*preset, blob);
        if (!clapRestoreBlob(instance, blob, kStateBlobSize, changed)) refusal = "the preset's values do not load";
    }
    const clap_host_preset_load* hostLoad = instance->hostPresetLoad;
    if (refusal != nullptr) {
        if (hostLoad != nullptr && hostLoad->on_error != nullptr)
            hostLoad->on_error(instance->host, kind, location, key, 0, refusal);
        return false;
    }
    if (instance->hostParams != nullptr) instance->hostParams->rescan(instance->host, kParamRescanValues);
    if (hostLoad != nullptr && hostLoad->loaded != nullptr) hostLoad->loaded(instance->host, kind, location, key);
    return true;
}

// ---- Discovery ----------------------------------------------------------------

// The plug-ins' category and kind, as their descriptors name them.
constexpr const char* kPresetFeatures[] = {"audio-effect", "tremolo"};

constexpr clap_preset_discovery_provider_descriptor kProviderDescriptor = {
    .clap_version = kVersion, .id = dataClapPresetsId, .name = dataClapPresetsName, .vendor = dataVendor};

constexpr clap_preset_discovery_location kLocation = {.flags = kPresetIsFactoryContent,
                                                      .name = dataClapPresetsName,
                                                      .kind = kPresetLocationPlugin,
                                                      .location = nullptr};

// The host's provider record comes first, so that the pointer the host hands
// back is the provider's own.
struct presetProvider {
    clap_preset_discovery_provider provider;
    const clap_preset_discovery_indexer* indexer;
};

// [one thread at a time]
presetProvider* providerFrom(const clap_preset_discovery_provider* provider) {
    return static_cast<presetProvider*>(provider->provider_data);
}

// The one location; no file type, no sound pack.
// [one thread at a time: the provider's]
bool providerInit(const clap_preset_discovery_provider* provider) {
    const clap_preset_discovery_indexer* indexer = providerFrom(provider)->indexer;
    return indexer->declare_location != nullptr && indexer->declare_location(indexer, &kLocation);
}

// [one thread at a time: the provider's]
void providerDestroy(const clap_preset_discovery_provider* provider) { std::free(providerFrom(provider)); }

// Every preset of the table, in its order, for both plug-ins. Only the
// location init declared has presets; the answer does not depend on init.
// [one thread at a time: the provider's]
bool providerGetMetadata(const clap_preset_discovery_provider*, uint32_t kind, const char* location,
                         const clap_preset_discovery_metadata_receiver* receiver) {
    if (kind != kPresetLocationPlugin || location != nullptr || receiver == nullptr || receiver->begin_preset == nullptr)
        return false;
    for (const FactoryPreset& preset : factoryPresets) {
        if (!receiver->begin_preset(receiver, preset.name, loadKey(preset))) break;
        if (receiver->add_plugin_id != nullptr) {
            for (const clap_plugin_descriptor& plugin : clapDescriptors) {
                const clap_universal_plugin_id id = {.abi = "clap", .id = plugin.id};
                receiver->add_plugin_id(receiver, &id);
            }
        }
        if (receiver->set_flags != nullptr) receiver->set_flags(receiver, kPresetIsFactoryContent);
        if (receiver->add_creator != nullptr) receiver->add_creator(receiver, dataVendor);
        if (receiver->add_feature != nullptr) {
            for (const char* feature : kPresetFeatures) receiver->add_feature(receiver, feature);
        }
    }
    return true;
}

// [one thread at a time: the provider's]
const void* providerGetExtension(const clap_preset_discovery_provider*, const char*) { return nullptr; }

constexpr clap_preset_discovery_provider kProviderTemplate = {.desc = &kProviderDescriptor,
                                                              .provider_data = nullptr,
                                                              .init = providerInit,
                                                              .destroy = providerDestroy,
                                                              .get_metadata = providerGetMetadata,
                                                              .get_extension = providerGetExtension};

// [thread-safe]
uint32_t discoveryCount(const clap_preset_discovery_factory*) { return clapEntryInitialised() ? 1 : 0; }

// [thread-safe]
const clap_preset_discovery_provider_descriptor* discoveryGetDescriptor(const clap_preset_discovery_factory*,
                                                                       uint32_t index) {
    return index == 0 && clapEntryInitialised() ? &kProviderDescriptor : nullptr;
}

// A provider that keeps the indexer for its init; it calls nothing of the
// indexer's here.
// [thread-safe]
const clap_preset_discovery_provider* discoveryCreate(const clap_preset_discovery_factory*,
                                                      const clap_preset_discovery_indexer* indexer, const char* id) {
    if (indexer == nullptr || !versionIsCompatible(indexer->clap_version) || !sameText(id, kProviderDescriptor.id) ||
        !clapEntryInitialised())
        return nullptr;
    auto* provider = static_cast<presetProvider*>(std::calloc(1, sizeof(presetProvider)));
    if (provider == nullptr) return nullptr;
    provider->provider = kProviderTemplate;
    provider->provider.provider_data = provider;
    provider->indexer = indexer;
    return &provider->provider;
}

}  // namespace

const clap_preset_discovery_factory clapPresetDiscoveryFactory = {
    .count = discoveryCount, .get_descriptor = discoveryGetDescriptor, .create = discoveryCreate};

const clap_plugin_preset_load clapPresetLoad = {.from_location = presetLoadFromLocation};

}  // namespace lt
