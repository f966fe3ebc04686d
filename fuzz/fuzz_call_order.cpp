// Fuzz target: a host that calls in any order. One processor and one
// controller receive a random sequence of their component, audio-processor and
// controller operations: initialize and terminate twice, setActive before
// setupProcessing, process before activation, activateBus and getBusInfo with
// bad indexes, setBusArrangements with bad counts, setupProcessing at odd sample
// rates (0, negative, NaN, huge), references taken and given back in any legal
// order, and the last releases in any order. A small model of what the host did
// gives the result code each call must answer; a refused call must leave the
// saved state and the controller's values as they were.
#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

#include "fuzz_host.h"
#include "host/process_block.h"
#include "host/reference.h"

namespace {

using namespace vst;
using fuzz::Input;
using fuzz::oneOf;

// One reference the host holds, through one of the object's interfaces.
struct Ref {
    // Whatever interface the pointer was obtained as, only queryInterface, addRef and release go
    // through it, so FUnknown is enough.
    FUnknown* iface;
    // True for the processor, false for the controller; it picks which of the two counts in Host
    // this reference belongs to.
    bool processor;
};

// The model. Each operation updates it only as the answered call implies, and later checks compare
// the plug-in's answers with it.
struct Host {
    // These three are borrowed: they add nothing to the counts and stay valid only while refs
    // holds a reference to their object. They are looked up again after each reference operation.
    IComponent* component = nullptr;
    IAudioProcessor* audio = nullptr;
    IEditController* edit = nullptr;
    std::vector<Ref> refs;  // every reference held, the creation ones included
    // Each count equals the number of entries in refs for that object, and is what the next addRef
    // or release must answer after its step up or down.
    int32_t processorCount = 0, controllerCount = 0;

