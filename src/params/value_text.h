// Parameter value text: the plain value written with exactly two truncated
// decimals for the host, and the reader for text the user types.
//
// Lifecycle: stateless. Threads: pure functions of their arguments; any thread.
//
// The digits are computed on base-two values with place values made by
// repeated multiplication, so the text can show one hundredth below the
// decimal value (12.6 shows as "12.59"); that is the published behaviour.
#pragma once

#include "params/parameters.h"
#include "platform/platform.h"

// Writes the value text of `plain` into `out`, a String128 (128 units):
// an optional "-", the integer digits, ".", two decimals, a zero unit; nothing
// after the terminator. Values the digits cannot show get a short text instead:
// NaN gives "nan"; +infinity, and a positive value whose digits would not fit
// the 128 units, give "inf"; their negative counterparts give "-inf".
// -0.0 shows as "0.00" (it is not below zero).
void formatPlainValue(double plain, lt::TextUnit* out);

namespace lt {

// What the reader found in a text: the value, and whether the text held a
// number at all (at least one digit).
struct ValueTextReading {
    double value;
    bool hasNumber;
};

// Reads an optional "-", digits, and "." followed by at least one digit, up to
// the first unit that does not fit. Text without digits reads as 0 (-0.0 for
// a lone "-"), with hasNumber false; a null text likewise. The module's own
// reader: hidden, so that no same-named symbol of the host can stand in for it.
ValueTextReading readValueText(const TextUnit* text);

// The normalized value of text a user typed for `row`: false, `normalized`
// untouched, when the text holds no number; otherwise the number clamped to
// the row's plain range, mapped, and kept within [0, 1], so never NaN or
// infinite.
bool typedNormalizedValue(const ParameterInData& row, const TextUnit* text, double& normalized);

}  // namespace lt

// readValueText's value, written in every case; a null value pointer is
// ignored. Exported from the Linux and macOS modules under this name; not
// exported on Windows. Nothing in the module calls it.
#if LT_WINDOWS
extern "C" void TCharToD(const lt::TextUnit* text, double* value);
#else
LT_EXPORT void TCharToD(const lt::TextUnit* text, double* value);
#endif
