// The host side of the CLAP module as the tests drive it: the .clap file
// loaded as a host loads it (immediate binding, clap_entry, init with the
// file's path), a clap_host record with the host extensions a strict host
// offers (params and preset-load, recording what the plug-in asks of it), and
// one plug-in instance with its extensions, destroyed when the test ends.
#pragma once

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "clap/clap_abi.h"
#include "host/clap_streams.h"
#include "host/module_loader.h"

namespace host {

inline constexpr char kClapMonoId[] = "example.velmorin.lanterfell_trem";
inline constexpr char kClapStereoId[] = "example.velmorin.lanterfell_trem.stereo";

// The .clap library, opened and closed; init and deinit are the test's to call.
class ClapLibrary {
public:
    explicit ClapLibrary(std::string path) : path_(std::move(path)), library_(path_) {
        entry_ = static_cast<const clap::clap_plugin_entry*>(symbol("clap_entry"));
    }
    ClapLibrary(const ClapLibrary&) = delete;
    ClapLibrary& operator=(const ClapLibrary&) = delete;

    void* symbol(const char* name) const { return library_.symbol(name); }
    const clap::clap_plugin_entry* entry() const { return entry_; }
    // The path init receives: the file, in the platform's own form.
    std::string initPath() const {
#if defined(_WIN32)
        return LoadedModule::windowsPath(path_);
#else
        return path_;
#endif
    }
    bool init() const { return entry_ != nullptr && entry_->init(initPath().c_str()); }
    void deinit() const { entry_->deinit(); }
    const clap::clap_plugin_factory* factory() const {
        return static_cast<const clap::clap_plugin_factory*>(entry_->get_factory(clap::kPluginFactoryId));
    }
    const clap::clap_preset_discovery_factory* presetFactory() const {
        return static_cast<const clap::clap_preset_discovery_factory*>(
            entry_->get_factory(clap::kPresetDiscoveryFactoryId));
    }

private:
    std::string path_;
    Library library_;
    const clap::clap_plugin_entry* entry_ = nullptr;
};

#ifdef LT_CLAP_FILE
// The module under test, opened and initialised once per test program; a
// program may name another file (an installed copy) before the first use.
inline std::string& sharedClapFile() {
    static std::string file = LT_CLAP_FILE;
    return file;
}
inline const ClapLibrary& sharedClap() {
    static ClapLibrary library(sharedClapFile());
    static const bool initialised = library.init();
    (void)initialised;
    return library;
}
#endif

// One call of the host's preset-load extension: its arguments (a null text
// kept apart from an empty one) and the thread it came on.
struct ClapPresetCall {
    uint32_t kind = 0;
    bool locationNull = true;
    std::string location;
    bool keyNull = true;
    std::string key;
    int32_t osError = 0;
    std::string message;  // on_error only
    std::thread::id thread;
};

// A clap_host record with the params and preset-load extensions, counting
// the plug-in's calls. preset-load is offered under the final id, or under
// `presetLoadId` when a test sets another.
struct ClapHost {
    clap::clap_host host{};
    clap::clap_host_params params{};
    clap::clap_host_preset_load presetLoad{};
    bool offerParams = true;
    bool offerPresetLoad = true;
    const char* presetLoadId = clap::kExtPresetLoad;
    int extensionQueries = 0;
    std::vector<uint32_t> rescans;  // the flags of each params rescan
    std::vector<std::thread::id> rescanThreads;
    std::vector<ClapPresetCall> presetErrors;  // on_error
    std::vector<ClapPresetCall> presetsLoaded;  // loaded
    int callbacks = 0;              // request_callback
    int restarts = 0;
    int processRequests = 0;
    int flushRequests = 0;

    ClapHost() {
        host.clap_version = clap::kVersion;
        host.host_data = this;
        host.name = "lanterfell test host";
        host.vendor = "";
        host.url = "";
        host.version = "1.0";
        host.get_extension = getExtension;
        host.request_restart = [](const clap::clap_host* h) { ++from(h)->restarts; };
        host.request_process = [](const clap::clap_host* h) { ++from(h)->processRequests; };
        host.request_callback = [](const clap::clap_host* h) { ++from(h)->callbacks; };
        params.rescan = [](const clap::clap_host* h, uint32_t flags) {
            from(h)->rescans.push_back(flags);
            from(h)->rescanThreads.push_back(std::this_thread::get_id());
        };
        params.clear = [](const clap::clap_host*, clap::clap_id, uint32_t) {};
        params.request_flush = [](const clap::clap_host* h) { ++from(h)->flushRequests; };
        presetLoad.on_error = [](const clap::clap_host* h, uint32_t kind, const char* location, const char* key,
                                 int32_t osError, const char* message) {
            ClapPresetCall call = presetCall(kind, location, key);
            call.osError = osError;
            call.message = message != nullptr ? message : "(null)";
            from(h)->presetErrors.push_back(call);
        };
        presetLoad.loaded = [](const clap::clap_host* h, uint32_t kind, const char* location, const char* key) {
            from(h)->presetsLoaded.push_back(presetCall(kind, location, key));
        };
    }
    ClapHost(const ClapHost&) = delete;
    ClapHost& operator=(const ClapHost&) = delete;

