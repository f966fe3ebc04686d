// Tests of the value text: the published texts of both parameters, the
// truncated base-two digits, the short texts for values the digits cannot
// show, the buffer bound, the reading rules of TCharToD and the text round
// trips through the mappings. Runs single-threaded under ctest.
#include "params/value_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "params/parameters.h"
#include "test_support.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const ParameterInData& rate = parameterInData[0];
const ParameterInData& amount = parameterInData[1];

constexpr std::size_t kCanaryUnits = 64;
constexpr vst::TChar kCanary = 0xBEEF;

// Formats into a String128 followed by canary units; fails the test if the
// text is unterminated or anything after the terminator was touched.
std::string format(double plain) {
    vst::TChar buffer[128 + kCanaryUnits];
    std::fill(std::begin(buffer), std::end(buffer), kCanary);
    formatPlainValue(plain, buffer);
    std::size_t end = 0;
    while (end < 128 && buffer[end] != 0) ++end;
    EXPECT_LT(end, 128u) << "no terminator within 128 units for " << plain;
    for (std::size_t i = end + 1; i < std::size(buffer); ++i) {
        if (buffer[i] != kCanary) {
            ADD_FAILURE() << "unit " << i << " written after the terminator for " << plain;
            break;
        }
    }
    return ascii(buffer, end);
}

// Optional "-", one or more digits, ".", exactly two digits.
bool isNumberText(const std::string& s) {
    std::size_t i = s.starts_with('-') ? 1 : 0;
    const std::size_t digitsFrom = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > digitsFrom && s.size() == i + 3 && s[i] == '.' && s[i + 1] >= '0' && s[i + 1] <= '9' &&
           s[i + 2] >= '0' && s[i + 2] <= '9';
}

bool isShortText(const std::string& s) { return s == "nan" || s == "inf" || s == "-inf"; }

double read(const std::u16string& text) {
    double value = 12345.0;  // must be overwritten
    TCharToD(text.c_str(), &value);
    return value;
}

