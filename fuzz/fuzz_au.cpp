// Fuzz target: the Audio Unit's property and render calls under a hostile
// host. Each input is a run of calls on one instance: property info, get and
// set of any property id (the published ones and any other), scope, element
// and data size, into and out of buffers of exactly that size; parameters
// with any value; events with any offsets; initialize and uninitialize;
// renders of any frame count into buffer lists of any shape. Values that are
// pointers are the host's to get right, so they are always real: CF objects
// of any content, the test's callback or none, another instance or none.
// Checked: nothing is read or written outside the caller's buffers (under
// AddressSanitizer), a failing GetPropertyInfo leaves size 0 and not
// writable, a render that succeeds fills exactly its frames with finite
// output within the tremolo's gain of 0 to 2 of a finite input, and every CF
// object handed out or taken in is released in balance.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_host.h"
#include "host/au_host.h"
#include "host/reference.h"

namespace {

using namespace au;
using fuzz::Input;

constexpr AudioUnitPropertyID kIds[] = {0,  1,  2,  3,  4,  8,  11, 12, 13, 14, 16, 19, 20, 21, 22, 23,
                                        24, 25, 26, 27, 28, 29, 30, 31, 33, 34, 36, 38, 51, 61, 5,  99};

AudioUnitPropertyID anyId(Input& in) { return in.flag() ? in.pick(kIds) : in.u32() % 80; }
AudioUnitScope anyScope(Input& in) { return in.flag() ? in.u8() % 3 : in.u32(); }
AudioUnitElement anyElement(Input& in) {
    const uint8_t how = in.u8() % 4;
    if (how < 2) return 0;
    if (how == 2) return in.flag() ? 0x6840F1E0u : 0x38F50098u;
    return in.u32();
}

float anyValue(Input& in) {
    static const float odd[] = {0.0f, 1.0f, 0.01f, 20.0f, 100.0f, -1.0f, 1e30f, INFINITY, -INFINITY, NAN, 5e-45f};
    return in.flag() ? in.pick(odd) : in.f32();
}

// A ClassInfo dictionary of fuzzed content (or another CF type).
CFTypeRef anyState(Input& in) {
    if (in.u8() % 8 == 0) return CFStringCreateWithCString(nullptr, "not a dictionary", kCFStringEncodingUTF8);
    CFMutableDictionaryRef d = cf::newDictionary();
    static const char* keys[] = {"version", "type", "subtype", "manufacturer", "data", "name", "other"};
    static const int32_t codes[] = {0, 1, 0x61756678, 0x4C74726D, 0x56656C6D, -1};
    for (int k = 0, n = in.u8() % 9; k < n; ++k) {
        const char* key = in.pick(keys);
        switch (in.u8() % 4) {
            case 0: cf::setNumber(d, key, in.flag() ? in.pick(codes) : static_cast<int32_t>(in.u32())); break;
            case 1: cf::setData(d, key, in.bytes(in.flag() ? 8 : in.u8() % 16)); break;
            case 2: cf::setString(d, key, "x"); break;
            default: cf::setFloatNumber(d, key, static_cast<double>(anyValue(in))); break;
        }
    }
    return d;
}

struct Session {
    host::AuUnit unit;
    host::AuUnit source;  // a connection's upstream unit, fed by the same signal
    host::AuSignal signal;
    bool sourceStarted = false;
};

void checkOutput(const std::vector<float>& out, const std::vector<float>& in) {
    for (std::size_t i = 0; i < out.size() && i < in.size(); ++i) {
        FUZZ_CHECK(std::isfinite(out[i]));
        FUZZ_CHECK(std::fabs(out[i]) <= 2.0f * std::fabs(in[i]));
    }
}

void getProperty(Session& s, Input& in) {
    const AudioUnitPropertyID id = anyId(in);
    const AudioUnitScope scope = anyScope(in);
    const AudioUnitElement element = anyElement(in);
    const uint32_t size = in.flag() ? in.u8() % 120 : 24;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size > 0 ? size : 1]);
    std::memset(buffer.get(), 0, size);
    // The in/out records carry pointers: real ones.
    const float value = anyValue(in);
    const CFStringRef text = CFStringCreateWithCString(nullptr, in.flag() ? "12.5" : "abc", kCFStringEncodingUTF8);
    if (size >= 24 && id == kPropParameterStringFromValue) {
        AudioUnitParameterStringFromValue r{element, in.flag() ? &value : nullptr, nullptr};
        std::memcpy(buffer.get(), &r, sizeof r);
    } else if (size >= 24 && id == kPropParameterValueFromString) {
        AudioUnitParameterValueFromString r{element, in.flag() ? text : nullptr, 0};
        std::memcpy(buffer.get(), &r, sizeof r);
    } else if (size >= 16 && id == kPropParameterIDName) {
        AudioUnitParameterNameInfo r{element, static_cast<int32_t>(in.u8()) - 2, nullptr};
        std::memcpy(buffer.get(), &r, sizeof r);
    }
    uint32_t infoSize = 77;
    Boolean writable = 3;
    const OSStatus info = s.unit.propertyInfo(id, scope, element, &infoSize, &writable);
    if (info != noErr) FUZZ_CHECK(infoSize == 0 && writable == 0);
    uint32_t ioSize = size;
    const bool sizeOnly = in.u8() % 16 == 0;
    const OSStatus got = s.unit.getProperty(id, scope, element, sizeOnly ? nullptr : buffer.get(), &ioSize);
    // A value only where its info is; all of it, or the first bytes a short buffer holds.
    if (got == noErr) {
        FUZZ_CHECK(info == noErr);
        FUZZ_CHECK(ioSize == infoSize || (!sizeOnly && ioSize == size && size < infoSize));
    }
    // Release what came back: the CF values of whole records.
    if (got == noErr && !sizeOnly && ioSize == infoSize && size >= infoSize && size > 0) {
        auto release = [&](std::size_t offset) {
            CFTypeRef object = nullptr;
            std::memcpy(&object, buffer.get() + offset, sizeof object);
            if (object != nullptr) CFRelease(object);
        };
        switch (id) {
            case kPropClassInfo:
            case kPropFactoryPresets:
            case kPropElementName: release(0); break;
            case kPropPresentPreset:
            case kPropParameterIDName: release(8); break;
            case kPropParameterStringFromValue: release(16); break;
            case kPropParameterInfo: release(72); break;
            default: break;
        }
    }
    CFRelease(text);
}

