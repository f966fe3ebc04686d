// A minimal VST 3 host for one processor of the bundle: loads the module, runs the host's
// usual call order up to processing, and hands process() real parameter-change objects.
#pragma once

#include "vst3_host.h"

#include <string>

namespace lt_bench {

// One queue with one point, the shape of a host's automation inside a block.
class OnePointQueue final : public vst::IParamValueQueue {
public:
    vst::ParamID id = 0;
    int32_t offset = 0;
    double value = 0.0;

    vst::tresult queryInterface(const int8_t* iid, void** obj) override;
    vst::uint32 addRef() override { return 1; }
    vst::uint32 release() override { return 1; }
    vst::ParamID getParameterId() override { return id; }
    int32_t getPointCount() override { return 1; }
    vst::tresult getPoint(int32_t index, int32_t* sampleOffset, double* v) override;
    vst::tresult addPoint(int32_t, double, int32_t*) override { return vst::kResultFalse; }
};

// Zero or one queue; a host passes an empty list on blocks without automation.
class BlockChanges final : public vst::IParameterChanges {
public:
    OnePointQueue queue;
    int32_t count = 0;

    vst::tresult queryInterface(const int8_t* iid, void** obj) override;
    vst::uint32 addRef() override { return 1; }
    vst::uint32 release() override { return 1; }
    int32_t getParameterCount() override { return count; }
    vst::IParamValueQueue* getParameterData(int32_t index) override {
        return index >= 0 && index < count ? &queue : nullptr;
    }
    vst::IParamValueQueue* addParameterData(const vst::ParamID*, int32_t*) override { return nullptr; }
};

class ModuleHost {
public:
    ModuleHost();
    ModuleHost(const ModuleHost&) = delete;
    ModuleHost& operator=(const ModuleHost&) = delete;
    ~ModuleHost();

    // Loads the module and brings one processor to the processing state at the given
    // sample rate with Rate and Amount (plain values) already settled.
    bool open(const std::string& soPath, double sampleRate, float rateHz, float amountPercent,
              std::string& why);

    vst::tresult process(const float* x, float* y, int32_t n, vst::IParameterChanges* changes) {
        inPtr_ = const_cast<float*>(x);
        outPtr_ = y;
        data_.numSamples = n;
        data_.inputParameterChanges = changes;
        return processor_->process(&data_);
    }

private:
    void* lib_ = nullptr;
    vst::IPluginFactory* factory_ = nullptr;
    vst::IComponent* component_ = nullptr;
    vst::IAudioProcessor* processor_ = nullptr;
    bool entered_ = false;
    bool initialized_ = false;
    bool active_ = false;
    float* inPtr_ = nullptr;
    float* outPtr_ = nullptr;
    vst::AudioBusBuffers inBus_{};
    vst::AudioBusBuffers outBus_{};
    vst::ProcessData data_{};
};

// The bundle's library: an explicit path (a .so, or a .vst3 directory), else the
// LT_BUNDLE environment variable, else the build's own module if it was configured in.
std::string resolveBundle(const std::string& explicitPath);

} // namespace lt_bench
