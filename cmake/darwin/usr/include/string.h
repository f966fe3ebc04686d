/* Minimal macOS sysroot: the string functions the module calls, and the
 * searches libc++'s own <string.h> wraps with const-correct overloads. */
#ifndef LT_DARWIN_STRING_H
#define LT_DARWIN_STRING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void* memcpy(void* to, const void* from, size_t size);
void* memmove(void* to, const void* from, size_t size);
void* memset(void* to, int value, size_t size);
int memcmp(const void* a, const void* b, size_t size);
size_t strlen(const char* text);
char* strdup(const char* text);

void* memchr(const void* block, int value, size_t size);
char* strchr(const char* text, int c);
char* strrchr(const char* text, int c);
char* strpbrk(const char* text, const char* set);
char* strstr(const char* text, const char* part);

#ifdef __cplusplus
}
#endif

#endif
