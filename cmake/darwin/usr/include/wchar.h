/* Minimal macOS sysroot: the module uses no wide-character function; these are
 * the searches libc++'s own <wchar.h> wraps with const-correct overloads. */
#ifndef LT_DARWIN_WCHAR_H
#define LT_DARWIN_WCHAR_H

#include <stddef.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

wchar_t* wcschr(const wchar_t* text, wchar_t c);
wchar_t* wcspbrk(const wchar_t* text, const wchar_t* set);
wchar_t* wcsrchr(const wchar_t* text, wchar_t c);
wchar_t* wcsstr(const wchar_t* text, const wchar_t* part);
wchar_t* wmemchr(const wchar_t* block, wchar_t c, size_t size);

#ifdef __cplusplus
}
#endif

#endif
