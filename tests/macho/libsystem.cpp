// libSystem as the Mach-O loader binds it: one table of every name the
// project's modules may import (the link stub's list, held equal to it by a
// test), each bound to the C library's function of the same meaning, or to a
// shim where Apple's ABI parts from this platform's: realpath's Darwin name,
// __bzero, the stack protector's guard as data, dladdr answering for the
// loaded images, and on arm64 the variadic printing functions. Also the list
// of mapped images that dladdr's shim answers from. Test-only; one thread
// loads and unloads, any thread may call the shims.
#include <dlfcn.h>
#include <math.h>
#include <sched.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "macho/images.h"

namespace macho {
namespace {

struct Mapped {
    std::atomic<const void*> map{nullptr};
    std::size_t size = 0;
    const void* header = nullptr;
    const char* path = nullptr;
};
std::array<Mapped, 16> mapped;

// Apple's dladdr answers for an address in a loaded image with the image's
// file and header; that is how a module finds its bundle.
int appleDladdr(const void* address, Dl_info* info) {
    const char* path;
    const void* header;
    if (imageAt(address, &path, &header)) {
        info->dli_fname = path;
        info->dli_fbase = const_cast<void*>(header);
        info->dli_sname = nullptr;
        info->dli_saddr = nullptr;
        return 1;
    }
    return dladdr(address, info);
}

char* appleRealpath(const char* path, char* resolved) { return realpath(path, resolved); }

// Apple's __stack_chk_guard is data the compiled code reads through its GOT.
uintptr_t stackGuard[8] = {0x2f1a3c5d00e7b913u};

[[noreturn]] void appleStackCheckFail() {
    fputs("stack check failed in a loaded Mach-O image\n", stderr);
    abort();
}

// Lazy pointers are all bound at load, so the lazy-binding helper is never reached.
[[noreturn]] void appleStubBinder() {
    fputs("dyld_stub_binder called: a lazy pointer was not bound at load\n", stderr);
    abort();
}

const char* appleStrrchr(const char* s, int c) { return strrchr(s, c); }

#if defined(__aarch64__)
// On arm64 Apple passes every variadic argument on the stack, one 8-byte slot
// each, and its va_list is a plain pointer to them. This platform's va_list
// reads the same slots when its stack pointer is that pointer and its
// register save areas count as used up.
struct Aapcs64VaList {
    void* stack;
    void* generalTop;
    void* vectorTop;
    int generalOffset;
    int vectorOffset;
};
static_assert(sizeof(Aapcs64VaList) == sizeof(va_list));

void stackOnly(va_list& list, void* slots) {
    const Aapcs64VaList fields{slots, nullptr, nullptr, 0, 0};
    memcpy(&list, &fields, sizeof fields);
}

int appleVsnprintf(char* out, size_t size, const char* format, void* slots) {
    va_list list;
    stackOnly(list, slots);
    return vsnprintf(out, size, format, list);
}

int appleVsprintf(char* out, const char* format, void* slots) {
    va_list list;
    stackOnly(list, slots);
    return vsprintf(out, format, list);
}

// The caller's variadic slots start at this function's first stack argument,
// where va_start points.
int appleSnprintf(char* out, size_t size, const char* format, ...) {
    va_list list;
    va_start(list, format);
    Aapcs64VaList fields;
    memcpy(&fields, &list, sizeof fields);
    va_list slots;
    stackOnly(slots, fields.stack);
    const int written = vsnprintf(out, size, format, slots);
    va_end(list);
    return written;
}
#define LT_ARM64_PRINT(apple, native) reinterpret_cast<void*>(&apple)
#else
#define LT_ARM64_PRINT(apple, native) reinterpret_cast<void*>(&native)
#endif

template <typename F>
void* fn(F* f) {
    return reinterpret_cast<void*>(f);
}

constexpr unsigned kX86 = cpuBit(Cpu::X86_64), kArm = cpuBit(Cpu::Arm64);

const Binding kBindings[] = {
    {"_malloc", fn(&malloc)},
    {"_calloc", fn(&calloc)},
    {"_free", fn(&free)},
    {"_memcpy", fn(&memcpy)},
    {"_memset", fn(&memset)},
    {"_memcmp", fn(&memcmp)},
    {"_strlen", fn(&strlen)},
    {"_strrchr", fn(&appleStrrchr)},
    {"_strdup", fn(&strdup)},
    {"_snprintf", LT_ARM64_PRINT(appleSnprintf, snprintf), kArm},
    {"_vsnprintf", LT_ARM64_PRINT(appleVsnprintf, vsnprintf), kArm},
    {"_vsprintf", LT_ARM64_PRINT(appleVsprintf, vsprintf), kArm},
    {"_snprintf", fn(&snprintf), kX86},
    {"_vsnprintf", fn(&vsnprintf), kX86},
    {"_vsprintf", fn(&vsprintf), kX86},
    {"_realpath$DARWIN_EXTSN", fn(&appleRealpath)},
    {"_dladdr", fn(&appleDladdr)},
    {"_exp", fn(static_cast<double (*)(double)>(&exp))},
    {"_log", fn(static_cast<double (*)(double)>(&log))},
    {"_sched_yield", fn(&sched_yield)},
    {"___stack_chk_fail", fn(&appleStackCheckFail)},
    {"___stack_chk_guard", stackGuard},
    {"dyld_stub_binder", fn(&appleStubBinder)},
    {"___bzero", fn(&bzero), kX86},
    {"_bzero", fn(&bzero), kArm},
};

}  // namespace

Library libSystem() { return {"/usr/lib/libSystem.B.dylib", kBindings}; }

bool rememberImage(const void* map, std::size_t size, const void* header, const char* path) {
    for (Mapped& m : mapped)
        if (m.map.load() == nullptr) {
            m.size = size;
            m.header = header;
            m.path = path;
            m.map.store(map);
            return true;
        }
    return false;
}

void forgetImage(const void* map) {
    for (Mapped& m : mapped)
        if (m.map.load() == map) m.map.store(nullptr);
}

bool imageAt(const void* address, const char** path, const void** header) {
    const auto* a = static_cast<const uint8_t*>(address);
    for (const Mapped& m : mapped) {
        const auto* begin = static_cast<const uint8_t*>(m.map.load());
        if (begin == nullptr || a < begin || a >= begin + m.size) continue;
        *path = m.path;
        *header = m.header;
        return true;
    }
    return false;
}

std::size_t loadedImageCount() {
    std::size_t n = 0;
    for (const Mapped& m : mapped) n += m.map.load() != nullptr;
    return n;
}

}  // namespace macho
