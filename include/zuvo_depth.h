// Depth pipeline: fixed-point phase vocabulary, per-pixel kernels and the table builders.
#ifndef ZUVO_DEPTH_H
#define ZUVO_DEPTH_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "zuvo_export.h"

// A phase is a signed 16-bit value in units of 2*pi/32768; proper phases are 0..32767 and
// every sum is kept modulo one turn. Negative values carry no phase.
constexpr std::int32_t PHASE_UNITS_PER_TURN = 32768;
constexpr std::int16_t PHASE_MASK = 0x7FFF;

// Pixel codes written by i_and_q_to_phase_and_confidence.
constexpr std::int16_t PHASE_CODE_LOW_AMPLITUDE = -32767; // 0x8001
constexpr std::int16_t PHASE_CODE_SATURATED = -32766;     // 0x8002
constexpr std::int16_t PHASE_CODE_FLAGGED_INPUT = -32764; // 0x8004

// -32768..-32762 pass the cyclic-error and gradient corrections unchanged.
constexpr std::int16_t PHASE_RESERVED_LOWEST = -32768;
constexpr std::int16_t PHASE_RESERVED_HIGHEST = -32762;

// I/Q markers: raw_to_iq writes the saturation value; only a host writes the flag.
constexpr std::int16_t IQ_SATURATED = 32767;
constexpr std::int16_t IQ_FLAGGED_INPUT = 32765;

// Entries of the cyclic-error table: one per 16-bit value, entry 0 for -32768.
constexpr std::size_t CYCLIC_LUT_SIZE = 65536;
// Entries of each pc_to_iq table: one per proper phase.
constexpr std::size_t IQ_TABLE_SIZE = 32768;

// ---- Per-pixel kernels (n elements; every array belongs to the caller) ----

// Four tap frames of n pixels, each pixel two little-endian words A, B; bit 11 flags saturation.
ZUVO_EXPORT void raw_to_iq(const std::uint8_t *const frames[4], std::int16_t *i_out, std::int16_t *q_out,
                           std::uint64_t n);

// Angle of (x, y) in phase units by the polynomial arctangent; -32768 just below zero.
ZUVO_EXPORT std::int16_t atan2_tonc(std::int16_t y, std::int16_t x);

// Phase of (I, -Q) and the L1 confidence, with pixel codes for flagged, saturated and weak pixels.
ZUVO_EXPORT void i_and_q_to_phase_and_confidence(const std::int16_t *i_in, const std::int16_t *q_in,
                                                 std::int16_t *phase, std::int16_t *confidence,
                                                 std::int16_t threshold, std::uint64_t n);

// I and Q back from phase and amplitude through two tables of IQ_TABLE_SIZE entries.
ZUVO_EXPORT void pc_to_iq(const std::int16_t *phase, const std::int16_t *amplitude, float *i_out, float *q_out,
                          const float *i_table, const float *q_table, std::uint64_t n);

// output[i] = table[input[i] + 32768]; output may be input.
ZUVO_EXPORT void cyclic_error_correction(const std::int16_t *input, std::int16_t *output,
                                         const std::int16_t *table, std::uint64_t n);

// Adds offset modulo one turn to every non-negative value; output may be input.
ZUVO_EXPORT void add_phase_offset(const std::int16_t *input, std::int16_t *output, std::int16_t offset,
                                  std::uint64_t n);

// Adds the per-pixel map modulo one turn to every value above the reserved range; output may be input.
ZUVO_EXPORT void gradient_distortion_correction(const std::int16_t *input, const std::int16_t *map,
                                                std::int16_t *output, std::uint64_t n);

// Phase times ray factors into x, y, z planes (3n each); -32767..-32765 give (0, 0, -1..-3).
ZUVO_EXPORT void phase_to_planar_vertices_float(const std::int16_t *phase, const float *ray_factors,
                                                float *vertices, std::uint64_t n);

// ---- Cyclic-error tables (CYCLIC_LUT_SIZE entries, passed by entry 0; 24 coefficients) ----

// Measured phase for every true phase under twelve harmonics of cyclic error.
ZUVO_EXPORT void generate_direct_cyclic_error_12_harmonics_lut(std::int16_t *direct, const float *coefficients);

// True phase for every measured phase; direct and indirect must not overlap.
ZUVO_EXPORT void wrapping_monotonic_direct_to_indirect_lut(const std::int16_t *direct, std::int16_t *indirect);

// Linear fill of the values strictly between a and b of a table addressed by its entry for 0.
// The first argument is never read.
ZUVO_EXPORT void compute_slope_if_needed(const std::int16_t *unused, std::int16_t *centred, std::int32_t a,
                                         std::int32_t b);

// Reserved range to itself, every other entry into one turn.
ZUVO_EXPORT void guard_cyclic_error_lut(std::int16_t *table);

// Direct table, inversion and guard in one call: the table the per-frame correction reads.
ZUVO_EXPORT void generate_guarded_indirect_cyclic_error_12_harmonics_lut(std::int16_t *table,
                                                                         const float *coefficients);

// ---- Lens geometry (pixel p = row * width + column) ----

// Per-pixel phase offset of a degree-5 polynomial (21 coefficients) in normalised coordinates.
ZUVO_EXPORT void gradient_distortion_correction_map(const float *coefficients, std::int16_t *map,
                                                    std::uint64_t width, std::uint64_t height);

// Undistorted normalised point (x, y) of every pixel, 2n floats. Intrinsics: [2] fx, [3] fy,
// [4] cx, [5] cy, [6..8] k1..k3, [9] p1, [10] p2; [0] and [1] are not read.
ZUVO_EXPORT void radial_to_cartesian_projection_estimate(float *undistorted, const std::array<float, 11> &intrinsics,
                                                         std::uint64_t width, std::uint64_t height);

// Ray factors x*s, y*s, s in three planes of n, s = range / (32768 * |(x, y, 1)|).
ZUVO_EXPORT void radial_to_cartesian_vector_field_float(const float *undistorted, float *ray_factors, float range,
                                                        std::uint64_t n);

#endif // ZUVO_DEPTH_H
