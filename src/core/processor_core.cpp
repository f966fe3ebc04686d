// The control-thread side of the processor core: initialization, and the
// save and load sections under the lock.
#include "core/processor_core.h"

namespace lt {

// [control thread, not processing]
void coreInit(processorCore& core) {
    tremoloInit(core.engine);
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        core.values[k] = static_cast<float>(parameterInData[k].def);
        coreRouteToEngine(core, k);
        core.syncValues[k] = core.values[k];
    }
    exchangeFlag(core.syncLock, 0);
    core.synced = 1;
    core.stateChanged = 0;
}

// [control thread, also while audio runs]
void coreSaveValues(processorCore& core, float (&saved)[kParameterCount]) {
    lockFlag(core.syncLock);
    for (std::size_t k = 0; k < kParameterCount; ++k) saved[k] = core.syncValues[k];
    core.synced = 0;
    unlockFlag(core.syncLock);
}

// [control thread, also while audio runs]
bool coreRestoreValues(processorCore& core, const double (&restored)[kParameterCount]) {
    bool changed = false;
    lockFlag(core.syncLock);
    core.synced = 0;
    for (std::size_t k = 0; k < kParameterCount; ++k) {
        const float value = static_cast<float>(restored[k]);
        changed = changed || core_detail::differs(core.syncValues[k], value);
        core.syncValues[k] = value;
    }
    core.stateChanged = 1;
    unlockFlag(core.syncLock);
    return changed;
}

}  // namespace lt