void setProperty(Session& s, Input& in) {
    const AudioUnitPropertyID id = anyId(in);
    const AudioUnitScope scope = anyScope(in);
    const AudioUnitElement element = anyElement(in);
    std::vector<uint8_t> bytes = in.bytes(in.flag() ? 40 : in.u8() % 48);
    CFTypeRef owned = nullptr;
    // Pointer values are real ones.
    if (id == kPropClassInfo && bytes.size() >= 8) {
        owned = in.flag() ? anyState(in) : nullptr;
        std::memcpy(bytes.data(), &owned, 8);
    } else if (id == kPropPresentPreset && bytes.size() >= 16) {
        owned = in.flag() ? CFStringCreateWithCString(nullptr, "user", kCFStringEncodingUTF8) : nullptr;
        std::memcpy(bytes.data() + 8, &owned, 8);
    } else if (id == kPropSetRenderCallback && bytes.size() >= 16) {
        const AURenderCallbackStruct c = {in.flag() ? &host::AuSignal::callback : nullptr, &s.signal};
        std::memcpy(bytes.data(), &c, sizeof c);
    } else if (id == kPropMakeConnection && bytes.size() >= 16) {
        AudioUnit source = nullptr;
        if (in.flag()) {
            if (!s.sourceStarted) s.sourceStarted = s.source.start(2, 44100, s.signal, 4096);
            source = s.source.unit();
        }
        std::memcpy(bytes.data(), &source, 8);
    } else if (id == kPropClassInfo || id == kPropPresentPreset || id == kPropSetRenderCallback ||
               id == kPropMakeConnection || id == kPropContextName || id == kPropElementName ||
               id == kPropHostCallbacks) {
        bytes.resize(bytes.size() < 8 ? bytes.size() : 7);  // too short to carry a pointer
    }
    s.unit.setProperty(id, scope, element, bytes.empty() && in.flag() ? nullptr : bytes.data(),
                       static_cast<uint32_t>(bytes.size()));
    if (owned != nullptr) CFRelease(owned);
}

