// Tests of the parameter tables and the mapping rules: the published records,
// the exact doubles of the logarithmic row, lookup, both mappings bit for bit,
// snapping, clamping and their order. Runs single-threaded under ctest.
#include "params/parameters.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "host/param_ids.h"
#include "test_support.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using host::kAmountId;
using host::kRateId;
const ParameterInData& rate = parameterInData[0];
const ParameterInData& amount = parameterInData[1];
// A linear row whose minimum is not 0, where the order of operations shows in
// the last bit (values checked with an independent double evaluation).
constexpr ParameterInData offsetRow = {0, 0.1, 0.7, 0.1, 0, 0.0};

// True when the 128-unit field holds `text` and zeros up to its end.
bool holdsZeroFilled(const lt::TextUnit (&field)[128], const std::u16string& text) {
    for (std::size_t i = 0; i < 128; ++i) {
        const char16_t want = i < text.size() ? text[i] : u'\0';
        if (field[i] != want) return false;
    }
    return true;
}

TEST(ParameterTables, PublishedRecordsAreComplete) {
    struct Row {
        vst::ParamID id;
        std::u16string title, units;
        double defaultNormalized;
    };
    const Row rows[] = {
        {kRateId, u"Rate", u"Hz", 0.6058715015092473},
        {kAmountId, u"Amount", u"%", 0.0},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const PublishedParameter& info = parameterInfo[i];
        EXPECT_EQ(info.id, rows[i].id);
        EXPECT_TRUE(holdsZeroFilled(info.title, rows[i].title));
        EXPECT_TRUE(holdsZeroFilled(info.shortTitle, rows[i].title));
        EXPECT_TRUE(holdsZeroFilled(info.units, rows[i].units));
        EXPECT_EQ(info.stepCount, 0);
        EXPECT_EQ(bits(info.defaultNormalizedValue), bits(rows[i].defaultNormalized));
        EXPECT_EQ(info.flags, PARAM_CAN_AUTOMATE);
    }
}

// The literals must be what the module's own double arithmetic produces.
TEST(ParameterTables, LogRowHoldsTheDoubleEvaluations) {
    EXPECT_EQ(bits(rate.mapK), bits(std::log(rate.max / rate.min)));
    EXPECT_EQ(bits(parameterInfo[0].defaultNormalizedValue), bits(std::log(1.0 / 0.01) / rate.mapK));
    EXPECT_EQ(bits(parameterInfo[0].defaultNormalizedValue), bits(plainToNormalized(rate, rate.def)));
    EXPECT_EQ(bits(parameterInfo[1].defaultNormalizedValue), bits(plainToNormalized(amount, amount.def)));
    // It is not the exactly rounded quotient, which is one unit lower; that
    // takes a wider long double to see (MSVC's is the same as double).
    if constexpr (std::numeric_limits<long double>::digits > 53) {
        const double exact = static_cast<double>(std::log(100.0L) / std::log(2000.0L));
        EXPECT_EQ(bits(parameterInfo[0].defaultNormalizedValue), bits(exact) + 1);
        // mapK is ln 2000 correctly rounded: the table's 20 / 0.01 rounds to
        // exactly 2000, and the C library's log rounds it correctly here.
        EXPECT_EQ(bits(rate.mapK), bits(static_cast<double>(std::log(2000.0L))));
    }
}

