// Shared arithmetic of the depth pipeline: phase-unit constants and the fixed-point conversions.
#ifndef ZUVO_DEPTH_PHASE_ARITH_H
#define ZUVO_DEPTH_PHASE_ARITH_H

#include <cstdint>

#include "simd/vectors.h"

namespace zuvo::depth {
// In the lanes' inline namespace: the unit built for AVX2 has its own copies of these too.
inline namespace ZUVO_LANE_TARGET {

// Single-precision constants, given as hex literals so that their bits are fixed.
constexpr float kPhasePerRadian = 0x1.45f306p+12f; // 16384/pi, 0x45A2F983
constexpr float kRadianPerPhase = 0x1.921fb6p-13f; // pi/16384, 0x39490FDB
constexpr float kTwoPi = 0x1.921fb6p+2f;           // 0x40C90FDB

// Low 16 bits, two's complement.
inline std::int16_t low16(std::int64_t v)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFFu));
}

// Truncation toward zero saturated to int32; not-a-number gives 0.
inline std::int32_t saturate_to_i32(float v)
{
    if (v != v)
        return 0;
    if (v >= 2147483648.0f)
        return INT32_MAX;
    if (v < -2147483648.0f)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// The cyclic table's rule: nearest, halves away from zero, then saturate and keep 16 bits.
inline std::int16_t round_half_away_to_i16(float v)
{
    return low16(saturate_to_i32(__builtin_roundf(v)));
}

// The gradient map's rule: 0.5 added above zero, subtracted otherwise, in single precision,
// then truncated (not the same as rounding: 0.49999997 gives 1).
inline std::int16_t round_gradient_to_i16(float v)
{
    const float biased = v > 0.0f ? v + 0.5f : v - 0.5f;
    return low16(saturate_to_i32(biased));
}

} // namespace ZUVO_LANE_TARGET
} // namespace zuvo::depth

#endif // ZUVO_DEPTH_PHASE_ARITH_H
