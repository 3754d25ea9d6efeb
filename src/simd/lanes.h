// The lane toolkit: operations on the vector types of vectors.h, each giving every lane exactly
// the scalar operation, and the scalar forms of those that rules are written with once for both.
#ifndef ZUVO_SIMD_LANES_H
#define ZUVO_SIMD_LANES_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "simd/vectors.h"

namespace zuvo::simd {
inline namespace ZUVO_LANE_TARGET {

// ---- Scalar forms, and what does not depend on a register ----
// Nothing here calls an inline function of the standard library: the unit built for AVX2
// includes this too, and a copy of such a function made there could be the one the linker keeps.

// Lane-wise choice, written once for plain values and for lane vectors.
template <class M, class T>
inline T pick(M mask, T yes, T no)
{
    return mask ? yes : no;
}

inline std::int32_t mask_of(bool b)
{
    return b ? -1 : 0;
}

inline float to_f32(std::int32_t v)
{
    return static_cast<float>(v);
}

// Truncation toward zero; callers keep the value inside the 32-bit range.
inline std::int32_t truncated(float v)
{
    return static_cast<std::int32_t>(v);
}

inline double square_root(double v)
{
    return std::sqrt(v);
}

// Low 16 bits read as signed, on 32-bit values or lanes.
template <class I>
inline I sign_low16(I v)
{
    return ((v & 0xFFFF) ^ 0x8000) - 0x8000;
}

template <class I>
inline I magnitude(I v)
{
    const I sign = v >> 31;
    return (v ^ sign) - sign;
}

inline std::int32_t magnitude_of(std::int32_t v)
{
    return magnitude(v);
}

// 1 in place of 0.
inline std::int32_t nonzero(std::int32_t v)
{
    return v - mask_of(v == 0);
}

template <class T>
inline T load(const void *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
inline void store(void *p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

inline bool overlaps(const void *a, std::uint64_t a_bytes, const void *b, std::uint64_t b_bytes)
{
    const auto pa = reinterpret_cast<std::uintptr_t>(a);
    const auto pb = reinterpret_cast<std::uintptr_t>(b);
    return a_bytes > 0 && b_bytes > 0 && pa < pb + b_bytes && pb < pa + a_bytes;
}

// Lanes read a block before writing it, which equals the element-wise order only when the output
// is the input itself or lies apart from it.
inline bool lanes_keep_order(const void *input, const void *output, std::uint64_t bytes)
{
    return input == output || !overlaps(input, bytes, output, bytes);
}

#if ZUVO_LANES
// ---- 128-bit registers: SSE2 or NEON ----

inline i32x4 pick(i32x4 mask, i32x4 yes, i32x4 no)
{
    return (yes & mask) | (no & ~mask);
}

inline f32x4 pick(i32x4 mask, f32x4 yes, f32x4 no)
{
    return reinterpret_cast<f32x4>(pick(mask, reinterpret_cast<i32x4>(yes), reinterpret_cast<i32x4>(no)));
}

inline f64x2 pick(i64x2 mask, f64x2 yes, f64x2 no)
{
    return reinterpret_cast<f64x2>((reinterpret_cast<i64x2>(yes) & mask) | (reinterpret_cast<i64x2>(no) & ~mask));
}

inline i16x8 mask_of(i16x8 m)
{
    return m;
}

template <class T>
inline T pick(i16x8 mask, T yes, T no)
{
    const T m = reinterpret_cast<T>(mask);
    return (yes & m) | (no & ~m);
}

inline bool any(i64x2 mask)
{
    return (mask[0] | mask[1]) != 0;
}

// Truncation toward zero; callers keep the lanes inside the 32-bit range.
inline i32x4 to_i32(f32x4 v)
{
    return __builtin_convertvector(v, i32x4);
}

inline f32x4 to_f32(i32x4 v)
{
    return __builtin_convertvector(v, f32x4);
}

// Correctly rounded in each lane, as the scalar square root.
inline f64x2 square_root(f64x2 v)
{
#if defined(__SSE2__)
    return reinterpret_cast<f64x2>(_mm_sqrt_pd(reinterpret_cast<__m128d>(v)));
#else
    return reinterpret_cast<f64x2>(vsqrtq_f64(reinterpret_cast<float64x2_t>(v)));
#endif
}

// The low 16 bits of the truncation toward zero saturated to 32 bits (not-a-number as 0), in
// each lane's low half: values at or above 2^31 give -1 (the low half of INT32_MAX), those below
// -2^31 and not-a-number give 0. The high halves are left as they fall.
inline i32x4 low16_of_saturated(f32x4 t)
{
    const i32x4 high = t >= 2147483648.0f;
#if defined(__SSE2__)
    // cvttps2dq gives 0x80000000 for every lane out of range, whose low half is already right
    // except above the top.
    return reinterpret_cast<i32x4>(_mm_cvttps_epi32(reinterpret_cast<__m128>(t))) | high;
#else
    // The language leaves the conversion of such lanes open, so they are zeroed first.
    const i32x4 fits = (t >= -2147483648.0f) & ~high;
    const f32x4 safe = reinterpret_cast<f32x4>(reinterpret_cast<i32x4>(t) & fits);
    return __builtin_convertvector(safe, i32x4) | high;
#endif
}

// Eight signed 16-bit values widened into two registers of four, in order.
inline i32x8p widen(i16x8 v)
{
#if defined(__SSE2__)
    const __m128i x = reinterpret_cast<__m128i>(v);
    return {reinterpret_cast<i32x4>(_mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16)),
            reinterpret_cast<i32x4>(_mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16))};
#else
    const int16x8_t x = reinterpret_cast<int16x8_t>(v);
    return {reinterpret_cast<i32x4>(vmovl_s16(vget_low_s16(x))), reinterpret_cast<i32x4>(vmovl_s16(vget_high_s16(x)))};
#endif
}

// The low 16 bits of each lane of two registers, in order.
inline i16x8 narrow_low16(i32x8p v)
{
#if defined(__SSE2__)
    // Each lane sign-extended from its low half, so that the saturating pack keeps it as it is.
    const __m128i low = _mm_srai_epi32(_mm_slli_epi32(reinterpret_cast<__m128i>(v.low), 16), 16);
    const __m128i high = _mm_srai_epi32(_mm_slli_epi32(reinterpret_cast<__m128i>(v.high), 16), 16);
    return reinterpret_cast<i16x8>(_mm_packs_epi32(low, high));
#else
    return reinterpret_cast<i16x8>(vcombine_s16(vmovn_s32(reinterpret_cast<int32x4_t>(v.low)),
                                                vmovn_s32(reinterpret_cast<int32x4_t>(v.high))));
#endif
}

// Two registers narrowed into eight 16-bit values with signed saturation: callers pass only
// lanes that fit 16 bits, for which saturation keeps exactly the value.
inline void store_fitting_i16(std::int16_t *p, i32x4 low, i32x4 high)
{
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p),
                     _mm_packs_epi32(reinterpret_cast<__m128i>(low), reinterpret_cast<__m128i>(high)));
#else
    vst1q_s16(p, vcombine_s16(vqmovn_s32(reinterpret_cast<int32x4_t>(low)),
                              vqmovn_s32(reinterpret_cast<int32x4_t>(high))));
#endif
}

