// The single-frequency processor: configuration tables, and per frame the phase corrections,
// radial distance and vertices in millimetres, with the debug files of every stage.
#include "zuvo_processor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "depth/lane_dispatch.h"
#include "depth/phase_arith.h"
#include "depth/processor_frame.h"
#include "depth/processor_rules.h"
#include "simd/lanes.h"
#include "zuvo_depth.h"
#include "zuvo_dump.h"

// The host may allocate the object itself, so the member layout is pinned too.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(processor, outputs) == 8, "processor layout");
static_assert(offsetof(processor, work) == 16, "processor layout");
static_assert(sizeof(processor) == 24, "processor layout");
static_assert(offsetof(single_frequency_processor, planes) == 24, "processor layout");
static_assert(offsetof(single_frequency_processor, plane0) == 48, "processor layout");
static_assert(offsetof(single_frequency_processor, plane1) == 56, "processor layout");
// Member order is not plane order: phase_plane and radial_plane come before plane2 here, while in
// the storage they are slices 3 and 4, behind it.
static_assert(offsetof(single_frequency_processor, phase_plane) == 64, "processor layout");
static_assert(offsetof(single_frequency_processor, radial_plane) == 72, "processor layout");
static_assert(offsetof(single_frequency_processor, plane2) == 80, "processor layout");
static_assert(offsetof(single_frequency_processor, plane5) == 88, "processor layout");
static_assert(offsetof(single_frequency_processor, plane6) == 96, "processor layout");
static_assert(offsetof(single_frequency_processor, vertices_mm) == 104, "processor layout");
static_assert(offsetof(single_frequency_processor, vertices) == 128, "processor layout");
static_assert(offsetof(single_frequency_processor, scratch0) == 152, "processor layout");
static_assert(offsetof(single_frequency_processor, scratch1) == 176, "processor layout");
static_assert(offsetof(single_frequency_processor, sin_table) == 200, "processor layout");
static_assert(offsetof(single_frequency_processor, cos_table) == 224, "processor layout");
static_assert(offsetof(single_frequency_processor, ray_factors) == 248, "processor layout");
static_assert(offsetof(single_frequency_processor, cyclic_lut) == 272, "processor layout");
static_assert(offsetof(single_frequency_processor, gradient_map) == 296, "processor layout");
static_assert(sizeof(single_frequency_processor) == 320, "processor layout");
#pragma GCC diagnostic pop

namespace {

namespace rules = zuvo::depth::processor_rules;

constexpr std::size_t kCyclicCoefficients = 24;
constexpr std::size_t kGradientCoefficients = 21;
// configure cuts the storage into this many slices of n values, and process_frame divides by it to
// get n back, so a plane added there must be counted here.
constexpr int kPlanes = 7;
constexpr float kTrigStep = zuvo::depth::kRadianPerPhase;

// Far beyond any memory, and small enough that no size below overflows or exceeds max_size().
constexpr std::uint64_t kMaxPixels = static_cast<std::uint64_t>(PTRDIFF_MAX) / 64;

const char kMessageSuccess[] = "success";
const char kMessageNotConfigured[] = "processor not configured";
const char kMessageOtherSize[] = "pixel count differs from the configured one";
const char kMessageNoImage[] = "no phase image";
const char kMessageNegativeSize[] = "negative width or height";

// A file that cannot be written is skipped; a length beyond the dump's range is too.
void dump(const char *name, const void *data, std::uint64_t bytes)
{
    // The cast below would cut a longer length to its low 32 bits.
    if (bytes > UINT_MAX)
        return;
    saveBuffToFile(name, static_cast<const unsigned char *>(data), static_cast<unsigned int>(bytes));
}

void report(core_error_details_t *error, std::int32_t code, const char *message)
{
    if (error != nullptr) {
        error->code = code;
        error->message = message;
    }
}

// Set 0 of a coefficient sequence, its missing values counted as zero.
template <std::size_t N> std::array<float, N> first_set(const std::vector<std::vector<float>> &sets)
{
    std::array<float, N> values{};
    if (!sets.empty()) {
        // Sets after the front one are ignored. With N = 24, a set of 10 values leaves 14 zeros
        // behind it, and one of 30 loses its last 6.
        const std::vector<float> &set = sets.front();
        std::copy_n(set.begin(), std::min(set.size(), N), values.begin());
    }
    return values;
}

plane_span span(std::int16_t *data, std::uint64_t n)
{
    return plane_span{data, n};
}

} // namespace

