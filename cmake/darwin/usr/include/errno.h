/* Minimal macOS sysroot: errno as libc++'s thread support reads it in inline
 * code; the module reads no errno. */
#ifndef LT_DARWIN_ERRNO_H
#define LT_DARWIN_ERRNO_H

#ifdef __cplusplus
extern "C" {
#endif

int* __error(void);
#define errno (*__error())
#define EINTR 4
#define ETIMEDOUT 60

#ifdef __cplusplus
}
#endif

#endif
