// Fuzz target: the CLAP plug-ins, mono and stereo, through any order of
// process calls with any event lists (parameter values of any id, time and
// value, other types and spaces, records whose size does not fit their
// type, times past the block), flush, reset, reactivation, state loads
// and saves through streams that move any number of bytes per call, fail,
// stall or lie, and preset loads of any kind, location and key. It checks
// that process answers as the buffers allow, that nothing is read outside
// the event list, that finite input gives finite output within the
// tremolo's gain (0 to 2), that get_value stays a finite normalized value,
// that a refused load changes nothing, that a load that succeeded saves
// again as exactly the adjusted values it read, and that a preset load
// succeeds exactly for a factory preset's key, with the host told as it
// offers.
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "core/factory_presets.h"
#include "fuzz_host.h"
#include "host/clap_host.h"
#include "host/clap_process.h"
#include "host/clap_streams.h"
#include "host/reference.h"

namespace {

using fuzz::Input;

void addEvent(host::ClapEventList& list, Input& in, uint32_t frames) {
    const uint8_t how = in.u8() % 8;
    const uint32_t time = in.flag() ? in.below(frames + 2) : in.u32();
    if (how < 5) {
        list.value(time, fuzz::oddParamId(in), fuzz::oddDouble(in),
                   in.flag() ? nullptr : reinterpret_cast<void*>(static_cast<uintptr_t>(in.u32())));
        return;
    }
    auto e = host::ClapEventList::paramValue(time, fuzz::oddParamId(in), fuzz::oddDouble(in));
    if (how == 5) e.header.size = 16 + in.below(48);  // shorter than a value event
    if (how == 6) e.header.type = static_cast<uint16_t>(in.below(14));
    if (how == 7) e.header.space_id = in.u16();
    list.add(e);
}

std::vector<uint8_t> stateBytes(Input& in) {
    static const float odd[] = {0.0f, -0.0f, 1.0f, 0.01f, 20.0f, 100.0f, -5.0f, 1e30f, INFINITY, -INFINITY, NAN, 1e-45f};
    if (in.u8() % 3 != 0) {
        return host::stateBlob(in.flag() ? in.pick(odd) : in.f32(), in.flag() ? in.pick(odd) : in.f32());
    }
    return in.bytes(in.u8() % 24);
}

// What save must write after a load of `bytes` that succeeded: each slot
// after the plain value adjustment, as float32; a NaN slot is never loaded.
std::vector<uint8_t> adjusted(const std::vector<uint8_t>& bytes) {
    float values[2];
    for (std::size_t slot = 0; slot < 2; ++slot) {
        const float v = host::blobSlot(bytes, slot);
        FUZZ_CHECK(!std::isnan(v));
        values[slot] = static_cast<float>(adjustPlainValue(parameterInData[slot], static_cast<double>(v)));
    }
    return host::stateBlob(values[0], values[1]);
}

std::vector<uint8_t> saveClean(host::ClapPlugin& p) {
    host::ClapOStream out;
    FUZZ_CHECK(p.state->save(p.plugin, out.get()));
    FUZZ_CHECK(out.bytes.size() == 8);
    return out.bytes;
}

void checkValues(host::ClapPlugin& p) {
    for (clap::clap_id id : {host::kRateId, host::kAmountId}) {
        const double v = p.value(id);
        FUZZ_CHECK(v >= 0.0 && v <= 1.0);
    }
}

void process(host::ClapPlugin& p, Input& in, uint32_t channels, bool processing) {
    const uint32_t frames = in.flag() ? in.below(65) : in.below(4097);
    host::ClapBlock block(channels, frames);
    for (uint32_t c = 0; c < 2; ++c) {
        block.input[c].assign(frames, 0.0f);
        block.output[c].assign(frames, 7.0f);
        for (float& v : block.input[c]) v = in.flag() ? static_cast<float>(static_cast<int8_t>(in.u8())) / 128.0f : 0.25f;
    }
    block.setFrames(frames);
    const bool inPlace = in.flag();
    if (inPlace) block.inPlace();
    const bool spoil = in.u8() % 16 == 0;
    if (spoil) block.inputPort.channel_count = channels - 1;
    for (int k = in.u8() % 12; k > 0; --k) addEvent(block.events, in, frames);
    const std::vector<float> x[2] = {block.input[0], block.input[1]};
    const int32_t status = p.plugin->process(p.plugin, block.get());
    FUZZ_CHECK(block.events.outOfRangeGets == 0);
    if (!processing) {
        FUZZ_CHECK(status == clap::kProcessError);
        return;
    }
    FUZZ_CHECK(status == (spoil && frames > 0 ? clap::kProcessError : clap::kProcessContinue));
    for (uint32_t c = 0; c < channels; ++c) {
        const float* y = block.outputs[c];
        for (uint32_t i = 0; i < frames; ++i) {
            if (spoil) {
                FUZZ_CHECK(y[i] == 0.0f);  // silence
                continue;
            }
            FUZZ_CHECK(std::isfinite(y[i]));
            FUZZ_CHECK(std::fabs(y[i]) <= 2.0f * std::fabs(x[c][i]));
        }
    }
    checkValues(p);
}

void load(host::ClapPlugin& p, Input& in) {
    const std::vector<uint8_t> before = saveClean(p);
    const std::vector<uint8_t> bytes = stateBytes(in);
    host::ClapIStream stream(bytes);
    stream.chunk = 1 + in.below(9);
    const bool hostile = in.u8() % 4 == 0;
    if (hostile) {
        stream.failAtCall = static_cast<int>(in.below(10));
        stream.failValue = in.flag() ? -1 : in.i64();
        stream.overclaim = in.u8() % 8 == 0;
    }
    const bool ok = p.state->load(p.plugin, stream.get());
    const std::vector<uint8_t> after = saveClean(p);
    if (!ok) {
        FUZZ_CHECK(after == before);
        return;
    }
    // A stream that answered the failing call with a count of its own said how
    // much it delivered: the plug-in can only take its word for it.
    const bool lied = hostile && stream.failValue >= 0 && stream.calls > stream.failAtCall;
    if (lied) {
        FUZZ_CHECK(after == adjusted(after));
    } else {
        FUZZ_CHECK(bytes.size() == 8);
        FUZZ_CHECK(after == adjusted(bytes));
    }
    checkValues(p);
}

// A load key: a factory preset's, one with a byte changed, cut or added, or
// any bytes (NUL ends them, as for any C text); or none.
const char* presetKey(Input& in, std::string& key) {
    const presets::FactoryPreset& row = in.pick(presets::factoryPresets);
    key = row.name;
    switch (in.u8() % 6) {
        case 0: return nullptr;
        case 1: key[in.below(static_cast<uint32_t>(key.size()))] = static_cast<char>(in.u8()); break;
        case 2: key.resize(in.below(static_cast<uint32_t>(key.size()))); break;
        case 3: key.push_back(static_cast<char>(in.u8())); break;
        case 4: {
            const std::vector<uint8_t> typed = in.bytes(in.u8() % 40);
            key.assign(typed.begin(), typed.end());
            break;
        }
        default: break;
    }
    key = key.c_str();  // up to the first NUL, as the plug-in reads it
    return key.c_str();
}

void presetLoad(host::ClapPlugin& p, Input& in) {
    const std::vector<uint8_t> before = saveClean(p);
    std::string key, path;
    const char* keyText = presetKey(in, key);
    const uint32_t kind = in.flag() ? clap::kPresetLocationPlugin : in.flag() ? clap::kPresetLocationFile : in.u32();
    const char* location = nullptr;
    if (in.u8() % 4 == 0) {
        const std::vector<uint8_t> typed = in.bytes(in.u8() % 40);
        path.assign(typed.begin(), typed.end());
        location = path.c_str();
    }
    const host::ClapHost& h = p.hostDouble;
    const std::size_t errors = h.presetErrors.size(), loaded = h.presetsLoaded.size(), rescans = h.rescans.size();
    const bool ok = p.presetLoad->from_location(p.plugin, kind, location, keyText);
    const presets::FactoryPreset* row = nullptr;
    for (const presets::FactoryPreset& r : presets::factoryPresets) {
        if (keyText != nullptr && key == r.name) row = &r;
    }
    FUZZ_CHECK(ok == (kind == clap::kPresetLocationPlugin && location == nullptr && row != nullptr));
    const bool told = h.offerPresetLoad;
    if (!ok) {
        FUZZ_CHECK(saveClean(p) == before);
        FUZZ_CHECK(h.presetErrors.size() == errors + (told ? 1 : 0));
        FUZZ_CHECK(h.presetsLoaded.size() == loaded && h.rescans.size() == rescans);
        return;
    }
    // The values a VST 3 processor stores for the controller's normalized values of the row.
    const float rate = host::plainFor(0, plainToNormalized(parameterInData[0], row->rateHz));
    const float amount = host::plainFor(1, plainToNormalized(parameterInData[1], row->amountPercent));
    FUZZ_CHECK(saveClean(p) == host::stateBlob(rate, amount));
    FUZZ_CHECK(h.presetErrors.size() == errors);
    FUZZ_CHECK(h.presetsLoaded.size() == loaded + (told ? 1 : 0));
    FUZZ_CHECK(h.rescans.size() == rescans + (h.offerParams ? 1 : 0));
    checkValues(p);
}

void save(host::ClapPlugin& p, Input& in) {
    const std::vector<uint8_t> clean = saveClean(p);
    host::ClapOStream out;
    out.chunk = 1 + in.below(9);
    if (in.flag()) out.failAtCall = static_cast<int>(in.below(9));
    if (in.flag()) out.stallAtCall = static_cast<int>(in.below(9));
    if (p.state->save(p.plugin, out.get())) FUZZ_CHECK(out.bytes == clean);
    FUZZ_CHECK(saveClean(p) == clean);
}

void text(host::ClapPlugin& p, Input& in) {
    const clap::clap_id id = fuzz::oddParamId(in);
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    const uint32_t capacity = in.below(sizeof buffer + 1);
    if (p.params->value_to_text(p.plugin, id, fuzz::oddDouble(in), buffer, capacity)) {
        FUZZ_CHECK(capacity > 0 && std::memchr(buffer, 0, capacity) != nullptr);
        double value = 0;
        if (p.params->text_to_value(p.plugin, id, buffer, &value)) FUZZ_CHECK(std::isfinite(value));
    }
    for (uint32_t i = capacity; i < sizeof buffer; ++i) FUZZ_CHECK(buffer[i] == 'x');
    const std::vector<uint8_t> typed = in.bytes(in.u8() % 200);
    std::string s(typed.begin(), typed.end());
    double value = 0;
    if (p.params->text_to_value(p.plugin, id, s.c_str(), &value)) FUZZ_CHECK(std::isfinite(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Input in(data, size);
    static const double rates[] = {44100, 48000, 96000, 192000, 8000, 2, 1e8, 22050, 1, 0, -1, NAN};
    const bool stereo = in.flag();
    const uint32_t channels = stereo ? 2 : 1;
    host::ClapPlugin p(host::sharedClap().factory(), stereo ? host::kClapStereoId : host::kClapMonoId);
    FUZZ_CHECK(p.plugin != nullptr);
    p.hostDouble.offerParams = in.flag();
    p.hostDouble.offerPresetLoad = in.flag();
    FUZZ_CHECK(p.init());
    bool processing = false;
    while (!in.empty()) {
        switch (in.u8() % 11) {
            case 0: {
                const double rate = in.pick(rates);
                const bool ok = p.activate(rate, 1, 4096);
                FUZZ_CHECK(ok == (rate >= 2.0 && rate <= 1e8) || p.active);
                break;
            }
            case 1:
                if (p.active) {
                    if (processing) p.stopProcessing();
                    p.deactivate();
                    processing = false;
                }
                break;
            case 2:
                if (p.active && !processing) processing = p.startProcessing();
                break;
            case 3:
                if (processing) {
                    p.stopProcessing();
                    processing = false;
                }
                break;
            case 4: process(p, in, channels, processing); break;
            case 5: {
                host::ClapEventList list;
                for (int k = in.u8() % 8; k > 0; --k) addEvent(list, in, 64);
                if (!processing) p.params->flush(p.plugin, list.get(), nullptr);
                FUZZ_CHECK(list.outOfRangeGets == 0);
                checkValues(p);
                break;
            }
            case 6: load(p, in); break;
            case 7: save(p, in); break;
            case 8: text(p, in); break;
            case 9:
                if (p.active) p.plugin->reset(p.plugin);
                break;
            case 10: presetLoad(p, in); break;
        }
    }
    if (processing) p.stopProcessing();
    return 0;
}
