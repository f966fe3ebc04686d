// Host side of the module benchmarks: the call order a real host uses, with its own
// stream, host-application and parameter-change objects, written from the ABI facts.
#include "module_host.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace lt_bench {
namespace {

using namespace vst;

class HostApplication final : public IHostApplication {
public:
    tresult queryInterface(const int8_t* iid, void** obj) override {
        if (iidFUnknown.equals(iid) || iidIHostApplication.equals(iid)) {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult getName(char16* name) override {
        const char16 text[] = u"lanterfell bench";
        std::memcpy(name, text, sizeof text);
        return kResultOk;
    }
    tresult createInstance(int8_t*, int8_t*, void** obj) override {
        *obj = nullptr;
        return kNotImplemented;
    }
};

// A fixed byte buffer behind IBStream, enough for the processor's setState.
class MemoryStream final : public IBStream {
public:
    MemoryStream(const void* bytes, int64 size) : size_(size) { std::memcpy(data_, bytes, static_cast<size_t>(size)); }
    tresult queryInterface(const int8_t* iid, void** obj) override {
        if (iidFUnknown.equals(iid) || iidIBStream.equals(iid)) {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override {
        if (numBytes < 0) return kInvalidArgument;
        int64 n = size_ - pos_;
        if (n > numBytes) n = numBytes;
        if (n < 0) n = 0;
        std::memcpy(buffer, data_ + pos_, static_cast<size_t>(n));
        pos_ += n;
        if (numBytesRead != nullptr) *numBytesRead = static_cast<int32>(n);
        return kResultOk;
    }
    tresult write(void*, int32, int32* numBytesWritten) override {
        if (numBytesWritten != nullptr) *numBytesWritten = 0;
        return kResultFalse;
    }
    tresult seek(int64 pos, int32 mode, int64* result) override {
        int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? pos_ : mode == kIBSeekEnd ? size_ : -1;
        if (base < 0 || base + pos < 0 || base + pos > size_) return kInvalidArgument;
        pos_ = base + pos;
        if (result != nullptr) *result = pos_;
        return kResultOk;
    }
    tresult tell(int64* pos) override {
        if (pos == nullptr) return kInvalidArgument;
        *pos = pos_;
        return kResultOk;
    }

private:
    uint8_t data_[64];
    int64 size_;
    int64 pos_ = 0;
};

HostApplication hostApplication;

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

tresult OnePointQueue::queryInterface(const int8_t* iid, void** obj) {
    if (iidFUnknown.equals(iid) || iidIParamValueQueue.equals(iid)) {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult OnePointQueue::getPoint(int32_t index, int32_t* sampleOffset, double* v) {
    if (index != 0) return kResultFalse;
    *sampleOffset = offset;
    *v = value;
    return kResultOk;
}

tresult BlockChanges::queryInterface(const int8_t* iid, void** obj) {
    if (iidFUnknown.equals(iid) || iidIParameterChanges.equals(iid)) {
        *obj = this;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

ModuleHost::ModuleHost() {
    inBus_.numChannels = 1;
    inBus_.channelBuffers32 = &inPtr_;
    outBus_.numChannels = 1;
    outBus_.channelBuffers32 = &outPtr_;
    data_.processMode = kRealtime;
    data_.symbolicSampleSize = kSample32;
    data_.numInputs = 1;
    data_.numOutputs = 1;
    data_.inputs = &inBus_;
    data_.outputs = &outBus_;
}

ModuleHost::~ModuleHost() {
    if (active_) {
        processor_->setProcessing(0);
        component_->setActive(0);
    }
    if (initialized_) component_->terminate();
    if (processor_ != nullptr) processor_->release();
    if (component_ != nullptr) component_->release();
    if (factory_ != nullptr) factory_->release();
    if (entered_) {
        if (auto exitFn = reinterpret_cast<bool (*)()>(dlsym(lib_, "ModuleExit"))) exitFn();
    }
    if (lib_ != nullptr) dlclose(lib_);
}

bool ModuleHost::open(const std::string& soPath, double sampleRate, float rateHz, float amountPercent,
                      std::string& why) {
    lib_ = dlopen(soPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib_ == nullptr) {
        why = std::string("cannot load module: ") + dlerror();
        return false;
    }
    auto entryFn = reinterpret_cast<bool (*)(void*)>(dlsym(lib_, "ModuleEntry"));
    auto factoryFn = reinterpret_cast<IPluginFactory* (*)()>(dlsym(lib_, "GetPluginFactory"));
    if (entryFn == nullptr || factoryFn == nullptr) {
        why = "module lacks ModuleEntry or GetPluginFactory";
        return false;
    }
    if (!entryFn(lib_)) {
        why = "ModuleEntry refused";
        return false;
    }
    entered_ = true;
    factory_ = factoryFn();
    if (factory_ == nullptr) {
        why = "GetPluginFactory returned nothing";
        return false;
    }

    const int32 classes = factory_->countClasses();
    PClassInfo info{};
    bool found = false;
    for (int32 i = 0; i < classes && !found; ++i)
        found = factory_->getClassInfo(i, &info) == kResultOk &&
                std::strncmp(info.category, "Audio Module Class", sizeof info.category) == 0;
    if (!found) {
        why = "factory offers no audio processor class";
        return false;
    }
    void* obj = nullptr;
    if (factory_->createInstance(reinterpret_cast<const char*>(info.cid),
                                 reinterpret_cast<const char*>(iidIComponent.bytes), &obj) != kResultOk ||
        obj == nullptr) {
        why = "createInstance of the processor failed";
        return false;
    }
    component_ = static_cast<IComponent*>(obj);
    obj = nullptr;
    if (component_->queryInterface(iidIAudioProcessor.bytes, &obj) != kResultOk || obj == nullptr) {
        why = "processor has no IAudioProcessor";
        return false;
    }
    processor_ = static_cast<IAudioProcessor*>(obj);

    if (component_->initialize(&hostApplication) != kResultOk) {
        why = "initialize failed";
        return false;
    }
    initialized_ = true;

    // The state blob carries exact plain values, which a normalized change would round.
    float blob[2] = {rateHz, amountPercent};
    MemoryStream state(blob, sizeof blob);
    if (component_->setState(&state) != kResultOk) {
        why = "setState refused the parameter blob";
        return false;
    }
    uint64 mono = kSpeakerMono;
    processor_->setBusArrangements(&mono, 1, &mono, 1);
    ProcessSetup setup{kRealtime, kSample32, 4096, sampleRate};
    processor_->setupProcessing(&setup);
    component_->activateBus(kAudio, kInput, 0, 1);
    component_->activateBus(kAudio, kOutput, 0, 1);
    component_->setActive(1);
    processor_->setProcessing(1);
    active_ = true;

    // One block brings the restored state into the engine; activating again then drops
    // the glide from the defaults, so steady entries start settled.
    float in[1] = {0.0f}, out[1] = {0.0f};
    BlockChanges none;
    process(in, out, 1, &none);
    processor_->setProcessing(0);
    component_->setActive(0);
    component_->setActive(1);
    processor_->setProcessing(1);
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
    if (isDirectory(path)) {
        std::string dir = path;
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        std::string base = dir.substr(dir.find_last_of('/') + 1);
        if (base.size() > 5 && base.compare(base.size() - 5, 5, ".vst3") == 0) base.resize(base.size() - 5);
        path = dir + "/Contents/x86_64-linux/" + base + ".so";
    }
    return isFile(path) ? path : std::string{};
}

} // namespace lt_bench
