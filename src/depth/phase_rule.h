// The per-pixel rules of the phase kernels: each scalar rule, beneath it the same rule on lanes,
// and the entry that runs it on a path's registers (widest first) and then one pixel at a time.
#ifndef ZUVO_DEPTH_PHASE_RULE_H
#define ZUVO_DEPTH_PHASE_RULE_H

#include <cstdint>

#include "depth/arctangent.h"
#include "simd/lanes.h"
#include "zuvo_depth.h"

namespace zuvo::depth {
inline namespace ZUVO_LANE_TARGET {

using namespace zuvo::simd;

// ---- Phase and confidence ----

// Written in place of its inputs, the phase kernel must see each input before its outputs land.
inline bool phase_lanes_keep_order(const std::int16_t *i_in, const std::int16_t *q_in, const std::int16_t *phase,
                                   const std::int16_t *confidence, std::uint64_t n)
{
    const std::uint64_t bytes = n * sizeof(std::int16_t);
    return lanes_keep_order(i_in, phase, bytes) && lanes_keep_order(i_in, confidence, bytes) &&
           lanes_keep_order(q_in, phase, bytes) && lanes_keep_order(q_in, confidence, bytes) &&
           !overlaps(phase, bytes, confidence, bytes);
}

// The phase rule of one pixel.
inline void phase_and_confidence(std::int32_t i, std::int32_t q, std::int32_t threshold, std::int32_t &phase,
                                 std::int32_t &confidence)
{
    const bool flagged = i == IQ_FLAGGED_INPUT || q == IQ_FLAGGED_INPUT;
    const bool saturated = i == IQ_SATURATED || q == IQ_SATURATED;
    const std::int32_t sum = magnitude(i) + magnitude(q);
    const std::int32_t c = sum < 32767 ? sum : 32767;
    // atan2 measures (I, Q); the sensor's phase runs the other way round.
    const std::int32_t measured = (-atan2_units<std::int32_t, std::int32_t, float>(q, i)) & PHASE_MASK;
    phase = flagged ? PHASE_CODE_FLAGGED_INPUT
            : saturated ? PHASE_CODE_SATURATED
            : c < threshold ? PHASE_CODE_LOW_AMPLITUDE
                            : measured;
    confidence = flagged || saturated ? 0 : c;
}

// Pixels k..n-1 one at a time.
inline void phase_and_confidence_tail(const std::int16_t *i_in, const std::int16_t *q_in, std::int16_t *phase,
                                      std::int16_t *confidence, std::int16_t threshold, std::uint64_t k,
                                      std::uint64_t n)
{
    for (; k < n; ++k) {
        std::int32_t p, c;
        phase_and_confidence(i_in[k], q_in[k], threshold, p, c);
        phase[k] = static_cast<std::int16_t>(p);
        confidence[k] = static_cast<std::int16_t>(c);
    }
}

#if ZUVO_LANES
// The same rule on a register S of 16-bit lanes (U unsigned, F their floats); the magnitudes'
// sum wraps only when both are 32768, and is clamped then as above 32767.
template <class S, class U, class F>
inline void phase_and_confidence_lanes(S i, S q, S threshold, S &phase, S &confidence)
{
    const S flagged = (i == IQ_FLAGGED_INPUT) | (q == IQ_FLAGGED_INPUT);
    const S saturated = (i == IQ_SATURATED) | (q == IQ_SATURATED);
    const U ai = magnitude_of(i);
    const U aq = magnitude_of(q);
    const U sum = ai + aq;
    const S over = (reinterpret_cast<S>(sum) < 0) | ((ai == 0x8000) & (aq == 0x8000));
    const S c = pick(over, S{} + 32767, reinterpret_cast<S>(sum));
    const U angle = reinterpret_cast<U>(atan2_units<S, U, F>(q, i));
    const S measured = reinterpret_cast<S>((U{} - angle) & PHASE_MASK);
    phase = pick(c < threshold, S{} + PHASE_CODE_LOW_AMPLITUDE, measured);
    phase = pick(saturated, S{} + PHASE_CODE_SATURATED, phase);
    phase = pick(flagged, S{} + PHASE_CODE_FLAGGED_INPUT, phase);
    confidence = pick(flagged | saturated, S{}, c);
}

// Whole registers of W from pixel k on; returns the first pixel left over.
template <class W>
inline std::uint64_t phase_and_confidence_blocks(const std::int16_t *i_in, const std::int16_t *q_in,
                                                 std::int16_t *phase, std::int16_t *confidence,
                                                 std::int16_t threshold, std::uint64_t k, std::uint64_t n)
{
    typedef typename W::i16 S;
    constexpr std::uint64_t kBlock = sizeof(S) / sizeof(std::int16_t);
    const S limit = S{} + threshold;
    for (; k + kBlock <= n; k += kBlock) {
        S p, c;
        phase_and_confidence_lanes<S, typename W::u16, typename W::f32_of_i16>(load<S>(i_in + k), load<S>(q_in + k),
                                                                               limit, p, c);
        store(phase + k, p);
        store(confidence + k, c);
    }
    return k;
}
#endif

template <class... W>
void phase_and_confidence_entry(const std::int16_t *i_in, const std::int16_t *q_in, std::int16_t *phase,
                                std::int16_t *confidence, std::int16_t threshold, std::uint64_t n)
{
    std::uint64_t k = 0;
#if ZUVO_LANES
    if (sizeof...(W) > 0 && phase_lanes_keep_order(i_in, q_in, phase, confidence, n))
        ((k = phase_and_confidence_blocks<W>(i_in, q_in, phase, confidence, threshold, k, n)), ...);
#endif
    phase_and_confidence_tail(i_in, q_in, phase, confidence, threshold, k, n);
}

// ---- Phase offset: every negative value kept, every other one shifted modulo one turn ----

inline std::int16_t offset_phase(std::int16_t v, std::int16_t offset)
{
    return v < 0 ? v : static_cast<std::int16_t>((v + offset) & PHASE_MASK);
}

#if ZUVO_LANES
// Registers of W from k on; unsigned lanes, so that the sum wraps by definition.
template <class W>
inline std::uint64_t phase_offset_blocks(const std::int16_t *input, std::int16_t *output, std::int16_t offset,
                                         std::uint64_t k, std::uint64_t n)
{
    typedef typename W::u16 U;
    constexpr std::uint64_t kBlock = sizeof(U) / sizeof(std::uint16_t);
    const std::uint16_t add = static_cast<std::uint16_t>(offset);
    for (; k + kBlock <= n; k += kBlock) {
        const U v = load<U>(input + k);
        const U negative = -(v >> 15);
        const U shifted = (v + add) & PHASE_MASK;
        store(output + k, (v & negative) | (shifted & ~negative));
    }
    return k;
}
#endif

// add_phase_offset: lanes only where the output lies apart from the input, so an in-place call
// goes one value at a time.
template <class... W>
void add_phase_offset_entry(const std::int16_t *input, std::int16_t *output, std::int16_t offset, std::uint64_t n)
{
    std::uint64_t k = 0;
#if ZUVO_LANES
    const std::uint64_t bytes = n * sizeof(std::int16_t);
    if (sizeof...(W) > 0 && !overlaps(input, bytes, output, bytes))
        ((k = phase_offset_blocks<W>(input, output, offset, k, n)), ...);
#endif
    for (; k < n; ++k)
        output[k] = offset_phase(input[k], offset);
}

// The processor's temperature stage: the same rule in place.
template <class... W>
void offset_in_place_entry(std::int16_t *phase, std::int16_t offset, std::uint64_t n)
{
    std::uint64_t k = 0;
#if ZUVO_LANES
    ((k = phase_offset_blocks<W>(phase, phase, offset, k, n)), ...);
#endif
    for (; k < n; ++k)
        phase[k] = offset_phase(phase[k], offset);
}

// ---- Gradient correction: the reserved range kept, every other value shifted by its map entry ----

inline std::int16_t gradient_phase(std::int16_t v, std::int16_t map)
{
    return v <= PHASE_RESERVED_HIGHEST ? v : static_cast<std::int16_t>((v + map) & PHASE_MASK);
}

inline bool gradient_lanes_keep_order(const std::int16_t *input, const std::int16_t *map, const std::int16_t *output,
                                      std::uint64_t n)
{
    const std::uint64_t bytes = n * sizeof(std::int16_t);
    return lanes_keep_order(input, output, bytes) && lanes_keep_order(map, output, bytes);
}

#if ZUVO_LANES
// Unsigned 16-bit lanes: both loads first, then a select, no branch on the phase; the sum wraps
// by definition.
template <class U>
inline U gradient_phase_lanes(U v, U map)
{
    typedef decltype(U{} < U{}) S;
    const U shifted = (v + map) & PHASE_MASK;
    const U keep = reinterpret_cast<U>(reinterpret_cast<S>(v) <= PHASE_RESERVED_HIGHEST);
    return (v & keep) | (shifted & ~keep);
}

template <class W>
inline std::uint64_t gradient_correction_blocks(const std::int16_t *input, const std::int16_t *map,
                                                std::int16_t *output, std::uint64_t k, std::uint64_t n)
{
    typedef typename W::u16 U;
    constexpr std::uint64_t kBlock = sizeof(U) / sizeof(std::uint16_t);
    for (; k + kBlock <= n; k += kBlock)
        store(output + k, gradient_phase_lanes(load<U>(input + k), load<U>(map + k)));
    return k;
}
#endif

template <class... W>
void gradient_correction_entry(const std::int16_t *input, const std::int16_t *map, std::int16_t *output,
                               std::uint64_t n)
{
    std::uint64_t k = 0;
#if ZUVO_LANES
    if (sizeof...(W) > 0 && gradient_lanes_keep_order(input, map, output, n))
        ((k = gradient_correction_blocks<W>(input, map, output, k, n)), ...);
#endif
    for (; k < n; ++k)
        output[k] = gradient_phase(input[k], map[k]);
}

// ---- Vertices: the phase times its ray factors, the three vertex codes as (0, 0, -1..-3) ----

constexpr std::int16_t kVertexCodeLowest = -32767;
constexpr std::int16_t kVertexCodeHighest = -32765;

// v is one 32-bit value or 32-bit lanes; F one float or float lanes of as many.
template <class I, class F>
inline void planar_vertex(I v, F rx, F ry, F rz, F &x, F &y, F &z)
{
    const auto code = (v >= kVertexCodeLowest) & (v <= kVertexCodeHighest);
    const F f = to_f32(v);
    x = pick(code, F{}, rx * f);
    y = pick(code, F{}, ry * f);
    z = pick(code, to_f32(-32768 - v), rz * f);
}

#if ZUVO_LANES
// One register of W's 16-bit lanes at a time from k on, its floats in two registers.
template <class W>
inline std::uint64_t planar_vertices_blocks(const std::int16_t *phase, const float *rays, float *vertices,
                                            std::uint64_t k, std::uint64_t n)
{
    typedef typename W::i16 S;
    typedef typename W::f32 F;
    constexpr std::uint64_t kBlock = sizeof(S) / sizeof(std::int16_t);
    constexpr std::uint64_t kHalf = kBlock / 2;
    for (; k + kBlock <= n; k += kBlock) {
        const auto v = widen(load<S>(phase + k));
        const decltype(v.low) halves[2] = {v.low, v.high};
        for (int h = 0; h < 2; ++h) {
            const std::uint64_t at = k + kHalf * h;
            F x, y, z;
            planar_vertex(halves[h], load<F>(rays + at), load<F>(rays + n + at), load<F>(rays + 2 * n + at), x, y, z);
            store(vertices + at, x);
            store(vertices + n + at, y);
            store(vertices + 2 * n + at, z);
        }
    }
    return k;
}
#endif

template <class... W>
void planar_vertices_entry(const std::int16_t *phase, const float *rays, float *vertices, std::uint64_t n)
{
    std::uint64_t k = 0;
#if ZUVO_LANES
    const std::uint64_t planes = 3 * n * sizeof(float);
    if (sizeof...(W) > 0 && !overlaps(vertices, planes, rays, planes) && !overlaps(vertices, planes, phase, planes))
        ((k = planar_vertices_blocks<W>(phase, rays, vertices, k, n)), ...);
#endif
    for (; k < n; ++k)
        planar_vertex<std::int32_t, float>(phase[k], rays[k], rays[n + k], rays[2 * n + k], vertices[k],
                                           vertices[n + k], vertices[2 * n + k]);
}

} // namespace ZUVO_LANE_TARGET
} // namespace zuvo::depth

#endif // ZUVO_DEPTH_PHASE_RULE_H
