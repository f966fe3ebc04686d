// Preset files and a hosted plug-in instance: restoring one through the host's
// state calls, saving the instance's state as one, and finding the presets
// installed for a plug-in in the standard VST 3 preset folders. Used by
// plugin-render and by the integration tests, on the message thread.
#pragma once

#include "module_probe.h"
#include "vstpreset.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace vst3render
{

// The processor class a JUCE instance was made from, as the factory reports
// it: its id in text form, its name, its subcategories and the vendor.
struct PluginIdentity
{
    std::string classId, name, category, vendor;
};

// Empty classId when the factory lists no audio module class of that name.
PluginIdentity identify (const ModuleProbe& probe, const juce::PluginDescription& description);

// Restores `file` into `instance`: the component state to the component and
// the controller's component state, then the controller's own state if the
// file has one. A file that is not a whole, well-formed preset of `classId`
// is refused before any call, so the instance keeps its state. False with a
// message in `error` on refusal or when the plug-in refuses the state.
bool loadPreset (juce::AudioPluginInstance& instance, const vstpreset::Bytes& file, const std::string& classId,
                 std::string& error);

// The instance's state as a preset file named `presetName`. False with a
// message when the plug-in writes no component state.
bool savePreset (juce::AudioPluginInstance& instance, const PluginIdentity& plugin, const std::string& presetName,
                 vstpreset::Bytes& file, std::string& error);

struct PresetFolder
{
    juce::File folder;
    std::string kind; // "user", "user factory", "shared factory"
};

// The component's state inside a state JUCE saved (getStateInformation):
// the blob of its IComponent chunk; empty when there is none.
vstpreset::Bytes componentBlob (const juce::MemoryBlock& hostState);

// The folders hosts scan for the plug-in's presets, in their order. The shared
// factory folders are taken under `root` when it is given (an unpacked
// package); the user's folders come from the environment.
std::vector<PresetFolder> presetFolders (const PluginIdentity& plugin, const juce::File& root);

} // namespace vst3render
