// Loads TAP Tremolo and wires its ports by what the descriptor says about them, so a
// different port order in another build of the package is still handled.
#include "ladspa_peer.h"

#include <dlfcn.h>

#include <cctype>
#include <cstring>

namespace lt_bench {
namespace {

// If name ends first, its terminating zero differs from the prefix character, so the loop returns
// false without reading past the end.
bool startsWithNoCase(const char* name, const char* prefix) {
    for (; *prefix != '\0'; ++name, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*name)) != std::tolower(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

// Tries the word at each position of name, so "freq" matches "LFO Frequency" at offset 4. An empty
// name never matches.
bool containsNoCase(const char* name, const char* word) {
    for (; *name != '\0'; ++name)
        if (startsWithNoCase(name, word)) return true;
    return false;
}

} // namespace

// The descriptor and its functions live inside the library, so the instance has to be cleaned up
// before dlclose unmaps them.
LadspaPeer::~LadspaPeer() {
    if (handle_ != nullptr) {
        if (desc_->deactivate != nullptr) desc_->deactivate(handle_);
        desc_->cleanup(handle_);
    }
    if (lib_ != nullptr) dlclose(lib_);
}

// On failure, why holds the reason, and whatever was already acquired stays in the members for the
// destructor to release.
bool LadspaPeer::open(const std::string& path, float sampleRate, float rateHz, float depthPercent,
                      std::string& why) {
    // RTLD_NOW binds the symbols at load, so an unresolved one fails here and no lazy binding
    // falls into a timed run.
    lib_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib_ == nullptr) {
        why = std::string("cannot load ") + path + ": " + dlerror();
        return false;
    }
    auto entry = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(lib_, "ladspa_descriptor"));
    if (entry == nullptr) {
        why = path + " has no ladspa_descriptor";
        return false;
    }
    // The library returns null past its last plug-in, so desc_ ends up as the first label match or
    // null.
    for (unsigned long i = 0; (desc_ = entry(i)) != nullptr; ++i)
        if (containsNoCase(desc_->Label, "tremolo")) break;
    if (desc_ == nullptr) {
        why = path + " holds no tremolo plug-in";
        return false;
    }
    // controls_ is indexed by port number, audio ports included, so the total port count must fit,
    // not just the number of controls.
    if (desc_->PortCount > sizeof controls_ / sizeof controls_[0]) {
        why = "too many ports";
        return false;
    }
    handle_ = desc_->instantiate(desc_, static_cast<unsigned long>(sampleRate));
    if (handle_ == nullptr) {
        why = "instantiate failed";
        return false;
    }

    bool haveIn = false, haveOut = false, haveRate = false, haveDepth = false;
    ports_ = desc_->Name;
    for (unsigned long p = 0; p < desc_->PortCount; ++p) {
        const LADSPA_PortDescriptor pd = desc_->PortDescriptors[p];
        const char* name = desc_->PortNames[p];
        const LADSPA_PortRangeHint& hint = desc_->PortRangeHints[p];
        std::string role;
        if (LADSPA_IS_PORT_AUDIO(pd)) {
            // The first audio port in each direction wins. Its index is recorded here, without
            // connecting a buffer yet.
            if (LADSPA_IS_PORT_INPUT(pd) && !haveIn) { inPort_ = p; haveIn = true; role = "signal in"; }
            else if (LADSPA_IS_PORT_OUTPUT(pd) && !haveOut) { outPort_ = p; haveOut = true; role = "signal out"; }
            else role = "unused audio";
        } else {
            LADSPA_Data v = 0.0f;
            // The first matching test decides the role, so a name containing both "rate" and
            // "depth" counts as the rate.
            if (containsNoCase(name, "freq") || containsNoCase(name, "rate")) {
                v = rateHz; haveRate = true; role = "rate";
            } else if (containsNoCase(name, "depth")) {
                v = depthPercent; haveDepth = true; role = "depth";
            } else if (containsNoCase(name, "gain") || containsNoCase(name, "level")) {
                // Neutral gain: 0 dB on a decibel port, unity on a linear one.
                v = containsNoCase(name, "db") ? 0.0f : 1.0f;
                role = "gain (neutral)";
            } else {
                v = LADSPA_IS_HINT_BOUNDED_BELOW(hint.HintDescriptor) ? hint.LowerBound : 0.0f;
                role = "other (lower bound)";
            }
            controls_[p] = v;
            role += " = " + std::to_string(v);
            // The plug-in keeps this address and reads the value when it runs, so controls_ must
            // not move while the instance lives.
            desc_->connect_port(handle_, p, &controls_[p]);
        }
        ports_ += "\n  port " + std::to_string(p) + " \"" + name + "\": " + role;
    }
    // Checked after the loop so that the message can list all ports with the roles they were
    // given.
    if (!haveIn || !haveOut || !haveRate || !haveDepth) {
        why = "unexpected ports: " + ports_;
        return false;
    }
    // LADSPA lets a plug-in leave activate null. Where present, it must be called before the first
    // run.
    if (desc_->activate != nullptr) desc_->activate(handle_);
    return true;
}

} // namespace lt_bench
