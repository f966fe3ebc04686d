// Host side of the module benchmarks: the tests' loader, processor and stream driven in
// the call order a real host uses, and the lookup of the bundle given at run time.
#include "module_host.h"

#include "host/bundle.h"
#include "host/memory_stream.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace lt_bench {
namespace {

// stat follows symbolic links, so a link to a folder counts as a folder. A failed stat, as for an
// empty or missing path, gives false, which lets the resolvers call this before they know that the
// path exists.
bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// Undoes open in reverse. The two flags record how far open got, so an object whose open failed
// halfway, or was never called, takes down just what was brought up. Either flag being set implies
// that processor_ holds a value.
ModuleHost::~ModuleHost() {
    if (active_) {
        processor_->setProcessing(false);
        processor_->setActive(false);
    }
    if (initialized_) processor_->component->lpVtbl->terminate(processor_->component);
    // Processor and factory go before the library is unloaded: their function tables and code live
    // in it, so a release made after unload would call into unmapped memory.
    processor_.reset();
    if (factory_ != nullptr) factory_->lpVtbl->release(factory_);
    module_.unload();
}

namespace {

// The class id of the factory's first audio processor class; the mono module's
// published id when it lists none (creation then fails and says so).
vst::Uid audioClassOf(vst::IPluginFactory* factory) {
    for (vst::int32 i = 0, n = factory->lpVtbl->countClasses(factory); i < n; ++i) {
        vst::PClassInfo info{};
        if (factory->lpVtbl->getClassInfo(factory, i, &info) != vst::kResultOk) continue;
        if (std::strcmp(info.category, "Audio Module Class") != 0) continue;
        vst::Uid cid{};
        std::memcpy(cid.bytes, info.cid, sizeof cid.bytes);
        return cid;
    }
    return host::kProcessorCid;
}

}  // namespace

bool ModuleHost::open(const std::string& soPath, double sampleRate, float rateHz, float amountPercent,
                      std::string& why, int32_t channels) {
    if (!module_.load(soPath)) {
        why = module_.loaded() ? "ModuleEntry missing or refused" : std::string("cannot load module: ") + dlerror();
        return false;
    }
    factory_ = module_.factory();
    if (factory_ == nullptr) {
        why = "module lacks GetPluginFactory or it returned nothing";
        return false;
    }
    // The factory's audio processor class: the mono module's or the stereo module's.
    host::Processor& p = processor_.emplace(factory_, audioClassOf(factory_));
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
    vst::SpeakerArrangement arrangement = channels == 2 ? vst::kStereo : vst::kMono;
    if (p.audio->lpVtbl->setBusArrangements(p.audio, &arrangement, 1, &arrangement, 1) != vst::kResultOk &&
        channels != 1) {
        why = "the module refused a stereo arrangement (not the stereo module)";
        return false;
    }
    if (channels == 2) {
        block_.inputBus.numChannels = 2;
        block_.inputBus.channelBuffers32 = inputs_;
        block_.outputBus.numChannels = 2;
        block_.outputBus.channelBuffers32 = outputs_;
    }
    p.setup(sampleRate);
    p.activateBuses();
    p.setActive(true);
    p.setProcessing(true);
    active_ = true;

    // One block brings the restored state into the engine; activating again then drops
    // the glide from the defaults, so steady entries start settled.
    float in[2] = {0.0f, 0.0f}, out[2] = {0.0f, 0.0f};
    host::ParamChanges none;
    if (channels == 2)
        process({in, in + 1}, {out, out + 1}, 1, none.changes());
    else
        process(in, out, 1, none.changes());
    p.setProcessing(false);
    p.setActive(false);
    p.setActive(true);
    p.setProcessing(true);
    return true;
}

namespace {

// The explicit path, else the environment variable, else the build's own file.
std::string resolve(const std::string& explicitPath, const char* variable, const char* built) {
    std::string path = explicitPath;
    if (path.empty()) {
        // A variable that is set but empty leaves path empty, so the built-in path still gets its
        // turn.
        if (const char* env = std::getenv(variable)) path = env;
    }
    if (path.empty() && built != nullptr) path = built;
    return path;
}

std::string existingFile(const std::string& path) { return isFile(path) ? path : std::string{}; }

// A bundle folder's name without its suffix; drops trailing slashes from `path`.
std::string folderName(std::string& path, const char* suffix) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t n = std::strlen(suffix);
    if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0) name.resize(name.size() - n);
    return name;
}

