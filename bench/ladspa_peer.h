// The packaged peer, TAP Tremolo, loaded as a binary through its LADSPA descriptor.
#pragma once

#include <ladspa.h>

#include <string>

namespace lt_bench {

class LadspaPeer {
public:
    LadspaPeer() = default;
    LadspaPeer(const LadspaPeer&) = delete;
    LadspaPeer& operator=(const LadspaPeer&) = delete;
    ~LadspaPeer();

    // Loads the library, finds the tremolo and sets Frequency, Depth and the gain port
    // (neutral); on failure returns false with the reason in why.
    bool open(const std::string& path, float sampleRate, float rateHz, float depthPercent,
              std::string& why);

    void run(const float* x, float* y, unsigned long n) {
        desc_->connect_port(handle_, inPort_, const_cast<LADSPA_Data*>(x));
        desc_->connect_port(handle_, outPort_, y);
        desc_->run(handle_, n);
    }

    const std::string& describePorts() const { return ports_; }

private:
    void* lib_ = nullptr;
    const LADSPA_Descriptor* desc_ = nullptr;
    LADSPA_Handle handle_ = nullptr;
    unsigned long inPort_ = 0;
    unsigned long outPort_ = 0;
    // Control values must outlive the instance: LADSPA reads them through the pointers.
    LADSPA_Data controls_[16] = {};
    std::string ports_;
};

inline constexpr const char* kTapTremoloPath = "/usr/lib/ladspa/tap_tremolo.so";

} // namespace lt_bench
