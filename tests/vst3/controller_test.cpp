// The edit controller through the loaded bundle, as a host drives it: the
// wiring of the value text (each id to its row, null arguments, the host's
// 128 units; the texts themselves are the value-text tests'), the value
// conversions and setParamNormalized, initialize and terminate, ids and
// indexes it never published, following the processor's state blob, the
// parameter records, the component handler's references, and the fixed
// answers (no own state, no view, no MIDI mapping). Ends with the host's round
// trip from the processor's getState into the controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/vst3_module_test.h"
#include "host/memory_stream.h"
#include "host/plugin_host.h"
#include "params/parameters.h"
#include "params/value_text.h"

namespace {

using namespace vst;
using host::Controller;
using host::kAmountId;
using host::kRateId;
using host::MemoryStream;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();

// Ids that name neither parameter: zero, all ones, neighbours of the real
// ids and the real ids byte-swapped.
constexpr ParamID kUnknownIds[] = {0u, 0xFFFFFFFFu, kRateId + 1, kAmountId - 1, 0xE0F14068u, 0x9800F538u};

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

const ParameterInData& rowOf(ParamID id) { return id == kRateId ? parameterInData[0] : parameterInData[1]; }
const char* nameOf(ParamID id) { return id == kRateId ? "Rate" : id == kAmountId ? "Amount" : "unknown"; }

// The normalized value getParamNormalized must give for a stored plain value.
double normalizedOf(ParamID id, double plain) { return plainToNormalized(rowOf(id), plain); }

std::string ascii(const TChar* text, std::size_t limit = 128) {
    std::string s;
    for (std::size_t i = 0; i < limit && text[i] != 0; ++i)
        s += (text[i] >= 0x20 && text[i] < 0x7F) ? static_cast<char>(text[i]) : '?';
    return s;
}

constexpr std::size_t kCanaryUnits = 64;
constexpr TChar kCanary = 0xBEEF;

struct TextResult {
    tresult result;
    std::string text;
};

// getParamStringByValue into a String128 followed by canary units. Fails the
// test when the text has no terminator within 128 units or when any unit after
// the terminator was written.
TextResult textOf(IEditController* c, ParamID id, double normalized) {
    TChar buffer[128 + kCanaryUnits];
    std::fill(std::begin(buffer), std::end(buffer), kCanary);
    const tresult result = c->lpVtbl->getParamStringByValue(c, id, normalized, buffer);
    std::size_t end = 0;
    while (end < 128 && buffer[end] != 0) ++end;
    EXPECT_LT(end, 128u) << "no terminator within 128 units";
    for (std::size_t i = end + 1; i < std::size(buffer); ++i) {
        if (buffer[i] != kCanary) {
            ADD_FAILURE() << "unit " << i << " written after the terminator";
            break;
        }
    }
    return {result, ascii(buffer, end)};
}

struct ParseResult {
    tresult result;
    double normalized;
};

ParseResult parse(IEditController* c, ParamID id, std::u16string text) {
    ParseResult r{kResultOk, 12345.0};  // must be overwritten
    r.result = c->lpVtbl->getParamValueByString(c, id, text.data(), &r.normalized);
    return r;
}

double normalizedNow(IEditController* c, ParamID id) { return c->lpVtbl->getParamNormalized(c, id); }

tresult setComponentState(IEditController* c, std::vector<uint8_t> bytes) {
    MemoryStream stream(std::move(bytes));
    return c->lpVtbl->setComponentState(c, stream.stream());
}

// Every test runs over both modules: their controllers are the same code.
LT_VST3_MODULE_SUITE(ControllerValueText);
LT_VST3_MODULE_SUITE(ControllerValues);
LT_VST3_MODULE_SUITE(ControllerLifecycle);
LT_VST3_MODULE_SUITE(ControllerComponentState);
LT_VST3_MODULE_SUITE(ControllerFixedAnswers);
LT_VST3_MODULE_SUITE(ControllerParameterList);
LT_VST3_MODULE_SUITE(ControllerComponentHandler);
LT_VST3_MODULE_SUITE(ControllerFollowsTheProcessor);

// Both values read back, compared as bit patterns with the normalized values
// of the plain values the controller should hold.
void expectStored(IEditController* c, double ratePlain, double amountPlain) {
    EXPECT_EQ(bits(normalizedNow(c, kRateId)), bits(normalizedOf(kRateId, ratePlain)))
        << "Rate: " << normalizedNow(c, kRateId) << ", expected plain " << ratePlain;
    EXPECT_EQ(bits(normalizedNow(c, kAmountId)), bits(normalizedOf(kAmountId, amountPlain)))
        << "Amount: " << normalizedNow(c, kAmountId) << ", expected plain " << amountPlain;
}

// ---- Value text ----------------------------------------------------------------
// The texts themselves and the reading rules are pinned by the value-text
// tests of the parameter library; here only the controller's wiring: each id
// reaches its own row, null arguments, and the host's 128 units.

// What the text rules give for a normalized value of a row, and back.
std::string libraryText(const ParameterInData& row, double normalized) {
    String128 text;
    formatPlainValue(normalizedToPlain(row, normalized), text);
    return ascii(text);
}
ParseResult libraryParse(const ParameterInData& row, const std::u16string& text) {
    ParseResult r{kResultOk, 12345.0};
    if (!lt::typedNormalizedValue(row, text.c_str(), r.normalized)) r.result = kResultFalse;
    return r;
}

TEST_P(ControllerValueText, EachIdReachesItsOwnRow) {
    Controller c;
    ASSERT_NE(c.edit, nullptr);
    ASSERT_EQ(c.initialize(), kResultOk);
    // The same normalized value and the same text read differently per row.
    EXPECT_EQ(textOf(c.edit, kRateId, 0.5).text, "0.44");
    EXPECT_EQ(textOf(c.edit, kAmountId, 0.5).text, "50.00");
    EXPECT_EQ(bits(parse(c.edit, kRateId, u"20").normalized), bits(1.0));
    EXPECT_EQ(bits(parse(c.edit, kAmountId, u"20").normalized), bits(0.2));
    for (ParamID id : {kRateId, kAmountId}) {
        for (double normalized : {0.0, 0.126, 0.6058715015092473, 1.0, -0.015, 1.5}) {
            SCOPED_TRACE(std::string(nameOf(id)) + " " + std::to_string(normalized));
            const TextResult r = textOf(c.edit, id, normalized);
            EXPECT_EQ(r.result, kResultOk);
            EXPECT_EQ(r.text, libraryText(rowOf(id), normalized));
        }
        for (const std::u16string text : {u"1", u"12.5%", u"0", u"-1", u"", u"1e3", u"abc", u"500"}) {
            SCOPED_TRACE(std::string(nameOf(id)) + " \"" + ascii(text.c_str()) + "\"");
            const ParseResult r = parse(c.edit, id, text);
            const ParseResult want = libraryParse(rowOf(id), text);
            EXPECT_EQ(r.result, want.result);
            EXPECT_EQ(bits(r.normalized), bits(want.normalized));
        }
    }
}

// Typed text: a number is clamped to the parameter's range, so the result is
// always inside [0, 1]; text with no number is refused and the result left as
// it was. Values from the mapping: Rate's ends are 0.01 and 20 Hz, Amount's 0
// and 100 %.
TEST_P(ControllerValueText, TypedNumbersAreClampedAndTextWithoutOneRefused) {
    Controller c;
    ASSERT_EQ(c.initialize(), kResultOk);
    struct Case {
        ParamID id;
        std::u16string text;
        tresult result;
        double normalized;
    };
    const Case cases[] = {
        {kAmountId, u"50", kResultOk, 0.5},
        {kAmountId, u"150", kResultOk, 1.0},
        {kAmountId, u"-5", kResultOk, 0.0},
        {kAmountId, u"100.00", kResultOk, 1.0},
        {kRateId, u"20", kResultOk, 1.0},
        {kRateId, u"500", kResultOk, 1.0},
        {kRateId, u"0", kResultOk, 0.0},
        {kRateId, u"0.00", kResultOk, 0.0},
        {kRateId, u"-1", kResultOk, 0.0},
        {kRateId, u"0.001", kResultOk, 0.0},
        {kRateId, u"1.00", kResultOk, 0.6058715015092473},
        {kAmountId, u"1" + std::u16string(127, u'0'), kResultOk, 1.0},
        {kAmountId, u"", kResultFalse, 12345.0},
        {kAmountId, u"abc", kResultFalse, 12345.0},
        {kRateId, u"abc", kResultFalse, 12345.0},
        {kRateId, u"-", kResultFalse, 12345.0},
        {kRateId, u".", kResultFalse, 12345.0},
        {kAmountId, u" 5", kResultFalse, 12345.0},
        {kAmountId, u"+5", kResultFalse, 12345.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(nameOf(k.id)) + " \"" + ascii(k.text.c_str()) + "\"");
        const ParseResult r = parse(c.edit, k.id, k.text);
        EXPECT_EQ(r.result, k.result);
        EXPECT_EQ(bits(r.normalized), bits(k.normalized)) << r.normalized;
    }
}

// A null text or result is refused before anything is written; an id never
// published is refused first.
TEST_P(ControllerValueText, NullArguments) {
    Controller c;
    ASSERT_EQ(c.initialize(), kResultOk);
    IEditController* e = c.edit;
    for (ParamID id : {kRateId, kAmountId}) {
        SCOPED_TRACE(nameOf(id));
        EXPECT_EQ(e->lpVtbl->getParamStringByValue(e, id, 0.5, nullptr), kInvalidArgument);
        ParamValue normalized = 12345.0;
        EXPECT_EQ(e->lpVtbl->getParamValueByString(e, id, nullptr, &normalized), kInvalidArgument);
        EXPECT_EQ(normalized, 12345.0) << "value written";
        TChar typed[] = u"50";
        EXPECT_EQ(e->lpVtbl->getParamValueByString(e, id, typed, nullptr), kInvalidArgument);
    }
    EXPECT_EQ(e->lpVtbl->getParamStringByValue(e, kUnknownIds[0], 0.5, nullptr), kResultFalse);
    EXPECT_EQ(e->lpVtbl->getParamValueByString(e, kUnknownIds[0], nullptr, nullptr), kResultFalse);
    expectStored(e, 1.0, 0.0);
}

// The text never passes the host's 128 units: the longest texts that fit (124
// digits, or a sign and 123 digits, with ".", two decimals and the terminator)
// fill them exactly, and one digit more gives the short text.
TEST_P(ControllerValueText, TextsStayWithinTheHostsUnits) {
    Controller c;
    ASSERT_EQ(c.initialize(), kResultOk);
    for (double normalized : {9e121, -9e120}) {
        SCOPED_TRACE(normalized);
        const TextResult r = textOf(c.edit, kAmountId, normalized);
        EXPECT_EQ(r.result, kResultOk);
        EXPECT_EQ(r.text.size(), 127u) << r.text;
        EXPECT_EQ(r.text[r.text.size() - 3], '.') << r.text;
        EXPECT_EQ(r.text.front() == '-', normalized < 0) << r.text;
    }
    EXPECT_EQ(textOf(c.edit, kAmountId, 2e122).text, "inf");
    EXPECT_EQ(textOf(c.edit, kAmountId, -9e121).text, "-inf");
    EXPECT_EQ(textOf(c.edit, kRateId, 40.0).text, "inf");  // about 1e130 Hz
}

// The text operations read no controller field: they give the same answers
// before initialize and whatever the stored values are.
TEST_P(ControllerValueText, IndependentOfTheStoredValues) {
    Controller c;
    EXPECT_EQ(textOf(c.edit, kAmountId, 0.126).text, "12.59");
    EXPECT_EQ(bits(parse(c.edit, kRateId, u"20").normalized), bits(1.0));
    ASSERT_EQ(c.initialize(), kResultOk);
    ASSERT_EQ(c.edit->lpVtbl->setParamNormalized(c.edit, kAmountId, 0.9), kResultOk);
    EXPECT_EQ(textOf(c.edit, kAmountId, 0.126).text, "12.59");
    EXPECT_EQ(bits(parse(c.edit, kAmountId, u"25").normalized), bits(0.25));
    EXPECT_EQ(bits(normalizedNow(c.edit, kAmountId)), bits(0.9)) << "parsing does not store";
}

// ---- Conversions and stored values ---------------------------------------------

TEST_P(ControllerValues, ConversionsNeitherClampNorStore) {
    Controller c;
    ASSERT_EQ(c.initialize(), kResultOk);
    struct Case {
        ParamID id;
        double normalized, plain;
    };
    const Case toPlain[] = {
        {kRateId, 0.0, 0.01},
        {kRateId, 0.5, 0.44721359549995787},
        {kRateId, 0.6058715015092473, 1.0000000000000004},
        {kRateId, 1.0, 19.999999999999996},
        {kAmountId, 0.5, 50.0},
        {kAmountId, 2.0, 200.0},
        {kAmountId, -0.1, -10.0},
    };
    for (const Case& k : toPlain) {
        SCOPED_TRACE(std::string(nameOf(k.id)) + " normalized " + std::to_string(k.normalized));
        const double plain = c.edit->lpVtbl->normalizedParamToPlain(c.edit, k.id, k.normalized);
        EXPECT_EQ(bits(plain), bits(k.plain)) << plain;
    }
    const Case toNormalized[] = {
        {kRateId, 0.6058715015092473, 1.0},
        {kRateId, 1.0, 20.0},
        {kRateId, -kInf, 0.0},
        {kAmountId, 0.1234, 12.34},
        {kAmountId, 1.5, 150.0},
    };
    for (const Case& k : toNormalized) {
        SCOPED_TRACE(std::string(nameOf(k.id)) + " plain " + std::to_string(k.plain));
        const double n = c.edit->lpVtbl->plainParamToNormalized(c.edit, k.id, k.plain);
        EXPECT_EQ(bits(n), bits(k.normalized)) << n;
    }
    expectStored(c.edit, 1.0, 0.0);
}

TEST_P(ControllerValues, SetParamNormalizedStoresTheAdjustedPlainValue) {
    struct Case {
        ParamID id;
        double normalized;
        double stored;  // plain
    };
    // Rate at 1.0 stores 19.999999999999996 and Rate at 2.0 the clamped 20.0;
    // both read back as normalized 1.0 exactly.
    const Case cases[] = {
        {kAmountId, 0.5, 50.0},
        {kAmountId, 0.1234, 12.34},
        {kAmountId, 1.5, 100.0},
        {kAmountId, -0.1, 0.0},
        {kAmountId, -1e300, 0.0},
        {kRateId, 1.0, 19.999999999999996},
        {kRateId, 2.0, 20.0},
        {kRateId, 0.5, 0.44721359549995787},
        {kRateId, -1.0, 0.01},
        {kRateId, 1e300, 20.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(nameOf(k.id)) + " " + std::to_string(k.normalized));
        Controller c;
        ASSERT_EQ(c.initialize(), kResultOk);
        EXPECT_EQ(c.edit->lpVtbl->setParamNormalized(c.edit, k.id, k.normalized), kResultOk);
        expectStored(c.edit, k.id == kRateId ? k.stored : 1.0, k.id == kAmountId ? k.stored : 0.0);
    }
}

// A value that is no number or infinite is refused and changes nothing: a
// NaN would otherwise be stored and read back.
TEST_P(ControllerValues, SetParamNormalizedRefusesNonFiniteValues) {
    Controller c;
    ASSERT_EQ(c.initialize(), kResultOk);
    ASSERT_EQ(c.edit->lpVtbl->setParamNormalized(c.edit, kRateId, 0.5), kResultOk);
    ASSERT_EQ(c.edit->lpVtbl->setParamNormalized(c.edit, kAmountId, 0.25), kResultOk);
    for (ParamID id : {kRateId, kAmountId}) {
        for (double v : {kNaN, -kNaN, kInf, -kInf}) {
            SCOPED_TRACE(std::string(nameOf(id)) + " " + std::to_string(v));
            EXPECT_EQ(c.edit->lpVtbl->setParamNormalized(c.edit, id, v), kResultFalse);
            expectStored(c.edit, 0.44721359549995787, 25.0);
        }
    }
}

TEST_P(ControllerValues, IdsNeverPublished) {
    Controller c;
    ASSERT_EQ(c.initialize(), kResultOk);
    ASSERT_EQ(c.edit->lpVtbl->setParamNormalized(c.edit, kAmountId, 0.25), kResultOk);
    IEditController* e = c.edit;
    for (ParamID id : kUnknownIds) {
        SCOPED_TRACE(id);
        TChar text[8];
        std::fill(std::begin(text), std::end(text), kCanary);
        EXPECT_EQ(e->lpVtbl->getParamStringByValue(e, id, 0.5, text), kResultFalse);
        EXPECT_TRUE(std::all_of(std::begin(text), std::end(text), [](TChar u) { return u == kCanary; }))
            << "text written";

        ParamValue normalized = 12345.0;
        TChar typed[] = u"50";
        EXPECT_EQ(e->lpVtbl->getParamValueByString(e, id, typed, &normalized), kResultFalse);
        EXPECT_EQ(normalized, 12345.0) << "value written";

        EXPECT_EQ(e->lpVtbl->setParamNormalized(e, id, 0.75), kResultFalse);

        // The value-only operations cannot refuse; they answer 0.
        EXPECT_EQ(bits(e->lpVtbl->normalizedParamToPlain(e, id, 0.5)), bits(0.0));
        EXPECT_EQ(bits(e->lpVtbl->plainParamToNormalized(e, id, 50.0)), bits(0.0));
        EXPECT_EQ(bits(e->lpVtbl->getParamNormalized(e, id)), bits(0.0));
    }
    expectStored(e, 1.0, 25.0);
}

// ---- Lifecycle -----------------------------------------------------------------

TEST_P(ControllerLifecycle, InitializeOnceUntilTerminate) {
    Controller c;
    IEditController* e = c.edit;
    // Before any initialize the controller already answers with the defaults.
    EXPECT_EQ(bits(normalizedNow(e, kRateId)), bits(0.6058715015092473));
    EXPECT_EQ(bits(normalizedNow(e, kAmountId)), bits(0.0));

    ASSERT_EQ(c.initialize(), kResultOk);
    EXPECT_EQ(c.context.refs, 0) << "the context is kept without a reference";
    EXPECT_EQ(bits(normalizedNow(e, kRateId)), bits(0.6058715015092473));
    EXPECT_EQ(bits(normalizedNow(e, kAmountId)), bits(0.0));

    ASSERT_EQ(setComponentState(e, host::stateBlob(5.0f, 40.0f)), kResultOk);
    EXPECT_EQ(c.initialize(), kResultFalse);
    expectStored(e, 5.0, 40.0);  // a refused initialize resets nothing

    EXPECT_EQ(e->lpVtbl->terminate(e), kResultOk);
    expectStored(e, 5.0, 40.0);  // terminate keeps the values
    EXPECT_EQ(e->lpVtbl->terminate(e), kResultOk);

    EXPECT_EQ(c.initialize(), kResultOk);
    expectStored(e, 1.0, 0.0);
    EXPECT_EQ(c.initialize(), kResultFalse);
    EXPECT_EQ(c.context.refs, 0);
}

// ---- Component state -----------------------------------------------------------

TEST_P(ControllerComponentState, AcceptedBlobsAreSnappedAndClamped) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        double rate, amount;  // plain values stored
        void (*tamper)(MemoryStream&) = nullptr;
    };
    std::vector<uint8_t> twelve = host::stateBlob(3.0f, 30.0f);
    for (uint8_t b : host::stateBlob(kNaNF, 0.0f)) {
        if (twelve.size() < 12) twelve.push_back(b);  // a NaN after the blob is never looked at
    }
    const Case cases[] = {
        {"in range", host::stateBlob(2.0f, 25.0f), 2.0, 25.0},
        {"above and below", host::stateBlob(50.0f, -5.0f), 20.0, 0.0},
        {"+inf rate", host::stateBlob(kInfF, 50.0f), 20.0, 50.0},
        {"-inf rate", host::stateBlob(-kInfF, 50.0f), 0.01, 50.0},
        {"-inf rate, +inf amount", host::stateBlob(-kInfF, kInfF), 0.01, 100.0},
        {"tiny rate, large amount", host::stateBlob(0.001f, 250.0f), 0.01, 100.0},
        {"float precision", host::stateBlob(0.1f, 33.3f), static_cast<double>(0.1f), static_cast<double>(33.3f)},
        {"12 bytes", twelve, 3.0, 30.0},
        {"stream handed over at byte 4", host::stateBlob(4.0f, 44.0f), 4.0, 44.0,
         [](MemoryStream& s) { s.position = 4; }},
        {"read reports failure but delivers every byte", host::stateBlob(6.0f, 66.0f), 6.0, 66.0,
         [](MemoryStream& s) { s.failRead = true; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Controller c;
        ASSERT_EQ(c.initialize(), kResultOk);
        MemoryStream stream(k.bytes);
        if (k.tamper != nullptr) k.tamper(stream);
        EXPECT_EQ(c.edit->lpVtbl->setComponentState(c.edit, stream.stream()), kResultOk);
        expectStored(c.edit, k.rate, k.amount);
    }
}

TEST_P(ControllerComponentState, RefusedStreamsChangeNothing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        void (*tamper)(MemoryStream&) = nullptr;
    };
    const std::vector<uint8_t> good = host::stateBlob(3.0f, 30.0f);
    const Case cases[] = {
        {"empty", {}},
        {"4 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 4)},
        {"7 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 7)},
        {"NaN rate", host::stateBlob(kNaNF, 30.0f)},
        {"NaN amount", host::stateBlob(3.0f, kNaNF)},  // the valid rate is not taken either
        {"NaN in both", host::stateBlob(kNaNF, kNaNF)},
        {"seek fails", good, [](MemoryStream& s) { s.failSeek = true; }},
        {"tell fails", good, [](MemoryStream& s) { s.failTell = true; }},
        {"short read", good, [](MemoryStream& s) { s.readLimit = 4; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Controller c;
        ASSERT_EQ(c.initialize(), kResultOk);
        ASSERT_EQ(setComponentState(c.edit, host::stateBlob(7.0f, 70.0f)), kResultOk);
        MemoryStream stream(k.bytes);
        if (k.tamper != nullptr) k.tamper(stream);
        EXPECT_EQ(c.edit->lpVtbl->setComponentState(c.edit, stream.stream()), kResultFalse);
        expectStored(c.edit, 7.0, 70.0);
    }
    Controller c;
    ASSERT_EQ(c.initialize(), kResultOk);
    ASSERT_EQ(setComponentState(c.edit, host::stateBlob(7.0f, 70.0f)), kResultOk);
    EXPECT_EQ(c.edit->lpVtbl->setComponentState(c.edit, nullptr), kResultFalse);
    expectStored(c.edit, 7.0, 70.0);
}

// ---- Fixed answers -------------------------------------------------------------

TEST_P(ControllerFixedAnswers, NoStateOfItsOwn) {
    Controller c;
    ASSERT_EQ(c.initialize(), kResultOk);
    const std::vector<uint8_t> blob = host::stateBlob(2.0f, 25.0f);
    MemoryStream stream(blob, 3);
    EXPECT_EQ(c.edit->lpVtbl->setState(c.edit, stream.stream()), kNotImplemented);
    EXPECT_EQ(c.edit->lpVtbl->getState(c.edit, stream.stream()), kNotImplemented);
    EXPECT_EQ(stream.calls, 0) << "the stream is not touched";
    EXPECT_EQ(stream.bytes, blob);
    EXPECT_EQ(stream.position, 3);
    EXPECT_EQ(c.edit->lpVtbl->setState(c.edit, nullptr), kNotImplemented);
    EXPECT_EQ(c.edit->lpVtbl->getState(c.edit, nullptr), kNotImplemented);
    expectStored(c.edit, 1.0, 0.0);
}

TEST_P(ControllerFixedAnswers, NoViewWhateverTheName) {
    Controller c;
    ASSERT_EQ(c.initialize(), kResultOk);
    for (const char* name : {"editor", "", "Editor", "anything", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(name != nullptr ? name : "(null)");
        EXPECT_EQ(c.edit->lpVtbl->createView(c.edit, name), nullptr);
    }
}

TEST_P(ControllerFixedAnswers, NoMidiControllerIsAssigned) {
    Controller c;
    ASSERT_EQ(c.initialize(), kResultOk);
    auto* midi = host::queryAs<IMidiMapping>(c.edit, Steinberg_Vst_IMidiMapping_iid);
    ASSERT_NE(midi, nullptr);
    struct Case {
        int32 bus;
        int16 channel;
        CtrlNumber controller;
    };
    for (const Case& k : {Case{0, 0, 0}, Case{0, 0, 1}, Case{0, 15, 7}, Case{0, 0, 127}, Case{0, 0, 128},
                          Case{1, 3, 64}, Case{-1, -1, -1}, Case{INT32_MAX, 16, 32767}}) {
        SCOPED_TRACE(testing::Message() << k.bus << "/" << k.channel << "/" << k.controller);
        ParamID id = 0xA5A5A5A5u;
        EXPECT_EQ(midi->lpVtbl->getMidiControllerAssignment(midi, k.bus, k.channel, k.controller, &id),
                  kInvalidArgument);
        EXPECT_EQ(id, 0xA5A5A5A5u) << "id written";
    }
    midi->lpVtbl->release(midi);
}

// ---- Parameter list ------------------------------------------------------------

TEST_P(ControllerParameterList, TwoFullRecords) {
    Controller c;
    ASSERT_EQ(c.initialize(), kResultOk);
    EXPECT_EQ(c.edit->lpVtbl->getParameterCount(c.edit), 2);
    struct Case {
        ParamID id;
        std::u16string title, shortTitle, units;
        double defaultNormalized;
    };
    const Case cases[] = {
        {kRateId, u"Rate", u"Rate", u"Hz", 0.6058715015092473},
        {kAmountId, u"Amount", u"Amount", u"%", 0.0},
    };
    // Zero-terminated and zero-filled to the end of the field.
    auto expectField = [](const String128& field, const std::u16string& text, const char* what) {
        for (std::size_t i = 0; i < 128; ++i) {
            const TChar expected = i < text.size() ? text[i] : 0;
            if (field[i] != expected) {
                ADD_FAILURE() << what << " differs at unit " << i << ": " << ascii(field);
                return;
            }
        }
    };
    for (int32 index = 0; index < 2; ++index) {
        const Case& k = cases[index];
        SCOPED_TRACE(nameOf(k.id));
        ParameterInfo info;
        std::memset(&info, 0xA5, sizeof info);
        ASSERT_EQ(c.edit->lpVtbl->getParameterInfo(c.edit, index, &info), kResultOk);
        EXPECT_EQ(info.id, k.id);
        expectField(info.title, k.title, "title");
        expectField(info.shortTitle, k.shortTitle, "shortTitle");
        expectField(info.units, k.units, "units");
        EXPECT_EQ(info.stepCount, 0);
        EXPECT_EQ(bits(info.defaultNormalizedValue), bits(k.defaultNormalized));
        EXPECT_EQ(info.unitId, kRootUnitId);
        EXPECT_EQ(info.flags, kCanAutomate);
    }
}

TEST_P(ControllerParameterList, IndexesOutsideTheListWriteNothing) {
    Controller c;
    ASSERT_EQ(c.initialize(), kResultOk);
    for (int32 index : {-1, 2, 3, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(index);
        ParameterInfo info, untouched;
        std::memset(&info, 0x5A, sizeof info);
        std::memcpy(&untouched, &info, sizeof info);
        EXPECT_EQ(c.edit->lpVtbl->getParameterInfo(c.edit, index, &info), kResultFalse);
        EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0) << "record written";
    }
}

// ---- Component handler ---------------------------------------------------------

// A component handler that counts addRef and release calls separately, so that
// a release followed by an addRef of the same handler shows.
struct RecordingHandler {
    IComponentHandler iface{&vtbl};
    int addRefs = 0;
    int releases = 0;
    int otherCalls = 0;  // the controller reports no edits through it

    static RecordingHandler* from(IComponentHandler* h) { return reinterpret_cast<RecordingHandler*>(h); }
    static tresult PLUGIN_API queryInterface(IComponentHandler* self, const char*, void** obj) {
        ++from(self)->otherCalls;
        *obj = nullptr;
        return kNoInterface;
    }
    static uint32 PLUGIN_API addRef(IComponentHandler* self) { return static_cast<uint32>(++from(self)->addRefs); }
    static uint32 PLUGIN_API release(IComponentHandler* self) { return static_cast<uint32>(++from(self)->releases); }
    static tresult PLUGIN_API edit(IComponentHandler* self, ParamID) {
        ++from(self)->otherCalls;
        return kResultOk;
    }
    static tresult PLUGIN_API performEdit(IComponentHandler* self, ParamID, ParamValue) {
        ++from(self)->otherCalls;
        return kResultOk;
    }
    static tresult PLUGIN_API restartComponent(IComponentHandler* self, int32) {
        ++from(self)->otherCalls;
        return kResultOk;
    }
    static constexpr IComponentHandlerVtbl vtbl = {.queryInterface = queryInterface, .addRef = addRef,
        .release = release, .beginEdit = edit, .performEdit = performEdit, .endEdit = edit,
        .restartComponent = restartComponent};
};

// The controller holds one reference to the handler it was last given; it
// gives it up when the handler is replaced, and at its own last release.
TEST_P(ControllerComponentHandler, OneReferenceToTheCurrentHandler) {
    RecordingHandler first, second;
    {
        Controller c;
        IEditController* e = c.edit;
        ASSERT_EQ(c.initialize(), kResultOk);
        struct Step {
            RecordingHandler* handler;  // null: hand in null
            int firstAddRefs, firstReleases, secondAddRefs, secondReleases;  // totals after the step
        };
        const Step steps[] = {
            {&first, 1, 0, 0, 0},
            {&first, 1, 0, 0, 0},  // the same handler again: no reference changes
            {&second, 1, 1, 1, 0},
            {nullptr, 1, 1, 1, 1},
            {nullptr, 1, 1, 1, 1},
            {&second, 1, 1, 2, 1},
        };
        int n = 0;
        for (const Step& s : steps) {
            SCOPED_TRACE(n++);
            EXPECT_EQ(e->lpVtbl->setComponentHandler(e, s.handler != nullptr ? &s.handler->iface : nullptr), kResultOk);
            EXPECT_EQ(first.addRefs, s.firstAddRefs);
            EXPECT_EQ(first.releases, s.firstReleases);
            EXPECT_EQ(second.addRefs, s.secondAddRefs);
            EXPECT_EQ(second.releases, s.secondReleases);
        }
        ASSERT_EQ(setComponentState(e, host::stateBlob(2.0f, 25.0f)), kResultOk);
        EXPECT_EQ(e->lpVtbl->setParamNormalized(e, kAmountId, 0.5), kResultOk);
        EXPECT_EQ(e->lpVtbl->terminate(e), kResultOk);
        EXPECT_EQ(second.releases, 1) << "terminate keeps the handler";
    }
    EXPECT_EQ(second.releases, 2) << "the last release gives back the handler it still holds";
    EXPECT_EQ(second.addRefs, 2);
    EXPECT_EQ(first.addRefs, first.releases);
    EXPECT_EQ(first.otherCalls + second.otherCalls, 0) << "no edits are reported";
}

// Whichever interface carries the last release, the host gets back every
// reference it handed out; one release per addRef, and none twice.
TEST_P(ControllerComponentHandler, LastReleaseGivesBackTheHandlerItStillHolds) {
    struct Case {
        const char* how;
        bool setHandler;
        bool resetToNull;      // the host hands in null before the end
        bool lastViaMidiMapping;
        int releasesBeforeEnd;  // handler releases before the last release
    };
    const Case cases[] = {
        {"never given a handler", false, false, false, 0},
        {"handler held, last release through IEditController", true, false, false, 0},
        {"handler held, last release through IMidiMapping", true, false, true, 0},
        {"handler reset to null first", true, true, false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.how);
        RecordingHandler handler;
        void* obj = nullptr;
        vst::IPluginFactory* f = host::sharedModule().factory();
        ASSERT_EQ(f->lpVtbl->createInstance(f, module().controllerCid.bytes, Steinberg_Vst_IEditController_iid.bytes, &obj),
                  kResultOk);
        auto* e = static_cast<IEditController*>(obj);
        host::CountingHandler context;
        ASSERT_EQ(e->lpVtbl->initialize(e, context.unknown()), kResultOk);
        if (k.setHandler) ASSERT_EQ(e->lpVtbl->setComponentHandler(e, &handler.iface), kResultOk);
        if (k.resetToNull) ASSERT_EQ(e->lpVtbl->setComponentHandler(e, nullptr), kResultOk);
        ASSERT_EQ(e->lpVtbl->terminate(e), kResultOk);
        EXPECT_EQ(handler.releases, k.releasesBeforeEnd) << "before the last release";
        if (k.lastViaMidiMapping) {
            auto* midi = host::queryAs<IMidiMapping>(e, Steinberg_Vst_IMidiMapping_iid);
            ASSERT_NE(midi, nullptr);
            EXPECT_EQ(e->lpVtbl->release(e), 1u);
            EXPECT_EQ(handler.releases, k.releasesBeforeEnd) << "a release that is not the last";
            EXPECT_EQ(midi->lpVtbl->release(midi), 0u);
        } else {
            EXPECT_EQ(e->lpVtbl->release(e), 0u);
        }
        EXPECT_EQ(handler.releases, handler.addRefs) << "every reference given back once";
        EXPECT_EQ(handler.addRefs, k.setHandler ? 1 : 0);
        EXPECT_EQ(context.refs, 0) << "the initialize context is never counted";
    }
}

// ---- Following the processor ---------------------------------------------------

// The host takes the processor's getState blob and hands it to the
// controller's setComponentState; the controller then shows the processor's
// values as normalized values and as text.
TEST_P(ControllerFollowsTheProcessor, GetStateBlobIntoSetComponentState) {
    struct Case {
        const char* how;
        double rateNormalized, amountNormalized;  // automated in a process block, or
        std::vector<uint8_t> restored;            // restored with setState when not empty
        float rate, amount;                       // what the processor saves
        const char* rateText;
        const char* amountText;
    };
    const Case cases[] = {
        {"defaults", kNaN, kNaN, {}, 1.0f, 0.0f, "1.00", "0.00"},
        {"automation", 0.5, 0.25, {}, static_cast<float>(0.44721359549995787), 25.0f, "0.44", "25.00"},
        {"automation to the top", 1.0, 1.0, {}, static_cast<float>(19.999999999999996), 100.0f, "19.99", "100.00"},
        // 3.5 Hz through the logarithmic mapping and back comes out at
        // 3.499999999999999, and the truncated digits show it.
        {"setState", kNaN, kNaN, host::stateBlob(3.5f, 62.5f), 3.5f, 62.5f, "3.49", "62.50"},
        {"setState out of range", kNaN, kNaN, host::stateBlob(50.0f, -5.0f), 20.0f, 0.0f, "19.99", "0.00"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.how);
        host::Processor p;
        ASSERT_TRUE(p.start(48000));
        if (!std::isnan(k.rateNormalized)) {
            host::ProcessBlock block(64);
            block.params.add(kRateId, {{0, k.rateNormalized}});
            block.params.add(kAmountId, {{0, k.amountNormalized}});
            ASSERT_EQ(p.process(block), kResultOk);
        }
        if (!k.restored.empty()) {
            MemoryStream restore(k.restored);
            ASSERT_EQ(p.component->lpVtbl->setState(p.component, restore.stream()), kResultOk);
        }
        MemoryStream state;
        ASSERT_EQ(p.component->lpVtbl->getState(p.component, state.stream()), kResultOk);
        ASSERT_EQ(state.bytes, host::stateBlob(k.rate, k.amount));

        Controller c;
        ASSERT_EQ(c.initialize(), kResultOk);
        // The same stream, left at its end by the write, as a host passes it on.
        ASSERT_EQ(c.edit->lpVtbl->setComponentState(c.edit, state.stream()), kResultOk);
        expectStored(c.edit, k.rate, k.amount);
        EXPECT_EQ(textOf(c.edit, kRateId, normalizedNow(c.edit, kRateId)).text, k.rateText);
        EXPECT_EQ(textOf(c.edit, kAmountId, normalizedNow(c.edit, kAmountId)).text, k.amountText);
    }
}

}  // namespace
