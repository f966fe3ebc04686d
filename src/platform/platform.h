// Everything that differs between the Windows, Linux and macOS builds and
// between x86-64 and arm64, whatever the plug-in format, in one place: the
// operating system and CPU, the export marker, the atomic operations behind
// reference counts and the state lock, the call that gives up the thread's
// time slice while spinning on it, the floating-point control register that
// holds the denormal mode, and the text unit of value text. A format's own
// platform differences (calling conventions, byte orders, result codes) live
// in that format's layer.
//
// Lifecycle: constants and inline operations, no state. Threads: any.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define LT_WINDOWS 1
#elif defined(__APPLE__)
#define LT_MACOS 1
#elif defined(__linux__)
#define LT_LINUX 1
#else
#error "lanterfell_trem is built for Windows, Linux and macOS only"
#endif

#if defined(__x86_64__) || defined(_M_X64)
#define LT_X86_64 1
#elif defined(__aarch64__) && defined(__GNUC__)
#define LT_ARM64 1
#else
#error "lanterfell_trem is built for x86-64 and arm64 (GCC or Clang) only"
#endif

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif
#if LT_X86_64
#include <xmmintrin.h>
#endif

#if LT_WINDOWS
#define LT_EXPORT extern "C" __declspec(dllexport)
#else
#define LT_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace lt {

// One UTF-16 code unit of a value text or a published name, on every platform
// (wchar_t is 4 bytes on Linux and macOS).
using TextUnit = char16_t;

// Sequentially consistent exchange of a one-byte flag; returns the old value.
// Not std::atomic_ref: the C++ library of the macOS compilers (libc++ before
// LLVM 19) does not have it.
inline uint8_t exchangeFlag(uint8_t& flag, uint8_t value) {
#if defined(_MSC_VER) && !defined(__clang__)
    return static_cast<uint8_t>(
        _InterlockedExchange8(reinterpret_cast<volatile char*>(&flag), static_cast<char>(value)));
#else
    return __atomic_exchange_n(&flag, value, __ATOMIC_SEQ_CST);
#endif
}

// Sequentially consistent addition to a reference count; returns the new
// value. A host may count one object from two threads at once.
inline int32_t addToCount(int32_t& count, int32_t delta) {
#if defined(_MSC_VER) && !defined(__clang__)
    return _InterlockedExchangeAdd(reinterpret_cast<volatile long*>(&count), delta) + delta;
#else
    return __atomic_add_fetch(&count, delta, __ATOMIC_SEQ_CST);
#endif
}

// Gives up the rest of the thread's time slice (the state functions' spin).
void yieldThread();

// A one-byte lock over exchangeFlag: one attempt, the spin that gives up the
// time slice between attempts, and the release.
inline bool tryLockFlag(uint8_t& lock) { return exchangeFlag(lock, 1) == 0; }
inline void lockFlag(uint8_t& lock) {
    while (!tryLockFlag(lock)) yieldThread();
}
inline void unlockFlag(uint8_t& lock) { exchangeFlag(lock, 0); }

// The control register of the floating-point mode and its denormal bits. On
// x86-64 that is MXCSR with flush-to-zero (bit 15) and denormals-are-zero
// (bit 6); on arm64 the FPCR's FZ bit (24), which flushes denormal inputs and
// results of single and double precision alike, so it does both jobs.
#if LT_X86_64
using fpControl = uint32_t;
inline constexpr fpControl kFlushDenormalBits = 0x8040u;
inline fpControl readFpControl() { return _mm_getcsr(); }
inline void writeFpControl(fpControl value) { _mm_setcsr(value); }
#else
using fpControl = uint64_t;
inline constexpr fpControl kFlushDenormalBits = fpControl{1} << 24;
inline fpControl readFpControl() {
    fpControl value;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
    return value;
}
inline void writeFpControl(fpControl value) { __asm__ __volatile__("msr fpcr, %0" : : "r"(value)); }
#endif

// The engine's mode for one process call: enterFlushDenormals sets the
// denormal bits and returns the host's values of them, leaveFlushDenormals
// puts back those bits alone. The register is read once on each side and
// written only when a bit changes: no floating-point operation runs between
// the separate reads and writes that setting and restoring bit by bit would
// take, so no other bit ends up different, and rewriting a value changes
// nothing. Status flags raised meanwhile (MXCSR's own, or the FPSR's on arm64)
// stay raised. [audio thread]
inline fpControl enterFlushDenormals() {
    const fpControl entry = readFpControl();
    if ((entry & kFlushDenormalBits) != kFlushDenormalBits) writeFpControl(entry | kFlushDenormalBits);
    return entry & kFlushDenormalBits;
}
inline void leaveFlushDenormals(fpControl hostBits) {
    const fpControl exit = readFpControl();
    const fpControl restored = (exit & ~kFlushDenormalBits) | hostBits;
    if (restored != exit) writeFpControl(restored);
}

}  // namespace lt