TEST(ParameterLookup, FindsPublishedIdsOnly) {
    struct Case {
        vst::ParamID id;
        const ParameterInData* row;
    };
    const Case cases[] = {
        {kRateId, &parameterInData[0]},
        {kAmountId, &parameterInData[1]},
        {0, nullptr},
        {0xFFFFFFFFu, nullptr},
        {0xE0F14068u, nullptr},  // Rate's id byte-swapped
        {kRateId + 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(parameterLookup(c.id), c.row);
    }
    EXPECT_EQ(parameterLookup(kRateId)->index, 0u);
    EXPECT_EQ(parameterLookup(kAmountId)->index, 1u);
}

enum class Rule { ToPlain, ToNormalized, Adjust };

double apply(Rule rule, const ParameterInData& row, double v) {
    switch (rule) {
        case Rule::ToPlain: return normalizedToPlain(row, v);
        case Rule::ToNormalized: return plainToNormalized(row, v);
        case Rule::Adjust: return adjustPlainValue(row, v);
    }
    return kNaN;
}

// Compared as bit patterns: the last bit of these is the published behaviour.
TEST(ValueMapping, WorkedValuesBitForBit) {
    struct Case {
        const char* what;
        const ParameterInData& row;
        Rule rule;
        double in, out;
    };
    const Case cases[] = {
        {"Rate n 0", rate, Rule::ToPlain, 0.0, 0.01},
        {"Rate n 0.5, geometric mean", rate, Rule::ToPlain, 0.5, 0.44721359549995787},
        {"Rate n default", rate, Rule::ToPlain, 0.6058715015092473, 1.0000000000000004},
        {"Rate n 1 lands below 20", rate, Rule::ToPlain, 1.0, 19.999999999999996},
        {"Rate p 1", rate, Rule::ToNormalized, 1.0, 0.6058715015092473},
        {"Rate p 20", rate, Rule::ToNormalized, 20.0, 1.0},
        {"Rate p 0.01", rate, Rule::ToNormalized, 0.01, 0.0},
        {"Amount n 0.5", amount, Rule::ToPlain, 0.5, 50.0},
        {"Amount p 12.34", amount, Rule::ToNormalized, 12.34, 0.1234},
        {"Rate adjust 0.001", rate, Rule::Adjust, 0.001, 0.01},
        {"Amount adjust 250", amount, Rule::Adjust, 250.0, 100.0},
        // The mappings neither limit their input nor clamp their result.
        {"Amount n 1.5", amount, Rule::ToPlain, 1.5, 150.0},
        {"Amount n -0.1", amount, Rule::ToPlain, -0.1, -10.0},
        {"Amount n 2", amount, Rule::ToPlain, 2.0, 200.0},
        {"offset row n 0.1", offsetRow, Rule::ToPlain, 0.1, 0.16},
        {"offset row p 0.13", offsetRow, Rule::ToNormalized, 0.13, 0.05},
        {"Amount p 150", amount, Rule::ToNormalized, 150.0, 1.5},
        {"Amount p -5", amount, Rule::ToNormalized, -5.0, -0.05},
        {"Rate p 0", rate, Rule::ToNormalized, 0.0, -kInf},
        {"Rate p +inf", rate, Rule::ToNormalized, kInf, kInf},
        {"Rate n -inf", rate, Rule::ToPlain, -kInf, 0.0},
        // Adjustment clamps, lower bound first.
        {"Amount adjust -3", amount, Rule::Adjust, -3.0, 0.0},
        {"Rate adjust 25", rate, Rule::Adjust, 25.0, 20.0},
        {"Rate adjust -inf", rate, Rule::Adjust, -kInf, 0.01},
        {"Rate adjust +inf", rate, Rule::Adjust, kInf, 20.0},
        {"Rate adjust just below 20 is kept", rate, Rule::Adjust, 19.999999999999996, 19.999999999999996},
        {"Amount adjust in range is kept", amount, Rule::Adjust, 12.34, 12.34},
        {"Amount adjust -0.0 is kept", amount, Rule::Adjust, -0.0, -0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bits(apply(c.rule, c.row, c.in)), bits(c.out)) << apply(c.rule, c.row, c.in);
    }
}

TEST(ValueMapping, NaNPropagatesWhereNothingDecides) {
    EXPECT_TRUE(std::isnan(plainToNormalized(rate, -1.0)));
    EXPECT_TRUE(std::isnan(normalizedToPlain(rate, kNaN)));
    EXPECT_TRUE(std::isnan(normalizedToPlain(amount, kNaN)));
    EXPECT_TRUE(std::isnan(clampValue(rate, kNaN)));
    EXPECT_TRUE(std::isnan(adjustPlainValue(amount, kNaN)));
}

// Rows with the flags that the published rows do not use.
constexpr ParameterInData row(uint32_t flags, double min = -1e10, double max = 1e10) {
    return {0, min, max, 0.0, flags, 0.0};
}

TEST(ValueSnapping, FollowsTheRowFlags) {
    struct Case {
        const char* what;
        uint32_t flags;
        double in, out;
    };
    const Case cases[] = {
        {"toggled 0.5", 1, 0.5, 1.0},
        {"toggled 0.4999", 1, 0.4999, 0.0},
        {"toggled -7", 1, -7.0, 0.0},
        {"toggled 7", 1, 7.0, 1.0},
        {"toggled NaN", 1, kNaN, 0.0},
        {"toggled by bit 1 only", 2, 0.5, 1.0},
        {"toggled by bit 1 only, low", 2, 0.25, 0.0},
        {"toggled and integer acts toggled", PARAM_TOGGLED | PARAM_INTEGER, 2.5, 1.0},
        {"toggled and integer acts toggled, low", PARAM_TOGGLED | PARAM_INTEGER, 0.4, 0.0},
        {"integer -0.5", PARAM_INTEGER, -0.5, -1.0},
        {"integer 0.5", PARAM_INTEGER, 0.5, 1.0},
        {"integer 2.5", PARAM_INTEGER, 2.5, 3.0},
        {"integer -2.5", PARAM_INTEGER, -2.5, -3.0},
        {"integer 2.49", PARAM_INTEGER, 2.49, 2.0},
        {"integer -2.49", PARAM_INTEGER, -2.49, -2.0},
        {"integer 0.49999999999999994", PARAM_INTEGER, 0.49999999999999994, 1.0},  // sum rounds to 1
        {"integer -0.0", PARAM_INTEGER, -0.0, 0.0},
        {"integer largest", PARAM_INTEGER, 2147483647.4, 2147483647.0},
        {"integer smallest", PARAM_INTEGER, -2147483648.4, -2147483648.0},
        // Outside the 32-bit type: the x86-64 conversion's indefinite value.
        {"integer sum 2^31", PARAM_INTEGER, 2147483647.5, -2147483648.0},
        {"integer -3e9", PARAM_INTEGER, -3e9, -2147483648.0},
        {"integer +inf", PARAM_INTEGER, kInf, -2147483648.0},
        {"integer NaN", PARAM_INTEGER, kNaN, -2147483648.0},
        {"integer log row", PARAM_INTEGER | PARAM_MAP_LOG, 3.5, 4.0},
        {"plain row unchanged", 0, 2.5, 2.5},
        {"log row unchanged", PARAM_MAP_LOG, 0.5, 0.5},
        {"unknown bit ignored", 16, 2.5, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bits(snapValue(row(c.flags), c.in)), bits(c.out)) << snapValue(row(c.flags), c.in);
    }
    EXPECT_TRUE(std::isnan(snapValue(row(0), kNaN)));
}

// Inputs chosen so that clamping first would give a different result.
TEST(PlainValueAdjustment, SnapsBeforeClamping) {
    struct Case {
        const char* what;
        ParameterInData row;
        double in, out;
    };
    const Case cases[] = {
        {"integer below min after rounding", row(PARAM_INTEGER, 0.2, 10.0), 0.1, 0.2},
        {"integer above max after rounding", row(PARAM_INTEGER, 0.0, 9.8), 9.9, 9.8},
        {"integer inside", row(PARAM_INTEGER, 0.2, 10.0), 4.6, 5.0},
        {"toggled off below min", row(PARAM_TOGGLED, 0.25, 0.75), 0.3, 0.25},
        {"toggled on above max", row(PARAM_TOGGLED, 0.25, 0.75), 0.7, 0.75},
        {"toggled NaN", row(PARAM_TOGGLED, 0.0, 1.0), kNaN, 0.0},
        {"integer out of type", row(PARAM_INTEGER, -5.0, 5.0), 1e12, -5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bits(adjustPlainValue(c.row, c.in)), bits(c.out)) << adjustPlainValue(c.row, c.in);
    }
}

}  // namespace