// Each 32-bit lane's low half minus its high half, both below 0x8000.
inline i32x4 low_minus_high(u32x4 w)
{
#if defined(__SSE2__)
    // Both halves fit signed 16 bits: one multiply-add forms low * 1 + high * -1 exactly (-65535
    // is the pair of 16-bit factors 1 low, -1 high).
    return reinterpret_cast<i32x4>(_mm_madd_epi16(reinterpret_cast<__m128i>(w), _mm_set1_epi32(-65535)));
#else
    return reinterpret_cast<i32x4>(w & 0xFFFFu) - reinterpret_cast<i32x4>(w >> 16);
#endif
}

// Magnitudes of 16-bit values in unsigned lanes, where 32768 fits.
inline u16x8 magnitude_of(i16x8 v)
{
    const u16x8 sign = reinterpret_cast<u16x8>(v >> 15);
    return (reinterpret_cast<u16x8>(v) ^ sign) - sign;
}

inline u16x8 nonzero(u16x8 v)
{
    return v - reinterpret_cast<u16x8>(v == 0);
}

inline u16x8 max_u16x8(u16x8 a, u16x8 b)
{
#if defined(__SSE2__)
    // b + (a - b saturated at 0): SSE2 has no unsigned 16-bit maximum.
    const __m128i vb = reinterpret_cast<__m128i>(b);
    return reinterpret_cast<u16x8>(_mm_adds_epu16(_mm_subs_epu16(reinterpret_cast<__m128i>(a), vb), vb));
#else
    return reinterpret_cast<u16x8>(vmaxq_u16(reinterpret_cast<uint16x8_t>(a), reinterpret_cast<uint16x8_t>(b)));
#endif
}

