// The value mapping rules of the parameter tables: pure functions of their
// arguments and the constant tables, callable from any thread. Kept out of
// line so that they are always compiled with the module's floating-point
// rules (no contraction), whoever calls them.
#include "params/parameters.h"

#include <cmath>

// [any thread]
double normalizedToPlain(const ParameterInData& row, double normalized) {
    if (row.flags & PARAM_MAP_LOG) {
        return std::exp(normalized * row.mapK) * row.min;
    }
    return normalized * (row.max - row.min) + row.min;
}

// [any thread]
double plainToNormalized(const ParameterInData& row, double plain) {
    if (row.flags & PARAM_MAP_LOG) {
        return std::log(plain / row.min) / row.mapK;
    }
    return (plain - row.min) / (row.max - row.min);
}

// [any thread]
double snapValue(const ParameterInData& row, double plain) {
    if (row.flags & PARAM_TOGGLED) {
        return plain >= 0.5 ? 1.0 : 0.0;
    }
    if (row.flags & PARAM_INTEGER) {
        const double sum = plain >= 0.0 ? plain + 0.5 : plain + -0.5;
        // Converting an out-of-range double to int is undefined in C++; give
        // the x86-64 conversion's "integer indefinite" value explicitly.
        if (!(sum > -2147483649.0 && sum < 2147483648.0)) {
            return -2147483648.0;
        }
        return static_cast<double>(static_cast<int32_t>(sum));
    }
    return plain;
}

// [any thread]
double clampValue(const ParameterInData& row, double plain) {
    if (plain < row.min) return row.min;
    if (plain > row.max) return row.max;
    return plain;
}

// [any thread]
double adjustPlainValue(const ParameterInData& row, double plain) {
    return clampValue(row, snapValue(row, plain));
}
