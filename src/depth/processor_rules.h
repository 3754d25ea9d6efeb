// Per-pixel rules of the processor's frame stages: the scalar rule of each stage, beneath it the
// same rule on lanes, and the whole-plane pass that the lane table holds for every path.
#ifndef ZUVO_DEPTH_PROCESSOR_RULES_H
#define ZUVO_DEPTH_PROCESSOR_RULES_H

#include <cstdint>

#include "depth/phase_arith.h"
#include "depth/phase_rule.h"
#include "simd/lanes.h"

namespace zuvo::depth {
inline namespace ZUVO_LANE_TARGET {
namespace processor_rules {

using namespace zuvo::simd;

constexpr float kMetresToMillimetres = 1000.0f;
constexpr float kPhaseUnitFraction = 0x1p-15f; // one phase unit as a fraction of a turn
constexpr float kCodeBase = 32000.0f;          // a negative z leaves as 32000 - z
constexpr std::int16_t kLowestRadial = -32765; // below it the radial plane keeps its value

// ---- Input conversion: radians in -2pi..2pi to phase units; other inputs keep the low 16 bits ----

// Before the conversion to an integer; F one value or lanes.
template <class F>
inline F input_units(F p)
{
    p = pick(p < 0.0f, p + kTwoPi, p);
    return (p / kTwoPi) * 32768.0f;
}

inline std::int16_t input_phase(float p)
{
    return low16(saturate_to_i32(input_units(p)));
}

#if ZUVO_LANES
// Two float registers of W into one register of 16-bit lanes at a time from k on.
template <class W>
inline std::uint64_t convert_input_blocks(const std::uint8_t *input, std::int16_t *phase, std::uint64_t k,
                                          std::uint64_t n)
{
    typedef typename W::f32 F;
    typedef typename W::i32 I;
    constexpr std::uint64_t kBlock = sizeof(typename W::i16) / sizeof(std::int16_t);
    constexpr std::uint64_t kHalf = kBlock / 2;
    for (; k + kBlock <= n; k += kBlock) {
        const I low = low16_of_saturated(input_units(load<F>(input + 4 * k)));
        const I high = low16_of_saturated(input_units(load<F>(input + 4 * (k + kHalf))));
        store(phase + k, narrow_low16(register_pair<I>{low, high}));
    }
    return k;
}
#endif

// input: n floats at any alignment.
template <class... W>
void convert_input_entry(const void *input, std::int16_t *phase, std::uint64_t n)
{
    const auto *bytes = static_cast<const std::uint8_t *>(input);
    std::uint64_t k = 0;
#if ZUVO_LANES
    ((k = convert_input_blocks<W>(bytes, phase, k, n)), ...);
#endif
    for (; k < n; ++k)
        phase[k] = input_phase(load<float>(bytes + 4 * k));
}

// ---- Cyclic stage: phase[i] = table[phase[i] + 32768], the table of 65536 entries ----

inline void cyclic_in_place(std::int16_t *phase, const std::int16_t *table, std::uint64_t n)
{
    const std::int16_t *centred = table + 32768;
    std::uint64_t i = 0;
    // Eight values in and out at once leaves the loads to the table alone per pixel.
    for (; i + 8 <= n; i += 8) {
        std::int16_t v[8];
        std::memcpy(v, phase + i, sizeof v);
        for (int k = 0; k < 8; ++k)
            v[k] = centred[v[k]];
        std::memcpy(phase + i, v, sizeof v);
    }
    for (; i < n; ++i)
        phase[i] = centred[phase[i]];
}

// ---- Temperature stage: the kernels' phase offset in place (offset_in_place_entry) ----

inline std::int32_t temperature_offset(float reference, float slope, float temperature)
{
    return saturate_to_i32((slope * (reference - temperature)) * kPhasePerRadian);
}

// ---- Radial distance and the vertices in millimetres ----

inline float radial_scale(float range)
{
    return (range * kMetresToMillimetres) * kPhaseUnitFraction;
}

// Before the conversion to an integer; F one value or lanes.
template <class F>
inline F radial_units(F v, float scale)
{
    return scale * v + 0.5f;
}

inline std::int16_t radial_value(std::int16_t v, float scale, std::int16_t previous)
{
    if (v < kLowestRadial)
        return previous;
    return low16(saturate_to_i32(radial_units(static_cast<float>(v), scale)));
}

// A vertex in metres to millimetres, the z codes (and any negative z) as 32000 - z.
template <class F>
inline void to_millimetres(F &x, F &y, F &z)
{
    x = x * kMetresToMillimetres;
    y = y * kMetresToMillimetres;
    z = pick(z >= 0.0f, z * kMetresToMillimetres, kCodeBase - z);
}

struct vertex_mm {
    float x, y, z;                 // millimetres, the z codes as 32000 - z
    std::int16_t x_mm, y_mm, z_mm; // the same, biased by 0.5 and truncated to 16 bits
};

inline vertex_mm vertex_in_millimetres(std::int16_t v, float rx, float ry, float rz)
{
    float x, y, z;
    planar_vertex<std::int32_t, float>(v, rx, ry, rz, x, y, z);
    to_millimetres(x, y, z);
    return {
        x, y, z, low16(saturate_to_i32(x + 0.5f)), low16(saturate_to_i32(y + 0.5f)), low16(saturate_to_i32(z + 0.5f))};
}

// The planes of the last three stages, which no dump separates and one pass serves.
struct projection {
    std::int16_t *phase;
    const std::int16_t *map; // null: no gradient stage
    std::int16_t *radial;
    float scale;
    const float *rx, *ry, *rz;
    float *x, *y, *z;
    std::int16_t *x_mm, *y_mm, *z_mm;
};

#if ZUVO_LANES
// One register of W's 16-bit lanes at a time from k on: the gradient correction in place, the
// radial distance (kept below kLowestRadial) and the vertex, its floats in two registers.
template <bool kWithMap, class W>
inline std::uint64_t project_blocks(const projection &p, std::uint64_t k, std::uint64_t n)
{
    typedef typename W::i16 S;
    typedef typename W::u16 U;
    typedef typename W::i32 I;
    typedef typename W::f32 F;
    constexpr std::uint64_t kBlock = sizeof(S) / sizeof(std::int16_t);
    constexpr std::uint64_t kHalf = kBlock / 2;
    for (; k + kBlock <= n; k += kBlock) {
        S v = load<S>(p.phase + k);
        if (kWithMap) {
            v = reinterpret_cast<S>(gradient_phase_lanes(reinterpret_cast<U>(v), load<U>(p.map + k)));
            store(p.phase + k, v);
        }
        const register_pair<I> wide = widen(v);
        const I halves[2] = {wide.low, wide.high};
        I distance[2], x_mm[2], y_mm[2], z_mm[2];
        for (int h = 0; h < 2; ++h) {
            const std::uint64_t at = k + kHalf * h;
            distance[h] = low16_of_saturated(radial_units(to_f32(halves[h]), p.scale));
            F x, y, z;
            planar_vertex(halves[h], load<F>(p.rx + at), load<F>(p.ry + at), load<F>(p.rz + at), x, y, z);
            to_millimetres(x, y, z);
            store(p.x + at, x);
            store(p.y + at, y);
            store(p.z + at, z);
            x_mm[h] = low16_of_saturated(x + 0.5f);
            y_mm[h] = low16_of_saturated(y + 0.5f);
            z_mm[h] = low16_of_saturated(z + 0.5f);
        }
        const S keep = v < kLowestRadial;
        const S radial = narrow_low16(register_pair<I>{distance[0], distance[1]});
        store(p.radial + k, pick(keep, load<S>(p.radial + k), radial));
        store(p.x_mm + k, narrow_low16(register_pair<I>{x_mm[0], x_mm[1]}));
        store(p.y_mm + k, narrow_low16(register_pair<I>{y_mm[0], y_mm[1]}));
        store(p.z_mm + k, narrow_low16(register_pair<I>{z_mm[0], z_mm[1]}));
    }
    return k;
}
#endif

template <bool kWithMap, class... W>
void project(const projection &p, std::uint64_t n)
{
    std::uint64_t k = 0;
#if ZUVO_LANES
    ((k = project_blocks<kWithMap, W>(p, k, n)), ...);
#endif
    for (; k < n; ++k) {
        const std::int16_t v = kWithMap ? gradient_phase(p.phase[k], p.map[k]) : p.phase[k];
        p.phase[k] = v;
        p.radial[k] = radial_value(v, p.scale, p.radial[k]);
        const vertex_mm m = vertex_in_millimetres(v, p.rx[k], p.ry[k], p.rz[k]);
        p.x[k] = m.x;
        p.y[k] = m.y;
        p.z[k] = m.z;
        p.x_mm[k] = m.x_mm;
        p.y_mm[k] = m.y_mm;
        p.z_mm[k] = m.z_mm;
    }
}

// The gradient correction in place (skipped when map is null), the radial distance into radial,
// and the vertices (3n floats, millimetres) and vertices_mm (3n) from the ray factors (3n).
template <class... W>
void gradient_radial_vertices_entry(std::int16_t *phase, const std::int16_t *map, std::int16_t *radial, float range,
                                    const float *ray_factors, float *vertices, std::int16_t *vertices_mm,
                                    std::uint64_t n)
{
    const projection p{phase,        map,      radial,          radial_scale(range), ray_factors, ray_factors + n,
                       ray_factors + 2 * n, vertices, vertices + n, vertices + 2 * n,     vertices_mm, vertices_mm + n,
                       vertices_mm + 2 * n};
    if (map != nullptr)
        project<true, W...>(p, n);
    else
        project<false, W...>(p, n);
}

} // namespace processor_rules
} // namespace ZUVO_LANE_TARGET
} // namespace zuvo::depth

#endif // ZUVO_DEPTH_PROCESSOR_RULES_H
