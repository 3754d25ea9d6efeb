// The per-pixel loops' code paths, chosen once at run time, and entries that take a path explicitly.
#ifndef ZUVO_DEPTH_LANE_PATHS_H
#define ZUVO_DEPTH_LANE_PATHS_H

#include <array>
#include <cstdint>

namespace zuvo::depth {

// scalar: the plain rule alone; baseline: the target's baseline lanes (SSE2, NEON), then the
// scalar tail; avx2: 256-bit lanes where the processor has them, then the baseline and the tail.
enum class lane_path { scalar, baseline, avx2 };

// Whether this build has the path and this processor can run it.
bool lane_path_available(lane_path path);

// The widest available path, found once.
lane_path best_lane_path();

// The exported kernels on a given path, which must be available.
void phase_and_confidence_on(lane_path path, const std::int16_t *i_in, const std::int16_t *q_in,
                             std::int16_t *phase, std::int16_t *confidence, std::int16_t threshold,
                             std::uint64_t n);
void raw_to_iq_on(lane_path path, const std::uint8_t *const frames[4], std::int16_t *i_out, std::int16_t *q_out,
                  std::uint64_t n);
void gradient_correction_on(lane_path path, const std::int16_t *input, const std::int16_t *map,
                            std::int16_t *output, std::uint64_t n);
void undistortion_on(lane_path path, float *undistorted, const std::array<float, 11> &intrinsics,
                     std::uint64_t width, std::uint64_t height);

#if defined(ZUVO_AVX2_UNIT)
// The 256-bit unit's entries (built for AVX2 without FMA); only for processors that have AVX2.
void phase_and_confidence_avx2(const std::int16_t *i_in, const std::int16_t *q_in, std::int16_t *phase,
                               std::int16_t *confidence, std::int16_t threshold, std::uint64_t n);
void raw_to_iq_avx2(const std::uint8_t *const frames[4], std::int16_t *i_out, std::int16_t *q_out, std::uint64_t n);
void gradient_correction_avx2(const std::int16_t *input, const std::int16_t *map, std::int16_t *output,
                              std::uint64_t n);
void undistortion_avx2(float *undistorted, const float *intrinsics, std::uint64_t width, std::uint64_t height);
#endif

} // namespace zuvo::depth

#endif // ZUVO_DEPTH_LANE_PATHS_H
