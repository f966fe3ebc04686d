// The host side of one plug-in instance as the tests drive it: the module
// loaded from the built bundle, a processor with its three interfaces and an
// edit controller, created through the factory and set up in a host's usual
// order, plus small host objects (context, component handler) to hand in.
#pragma once

#include <cstring>
#include <string>

#include "host/module_loader.h"
#include "host/param_ids.h"
#include "host/process_block.h"
#include "host/vst3_modules.h"
#include "vst3/interfaces.h"

namespace host {

#ifdef LT_MODULE_FILE
// The module of the build under test, loaded once per test program: the
// current one of the table in vst3_modules.h while a test over it runs, the
// mono module otherwise. Programs that find their module at run time load it
// themselves and pass the factory, or name another mono file (an installed
// copy) here before the first use.
inline std::string& sharedModuleFile() {
    static std::string file = LT_MODULE_FILE;
    return file;
}
inline LoadedModule& sharedModule() {
    if (currentModuleSlot() != nullptr) return loaded(*currentModuleSlot());
    static LoadedModule module(sharedModuleFile());
    return module;
}
#endif

template <typename Interface>
Interface* queryAs(void* object, const vst::Uid& iid) {
    void* result = nullptr;
    auto* unknown = static_cast<vst::FUnknown*>(object);
    if (unknown->lpVtbl->queryInterface(unknown, iid.bytes, &result) != vst::kResultOk) return nullptr;
    return static_cast<Interface*>(result);
}

// A host object that only counts references, standing for the context given
// to initialize and for the component handler.
struct CountingHandler {
    vst::IComponentHandler iface{&vtbl};
    int refs = 0;

    static CountingHandler* from(vst::IComponentHandler* h) { return reinterpret_cast<CountingHandler*>(h); }
    static vst::tresult PLUGIN_API queryInterface(vst::IComponentHandler* self, const char*, void** obj) {
        *obj = self;
        return vst::kResultOk;
    }
    static vst::uint32 PLUGIN_API addRef(vst::IComponentHandler* self) { return static_cast<vst::uint32>(++from(self)->refs); }
    static vst::uint32 PLUGIN_API release(vst::IComponentHandler* self) { return static_cast<vst::uint32>(--from(self)->refs); }
    static vst::tresult PLUGIN_API edit(vst::IComponentHandler*, vst::ParamID) { return vst::kResultOk; }
    static vst::tresult PLUGIN_API performEdit(vst::IComponentHandler*, vst::ParamID, vst::ParamValue) { return vst::kResultOk; }
    static vst::tresult PLUGIN_API restartComponent(vst::IComponentHandler*, vst::int32) { return vst::kResultOk; }
    static constexpr vst::IComponentHandlerVtbl vtbl = {.queryInterface = queryInterface, .addRef = addRef,
        .release = release, .beginEdit = edit, .performEdit = performEdit, .endEdit = edit,
        .restartComponent = restartComponent};

    vst::FUnknown* unknown() { return reinterpret_cast<vst::FUnknown*>(&iface); }
};

// One processor instance, released when the test ends.
struct Processor {
    vst::IComponent* component = nullptr;
    vst::IAudioProcessor* audio = nullptr;
    CountingHandler context;

#ifdef LT_MODULE_FILE
    explicit Processor() : Processor(sharedModule().factory()) {}
#endif
    // The processor class of the current module (the mono one by default), or `cid`.
    explicit Processor(vst::IPluginFactory* factory) : Processor(factory, currentProcessorCid()) {}
    Processor(vst::IPluginFactory* factory, const vst::Uid& cid) {
        void* obj = nullptr;
        if (factory->lpVtbl->createInstance(factory, cid.bytes, vst::Steinberg_Vst_IComponent_iid.bytes, &obj) ==
            vst::kResultOk) {
            component = static_cast<vst::IComponent*>(obj);
            audio = queryAs<vst::IAudioProcessor>(component, vst::Steinberg_Vst_IAudioProcessor_iid);
        }
    }
    ~Processor() {
        if (audio != nullptr) audio->lpVtbl->release(audio);
        if (component != nullptr) component->lpVtbl->release(component);
    }
    Processor(const Processor&) = delete;
    Processor& operator=(const Processor&) = delete;

    vst::tresult initialize() { return component->lpVtbl->initialize(component, context.unknown()); }
    vst::tresult setup(double sampleRate, vst::int32 maxBlock = 4096) {
        vst::ProcessSetup setup{vst::kRealtime, vst::kSample32, maxBlock, sampleRate};
        return audio->lpVtbl->setupProcessing(audio, &setup);
    }
    vst::tresult activateBuses(vst::TBool state = 1) {
        const vst::tresult in = component->lpVtbl->activateBus(component, vst::kAudio, vst::kInput, 0, state);
        const vst::tresult out = component->lpVtbl->activateBus(component, vst::kAudio, vst::kOutput, 0, state);
        return in != vst::kResultOk ? in : out;
    }
    vst::tresult setActive(bool state) { return component->lpVtbl->setActive(component, state ? 1 : 0); }
    vst::tresult setProcessing(bool state) { return audio->lpVtbl->setProcessing(audio, state ? 1 : 0); }
    vst::tresult process(ProcessBlock& block) {
        block.mirror();
        return audio->lpVtbl->process(audio, block.get());
    }

    // initialize, setupProcessing, both buses, setActive(true): ready to process.
    bool start(double sampleRate) {
        return initialize() == vst::kResultOk && setup(sampleRate) == vst::kResultOk &&
               activateBuses() == vst::kResultOk && setActive(true) == vst::kResultOk;
    }
};

// One edit controller instance, released when the test ends.
struct Controller {
    vst::IEditController* edit = nullptr;
    CountingHandler context;

#ifdef LT_MODULE_FILE
    explicit Controller() : Controller(sharedModule().factory()) {}
#endif
    // The controller class of the current module (the mono one by default), or `cid`.
    explicit Controller(vst::IPluginFactory* factory) : Controller(factory, currentControllerCid()) {}
    Controller(vst::IPluginFactory* factory, const vst::Uid& cid) {
        void* obj = nullptr;
        if (factory->lpVtbl->createInstance(factory, cid.bytes, vst::Steinberg_Vst_IEditController_iid.bytes,
                                            &obj) == vst::kResultOk)
            edit = static_cast<vst::IEditController*>(obj);
    }
    ~Controller() {
        if (edit != nullptr) edit->lpVtbl->release(edit);
    }
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    vst::tresult initialize() { return edit->lpVtbl->initialize(edit, context.unknown()); }
};

inline std::u16string text16(const vst::TChar* text) { return std::u16string(text); }

}  // namespace host