// a - b, or 0 where b is larger.
inline u16x8 subtract_saturated_u16x8(u16x8 a, u16x8 b)
{
#if defined(__SSE2__)
    return reinterpret_cast<u16x8>(_mm_subs_epu16(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
#else
    return reinterpret_cast<u16x8>(vqsubq_u16(reinterpret_cast<uint16x8_t>(a), reinterpret_cast<uint16x8_t>(b)));
#endif
}

// Signed 16-bit extremes, which SSE2 has as single instructions where the unsigned ones are not.
inline i16x8 min_i16x8(i16x8 a, i16x8 b)
{
#if defined(__SSE2__)
    return reinterpret_cast<i16x8>(_mm_min_epi16(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
#else
    return reinterpret_cast<i16x8>(vminq_s16(reinterpret_cast<int16x8_t>(a), reinterpret_cast<int16x8_t>(b)));
#endif
}

inline i16x8 max_i16x8(i16x8 a, i16x8 b)
{
#if defined(__SSE2__)
    return reinterpret_cast<i16x8>(_mm_max_epi16(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
#else
    return reinterpret_cast<i16x8>(vmaxq_s16(reinterpret_cast<int16x8_t>(a), reinterpret_cast<int16x8_t>(b)));
#endif
}

// Eight signed 16-bit values added into four 32-bit lanes, and their squares added in pairs,
// each pair at most 2^31 and so exact as unsigned, split into high and low 16 bits so that
// 32-bit lanes can gather thousands of them.
inline void add_values_and_squares(i16x8 s, i32x4 &sums, u32x4 &squaresHigh, u32x4 &squaresLow)
{
#if defined(__SSE2__)
    const __m128i x = reinterpret_cast<__m128i>(s);
    sums += reinterpret_cast<i32x4>(_mm_madd_epi16(x, _mm_set1_epi16(1)));
    const u32x4 pairs = reinterpret_cast<u32x4>(_mm_madd_epi16(x, x));
#else
    const int16x8_t x = reinterpret_cast<int16x8_t>(s);
    sums = reinterpret_cast<i32x4>(vpadalq_s16(reinterpret_cast<int32x4_t>(sums), x));
    const u32x4 pairs = reinterpret_cast<u32x4>(
        vreinterpretq_u32_s32(vmlal_high_s16(vmull_s16(vget_low_s16(x), vget_low_s16(x)), x, x)));
#endif
    squaresHigh += pairs >> 16;
    squaresLow += pairs & 0xFFFFu;
}

// Sum of sixteen bytes as unsigned values.
inline std::uint64_t byte_sum_16(const std::uint8_t *p)
{
#if defined(__SSE2__)
    const __m128i sums = _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), _mm_setzero_si128());
    return static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
#else
    return vaddlvq_u8(vld1q_u8(p));
#endif
}

// Eight 16-bit lanes narrowed to bytes; callers pass only lanes of 0..255.
inline void store_fitting_u8x8(std::uint8_t *p, u16x8 v)
{
#if defined(__SSE2__)
    const __m128i packed = _mm_packus_epi16(reinterpret_cast<__m128i>(v), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i *>(p), packed);
#else
    vst1_u8(p, vmovn_u16(reinterpret_cast<uint16x8_t>(v)));
#endif
}

// Arithmetic on two registers taken as one value, lane by lane.
template <class V>
inline register_pair<V> operator*(register_pair<V> a, register_pair<V> b)
{
    return {a.low * b.low, a.high * b.high};
}
template <class V>
inline register_pair<V> operator/(register_pair<V> a, register_pair<V> b)
{
    return {a.low / b.low, a.high / b.high};
}
template <class V>
inline register_pair<V> operator*(register_pair<V> a, float b)
{
    return {a.low * b, a.high * b};
}
template <class V>
inline register_pair<V> operator+(register_pair<V> a, float b)
{
    return {a.low + b, a.high + b};
}
template <class V>
inline register_pair<V> operator-(float a, register_pair<V> b)
{
    return {a - b.low, a - b.high};
}

// Unsigned 16-bit lanes as floats in two registers, for lane-wise steps that truncated() ends:
// the 256-bit form leaves the halves out of memory order, and only truncated() restores it.
inline f32x8p to_f32(u16x8 v)
{
#if defined(__SSE2__)
    const __m128i x = reinterpret_cast<__m128i>(v);
    return {_mm_cvtepi32_ps(_mm_unpacklo_epi16(x, _mm_setzero_si128())),
            _mm_cvtepi32_ps(_mm_unpackhi_epi16(x, _mm_setzero_si128()))};
#else
    const uint16x8_t x = reinterpret_cast<uint16x8_t>(v);
    return {vcvtq_f32_u32(vmovl_u16(vget_low_u16(x))), vcvtq_f32_u32(vmovl_u16(vget_high_u16(x)))};
#endif
}

// Truncation toward zero into 16-bit lanes; callers pass only values that fit 16 bits.
inline i16x8 truncated(f32x8p v)
{
    const i32x4 low = __builtin_convertvector(v.low, i32x4);
    const i32x4 high = __builtin_convertvector(v.high, i32x4);
#if defined(__SSE2__)
    return reinterpret_cast<i16x8>(_mm_packs_epi32(reinterpret_cast<__m128i>(low), reinterpret_cast<__m128i>(high)));
#else
    return reinterpret_cast<i16x8>(
        vcombine_s16(vqmovn_s32(reinterpret_cast<int32x4_t>(low)), vqmovn_s32(reinterpret_cast<int32x4_t>(high))));
#endif
}
#endif

#if ZUVO_LANES && defined(__AVX2__)
// ---- 256-bit registers, in the unit built for AVX2 ----
// The 256-bit unpacks and packs work within each 128-bit half; where values go to or come from
// memory in order, the helpers put the halves back.

inline i32x8 pick(i32x8 mask, i32x8 yes, i32x8 no)
{
    return (yes & mask) | (no & ~mask);
}

inline f32x8 pick(i32x8 mask, f32x8 yes, f32x8 no)
{
    return reinterpret_cast<f32x8>(pick(mask, reinterpret_cast<i32x8>(yes), reinterpret_cast<i32x8>(no)));
}

inline f64x4 pick(i64x4 mask, f64x4 yes, f64x4 no)
{
    return reinterpret_cast<f64x4>((reinterpret_cast<i64x4>(yes) & mask) | (reinterpret_cast<i64x4>(no) & ~mask));
}

inline i16x16 mask_of(i16x16 m)
{
    return m;
}

template <class T>
inline T pick(i16x16 mask, T yes, T no)
{
    const T m = reinterpret_cast<T>(mask);
    return (yes & m) | (no & ~m);
}

inline bool any(i64x4 mask)
{
    return _mm256_movemask_pd(reinterpret_cast<__m256d>(mask)) != 0;
}

inline i32x8 to_i32(f32x8 v)
{
    return __builtin_convertvector(v, i32x8);
}

inline f32x8 to_f32(i32x8 v)
{
    return __builtin_convertvector(v, f32x8);
}

inline f64x4 square_root(f64x4 v)
{
    return reinterpret_cast<f64x4>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(v)));
}

// As the 128-bit form: cvttps2dq's 0x80000000 is right below the range and for not-a-number.
inline i32x8 low16_of_saturated(f32x8 t)
{
    const i32x8 high = t >= 2147483648.0f;
    return reinterpret_cast<i32x8>(_mm256_cvttps_epi32(reinterpret_cast<__m256>(t))) | high;
}

inline i32x16p widen(i16x16 v)
{
    const __m256i x = reinterpret_cast<__m256i>(v);
    return {reinterpret_cast<i32x8>(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(x))),
            reinterpret_cast<i32x8>(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(x, 1)))};
}

