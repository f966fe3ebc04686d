/* Minimal macOS sysroot: sched_yield, the spin's way to give up the CPU. */
#ifndef LT_DARWIN_SCHED_H
#define LT_DARWIN_SCHED_H

#ifdef __cplusplus
extern "C" {
#endif

int sched_yield(void);

#ifdef __cplusplus
}
#endif

#endif
