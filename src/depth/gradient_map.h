// The gradient map's rule, one pixel at a time and on lanes of columns.
#ifndef ZUVO_DEPTH_GRADIENT_MAP_H
#define ZUVO_DEPTH_GRADIENT_MAP_H

#include <cstdint>

#include "depth/phase_arith.h"
#include "simd/lanes.h"

namespace zuvo::depth {
inline namespace ZUVO_LANE_TARGET {

using namespace zuvo::simd;

// Single-precision axis scale and centre: unit variance over the pixel positions.
struct axis_norm {
    float scale;
    float centre;
};

inline axis_norm normalise_axis(std::uint64_t count)
{
    const float spread = static_cast<float>(count * count - 1);
    return {__builtin_sqrtf(12.0f / spread), static_cast<float>(count - 1) * 0.5f};
}

// The gradient polynomial's products that depend on the column alone, for a block of columns:
// x c1, x2 c3, x c4, x3 c6, x2 c7, x c8, x4 c10, x3 c11, x2 c12, x c13, x5 c15, x4 c16, x3 c17,
// x2 c18, x c19. Each is rounded once whichever row uses it, exactly as when formed per pixel.
constexpr int kColumnTerms = 15;
constexpr std::uint64_t kGradientBlock = 64;
struct column_terms {
    float at[kColumnTerms][kGradientBlock];
};

struct row_terms {
    float y, y2, y3, y4, y5;
    float t2, t5, t9, t14, t20; // y c2, y2 c5, y3 c9, y4 c14, y5 c20
};

inline row_terms row_terms_of(const float *c, float y)
{
    const float y2 = y * y;
    const float y3 = y * y2;
    const float y4 = y2 * y2;
    const float y5 = y2 * y3;
    return {y, y2, y3, y4, y5, y * c[2], y2 * c[5], y3 * c[9], y4 * c[14], y5 * c[20]};
}

template <class F>
inline F column(const column_terms &columns, int term, std::uint64_t q)
{
    return load<F>(&columns.at[term][q]);
}

// The 21 terms summed from c0 upward in their order; F is one column or a lane of columns.
template <class F>
inline F gradient_polynomial(const column_terms &t, std::uint64_t q, const row_terms &r, const float *c)
{
    F p = c[0] + column<F>(t, 0, q);
    p = p + r.t2;
    p = p + column<F>(t, 1, q);
    p = p + r.y * column<F>(t, 2, q);
    p = p + r.t5;
    p = p + column<F>(t, 3, q);
    p = p + r.y * column<F>(t, 4, q);
    p = p + r.y2 * column<F>(t, 5, q);
    p = p + r.t9;
    p = p + column<F>(t, 6, q);
    p = p + r.y * column<F>(t, 7, q);
    p = p + r.y2 * column<F>(t, 8, q);
    p = p + r.y3 * column<F>(t, 9, q);
    p = p + r.t14;
    p = p + column<F>(t, 10, q);
    p = p + r.y * column<F>(t, 11, q);
    p = p + r.y2 * column<F>(t, 12, q);
    p = p + r.y3 * column<F>(t, 13, q);
    p = p + r.y4 * column<F>(t, 14, q);
    p = p + r.t20;
    return p;
}

#if ZUVO_LANES
// round_gradient_to_i16 before its last narrowing, lane by lane: the biased value truncated and
// saturated to 32 bits, not-a-number as 0.
template <class F>
inline auto round_gradient_lanes(F v)
{
    typedef decltype(v < v) I;
    const F biased = pick(v > 0.0f, v + 0.5f, v - 0.5f);
    const I high = biased >= 2147483648.0f;
    const I low = biased < -2147483648.0f;
    const I unset = (biased != biased) | high | low;
    const I truncated = to_i32(pick(unset, F{}, biased));
    return pick(high, truncated - truncated + INT32_MAX, pick(low, truncated - truncated + INT32_MIN, truncated));
}

// The map entries of one row's columns from q on, two registers of W at a time; returns the
// first column left over.
template <class W>
inline std::uint64_t gradient_map_blocks(const column_terms &columns, const row_terms &row, const float *c,
                                         std::int16_t *out, std::uint64_t q, std::uint64_t count)
{
    typedef typename W::f32 F;
    constexpr std::uint64_t kWidth = sizeof(F) / sizeof(float);
    for (; q + 2 * kWidth <= count; q += 2 * kWidth) {
        const auto low = round_gradient_lanes(gradient_polynomial<F>(columns, q, row, c) * kPhasePerRadian);
        const auto high = round_gradient_lanes(gradient_polynomial<F>(columns, q + kWidth, row, c) * kPhasePerRadian);
        store(out + q, narrow_low16({low, high}));
    }
    return q;
}
#endif

// gradient_distortion_correction_map on the registers W..., widest first, then one column at a time.
template <class... W>
void gradient_map_entry(const float *c, std::int16_t *map, std::uint64_t width, std::uint64_t height)
{
    if (width == 0 || height == 0)
        return;
    const axis_norm nx = normalise_axis(width);
    const axis_norm ny = normalise_axis(height);
    // Each block of columns keeps its column-only products for every row below it.
    for (std::uint64_t first = 0; first < width; first += kGradientBlock) {
        const std::uint64_t count = width - first < kGradientBlock ? width - first : kGradientBlock;
        column_terms columns;
        for (std::uint64_t q = 0; q < count; ++q) {
            const float x = nx.scale * (static_cast<float>(first + q) - nx.centre);
            const float x2 = x * x;
            const float x3 = x * x2;
            const float x4 = x2 * x2;
            const float x5 = x2 * x3;
            const float terms[kColumnTerms] = {x * c[1],  x2 * c[3],  x * c[4],  x3 * c[6],  x2 * c[7],
                                               x * c[8],  x4 * c[10], x3 * c[11], x2 * c[12], x * c[13],
                                               x5 * c[15], x4 * c[16], x3 * c[17], x2 * c[18], x * c[19]};
            for (int k = 0; k < kColumnTerms; ++k)
                columns.at[k][q] = terms[k];
        }
        for (std::uint64_t r = 0; r < height; ++r) {
            const row_terms row = row_terms_of(c, ny.scale * (static_cast<float>(r) - ny.centre));
            std::int16_t *out = map + r * width + first;
            std::uint64_t q = 0;
#if ZUVO_LANES
            ((q = gradient_map_blocks<W>(columns, row, c, out, q, count)), ...);
#endif
            for (; q < count; ++q)
                out[q] = round_gradient_to_i16(gradient_polynomial<float>(columns, q, row, c) * kPhasePerRadian);
        }
    }
}

} // namespace ZUVO_LANE_TARGET
} // namespace zuvo::depth

#endif // ZUVO_DEPTH_GRADIENT_MAP_H
