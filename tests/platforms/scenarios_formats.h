// The render scenarios that every format plays (scenarios_formats.cpp): the
// VST 3 module's renders, and the CLAP and LV2 renders that must equal them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FormatScenarioOutput {
    std::string name;
    // The VST 3 renders whose bytes, one after the other, this file must
    // equal; empty for a VST 3 render itself.
    std::vector<std::string> sameAs;
    std::function<bool(std::vector<uint8_t>&)> make;  // false if a plug-in refused a call
    // Only some platforms' builds have this format: a folder without the
    // file is not counted against it.
    bool someBuildsOnly = false;
};

std::vector<FormatScenarioOutput> formatScenarioOutputs();
