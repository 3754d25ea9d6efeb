// The one table of the per-pixel loops' entry points, per code path, and the path chosen once.
#ifndef ZUVO_DEPTH_LANE_DISPATCH_H
#define ZUVO_DEPTH_LANE_DISPATCH_H

#include <cstdint>

namespace zuvo::depth {

// scalar: the plain rule alone; baseline: the target's baseline lanes (SSE2, NEON), then the
// scalar rule for the rest; avx2: 256-bit lanes where the processor has them, then the baseline
// lanes and the scalar rule.
enum class lane_path { scalar, baseline, avx2 };

// Every operation that runs on lanes, as one path runs it.
struct lane_ops {
    // The exported kernels and table builders, with their arguments.
    void (*raw_to_iq)(const std::uint8_t *const frames[4], std::int16_t *i_out, std::int16_t *q_out,
                      std::uint64_t n);
    void (*phase_and_confidence)(const std::int16_t *i_in, const std::int16_t *q_in, std::int16_t *phase,
                                 std::int16_t *confidence, std::int16_t threshold, std::uint64_t n);
    void (*add_phase_offset)(const std::int16_t *input, std::int16_t *output, std::int16_t offset, std::uint64_t n);
    void (*gradient_correction)(const std::int16_t *input, const std::int16_t *map, std::int16_t *output,
                                std::uint64_t n);
    void (*planar_vertices)(const std::int16_t *phase, const float *ray_factors, float *vertices, std::uint64_t n);
    void (*gradient_map)(const float *coefficients, std::int16_t *map, std::uint64_t width, std::uint64_t height);
    void (*undistortion)(float *undistorted, const float *intrinsics, std::uint64_t width, std::uint64_t height);

    // The processor's passes over a frame of n pixels.
    // input: n floats at any alignment.
    void (*convert_input)(const void *input, std::int16_t *phase, std::uint64_t n);
    void (*offset_in_place)(std::int16_t *phase, std::int16_t offset, std::uint64_t n);
    // The gradient correction in place (skipped when map is null), the radial distance into
    // radial, and the vertices (3n floats, millimetres) and vertices_mm (3n) from the ray
    // factors (3n).
    void (*gradient_radial_vertices)(std::int16_t *phase, const std::int16_t *map, std::int16_t *radial, float range,
                                     const float *ray_factors, float *vertices, std::int16_t *vertices_mm,
                                     std::uint64_t n);
};

// Whether this build has the path and this processor can run it.
bool lane_path_available(lane_path path);

// The widest available path, found once.
lane_path best_lane_path();

// The entries of a path, which must be available.
const lane_ops &lanes_on(lane_path path);

// The entries of the widest available path.
const lane_ops &lanes();

// Each path's table, built in its own unit from the same templates; reached through lanes_on().
const lane_ops &lane_ops_scalar();
const lane_ops &lane_ops_baseline(); // only where the build has lanes
const lane_ops &lane_ops_avx2();     // only in a build with the AVX2 unit

} // namespace zuvo::depth

#endif // ZUVO_DEPTH_LANE_DISPATCH_H
