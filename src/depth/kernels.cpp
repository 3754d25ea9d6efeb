// Per-pixel kernels of the depth pipeline: raw taps to I/Q, I/Q to phase, and phase corrections.
#include "zuvo_depth.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lanes.h"
#include "phase_arith.h"

namespace {

constexpr unsigned kTapSaturated = 0x0800;
constexpr unsigned kTapValue = 0x07FF;

inline unsigned read_le16(const std::uint8_t *p)
{
    return static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8);
}

inline std::int16_t wrap_phase(int v)
{
    return static_cast<std::int16_t>(v & PHASE_MASK);
}

inline std::int16_t offset_one(std::int16_t v, std::int16_t offset)
{
    return v < 0 ? v : wrap_phase(v + offset);
}

bool overlaps(const void *a, const void *b, std::uint64_t bytes)
{
    const auto pa = reinterpret_cast<std::uintptr_t>(a);
    const auto pb = reinterpret_cast<std::uintptr_t>(b);
    return pa < pb + bytes && pb < pa + bytes;
}

#if ZUVO_LANES
// Lanes read a block before writing it, which equals the element-wise order only when the output
// is the input itself or lies apart from it.
bool lanes_keep_order(const void *input, const void *output, std::uint64_t bytes)
{
    return input == output || !overlaps(input, output, bytes);
}
#endif

using namespace zuvo::depth;

// The phase rule of one pixel.
inline void phase_and_confidence(std::int32_t i, std::int32_t q, std::int32_t threshold, std::int32_t &phase,
                                 std::int32_t &confidence)
{
    const bool flagged = i == IQ_FLAGGED_INPUT || q == IQ_FLAGGED_INPUT;
    const bool saturated = i == IQ_SATURATED || q == IQ_SATURATED;
    const std::int32_t c = std::min(magnitude(i) + magnitude(q), 32767);
    // atan2 measures (I, Q); the sensor's phase runs the other way round.
    const std::int32_t measured = (-atan2_units<std::int32_t, std::int32_t, float>(q, i)) & PHASE_MASK;
    phase = flagged ? PHASE_CODE_FLAGGED_INPUT
            : saturated ? PHASE_CODE_SATURATED
            : c < threshold ? PHASE_CODE_LOW_AMPLITUDE
                            : measured;
    confidence = flagged || saturated ? 0 : c;
}

#if ZUVO_LANES
// The same rule on eight pixels in 16-bit lanes; the magnitudes' sum wraps only when both are
// 32768, and is clamped then as above 32767.
inline void phase_and_confidence(i16x8 i, i16x8 q, i16x8 threshold, i16x8 &phase, i16x8 &confidence)
{
    const i16x8 flagged = (i == IQ_FLAGGED_INPUT) | (q == IQ_FLAGGED_INPUT);
    const i16x8 saturated = (i == IQ_SATURATED) | (q == IQ_SATURATED);
    const u16x8 ai = magnitude_of(i);
    const u16x8 aq = magnitude_of(q);
    const u16x8 sum = ai + aq;
    const i16x8 over = (reinterpret_cast<i16x8>(sum) < 0) | ((ai == 0x8000) & (aq == 0x8000));
    const i16x8 c = pick(over, i16x8{} + 32767, reinterpret_cast<i16x8>(sum));
    const u16x8 angle = reinterpret_cast<u16x8>(atan2_units<i16x8, u16x8, f32x8p>(q, i));
    const i16x8 measured = reinterpret_cast<i16x8>((u16x8{} - angle) & PHASE_MASK);
    phase = pick(c < threshold, i16x8{} + PHASE_CODE_LOW_AMPLITUDE, measured);
    phase = pick(saturated, i16x8{} + PHASE_CODE_SATURATED, phase);
    phase = pick(flagged, i16x8{} + PHASE_CODE_FLAGGED_INPUT, phase);
    confidence = pick(flagged | saturated, i16x8{}, c);
}
#endif

} // namespace

void raw_to_iq(const std::uint8_t *const frames[4], std::int16_t *i_out, std::int16_t *q_out, std::uint64_t n)
{
    std::uint64_t i = 0;
#if ZUVO_LANES
    // A pixel's two words read as one little-endian 32-bit value: A low, B high.
    constexpr std::uint32_t kSaturatedWords = kTapSaturated | (kTapSaturated << 16);
    for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
        i32x4 iq[2][2];
        for (int half = 0; half < 2; ++half) {
            u32x4 w[4];
            for (int k = 0; k < 4; ++k)
                w[k] = load<u32x4>(frames[k] + 4 * (i + kLanes * half));
            const u32x4 flags = (w[0] | w[1] | w[2] | w[3]) & kSaturatedWords;
            i32x4 d[4];
            for (int k = 0; k < 4; ++k)
                d[k] = tap_difference(w[k]);
            const i32x4 saturated = reinterpret_cast<i32x4>(flags != 0);
            const i32x4 full = i32x4{} + IQ_SATURATED;
            iq[0][half] = pick(saturated, full, d[0] - d[2]);
            iq[1][half] = pick(saturated, full, d[1] - d[3]);
        }
        // Every lane lies in -4094..4094 or is 32767, so the narrowing keeps it exactly.
        store_fitting_i16x8(i_out + i, iq[0][0], iq[0][1]);
        store_fitting_i16x8(q_out + i, iq[1][0], iq[1][1]);
    }