processor::~processor() = default;

// The trigonometric tables get their size here and keep it: configure fills them in place, and its
// failure path zeroes them rather than releasing them.
single_frequency_processor::single_frequency_processor()
    : sin_table(IQ_TABLE_SIZE, 0.0f), cos_table(IQ_TABLE_SIZE, 0.0f)
{}

single_frequency_processor::~single_frequency_processor() = default;

// Builds the buffers, the views into them and the tables that process_frame reads. A negative size
// returns false and leaves an earlier configuration untouched; a failure after that empties the
// object and throws, so a caller has both to handle. Success returns true without writing to
// error.
bool single_frequency_processor::configure(const configuration_data &configuration, const calibration_data &calibration,
                                           const std::array<float, 11> &intrinsics, core_error_details_t *error)
{
    // Tested before the casts below, where -1 would turn into 2^64 - 1.
    if (configuration.width < 0 || configuration.height < 0) {
        report(error, -1, kMessageNegativeSize);
        return false;
    }
    const std::uint64_t width = static_cast<std::uint64_t>(configuration.width);
    const std::uint64_t height = static_cast<std::uint64_t>(configuration.height);
    const std::uint64_t n = width * height;

    try {
        // Thrown inside the try block, so an oversized image takes the same way out as a failed
        // allocation.
        if (n > kMaxPixels)
            throw std::bad_alloc();
        // One allocation serves seven planes: with n = 100, phase_plane starts at value 300 and
        // plane5 at 500. The resize may move the storage and can keep old values, so the pointers
        // are set anew and plane5 and plane6 are cleared by hand.
        planes.resize(kPlanes * n);
        std::int16_t *base = planes.data();
        plane0 = base;
        plane1 = base + n;
        plane2 = base + 2 * n;
        phase_plane = base + 3 * n;
        radial_plane = base + 4 * n;
        plane5 = base + 5 * n;
        plane6 = base + 6 * n;
        vertices_mm.resize(3 * n);
        vertices.resize(3 * n);
        scratch0.assign(n, 0.0f);
        scratch1.assign(n, 0.0f);
        if (n > 0)
            std::fill(plane5, plane5 + 2 * n, std::int16_t{0});

        // Both vertex buffers hold n x values, then n y, then n z, which puts z at 2 * n. The
        // views are raw pointers into planes, vertices_mm and vertices, so none of the three may
        // be resized later without new views.
        std::unique_ptr<output_views> out(new output_views{
            span(plane2, n), span(vertices_mm.data() + 2 * n, n), span(vertices_mm.data(), n),
            span(vertices_mm.data() + n, n), vertices.data() + 2 * n, vertices.data(), vertices.data() + n, false});
        std::unique_ptr<work_views> views(new work_views{span(phase_plane, n), span(plane0, n), span(plane1, n),
                                                         span(radial_plane, n), span(nullptr, 0)});
        // Both view objects exist before either is handed over, so outputs and work appear
        // together. On a second configure the old views are destroyed here, and a pointer kept to
        // them dangles.
        outputs = std::move(out);
        work = std::move(views);

        // The map is built even from an empty calibration, whose 21 coefficients then count as
        // zero; whether it is applied is decided per frame.
        const std::array<float, kGradientCoefficients> gradient =
            first_set<kGradientCoefficients>(calibration.gradient_coefficients);
        gradient_map.resize(n);
        gradient_distortion_correction_map(gradient.data(), gradient_map.data(), width, height);
        dump("kzt_itof_gradient_error_map_240_180.bin", gradient_map.data(), 2 * n);

        const std::array<float, kCyclicCoefficients> cyclic =
            first_set<kCyclicCoefficients>(calibration.cyclic_coefficients);
        cyclic_lut.resize(CYCLIC_LUT_SIZE);
        generate_guarded_indirect_cyclic_error_12_harmonics_lut(cyclic_lut.data(), cyclic.data());
        dump("kzt_itof_cyclic_error_lut_65536.bin", cyclic_lut.data(), 2 * CYCLIC_LUT_SIZE);

        {
            std::vector<float> undistorted(2 * n, 0.0f);
            // The vertices get their range through these factors, so the one given here counts for
            // them; the range handed in with a frame goes to the radial plane alone.
            ray_factors.resize(3 * n);
            radial_to_cartesian_projection_estimate(undistorted.data(), intrinsics, width, height);
            if (n > 0)
                radial_to_cartesian_vector_field_float(undistorted.data(), ray_factors.data(),
                                                       configuration.unambiguous_range, n);
        }

        for (std::size_t j = 0; j < IQ_TABLE_SIZE; ++j) {
            const float t = static_cast<float>(j) * kTrigStep;
            float s;
            float c;
            ::sincosf(t, &s, &c);
            // Scales the pair so that |cos| + |sin| = 1: at 45 degrees both are 0.7071, d is
            // 0.7071 and each entry becomes 0.5. Up to rounding the divisor lies between 1 and
            // 1.4143, so it cannot be zero.
            const float d = 1.0f / (std::fabs(c) + std::fabs(s));
            cos_table[j] = c * d;
            sin_table[j] = s * d;
        }
    } catch (...) {
        // Half-sized buffers behind live views would let a later frame write past them, and a
        // host that catches cannot tell how far the call got: whatever failed, the object goes
        // back to the state its constructor gave it, storage released, tables zero.
        const auto release = [](auto &buffer) { std::decay_t<decltype(buffer)>().swap(buffer); };
        // The views go before the storage they point into. With them gone, process_frame reports
        // that nothing is configured before it looks at a plane.
        work.reset();
        outputs.reset();
        plane0 = plane1 = plane2 = phase_plane = radial_plane = plane5 = plane6 = nullptr;
        // Swapping with an empty vector gives the memory back, where clear() would keep the
        // capacity.
        release(planes);
        release(vertices_mm);
        release(vertices);
        release(scratch0);
        release(scratch1);
        release(ray_factors);
        release(cyclic_lut);
        release(gradient_map);
        std::fill(sin_table.begin(), sin_table.end(), 0.0f);
        std::fill(cos_table.begin(), cos_table.end(), 0.0f);
        throw;
    }
    return true;
}

