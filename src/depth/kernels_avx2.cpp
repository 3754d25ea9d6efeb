// The raw taps, the phase kernel and the undistortion on 256-bit lanes, for x86-64 processors that have AVX2.
// Built with AVX2 and without FMA, so that no product is fused into a sum.
#if defined(ZUVO_AVX2_UNIT)
#include "lane_paths.h"
#include "simd/lanes.h"
#include "phase_rule.h"
#include "raw_taps.h"
#include "undistortion.h"

#if !defined(__AVX2__) || defined(__FMA__) || !ZUVO_LANES
#error "this unit is built with -mavx2 -mno-fma, with lanes"
#endif

namespace zuvo::depth {

// Nothing from the standard library is called here: an inline copy of one built for AVX2 could
// be the one the linker keeps for the whole library.
void phase_and_confidence_avx2(const std::int16_t *i_in, const std::int16_t *q_in, std::int16_t *phase,
                               std::int16_t *confidence, std::int16_t threshold, std::uint64_t n)
{
    std::uint64_t k = 0;
    if (phase_lanes_keep_order(i_in, q_in, phase, confidence, n)) {
        k = phase_and_confidence_blocks<i16x16, u16x16, f32x16p>(i_in, q_in, phase, confidence, threshold, 0, n);
        k = phase_and_confidence_blocks<i16x8, u16x8, f32x8p>(i_in, q_in, phase, confidence, threshold, k, n);
    }
    phase_and_confidence_tail(i_in, q_in, phase, confidence, threshold, k, n);
}

void raw_to_iq_avx2(const std::uint8_t *const frames[4], std::int16_t *i_out, std::int16_t *q_out, std::uint64_t n)
{
    std::uint64_t i = raw_to_iq_blocks<u32x8>(frames, i_out, q_out, 0, n);
    i = raw_to_iq_blocks<u32x4>(frames, i_out, q_out, i, n);
    raw_to_iq_tail(frames, i_out, q_out, i, n);
}

void gradient_correction_avx2(const std::int16_t *input, const std::int16_t *map, std::int16_t *output,
                              std::uint64_t n)
{
    std::uint64_t k = 0;
    if (gradient_lanes_keep_order(input, map, output, n)) {
        k = gradient_correction_blocks<u16x16>(input, map, output, 0, n);
        k = gradient_correction_blocks<u16x8>(input, map, output, k, n);
    }
    gradient_correction_tail(input, map, output, k, n);
}

void undistortion_avx2(float *undistorted, const float *intrinsics, std::uint64_t width, std::uint64_t height)
{
    undistort_image(undistorted, intrinsics, width, height,
                    [](const lens &l, double yd, std::uint64_t w, float *out) {
                        const std::uint64_t q = undistort_row_lanes<f64x4, kSideBySide>(l, yd, 0, w, out);
                        return undistort_row_lanes<f64x2, kSideBySide>(l, yd, q, w, out);
                    });
}

} // namespace zuvo::depth
#endif
