// What every fuzz target shares: the instrumented bundle loaded once per
// process as a host loads it, a reader that turns the fuzz input into host
// decisions, the invariant check that stops the run with a report, and the
// checks of result codes, state blobs and value texts that several targets make.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "host/memory_stream.h"
#include "host/module_loader.h"
#include "host/plugin_host.h"
#include "params/parameters.h"
#include "vst3/interfaces.h"

namespace fuzz {

using namespace vst;

// Stops the run: libFuzzer reports the abort as a crash and saves the input.
[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "\n==== invariant broken at %s:%d: %s\n", file, line, what);
    std::abort();
}
#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition)) ::fuzz::fail(#condition, __FILE__, __LINE__); \
    } while (0)

inline bool oneOf(tresult r, std::initializer_list<tresult> allowed) {
    for (tresult a : allowed)
        if (r == a) return true;
    return false;
}

// The fuzz input read front to back; past its end every value reads as zero,
// so any input is a complete (if short) run.
class Input {
public:
    Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    std::size_t left() const { return empty() ? 0 : size_ - pos_; }

    uint8_t u8() { return empty() ? 0 : data_[pos_++]; }
    bool flag() { return (u8() & 1) != 0; }
    template <typename T>
    T bits() {
        uint8_t raw[sizeof(T)] = {};
        for (uint8_t& b : raw) b = u8();
        T value;
        std::memcpy(&value, raw, sizeof value);
        return value;
    }
    uint16_t u16() { return bits<uint16_t>(); }
    uint32_t u32() { return bits<uint32_t>(); }
    int32_t i32() { return bits<int32_t>(); }
    int64_t i64() { return bits<int64_t>(); }
    // Any bit pattern: NaNs with payloads, infinities, denormals, -0.0.
    double f64() { return bits<double>(); }
    float f32() { return bits<float>(); }
    // A value in [0, n), n > 0.
    uint32_t below(uint32_t n) { return u32() % n; }
    template <typename T, std::size_t N>
    T pick(const T (&choices)[N]) {
        return choices[u8() % N];
    }
    std::vector<uint8_t> bytes(std::size_t n) {
        std::vector<uint8_t> out;
        while (n-- > 0 && !empty()) out.push_back(u8());
        return out;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Values a hostile host likes: both ends of every range, the special doubles,
// and the normalized and plain values the parameters meet.
// Mostly one of the two published ids, sometimes any id at all.
inline ParamID oddParamId(Input& in) {
    const uint8_t how = in.u8() % 8;
    if (how < 3) return host::kRateId;
    if (how < 6) return host::kAmountId;
    return in.u32();
}

inline double oddDouble(Input& in) {
    static const double odd[] = {0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 1e-300, -1e-300, 5e-324, 1e300, -1e300,
                                 INFINITY, -INFINITY, NAN, -NAN, 0.6058715015092473, 0.99999999999999989,
                                 1.0000000000000002, 100.0, 20.0, 0.01, 1e30, 1e124, 9.999999999999999e123,
                                 1.7976931348623157e308, 2147483648.0, -2147483649.0};
    const uint8_t how = in.u8() % 4;
    if (how == 0) return in.pick(odd);
    if (how == 1) return static_cast<double>(in.u16()) / 65535.0;  // inside [0, 1]
    return in.f64();
}

// Loaded once: the module stays until the process ends, as in a host that never
// unloads, so sanitizer reports can always name its code.
inline host::LoadedModule& module() {
    static host::LoadedModule loaded(LT_MODULE_FILE);
    if (!loaded.loaded()) {
        std::fprintf(stderr, "cannot load %s\n", LT_MODULE_FILE);
        std::abort();
    }
    return loaded;
}
inline IPluginFactory* factory() { return module().factory(); }

// ---- State blobs -------------------------------------------------------------

struct Blob {
    bool ok = false;
    uint32_t bits[2] = {0, 0};  // the two float32 slots as bit patterns
    bool operator==(const Blob&) const = default;
    float value(int slot) const { return std::bit_cast<float>(bits[slot]); }
};

inline Blob blobOf(const std::vector<uint8_t>& bytes) {
    Blob b;
    b.ok = bytes.size() == host::kBlobSize;
    if (b.ok) {
        for (std::size_t slot = 0; slot < host::kBlobSlots; ++slot) b.bits[slot] = host::blobSlotBits(bytes, slot);
    }
    return b;
}

// getState through a clean stream; the blob must be whole, finite enough to
// restore (never NaN) and, once the processor has been initialized (before,
// its record is all zeros), inside each parameter's range as float32.
inline Blob savedState(IComponent* component, bool initialized = true) {
    host::MemoryStream out;
    const tresult r = component->lpVtbl->getState(component, out.stream());
    FUZZ_CHECK(oneOf(r, {kResultOk, kResultFalse}));
    if (r != kResultOk) return Blob{};
    Blob b = blobOf(out.bytes);
    FUZZ_CHECK(b.ok);
    for (int slot = 0; slot < 2; ++slot) {
        const ParameterInData& row = parameterInData[parameterInfoToDataIndex[parameterInData[slot].index]];
        const float v = b.value(slot);
        FUZZ_CHECK(!std::isnan(v));
        if (initialized) FUZZ_CHECK(v >= static_cast<float>(row.min) && v <= static_cast<float>(row.max));
    }
    return b;
}

// The blob a successful setState of these two slot values must leave behind.
inline Blob restoredBlob(float slot0, float slot1) {
    Blob b;
    b.ok = true;
    const float slots[2] = {slot0, slot1};
    for (int slot = 0; slot < 2; ++slot) {
        const std::size_t k = parameterInfoToDataIndex[parameterInData[slot].index];
        b.bits[k] = std::bit_cast<uint32_t>(
            static_cast<float>(adjustPlainValue(parameterInData[k], static_cast<double>(slots[slot]))));
    }
    return b;
}

// The controller's two values as bit patterns of getParamNormalized, so that a
// NaN compares equal to itself.
struct ControllerValues {
    uint64_t bits[2];
    bool operator==(const ControllerValues&) const = default;
};
inline ControllerValues controllerValues(IEditController* edit) {
    return {{std::bit_cast<uint64_t>(edit->lpVtbl->getParamNormalized(edit, host::kRateId)),
             std::bit_cast<uint64_t>(edit->lpVtbl->getParamNormalized(edit, host::kAmountId))}};
}

// ---- Value text --------------------------------------------------------------

inline constexpr std::size_t kTextUnits = 128;

// The documented form: an optional "-", one or more digits, ".", exactly two
// digits; or "nan", "inf", "-inf". `units` holds the terminator.
inline bool numericText(const TChar* t, std::size_t units) {
    std::size_t i = t[0] == u'-' ? 1 : 0;
    const std::size_t firstDigit = i;
    while (t[i] >= u'0' && t[i] <= u'9') ++i;
    if (i == firstDigit || t[i] != u'.') return false;
    ++i;
    for (int d = 0; d < 2; ++d, ++i)
        if (!(t[i] >= u'0' && t[i] <= u'9')) return false;
    return i + 1 == units;
}
inline bool sameText(const TChar* t, const char16_t* expected) {
    std::size_t i = 0;
    for (; expected[i] != 0; ++i)
        if (t[i] != expected[i]) return false;
    return t[i] == 0;
}

// A host's String128 on the heap, alone in its allocation so that AddressSanitizer
// sees any unit written or read past its end; filled with a marker so that units
// the module should not write can be recognised.
class TextBuffer {
public:
    static constexpr TChar kMarker = 0xA5A5;
    TextBuffer() : units_(static_cast<TChar*>(std::malloc(kTextUnits * sizeof(TChar)))) {
        if (units_ == nullptr) std::abort();
        for (std::size_t i = 0; i < kTextUnits; ++i) units_[i] = kMarker;
    }
    ~TextBuffer() { std::free(units_); }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    TChar* get() { return units_; }
    bool untouched() const {
        for (std::size_t i = 0; i < kTextUnits; ++i)
            if (units_[i] != kMarker) return false;
        return true;
    }
    // Units up to and including the terminator, or 0 if there is none.
    std::size_t terminated() const {
        for (std::size_t i = 0; i < kTextUnits; ++i)
            if (units_[i] == 0) return i + 1;
        return 0;
    }
    bool markedAfter(std::size_t units) const {
        for (std::size_t i = units; i < kTextUnits; ++i)
            if (units_[i] != kMarker) return false;
        return true;
    }

private:
    TChar* units_;
};

// getParamStringByValue's text for `id`, checked for its form; false when the
// module refused the id (and then wrote nothing).
inline bool checkedValueText(IEditController* edit, ParamID id, double normalized) {
    TextBuffer text;
    const tresult r = edit->lpVtbl->getParamStringByValue(edit, id, normalized, text.get());
    FUZZ_CHECK(oneOf(r, {kResultOk, kResultFalse}));
    const bool known = parameterLookup(id) != nullptr;
    FUZZ_CHECK((r == kResultOk) == known);
    if (r != kResultOk) {
        FUZZ_CHECK(text.untouched());
        return false;
    }
    const std::size_t units = text.terminated();
    FUZZ_CHECK(units > 0);
    FUZZ_CHECK(text.markedAfter(units));
    const TChar* t = text.get();
    const bool isNan = sameText(t, u"nan"), isInf = sameText(t, u"inf"), isNegInf = sameText(t, u"-inf");
    FUZZ_CHECK(isNan || isInf || isNegInf || numericText(t, units));

    const double plain = edit->lpVtbl->normalizedParamToPlain(edit, id, normalized);
    if (std::isnan(plain)) {
        FUZZ_CHECK(isNan);
        return true;
    }
    FUZZ_CHECK(!isNan);
    // n integer digits take n + 4 units with the terminator, one more with "-":
    // every value below 1e122 in magnitude fits, whatever rounding the digit
    // search meets near the boundary.
    if (isInf || isNegInf) {
        FUZZ_CHECK(isInf ? plain > 0 : plain < 0);
        FUZZ_CHECK(std::fabs(plain) >= 1e122);
        return true;
    }
    FUZZ_CHECK((t[0] == u'-') == (plain < 0));
    // The digits are truncated, computed on base-two values: the text lies at
    // most a hundredth (plus the error of a long digit search) below the value.
    auto* read = module().function<void(const TChar*, double*)>("TCharToD");
    FUZZ_CHECK(read != nullptr);
    double shown = 0;
    read(t, &shown);
    const double a = std::fabs(plain), s = std::fabs(shown);
    const double slack = 1e-9 * a;
    FUZZ_CHECK(s <= a + slack && a - s <= 0.0100000001 + slack);
    return true;
}

}  // namespace fuzz