// Takes one image through the stages in order, each rewriting phase_plane in place: conversion,
// cyclic table, temperature offset, then gradient together with distance and vertices. Refused
// frames return true as well, with code -1 in error, so the outcome is told by the code and not by
// the return value.
bool zuvo::depth::process_frame(single_frequency_processor &p, const configuration_data &configuration,
                                const calibration_data &calibration, const std::uint8_t *phase_image,
                                const meta::noxa_meta_data &metadata, core_error_details_t *error, const lane_ops &ops)
{
    // Widened before the product, which may not fit in 32 bits: 65536 times 65536 is 2^32.
    const std::int64_t signed_n = static_cast<std::int64_t>(configuration.width) * configuration.height;
    if (!p.outputs || !p.work) {
        report(error, -1, kMessageNotConfigured);
        return true;
    }
    // The configured n comes from the storage itself. Just the product is compared, so 180 by 240
    // passes after 240 by 180. The sign is tested first because the cast would hide it.
    if (signed_n < 0 || static_cast<std::uint64_t>(signed_n) != p.planes.size() / kPlanes) {
        report(error, -1, kMessageOtherSize);
        return true;
    }
    if (phase_image == nullptr) {
        report(error, -1, kMessageNoImage);
        return true;
    }
    const std::uint64_t n = static_cast<std::uint64_t>(signed_n);

    // The temporaries first, so that a failed allocation changes nothing. The image is read
    // in place unless the phase plane it is converted into overlaps it; then from a copy.
    const bool overlapping =
        zuvo::simd::overlaps(phase_image, n * sizeof(float), p.phase_plane, n * sizeof(std::int16_t));
    std::unique_ptr<float[]> input(overlapping ? new float[n] : nullptr);
    std::unique_ptr<std::int16_t[]> temperature_map(new std::int16_t[n]);

    if (overlapping)
        std::memcpy(input.get(), phase_image, n * sizeof(float));
    ops.convert_input(overlapping ? static_cast<const void *>(input.get()) : phase_image, p.phase_plane, n);
    dump("1_kzt_itof_phase_240_180_read_input.bin", p.phase_plane, 2 * n);
    input.reset();

    // This frame's coefficients are tested just for being there; the values applied are those
    // configure put into cyclic_lut. The gradient map below works the same way.
    if (!calibration.cyclic_coefficients.empty() && n > 0)
        rules::cyclic_in_place(p.phase_plane, p.cyclic_lut.data(), n);
    dump("2_kzt_itof_p_after_cyclic_240_180.bin", p.phase_plane, 2 * n);

    // One value is no model: the slope would lie past the end.
    const std::vector<float> &model = calibration.temperature_model;
    // Stays zero when the model is too short, and the map dumped below is then all zeros.
    std::int32_t offset = 0;
    if (model.size() >= 2 && n > 0) {
        offset = rules::temperature_offset(model[0], model[1], metadata.temperature);
        // Cutting the offset to 16 bits loses nothing: the sum is masked to 15 bits, and the part
        // cut off is a multiple of 65536, two full turns. 70000 becomes 4464, which is also 70000
        // modulo 32768.
        ops.offset_in_place(p.phase_plane, zuvo::depth::low16(offset), n);
    }
    std::fill(temperature_map.get(), temperature_map.get() + n, zuvo::depth::low16(offset));
    dump("3_kzt_itof_temperature_error_map_240_180.bin", temperature_map.get(), 2 * n);
    dump("4_kzt_itof_p_after_cyclic_temperature_240_180.bin", p.phase_plane, 2 * n);

    // The gradient, radial and vertex stages share one pass; their dumps follow it in order.
    const std::int16_t *map = !calibration.gradient_coefficients.empty() && n > 0 ? p.gradient_map.data() : nullptr;
    ops.gradient_radial_vertices(p.phase_plane, map, p.radial_plane, configuration.unambiguous_range,
                                 p.ray_factors.data(), p.vertices.data(), p.vertices_mm.data(), n);
    dump("5_kzt_itof_p_after_cyclic_temperature_gradient_240_180.bin", p.phase_plane, 2 * n);
    dump("6_kzt_itof_radial_240_180.bin", p.radial_plane, 2 * n);
    dump("7_kzt_itof_z_240_180.bin", p.vertices_mm.data() + 2 * n, 2 * n);

    // Raised after the last plane is written; a refused frame returns above without touching it.
    p.outputs->valid = true;
    report(error, 0, kMessageSuccess);
    return true;
}

bool single_frequency_processor::process(const configuration_data &configuration, const calibration_data &calibration,
                                         const std::uint8_t *phase_image, const meta::noxa_meta_data &metadata,
                                         core_error_details_t *error)
{
    return zuvo::depth::process_frame(*this, configuration, calibration, phase_image, metadata, error,
                                      zuvo::depth::lanes());
}

bool single_frequency_processor::compute_iq(const configuration_data & /*configuration*/, const std::uint8_t *raw,
                                            std::int16_t *i_out, std::int16_t *q_out, std::uint64_t n, std::uint64_t s,
                                            const std::uint64_t *index)
{
    // Frame k of the four starts at byte n * s * index[k]: with n = 100 and s = 2, an index of 3
    // means byte 600. The caller vouches that index holds four entries and that raw reaches to the
    // end of the highest frame named.
    const std::uint8_t *frames[4];
    for (int k = 0; k < 4; ++k)
        frames[k] = raw + n * s * index[k];
    raw_to_iq(frames, i_out, q_out, n);
    return true;
}
