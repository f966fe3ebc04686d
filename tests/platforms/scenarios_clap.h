// The CLAP module's part of the render scenarios (scenarios_clap.cpp): output
// files that the platforms' builds must write byte for byte alike.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ClapScenarioOutput {
    std::string name;
    std::function<bool(std::vector<uint8_t>&)> make;  // false if the module refused a call
};

std::vector<ClapScenarioOutput> clapScenarioOutputs();
