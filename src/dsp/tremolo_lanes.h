// Lane types for the engine's block kernel (tremolo.cpp): kWidth float32
// samples in one register, with exactly the operations the kernel uses (the
// concept `Lanes` there lists them). Each vector operation rounds exactly as
// the scalar one does under the same MXCSR, so a lane computes what the
// per-sample definition computes for its sample. Stateless values, any thread.
//
// A new instruction set is one more struct here and its entry in the dispatch
// of tremolo.cpp. Everything x86 stays behind LT_LANES_X86, arm64 behind
// LT_LANES_NEON.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#define LT_LANES_X86 1
#include <emmintrin.h>
#else
#define LT_LANES_X86 0
#endif
#if defined(__aarch64__) || defined(_M_ARM64)
#define LT_LANES_NEON 1
#include <arm_neon.h>
#else
#define LT_LANES_NEON 0
#endif
// Run-time choice of AVX2 needs the GCC/Clang target attribute. Not on Windows:
// MinGW does not align the stack for spilled 32-byte registers.
#if LT_LANES_X86 && defined(__GNUC__) && !defined(_WIN32)
#define LT_LANES_AVX2 1
#include <immintrin.h>
#define LT_AVX2 __attribute__((target("avx2,bmi2")))
#else
#define LT_LANES_AVX2 0
#endif

#if LT_LANES_X86
// SSE2, the x86-64 baseline: four samples.
struct Sse2Lanes {
    static constexpr int32_t kWidth = 4;
    __m128 v;

    static Sse2Lanes all(float f) { return {_mm_set1_ps(f)}; }
    static Sse2Lanes set(const float (&f)[kWidth]) { return {_mm_setr_ps(f[0], f[1], f[2], f[3])}; }
    static Sse2Lanes load(const float* p) { return {_mm_loadu_ps(p)}; }
    void store(float* p) const { _mm_storeu_ps(p, v); }
    // The first r (1 to 3) lanes; the others are zero on load and untouched on
    // store. Pairs move as 64-bit integers, whose intrinsics allow any float alignment.
    static Sse2Lanes loadFirst(const float* p, int32_t r) {
        const __m128 low = r >= 2 ? _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))) : _mm_load_ss(p);
        return {r == 3 ? _mm_movelh_ps(low, _mm_load_ss(p + 2)) : low};
    }
    void storeFirst(float* p, int32_t r) const {
        if (r >= 2) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
            if (r == 3) _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
        } else {
            _mm_store_ss(p, v);
        }
    }
    // Lane k holds the float whose bit pattern is bits + (k + 1) * step.
    static Sse2Lanes steps(std::uint32_t bits, std::uint32_t step) {
        const int b = static_cast<int>(bits), s = static_cast<int>(step);
        return {_mm_castsi128_ps(_mm_setr_epi32(b + s, b + 2 * s, b + 3 * s, b + 4 * s))};
    }
    friend Sse2Lanes addToBits(Sse2Lanes a, std::uint32_t k) {
        return {_mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(a.v), _mm_set1_epi32(static_cast<int>(k))))};
    }
    friend Sse2Lanes operator+(Sse2Lanes a, Sse2Lanes b) { return {_mm_add_ps(a.v, b.v)}; }
    friend Sse2Lanes operator-(Sse2Lanes a, Sse2Lanes b) { return {_mm_sub_ps(a.v, b.v)}; }
    friend Sse2Lanes operator*(Sse2Lanes a, Sse2Lanes b) { return {_mm_mul_ps(a.v, b.v)}; }
    friend Sse2Lanes absOf(Sse2Lanes a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; }
    // t < 0 ? p : -p, from the sign bit of t, which the kernel only asks of
    // values that are neither -0 nor NaN.
    friend Sse2Lanes negateUnlessNegative(Sse2Lanes t, Sse2Lanes p) {
        return {_mm_xor_ps(p.v, _mm_andnot_ps(t.v, _mm_set1_ps(-0.0f)))};
    }
};
#endif

#if LT_LANES_AVX2
// AVX2, chosen at run time: eight samples.
struct Avx2Lanes {
    static constexpr int32_t kWidth = 8;
    __m256 v;

