// The thread-yield call behind the state functions' spin on the processor's
// lock; called on the host's control thread only.
#include "platform/platform.h"

#if LT_WINDOWS
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sched.h>
#endif

namespace lt {

// [control thread, spinning on the state lock]
void yieldThread() {
#if LT_WINDOWS
    SwitchToThread();
#else
    sched_yield();
#endif
}

}  // namespace lt
