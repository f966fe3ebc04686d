// Helpers shared by the parameter tests: bit patterns of doubles and UTF-16
// text shown as readable ASCII in failure messages. Test code only.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "vst3/interfaces.h"

inline uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

// The zero-terminated text at `text`, at most `limit` units, with any unit
// outside printable ASCII spelled as \u{xxxx}.
inline std::string ascii(const vst::TChar* text, std::size_t limit = 128) {
    std::string s;
    for (std::size_t i = 0; i < limit && text[i] != 0; ++i) {
        if (text[i] >= 0x20 && text[i] < 0x7F) {
            s += static_cast<char>(text[i]);
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u{%04x}", static_cast<unsigned>(text[i]));
            s += buf;
        }
    }
    return s;
}
