// The two VST 3 modules as a host knows them from their documentation: the
// library file of the build under test, the class ids and names, and the
// channels of the buses. Tests of what both modules share run over this
// table (one gtest parameter per row); the module a test runs against is also
// the current one, which the host objects of plugin_host.h take by default.
#pragma once

#include <ostream>
#include <string>

#include "host/module_loader.h"
#include "host/param_ids.h"
#include "vst3/interfaces.h"

namespace host {

struct Vst3Module {
    const char* label;  // in test names
    const char* libraryFile;
    const char* bundle;
    vst::Uid processorCid;
    vst::Uid controllerCid;
    const char* processorName;
    const char* controllerName;
    vst::int32 channels;
    vst::SpeakerArrangement arrangement;
};

#if defined(LT_MODULE_FILE) && defined(LT_STEREO_MODULE_FILE)
#if !defined(LT_MODULE_BUNDLE)
#define LT_MODULE_BUNDLE ""
#define LT_STEREO_MODULE_BUNDLE ""
#endif
inline const Vst3Module kVst3Modules[] = {
    {"mono", LT_MODULE_FILE, LT_MODULE_BUNDLE, kProcessorCid, kControllerCid, "Lanterfell tremolo example",
     "Lanterfell tremolo example Controller", 1, vst::kMono},
    {"stereo", LT_STEREO_MODULE_FILE, LT_STEREO_MODULE_BUNDLE, kStereoProcessorCid, kStereoControllerCid,
     "Lanterfell tremolo example (stereo)", "Lanterfell tremolo example (stereo) Controller", 2, vst::kStereo},
};
inline const Vst3Module& kMonoModule = kVst3Modules[0];
inline const Vst3Module& kStereoModule = kVst3Modules[1];
#endif

// The module a test runs against; the mono module's ids until a test sets one.
inline const Vst3Module*& currentModuleSlot() {
    static const Vst3Module* current = nullptr;
    return current;
}
inline vst::Uid currentProcessorCid() {
    return currentModuleSlot() != nullptr ? currentModuleSlot()->processorCid : kProcessorCid;
}
inline vst::Uid currentControllerCid() {
    return currentModuleSlot() != nullptr ? currentModuleSlot()->controllerCid : kControllerCid;
}
inline vst::int32 currentChannels() { return currentModuleSlot() != nullptr ? currentModuleSlot()->channels : 1; }

#if defined(LT_MODULE_FILE) && defined(LT_STEREO_MODULE_FILE)
// The library a module of the table is loaded from: the build's, or another
// copy of it (an installed one) that a host program names before the first
// load. Rows are matched by their build file, since test parameters copy them.
inline std::string& libraryFileOf(const Vst3Module& module) {
    static std::string files[2] = {kVst3Modules[0].libraryFile, kVst3Modules[1].libraryFile};
    static std::string other;
    for (int i = 0; i < 2; ++i) {
        if (std::string(module.libraryFile) == kVst3Modules[i].libraryFile) return files[i];
    }
    other = module.libraryFile;
    return other;
}
#else
inline std::string& libraryFileOf(const Vst3Module& module) {
    static std::string other;
    other = module.libraryFile;
    return other;
}
#endif

// Each module's library, loaded once per test program and kept loaded.
inline LoadedModule& loaded(const Vst3Module& module) {
    static LoadedModule modules[2];
    static std::string files[2];
    const std::string& file = libraryFileOf(module);
    for (int i = 0; i < 2; ++i) {
        if (files[i] == file) return modules[i];
        if (files[i].empty()) {
            files[i] = file;
            modules[i].load(file);
            return modules[i];
        }
    }
    static LoadedModule none;
    return none;
}

// gtest shows a row by its label.
inline void PrintTo(const Vst3Module& module, std::ostream* out) { *out << module.label; }

// For INSTANTIATE_TEST_SUITE_P: the row's label as the test name's suffix.
struct Vst3ModuleLabel {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return info.param.label;
    }
};

}  // namespace host
