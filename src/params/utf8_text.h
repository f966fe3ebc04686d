// Value text between UTF-16 (the form the value text rules use) and UTF-8
// (the form CLAP and Audio Unit hosts exchange). Pure functions; any thread.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace lt {

// UTF-16 text (at most 128 units, zero-terminated) as UTF-8 into `out` of
// `capacity` bytes, terminator included. False, with `out` holding an empty
// text when there is room for one, if the whole text does not fit.
// [any thread]
bool utf8FromUtf16(const lt::TextUnit* text, char* out, uint32_t capacity);

// UTF-8 text as the UTF-16 String128 the value text reads: at most 128 units
// (as the VST 3 controller takes of a host's text), always terminated. Bytes
// that do not form a character become U+FFFD, which ends a number like any
// other non-digit.
// [any thread]
void utf16FromUtf8(const char* text, lt::TextUnit (&out)[129]);

}  // namespace lt
