// The phase kernel's and the gradient correction's rules, for one pixel and for a register of pixels.
#ifndef ZUVO_DEPTH_PHASE_RULE_H
#define ZUVO_DEPTH_PHASE_RULE_H

#include <cstdint>

#include "arctangent.h"
#include "simd/lanes.h"
#include "zuvo_depth.h"

namespace zuvo::depth {
inline namespace ZUVO_LANE_TARGET {

using namespace zuvo::simd;

inline bool overlaps(const void *a, const void *b, std::uint64_t bytes)
{
    const auto pa = reinterpret_cast<std::uintptr_t>(a);
    const auto pb = reinterpret_cast<std::uintptr_t>(b);
    return pa < pb + bytes && pb < pa + bytes;
}

// Lanes read a block before writing it, which equals the element-wise order only when the output
// is the input itself or lies apart from it.
inline bool lanes_keep_order(const void *input, const void *output, std::uint64_t bytes)
{
    return input == output || !overlaps(input, output, bytes);
}

// Written in place of its inputs, the phase kernel must see each input before its outputs land.
inline bool phase_lanes_keep_order(const std::int16_t *i_in, const std::int16_t *q_in, const std::int16_t *phase,
                                   const std::int16_t *confidence, std::uint64_t n)
{
    const std::uint64_t bytes = n * sizeof(std::int16_t);
    return lanes_keep_order(i_in, phase, bytes) && lanes_keep_order(i_in, confidence, bytes) &&
           lanes_keep_order(q_in, phase, bytes) && lanes_keep_order(q_in, confidence, bytes) &&
           !overlaps(phase, confidence, bytes);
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

// Whole registers of pixels from k on; returns the first pixel left over.
template <class S, class U, class F>
inline std::uint64_t phase_and_confidence_blocks(const std::int16_t *i_in, const std::int16_t *q_in,
                                                 std::int16_t *phase, std::int16_t *confidence,
                                                 std::int16_t threshold, std::uint64_t k, std::uint64_t n)
{
    constexpr std::uint64_t kBlock = sizeof(S) / sizeof(std::int16_t);
    const S limit = S{} + threshold;
    for (; k + kBlock <= n; k += kBlock) {
        S p, c;
        phase_and_confidence_lanes<S, U, F>(load<S>(i_in + k), load<S>(q_in + k), limit, p, c);
        store(phase + k, p);
        store(confidence + k, c);
    }
    return k;
}
#endif

// Phases k..n-1 one at a time: the reserved range kept, every other value shifted by its map entry.
inline void gradient_correction_tail(const std::int16_t *input, const std::int16_t *map, std::int16_t *output,
                                     std::uint64_t k, std::uint64_t n)
{
    for (; k < n; ++k) {
        const std::int16_t v = input[k];
        output[k] = v <= PHASE_RESERVED_HIGHEST ? v : static_cast<std::int16_t>((v + map[k]) & PHASE_MASK);
    }
}

inline bool gradient_lanes_keep_order(const std::int16_t *input, const std::int16_t *map, const std::int16_t *output,
                                      std::uint64_t n)
{
    const std::uint64_t bytes = n * sizeof(std::int16_t);
    return lanes_keep_order(input, output, bytes) && lanes_keep_order(map, output, bytes);
}

#if ZUVO_LANES
// Registers U of unsigned 16-bit lanes from k on; returns the first phase left over. Both loads
// first, then a select: no branch on the phase. Unsigned sums wrap by definition.
template <class U>
inline std::uint64_t gradient_correction_blocks(const std::int16_t *input, const std::int16_t *map,
                                                std::int16_t *output, std::uint64_t k, std::uint64_t n)
{
    typedef decltype(U{} < U{}) S;
    constexpr std::uint64_t kBlock = sizeof(U) / sizeof(std::uint16_t);
    for (; k + kBlock <= n; k += kBlock) {
        const U v = load<U>(input + k);
        const U shifted = (v + load<U>(map + k)) & PHASE_MASK;
        const U keep = reinterpret_cast<U>(reinterpret_cast<S>(v) <= PHASE_RESERVED_HIGHEST);
        store(output + k, (v & keep) | (shifted & ~keep));
    }
    return k;
}
#endif

} // namespace ZUVO_LANE_TARGET
} // namespace zuvo::depth

#endif // ZUVO_DEPTH_PHASE_RULE_H