#ifndef LT_DEFAULT_BUNDLE_SO
#define LT_DEFAULT_BUNDLE_SO nullptr
#endif
#ifndef LT_DEFAULT_STEREO_BUNDLE_SO
#define LT_DEFAULT_STEREO_BUNDLE_SO nullptr
#endif
#ifndef LT_DEFAULT_CLAP_FILE
#define LT_DEFAULT_CLAP_FILE nullptr
#endif
#ifndef LT_DEFAULT_LV2_SO
#define LT_DEFAULT_LV2_SO nullptr
#endif
#ifndef LT_DEFAULT_AU_SO
#define LT_DEFAULT_AU_SO nullptr
#endif
#ifndef LT_DEFAULT_MACOS_BUNDLE
#define LT_DEFAULT_MACOS_BUNDLE nullptr
#endif

} // namespace

std::string resolveBundle(const std::string& explicitPath) {
    std::string path = resolve(explicitPath, "LT_BUNDLE", LT_DEFAULT_BUNDLE_SO);
    if (path.empty()) return {};
    if (isDirectory(path)) path = host::bundleLibrary(path);
    return existingFile(path);
}

std::string resolveStereoBundle(const std::string& explicitPath) {
    std::string path = resolve(explicitPath, "LT_STEREO_BUNDLE", LT_DEFAULT_STEREO_BUNDLE_SO);
    if (path.empty()) return {};
    if (isDirectory(path)) path = host::bundleLibrary(path);
    return existingFile(path);
}

std::string resolveClap(const std::string& explicitPath) {
    std::string path = resolve(explicitPath, "LT_CLAP", LT_DEFAULT_CLAP_FILE);
    // On macOS the .clap is a bundle folder with the library inside.
    if (isDirectory(path)) {
        // The library is named after the folder without its suffix: /x/Foo.clap becomes
        // /x/Foo.clap/Contents/MacOS/Foo. The size test above 5 keeps a folder called just .clap
        // from ending up with an empty name.
        const std::size_t slash = path.find_last_of('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".clap") == 0) name.resize(name.size() - 5);
        path += "/Contents/MacOS/" + name;
    }
    return path.empty() ? path : existingFile(path);
}

std::string resolveLv2(const std::string& explicitPath) {
    std::string path = resolve(explicitPath, "LT_LV2", LT_DEFAULT_LV2_SO);
    if (isDirectory(path)) {
        const std::string name = folderName(path, ".lv2");
#if defined(__APPLE__)
        path += "/" + name + ".dylib";
#else
        path += "/" + name + ".so";
#endif
    }
    return path.empty() ? path : existingFile(path);
}

std::string resolveMacosBundle(const std::string& explicitPath) {
    std::string path = resolve(explicitPath, "LT_MACOS_BUNDLE", LT_DEFAULT_MACOS_BUNDLE);
    if (isDirectory(path)) path += "/Contents/MacOS/" + folderName(path, ".vst3");
    return path.empty() ? path : existingFile(path);
}

BinaryPaths& binaryPaths() {
    // Built on the first call and shared by all callers; takeBinaryFlag writes through the
    // returned reference.
    static BinaryPaths paths;
    return paths;
}

// The Audio Unit's Linux test module (the component itself runs only on a Mac).
std::string resolveAu(const std::string& explicitPath) {
    const std::string path = resolve(explicitPath, "LT_AU", LT_DEFAULT_AU_SO);
    return path.empty() ? path : existingFile(path);
}

bool takeBinaryFlag(const char* arg) {
    struct Flag {
        const char* prefix;
        std::string BinaryPaths::*path;
    };
    static const Flag flags[] = {{"--bundle=", &BinaryPaths::bundle},
                                 {"--stereo-bundle=", &BinaryPaths::stereoBundle},
                                 {"--clap=", &BinaryPaths::clap},
                                 {"--lv2=", &BinaryPaths::lv2},
                                 {"--au=", &BinaryPaths::au},
                                 {"--macos-bundle=", &BinaryPaths::macosBundle}};
    for (const Flag& f : flags) {
        const std::size_t n = std::strlen(f.prefix);
        if (std::strncmp(arg, f.prefix, n) == 0) {
            binaryPaths().*f.path = arg + n;
            return true;
        }
    }
    return false;
}

} // namespace lt_bench
