// The one place that declares the library's vector types: the target's baseline registers
// (SSE2 on x86-64, NEON on AArch64) and, in a unit built for AVX2, the 256-bit ones.
#ifndef ZUVO_SIMD_VECTORS_H
#define ZUVO_SIMD_VECTORS_H

#include <cstdint>

// GCC vector extensions on the baseline of both targets; anything else, and a build that asks
// for the scalar rules alone, declares no vector type and includes no intrinsic at all, so no
// lane code can compile there.
#if defined(__GNUC__) && (defined(__SSE2__) || (defined(__ARM_NEON) && defined(__aarch64__))) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && !defined(ZUVO_SCALAR_ONLY)
#define ZUVO_LANES 1
#else
#define ZUVO_LANES 0
#endif

#if ZUVO_LANES && defined(__AVX2__)
#include <immintrin.h>
#elif ZUVO_LANES && defined(__SSE2__)
#include <emmintrin.h>
#elif ZUVO_LANES
#include <arm_neon.h>
#endif

// A unit built for a wider target than the baseline keeps its inline helpers under their own
// names, so that the linker never hands the baseline code one of the wider copies.
#if defined(__AVX2__)
#define ZUVO_LANE_TARGET avx2
#else
#define ZUVO_LANE_TARGET baseline
#endif

namespace zuvo::simd {
inline namespace ZUVO_LANE_TARGET {

#if ZUVO_LANES
// 128 bits: one register on both targets.
typedef std::int16_t i16x8 __attribute__((vector_size(16)));
typedef std::uint16_t u16x8 __attribute__((vector_size(16)));
typedef std::int32_t i32x4 __attribute__((vector_size(16)));
typedef std::uint32_t u32x4 __attribute__((vector_size(16)));
typedef float f32x4 __attribute__((vector_size(16)));
typedef std::int64_t i64x2 __attribute__((vector_size(16)));
typedef double f64x2 __attribute__((vector_size(16)));

// Two registers taken as one value: the floats or 32-bit integers of one register of 16-bit lanes.
template <class V>
struct register_pair {
    V low, high;
};
typedef register_pair<f32x4> f32x8p;
typedef register_pair<i32x4> i32x8p;

// The registers of one width by what they hold. A path's entries are built from templates that
// take the widths the path runs, widest first.
struct lanes128 {
    typedef i16x8 i16;
    typedef u16x8 u16;
    typedef i32x4 i32;
    typedef u32x4 u32;
    typedef f32x4 f32;
    typedef f32x8p f32_of_i16; // the floats of one i16 register
    typedef f64x2 f64;
};
#endif

#if ZUVO_LANES && defined(__AVX2__)
// 256 bits, only in the unit built for AVX2.
typedef std::int16_t i16x16 __attribute__((vector_size(32)));
typedef std::uint16_t u16x16 __attribute__((vector_size(32)));
typedef std::int32_t i32x8 __attribute__((vector_size(32)));
typedef std::uint32_t u32x8 __attribute__((vector_size(32)));
typedef float f32x8 __attribute__((vector_size(32)));
typedef std::int64_t i64x4 __attribute__((vector_size(32)));
typedef double f64x4 __attribute__((vector_size(32)));
typedef register_pair<f32x8> f32x16p;
typedef register_pair<i32x8> i32x16p;

struct lanes256 {
    typedef i16x16 i16;
    typedef u16x16 u16;
    typedef i32x8 i32;
    typedef u32x8 u32;
    typedef f32x8 f32;
    typedef f32x16p f32_of_i16;
    typedef f64x4 f64;
};
#endif

} // namespace ZUVO_LANE_TARGET
} // namespace zuvo::simd

#endif // ZUVO_SIMD_VECTORS_H
