// The LV2 path of the render scenarios (scenarios_lv2.cpp): the LV2 binary
// driven through lv2_descriptor by the project's own host, no lilv.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Lv2ScenarioOutput {
    std::string name;
    std::function<bool(std::vector<uint8_t>&)> make;  // the output samples, channel after channel
};

std::vector<Lv2ScenarioOutput> lv2ScenarioOutputs();