    static ClapHost* from(const clap::clap_host* h) { return static_cast<ClapHost*>(h->host_data); }
    static const void* getExtension(const clap::clap_host* h, const char* id) {
        ClapHost* self = from(h);
        ++self->extensionQueries;
        if (self->offerParams && std::strcmp(id, clap::kExtParams) == 0) return &self->params;
        if (self->offerPresetLoad && std::strcmp(id, self->presetLoadId) == 0) return &self->presetLoad;
        return nullptr;
    }
    static ClapPresetCall presetCall(uint32_t kind, const char* location, const char* key) {
        ClapPresetCall call;
        call.kind = kind;
        call.locationNull = location == nullptr;
        call.location = location != nullptr ? location : "";
        call.keyNull = key == nullptr;
        call.key = key != nullptr ? key : "";
        call.thread = std::this_thread::get_id();
        return call;
    }
};

// One plug-in instance and its extensions. The instance is created but not
// initialised; init() and the rest follow a host's order.
struct ClapPlugin {
    ClapHost hostDouble;
    const clap::clap_plugin* plugin = nullptr;
    const clap::clap_plugin_params* params = nullptr;
    const clap::clap_plugin_state* state = nullptr;
    const clap::clap_plugin_audio_ports* ports = nullptr;
    const clap::clap_plugin_latency* latency = nullptr;
    const clap::clap_plugin_preset_load* presetLoad = nullptr;
    bool active = false;

    ClapPlugin(const clap::clap_plugin_factory* factory, const char* id) {
        plugin = factory->create_plugin(factory, &hostDouble.host, id);
        if (plugin == nullptr) return;
        params = static_cast<const clap::clap_plugin_params*>(plugin->get_extension(plugin, clap::kExtParams));
        state = static_cast<const clap::clap_plugin_state*>(plugin->get_extension(plugin, clap::kExtState));
        ports = static_cast<const clap::clap_plugin_audio_ports*>(plugin->get_extension(plugin, clap::kExtAudioPorts));
        latency = static_cast<const clap::clap_plugin_latency*>(plugin->get_extension(plugin, clap::kExtLatency));
        presetLoad =
            static_cast<const clap::clap_plugin_preset_load*>(plugin->get_extension(plugin, clap::kExtPresetLoad));
    }
#ifdef LT_CLAP_FILE
    explicit ClapPlugin(const char* id = kClapMonoId) : ClapPlugin(sharedClap().factory(), id) {}
#endif
    ~ClapPlugin() {
        if (plugin == nullptr) return;
        if (active) plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }
    ClapPlugin(const ClapPlugin&) = delete;
    ClapPlugin& operator=(const ClapPlugin&) = delete;

    bool init() { return plugin->init(plugin); }
    bool activate(double sampleRate, uint32_t minFrames = 1, uint32_t maxFrames = 4096) {
        active = plugin->activate(plugin, sampleRate, minFrames, maxFrames) || active;
        return active;
    }
    void deactivate() {
        plugin->deactivate(plugin);
        active = false;
    }
    bool startProcessing() { return plugin->start_processing(plugin); }
    void stopProcessing() { plugin->stop_processing(plugin); }
    // init, activate, start_processing: ready to process.
    bool start(double sampleRate, uint32_t maxFrames = 4096) {
        return init() && activate(sampleRate, 1, maxFrames) && startProcessing();
    }
    // What state.save writes; empty if it refuses.
    std::vector<uint8_t> saveState() const {
        ClapOStream out;
        return state->save(plugin, out.get()) ? out.bytes : std::vector<uint8_t>{};
    }
    bool loadState(std::vector<uint8_t> bytes) const {
        ClapIStream in(std::move(bytes));
        return state->load(plugin, in.get());
    }
    // from_location of a preset the plug-in itself holds, by its load key.
    bool loadPreset(const char* key) {
        return presetLoad->from_location(plugin, clap::kPresetLocationPlugin, nullptr, key);
    }
    // get_value of a published id; NaN if refused.
    double value(clap::clap_id id) const {
        double v = 0;
        return params->get_value(plugin, id, &v) ? v : __builtin_nan("");
    }
};

}  // namespace host
