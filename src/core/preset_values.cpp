// A factory preset's values through the same steps as the preset files'. Pure;
// any thread.
#include "core/preset_values.h"

#include "core/processor_core.h"

namespace lt {

// [any thread]
void corePresetValues(const double (&plainByIndex)[kParameterCount], float (&values)[kParameterCount]) {
    double normalized[kParameterCount];
    for (std::size_t row = 0; row < kParameterCount; ++row)
        normalized[row] = plainToNormalized(parameterInData[row], plainByIndex[parameterInData[row].index]);
    processorCore core{};
    coreInit(core);
    const fpControl hostModeBits = enterFlushDenormals();
    const bool locked = coreBeginPass(core);
    for (std::size_t row = 0; row < kParameterCount; ++row) coreApplyNormalized(core, row, normalized[row], locked);
    coreEndPass(core, locked);
    leaveFlushDenormals(hostModeBits);
    coreSaveValues(core, values);
}

}  // namespace lt
