/* Minimal macOS sysroot: what the module calls, and the few names libc++'s
 * own <stdlib.h> refers to in its inline code. */
#ifndef LT_DARWIN_STDLIB_H
#define LT_DARWIN_STDLIB_H

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct { int quot, rem; } div_t;
typedef struct { long quot, rem; } ldiv_t;
typedef struct { long long quot, rem; } lldiv_t;

void* malloc(size_t size);
void* calloc(size_t count, size_t size);
void* realloc(void* block, size_t size);
void free(void* block);
/* The macOS name of the variant that allocates when `resolved` is null. */
char* realpath(const char* path, char* resolved) __asm("_realpath$DARWIN_EXTSN");
int posix_memalign(void** block, size_t alignment, size_t size);

int abs(int) __attribute__((const));
long labs(long) __attribute__((const));
long long llabs(long long) __attribute__((const));
div_t div(int, int) __attribute__((const));
ldiv_t ldiv(long, long) __attribute__((const));
lldiv_t lldiv(long long, long long) __attribute__((const));
void abort(void) __attribute__((noreturn));

#ifdef __cplusplus
}
#endif

#endif
