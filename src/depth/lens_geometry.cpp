// Lens geometry: the per-pixel gradient map, the undistortion of every pixel and the ray factors.
#include "zuvo_depth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lanes.h"
#include "phase_arith.h"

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
inline zuvo::depth::i32x4 round_gradient_lanes(zuvo::depth::f32x4 v)
{
    using namespace zuvo::depth;
    const f32x4 biased = pick(v > 0.0f, v + 0.5f, v - 0.5f);
    const i32x4 high = biased >= 2147483648.0f;
    const i32x4 low = biased < -2147483648.0f;
    const i32x4 unset = (biased != biased) | high | low;
    const i32x4 truncated = to_i32(pick(unset, f32x4{}, biased));
    return pick(high, truncated - truncated + INT32_MAX, pick(low, truncated - truncated + INT32_MIN, truncated));
}
#endif

struct lens {
    double fx, fy, cx, cy, k1, k2, k3, p1, p2;
};

constexpr int kMaxIterations = 100;
constexpr double kShrink = 1.1;
constexpr double kGrow = 1.1 * 1.1; // 1.2100000000000002, not 1.21
constexpr double kTolerance = 1e-11;

// D is one double or a lane of doubles; every lane runs the scalar operations in their order.
template <class D>
struct residual {
    D ex, ey, error;
};

template <class D>
inline D radial_factor(const lens &l, D r2)
{
    return ((l.k1 * r2 + 1.0) + l.k2 * (r2 * r2)) + l.k3 * (r2 * (r2 * r2));
}

// Brown-Conrady model at (x, y) against the target, in the fixed operation order.
template <class D>
inline residual<D> evaluate(const lens &l, D xd, D yd, D x, D y)
{
    const D r2 = x * x + y * y;
    const D d = radial_factor(l, r2);
    const double two_p1 = l.p1 + l.p1;
    const double two_p2 = l.p2 + l.p2;
    const D mx = (y * (two_p1 * x) + (x * (x + x) + r2) * l.p2) + x * d;
    const D my = (y * (two_p2 * x) + (r2 + y * (y + y)) * l.p1) + y * d;
    const D ex = xd - mx;
    const D ey = yd - my;
    return {ex, ey, zuvo::depth::square_root(ex * ex + ey * ey)};
}

// The normal equations of the model's Jacobian at (x, y) with the residual e.
template <class D>
struct normal_equations {
    D a11, a22, a12, bx, by;
};

template <class D>
inline normal_equations<D> normal_equations_at(const lens &l, D x, D y, const residual<D> &e)
{
    const D r2 = x * x + y * y;
    const D d = radial_factor(l, r2);
    const D dd = ((2.0 * l.k2) * r2 + l.k1) + (3.0 * l.k3) * (r2 * r2);
    const D jxx = ((d + x * (x + x) * dd) + 2.0 * (y * l.p1)) + 6.0 * (x * l.p2);
    const D jyy = ((d + y * (y + y) * dd) + 6.0 * (y * l.p1)) + 2.0 * (x * l.p2);
    const D jxy = 2.0 * (((x * y) * dd + x * l.p1) + y * l.p2);
    return {jxx * jxx + jxy * jxy, jyy * jyy + jxy * jxy, jxy * (jxx + jyy), e.ex * jxx + e.ey * jxy,
            e.ex * jxy + e.ey * jyy};
}

// The damped step with factor mu, solved by Cramer's rule, added to (x, y).
template <class D>
inline void damped_step(const normal_equations<D> &a, D mu, D x, D y, D &cx, D &cy)
{
    const D m11 = mu * a.a11;
    const D m22 = mu * a.a22;
    const D det = m11 * m22 - a.a12 * a.a12;
    cx = x + (a.bx * m22 - a.a12 * a.by) / det;
    cy = y + (a.by * m11 - a.a12 * a.bx) / det;
}

struct point {
    double x, y;
};

// Damped Gauss-Newton (Levenberg-Marquardt) from the distorted point itself: the rule, one pixel.
point undistort(const lens &l, double xd, double yd)
{
    point p{xd, yd};
    residual<double> e = evaluate(l, xd, yd, p.x, p.y);
    double lambda = 1.0;
    for (int iteration = 1; iteration <= kMaxIterations; ++iteration) {
        const normal_equations<double> a = normal_equations_at(l, p.x, p.y, e);
        const double error = e.error;
        double new_error = error;
        point candidate;
        damped_step(a, lambda / kShrink + 1.0, p.x, p.y, candidate.x, candidate.y);
        residual<double> r = evaluate(l, xd, yd, candidate.x, candidate.y);
        if (r.error < error) {
            p = candidate;
            e = r;
            new_error = r.error;
            lambda = lambda / kShrink;
        } else {
            damped_step(a, lambda + 1.0, p.x, p.y, candidate.x, candidate.y);
            r = evaluate(l, xd, yd, candidate.x, candidate.y);
            if (r.error < error) {
                p = candidate;
                e = r;
                new_error = r.error;
            } else {
                lambda = lambda * kGrow;
            }
        }
        if (error - new_error <= error * kTolerance)
            break;
    }
    return p;
}

#if ZUVO_LANES
using zuvo::depth::f64x2;
using zuvo::depth::i64x2;
using zuvo::depth::pick;

// Pixels solved side by side: kPairs vectors of two, so that one solve's latency hides another's.
constexpr int kPairs = 2;
constexpr std::uint64_t kSideBySide = 2 * kPairs;

