// Lens geometry: the per-pixel gradient map, the undistortion of every pixel and the ray factors.
// The first two run their rules through the lane table.
#include "zuvo_depth.h"

#include <cmath>

#include "depth/lane_dispatch.h"

void gradient_distortion_correction_map(const float *c, std::int16_t *map, std::uint64_t width,
                                        std::uint64_t height)
{
    zuvo::depth::lanes().gradient_map(c, map, width, height);
}

void radial_to_cartesian_projection_estimate(float *undistorted, const std::array<float, 11> &intrinsics,
                                             std::uint64_t width, std::uint64_t height)
{
    zuvo::depth::lanes().undistortion(undistorted, intrinsics.data(), width, height);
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