    // What the calls so far imply.
    bool processorInitialized = false, everInitialized = false;
    // Both Initialized flags stand for a context being held, not for a call having been made:
    // initialize(nullptr) answers kResultOk but leaves the flag false, so a second initialize is
    // expected to succeed too. everInitialized, in contrast, is not cleared by terminate.
    bool controllerInitialized = false;
    // The last state that activateBus accepted for each bus, 0, 1 or 2; a successful initialize of
    // the processor sets both back to 0.
    uint8_t inputBus = 0, outputBus = 0;
    // Taken from the two bus states at the moment of setActive with a non-zero state, so it can
    // differ from them. Activate both buses, call setActive(1), then switch the input bus off:
    // this stays true until the next setActive(1) makes it false.
    bool busesActive = false;
    host::CountingHandler context, handlers[2];
    // Index into handlers of the one the controller should hold, or -1 for none; that handler's
    // count must be 1 and the other's 0.
    int heldHandler = -1;
};

// Half the draws come from the short list, so that legal values turn up often; the rest are
// arbitrary 32-bit values.
int32 pickIndex(Input& in) {
    static const int32 odd[] = {0, 0, 1, -1, 2, INT32_MAX, INT32_MIN};
    return in.u8() % 2 == 0 ? in.pick(odd) : in.i32();
}
double oddRate(Input& in) {
    // The two values around 3.4e38 lie at and just beyond the largest float, so a rate narrowed to
    // float is tried on both sides of overflow; 5e-324 is the smallest positive double.
    static const double rates[] = {44100, 48000, 0, -0.0, -48000, NAN, INFINITY, -INFINITY, 1e300, 1e-300,
                                   1.0, 2.0, 1e8, 1e9, 3.4028235e38, 3.5e38, 5e-324};
    return in.u8() % 4 == 0 ? in.f64() : in.pick(rates);
}

// Calls that a refusal must not leave a trace of.
struct Snapshot {
    fuzz::Blob blob;
    fuzz::ControllerValues values;
};
// Reads both objects, so a call on the processor is also checked for side effects on the
// controller, and the other way round.
Snapshot snapshot(Host& h) { return {fuzz::savedState(h.component, h.everInitialized), fuzz::controllerValues(h.edit)}; }
void unchanged(Host& h, const Snapshot& before) {
    // everInitialized is read now, not when the snapshot was taken. That is sound because only a
    // successful processor initialize sets it, and that branch does not come here.
    FUZZ_CHECK(fuzz::savedState(h.component, h.everInitialized) == before.blob);
    FUZZ_CHECK(fuzz::controllerValues(h.edit) == before.values);
}

// process must answer kResultOk whatever came before, even with no initialize, setupProcessing or
// setActive; the model only decides what the output may be.
void processOnce(Host& h, Input& in) {
    // With 0 samples the call and its result are still checked, but the loop over the output has
    // nothing to compare.
    static const int32_t sizes[] = {0, 1, 16, 64, 333};
    const int32_t n = in.pick(sizes);
    host::ProcessBlock block(n);
    block.input = host::noise(static_cast<std::size_t>(n), in.u32());
    // A marker for samples that process leaves unwritten: 777 fails the silence check, and also
    // the gain bound for any input below about 388 in magnitude.
    for (float& v : block.output) v = 777.0f;
    block.setSamples(n);
    // The second point falls at n / 2 + 1: offset 9 of 16 samples, but offset 1 for blocks of 0 or
    // 1 samples, which is past their end.
    if (in.flag()) block.params.add(fuzz::oddParamId(in), {{0, fuzz::oddDouble(in)}, {n / 2 + 1, fuzz::oddDouble(in)}});
    FUZZ_CHECK(h.audio->lpVtbl->process(h.audio, block.get()) == kResultOk);
    for (int32_t i = 0; i < n; ++i) {
        const float y = block.output[static_cast<std::size_t>(i)];
        if (!h.busesActive) {
            FUZZ_CHECK(y == 0.0f);
        } else {
            // The factor allows a gain of 2 plus a little rounding. The bound scales with the
            // sample, so a zero input must give a zero output.
            FUZZ_CHECK(std::isfinite(y) && std::fabs(y) <= 2.001f * std::fabs(block.input[static_cast<std::size_t>(i)]));
        }
    }
}

// Stream content for setState and setComponentState: a blob, or anything.
std::vector<uint8_t> stateBytes(Input& in) {
    if (in.flag()) return host::stateBlob(in.f32(), in.f32());
    // Up to 15 bytes, so content both shorter and longer than the 8-byte state occurs.
    return in.bytes(in.u8() % 16);
}

// Makes one call on the processor's IComponent, picked by the first byte. The snapshot is taken
// before the pick, and the cases that must not change anything compare against it.
void componentOp(Host& h, Input& in) {
    IComponent* c = h.component;
    const Snapshot before = snapshot(h);
    switch (in.u8() % 12) {
        case 0: {
            FUnknown* context = in.u8() % 8 == 0 ? nullptr : h.context.unknown();
            const tresult r = c->lpVtbl->initialize(c, context);
            // Refused only while a context is held; after terminate, or after an initialize
            // without a context, it must succeed again.
            FUZZ_CHECK(r == (h.processorInitialized ? kResultFalse : kResultOk));
            if (r == kResultOk) {
                h.processorInitialized = context != nullptr;
                h.everInitialized = true;
                // Only the bus states are reset. busesActive keeps its value, since it changes
                // only at a setActive with a non-zero state.
                h.inputBus = h.outputBus = 0;
                // Defaults again: Rate 1 Hz, Amount 0 %.
                FUZZ_CHECK(fuzz::savedState(c) == fuzz::restoredBlob(1.0f, 0.0f));
            } else {
                unchanged(h, before);
            }
            break;
        }
        case 1:
            // Must succeed without a preceding initialize and when repeated, so the result does
            // not depend on the model.
            FUZZ_CHECK(c->lpVtbl->terminate(c) == kResultOk);
            h.processorInitialized = false;
            break;
        case 2: {
            char cid[16] = {};
            const bool none = in.flag();
            const tresult r = c->lpVtbl->getControllerClassId(c, none ? nullptr : cid);
            FUZZ_CHECK(r == (none ? kResultFalse : kResultOk));
            if (!none) FUZZ_CHECK(sameUid(cid, host::kControllerCid));
            break;
        }
        case 3: FUZZ_CHECK(c->lpVtbl->setIoMode(c, in.i32()) == kNotImplemented); break;
        case 4: {
            const MediaType type = pickIndex(in);
            const BusDirection dir = pickIndex(in);
            const int32 count = c->lpVtbl->getBusCount(c, type, dir);
            // One bus for audio input and one for audio output; any other type or direction has
            // none, and odd values must give 0 rather than an error code.
            FUZZ_CHECK(count == (type == kAudio && (dir == kInput || dir == kOutput) ? 1 : 0));
            break;
        }
        case 5: {
            const MediaType type = pickIndex(in);
            const BusDirection dir = pickIndex(in);
            const int32 index = pickIndex(in);
            BusInfo info;
            // A fill pattern that shows whether a refused call wrote anything: the check below
            // wants each byte, padding included, still 0x5A.
            std::memset(&info, 0x5A, sizeof info);
            const tresult r = c->lpVtbl->getBusInfo(c, type, dir, index, &info);
            const bool valid = type == kAudio && index == 0 && (dir == kInput || dir == kOutput);
            FUZZ_CHECK(r == (valid ? kResultOk : kInvalidArgument));
            if (valid) {
                FUZZ_CHECK(info.channelCount == 1 && info.direction == dir && info.busType == kMain);
            } else {
                const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
                FUZZ_CHECK(std::all_of(bytes, bytes + sizeof info, [](uint8_t b) { return b == 0x5A; }));
            }
            break;
        }
        case 6: {
            RoutingInfo a{}, b{};
            FUZZ_CHECK(c->lpVtbl->getRoutingInfo(c, &a, &b) == kNotImplemented);
            break;
        }
        case 7: {
            // Type, direction and index are each legal at least three times in four. Drawn freely,
            // all three would seldom fit together and the buses would rarely become active.
            const MediaType type = in.u8() % 4 == 0 ? pickIndex(in) : kAudio;
            const BusDirection dir = in.u8() % 4 == 0 ? pickIndex(in) : static_cast<BusDirection>(in.u8() % 2);
            const int32 index = in.u8() % 4 == 0 ? pickIndex(in) : 0;
            const TBool state = in.u8() % 3;  // 2 is "true" too
            const tresult r = c->lpVtbl->activateBus(c, type, dir, index, state);
            const bool valid = type == kAudio && index == 0 && (dir == kInput || dir == kOutput);
            FUZZ_CHECK(r == (valid ? kResultOk : kInvalidArgument));
            // A refused call leaves the model's bus states alone. The raw value is kept, so later
            // tests compare with 0 and not with 1.
            if (valid) (dir == kInput ? h.inputBus : h.outputBus) = state;
            break;
        }
        case 8: {
            const TBool state = in.u8() % 3;
            FUZZ_CHECK(c->lpVtbl->setActive(c, state) == kResultOk);
            // setActive(0) does not clear busesActive: a process call after it is held to the gain
            // bound, not to exact silence.
            if (state != 0) h.busesActive = h.inputBus != 0 && h.outputBus != 0;
            unchanged(h, before);
            break;
        }
        case 9: {
            host::MemoryStream s(stateBytes(in), in.u8() % 10);
            s.failSeek = in.u8() % 8 == 0;
            const tresult r = c->lpVtbl->setState(c, s.stream());
            // Whether the content is acceptable is not predicted here; the rule checked is that a
            // refusal leaves both objects as they were.
            FUZZ_CHECK(oneOf(r, {kResultOk, kResultFalse}));
            if (r != kResultOk) unchanged(h, before);
            break;
        }
        case 10: {
            const tresult r = c->lpVtbl->setState(c, nullptr);
            FUZZ_CHECK(r == kResultFalse);
            unchanged(h, before);
            break;
        }
        case 11: {
            host::MemoryStream s;
            s.writeLimit = in.u8() % 8 == 0 ? in.u8() % 8 : -1;
            const tresult r = c->lpVtbl->getState(c, s.stream());
            // The state takes 8 bytes, so a limit of 0 to 7 cuts it short and must be reported as
            // kResultFalse; -1 means no limit was set.
            FUZZ_CHECK(r == (s.writeLimit >= 0 && s.writeLimit < 8 ? kResultFalse : kResultOk));
            FUZZ_CHECK(c->lpVtbl->getState(c, nullptr) == kResultFalse);
            unchanged(h, before);
            break;
        }
    }
}

void audioOp(Host& h, Input& in) {
    IAudioProcessor* a = h.audio;
    const Snapshot before = snapshot(h);
    // Cases 7 and 8 are the same, which gives process two chances in nine.
    switch (in.u8() % 9) {
        case 0: {
            const int32 numIns = in.u8() % 2 == 0 ? static_cast<int32>(in.u8() % 3) : pickIndex(in);
            const int32 numOuts = in.u8() % 2 == 0 ? static_cast<int32>(in.u8() % 3) : pickIndex(in);
            static const SpeakerArrangement arrangements[] = {kMono, kMono, kStereo, 0, ~0ull, kMono | kStereo};
            // Arrays of the counts given, as far as a host could hold them; an
            // empty one is a zero-length allocation or none at all.
            const std::size_t nIns = static_cast<std::size_t>(std::clamp(numIns, 0, 4));
            // Only the arrays are clamped; the call gets the raw count. INT32_MAX therefore
            // arrives with four entries, and reading that far would leave the array.
            const std::size_t nOuts = static_cast<std::size_t>(std::clamp(numOuts, 0, 4));
            std::unique_ptr<SpeakerArrangement[]> ins(nIns > 0 || in.flag() ? new SpeakerArrangement[nIns] : nullptr);
            std::unique_ptr<SpeakerArrangement[]> outs(nOuts > 0 || in.flag() ? new SpeakerArrangement[nOuts] : nullptr);
            for (std::size_t i = 0; i < nIns; ++i) ins[i] = in.pick(arrangements);
            for (std::size_t i = 0; i < nOuts; ++i) outs[i] = in.pick(arrangements);
            const tresult r = a->lpVtbl->setBusArrangements(a, ins.get(), numIns, outs.get(), numOuts);
            tresult expected = kResultFalse;
            // The order matters: a negative count on either side wins over everything else, and
            // ins[0] and outs[0] are read only when both counts are 1. So counts -1 and 1 give
            // kInvalidArgument, 2 and 1 give kResultFalse, and 1 and 1 give kResultTrue only if
            // both are mono.
            if (numIns < 0 || numOuts < 0)
                expected = kInvalidArgument;
            else if (numIns == 1 && numOuts == 1 && ins[0] == kMono && outs[0] == kMono)
                expected = kResultTrue;
            FUZZ_CHECK(r == expected);
            // Holds for an accepted arrangement as well: it is not part of the saved state.
            unchanged(h, before);
            break;
        }
        case 1: {
            const BusDirection dir = pickIndex(in);
            const int32 index = pickIndex(in);
            // A marker value; a refused call must leave it in place.
            SpeakerArrangement arr = 0x1234;
            const tresult r = a->lpVtbl->getBusArrangement(a, dir, index, &arr);
            const bool valid = (dir == kInput || dir == kOutput) && index == 0;
            FUZZ_CHECK(r == (valid ? kResultOk : kInvalidArgument));
            FUZZ_CHECK(arr == (valid ? kMono : 0x1234));
            break;
        }
        case 2: {
            const int32 size = in.u8() % 2 == 0 ? static_cast<int32>(in.u8() % 3) : in.i32();
            FUZZ_CHECK(a->lpVtbl->canProcessSampleSize(a, size) == (size == kSample32 ? kResultOk : kNotImplemented));
            break;
        }
        case 3: FUZZ_CHECK(a->lpVtbl->getLatencySamples(a) == 0 && a->lpVtbl->getTailSamples(a) == 0); break;
        case 4: {
            // Mode, sample size and block size are arbitrary integers, yet the setup must be
            // accepted and must not touch the saved state.
            ProcessSetup setup{in.i32(), in.i32(), in.i32(), oddRate(in)};
            FUZZ_CHECK(a->lpVtbl->setupProcessing(a, &setup) == kResultOk);
            unchanged(h, before);
            break;
        }
        // Either answer to a null setup is accepted; the call only has to return.
        case 5: FUZZ_CHECK(oneOf(a->lpVtbl->setupProcessing(a, nullptr), {kResultOk, kInvalidArgument})); break;
        case 6: FUZZ_CHECK(a->lpVtbl->setProcessing(a, in.u8() % 3) == kNotImplemented); break;
        case 7:
        case 8: processOnce(h, in); break;
    }
}

void controllerOp(Host& h, Input& in) {
    IEditController* e = h.edit;
    const Snapshot before = snapshot(h);
    switch (in.u8() % 12) {
        case 0: {
            FUnknown* context = in.u8() % 8 == 0 ? nullptr : h.context.unknown();
            const tresult r = e->lpVtbl->initialize(e, context);
            FUZZ_CHECK(r == (h.controllerInitialized ? kResultFalse : kResultOk));
            if (r == kResultOk) {
                h.controllerInitialized = context != nullptr;
            } else {
                unchanged(h, before);
            }
            break;
        }
        case 1:
            FUZZ_CHECK(e->lpVtbl->terminate(e) == kResultOk);
            // heldHandler stays as it is: the check at the end of this function expects terminate
            // to leave the handler with the controller.
            h.controllerInitialized = false;
            break;
        case 2: {
            // Mostly the processor's own blob, as a host hands it over.
            host::MemoryStream s(in.flag() ? std::vector<uint8_t>(stateBytes(in)) : std::vector<uint8_t>{});
            // Reached for half the draws, and also when stateBytes gave no bytes, so the
            // controller then reads what the processor really saves.
            if (s.bytes.empty()) h.component->lpVtbl->getState(h.component, s.stream());
            s.readLimit = in.u8() % 8 == 0 ? in.u8() % 8 : -1;
            const tresult r = e->lpVtbl->setComponentState(e, in.u8() % 16 == 0 ? nullptr : s.stream());
            FUZZ_CHECK(oneOf(r, {kResultOk, kResultFalse}));
            if (r != kResultOk) unchanged(h, before);
            break;
        }
        case 3: {
            host::MemoryStream s;
            FUZZ_CHECK(e->lpVtbl->setState(e, s.stream()) == kNotImplemented);
            FUZZ_CHECK(e->lpVtbl->getState(e, s.stream()) == kNotImplemented);
            // Answering kNotImplemented is not enough; the stream must not be touched at all.
            FUZZ_CHECK(s.calls == 0);
            break;
        }
        case 4: FUZZ_CHECK(e->lpVtbl->getParameterCount(e) == 2); break;
        case 5: {
            const int32 index = pickIndex(in);
            ParameterInfo info;
            std::memset(&info, 0x5A, sizeof info);
            const tresult r = e->lpVtbl->getParameterInfo(e, index, &info);
            FUZZ_CHECK(r == (index == 0 || index == 1 ? kResultOk : kResultFalse));
            if (r == kResultOk) FUZZ_CHECK(info.id == (index == 0 ? host::kRateId : host::kAmountId));
            break;
        }
        case 6: fuzz::checkedValueText(e, fuzz::oddParamId(in), fuzz::oddDouble(in)); break;
        case 7: {
            const ParamID id = fuzz::oddParamId(in);
            const double value = fuzz::oddDouble(in);
            const tresult r = e->lpVtbl->setParamNormalized(e, id, value);
            // A value that is no number or infinite is refused like an unknown id.
            FUZZ_CHECK(r == (parameterLookup(id) != nullptr && std::isfinite(value) ? kResultOk : kResultFalse));
            if (r != kResultOk) unchanged(h, before);
            break;
        }
        case 8: {
            const ParamID id = fuzz::oddParamId(in);
            const double value = fuzz::oddDouble(in);
            // The results are dropped, because the point is that converting any id and value
            // leaves both objects unchanged.
            e->lpVtbl->normalizedParamToPlain(e, id, value);
            e->lpVtbl->plainParamToNormalized(e, id, value);
            unchanged(h, before);
            break;
        }
        case 9: {
            const int which = static_cast<int>(in.u8() % 3) - 1;  // -1: none
            // Setting the handler that is already held must leave it with exactly one reference,
            // which the final loop checks.
            FUZZ_CHECK(e->lpVtbl->setComponentHandler(e, which < 0 ? nullptr : &h.handlers[which].iface) == kResultOk);
            h.heldHandler = which;
            break;
        }
        case 10: FUZZ_CHECK(e->lpVtbl->createView(e, in.flag() ? "editor" : nullptr) == nullptr); break;
        case 11: {
            auto* midi = host::queryAs<IMidiMapping>(e, Steinberg_Vst_IMidiMapping_iid);
            FUZZ_CHECK(midi != nullptr);
            ParamID id = 0xABCD;
            FUZZ_CHECK(midi->lpVtbl->getMidiControllerAssignment(midi, in.i32(), static_cast<int16>(in.u16()),
                                                                  static_cast<CtrlNumber>(in.u16()), &id) ==
                       kInvalidArgument);
            FUZZ_CHECK(id == 0xABCD);
            // queryAs added a reference that the model does not count, so this release must answer
            // the old count: 1 goes to 2 and back to 1.
            FUZZ_CHECK(midi->lpVtbl->release(midi) == static_cast<uint32>(h.controllerCount));
            break;
        }
    }
    // Runs after each controller operation, so a handler kept too long or released twice shows up
    // at the call that caused it.
    for (int i = 0; i < 2; ++i) FUZZ_CHECK(h.handlers[i].refs == (h.heldHandler == i ? 1 : 0));
}

// queryInterface, addRef and release of extra references, never the last one.
void referenceOp(Host& h, Input& in) {
    static const Uid* iids[] = {&Steinberg_FUnknown_iid,          &Steinberg_IPluginBase_iid,
                                &Steinberg_Vst_IComponent_iid,    &Steinberg_Vst_IAudioProcessor_iid,
                                &Steinberg_Vst_IProcessContextRequirements_iid, &Steinberg_Vst_IEditController_iid,
                                &Steinberg_Vst_IMidiMapping_iid,  &Steinberg_IBStream_iid};
    // A copy, because push_back and erase below may move the elements. refs is not empty: case 2
    // leaves each object at least one reference.
    const Ref ref = h.refs[in.u8() % h.refs.size()];
    int32_t& count = ref.processor ? h.processorCount : h.controllerCount;
    switch (in.u8() % 3) {
        case 0: {
            // Bound to the listed object itself, so the address comparisons below tell which
            // interface was drawn.
            const Uid& iid = *in.pick(iids);
            // A non-null marker: a refused query must overwrite it with null.
            void* obj = reinterpret_cast<void*>(1);
            const tresult r = ref.iface->lpVtbl->queryInterface(ref.iface, iid.bytes, &obj);
            // Both objects offer FUnknown and IPluginBase. The processor adds entries 2 to 4, the
            // controller 5 and 6, and neither offers IBStream.
            const bool offered =
                ref.processor ? (&iid == iids[0] || &iid == iids[1] || &iid == iids[2] || &iid == iids[3] || &iid == iids[4])
                              : (&iid == iids[0] || &iid == iids[1] || &iid == iids[5] || &iid == iids[6]);
            FUZZ_CHECK(r == (offered ? kResultOk : kNoInterface));
            if (r == kResultOk) {
                ++count;
                h.refs.push_back({static_cast<FUnknown*>(obj), ref.processor});
            } else {
                FUZZ_CHECK(obj == nullptr);
            }
            break;
        }
        case 1:
            FUZZ_CHECK(ref.iface->lpVtbl->addRef(ref.iface) == static_cast<uint32>(++count));
            h.refs.push_back(ref);
            break;
        case 2: {
            // Give back any one reference of an object that keeps another.
            if (count < 2) break;
            // Releases the first listed reference of the same object, which need not be the one
            // drawn. The creation reference can thus go while one obtained later keeps the object
            // alive.
            for (std::size_t i = 0; i < h.refs.size(); ++i) {
                if (h.refs[i].processor != ref.processor) continue;
                FUnknown* iface = h.refs[i].iface;
                h.refs.erase(h.refs.begin() + static_cast<std::ptrdiff_t>(i));
                FUZZ_CHECK(iface->lpVtbl->release(iface) == static_cast<uint32>(--count));
                // Must leave the loop here, since the erase has shifted the entries behind i.
                break;
            }
            break;
        }
    }
}

// Interfaces the host still uses must stay ones it holds a reference through.
void refreshInterfaces(Host& h) {
    h.component = nullptr;
    h.audio = nullptr;
    for (const Ref& r : h.refs) {
        if (!r.processor) continue;
        if (h.component == nullptr)
            h.component = host::queryAs<IComponent>(r.iface, Steinberg_Vst_IComponent_iid);
        if (h.audio == nullptr) h.audio = host::queryAs<IAudioProcessor>(r.iface, Steinberg_Vst_IAudioProcessor_iid);
    }
    // Cannot fail for lack of a reference, as the processor keeps at least one entry in refs while
    // operations run; it fails if an entry does not lead to both interfaces.
    FUZZ_CHECK(h.component != nullptr && h.audio != nullptr);
    // Borrowed for the calls; the counts are given back at once.
    h.component->lpVtbl->release(h.component);
    // The pointers remain usable after this, because refs still holds the processor.
    h.audio->lpVtbl->release(h.audio);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::module();
    return 0;
}

// Creates both objects, runs up to 48 operations against the model, then releases everything. All
// state is local, so each input starts from new objects.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Input in(data, size);
    Host h;
    IPluginFactory* f = fuzz::factory();
    void* obj = nullptr;
    FUZZ_CHECK(f->lpVtbl->createInstance(f, host::kProcessorCid.bytes, Steinberg_Vst_IComponent_iid.bytes, &obj) ==
               kResultOk);
    h.refs.push_back({static_cast<FUnknown*>(obj), true});
    h.processorCount = 1;
    // obj is reused; the processor's pointer is already stored in refs.
    FUZZ_CHECK(f->lpVtbl->createInstance(f, host::kControllerCid.bytes, Steinberg_Vst_IEditController_iid.bytes, &obj) ==
               kResultOk);
    h.refs.push_back({static_cast<FUnknown*>(obj), false});
    h.controllerCount = 1;
    h.edit = static_cast<IEditController*>(obj);
    refreshInterfaces(h);

