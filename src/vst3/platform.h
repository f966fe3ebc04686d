// Everything that differs between the Windows, Linux and macOS builds of the
// module, in one place: the calling convention of interface methods, the byte
// order of 16-byte identifiers, the numeric result codes, the export marker and
// the call that gives up the thread's time slice while spinning on a lock.
// The module entry points themselves live in module.cpp.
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

#if !defined(__x86_64__) && !defined(_M_X64)
#error "lanterfell_trem is built for x86-64 only"
#endif

#if LT_WINDOWS
// x64 compilers ignore __stdcall, but it documents the published convention.
#define PLUGIN_API __stdcall
#define LT_EXPORT extern "C" __declspec(dllexport)
#else
#define PLUGIN_API
#define LT_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace lt {

// Identifier byte order. Windows stores identifiers COM-style: the first word
// and the two halves of the second word least significant byte first.
#if LT_WINDOWS
inline constexpr bool kComIdentifierOrder = true;
#else
inline constexpr bool kComIdentifierOrder = false;
#endif

// Result codes: small integers on Linux and macOS, HRESULTs on Windows.
#if LT_WINDOWS
inline constexpr int32_t kNoInterfaceValue = static_cast<int32_t>(0x80004002u);
inline constexpr int32_t kInvalidArgumentValue = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t kNotImplementedValue = static_cast<int32_t>(0x80004001u);
inline constexpr int32_t kOutOfMemoryValue = static_cast<int32_t>(0x8007000Eu);
#else
inline constexpr int32_t kNoInterfaceValue = -1;
inline constexpr int32_t kInvalidArgumentValue = 2;
inline constexpr int32_t kNotImplementedValue = 3;
inline constexpr int32_t kOutOfMemoryValue = 6;
#endif

// Gives up the rest of the thread's time slice (the state functions' spin).
void yieldThread();

}  // namespace lt
