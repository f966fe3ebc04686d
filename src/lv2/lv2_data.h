// What the LV2 bundle publishes beyond its ports, for the generator of its
// data files, make_presets and the tests: the parameters' port symbols,
// names and units, the preset URIs and the numbers as the data files write them.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lv2_ports.h"

namespace lt::lv2 {

// The port symbol of parameter `index`: its published title in lower case,
// anything but letters and digits as '_'.
inline std::string parameterSymbol(std::size_t index) {
    std::string symbol;
    for (const lt::TextUnit* c = parameterInfo[index].title; *c != 0; ++c) {
        const char32_t u = *c;
        if (u >= 'A' && u <= 'Z') symbol += static_cast<char>(u - 'A' + 'a');
        else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) symbol += static_cast<char>(u);
        else symbol += '_';
    }
    return symbol;
}

// The parameter's title as ASCII text (the port's name).
inline std::string parameterName(std::size_t index) {
    std::string name;
    for (const lt::TextUnit* c = parameterInfo[index].title; *c != 0; ++c) name += *c < 0x80 ? static_cast<char>(*c) : '?';
    return name;
}

// The LV2 unit of the parameter's published unit text, or null for a unit
// the bundle does not know yet (the generator then stops).
inline const char* parameterUnit(std::size_t index) {
    const std::u16string_view units(parameterInfo[index].units);
    if (units == u"Hz") return "http://lv2plug.in/ns/extensions/units#hz";
    if (units == u"%") return "http://lv2plug.in/ns/extensions/units#pc";
    if (units.empty()) return "";
    return nullptr;
}

// A preset's URI: the name in lower case, runs of other characters as '-'.
inline std::string presetUri(const char* name) {
    std::string slug;
    for (const char* c = name; *c != 0; ++c) {
        const char u = *c;
        if (u >= 'A' && u <= 'Z') slug += static_cast<char>(u - 'A' + 'a');
        else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) slug += u;
        else if (!slug.empty() && slug.back() != '-') slug += '-';
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    return kPresetUriPrefix + slug;
}

// Numbers in the data files. A plain value of the table as the shortest text
// that reads back as the same double; a float32 (a preset's port value) with
// nine significant digits, which read back as the same float32. Both always
// as decimals or doubles, never as integers.
inline std::string ttlNumber(const char* digits) {
    std::string text(digits);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}
inline std::string ttlDouble(double value) {
    char digits[48];
    const double size = value < 0 ? -value : value;
    if (size == 0 || (size >= 1e-6 && size < 1e15)) {
        for (int decimals = 0; decimals <= 24; ++decimals) {
            std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
            if (std::strtod(digits, nullptr) == value) return ttlNumber(digits);
        }
    }
    std::snprintf(digits, sizeof digits, "%.17g", value);
    return ttlNumber(digits);
}
inline std::string ttlFloat(float value) {
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.9g", static_cast<double>(value));
    return ttlNumber(digits);
}

}  // namespace lt::lv2
