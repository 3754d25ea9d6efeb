// Per-pixel kernels of the depth pipeline: raw taps to I/Q, I/Q to phase, and phase corrections.
#include "zuvo_depth.h"

#include <cstdlib>
#include <cstring>

#include "phase_arith.h"

namespace {

// The arctangent's coefficients; the truncated result depends on these exact bits.
constexpr float kAtanC1 = 0x1.45f8e6p+12f; // 5215.556, 0x45A2FC73
constexpr float kAtanC2 = 0x1.b06b3ep+10f; // 1729.6757, 0x44D8359F
constexpr float kAtanC3 = 0x1.ea95dcp+9f;  // 981.1708, 0x44754AEE
constexpr float kAtanC4 = 0x1.fbab28p+8f;  // 507.66858, 0x43FDD594
constexpr float kAtanC5 = -0x1.13656p+7f;  // -137.698, 0xC309B2B0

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

} // namespace

void raw_to_iq(const std::uint8_t *const frames[4], std::int16_t *i_out, std::int16_t *q_out, std::uint64_t n)
{
    for (std::uint64_t i = 0; i < n; ++i) {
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
    if (y == 0)
        return x < 0 ? 16384 : 0;
    // Magnitudes in 32 bits, so that -32768 still gives a sensible angle.
    const int ax = std::abs(static_cast<int>(x));
    const int ay = std::abs(static_cast<int>(y));
    const bool swapped = ax < ay;
    const int mx = swapped ? ay : ax;
    const int mn = swapped ? ax : ay;
    const float r = static_cast<float>(mn) / static_cast<float>(mx);
    const float g = r * r;
    float t = g * kAtanC5;
    t = t + kAtanC4;
    t = t * g;
    t = kAtanC3 - t;
    t = t * g;
    t = kAtanC2 - t;
    t = t * g;
    t = kAtanC1 - t;
    t = t * r;
    const int a = static_cast<int>(t);
    int w = swapped ? 8192 - a : a;
    if (x < 0)
        w = 16384 - w;
    if (y < 0)
        return zuvo::depth::low16(-32768 - w);
    return static_cast<std::int16_t>(w);
}

void i_and_q_to_phase_and_confidence(const std::int16_t *i_in, const std::int16_t *q_in, std::int16_t *phase,
                                     std::int16_t *confidence, std::int16_t threshold, std::uint64_t n)
{
    for (std::uint64_t k = 0; k < n; ++k) {
        const std::int16_t i = i_in[k];
        const std::int16_t q = q_in[k];
        if (i == IQ_FLAGGED_INPUT || q == IQ_FLAGGED_INPUT) {
            phase[k] = PHASE_CODE_FLAGGED_INPUT;
            confidence[k] = 0;
            continue;
        }
        if (i == IQ_SATURATED || q == IQ_SATURATED) {
            phase[k] = PHASE_CODE_SATURATED;
            confidence[k] = 0;
            continue;
        }
        int c = std::abs(static_cast<int>(i)) + std::abs(static_cast<int>(q));
        if (c > 32767)
            c = 32767;
        confidence[k] = static_cast<std::int16_t>(c);
        if (c < threshold) {
            phase[k] = PHASE_CODE_LOW_AMPLITUDE;
            continue;
        }
        // atan2_tonc measures (I, Q); the sensor's phase runs the other way round.
        phase[k] = wrap_phase(-static_cast<int>(atan2_tonc(q, i)));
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
    for (std::uint64_t i = 0; i < n; ++i) {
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
    for (std::uint64_t i = 0; i < n; ++i) {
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
