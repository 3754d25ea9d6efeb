// Per-pixel rules of the processor's frame stages: the scalar rule of each stage, and the
// whole-plane passes (eight lanes at a time where the target allows) that must equal it.
#ifndef ZUVO_DEPTH_PROCESSOR_RULES_H
#define ZUVO_DEPTH_PROCESSOR_RULES_H

#include <cstdint>

#include "depth/lane_dispatch.h"
#include "depth/phase_arith.h"

namespace zuvo::depth::processor_rules {

constexpr float kMetresToMillimetres = 1000.0f;
constexpr float kPhaseUnitFraction = 0x1p-15f; // one phase unit as a fraction of a turn
constexpr float kCodeBase = 32000.0f;          // a negative z leaves as 32000 - z
constexpr std::int16_t kLowestRadial = -32765; // below it the radial plane keeps its value
constexpr std::int16_t kLowestGradient = -32761;

// ---- Scalar rules ----

// Radians in -2pi..2pi to phase units; other inputs keep the low 16 bits.
inline std::int16_t input_phase(float p)
{
    if (p < 0.0f)
        p = p + kTwoPi;
    const float v = (p / kTwoPi) * 32768.0f;
    return low16(saturate_to_i32(v));
}

inline std::int32_t temperature_offset(float reference, float slope, float temperature)
{
    return saturate_to_i32((slope * (reference - temperature)) * kPhasePerRadian);
}

inline std::int16_t offset_phase(std::int16_t v, std::int16_t offset)
{
    return v < 0 ? v : static_cast<std::int16_t>((v + offset) & 0x7FFF);
}

inline std::int16_t gradient_phase(std::int16_t v, std::int16_t map)
{
    return v < kLowestGradient ? v : static_cast<std::int16_t>((v + map) & 0x7FFF);
}

inline float radial_scale(float range)
{
    return (range * kMetresToMillimetres) * kPhaseUnitFraction;
}

inline std::int16_t radial_value(std::int16_t v, float scale, std::int16_t previous)
{
    if (v < kLowestRadial)
        return previous;
    return low16(saturate_to_i32(scale * static_cast<float>(v) + 0.5f));
}

struct vertex_mm {
    float x, y, z;                 // millimetres, the z codes as 32000 - z
    std::int16_t x_mm, y_mm, z_mm; // the same, biased by 0.5 and truncated to 16 bits
};

inline vertex_mm vertex_in_millimetres(std::int16_t v, float rx, float ry, float rz)
{
    float x, y, z;
    if (v >= -32767 && v <= -32765) {
        x = 0.0f;
        y = 0.0f;
        z = static_cast<float>(-32768 - v);
    } else {
        const float f = static_cast<float>(v);
        x = rx * f;
        y = ry * f;
        z = rz * f;
    }
    x = x * kMetresToMillimetres;
    y = y * kMetresToMillimetres;
    z = z >= 0.0f ? z * kMetresToMillimetres : kCodeBase - z;
    return {
        x, y, z, low16(saturate_to_i32(x + 0.5f)), low16(saturate_to_i32(y + 0.5f)), low16(saturate_to_i32(z + 0.5f))};
}

// ---- Whole-plane passes (n pixels; in place where one array is both) ----

// Each pass runs on a lane path of the kernels' (the widest available unless a test picks one);
// the path must be available.
// input: n floats at any alignment.
void convert_input(const void *input, std::int16_t *phase, std::uint64_t n, lane_path path = best_lane_path());
// phase[i] = table[phase[i] + 32768], the table of 65536 entries.
void cyclic_in_place(std::int16_t *phase, const std::int16_t *table, std::uint64_t n);
void add_offset_in_place(std::int16_t *phase, std::int16_t offset, std::uint64_t n,
                         lane_path path = best_lane_path());
// One pass over the phase plane for the last three stages, which no dump separates: the gradient
// correction in place (skipped when map is null), the radial distance into radial, and the
// vertices (3n floats, millimetres) and vertices_mm (3n) from the ray factors (3n).
void gradient_radial_vertices(std::int16_t *phase, const std::int16_t *map, std::int16_t *radial, float range,
                              const float *ray_factors, float *vertices, std::int16_t *vertices_mm, std::uint64_t n,
                              lane_path path = best_lane_path());

} // namespace zuvo::depth::processor_rules

#endif // ZUVO_DEPTH_PROCESSOR_RULES_H
