// The plain values a factory preset holds, as the VST 3 module writes them
// into the preset's .vstpreset file, for every format that loads presets from
// the table rather than from files. Pure; any thread.
#pragma once

#include "params/parameters.h"

namespace lt {

// The float32 values, by data row, of a preset's plain values by parameter
// index: each as the controller's normalized value handed to a fresh core in
// one pass under the process mode (normalized-to-plain mapping, plain value
// adjustment), which is what the preset files hold.
// [any thread]
void corePresetValues(const double (&plainByIndex)[kParameterCount], float (&values)[kParameterCount]);

}  // namespace lt
