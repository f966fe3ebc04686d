// Host side of the module benchmarks: the tests' loader, processor and stream driven in
// the call order a real host uses, and the lookup of the bundle given at run time.
#include "module_host.h"

#include "host/bundle.h"
#include "host/memory_stream.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

namespace lt_bench {
namespace {

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

ModuleHost::~ModuleHost() {
    if (active_) {
        processor_->setProcessing(false);
        processor_->setActive(false);
    }
    if (initialized_) processor_->component->lpVtbl->terminate(processor_->component);
    processor_.reset();
    if (factory_ != nullptr) factory_->lpVtbl->release(factory_);
    module_.unload();
}

bool ModuleHost::open(const std::string& soPath, double sampleRate, float rateHz, float amountPercent,
                      std::string& why) {
    if (!module_.load(soPath)) {
        why = module_.loaded() ? "ModuleEntry missing or refused" : std::string("cannot load module: ") + dlerror();
        return false;
    }
    factory_ = module_.factory();
    if (factory_ == nullptr) {
        why = "module lacks GetPluginFactory or it returned nothing";
        return false;
    }
    host::Processor& p = processor_.emplace(factory_);
    if (p.component == nullptr) {
        why = "createInstance of the processor failed";
        return false;
    }
    if (p.audio == nullptr) {
        why = "processor has no IAudioProcessor";
        return false;
    }
    if (p.initialize() != vst::kResultOk) {
        why = "initialize failed";
        return false;
    }
    initialized_ = true;

    // The state blob carries exact plain values, which a normalized change would round.
    host::MemoryStream state(host::stateBlob(rateHz, amountPercent));
    if (p.component->lpVtbl->setState(p.component, state.stream()) != vst::kResultOk) {
        why = "setState refused the parameter blob";
        return false;
    }
    vst::SpeakerArrangement mono = vst::kMono;
    p.audio->lpVtbl->setBusArrangements(p.audio, &mono, 1, &mono, 1);
    p.setup(sampleRate);
    p.activateBuses();
    p.setActive(true);
    p.setProcessing(true);
    active_ = true;

    // One block brings the restored state into the engine; activating again then drops
    // the glide from the defaults, so steady entries start settled.
    float in[1] = {0.0f}, out[1] = {0.0f};
    host::ParamChanges none;
    process(in, out, 1, none.changes());
    p.setProcessing(false);
    p.setActive(false);
    p.setActive(true);
    p.setProcessing(true);
    return true;
}

std::string resolveBundle(const std::string& explicitPath) {
    std::string path = explicitPath;
    if (path.empty()) {
        if (const char* env = std::getenv("LT_BUNDLE")) path = env;
    }
#ifdef LT_DEFAULT_BUNDLE_SO
    if (path.empty()) path = LT_DEFAULT_BUNDLE_SO;
#endif
    if (path.empty()) return {};
    if (isDirectory(path)) path = host::bundleLibrary(path);
    return isFile(path) ? path : std::string{};
}

} // namespace lt_bench
