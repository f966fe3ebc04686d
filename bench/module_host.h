// The bench's host for one processor of a bundle found at run time: the tests' host
// objects, brought up in a host's usual order to processing, and a process call that
// only points the reused block at the caller's buffers.
#pragma once

#include "host/module_loader.h"
#include "host/plugin_host.h"
#include "host/process_block.h"

#include <optional>
#include <string>

namespace lt_bench {

class ModuleHost {
public:
    ModuleHost() = default;
    ModuleHost(const ModuleHost&) = delete;
    ModuleHost& operator=(const ModuleHost&) = delete;
    ~ModuleHost();

    // Loads the module and brings one processor to the processing state at the given
    // sample rate with Rate and Amount (plain values) already settled, its buses of
    // `channels` channels (2 for the stereo module).
    bool open(const std::string& soPath, double sampleRate, float rateHz, float amountPercent,
              std::string& why, int32_t channels = 1);

    vst::tresult process(const float* x, float* y, int32_t n, vst::IParameterChanges* changes) {
        block_.inputChannel[0] = const_cast<float*>(x);
        block_.outputChannel[0] = y;
        block_.data.numSamples = n;
        block_.data.inputParameterChanges = changes;
        return processor_->process(block_);
    }

    // Both channels of a stereo module.
    vst::tresult process(const float* const (&x)[2], float* const (&y)[2], int32_t n,
                         vst::IParameterChanges* changes) {
        inputs_[0] = const_cast<float*>(x[0]);
        inputs_[1] = const_cast<float*>(x[1]);
        outputs_[0] = y[0];
        outputs_[1] = y[1];
        block_.data.numSamples = n;
        block_.data.inputParameterChanges = changes;
        return processor_->process(block_);
    }

private:
    host::LoadedModule module_;
    vst::IPluginFactory* factory_ = nullptr;
    std::optional<host::Processor> processor_;
    bool initialized_ = false;
    bool active_ = false;
    host::ProcessBlock block_{0};
    float* inputs_[2] = {nullptr, nullptr};
    float* outputs_[2] = {nullptr, nullptr};
};

// The bundle's library: an explicit path (a .so, or a .vst3 directory), else the
// LT_BUNDLE environment variable, else the build's own module if it was configured in.
std::string resolveBundle(const std::string& explicitPath);

// The same for the other binaries the per-format entries load: the stereo VST 3
// module (LT_STEREO_BUNDLE), the .clap file (LT_CLAP) and the LV2 bundle's
// library or folder (LT_LV2).
std::string resolveStereoBundle(const std::string& explicitPath);
std::string resolveClap(const std::string& explicitPath);
std::string resolveLv2(const std::string& explicitPath);
std::string resolveAu(const std::string& explicitPath);
// The macOS VST 3 module (a Mach-O file, or its .vst3 folder) for the entry that runs
// it through the Mach-O loader (LT_MACOS_BUNDLE).
std::string resolveMacosBundle(const std::string& explicitPath);

// The paths given on the command line, by flag; empty when not given.
struct BinaryPaths {
    std::string bundle, stereoBundle, clap, lv2, au, macosBundle;
};
BinaryPaths& binaryPaths();
// Takes --bundle=, --stereo-bundle=, --clap=, --lv2=, --au= or --macos-bundle=; false for
// any other argument.
bool takeBinaryFlag(const char* arg);

} // namespace lt_bench
