// The parameters, Rate and Amount: their constant tables (published
// records and mapping rows) and the rules that move a value between its
// normalized and plain forms.
//
// Lifecycle: the tables are constant for the life of the module; nothing
// writes them. Threads: everything here is pure, so any thread may call it at
// any time without locking.
//
// All arithmetic is double precision, one rounded operation at a time in the
// order written (the module is built without contraction), so the last bit is
// the same on every platform and compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <iterator>
#include <type_traits>

#include "platform/platform.h"

// Mapping flags of ParameterInData::flags. No other bit has a meaning.
inline constexpr uint32_t PARAM_TOGGLED = 3;  // either bit: snapping gives 0 or 1
inline constexpr uint32_t PARAM_INTEGER = 4;  // snapping rounds half away from zero (unless toggled)
inline constexpr uint32_t PARAM_MAP_LOG = 8;  // logarithmic instead of linear mapping

struct ParameterInData {
    std::size_t index;  // parameter index, handed to pluginSetParameter; slot in the value arrays
    double min;
    double max;
    double def;  // plain default
    uint32_t flags;
    double mapK;  // ln(max / min) for PARAM_MAP_LOG rows, 0 otherwise
};

// Flags of PublishedParameter::flags.
inline constexpr uint32_t PARAM_CAN_AUTOMATE = 1;  // the host may automate it

// What every format publishes about a parameter: its id, names and units
// (UTF-16, zero-filled to the end of the field), its step count (0:
// continuous), its normalized default and its flags.
struct PublishedParameter {
    uint32_t id;
    lt::TextUnit title[128];
    lt::TextUnit shortTitle[128];
    lt::TextUnit units[128];
    int32_t stepCount;
    double defaultNormalizedValue;
    uint32_t flags;
};

// The published parameters, in parameter index order. The string fields are
// zero-filled to their end by aggregate initialisation. A parameter is one row
// here and one row in parameterInData; everything else (counts, value arrays,
// the state blob, the engine setter it goes to, each format's publication)
// follows from the two tables.
inline constexpr PublishedParameter parameterInfo[] = {
    {0x6840F1E0u, u"Rate", u"Rate", u"Hz", 0, 0.6058715015092473, PARAM_CAN_AUTOMATE},
    {0x38F50098u, u"Amount", u"Amount", u"%", 0, 0.0, PARAM_CAN_AUTOMATE},
};

inline constexpr std::size_t kParameterCount = std::size(parameterInfo);

// Rate's mapK is ln(20.0 / 0.01) in double precision and its default
// normalized value above is ln(1.0 / 0.01) / mapK, both evaluated in double
// (the latter is one unit in the last place above the exactly rounded
// ln 100 / ln 2000). std::log is not constexpr, so the tests check both.
inline constexpr ParameterInData parameterInData[] = {
    {.index = 0, .min = 0.01, .max = 20.0, .def = 1.0, .flags = PARAM_MAP_LOG, .mapK = 7.600902459542082},
    {.index = 1, .min = 0.0, .max = 100.0, .def = 0.0, .flags = 0, .mapK = 0.0},
};

// True for 0 <= index < count, whatever the signedness of the index.
template <typename Index>
constexpr bool indexBelow(Index index, std::size_t count) {
    if constexpr (std::is_signed_v<Index>) {
        if (index < 0) return false;
    }
    return static_cast<std::size_t>(index) < count;
}

namespace params_detail {

// The parameterInData row whose index is `index`, or kParameterCount.
constexpr std::size_t dataRowOfIndex(std::size_t index) {
    for (std::size_t row = 0; row < std::size(parameterInData); ++row) {
        if (parameterInData[row].index == index) return row;
    }
    return kParameterCount;
}

constexpr std::array<std::size_t, kParameterCount> infoToDataIndex() {
    std::array<std::size_t, kParameterCount> rows{};
    for (std::size_t i = 0; i < kParameterCount; ++i) rows[i] = dataRowOfIndex(i);
    return rows;
}

}  // namespace params_detail

