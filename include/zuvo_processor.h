// Depth pipeline processor: host records, result views and the single-frequency processor.
#ifndef ZUVO_PROCESSOR_H
#define ZUVO_PROCESSOR_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "zuvo_export.h"

// ---- Records the host passes (shared by layout; the library reads only the named fields) ----

struct configuration_data {
    std::int32_t width;
    std::int32_t height;
    std::uint8_t host_reserved[16]; // the host's own fields; never read
    float unambiguous_range;        // metres of one full phase turn (32768 units)
};
static_assert(offsetof(configuration_data, width) == 0, "configuration_data layout");
static_assert(offsetof(configuration_data, height) == 4, "configuration_data layout");
static_assert(offsetof(configuration_data, unambiguous_range) == 24, "configuration_data layout");
static_assert(sizeof(configuration_data) == 28, "configuration_data layout");

struct calibration_data {
    std::vector<std::vector<float>> cyclic_coefficients;   // set 0: 12 harmonic pairs (24 values)
    std::vector<std::vector<float>> gradient_coefficients; // set 0: degree-5 polynomial (21 values)
    std::vector<float> temperature_model;                  // empty, or [0] reference, [1] slope (rad/unit)
};
static_assert(offsetof(calibration_data, cyclic_coefficients) == 0, "calibration_data layout");
static_assert(offsetof(calibration_data, gradient_coefficients) == 24, "calibration_data layout");
static_assert(offsetof(calibration_data, temperature_model) == 48, "calibration_data layout");
static_assert(sizeof(calibration_data) == 72, "calibration_data layout");

namespace meta {

struct noxa_meta_data {
    std::uint8_t host_reserved[20]; // the host's own fields; never read
    float temperature;              // sensor temperature of the frame
};
static_assert(offsetof(noxa_meta_data, temperature) == 20, "noxa_meta_data layout");
static_assert(sizeof(noxa_meta_data) == 24, "noxa_meta_data layout");

} // namespace meta

struct core_error_details_t {
    std::int32_t code;
    const char *message;
};
static_assert(offsetof(core_error_details_t, code) == 0, "core_error_details_t layout");
static_assert(offsetof(core_error_details_t, message) == 8, "core_error_details_t layout");
static_assert(sizeof(core_error_details_t) == 16, "core_error_details_t layout");

// ---- Views the processor hands out; every configure replaces them ----

struct plane_span {
    std::int16_t *data;
    std::uint64_t size;
};
static_assert(offsetof(plane_span, data) == 0 && offsetof(plane_span, size) == 8, "plane_span layout");
static_assert(sizeof(plane_span) == 16, "plane_span layout");

struct output_views {
    plane_span plane2;
    plane_span z_mm;
    plane_span x_mm;
    plane_span y_mm;
    float *z_float;
    float *x_float;
    float *y_float;
    bool valid;
};
static_assert(offsetof(output_views, plane2) == 0, "output_views layout");
static_assert(offsetof(output_views, z_mm) == 16, "output_views layout");
static_assert(offsetof(output_views, x_mm) == 32, "output_views layout");
static_assert(offsetof(output_views, y_mm) == 48, "output_views layout");
static_assert(offsetof(output_views, z_float) == 64, "output_views layout");
static_assert(offsetof(output_views, x_float) == 72, "output_views layout");
static_assert(offsetof(output_views, y_float) == 80, "output_views layout");
static_assert(offsetof(output_views, valid) == 88, "output_views layout");
static_assert(sizeof(output_views) == 96, "output_views layout");

struct work_views {
    plane_span phase;
    plane_span plane0;
    plane_span plane1;
    plane_span radial_mm;
    plane_span spare;
};
static_assert(offsetof(work_views, phase) == 0, "work_views layout");
static_assert(offsetof(work_views, plane0) == 16, "work_views layout");
static_assert(offsetof(work_views, plane1) == 32, "work_views layout");
static_assert(offsetof(work_views, radial_mm) == 48, "work_views layout");
static_assert(offsetof(work_views, spare) == 64, "work_views layout");
static_assert(sizeof(work_views) == 80, "work_views layout");

// ---- Processor classes ----

// Both classes are exported whole: a host's dynamic_cast, typeid and sanitizer checks need their
// type information. Virtual slots in order: complete destructor, deleting destructor,
// configure, process.
class ZUVO_EXPORT processor {
public:
    virtual ~processor();
    virtual bool configure(const configuration_data &configuration, const calibration_data &calibration,
                           const std::array<float, 11> &intrinsics, core_error_details_t *error) = 0;
    virtual bool process(const configuration_data &configuration, const calibration_data &calibration,
                         const std::uint8_t *phase_image, const meta::noxa_meta_data &metadata,
                         core_error_details_t *error) = 0;

    // Declared in this order so that work is released before outputs.
    std::unique_ptr<output_views> outputs;
    std::unique_ptr<work_views> work;
};

// One modulation frequency: phase image in radians to corrected phase, radial distance and
// x/y/z in millimetres. The host may allocate the object, so the members are its layout.
class ZUVO_EXPORT single_frequency_processor : public processor {
public:
    single_frequency_processor();
    ~single_frequency_processor() override;

    // Sizes every buffer for width x height and builds the per-pixel and cyclic tables. Returns
    // true; false only for a negative width or height, which leaves the object as it was.
    // Throws std::bad_alloc when memory runs out part-way or the pixel count is beyond any
    // memory; the object is then as constructed (no views, every buffer empty, the sin and cos
    // tables zero) and process answers "processor not configured" until a configure succeeds.
    bool configure(const configuration_data &configuration, const calibration_data &calibration,
                   const std::array<float, 11> &intrinsics, core_error_details_t *error) override;

    // One frame of n = width x height floats (any alignment). Returns true; a call that cannot be
    // served (not configured, another pixel count, no image) does nothing and reports code -1.
    bool process(const configuration_data &configuration, const calibration_data &calibration,
                 const std::uint8_t *phase_image, const meta::noxa_meta_data &metadata,
                 core_error_details_t *error) override;

    // I and Q of n pixels from four tap frames of n x s bytes each, frame k at block index[k].
    bool compute_iq(const configuration_data &configuration, const std::uint8_t *raw, std::int16_t *i_out,
                    std::int16_t *q_out, std::uint64_t n, std::uint64_t s, const std::uint64_t *index);

    std::vector<std::int16_t> planes; // seven planes of n: plane k at k * n
    std::int16_t *plane0 = nullptr;
    std::int16_t *plane1 = nullptr;
    std::int16_t *phase_plane = nullptr;  // plane 3
    std::int16_t *radial_plane = nullptr; // plane 4, millimetres
    std::int16_t *plane2 = nullptr;
    std::int16_t *plane5 = nullptr;
    std::int16_t *plane6 = nullptr;
    std::vector<std::int16_t> vertices_mm; // x, y, z planes of n
    std::vector<float> vertices;           // x, y, z planes of n, millimetres after process
    std::vector<float> scratch0;
    std::vector<float> scratch1;
    std::vector<float> sin_table; // 32768 entries, normalised so that |sin| + |cos| = 1
    std::vector<float> cos_table;
    std::vector<float> ray_factors;         // x, y, z planes of n
    std::vector<std::int16_t> cyclic_lut;   // 65536 entries, entry 0 for -32768
    std::vector<std::int16_t> gradient_map; // n per-pixel phase offsets
};

#endif // ZUVO_PROCESSOR_H
