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
    // sample rate with Rate and Amount (plain values) already settled.
    bool open(const std::string& soPath, double sampleRate, float rateHz, float amountPercent,
              std::string& why);

    vst::tresult process(const float* x, float* y, int32_t n, vst::IParameterChanges* changes) {
        block_.inputChannel[0] = const_cast<float*>(x);
        block_.outputChannel[0] = y;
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
};

// The bundle's library: an explicit path (a .so, or a .vst3 directory), else the
// LT_BUNDLE environment variable, else the build's own module if it was configured in.
std::string resolveBundle(const std::string& explicitPath);

} // namespace lt_bench
