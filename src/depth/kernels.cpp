// Per-pixel kernels of the depth pipeline: raw taps to I/Q, I/Q to phase, and phase corrections.
#include "zuvo_depth.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lane_paths.h"
#include "lanes.h"
#include "phase_arith.h"
#include "phase_rule.h"
#include "raw_taps.h"

namespace {

// Keeping the masked bits wraps a sum in either direction without a branch: with the 0x7FFF that
// the lanes of add_phase_offset use, 32770 becomes 2 and -5 becomes 32763.
inline std::int16_t wrap_phase(int v)
{
    return static_cast<std::int16_t>(v & PHASE_MASK);
}

inline std::int16_t offset_one(std::int16_t v, std::int16_t offset)
{
    // Negative values are codes rather than phases, so they pass through unchanged. The sum is
    // formed in int and cannot overflow before it is wrapped.
    return v < 0 ? v : wrap_phase(v + offset);
}

using namespace zuvo::depth;

} // namespace

void zuvo::depth::raw_to_iq_on(lane_path path, const std::uint8_t *const frames[4], std::int16_t *i_out,
                               std::int16_t *q_out, std::uint64_t n)
{
#if defined(ZUVO_AVX2_UNIT)
    // The 256-bit entry covers all n pixels, its own tail included, so nothing is left to do after
    // it.
    if (path == lane_path::avx2) {
        raw_to_iq_avx2(frames, i_out, q_out, n);
        return;
    }
#endif
    std::uint64_t i = 0;
#if ZUVO_LANES
    // Any path but scalar takes the baseline lanes here. The blocks return the first pixel they
    // left undone, and the tail continues from there; on the scalar path i stays 0 and the tail
    // does the whole range.
    if (path != lane_path::scalar)
        i = raw_to_iq_blocks<u32x4>(frames, i_out, q_out, 0, n);
#else
    (void)path;
#endif
    raw_to_iq_tail(frames, i_out, q_out, i, n);
}

void raw_to_iq(const std::uint8_t *const frames[4], std::int16_t *i_out, std::int16_t *q_out, std::uint64_t n)
{
    raw_to_iq_on(best_lane_path(), frames, i_out, q_out, n);
}

std::int16_t atan2_tonc(std::int16_t y, std::int16_t x)
{
    return static_cast<std::int16_t>(atan2_units<std::int32_t, std::int32_t, float>(y, x));
}

void zuvo::depth::phase_and_confidence_on(lane_path path, const std::int16_t *i_in, const std::int16_t *q_in,
                                          std::int16_t *phase, std::int16_t *confidence, std::int16_t threshold,
                                          std::uint64_t n)
{
#if defined(ZUVO_AVX2_UNIT)
    if (path == lane_path::avx2) {
        phase_and_confidence_avx2(i_in, q_in, phase, confidence, threshold, n);
        return;
    }
#endif
    std::uint64_t k = 0;
#if ZUVO_LANES
    // When the order check fails, k stays 0 and the tail computes every pixel, one at a time.
    if (path != lane_path::scalar && phase_lanes_keep_order(i_in, q_in, phase, confidence, n))
        k = phase_and_confidence_blocks<i16x8, u16x8, f32x8p>(i_in, q_in, phase, confidence, threshold, 0, n);
#else
    (void)path;
#endif
    phase_and_confidence_tail(i_in, q_in, phase, confidence, threshold, k, n);
}

void i_and_q_to_phase_and_confidence(const std::int16_t *i_in, const std::int16_t *q_in, std::int16_t *phase,
                                     std::int16_t *confidence, std::int16_t threshold, std::uint64_t n)
{
    phase_and_confidence_on(best_lane_path(), i_in, q_in, phase, confidence, threshold, n);
}

void pc_to_iq(const std::int16_t *phase, const std::int16_t *amplitude, float *i_out, float *q_out,
              const float *i_table, const float *q_table, std::uint64_t n)
{
    for (std::uint64_t k = 0; k < n; ++k) {
        const std::int16_t p = phase[k];
        // The two named codes are tested ahead of the general negative case, which would turn a
        // negative code into zeros and lose the marker. The amplitude is not read for any code.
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
            // Here p is 0 to 32767 and indexes both tables directly, so they need an entry for
            // every phase that can occur.
            const float m = static_cast<float>(amplitude[k]);
            i_out[k] = i_table[p] * m;
            q_out[k] = q_table[p] * m;
        }
    }
}

// Adding 32768 maps inputs -32768 to 32767 onto entries 0 to 65535. A table finished by
// guard_cyclic_error_lut holds the reserved lowest values unchanged, so codes survive the lookup
// without a test.
void cyclic_error_correction(const std::int16_t *input, std::int16_t *output, const std::int16_t *table,
                             std::uint64_t n)
{
    // Indexed from entry 0, so that n = 0 forms no pointer from a table that may be null.
    for (std::uint64_t i = 0; i < n; ++i)
        output[i] = table[static_cast<int>(input[i]) + 32768];
}

