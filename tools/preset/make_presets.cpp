// Writes the factory presets (factory_presets.h) as .vstpreset files, one per
// row, through the built module: it loads the bundle's library as a host does,
// hands each row's values to a fresh processor as a host's parameter changes
// (normalized by the controller's own mapping) and stores what the
// processor's getState then writes. Before a file is written its state is
// read back through a controller and has to give the row's values again.
// The same run writes presets.ttl, the LV2 bundle's presets, whose port
// values are the float32 plain values of the state each file holds.
// Runs at build time; single-threaded; exits 1 with a message on any failure.
// Usage: make_presets MODULE_LIBRARY OUTPUT_DIR (either VST 3 module: the
// mono one or the stereo one, whose presets name its own class)
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/factory_presets.h"
#include "lv2/lv2_data.h"
#include "host/memory_stream.h"
#include "host/module_loader.h"
#include "host/plugin_host.h"
#include "vst3/interfaces.h"
#include "vstpreset.h"

namespace {

using namespace vst;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "make_presets: %s\n", message.c_str());
    std::exit(1);
}

std::string text(const char8* s, std::size_t max) { return std::string(s, strnlen(s, max)); }

bool titleIs(const TChar* title, std::u16string_view wanted) { return std::u16string_view(title) == wanted; }

struct Plugin {
    std::string classId, name, category;
    Uid processorCid{}, controllerCid{};
    ParamID rateId = 0, amountId = 0;
};

// The processor class as the factory describes it, and the ids of its two
// parameters as the controller publishes them.
Plugin describe(IPluginFactory* factory) {
    Plugin p;
    IPluginFactory* factory2 = host::queryAs<IPluginFactory>(factory, Steinberg_IPluginFactory2_iid);
    if (factory2 == nullptr) fail("the factory has no IPluginFactory2, so no class subcategories");
    bool found = false;
    for (int32 i = 0, n = factory2->lpVtbl->countClasses(factory2); i < n && !found; ++i) {
        PClassInfo2 info{};
        if (factory2->lpVtbl->getClassInfo2(factory2, i, &info) != kResultOk) continue;
        if (text(info.category, sizeof info.category) != "Audio Module Class") continue;
        // One of the published modules' processors, with its own controller.
        bool published = false;
        for (const auto& [processor, controller] : {std::pair{host::kProcessorCid, host::kControllerCid},
                                                    std::pair{host::kStereoProcessorCid, host::kStereoControllerCid}}) {
            if (std::memcmp(info.cid, processor.bytes, 16) != 0) continue;
            p.processorCid = processor;
            p.controllerCid = controller;
            published = true;
        }
        if (!published) fail("the audio class is not the tremolo's");
#if defined(_WIN32)
        p.classId = vstpreset::classIdText(reinterpret_cast<const uint8_t*>(info.cid), true);
#else
        p.classId = vstpreset::classIdText(reinterpret_cast<const uint8_t*>(info.cid), false);
#endif
        p.name = text(info.name, sizeof info.name);
        p.category = text(info.subCategories, sizeof info.subCategories);
        found = true;
    }
    factory2->lpVtbl->release(factory2);
    if (!found) fail("the factory offers no audio module class");

    host::Controller controller(factory, p.controllerCid);
    if (controller.edit == nullptr || controller.initialize() != kResultOk) fail("cannot create the controller");
    for (int32 i = 0, n = controller.edit->lpVtbl->getParameterCount(controller.edit); i < n; ++i) {
        ParameterInfo info{};
        if (controller.edit->lpVtbl->getParameterInfo(controller.edit, i, &info) != kResultOk) continue;
        if (titleIs(info.title, u"Rate")) p.rateId = info.id;
        if (titleIs(info.title, u"Amount")) p.amountId = info.id;
    }
    controller.edit->lpVtbl->terminate(controller.edit);
    if (p.rateId == 0 || p.amountId == 0) fail("the controller publishes no Rate or no Amount");
    return p;
}

// What getState writes after one block that carries the row's values, and
// the controller's own state if it writes one.
struct States {
    vstpreset::Bytes component;
    std::optional<vstpreset::Bytes> controller;
};

States states(IPluginFactory* factory, const Plugin& plugin, const presets::FactoryPreset& row) {
    host::Controller controller(factory, plugin.controllerCid);
    host::Processor processor(factory, plugin.processorCid);
    if (controller.edit == nullptr || controller.initialize() != kResultOk) fail("cannot create the controller");
    if (processor.component == nullptr || processor.audio == nullptr) fail("cannot create the processor");
    if (!processor.start(48000.0)) fail("cannot start the processor");
    processor.setProcessing(true);  // optional for a plug-in: its answer does not matter
    IEditController* edit = controller.edit;
    host::ProcessBlock block(64, std::memcmp(plugin.processorCid.bytes, host::kStereoProcessorCid.bytes, 16) == 0 ? 2 : 1);
    block.params.add(plugin.rateId, {{0, edit->lpVtbl->plainParamToNormalized(edit, plugin.rateId, row.rateHz)}});
    block.params.add(plugin.amountId, {{0, edit->lpVtbl->plainParamToNormalized(edit, plugin.amountId, row.amountPercent)}});
    if (processor.process(block) != kResultOk) fail("the processor refuses a block");
    processor.setProcessing(false);
    processor.setActive(false);
    States out;
    host::MemoryStream state;
    if (processor.component->lpVtbl->getState(processor.component, state.stream()) != kResultOk || state.bytes.empty())
        fail("the processor writes no state");
    out.component = state.bytes;
    // A host hands the component state to the controller before it asks for its own.
    host::MemoryStream toController(state.bytes);
    if (edit->lpVtbl->setComponentState(edit, toController.stream()) != kResultOk)
        fail(std::string("the controller refuses the state of ") + row.name);
    host::MemoryStream own;
    if (edit->lpVtbl->getState(edit, own.stream()) == kResultOk) out.controller = own.bytes;
    processor.component->lpVtbl->terminate(processor.component);
    edit->lpVtbl->terminate(edit);
    return out;
}