TEST(ValueText, PublishedTextsOfBothParameters) {
    struct Case {
        const ParameterInData& row;
        double normalized, plain;
        const char* text;
    };
    const Case cases[] = {
        {rate, 0.0, 0.01, "0.00"},
        {rate, 0.5, 0.44721359549995787, "0.44"},
        {rate, 0.6058715015092473, 1.0000000000000004, "1.00"},
        {rate, 1.0, 19.999999999999996, "19.99"},
        {amount, 0.0, 0.0, "0.00"},
        {amount, 0.003, 0.3, "0.29"},
        {amount, 0.005, 0.5, "0.50"},
        {amount, 0.126, 12.6, "12.59"},
        {amount, 0.5, 50.0, "50.00"},
        {amount, 1.0, 100.0, "100.00"},
        {amount, -0.015, -1.5, "-1.50"},
        {amount, 1.5, 150.0, "150.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const double plain = normalizedToPlain(c.row, c.normalized);
        EXPECT_EQ(bits(plain), bits(c.plain)) << plain;
        EXPECT_EQ(format(plain), c.text);
    }
}

// Truncated digits of base-two values, never rounded.
TEST(ValueText, DigitsAreTruncatedOnBaseTwoValues) {
    struct Case {
        double plain;
        const char* text;
    };
    const Case cases[] = {
        {1.0, "1.00"},
        {0.01, "0.00"},
        {0.005, "0.00"},
        {20.0, "20.00"},
        {100.0, "100.00"},
        {-0.25, "-0.24"},
        {0.3, "0.29"},
        {12.6, "12.59"},
        {0.31, "0.30"},  // 0.31 - 3 * 0.1 falls just below 0.01
        {0.38, "0.37"},
        {0.999, "0.99"},
        {0.9999999999999999, "0.99"},
        {9.999999999999998, "9.99"},
        {99.99999999999999, "99.99"},
        {10.0, "10.00"},
        {1000.0, "1000.00"},
        {-0.001, "-0.00"},
        {-0.0, "0.00"},  // not below zero, so no sign
        {std::numeric_limits<double>::denorm_min(), "0.00"},
        {-std::numeric_limits<double>::denorm_min(), "-0.00"},
        {DBL_MIN, "0.00"},
        {4503599627370496.0, "4503599627370496.00"},
        {9007199254740992.0, "9007199254740992.00"},
        {1e20, "100000000000000000000.00"},
        // Beyond 2^53 the place values made by repeated multiplication drift
        // from the powers of ten, and the digits show it.
        {1e23, "099999999999999976631753.44"},
        {1e25, "10000000000000002147483647.99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format(c.plain), c.text);
    }
}

// n integer digits need n + 4 units, one more with a minus sign.
TEST(ValueText, ValuesTheDigitsCannotShowGetShortTexts) {
    struct Case {
        double plain;
        const char* text;
    };
    const Case cases[] = {
        {kNaN, "nan"},
        {-kNaN, "nan"},
        {kInf, "inf"},
        {-kInf, "-inf"},
        {1e300, "inf"},
        {-1e300, "-inf"},
        {DBL_MAX, "inf"},
        {-DBL_MAX, "-inf"},
        {2e124, "inf"},    // 125 digits
        {-9e123, "-inf"},  // 124 digits and a sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(format(c.plain), c.text);
    }
}

// The leading digits of such values are whatever the base-two place values
// give; only the length and the form are pinned.
TEST(ValueText, LongestTextsFillTheBufferExactly) {
    const std::string positive = format(9e123);  // 124 digits
    EXPECT_TRUE(isNumberText(positive)) << positive;
    EXPECT_EQ(positive.size(), 127u);

    const std::string negative = format(-9e122);  // sign and 123 digits
    EXPECT_TRUE(isNumberText(negative)) << negative;
    EXPECT_EQ(negative.size(), 127u);
    EXPECT_EQ(negative.front(), '-');
}

// Every double of a wide sweep gives a terminated text of the published form
// or one of the short texts, and nothing past the terminator.
TEST(ValueText, EveryValueTerminatesInForm) {
    std::vector<double> values;
    for (int e = -324; e <= 308; ++e) {
        const double p = std::pow(10.0, e);
        for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, kInf), 3.7 * p, 9.99 * p}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    for (int e = -1074; e <= 1023; ++e) {
        values.push_back(std::ldexp(1.0, e));
        values.push_back(-std::ldexp(1.0, e) * 1.5);
    }
    for (double v : values) {
        const std::string text = format(v);
        EXPECT_TRUE(isNumberText(text) || isShortText(text)) << v << " gave " << text;
    }
}

TEST(TCharToD, ReadingRules) {
    struct Case {
        std::u16string text;
        double value;
    };
    const Case cases[] = {
        {u"12.5%", 12.5},
        {u"1e3", 1.0},
        {u"1.2.3", 1.2},
        {u"5.", 5.0},
        {u".5", 0.5},
        {u"007", 7.0},
        {u" 5", 0.0},
        {u"+5", 0.0},
        {u"-0.5", -0.5},
        {u"-", -0.0},
        {u"-x", -0.0},
        {u"", 0.0},
        {u"abc", 0.0},
        {u".", 0.0},
        {u"-.5", -0.5},
        {u"--5", -0.0},
        {u"5.x", 5.0},
        {u"1 Hz", 1.0},
        // Place values by repeated multiplication by 0.1.
        {u"0.3", 0.30000000000000004},
        {u"0.29", 0.29000000000000004},
        {u"12.34", 12.34},
        {u"0.001", 0.0010000000000000002},
        {u"0.007", 0.007000000000000002},
        {u"\uFF15", 0.0},  // a fullwidth digit is not a digit
        {u"4\u0660", 4.0},  // nor is an Arabic-Indic one
        {std::u16string(400, u'9'), kInf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ascii(c.text.c_str(), c.text.size()));
        EXPECT_EQ(bits(read(c.text)), bits(c.value)) << read(c.text);
    }
}

TEST(TCharToD, NullArguments) {
    double value = 3.0;
    TCharToD(nullptr, &value);
    EXPECT_EQ(bits(value), bits(0.0));
    TCharToD(u"5", nullptr);  // must not crash
}

TEST(ValueText, ParsedNormalizedValues) {
    struct Case {
        const ParameterInData& row;
        std::u16string text;
        double normalized;
    };
    const Case cases[] = {
        {amount, u"50", 0.5},
        {amount, u"50.00", 0.5},
        {amount, u"12.34", 0.1234},
        {amount, u"150", 1.5},
        {amount, u"-5", -0.05},
        {amount, u"abc", 0.0},
        {amount, u"", 0.0},
        {rate, u"1", 0.6058715015092473},
        {rate, u"1.00", 0.6058715015092473},
        {rate, u"1 Hz", 0.6058715015092473},
        {rate, u"20", 1.0},
        {rate, u"0", -kInf},
        {rate, u"", -kInf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ascii(c.text.c_str(), c.text.size()));
        const double n = plainToNormalized(c.row, read(c.text));
        EXPECT_EQ(bits(n), bits(c.normalized)) << n;
    }
    EXPECT_TRUE(std::isnan(plainToNormalized(rate, read(u"-1"))));
}

// What a typed text gives a host: a text with at least one digit is a number,
// clamped to the row's plain range and mapped, so the result lies in [0, 1];
// any other text is refused and the result left alone.
TEST(ValueText, TypedValuesAreClampedOrRefused) {
    struct Case {
        const ParameterInData& row;
        std::u16string text;
        bool accepted;
        double normalized;
    };
    const Case cases[] = {
        {amount, u"50", true, 0.5},
        {amount, u"12.34", true, 0.1234},
        {amount, u"150", true, 1.0},
        {amount, u"-5", true, 0.0},
        {amount, u"-0", true, -0.0},   // in range: -0.0 maps to -0.0
        {amount, u".5", true, 0.005},
        {amount, std::u16string(400, u'9'), true, 1.0},   // a reading of infinity
        {rate, u"1 Hz", true, 0.6058715015092473},
        {rate, u"20", true, 1.0},
        {rate, u"20.5", true, 1.0},
        // "0.01" reads as 0.1 * 0.1, one step above the bottom: inside the range.
        {rate, u"0.01", true, plainToNormalized(rate, 0.010000000000000002)},
        {rate, u"0.001", true, 0.0},
        {rate, u"0", true, 0.0},
        {rate, u"-1", true, 0.0},
        {rate, u"-" + std::u16string(400, u'9'), true, 0.0},
        {amount, u"", false, 0.0},
        {amount, u"abc", false, 0.0},
        {amount, u"-", false, 0.0},
        {amount, u".", false, 0.0},
        {amount, u"-.", false, 0.0},
        {amount, u" 5", false, 0.0},
        {amount, u"+5", false, 0.0},
        {rate, u"\uFF15", false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ascii(c.text.c_str(), c.text.size()));
        double n = 12345.0;
        EXPECT_EQ(lt::typedNormalizedValue(c.row, c.text.c_str(), n), c.accepted);
        EXPECT_EQ(bits(n), bits(c.accepted ? c.normalized : 12345.0)) << n;
        EXPECT_EQ(lt::readValueText(c.text.c_str()).hasNumber, c.accepted);
    }
    EXPECT_FALSE(lt::readValueText(nullptr).hasNumber);
}

// Normalized value to text and back, as the host does when it edits a value.
TEST(ValueText, RoundTripsThroughTheText) {
    struct Case {
        const ParameterInData& row;
        double normalized;
        const char* text;
        double back;
    };
    const Case cases[] = {
        {amount, 0.5, "50.00", 0.5},
        {amount, 0.126, "12.59", 0.1259},
        {rate, 0.6058715015092473, "1.00", 0.6058715015092473},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        vst::String128 text;
        formatPlainValue(normalizedToPlain(c.row, c.normalized), text);
        EXPECT_EQ(ascii(text), c.text);
        double plain = kNaN;
        TCharToD(text, &plain);
        EXPECT_EQ(bits(plainToNormalized(c.row, plain)), bits(c.back));
    }
}

}  // namespace
