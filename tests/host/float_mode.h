// The floating-point mode the process callback gives the engine (flush-to-zero
// and denormals-are-zero), set and read for tests, fuzzers, the bench and the
// tools. Everything that touches the platform's control register is in the
// first block below (MXCSR on x86-64); another architecture adds its own block
// with the same names.
#pragma once

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>

namespace host {
inline constexpr unsigned kFlushToZero = 0x8000u;
inline constexpr unsigned kDenormalsAreZero = 0x0040u;
inline constexpr unsigned kStatusFlags = 0x003Fu;  // raised by operations, never by the mode
inline constexpr unsigned kInexactFlag = 0x0020u;  // the status flag of a rounded result
inline unsigned readFloatControl() { return _mm_getcsr(); }
inline void writeFloatControl(unsigned value) { _mm_setcsr(value); }
}  // namespace host
#else
#error "no floating-point control register known for this architecture"
#endif

namespace host {

// Both mode bits: what the process callback runs the engine under.
inline constexpr unsigned kDenormalsOff = kFlushToZero | kDenormalsAreZero;

// The mode bits now set, of kDenormalsOff.
inline unsigned floatModeBits() { return readFloatControl() & kDenormalsOff; }

// Sets exactly the mode bits `mode` (of kDenormalsOff) for the life of the
// object, optionally clearing the status flags too, and puts the whole
// register back at the end.
class FloatModeScope {
public:
    explicit FloatModeScope(unsigned mode = kDenormalsOff, bool clearStatus = false) : saved_(readFloatControl()) {
        unsigned value = (saved_ & ~kDenormalsOff) | (mode & kDenormalsOff);
        if (clearStatus) value &= ~kStatusFlags;
        writeFloatControl(value);
    }
    ~FloatModeScope() { writeFloatControl(saved_); }
    FloatModeScope(const FloatModeScope&) = delete;
    FloatModeScope& operator=(const FloatModeScope&) = delete;

private:
    unsigned saved_;
};

}  // namespace host
