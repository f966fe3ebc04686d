// The bench's hosts for the CLAP file and the LV2 bundle: the tests' host objects,
// brought up in a host's usual order to processing with Rate and Amount settled, and a
// per-block call that only points the reused records at the caller's buffers.
#pragma once

#include "host/clap_events.h"
#include "host/clap_host.h"
#include "host/clap_process.h"
#ifdef LT_HAVE_LV2
#include "host/lv2_host.h"
#endif
#ifdef LT_HAVE_AU
#include "host/au_host.h"
#endif

#include <optional>
#include <string>

namespace lt_bench {

class ClapRunner {
public:
    ClapRunner() = default;
    ClapRunner(const ClapRunner&) = delete;
    ClapRunner& operator=(const ClapRunner&) = delete;
    ~ClapRunner();

    bool open(const std::string& file, uint32_t channels, double sampleRate, float rateHz, float amountPercent,
              std::string& why);

    // One process call over `n` frames with the given input events.
    int32_t process(const float* const* x, float* const* y, uint32_t n, const clap::clap_input_events* events) {
        for (uint32_t c = 0; c < channels_; ++c) {
            block_->inputs[c] = const_cast<float*>(x[c]);
            block_->outputs[c] = y[c];
        }
        block_->process.frames_count = n;
        block_->process.in_events = events;
        return plugin_->plugin->process(plugin_->plugin, &block_->process);
    }

private:
    std::optional<host::ClapLibrary> library_;
    bool initialized_ = false;
    std::optional<host::ClapPlugin> plugin_;
    bool processing_ = false;
    std::optional<host::ClapBlock> block_;
    uint32_t channels_ = 1;
};

#ifdef LT_HAVE_AU
// The Audio Unit rendered as a host renders it: the input through a render
// callback, which hands the unit the caller's input buffers instead of
// copying into the unit's, and the output into the caller's buffers.
class AuRunner {
public:
    bool open(const std::string& file, uint32_t channels, double sampleRate, float rateHz, float amountPercent,
              std::string& why);

    // One render of `n` frames, with the events scheduled for it.
    au::OSStatus render(const float* const* x, float* const* y, uint32_t n,
                        const au::AudioUnitParameterEvent* events, uint32_t eventCount) {
        input_[0] = x[0];
        input_[1] = x[1];
        if (eventCount != 0) schedule_(unit_->self(), events, eventCount);
        list_.count = channels_;
        for (uint32_t c = 0; c < channels_; ++c) list_.buffers[c] = {1, n * 4, y[c]};
        stamp_.mSampleTime += n;
        au::AudioUnitRenderActionFlags flags = 0;
        return render_(unit_->self(), &flags, &stamp_, 0, n, reinterpret_cast<au::AudioBufferList*>(&list_));
    }

private:
    static au::OSStatus pull(void* refCon, au::AudioUnitRenderActionFlags*, const au::AudioTimeStamp*, uint32_t,
                             uint32_t frames, au::AudioBufferList* ioData) {
        const auto* self = static_cast<const AuRunner*>(refCon);
        for (uint32_t c = 0; c < ioData->mNumberBuffers; ++c) {
            ioData->mBuffers[c].mData = const_cast<float*>(self->input_[c]);
            ioData->mBuffers[c].mDataByteSize = frames * 4;
        }
        return au::noErr;
    }

    std::optional<host::AuUnit> unit_;
    au::RenderProc render_ = nullptr;
    au::ScheduleParametersProc schedule_ = nullptr;
    const float* input_[2] = {nullptr, nullptr};
    struct {
        uint32_t count;
        au::AudioBuffer buffers[2];
    } list_{};
    au::AudioTimeStamp stamp_{};
    uint32_t channels_ = 1;
};
#endif

#ifdef LT_HAVE_LV2
class Lv2Runner {
public:
    bool open(const std::string& file, uint32_t channels, double sampleRate, float rateHz, float amountPercent,
              std::string& why);

    // The Amount control port's value, read by the next run.
    float& amount() { return plugin_->controls[host::kLv2AmountPort]; }

    // Connects the audio ports to this block's buffers, as a host does when they move, and runs.
    void run(const float* const* x, float* const* y, uint32_t n) {
        plugin_->connectAudio(x, y);
        plugin_->run(n);
    }

private:
    std::optional<host::Lv2Library> library_;
    std::optional<host::Lv2Plugin> plugin_;
};
#endif

// The plain Amount value that a normalized one maps to, as a VST 3 or CLAP host's
// automation reaches the engine; what an LV2 host writes into the control port instead.
float amountPlainOf(double normalized);

} // namespace lt_bench