    LT_AVX2 static Avx2Lanes all(float f) { return {_mm256_set1_ps(f)}; }
    LT_AVX2 static Avx2Lanes set(const float (&f)[kWidth]) {
        return {_mm256_setr_ps(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7])};
    }
    LT_AVX2 static Avx2Lanes load(const float* p) { return {_mm256_loadu_ps(p)}; }
    LT_AVX2 void store(float* p) const { _mm256_storeu_ps(p, v); }
    // The first r (1 to 7) lanes; the others are zero on load and untouched on store.
    LT_AVX2 static __m256i firstLanes(int32_t r) {
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(r), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }
    LT_AVX2 static Avx2Lanes loadFirst(const float* p, int32_t r) { return {_mm256_maskload_ps(p, firstLanes(r))}; }
    LT_AVX2 void storeFirst(float* p, int32_t r) const { _mm256_maskstore_ps(p, firstLanes(r), v); }
    LT_AVX2 static Avx2Lanes steps(std::uint32_t bits, std::uint32_t step) {
        const __m256i k = _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(step)), _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8));
        return {_mm256_castsi256_ps(_mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(bits)), k))};
    }
    LT_AVX2 friend Avx2Lanes addToBits(Avx2Lanes a, std::uint32_t k) {
        return {_mm256_castsi256_ps(_mm256_add_epi32(_mm256_castps_si256(a.v), _mm256_set1_epi32(static_cast<int>(k))))};
    }
    LT_AVX2 friend Avx2Lanes operator+(Avx2Lanes a, Avx2Lanes b) { return {_mm256_add_ps(a.v, b.v)}; }
    LT_AVX2 friend Avx2Lanes operator-(Avx2Lanes a, Avx2Lanes b) { return {_mm256_sub_ps(a.v, b.v)}; }
    LT_AVX2 friend Avx2Lanes operator*(Avx2Lanes a, Avx2Lanes b) { return {_mm256_mul_ps(a.v, b.v)}; }
    LT_AVX2 friend Avx2Lanes absOf(Avx2Lanes a) { return {_mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v)}; }
    LT_AVX2 friend Avx2Lanes negateUnlessNegative(Avx2Lanes t, Avx2Lanes p) {
        return {_mm256_xor_ps(p.v, _mm256_andnot_ps(t.v, _mm256_set1_ps(-0.0f)))};
    }
};
#endif

#if LT_LANES_NEON
// NEON, the arm64 baseline: four samples. Sign and absolute value work on the
// bits, as the scalar code does.
struct NeonLanes {
    static constexpr int32_t kWidth = 4;
    float32x4_t v;

    static NeonLanes bits(uint32x4_t u) { return {vreinterpretq_f32_u32(u)}; }
    static NeonLanes all(float f) { return {vdupq_n_f32(f)}; }
    static NeonLanes set(const float (&f)[kWidth]) {
        return {vsetq_lane_f32(f[3], vsetq_lane_f32(f[2], vsetq_lane_f32(f[1], vdupq_n_f32(f[0]), 1), 2), 3)};
    }
    static NeonLanes load(const float* p) { return {vld1q_f32(p)}; }
    void store(float* p) const { vst1q_f32(p, v); }
    // The first r (1 to 3) lanes; the others are zero on load and untouched on store.
    static NeonLanes loadFirst(const float* p, int32_t r) {
        float32x4_t t = vld1q_lane_f32(p, vdupq_n_f32(0.0f), 0);
        if (r > 1) t = vld1q_lane_f32(p + 1, t, 1);
        return {r > 2 ? vld1q_lane_f32(p + 2, t, 2) : t};
    }
    void storeFirst(float* p, int32_t r) const {
        vst1q_lane_f32(p, v, 0);
        if (r > 1) vst1q_lane_f32(p + 1, v, 1);
        if (r > 2) vst1q_lane_f32(p + 2, v, 2);
    }
    static NeonLanes steps(std::uint32_t bits0, std::uint32_t step) {
        const std::uint32_t k[kWidth] = {1u, 2u, 3u, 4u};
        return bits(vmlaq_n_u32(vdupq_n_u32(bits0), vld1q_u32(k), step));
    }
    friend NeonLanes addToBits(NeonLanes a, std::uint32_t k) { return bits(vaddq_u32(vreinterpretq_u32_f32(a.v), vdupq_n_u32(k))); }
    friend NeonLanes operator+(NeonLanes a, NeonLanes b) { return {vaddq_f32(a.v, b.v)}; }
    friend NeonLanes operator-(NeonLanes a, NeonLanes b) { return {vsubq_f32(a.v, b.v)}; }
    friend NeonLanes operator*(NeonLanes a, NeonLanes b) { return {vmulq_f32(a.v, b.v)}; }
    friend NeonLanes absOf(NeonLanes a) { return bits(vandq_u32(vreinterpretq_u32_f32(a.v), vdupq_n_u32(0x7FFFFFFFu))); }
    friend NeonLanes negateUnlessNegative(NeonLanes t, NeonLanes p) {
        return bits(veorq_u32(vreinterpretq_u32_f32(p.v), vbicq_u32(vdupq_n_u32(0x80000000u), vreinterpretq_u32_f32(t.v))));
    }
};
#endif
