// Fuzz target: the controller's value text. getParamStringByValue for any
// double (NaN, infinities, huge, tiny, -0.0) must write a text of the
// documented form inside the host's 128 units and nothing after its
// terminator; getParamValueByString must read any UTF-16 text, terminated or
// filling the whole String128, without reading past the host's buffer, refuse
// text with no number, and otherwise agree with the module's exported reader,
// its number clamped to the range: never NaN, never outside [0, 1].
#include <bit>
#include <cstdlib>

#include "fuzz_host.h"

namespace {

using namespace vst;
using fuzz::Input;

// Text the host hands in: `units` code units at the very end of an allocation
// of exactly that size. Shorter than a String128 it ends in a terminator;
// a full String128 need not hold one.
struct HostText {
    TChar* units = nullptr;
    std::size_t count = 0;

    explicit HostText(Input& in) {
        count = 1 + in.u8() % fuzz::kTextUnits;
        units = static_cast<TChar*>(std::malloc(count * sizeof(TChar)));
        if (units == nullptr) std::abort();
        // Mostly the characters of numbers, so the reader's paths are reached.
        static const TChar common[] = {u'0', u'1', u'5', u'9', u'.', u'-', u'+', u' ', u'e', 0};
        const TChar filler = in.flag() ? in.u16() : in.pick(common);
        for (std::size_t i = 0; i < count; ++i) units[i] = in.empty() ? filler : in.flag() ? in.pick(common) : in.u16();
        if (count < fuzz::kTextUnits) units[count - 1] = 0;
    }
    ~HostText() { std::free(units); }
    HostText(const HostText&) = delete;
    HostText& operator=(const HostText&) = delete;
};

void valueByString(IEditController* edit, Input& in) {
    const ParamID id = fuzz::oddParamId(in);
    HostText text(in);
    const double marker = std::bit_cast<double>(uint64_t{0x7FF4DEADBEEF0001});
    double normalized = marker;
    const tresult r = edit->lpVtbl->getParamValueByString(edit, id, text.units, &normalized);
    FUZZ_CHECK(fuzz::oneOf(r, {kResultOk, kResultFalse}));
    const ParameterInData* row = parameterLookup(id);
    // The same text through the exported reader, which takes terminated text:
    // the host's units up to the first zero or the end of the String128.
    TChar terminated[fuzz::kTextUnits + 1] = {};
    for (std::size_t i = 0; i < text.count && text.units[i] != 0; ++i) terminated[i] = text.units[i];
    // A number: an optional "-", then a digit, or a full stop and a digit.
    auto digit = [](TChar u) { return u >= u'0' && u <= u'9'; };
    const std::size_t start = terminated[0] == u'-' ? 1 : 0;
    const bool number = digit(terminated[start]) || (terminated[start] == u'.' && digit(terminated[start + 1]));
    FUZZ_CHECK((r == kResultOk) == (row != nullptr && number));
    if (r != kResultOk) {
        FUZZ_CHECK(std::bit_cast<uint64_t>(normalized) == std::bit_cast<uint64_t>(marker));
        return;
    }
    auto* read = fuzz::module().function<void(const TChar*, double*)>("TCharToD");
    FUZZ_CHECK(read != nullptr);
    double plain = marker;
    read(terminated, &plain);
    // At most 128 digits: the reader's value is always finite, and its sign is the text's.
    FUZZ_CHECK(std::isfinite(plain) && std::fabs(plain) < 1e129);
    FUZZ_CHECK(text.units[0] == u'-' ? !(plain > 0) && std::signbit(plain) : !std::signbit(plain));
    const double clamped = plain < row->min ? row->min : plain > row->max ? row->max : plain;
    const double mapped = edit->lpVtbl->plainParamToNormalized(edit, id, clamped);
    const double expected = mapped < 0.0 ? 0.0 : mapped > 1.0 ? 1.0 : mapped;
    FUZZ_CHECK(normalized >= 0.0 && normalized <= 1.0);
    FUZZ_CHECK(std::bit_cast<uint64_t>(normalized) == std::bit_cast<uint64_t>(expected));
}

void stringByValue(IEditController* edit, Input& in) {
    const ParamID id = fuzz::oddParamId(in);
    const double normalized = fuzz::oddDouble(in);
    fuzz::checkedValueText(edit, id, normalized);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::module();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Input in(data, size);
    host::Controller c(fuzz::factory());
    FUZZ_CHECK(c.edit != nullptr);
    // The text operations keep no state: initialized or not makes no difference.
    if (in.flag()) FUZZ_CHECK(c.initialize() == kResultOk);
    for (int ops = 0; ops < 16 && !in.empty(); ++ops) {
        if (in.flag())
            valueByString(c.edit, in);
        else
            stringByValue(c.edit, in);
    }
    return 0;
}