// parameterInData row of each parameterInfo row (info rows are in index order).
inline constexpr std::array<std::size_t, kParameterCount> parameterInfoToDataIndex = params_detail::infoToDataIndex();

// The row number of a parameterInData row, which is also its slot in the
// controller's and the processor's value arrays.
constexpr std::size_t dataRowOf(const ParameterInData* row) { return static_cast<std::size_t>(row - parameterInData); }

// Parameter lookup: the parameterInData row of a published id, or null for an
// id that names no parameter. row->index is the parameter's index.
constexpr const ParameterInData* parameterLookup(uint32_t id) {
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        if (parameterInfo[i].id == id) {
            return &parameterInData[parameterInfoToDataIndex[i]];
        }
    }
    return nullptr;
}

// Normalized-to-plain mapping. Neither the input is limited to [0, 1] nor the
// result clamped.
double normalizedToPlain(const ParameterInData& row, double normalized);

// Plain-to-normalized mapping, not limited to [0, 1]. A logarithmic row gives
// minus infinity for plain 0 and NaN for a negative plain value.
double plainToNormalized(const ParameterInData& row, double plain);

// Value snapping. Toggled rows give 1.0 for p >= 0.5, else 0.0 (NaN too).
// Integer rows round half away from zero through a 32-bit signed integer; a
// sum outside that type or NaN gives -2147483648.0, as the x86-64 truncating
// conversion does. Other rows leave p unchanged.
// For a single-precision source, pass its (exact) double widening.
double snapValue(const ParameterInData& row, double plain);

// Range clamping: min if p < min, else max if p > max, else p (NaN stays NaN).
double clampValue(const ParameterInData& row, double plain);

// Plain value adjustment: value snapping, then range clamping.
double adjustPlainValue(const ParameterInData& row, double plain);

// ---- Table invariants -------------------------------------------------------

namespace params_detail {

constexpr bool idsDistinct() {
    for (std::size_t i = 0; i < std::size(parameterInfo); ++i) {
        for (std::size_t j = i + 1; j < std::size(parameterInfo); ++j) {
            if (parameterInfo[i].id == parameterInfo[j].id) return false;
        }
    }
    return true;
}

constexpr bool indexBackMapHolds() {
    for (std::size_t i = 0; i < std::size(parameterInfo); ++i) {
        const std::size_t row = parameterInfoToDataIndex[i];
        if (row >= std::size(parameterInData) || parameterInData[row].index != i) return false;
    }
    return true;
}

constexpr bool rowsWellFormed() {
    for (const ParameterInData& row : parameterInData) {
        if (!(row.min < row.max) || !(row.min <= row.def && row.def <= row.max)) return false;
        if ((row.flags & PARAM_MAP_LOG) ? !(row.min > 0.0) : row.mapK != 0.0) return false;
        if ((row.flags & ~(PARAM_TOGGLED | PARAM_INTEGER | PARAM_MAP_LOG)) != 0) return false;
    }
    return true;
}

// Linear defaults can be checked here; the logarithmic one needs std::log.
constexpr bool linearDefaultsMatch() {
    for (std::size_t i = 0; i < std::size(parameterInfo); ++i) {
        const ParameterInData& row = parameterInData[parameterInfoToDataIndex[i]];
        if (!(row.flags & PARAM_MAP_LOG) &&
            parameterInfo[i].defaultNormalizedValue != (row.def - row.min) / (row.max - row.min)) {
            return false;
        }
    }
    return true;
}

}  // namespace params_detail

static_assert(std::size(parameterInData) == kParameterCount);
static_assert(params_detail::idsDistinct(), "parameter ids must be distinct");
static_assert(params_detail::indexBackMapHolds(), "each info row must map to the data row of its index");
static_assert(params_detail::rowsWellFormed(), "min < max, def in range, log rows positive, known flags only");
static_assert(params_detail::linearDefaultsMatch(), "linear default normalized value must map the plain default");
static_assert(parameterLookup(0x6840F1E0u) == &parameterInData[0] && parameterLookup(0x38F50098u) == &parameterInData[1]);
static_assert(parameterLookup(0) == nullptr);