inline i16x16 narrow_low16(i32x16p v)
{
    const __m256i low = _mm256_srai_epi32(_mm256_slli_epi32(reinterpret_cast<__m256i>(v.low), 16), 16);
    const __m256i high = _mm256_srai_epi32(_mm256_slli_epi32(reinterpret_cast<__m256i>(v.high), 16), 16);
    return reinterpret_cast<i16x16>(_mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), 0xD8));
}

inline void store_fitting_i16(std::int16_t *p, i32x8 low, i32x8 high)
{
    const __m256i packed = _mm256_packs_epi32(reinterpret_cast<__m256i>(low), reinterpret_cast<__m256i>(high));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), _mm256_permute4x64_epi64(packed, 0xD8));
}

inline i32x8 low_minus_high(u32x8 w)
{
    return reinterpret_cast<i32x8>(_mm256_madd_epi16(reinterpret_cast<__m256i>(w), _mm256_set1_epi32(-65535)));
}

inline u16x16 magnitude_of(i16x16 v)
{
    const u16x16 sign = reinterpret_cast<u16x16>(v >> 15);
    return (reinterpret_cast<u16x16>(v) ^ sign) - sign;
}

inline u16x16 nonzero(u16x16 v)
{
    return v - reinterpret_cast<u16x16>(v == 0);
}

inline f32x16p to_f32(u16x16 v)
{
    const __m256i x = reinterpret_cast<__m256i>(v);
    return {reinterpret_cast<f32x8>(_mm256_cvtepi32_ps(_mm256_unpacklo_epi16(x, _mm256_setzero_si256()))),
            reinterpret_cast<f32x8>(_mm256_cvtepi32_ps(_mm256_unpackhi_epi16(x, _mm256_setzero_si256())))};
}

inline i16x16 truncated(f32x16p v)
{
    return reinterpret_cast<i16x16>(_mm256_packs_epi32(_mm256_cvttps_epi32(reinterpret_cast<__m256>(v.low)),
                                                       _mm256_cvttps_epi32(reinterpret_cast<__m256>(v.high))));
}
#endif

} // namespace ZUVO_LANE_TARGET
} // namespace zuvo::simd

#endif // ZUVO_SIMD_LANES_H
