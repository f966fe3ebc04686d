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
