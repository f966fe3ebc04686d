// The factory presets (core/factory_presets.h) as CLAP hosts find and load
// them: the preset-discovery factory, which lists them without any plug-in
// instance, and the preset-load extension of both plug-ins.
#pragma once

#include "clap_abi.h"

namespace lt {

// One provider, which declares one location inside the binary.
extern const clap::clap_preset_discovery_factory clapPresetDiscoveryFactory;

extern const clap::clap_plugin_preset_load clapPresetLoad;

}  // namespace lt
