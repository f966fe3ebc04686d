/* Minimal macOS sysroot: dladdr, with which the module finds its own file. */
#ifndef LT_DARWIN_DLFCN_H
#define LT_DARWIN_DLFCN_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dl_info {
    const char* dli_fname;
    void* dli_fbase;
    const char* dli_sname;
    void* dli_saddr;
} Dl_info;

int dladdr(const void* address, Dl_info* info);

#ifdef __cplusplus
}
#endif

#endif
