// The factory preset files a build writes through its VST 3 module
// (tools/preset/make_presets.cpp): the component state inside "<name>.vstpreset",
// read with the project's preset reader and held to the processor's class id.
// They are the independent source the other formats' presets are compared to.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/module_loader.h"
#include "host/param_ids.h"
#include "vstpreset.h"

namespace host {

// The state blob of preset `name` in folder `dir`; empty, with `error` saying
// why, if the file is missing or is no preset of the processor class.
inline std::vector<uint8_t> factoryPresetState(const std::string& dir, const std::string& name, std::string& error) {
    std::string path = dir + "/" + name + ".vstpreset";
#if defined(_WIN32)
    path = LoadedModule::windowsPath(path);
    const bool comLayout = true;
#else
    const bool comLayout = false;
#endif
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return {};
    }
    const vstpreset::Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string classId = vstpreset::classIdText(reinterpret_cast<const uint8_t*>(kProcessorCid.bytes), comLayout);
    vstpreset::Preset preset;
    if (!vstpreset::read(bytes, classId, preset, error)) return {};
    return preset.component;
}

}  // namespace host
