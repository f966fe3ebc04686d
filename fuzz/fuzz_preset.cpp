// Fuzz target: preset files. The input is the whole file. The shared reader
// must refuse it without touching its output or accept it whole: an accepted
// preset is of the processor's class, comes from a file at least as large as a
// header and a list with one entry, and writes out to a file that reads back
// to the same preset. An accepted preset is then loaded as a host loads one:
// the component state to the processor's setState and the controller's
// setComponentState, the controller's own state to its setState. A refused
// state leaves both as they were; an accepted one leaves exactly the
// delivered values, snapped and clamped.
#include "fuzz_host.h"
#include "vstpreset.h"

namespace {

using namespace vst;

const std::string& processorClassId() {
    static const std::string id =
        vstpreset::classIdText(reinterpret_cast<const uint8_t*>(host::kProcessorCid.bytes), false);
    return id;
}

void load(const vstpreset::Preset& preset) {
    host::Processor p(fuzz::factory());
    host::Controller c(fuzz::factory());
    FUZZ_CHECK(p.component != nullptr && c.edit != nullptr);
    FUZZ_CHECK(p.start(48000));
    FUZZ_CHECK(c.initialize() == kResultOk);

    const fuzz::Blob before = fuzz::savedState(p.component);
    host::MemoryStream toProcessor(preset.component);
    const tresult r = p.component->lpVtbl->setState(p.component, toProcessor.stream());
    FUZZ_CHECK(fuzz::oneOf(r, {kResultOk, kResultFalse}));
    const fuzz::Blob after = fuzz::savedState(p.component);
    if (r != kResultOk) {
        FUZZ_CHECK(after == before);
    } else {
        const fuzz::Blob got = fuzz::blobOf(preset.component);
        FUZZ_CHECK(got.ok);
        FUZZ_CHECK(after == fuzz::restoredBlob(got.value(0), got.value(1)));
    }

    const fuzz::ControllerValues valuesBefore = fuzz::controllerValues(c.edit);
    host::MemoryStream toController(preset.component);
    const tresult rc = c.edit->lpVtbl->setComponentState(c.edit, toController.stream());
    FUZZ_CHECK(fuzz::oneOf(rc, {kResultOk, kResultFalse}));
    if (rc != kResultOk) FUZZ_CHECK(fuzz::controllerValues(c.edit) == valuesBefore);
    if (preset.controller) {
        const fuzz::ControllerValues beforeCont = fuzz::controllerValues(c.edit);
        host::MemoryStream cont(*preset.controller);
        FUZZ_CHECK(c.edit->lpVtbl->setState(c.edit, cont.stream()) == kNotImplemented);
        FUZZ_CHECK(fuzz::controllerValues(c.edit) == beforeCont);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::module();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    vstpreset::Preset preset;
    preset.classId = "untouched";
    std::string error;
    if (!vstpreset::read(data, size, processorClassId(), preset, error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(preset.classId == "untouched" && preset.component.empty() && !preset.controller && !preset.metaInfo);
        return 0;
    }
    FUZZ_CHECK(size >= 48 + 8 + 20 && std::memcmp(data, "VST3", 4) == 0);
    FUZZ_CHECK(preset.classId == processorClassId());
    FUZZ_CHECK(preset.component.size() <= size - 48);

    vstpreset::Preset again;
    FUZZ_CHECK(vstpreset::read(vstpreset::write(preset), processorClassId(), again, error));
    FUZZ_CHECK(again.classId == preset.classId && again.component == preset.component &&
               again.controller == preset.controller && again.metaInfo == preset.metaInfo);

    load(preset);
    return 0;
}
