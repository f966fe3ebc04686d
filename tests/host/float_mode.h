// The floating-point mode the process callback gives the engine (flush-to-zero
// and denormals-are-zero), set and read for tests, fuzzers, the bench and the
// tools. The register itself is the module's platform layer's; the block
// below names its bits per architecture (MXCSR on x86-64, FPCR on arm64).
#pragma once

#include "platform/platform.h"

namespace host {
#if LT_X86_64
inline constexpr unsigned kFlushToZero = 0x8000u;
inline constexpr unsigned kDenormalsAreZero = 0x0040u;
inline constexpr unsigned kStatusFlags = 0x003Fu;  // raised by operations, never by the mode
inline constexpr unsigned kInexactFlag = 0x0020u;  // the status flag of a rounded result
inline void clearFloatStatus() { lt::writeFpControl(lt::readFpControl() & ~kStatusFlags); }
#elif LT_ARM64
// The FPCR's FZ bit does both jobs; the status flags live apart, in the FPSR.
inline constexpr unsigned kFlushToZero = 1u << 24;
inline constexpr unsigned kDenormalsAreZero = kFlushToZero;
inline void clearFloatStatus() { __asm__ __volatile__("msr fpsr, %0" : : "r"(uint64_t{0})); }
#endif
inline unsigned readFloatControl() { return static_cast<unsigned>(lt::readFpControl()); }

// Both mode bits: what the process callback runs the engine under.
inline constexpr unsigned kDenormalsOff = kFlushToZero | kDenormalsAreZero;

// The mode bits now set, of kDenormalsOff.
inline unsigned floatModeBits() { return readFloatControl() & kDenormalsOff; }

// Sets exactly the mode bits `mode` (of kDenormalsOff) for the life of the
// object, optionally clearing the status flags too, and puts the whole
// register back at the end.
class FloatModeScope {
public:
    explicit FloatModeScope(unsigned mode = kDenormalsOff, bool clearStatus = false) : saved_(lt::readFpControl()) {
        lt::writeFpControl((saved_ & ~lt::fpControl{kDenormalsOff}) | (mode & kDenormalsOff));
        if (clearStatus) clearFloatStatus();
    }
    ~FloatModeScope() { lt::writeFpControl(saved_); }
    FloatModeScope(const FloatModeScope&) = delete;
    FloatModeScope& operator=(const FloatModeScope&) = delete;

private:
    lt::fpControl saved_;
};

}  // namespace host
