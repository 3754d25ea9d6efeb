// The damped solve that undistorts one pixel, written once for one double or a lane of doubles.
#ifndef ZUVO_DEPTH_UNDISTORTION_H
#define ZUVO_DEPTH_UNDISTORTION_H

#include <cstdint>

#include "simd/lanes.h"

namespace zuvo::depth {
inline namespace ZUVO_LANE_TARGET {

using namespace zuvo::simd;

struct lens {
    double fx, fy, cx, cy, k1, k2, k3, p1, p2;
};

constexpr int kMaxIterations = 100;
constexpr double kShrink = 1.1;
constexpr double kGrow = 1.1 * 1.1; // 1.2100000000000002, not 1.21
constexpr double kTolerance = 1e-11;

// D is one double or a lane of doubles; every lane runs the scalar operations in their order.
// r2 and d belong to the point the residual was taken at: the Jacobian there needs them again.
template <class D>
struct residual {
    D ex, ey, error, r2, d;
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
    return {ex, ey, square_root(ex * ex + ey * ey), r2, d};
}

// The normal equations of the model's Jacobian at (x, y), where e was taken.
template <class D>
struct normal_equations {
    D a11, a22, a12, bx, by;
};

template <class D>
inline normal_equations<D> normal_equations_at(const lens &l, D x, D y, const residual<D> &e)
{
    const D r2 = e.r2;
    const D d = e.d;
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
inline point undistort(const lens &l, double xd, double yd)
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
// Vectors solved side by side: measured fastest on both the 128-bit and the 256-bit lanes.
constexpr int kSideBySide = 4;

template <class M, class T>
inline T pick3(M first, T a, M second, T b, T otherwise)
{
    return pick(first, a, pick(second, b, otherwise));
}

template <class M, class D>
inline residual<D> pick3(M first, const residual<D> &a, M second, const residual<D> &b, const residual<D> &otherwise)
{
    return {pick3(first, a.ex, second, b.ex, otherwise.ex), pick3(first, a.ey, second, b.ey, otherwise.ey),
            pick3(first, a.error, second, b.error, otherwise.error), pick3(first, a.r2, second, b.r2, otherwise.r2),
            pick3(first, a.d, second, b.d, otherwise.d)};
}

// The rule of undistort() in every lane of kVectors vectors D side by side, in one straight run
// so that one solve's latency hides another's; a lane that has finished keeps its point while
// the others go on (its trials are still formed, and dropped).
template <class D, int kVectors>
void undistort_side_by_side(const lens &l, const D (&xd)[kVectors], const D yd, D (&x)[kVectors],
                            D (&y)[kVectors])
{
    typedef decltype(D{} < D{}) M;
    residual<D> e[kVectors];
    D lambda[kVectors];
    M active[kVectors];
#pragma GCC unroll 8
    for (int k = 0; k < kVectors; ++k) {
        x[k] = xd[k];
        y[k] = yd;
        e[k] = evaluate(l, xd[k], yd, x[k], y[k]);
        lambda[k] = D{} + 1.0;
        active[k] = M{} - 1;
    }
    for (int iteration = 1; iteration <= kMaxIterations; ++iteration) {
        M going{};
#pragma GCC unroll 8
        for (int k = 0; k < kVectors; ++k)
            going |= active[k];
        if (!any(going))
            break;
        normal_equations<D> a[kVectors];
        D sx[kVectors], sy[kVectors];
        residual<D> r1[kVectors], r2[kVectors];
        M first[kVectors], retry[kVectors], second[kVectors];
        M retrying{};
#pragma GCC unroll 8
        for (int k = 0; k < kVectors; ++k) {
            a[k] = normal_equations_at(l, x[k], y[k], e[k]);
            damped_step(a[k], lambda[k] / kShrink + 1.0, x[k], y[k], sx[k], sy[k]);
            r1[k] = evaluate(l, xd[k], yd, sx[k], sy[k]);
            first[k] = active[k] & (r1[k].error < e[k].error);
            retry[k] = active[k] & ~first[k];
            retrying |= retry[k];
        }
#pragma GCC unroll 8
        for (int k = 0; k < kVectors; ++k) {
            x[k] = pick(first[k], sx[k], x[k]);
            y[k] = pick(first[k], sy[k], y[k]);
            second[k] = M{};
            r2[k] = e[k];
        }
        // The second trial only where a lane needs it; elsewhere its values are not used.
        if (any(retrying)) {
#pragma GCC unroll 8
            for (int k = 0; k < kVectors; ++k) {
                damped_step(a[k], lambda[k] + 1.0, x[k], y[k], sx[k], sy[k]);
                r2[k] = evaluate(l, xd[k], yd, sx[k], sy[k]);
                second[k] = retry[k] & (r2[k].error < e[k].error);
                x[k] = pick(second[k], sx[k], x[k]);
                y[k] = pick(second[k], sy[k], y[k]);
            }
        }
#pragma GCC unroll 8
        for (int k = 0; k < kVectors; ++k) {
            const D error = e[k].error;
            const M rejected = retry[k] & ~second[k];
            e[k] = pick3(first[k], r1[k], second[k], r2[k], e[k]);
            lambda[k] = pick(first[k], lambda[k] / kShrink, pick(rejected, lambda[k] * kGrow, lambda[k]));
            active[k] &= ~(error - e[k].error <= error * kTolerance);
        }
    }
}

// Undistorts the row's pixels from column q in blocks of kVectors vectors D; returns the first
// column left over.
template <class D, int kVectors>
std::uint64_t undistort_row_lanes(const lens &l, double yd, std::uint64_t q, std::uint64_t width, float *out)
{
    constexpr int kWidth = sizeof(D) / sizeof(double);
    constexpr std::uint64_t kBlock = kVectors * kWidth;
    for (; q + kBlock <= width; q += kBlock) {
        D xd[kVectors];
        for (int k = 0; k < kVectors; ++k)
            for (int lane = 0; lane < kWidth; ++lane)
                xd[k][lane] = (static_cast<double>(q + kWidth * k + lane) - l.cx) / l.fx;
        D x[kVectors], y[kVectors];
        undistort_side_by_side<D, kVectors>(l, xd, D{} + yd, x, y);
        for (int k = 0; k < kVectors; ++k) {
            for (int lane = 0; lane < kWidth; ++lane) {
                out[2 * (q + kWidth * k + lane)] = static_cast<float>(x[k][lane]);
                out[2 * (q + kWidth * k + lane) + 1] = static_cast<float>(y[k][lane]);
            }
        }
    }
    return q;
}
#endif

// Every pixel of the grid, row by row: row_lanes(lens, yd, width, out) solves the row's first
// columns in lanes and returns the first column it left, which the solve above finishes.
template <class RowLanes>
inline void undistort_image(float *undistorted, const float *intrinsics, std::uint64_t width, std::uint64_t height,
                            RowLanes row_lanes)
{
    if (width == 0 || height == 0)
        return;
    const lens l{intrinsics[2], intrinsics[3], intrinsics[4], intrinsics[5], intrinsics[6],
                 intrinsics[7], intrinsics[8], intrinsics[9], intrinsics[10]};
    for (std::uint64_t r = 0; r < height; ++r) {
        const double yd = (static_cast<double>(r) - l.cy) / l.fy;
        float *out = undistorted + 2 * r * width;
        for (std::uint64_t q = row_lanes(l, yd, width, out); q < width; ++q) {
            const double xd = (static_cast<double>(q) - l.cx) / l.fx;
            const point p = undistort(l, xd, yd);
            out[2 * q] = static_cast<float>(p.x);
            out[2 * q + 1] = static_cast<float>(p.y);
        }
    }
}

// radial_to_cartesian_projection_estimate on the registers W..., widest first, then one pixel
// at a time.
template <class... W>
void undistortion_entry(float *undistorted, const float *intrinsics, std::uint64_t width, std::uint64_t height)
{
    undistort_image(undistorted, intrinsics, width, height,
                    []([[maybe_unused]] const lens &l, [[maybe_unused]] double yd, [[maybe_unused]] std::uint64_t w,
                       [[maybe_unused]] float *out) {
                        std::uint64_t q = 0;
#if ZUVO_LANES
                        ((q = undistort_row_lanes<typename W::f64, kSideBySide>(l, yd, q, w, out)), ...);
#endif
                        return q;
                    });
}

} // namespace ZUVO_LANE_TARGET
} // namespace zuvo::depth

#endif // ZUVO_DEPTH_UNDISTORTION_H