template <class T>
inline T pick3(i64x2 first, T a, i64x2 second, T b, T otherwise)
{
    return pick(first, a, pick(second, b, otherwise));
}

// The rule of undistort() in every lane; a lane that has finished keeps its point while the
// others go on.
void undistort_side_by_side(const lens &l, const f64x2 (&xd)[kPairs], const f64x2 yd, f64x2 (&x)[kPairs],
                            f64x2 (&y)[kPairs])
{
    residual<f64x2> e[kPairs];
    f64x2 lambda[kPairs];
    i64x2 active[kPairs];
    for (int k = 0; k < kPairs; ++k) {
        x[k] = xd[k];
        y[k] = yd;
        e[k] = evaluate(l, xd[k], yd, x[k], y[k]);
        lambda[k] = f64x2{} + 1.0;
        active[k] = i64x2{} - 1;
    }
    for (int iteration = 1; iteration <= kMaxIterations; ++iteration) {
        bool going = false;
        for (int k = 0; k < kPairs; ++k)
            going = going || zuvo::depth::any(active[k]);
        if (!going)
            break;
        for (int k = 0; k < kPairs; ++k) {
            if (!zuvo::depth::any(active[k]))
                continue;
            const normal_equations<f64x2> a = normal_equations_at(l, x[k], y[k], e[k]);
            const f64x2 error = e[k].error;
            f64x2 fx, fy;
            damped_step(a, lambda[k] / kShrink + 1.0, x[k], y[k], fx, fy);
            const residual<f64x2> r1 = evaluate(l, xd[k], yd, fx, fy);
            const i64x2 first = active[k] & (r1.error < error);
            const i64x2 retry = active[k] & ~first;
            f64x2 sx = x[k], sy = y[k];
            residual<f64x2> r2 = e[k];
            i64x2 second{};
            // The second trial only where a lane needs it; elsewhere its values are not used.
            if (zuvo::depth::any(retry)) {
                damped_step(a, lambda[k] + 1.0, x[k], y[k], sx, sy);
                r2 = evaluate(l, xd[k], yd, sx, sy);
                second = retry & (r2.error < error);
            }
            const i64x2 rejected = retry & ~second;
            const f64x2 new_error = pick3(first, r1.error, second, r2.error, error);
            x[k] = pick3(first, fx, second, sx, x[k]);
            y[k] = pick3(first, fy, second, sy, y[k]);
            e[k].ex = pick3(first, r1.ex, second, r2.ex, e[k].ex);
            e[k].ey = pick3(first, r1.ey, second, r2.ey, e[k].ey);
            e[k].error = new_error;
            lambda[k] = pick(first, lambda[k] / kShrink, pick(rejected, lambda[k] * kGrow, lambda[k]));
            active[k] &= ~(error - new_error <= error * kTolerance);
        }
    }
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
            for (; q + 2 * zuvo::depth::kLanes <= count; q += 2 * zuvo::depth::kLanes) {
                zuvo::depth::i32x4 half[2];
                for (int h = 0; h < 2; ++h)
                    half[h] = round_gradient_lanes(
                        gradient_polynomial<zuvo::depth::f32x4>(columns, q + zuvo::depth::kLanes * h, row, c) *
                        zuvo::depth::kPhasePerRadian);
                zuvo::depth::store_fitting_i16x8(out + q, zuvo::depth::sign_low16(half[0]),
                                                 zuvo::depth::sign_low16(half[1]));
            }
#endif
            for (; q < count; ++q)
                out[q] = zuvo::depth::round_gradient_to_i16(gradient_polynomial<float>(columns, q, row, c) *
                                                            zuvo::depth::kPhasePerRadian);
        }
    }
}

void radial_to_cartesian_projection_estimate(float *undistorted, const std::array<float, 11> &intrinsics,
                                             std::uint64_t width, std::uint64_t height)
{
    if (width == 0 || height == 0)
        return;
    const lens l{intrinsics[2], intrinsics[3], intrinsics[4], intrinsics[5], intrinsics[6],
                 intrinsics[7], intrinsics[8], intrinsics[9], intrinsics[10]};
    for (std::uint64_t r = 0; r < height; ++r) {
        const double yd = (static_cast<double>(r) - l.cy) / l.fy;
        float *out = undistorted + 2 * r * width;
        std::uint64_t q = 0;
#if ZUVO_LANES
        for (; q + kSideBySide <= width; q += kSideBySide) {
            f64x2 xd[kPairs];
            for (int k = 0; k < kPairs; ++k)
                for (int lane = 0; lane < 2; ++lane)
                    xd[k][lane] = (static_cast<double>(q + 2 * k + lane) - l.cx) / l.fx;
            f64x2 x[kPairs], y[kPairs];
            undistort_side_by_side(l, xd, f64x2{} + yd, x, y);
            for (int k = 0; k < kPairs; ++k) {
                for (int lane = 0; lane < 2; ++lane) {
                    out[2 * (q + 2 * k + lane)] = static_cast<float>(x[k][lane]);
                    out[2 * (q + 2 * k + lane) + 1] = static_cast<float>(y[k][lane]);
                }
            }
        }
#endif
        for (; q < width; ++q) {
            const double xd = (static_cast<double>(q) - l.cx) / l.fx;
            const point p = undistort(l, xd, yd);
            out[2 * q] = static_cast<float>(p.x);
            out[2 * q + 1] = static_cast<float>(p.y);
        }
    }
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
