// Per-pixel kernels of the depth pipeline: raw taps to I/Q, I/Q to phase, and phase corrections.
// Each runs its rule through the lane table, or is a plain loop where lanes would not pay.
#include "zuvo_depth.h"

#include "depth/arctangent.h"
#include "depth/lane_dispatch.h"

using zuvo::depth::lanes;

void raw_to_iq(const std::uint8_t *const frames[4], std::int16_t *i_out, std::int16_t *q_out, std::uint64_t n)
{
    lanes().raw_to_iq(frames, i_out, q_out, n);
}

std::int16_t atan2_tonc(std::int16_t y, std::int16_t x)
{
    return static_cast<std::int16_t>(zuvo::depth::atan2_units<std::int32_t, std::int32_t, float>(y, x));
}

void i_and_q_to_phase_and_confidence(const std::int16_t *i_in, const std::int16_t *q_in, std::int16_t *phase,
                                     std::int16_t *confidence, std::int16_t threshold, std::uint64_t n)
{
    lanes().phase_and_confidence(i_in, q_in, phase, confidence, threshold, n);
}

void pc_to_iq(const std::int16_t *phase, const std::int16_t *amplitude, float *i_out, float *q_out,
              const float *i_table, const float *q_table, std::uint64_t n)
{
    for (std::uint64_t k = 0; k < n; ++k) {
        const std::int16_t p = phase[k];
        if (p == PHASE_CODE_SATURATED) {
            i_out[k] = 32767.0f;
            q_out[k] = 32767.0f;
        } else if (p == PHASE_CODE_LOW_AMPLITUDE) {
            i_out[k] = 32766.0f;
            q_out[k] = 32766.0f;
        } else if (p < 0) {
            // No phase to look up; a zero vector keeps such pixels out of any later sum.
            i_out[k] = 0.0f;
            q_out[k] = 0.0f;
        } else {
            const float m = static_cast<float>(amplitude[k]);
            i_out[k] = i_table[p] * m;
            q_out[k] = q_table[p] * m;
        }
    }
}

void cyclic_error_correction(const std::int16_t *input, std::int16_t *output, const std::int16_t *table,
                             std::uint64_t n)
{
    // Indexed from entry 0, so that n = 0 forms no pointer from a table that may be null.
    for (std::uint64_t i = 0; i < n; ++i)
        output[i] = table[static_cast<int>(input[i]) + 32768];
}

void add_phase_offset(const std::int16_t *input, std::int16_t *output, std::int16_t offset, std::uint64_t n)
{
    lanes().add_phase_offset(input, output, offset, n);
}

void gradient_distortion_correction(const std::int16_t *input, const std::int16_t *map, std::int16_t *output,
                                    std::uint64_t n)
{
    lanes().gradient_correction(input, map, output, n);
}

void phase_to_planar_vertices_float(const std::int16_t *phase, const float *ray_factors, float *vertices,
                                    std::uint64_t n)
{
    lanes().planar_vertices(phase, ray_factors, vertices, n);
}
