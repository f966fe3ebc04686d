// Fuzz target: saved state through hostile streams. The processor's setState
// and getState and the controller's setComponentState meet arbitrary bytes,
// lengths and start positions, and streams whose seek, tell, read or write
// fail or report wrong counts at any call. A refused call leaves the state as
// it was; an accepted one leaves exactly what the stream delivered, snapped
// and clamped; a stream that behaves is never refused without reason.
#include <bit>

#include "fuzz_host.h"
#include "host/process_block.h"
#include "scripted_stream.h"

namespace {

using namespace vst;
using fuzz::Blob;
using fuzz::Input;
using fuzz::ScriptedStream;

// Stream content: mostly 8-byte blobs of telling float values, or any bytes.
std::vector<uint8_t> content(Input& in) {
    static const float odd[] = {0.0f, -0.0f, 1.0f, 0.01f, 20.0f, 100.0f, 50.0f, -5.0f, 1e30f, -1e30f,
                                INFINITY, -INFINITY, NAN, 0.009999999f, 20.000002f, 1e-45f};
    const uint8_t how = in.u8() % 4;
    if (how < 2) {
        const float rate = in.flag() ? in.pick(odd) : in.f32();
        const float amount = in.flag() ? in.pick(odd) : in.f32();
        std::vector<uint8_t> blob = host::stateBlob(rate, amount);
        if (how == 1) blob.resize(8 + in.u8() % 9);  // longer: the controller reads the first 8
        return blob;
    }
    return in.bytes(in.u8() % (how == 2 ? 16 : 200));
}

bool hasNaN(const std::vector<uint8_t>& bytes) {
    return std::isnan(fuzz::blobOf({bytes.begin(), bytes.begin() + 8}).value(0)) ||
           std::isnan(fuzz::blobOf({bytes.begin(), bytes.begin() + 8}).value(1));
}

void processorSetState(host::Processor& p, Input& in) {
    const Blob before = fuzz::savedState(p.component);
    std::vector<uint8_t> bytes = content(in);
    const std::size_t size = bytes.size();
    const bool nan = size >= 8 && hasNaN(bytes);
    ScriptedStream s(std::move(bytes), in);
    const tresult r = p.component->lpVtbl->setState(p.component, s.stream());
    FUZZ_CHECK(fuzz::oneOf(r, {kResultOk, kResultFalse}));
    const Blob after = fuzz::savedState(p.component);
    if (r != kResultOk) {
        FUZZ_CHECK(after == before);
        FUZZ_CHECK(!s.honest() || size != 8 || nan);
        return;
    }
    FUZZ_CHECK(s.seeksAndTellsOk() && s.readsWhole() && s.toldLength() == 8 && s.delivered().size() == 8);
    const Blob got = fuzz::blobOf(s.delivered());
    FUZZ_CHECK(!std::isnan(got.value(0)) && !std::isnan(got.value(1)));
    FUZZ_CHECK(after == fuzz::restoredBlob(got.value(0), got.value(1)));
}

void processorGetState(host::Processor& p, Input& in) {
    const Blob before = fuzz::savedState(p.component);
    ScriptedStream s({}, in);
    const tresult r = p.component->lpVtbl->getState(p.component, s.stream());
    FUZZ_CHECK(fuzz::oneOf(r, {kResultOk, kResultFalse}));
    // Only the count the stream reports decides, not its result code.
    FUZZ_CHECK((r == kResultOk) == (s.lastWriteReported() == 8));
    if (r == kResultOk) {
        const auto& w = s.written();
        const int64_t start = static_cast<int64_t>(w.size()) - 8;
        FUZZ_CHECK(start >= 0 && fuzz::blobOf({w.begin() + start, w.end()}) == before);
    }
    FUZZ_CHECK(fuzz::savedState(p.component) == before);
}

void controllerSetComponentState(host::Controller& c, Input& in) {
    IEditController* edit = c.edit;
    const fuzz::ControllerValues before = fuzz::controllerValues(edit);
    std::vector<uint8_t> bytes = content(in);
    const std::size_t size = bytes.size();
    const bool nan = size >= 8 && hasNaN(bytes);
    ScriptedStream s(std::move(bytes), in);
    const tresult r = edit->lpVtbl->setComponentState(edit, s.stream());
    FUZZ_CHECK(fuzz::oneOf(r, {kResultOk, kResultFalse}));
    const fuzz::ControllerValues after = fuzz::controllerValues(edit);
    if (r != kResultOk) {
        FUZZ_CHECK(after == before);
        FUZZ_CHECK(!s.honest() || size < 8 || nan);
        return;
    }
    FUZZ_CHECK(s.seeksAndTellsOk() && s.readsWhole() && s.toldLength() >= 8 &&
               static_cast<int64_t>(s.delivered().size()) == s.toldLength());
    const Blob got = fuzz::blobOf({s.delivered().begin(), s.delivered().begin() + 8});
    const ParamID ids[2] = {host::kRateId, host::kAmountId};
    for (int slot = 0; slot < 2; ++slot) {
        FUZZ_CHECK(!std::isnan(got.value(slot)));
        const std::size_t k = parameterInfoToDataIndex[parameterInData[slot].index];
        const double plain = adjustPlainValue(parameterInData[k], static_cast<double>(got.value(slot)));
        const double expected = edit->lpVtbl->plainParamToNormalized(edit, ids[k], plain);
        FUZZ_CHECK(after.bits[k] == std::bit_cast<uint64_t>(expected));
    }
}

// A block without changes: the first locked pass after a setState adopts it,
// after a getState it pushes the audio side's values; the blob must not move.
void processBlock(host::Processor& p, host::ProcessBlock& block) {
    const Blob before = fuzz::savedState(p.component);
    FUZZ_CHECK(p.process(block) == kResultOk);
    FUZZ_CHECK(fuzz::savedState(p.component) == before);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::module();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Input in(data, size);
    host::Processor p(fuzz::factory());
    host::Controller c(fuzz::factory());
    FUZZ_CHECK(p.component != nullptr && c.edit != nullptr);
    FUZZ_CHECK(p.start(48000));
    FUZZ_CHECK(c.initialize() == kResultOk);
    host::ProcessBlock block(32);
    for (int ops = 0; ops < 12 && !in.empty(); ++ops) {
        switch (in.u8() % 5) {
            case 0:
            case 1: processorSetState(p, in); break;
            case 2: controllerSetComponentState(c, in); break;
            case 3: processorGetState(p, in); break;
            case 4: processBlock(p, block); break;
        }
    }
    return 0;
}
