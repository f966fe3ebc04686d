// Writing and reading the parameter value text, digit by digit. Pure; any
// thread. Compiled with the module's floating-point rules, so every digit is
// the same on every platform.
#include "params/value_text.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr std::size_t kTextUnits = 128;

void copyText(lt::TextUnit* out, const char16_t* text) {
    std::size_t i = 0;
    do {
        out[i] = text[i];
    } while (text[i++] != 0);
}

bool isDigit(lt::TextUnit unit) { return unit >= u'0' && unit <= u'9'; }

// Writes trunc(q) as a digit and gives it in d, or gives false if it is not a
// single digit. The cast truncates toward zero without a library call.
bool putDigit(lt::TextUnit* text, std::size_t& n, double q, double& d) {
    if (!(q > -1.0 && q < 10.0)) return false;
    const int digit = static_cast<int>(q);
    d = static_cast<double>(digit);
    text[n++] = static_cast<lt::TextUnit>(u'0' + digit);
    return true;
}

// Builds the text in `text`; false when it cannot be shown within 128 units.
bool buildText(double v, lt::TextUnit* text) {
    std::size_t n = 0;
    if (v < 0.0) {
        text[n++] = u'-';
        v = -v;
    }
    // n digits need n + 4 units with ".", the two decimals and the terminator.
    const std::size_t maxDigits = kTextUnits - 4 - n;
    if (v < 1.0) {
        text[n++] = u'0';
    } else {
        // Bounding the search also ends it for infinity and stops l from
        // overflowing for values near the largest double.
        double l = 1.0;
        std::size_t digits = 0;
        do {
            l = l * 10.0;
            if (++digits > maxDigits) return false;
        } while (!(v < l));
        l = l * 0.1;
        while (l >= 1.0) {
            // Room for this digit, ".", two decimals and the terminator.
            if (n + 5 > kTextUnits) return false;
            double d;
            if (!putDigit(text, n, v / l, d)) return false;
            v = v - d * l;
            l = l * 0.1;
        }
    }
    text[n++] = u'.';
    double d;
    if (!putDigit(text, n, v / 0.1, d)) return false;
    v = v - d * 0.1;
    // 0.1 * 0.1 in double: one unit in the last place above the double nearest 0.01.
    if (!putDigit(text, n, v / 0.010000000000000002, d)) return false;
    text[n] = 0;
    return true;
}

}  // namespace

// [any thread]
void formatPlainValue(double plain, lt::TextUnit* out) {
    if (std::isnan(plain)) {
        copyText(out, u"nan");
        return;
    }
    lt::TextUnit text[kTextUnits];
    if (!buildText(plain, text)) {
        copyText(out, plain < 0.0 ? u"-inf" : u"inf");
        return;
    }
    copyText(out, text);
}

// [any thread]
lt::ValueTextReading lt::readValueText(const TextUnit* text) {
    if (text == nullptr) return {0.0, false};
    const bool negative = text[0] == u'-';
    std::size_t i = negative ? 1 : 0;
    const std::size_t start = i;
    double acc = 0.0;
    while (isDigit(text[i])) {
        acc = acc * 10.0 + static_cast<double>(text[i] - u'0');
        ++i;
    }
    if (text[i] == u'.' && isDigit(text[i + 1])) {
        ++i;
        double f = 1.0;
        while (isDigit(text[i])) {
            f = f * 0.1;
            acc = acc + static_cast<double>(text[i] - u'0') * f;
            ++i;
        }
    }
    return {negative ? -acc : acc, i > start};
}

// [any thread]
bool lt::typedNormalizedValue(const ParameterInData& row, const TextUnit* text, double& normalized) {
    const ValueTextReading reading = readValueText(text);
    if (!reading.hasNumber) return false;
    // The reading is never NaN; an overflow to infinity clamps like any other
    // number out of range.
    const double mapped = plainToNormalized(row, clampValue(row, reading.value));
    normalized = mapped < 0.0 ? 0.0 : mapped > 1.0 ? 1.0 : mapped;
    return true;
}

// [any thread]
void TCharToD(const lt::TextUnit* text, double* value) {
    if (value != nullptr) *value = lt::readValueText(text).value;
}