void add_phase_offset(const std::int16_t *input, std::int16_t *output, std::int16_t offset, std::uint64_t n)
{
    std::uint64_t i = 0;
#if ZUVO_LANES
    // A block reads eight inputs before it writes any output. With output one element after input,
    // the scalar loop would read back values it had just written and the lanes would not, so
    // overlapping buffers go to the scalar loop.
    if (n >= 8 && !overlaps(input, output, n * sizeof(std::int16_t))) {
        // Eight lanes of the scalar rule; unsigned lanes so that the sum wraps by definition.
        typedef std::uint16_t lanes __attribute__((vector_size(16)));
        // A negative offset becomes its value modulo 65536, which leaves the low 15 bits of the
        // sum right: -10 is 65526, and 5 + 65526 masked is 32763.
        const std::uint16_t add = static_cast<std::uint16_t>(offset);
        for (; i + 8 <= n; i += 8) {
            lanes v;
            std::memcpy(&v, input + i, sizeof v);
            // The shift leaves 1 in lanes whose sign bit is set, and negating that gives 0xFFFF, a
            // full mask; other lanes give 0.
            const lanes negative = -(v >> 15);
            const lanes shifted = (v + add) & 0x7FFF;
            const lanes result = (v & negative) | (shifted & ~negative);
            std::memcpy(output + i, &result, sizeof result);
        }
    }
#endif
    for (; i < n; ++i)
        output[i] = offset_one(input[i], offset);
}

void zuvo::depth::gradient_correction_on(lane_path path, const std::int16_t *input, const std::int16_t *map,
                                         std::int16_t *output, std::uint64_t n)
{
#if defined(ZUVO_AVX2_UNIT)
    if (path == lane_path::avx2) {
        gradient_correction_avx2(input, map, output, n);
        return;
    }
#endif
    std::uint64_t i = 0;
#if ZUVO_LANES
    // As in the phase kernel, a failed order check leaves the whole range to the tail.
    if (path != lane_path::scalar && gradient_lanes_keep_order(input, map, output, n))
        i = gradient_correction_blocks<u16x8>(input, map, output, 0, n);
#else
    (void)path;
#endif
    gradient_correction_tail(input, map, output, i, n);
}

void gradient_distortion_correction(const std::int16_t *input, const std::int16_t *map, std::int16_t *output,
                                    std::uint64_t n)
{
    gradient_correction_on(best_lane_path(), input, map, output, n);
}

// Vertices and ray factors are three consecutive planes of n floats, x then y then z. With factors
// from radial_to_cartesian_vector_field_float, a phase of 16384 on the optical axis gives z =
// range / 2.
void phase_to_planar_vertices_float(const std::int16_t *phase, const float *ray_factors, float *vertices,
                                    std::uint64_t n)
{
    const float *rx = ray_factors;
    const float *ry = ray_factors + n;
    const float *rz = ray_factors + 2 * n;
    float *x = vertices;
    float *y = vertices + n;
    float *z = vertices + 2 * n;
    std::uint64_t i = 0;
#if ZUVO_LANES
    // This is the byte size of the three float planes. The phases fill only 2n bytes, so the
    // second test is stricter than needed, at the cost of speed alone.
    const std::uint64_t planes = 3 * n * sizeof(float);
    if (!overlaps(vertices, ray_factors, planes) && !overlaps(vertices, phase, planes)) {
        const f32x4 none{};
        for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
            i32x4 v[2];
            load_i16x8(phase + i, v[0], v[1]);
            for (int half = 0; half < 2; ++half) {
                const std::uint64_t at = i + kLanes * half;
                // Both comparisons give lane masks, hence & in place of &&. The products are
                // computed for code lanes too and then dropped by pick.
                const i32x4 code = (v[half] >= -32767) & (v[half] <= -32765);
                const f32x4 f = to_f32(v[half]);
                store(x + at, pick(code, none, load<f32x4>(rx + at) * f));
                store(y + at, pick(code, none, load<f32x4>(ry + at) * f));
                store(z + at, pick(code, to_f32(-32768 - v[half]), load<f32x4>(rz + at) * f));
            }
        }
    }
#endif
    for (; i < n; ++i) {
        const std::int16_t v = phase[i];
        // Only these three codes are special; any other negative value, -32768 included, is scaled
        // like a phase.
        if (v >= -32767 && v <= -32765) {
            x[i] = 0.0f;
            y[i] = 0.0f;
            // The code stays readable in z as a small negative number: -32767 gives -1, -32766
            // gives -2 and -32765 gives -3.
            z[i] = static_cast<float>(-32768 - v);
            continue;
        }
        const float f = static_cast<float>(v);
        x[i] = rx[i] * f;
        y[i] = ry[i] * f;
        z[i] = rz[i] * f;
    }
}
