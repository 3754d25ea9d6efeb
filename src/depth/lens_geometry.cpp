// Lens geometry: the per-pixel gradient map, the undistortion of every pixel and the ray factors.
#include "zuvo_depth.h"

#include <cmath>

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

struct lens {
    double fx, fy, cx, cy, k1, k2, k3, p1, p2;
};

struct residual {
    double ex, ey, error;
};

inline double radial_factor(const lens &l, double r2)
{
    return ((l.k1 * r2 + 1.0) + l.k2 * (r2 * r2)) + l.k3 * (r2 * (r2 * r2));
}

// Brown-Conrady model at (x, y) against the target, in the fixed operation order.
residual evaluate(const lens &l, double xd, double yd, double x, double y)
{
    const double r2 = x * x + y * y;
    const double d = radial_factor(l, r2);
    const double two_p1 = l.p1 + l.p1;
    const double two_p2 = l.p2 + l.p2;
    const double mx = (y * (two_p1 * x) + (x * (x + x) + r2) * l.p2) + x * d;
    const double my = (y * (two_p2 * x) + (r2 + y * (y + y)) * l.p1) + y * d;
    const double ex = xd - mx;
    const double ey = yd - my;
    return {ex, ey, std::sqrt(ex * ex + ey * ey)};
}

struct point {
    double x, y;
};

// Damped Gauss-Newton (Levenberg-Marquardt) from the distorted point itself.
point undistort(const lens &l, double xd, double yd)
{
    constexpr int kMaxIterations = 100;
    constexpr double kShrink = 1.1;
    constexpr double kGrow = 1.1 * 1.1; // 1.2100000000000002, not 1.21
    constexpr double kTolerance = 1e-11;

    point p{xd, yd};
    residual e = evaluate(l, xd, yd, p.x, p.y);
    double lambda = 1.0;
    for (int iteration = 1; iteration <= kMaxIterations; ++iteration) {
        const double x = p.x;
        const double y = p.y;
        const double r2 = x * x + y * y;
        const double d = radial_factor(l, r2);
        const double dd = ((2.0 * l.k2) * r2 + l.k1) + (3.0 * l.k3) * (r2 * r2);
        const double jxx = ((d + x * (x + x) * dd) + 2.0 * (y * l.p1)) + 6.0 * (x * l.p2);
        const double jyy = ((d + y * (y + y) * dd) + 6.0 * (y * l.p1)) + 2.0 * (x * l.p2);
        const double jxy = 2.0 * (((x * y) * dd + x * l.p1) + y * l.p2);

        const double a11 = jxx * jxx + jxy * jxy;
        const double a22 = jyy * jyy + jxy * jxy;
        const double a12 = jxy * (jxx + jyy);
        const double bx = e.ex * jxx + e.ey * jxy;
        const double by = e.ex * jxy + e.ey * jyy;

        auto trial = [&](double mu, point &candidate) {
            const double m11 = mu * a11;
            const double m22 = mu * a22;
            const double det = m11 * m22 - a12 * a12;
            const double dx = (bx * m22 - a12 * by) / det;
            const double dy = (by * m11 - a12 * bx) / det;
            candidate = {x + dx, y + dy};
            return evaluate(l, xd, yd, candidate.x, candidate.y);
        };

        const double error = e.error;
        double new_error = error;
        point candidate;
        residual r = trial(lambda / kShrink + 1.0, candidate);
        if (r.error < error) {
            p = candidate;
            e = r;
            new_error = r.error;
            lambda = lambda / kShrink;
        } else {
            r = trial(lambda + 1.0, candidate);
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

} // namespace

void gradient_distortion_correction_map(const float *c, std::int16_t *map, std::uint64_t width, std::uint64_t height)
{
    if (width == 0 || height == 0)
        return;
    const axis_norm nx = normalise_axis(width);
    const axis_norm ny = normalise_axis(height);
    for (std::uint64_t r = 0; r < height; ++r) {
        const float y = ny.scale * (static_cast<float>(r) - ny.centre);
        const float y2 = y * y;
        const float y3 = y * y2;
        const float y4 = y2 * y2;
        const float y5 = y2 * y3;
        std::int16_t *row = map + r * width;
        for (std::uint64_t q = 0; q < width; ++q) {
            const float x = nx.scale * (static_cast<float>(q) - nx.centre);
            const float x2 = x * x;
            const float x3 = x * x2;
            const float x4 = x2 * x2;
            const float x5 = x2 * x3;
            const float terms[21] = {
                c[0],       x * c[1],         y * c[2],          x2 * c[3],         y * (x * c[4]),
                y2 * c[5],  x3 * c[6],        y * (x2 * c[7]),   y2 * (x * c[8]),   y3 * c[9],
                x4 * c[10], y * (x3 * c[11]), y2 * (x2 * c[12]), y3 * (x * c[13]),  y4 * c[14],
                x5 * c[15], y * (x4 * c[16]), y2 * (x3 * c[17]), y3 * (x2 * c[18]), y4 * (x * c[19]),
                y5 * c[20],
            };
            float sum = terms[0];
            for (int k = 1; k < 21; ++k)
                sum = sum + terms[k];
            row[q] = zuvo::depth::round_gradient_to_i16(sum * zuvo::depth::kPhasePerRadian);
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
        for (std::uint64_t q = 0; q < width; ++q) {
            const double xd = (static_cast<double>(q) - l.cx) / l.fx;
            const point p = undistort(l, xd, yd);
            float *out = undistorted + 2 * (r * width + q);
            out[0] = static_cast<float>(p.x);
            out[1] = static_cast<float>(p.y);
        }
    }
}

void radial_to_cartesian_vector_field_float(const float *undistorted, float *ray_factors, float range, std::uint64_t n)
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
