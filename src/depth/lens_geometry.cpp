// Lens geometry: the per-pixel gradient map, the undistortion of every pixel and the ray factors.
#include "zuvo_depth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lane_paths.h"
#include "simd/lanes.h"
#include "phase_arith.h"
#include "undistortion.h"

namespace {

// Single-precision axis scale and centre: unit variance over the pixel positions.
struct axis_norm {
    float scale;
    float centre;
};

axis_norm normalise_axis(std::uint64_t count)
{
    const float spread = static_cast<float>(count * count - 1);
    return {std::sqrt(12.0f / spread), static_cast<float>(count - 1) * 0.5f};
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

row_terms row_terms_of(const float *c, float y)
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
    F v;
    std::memcpy(&v, &columns.at[term][q], sizeof v);
    return v;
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
inline zuvo::simd::i32x4 round_gradient_lanes(zuvo::simd::f32x4 v)
{
    using namespace zuvo::simd;
    const f32x4 biased = pick(v > 0.0f, v + 0.5f, v - 0.5f);
    const i32x4 high = biased >= 2147483648.0f;
    const i32x4 low = biased < -2147483648.0f;
    const i32x4 unset = (biased != biased) | high | low;
    const i32x4 truncated = to_i32(pick(unset, f32x4{}, biased));
    return pick(high, truncated - truncated + INT32_MAX, pick(low, truncated - truncated + INT32_MIN, truncated));
}
#endif

} // namespace

void gradient_distortion_correction_map(const float *c, std::int16_t *map, std::uint64_t width,
                                        std::uint64_t height)
{
    if (width == 0 || height == 0)
        return;
    const axis_norm nx = normalise_axis(width);
    const axis_norm ny = normalise_axis(height);
    // Each block of columns keeps its column-only products for every row below it.
    for (std::uint64_t first = 0; first < width; first += kGradientBlock) {
        const std::uint64_t count = std::min<std::uint64_t>(kGradientBlock, width - first);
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
            for (; q + 2 * zuvo::simd::kLanes <= count; q += 2 * zuvo::simd::kLanes) {
                zuvo::simd::i32x4 half[2];
                for (int h = 0; h < 2; ++h)
                    half[h] = round_gradient_lanes(
                        gradient_polynomial<zuvo::simd::f32x4>(columns, q + zuvo::simd::kLanes * h, row, c) *
                        zuvo::depth::kPhasePerRadian);
                zuvo::simd::store_fitting_i16x8(out + q, zuvo::simd::sign_low16(half[0]),
                                                 zuvo::simd::sign_low16(half[1]));
            }
#endif
            for (; q < count; ++q)
                out[q] = zuvo::depth::round_gradient_to_i16(gradient_polynomial<float>(columns, q, row, c) *
                                                            zuvo::depth::kPhasePerRadian);
        }
    }
}

void zuvo::depth::undistortion_on(lane_path path, float *undistorted, const std::array<float, 11> &intrinsics,
                                  std::uint64_t width, std::uint64_t height)
{
#if defined(ZUVO_AVX2_UNIT)
    if (path == lane_path::avx2) {
        undistortion_avx2(undistorted, intrinsics.data(), width, height);
        return;
    }
#endif
    undistort_image(undistorted, intrinsics.data(), width, height,
                    [path](const lens &l, double yd, std::uint64_t w, float *out) -> std::uint64_t {
#if ZUVO_LANES
                        if (path != lane_path::scalar)
                            return undistort_row_lanes<f64x2, kSideBySide>(l, yd, 0, w, out);
#endif
                        (void)path;
                        (void)l;
                        (void)yd;
                        (void)w;
                        (void)out;
                        return 0;
                    });
}

void radial_to_cartesian_projection_estimate(float *undistorted, const std::array<float, 11> &intrinsics,
                                             std::uint64_t width, std::uint64_t height)
{
    zuvo::depth::undistortion_on(zuvo::depth::best_lane_path(), undistorted, intrinsics, width, height);
}

void radial_to_cartesian_vector_field_float(const float *undistorted, float *ray_factors, float range,
                                            std::uint64_t n)
{
    float *rx = ray_factors;
    float *ry = ray_factors + n;
    float *rz = ray_factors + 2 * n;
    for (std::uint64_t p = 0; p < n; ++p) {
        const float x = undistorted[2 * p];
        const float y = undistorted[2 * p + 1];
        const float s = range / (std::sqrt((x * x + y * y) + 1.0f) * 32768.0f);
        rx[p] = x * s;
        ry[p] = y * s;
        rz[p] = s;
    }
}