// The state handed to a fresh controller must give the row's values back.
void checkState(IPluginFactory* factory, const Plugin& plugin, const presets::FactoryPreset& row,
                const vstpreset::Bytes& state) {
    host::Controller controller(factory, plugin.controllerCid);
    if (controller.edit == nullptr || controller.initialize() != kResultOk) fail("cannot create the controller");
    IEditController* edit = controller.edit;
    host::MemoryStream stream(state);
    if (edit->lpVtbl->setComponentState(edit, stream.stream()) != kResultOk)
        fail(std::string("the controller refuses the state of ") + row.name);
    const auto plain = [&](ParamID id) {
        return edit->lpVtbl->normalizedParamToPlain(edit, id, edit->lpVtbl->getParamNormalized(edit, id));
    };
    const auto nearly = [](double got, double want) { return std::fabs(got - want) <= 1e-6 * std::fabs(want) + 1e-9; };
    if (!nearly(plain(plugin.rateId), row.rateHz) || !nearly(plain(plugin.amountId), row.amountPercent))
        fail(std::string("the state of ") + row.name + " does not hold its Rate and Amount");
    edit->lpVtbl->terminate(edit);
}

// The LV2 preset of one row: the state's slots as the ports of their
// parameters, each slot's float32 exactly.
std::string lv2Preset(const presets::FactoryPreset& row, const vstpreset::Bytes& state) {
    if (state.size() != 4 * kParameterCount) fail(std::string("the state of ") + row.name + " is not one float per parameter");
    std::string text = "<" + lt::lv2::presetUri(row.name) + ">\n    a pset:Preset ;\n    lv2:appliesTo ";
    for (uint32_t i = 0; i < lt::lv2::kVariantCount; ++i)
        text += "<" + std::string(lt::lv2::kVariants[i].uri) + ">" + (i + 1 < lt::lv2::kVariantCount ? ", " : " ;\n");
    text += "    rdfs:label \"" + std::string(row.name) + "\" ;\n    lv2:port\n";
    for (std::size_t slot = 0; slot < kParameterCount; ++slot) {
        const uint32_t bits = static_cast<uint32_t>(state[4 * slot]) | static_cast<uint32_t>(state[4 * slot + 1]) << 8 |
                              static_cast<uint32_t>(state[4 * slot + 2]) << 16 |
                              static_cast<uint32_t>(state[4 * slot + 3]) << 24;
        float value;
        std::memcpy(&value, &bits, 4);
        text += "    [\n        lv2:symbol \"" + lt::lv2::parameterSymbol(slot) + "\" ;\n        pset:value " +
                lt::lv2::ttlFloat(value) + "\n    ]" + (slot + 1 < kParameterCount ? " ,\n" : " .\n\n");
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) fail("usage: make_presets MODULE_LIBRARY OUTPUT_DIR [NAME...]");
    // The build lists the files it installs from the table's text; a row it
    // did not see would be written here and never installed.
    if (argc > 3) {
        std::vector<std::string> listed(argv + 3, argv + argc);
        std::vector<std::string> rows;
        for (const auto& row : presets::factoryPresets) rows.emplace_back(row.name);
        if (listed != rows) fail("the build's list of preset names differs from the table: keep one row per line");
    }
    host::LoadedModule module;
    if (!module.load(argv[1])) fail(std::string("cannot load ") + argv[1]);
    IPluginFactory* factory = module.factory();
    if (factory == nullptr) fail("the module has no factory");
    std::string lv2Presets =
        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
        "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n";
    {
        const Plugin plugin = describe(factory);
        for (const auto& row : presets::factoryPresets) {
            if (vstpreset::folderName(row.name) != row.name) fail(std::string("not a file name: ") + row.name);
            vstpreset::Preset preset;
            preset.classId = plugin.classId;
            States made = states(factory, plugin, row);
            preset.component = std::move(made.component);
            preset.controller = std::move(made.controller);
            checkState(factory, plugin, row, preset.component);
            lv2Presets += lv2Preset(row, preset.component);
            preset.metaInfo = vstpreset::metaInfoXml({row.name, plugin.name, plugin.category});
            const vstpreset::Bytes file = vstpreset::write(preset);
            const std::string path = std::string(argv[2]) + "/" + row.name + ".vstpreset";
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
            out.close();
            if (!out) fail("cannot write " + path);
        }
    }
    factory->lpVtbl->release(factory);
    const std::string lv2Path = std::string(argv[2]) + "/presets.ttl";
    std::ofstream lv2Out(lv2Path, std::ios::binary | std::ios::trunc);
    lv2Out << lv2Presets;
    lv2Out.close();
    if (!lv2Out) fail("cannot write " + lv2Path);
    return 0;
}
