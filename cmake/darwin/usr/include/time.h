/* Minimal macOS sysroot: the time types libc++'s <chrono> and its thread
 * support name; the module reads no clock. */
#ifndef LT_DARWIN_TIME_H
#define LT_DARWIN_TIME_H

#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

struct timespec {
    time_t tv_sec;
    long tv_nsec;
};

int nanosleep(const struct timespec* duration, struct timespec* left);

#ifdef __cplusplus
}
#endif

#endif
