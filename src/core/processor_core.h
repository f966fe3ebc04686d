// What a parameter change and a saved state do, once for every plug-in format:
// the engine with the plain values that drive it, the copy of those values
// that state save and load exchange with the audio side, and the one-byte lock
// between the two. A format's processor holds one processorCore by value and
// calls these operations; it adds only how the host hands it changes, streams
// and buffers.
//
// Lifecycle: coreInit once before anything else (and at a re-initialization),
// tremoloReset of the engine at every activation.
//
// Threads: the pass operations (coreBeginPass, coreApplyNormalized,
// coreApplyPlain, coreEndPass) run on the audio thread and never wait: a pass
// tries the lock once. coreSaveValues and coreRestoreValues run on a control
// thread, also while audio runs, and spin on the lock for a few stores; all
// stream input and output and all allocation stay outside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dsp/tremolo.h"
#include "params/parameters.h"
#include "platform/platform.h"

namespace lt {

struct processorCore {
    tremoloEngine engine;
    float values[kParameterCount];      // the audio side's plain values, by parameter row
    float syncValues[kParameterCount];  // shared with save and load under syncLock
    uint8_t syncLock;  // touched only through exchangeFlag
    uint8_t synced;        // 0: the next locked pass brings values and syncValues together
    uint8_t stateChanged;  // 1: ... by adopting syncValues (a load), 0: by pushing values (a save)
};

// Every parameter reaches the engine through the setter of its index.
static_assert(std::size(tremoloParameterSetters) == kParameterCount, "one engine setter per parameter");

namespace core_detail {

// A NaN on either side counts as a difference, so compare as "not equal".
inline bool differs(float a, float b) { return !(a == b); }

}  // namespace core_detail

// Hands a value-array row to the engine setter of its parameter index.
// [audio thread; control thread at initialize]
inline void coreRouteToEngine(processorCore& core, std::size_t row) {
    pluginSetParameter(core.engine, parameterInData[row].index, core.values[row]);
}

// The table defaults in both value arrays and the engine, the lock free and
// the two sides in step. The engine is initialised but not reset.
// [control thread, not processing]
void coreInit(processorCore& core);

// Starts a pass of parameter changes: one attempt at the lock and, when it is
// obtained, the resynchronisation that a save or load asked for. Returns
// whether this pass holds the lock; coreEndPass takes the same answer.
// [audio thread, never waits]
inline bool coreBeginPass(processorCore& core) {
    const bool locked = tryLockFlag(core.syncLock);
    if (!locked) return false;
    if (core.synced == 0) {
        for (std::size_t k = 0; k < kParameterCount; ++k) {
            if (core.stateChanged != 0) {
                core.values[k] = core.syncValues[k];
                coreRouteToEngine(core, k);
            } else if (core_detail::differs(core.values[k], core.syncValues[k])) {
                core.syncValues[k] = core.values[k];
                coreRouteToEngine(core, k);
            }
        }
    }
    core.synced = 1;
    core.stateChanged = 0;
    return true;
}

// [audio thread]
inline void coreEndPass(processorCore& core, bool locked) {
    if (locked) unlockFlag(core.syncLock);
}

// A plain value for data row k, already adjusted, inside a pass. A NaN is
// ignored (it would reach the saved state, which a load then refuses); an
// unchanged value costs nothing. In a pass without the lock the change stops
// at `values`: the next locked pass after the save that held the lock pushes
// it on.
// [audio thread, inside a pass]
inline void coreApplyPlain(processorCore& core, std::size_t k, double plain, bool locked) {
    if (plain != plain) return;
    if (plain == static_cast<double>(core.values[k])) return;
    core.values[k] = static_cast<float>(plain);
    if (locked) {
        core.syncValues[k] = core.values[k];
        coreRouteToEngine(core, k);
    }
}

// A normalized value from the host's automation for data row k: the
// normalized-to-plain mapping, then the plain value adjustment, in double.
// [audio thread, inside a pass]
inline void coreApplyNormalized(processorCore& core, std::size_t k, double normalized, bool locked) {
    const ParameterInData& row = parameterInData[k];
    coreApplyPlain(core, k, adjustPlainValue(row, normalizedToPlain(row, normalized)), locked);
}

// Runs the engine over samples [begin, end) of each channel: one stretch of
// a block that a format splits at the samples where changes take effect.
// [audio thread, active]
template <uint32_t MaxChannels>
inline void coreProcessStretch(processorCore& core, const float* const* in, float* const* out, uint32_t channels,
                               uint32_t begin, uint32_t end) {
    const uint32_t n = channels < MaxChannels ? channels : MaxChannels;
    const float* x[MaxChannels];
    float* y[MaxChannels];
    for (uint32_t c = 0; c < n; ++c) {
        x[c] = in[c] + begin;
        y[c] = out[c] + begin;
    }
    tremoloProcessChannels(core.engine, x, y, static_cast<int32_t>(n), static_cast<int32_t>(end - begin));
}

// The values a save writes, by data row; the next locked pass pushes what the
// audio side holds that the copy missed.
// [control thread, also while audio runs]
void coreSaveValues(processorCore& core, float (&saved)[kParameterCount]);

// Stores loaded plain values (already adjusted) by data row; the next locked
// pass adopts them, discarding changes it received meanwhile without the lock.
// Returns whether any stored value differs from the one it replaced, for
// formats that must tell the host when a load changed what it shows.
// [control thread, also while audio runs]
bool coreRestoreValues(processorCore& core, const double (&restored)[kParameterCount]);

}  // namespace lt
