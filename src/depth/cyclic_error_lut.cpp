// Cyclic-error table: direct model from twelve harmonics, its inversion and the code guard.
#include "zuvo_depth.h"

#include <cmath>
#include <vector>

#include "phase_arith.h"

namespace {

using zuvo::depth::low16;

constexpr int kHarmonics = 12;
constexpr int kReservedEntries = PHASE_RESERVED_HIGHEST - PHASE_RESERVED_LOWEST + 1;

// The tables cover the 16-bit circle, two turns; every index wraps on it.
inline std::int16_t &at(std::int16_t *centred, std::int32_t v)
{
    return centred[low16(v)];
}

std::int16_t direct_entry(std::int32_t t, const float *c)
{
    const float theta = static_cast<float>(t) * zuvo::depth::kRadianPerPhase;
    float error = 0.0f;
    for (int h = 1; h <= kHarmonics; ++h) {
        const float angle = theta * static_cast<float>(h);
        float s;
        float co;
        ::sincosf(angle, &s, &co);
        error = error + co * c[2 * h - 2];
        error = error + s * c[2 * h - 1];
    }
    const float measured = (theta + error) * zuvo::depth::kPhasePerRadian;
    return zuvo::depth::round_half_away_to_i16(measured);
}

} // namespace

void generate_direct_cyclic_error_12_harmonics_lut(std::int16_t *direct, const float *coefficients)
{
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(CYCLIC_LUT_SIZE); ++k)
        direct[k] = direct_entry(k - 32768, coefficients);
}

void compute_slope_if_needed(const std::int16_t * /*unused*/, std::int16_t *centred, std::int32_t a, std::int32_t b)
{
    const std::int32_t n = low16(b - a);
    if (n <= 1)
        return;
    const std::int32_t first = at(centred, a);
    const std::int32_t last = at(centred, b);
    // The weight of the start value grows towards the end; between neighbouring true phases
    // (one unit apart) this gives the same fill as the opposite weights.
    for (std::int32_t j = 1; j < n; ++j)
        at(centred, a + j) = static_cast<std::int16_t>((j * first + (n - j) * last) / n);
}

void wrapping_monotonic_direct_to_indirect_lut(const std::int16_t *direct, std::int16_t *indirect)
{
    const std::int16_t *d = direct + 32768;
    std::int16_t *ind = indirect + 32768;

    std::int32_t prev = static_cast<std::int32_t>(d[-32768]) - 1;
    std::int32_t hi = -32768;
    std::int32_t lo = 32767;
    std::int32_t run_start = -32768;
    for (std::int32_t t = -32768; t <= 32767; ++t) {
        const std::int32_t m = d[t];
        if (m == prev) {
            at(ind, m) = static_cast<std::int16_t>((run_start + t) / 2);
        } else {
            at(ind, m) = static_cast<std::int16_t>(t);
            compute_slope_if_needed(nullptr, ind, prev, m);
            run_start = t;
        }
        if (m < lo)
            lo = m;
        if (m > hi)
            hi = m;
        prev = m;
    }
    // Above the highest and below the lowest measured value, across the wrap.
    compute_slope_if_needed(nullptr, ind, hi, lo);
    // The step from the last entry back to the first, which the loop never sees.
    compute_slope_if_needed(nullptr, ind, d[32767], d[-32768]);
}

void guard_cyclic_error_lut(std::int16_t *table)
{
    for (int k = 0; k < kReservedEntries; ++k)
        table[k] = static_cast<std::int16_t>(k - 32768);
    for (std::size_t k = kReservedEntries; k < CYCLIC_LUT_SIZE; ++k)
        table[k] = static_cast<std::int16_t>(table[k] & PHASE_MASK);
}

void generate_guarded_indirect_cyclic_error_12_harmonics_lut(std::int16_t *table, const float *coefficients)
{
    std::vector<std::int16_t> direct(CYCLIC_LUT_SIZE, 0);
    generate_direct_cyclic_error_12_harmonics_lut(direct.data(), coefficients);
    wrapping_monotonic_direct_to_indirect_lut(direct.data(), table);
    guard_cyclic_error_lut(table);
}
