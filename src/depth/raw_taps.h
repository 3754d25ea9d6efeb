// The raw tap frames' rule, one pixel at a time and on registers of pixels.
#ifndef ZUVO_DEPTH_RAW_TAPS_H
#define ZUVO_DEPTH_RAW_TAPS_H

#include <cstdint>

#include "simd/lanes.h"
#include "zuvo_depth.h"

namespace zuvo::depth {
inline namespace ZUVO_LANE_TARGET {

using namespace zuvo::simd;

constexpr unsigned kTapSaturated = 0x0800;
constexpr unsigned kTapValue = 0x07FF;

inline unsigned read_le16(const std::uint8_t *p)
{
    return static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8);
}

// Pixels i..n-1 one at a time.
inline void raw_to_iq_tail(const std::uint8_t *const frames[4], std::int16_t *i_out, std::int16_t *q_out,
                           std::uint64_t i, std::uint64_t n)
{
    for (; i < n; ++i) {
        unsigned a[4];
        unsigned b[4];
        unsigned flags = 0;
        for (int k = 0; k < 4; ++k) {
            const std::uint8_t *pixel = frames[k] + 4 * i;
            a[k] = read_le16(pixel);
            b[k] = read_le16(pixel + 2);
            flags |= a[k] | b[k];
        }
        if (flags & kTapSaturated) {
            i_out[i] = IQ_SATURATED;
            q_out[i] = IQ_SATURATED;
            continue;
        }
        int tap_a[4];
        int tap_b[4];
        for (int k = 0; k < 4; ++k) {
            tap_a[k] = static_cast<int>(a[k] & kTapValue);
            tap_b[k] = static_cast<int>(b[k] & kTapValue);
        }
        i_out[i] = static_cast<std::int16_t>((tap_a[0] - tap_b[0]) - (tap_a[2] - tap_b[2]));
        q_out[i] = static_cast<std::int16_t>((tap_a[1] - tap_b[1]) - (tap_a[3] - tap_b[3]));
    }
}

#if ZUVO_LANES
// A - B of a pixel's two 11-bit taps, the pixel one little-endian 32-bit word (A low, B high).
template <class U>
inline auto tap_difference(U w)
{
    return low_minus_high(w & 0x07FF07FFu);
}

// Two registers U of pixels at a time from i on (a pixel's two words read as one little-endian
// 32-bit value: A low, B high); returns the first pixel left over.
template <class U>
inline std::uint64_t raw_to_iq_blocks(const std::uint8_t *const frames[4], std::int16_t *i_out, std::int16_t *q_out,
                                      std::uint64_t i, std::uint64_t n)
{
    typedef decltype(tap_difference(U{})) I;
    constexpr std::uint64_t kWidth = sizeof(U) / sizeof(std::uint32_t);
    constexpr std::uint32_t kSaturatedWords = kTapSaturated | (kTapSaturated << 16);
    for (; i + 2 * kWidth <= n; i += 2 * kWidth) {
        I iq[2][2];
        for (int half = 0; half < 2; ++half) {
            U w[4];
            for (int k = 0; k < 4; ++k)
                w[k] = load<U>(frames[k] + 4 * (i + kWidth * half));
            const U flags = (w[0] | w[1] | w[2] | w[3]) & kSaturatedWords;
            I d[4];
            for (int k = 0; k < 4; ++k)
                d[k] = tap_difference(w[k]);
            const I saturated = reinterpret_cast<I>(flags != 0);
            const I full = I{} + IQ_SATURATED;
            iq[0][half] = pick(saturated, full, d[0] - d[2]);
            iq[1][half] = pick(saturated, full, d[1] - d[3]);
        }
        // Every lane lies in -4094..4094 or is 32767, so the narrowing keeps it exactly.
        store_fitting_i16(i_out + i, iq[0][0], iq[0][1]);
        store_fitting_i16(q_out + i, iq[1][0], iq[1][1]);
    }
    return i;
}
#endif

template <class... W>
void raw_to_iq_entry(const std::uint8_t *const frames[4], std::int16_t *i_out, std::int16_t *q_out, std::uint64_t n)
{
    std::uint64_t i = 0;
#if ZUVO_LANES
    ((i = raw_to_iq_blocks<typename W::u32>(frames, i_out, q_out, i, n)), ...);
#endif
    raw_to_iq_tail(frames, i_out, q_out, i, n);
}

} // namespace ZUVO_LANE_TARGET
} // namespace zuvo::depth

#endif // ZUVO_DEPTH_RAW_TAPS_H