void render(Session& s, Input& in) {
    const uint32_t frames = in.flag() ? in.u16() % 5000 : in.pick({0u, 1u, 64u, 137u, 512u, 1156u, 1157u, 4096u});
    const uint32_t count = in.u8() % 4;
    struct {
        uint32_t n;
        AudioBuffer b[3];
    } list{count, {}};
    std::vector<float> memory[3];
    for (uint32_t c = 0; c < count; ++c) {
        const uint32_t samples = in.flag() ? frames : in.u16() % 5000;
        memory[c].assign(samples, -3.0f);
        list.b[c] = {in.u8() % 8 == 0 ? 2u : 1u, samples * 4, in.u8() % 4 == 0 ? nullptr : memory[c].data()};
    }
    AudioTimeStamp stamp{};
    stamp.mSampleTime = static_cast<double>(in.u16() % 4096);
    AudioUnitRenderActionFlags flags = 0;
    const OSStatus status = s.unit.method<RenderProc>(kSelectRender)(s.unit.self(), in.flag() ? &flags : nullptr, &stamp,
                                                                     in.u8() % 8 == 0 ? 1 : 0, frames,
                                                                     reinterpret_cast<AudioBufferList*>(&list));
    if (status != noErr) return;
    const auto at = static_cast<std::size_t>(stamp.mSampleTime);
    for (uint32_t c = 0; c < count; ++c) {
        FUZZ_CHECK(list.b[c].mData != nullptr && list.b[c].mDataByteSize == frames * 4);
        const auto* out = static_cast<const float*>(list.b[c].mData);
        const std::vector<float>& x = s.signal.channels[c < 2 ? c : 0];
        std::vector<float> input(frames, 0.0f), output(out, out + frames);
        for (uint32_t i = 0; i < frames; ++i) input[i] = at + i < x.size() ? x[at + i] : 0.0f;
        if (!s.sourceStarted) checkOutput(output, input);
    }
}

void events(Session& s, Input& in) {
    std::vector<AudioUnitParameterEvent> list(in.u16() % 300);
    for (AudioUnitParameterEvent& e : list) {
        e = in.flag() ? host::immediateEvent(in.flag() ? 0x6840F1E0u : 0x38F50098u, in.u16() % 5000, anyValue(in))
                      : host::rampEvent(in.flag() ? 0x6840F1E0u : 0x38F50098u, static_cast<int16_t>(in.u16()),
                                        in.flag() ? in.u16() : in.u32(), anyValue(in), anyValue(in));
        if (in.u8() % 16 == 0) e.parameter = in.u32();
        if (in.u8() % 16 == 0) e.eventType = in.u8();
    }
    s.unit.schedule(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Input in(data, size);
    const long before = cf::liveObjects();
    {
        Session s;
        FUZZ_CHECK(s.unit.opened());
        for (uint32_t c = 0; c < 2; ++c) s.signal.channels[c] = host::noise(8192, 5 + c);
        s.unit.feed(s.signal);
        for (int step = 0; step < 64 && !in.empty(); ++step) {
            switch (in.u8() % 9) {
                case 0: getProperty(s, in); break;
                case 1: setProperty(s, in); break;
                case 2: s.unit.initialize(); break;
                case 3: if (in.u8() % 4 == 0) s.unit.uninitialize(); break;
                case 4: render(s, in); break;
                case 5: {
                    float v = 0;
                    s.unit.getParameter(in.flag() ? 0x6840F1E0u : in.u32(), v, anyScope(in), anyElement(in));
                    break;
                }
                case 6: s.unit.setParameter(in.flag() ? 0x38F50098u : in.u32(), anyValue(in), in.u8() % 4 == 0 ? 1 : 0); break;
                case 7: events(s, in); break;
                default: s.unit.reset(); break;
            }
        }
    }
    FUZZ_CHECK(cf::liveObjects() == before);
    return 0;
}
