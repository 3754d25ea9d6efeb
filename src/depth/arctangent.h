// The polynomial arctangent in phase units, written once for one pair of values and for lanes.
#ifndef ZUVO_DEPTH_ARCTANGENT_H
#define ZUVO_DEPTH_ARCTANGENT_H

#include <cstdint>

#include "simd/lanes.h"

namespace zuvo::depth {
inline namespace ZUVO_LANE_TARGET {

using namespace zuvo::simd;

// -32768 - w kept to its low 16 bits, read as signed.
inline std::int32_t turn_below(std::int32_t w)
{
    return sign_low16(-32768 - w);
}

#if ZUVO_LANES
inline i16x8 turn_below(i16x8 w)
{
    return reinterpret_cast<i16x8>((u16x8{} + 0x8000) - reinterpret_cast<u16x8>(w));
}
#endif

#if ZUVO_LANES && defined(__AVX2__)
inline i16x16 turn_below(i16x16 w)
{
    return reinterpret_cast<i16x16>((u16x16{} + 0x8000) - reinterpret_cast<u16x16>(w));
}
#endif

// The polynomial arctangent in phase units, for one pair (S = int32, U = int32, F = float) or
// eight (S = i16x8, U = u16x8, F = f32x8p): S holds the signed 16-bit inputs and the angle, U
// the magnitudes (32768 included), F the floats. Every lane runs the scalar operations in order.
template <class S, class U, class F>
inline S atan2_units(S y, S x)
{
    // The coefficients' bits fix the truncated result.
    constexpr float kC1 = 0x1.45f8e6p+12f; // 5215.556, 0x45A2FC73
    constexpr float kC2 = 0x1.b06b3ep+10f; // 1729.6757, 0x44D8359F
    constexpr float kC3 = 0x1.ea95dcp+9f;  // 981.1708, 0x44754AEE
    constexpr float kC4 = 0x1.fbab28p+8f;  // 507.66858, 0x43FDD594
    constexpr float kC5 = -0x1.13656p+7f;  // -137.698, 0xC309B2B0

    const U ax = magnitude_of(x);
    const U ay = magnitude_of(y);
    const auto swapped = mask_of(ax < ay);
    U mx = pick(swapped, ay, ax);
    const U mn = (ax + ay) - mx;
    // Only y = 0 gives mx = 0; with 1 in its place r is 0 and the steps below give that case's
    // answer too (0, or 16384 for x < 0).
    mx = nonzero(mx);
    const F r = to_f32(mn) / to_f32(mx);
    const F g = r * r;
    F t = g * kC5;
    t = t + kC4;
    t = t * g;
    t = kC3 - t;
    t = t * g;
    t = kC2 - t;
    t = t * g;
    t = kC1 - t;
    t = t * r;
    // r is at most 1, so a lies in 0..8193.
    const S a = truncated(t);
    S w = pick(swapped, 8192 - a, a);
    const auto left = mask_of(x < 0);
    w = pick(left, 16384 - w, w);
    return pick(mask_of(y < 0), turn_below(w), w);
}

} // namespace ZUVO_LANE_TARGET
} // namespace zuvo::depth

#endif // ZUVO_DEPTH_ARCTANGENT_H
