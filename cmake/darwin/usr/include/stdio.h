/* Minimal macOS sysroot: the formatting functions the module calls. */
#ifndef LT_DARWIN_STDIO_H
#define LT_DARWIN_STDIO_H

#include <stdarg.h>
#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An incomplete type: code can pass FILE pointers but not create or inspect one. */
typedef struct __sFILE FILE;
typedef long long fpos_t;

/* The attribute numbers give the format's position and the first checked argument; 0 means the
   arguments come in a va_list and can't be checked. */
int snprintf(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int vsnprintf(char* out, size_t size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
int vsprintf(char* out, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

#ifdef __cplusplus
}
#endif

#endif
