// Parameter value text: the plain value written with exactly two truncated
// decimals for the host, and the reader for text the user types.
//
// Lifecycle: stateless. Threads: pure functions of their arguments; any thread.
//
// The digits are computed on base-two values with place values made by
// repeated multiplication, so the text can show one hundredth below the
// decimal value (12.6 shows as "12.59"); that is the published behaviour.
#pragma once

#include "platform/platform.h"

// Writes the value text of `plain` into `out`, a String128 (128 units):
// an optional "-", the integer digits, ".", two decimals, a zero unit; nothing
// after the terminator. Values the digits cannot show get a short text instead:
// NaN gives "nan"; +infinity, and a positive value whose digits would not fit
// the 128 units, give "inf"; their negative counterparts give "-inf".
// -0.0 shows as "0.00" (it is not below zero).
void formatPlainValue(double plain, lt::TextUnit* out);

// Reads an optional "-", digits, and "." followed by at least one digit, up to
// the first unit that does not fit; writes the value in every case (0 for text
// without digits, -0.0 for a lone "-"). A null text reads as 0; a null value
// pointer is ignored. Exported from the Linux and macOS modules under this
// name; not exported on Windows.
#if LT_WINDOWS
extern "C" void TCharToD(const lt::TextUnit* text, double* value);
#else
LT_EXPORT void TCharToD(const lt::TextUnit* text, double* value);
#endif