#endif
    for (; i < n; ++i) {
        unsigned a[4];
        unsigned b[4];
        unsigned flags = 0;
        for (int k = 0; k < 4; ++k) {
            const std::uint8_t *pixel = frames[k] + 4 * i;
            a[k] = read_le16(pixel);
            b[k] = read_le16(pixel + 2);
            flags |= a[k] | b[k];
        }
        if (flags & kTapSaturated) {
            i_out[i] = IQ_SATURATED;
            q_out[i] = IQ_SATURATED;
            continue;
        }
        int tap_a[4];
        int tap_b[4];
        for (int k = 0; k < 4; ++k) {
            tap_a[k] = static_cast<int>(a[k] & kTapValue);
            tap_b[k] = static_cast<int>(b[k] & kTapValue);
        }
        i_out[i] = static_cast<std::int16_t>((tap_a[0] - tap_b[0]) - (tap_a[2] - tap_b[2]));
        q_out[i] = static_cast<std::int16_t>((tap_a[1] - tap_b[1]) - (tap_a[3] - tap_b[3]));
    }
}

std::int16_t atan2_tonc(std::int16_t y, std::int16_t x)
{
    return static_cast<std::int16_t>(atan2_units<std::int32_t, std::int32_t, float>(y, x));
}

void i_and_q_to_phase_and_confidence(const std::int16_t *i_in, const std::int16_t *q_in, std::int16_t *phase,
                                     std::int16_t *confidence, std::int16_t threshold, std::uint64_t n)
{
    std::uint64_t k = 0;
#if ZUVO_LANES
    const std::uint64_t bytes = n * sizeof(std::int16_t);
    // Written in place of its inputs, the kernel must see each input before its outputs land.
    if (lanes_keep_order(i_in, phase, bytes) && lanes_keep_order(i_in, confidence, bytes) &&
        lanes_keep_order(q_in, phase, bytes) && lanes_keep_order(q_in, confidence, bytes) &&
        !overlaps(phase, confidence, bytes)) {
        const i16x8 limit = i16x8{} + threshold;
        for (; k + 8 <= n; k += 8) {
            i16x8 p, c;
            phase_and_confidence(load<i16x8>(i_in + k), load<i16x8>(q_in + k), limit, p, c);
            store(phase + k, p);
            store(confidence + k, c);
        }
    }
#endif
    for (; k < n; ++k) {
        std::int32_t p, c;
        phase_and_confidence(i_in[k], q_in[k], threshold, p, c);
        phase[k] = static_cast<std::int16_t>(p);
        confidence[k] = static_cast<std::int16_t>(c);
    }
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
    std::uint64_t i = 0;
    if (n >= 8 && !overlaps(input, output, n * sizeof(std::int16_t))) {
        // Eight lanes of the scalar rule; unsigned lanes so that the sum wraps by definition.
        typedef std::uint16_t lanes __attribute__((vector_size(16)));
        const std::uint16_t add = static_cast<std::uint16_t>(offset);
        for (; i + 8 <= n; i += 8) {
            lanes v;
            std::memcpy(&v, input + i, sizeof v);
            const lanes negative = -(v >> 15);
            const lanes shifted = (v + add) & 0x7FFF;
            const lanes result = (v & negative) | (shifted & ~negative);
            std::memcpy(output + i, &result, sizeof result);
        }
    }
    for (; i < n; ++i)
        output[i] = offset_one(input[i], offset);
}

void gradient_distortion_correction(const std::int16_t *input, const std::int16_t *map, std::int16_t *output,
                                    std::uint64_t n)
{
    std::uint64_t i = 0;
#if ZUVO_LANES
    const std::uint64_t bytes = n * sizeof(std::int16_t);
    if (lanes_keep_order(input, output, bytes) && lanes_keep_order(map, output, bytes)) {
        // Both loads first, then a select: no branch on the phase. Unsigned sums wrap by definition.
        for (; i + 8 <= n; i += 8) {
            const u16x8 v = load<u16x8>(input + i);
            const u16x8 shifted = (v + load<u16x8>(map + i)) & PHASE_MASK;
            const u16x8 keep = reinterpret_cast<u16x8>(reinterpret_cast<i16x8>(v) <= PHASE_RESERVED_HIGHEST);
            store(output + i, (v & keep) | (shifted & ~keep));
        }
    }
#endif
    for (; i < n; ++i) {
        const std::int16_t v = input[i];
        output[i] = v <= PHASE_RESERVED_HIGHEST ? v : wrap_phase(v + map[i]);
    }
}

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
    const std::uint64_t planes = 3 * n * sizeof(float);
    if (!overlaps(vertices, ray_factors, planes) && !overlaps(vertices, phase, planes)) {
        const f32x4 none{};
        for (; i + 2 * kLanes <= n; i += 2 * kLanes) {
            i32x4 v[2];
            load_i16x8(phase + i, v[0], v[1]);
            for (int half = 0; half < 2; ++half) {
                const std::uint64_t at = i + kLanes * half;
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
        if (v >= -32767 && v <= -32765) {
            x[i] = 0.0f;
            y[i] = 0.0f;
            z[i] = static_cast<float>(-32768 - v);
            continue;
        }
        const float f = static_cast<float>(v);
        x[i] = rx[i] * f;
        y[i] = ry[i] * f;
        z[i] = rz[i] * f;
    }
}
