// The UTF-16 and UTF-8 conversions of value text. Pure functions; any thread.
#include "params/utf8_text.h"

#include <cstring>

namespace lt {

// UTF-16 text (at most 128 units, zero-terminated) as UTF-8 into `out` of
// `capacity` bytes, terminator included. False, with `out` holding an empty
// text when there is room for one, if the whole text does not fit.
// [any thread]
bool utf8FromUtf16(const lt::TextUnit* text, char* out, uint32_t capacity) {
    if (out == nullptr || capacity == 0) return false;
    uint32_t n = 0;
    for (std::size_t i = 0; i < 128 && text[i] != 0; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < 128 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        char bytes[4];
        uint32_t len = 0;
        if (c < 0x80) {
            bytes[len++] = static_cast<char>(c);
        } else if (c < 0x800) {
            bytes[len++] = static_cast<char>(0xC0 | (c >> 6));
            bytes[len++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes[len++] = static_cast<char>(0xE0 | (c >> 12));
            bytes[len++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[len++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes[len++] = static_cast<char>(0xF0 | (c >> 18));
            bytes[len++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes[len++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[len++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        if (n + len + 1 > capacity) {
            out[0] = 0;
            return false;
        }
        std::memcpy(out + n, bytes, len);
        n += len;
    }
    out[n] = 0;
    return true;
}

// UTF-8 text as the UTF-16 String128 the value text reads: at most 128 units
// (as the VST 3 controller takes of a host's text), always terminated. Bytes
// that do not form a character become U+FFFD, which ends a number like any
// other non-digit.
// [any thread]
void utf16FromUtf8(const char* text, lt::TextUnit (&out)[129]) {
    std::size_t n = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s != 0 && n < 128) {
        uint32_t c = *s++;
        int more = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (more < 0) {
            c = 0xFFFD;
        } else if (more > 0) {
            c &= 0x3Fu >> more;
            for (int k = 0; k < more; ++k) {
                if ((*s & 0xC0) != 0x80) {
                    c = 0xFFFD;
                    break;
                }
                c = (c << 6) | (*s++ & 0x3Fu);
            }
        }
        if (c >= 0x10000 && c <= 0x10FFFF) {
            if (n + 2 > 128) break;
            c -= 0x10000;
            out[n++] = static_cast<lt::TextUnit>(0xD800 + (c >> 10));
            out[n++] = static_cast<lt::TextUnit>(0xDC00 + (c & 0x3FF));
        } else {
            out[n++] = static_cast<lt::TextUnit>(c > 0x10FFFF ? 0xFFFD : c);
        }
    }
    out[n] = 0;
}

}  // namespace lt