    for (int ops = 0; ops < 48 && !in.empty(); ++ops) {
        // Of eight values, three go to the component, two each to the audio and controller
        // operations, and one to the references.
        switch (in.u8() % 8) {
            case 0:
            case 1:
            case 2: componentOp(h, in); break;
            case 3:
            case 4: audioOp(h, in); break;
            case 5:
            case 6: controllerOp(h, in); break;
            case 7:
                referenceOp(h, in);
                // The operation may have released the reference the borrowed pointers came from,
                // so all three, edit included, are derived again from those left.
                refreshInterfaces(h);
                h.edit = nullptr;
                for (const Ref& r : h.refs)
                    if (!r.processor && h.edit == nullptr) {
                        h.edit = host::queryAs<IEditController>(r.iface, Steinberg_Vst_IEditController_iid);
                        h.edit->lpVtbl->release(h.edit);
                    }
                break;
        }
    }

    // The last releases, in an order the input picks; each object is freed by
    // its last one (LeakSanitizer reports a record that is not).
    while (!h.refs.empty()) {
        const std::size_t i = in.u8() % h.refs.size();
        // Copied before the erase, which would otherwise leave nothing to release through.
        const Ref ref = h.refs[i];
        h.refs.erase(h.refs.begin() + static_cast<std::ptrdiff_t>(i));
        int32_t& count = ref.processor ? h.processorCount : h.controllerCount;
        // No terminate comes first, so an object may be freed while still initialized. The last
        // release of each must answer 0.
        FUZZ_CHECK(ref.iface->lpVtbl->release(ref.iface) == static_cast<uint32>(--count));
    }
    // The controller gives up its handler when it is replaced and, if it still
    // holds one, at its last release: the host gets every reference back.
    for (int i = 0; i < 2; ++i) FUZZ_CHECK(h.handlers[i].refs == 0);
    return 0;
}
