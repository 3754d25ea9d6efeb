// Fuzz target: the single-frequency processor's configure and process with a fuzzed small
// geometry, calibration sets, temperature model, intrinsics and phase values. It runs from a
// folder where no debug file can be created, so the frames cost no file writes.
//
// Input layout (little-endian; missing bytes read as 0):
//   0      width, modulo 17            1      height, modulo 17
//   2      bit 0: no cyclic sets; bit 1: no gradient sets; bits 2..3: temperature-model size;
//          bit 4: a second frame on the same configuration
//   3      size of cyclic set 0, modulo 31      4      size of gradient set 0, modulo 31
//   5..8   unambiguous_range (float bits)       9..12  the frame's temperature (float bits)
//   13..   floats: cyclic set 0, gradient set 0, temperature model, 11 intrinsics, then the
//          phase image, whose n values repeat what is left of the input
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

#include "fuzz_support.h"
#include "zuvo_processor.h"

namespace {

using zuvo::fuzz::require;

constexpr size_t kFloatsAt = 13;

class FloatStream {
public:
    explicit FloatStream(const zuvo::fuzz::Reader &in) : in_(in) {}
    float next()
    {
        const uint32_t bits = static_cast<uint32_t>(in_.number(kFloatsAt + 4 * index_++, 4));
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    size_t used() const { return index_; }

private:
    const zuvo::fuzz::Reader &in_;
    size_t index_ = 0;
};

// The input conversion of a phase in radians, as the stage rule gives it.
int16_t convertedPhase(float p)
{
    if (p < 0.0f)
        p = p + 6.2831855f;
    const float v = (p / 6.2831855f) * 32768.0f;
    int32_t i = 0;
    if (std::isnan(v))
        i = 0;
    else if (v >= 2147483648.0f)
        i = INT32_MAX;
    else if (v < -2147483648.0f)
        i = INT32_MIN;
    else
        i = static_cast<int32_t>(v);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(i) & 0xFFFFu));
}

void checkViews(const single_frequency_processor &p, uint64_t n, bool valid)
{
    require(p.outputs != nullptr && p.work != nullptr);
    const output_views &o = *p.outputs;
    const work_views &w = *p.work;
    require(o.valid == valid);
    require(p.planes.size() == 7 * n && p.vertices_mm.size() == 3 * n && p.vertices.size() == 3 * n);
    require(o.plane2.size == n && o.z_mm.size == n && o.x_mm.size == n && o.y_mm.size == n);
    require(w.phase.size == n && w.plane0.size == n && w.plane1.size == n && w.radial_mm.size == n);
    require(w.spare.data == nullptr && w.spare.size == 0);
    if (n == 0)
        return;
    const int16_t *planes = p.planes.data();
    require(w.plane0.data == planes && w.plane1.data == planes + n && o.plane2.data == planes + 2 * n &&
            w.phase.data == planes + 3 * n && w.radial_mm.data == planes + 4 * n);
    require(p.cyclic_lut.size() == 65536 && p.gradient_map.size() == n && p.ray_factors.size() == 3 * n);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The debug files carry fixed names in the working folder; here they cannot be created.
    if (chdir("/proc") != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const zuvo::fuzz::Reader in(data, size);
    configuration_data configuration{};
    configuration.width = static_cast<int32_t>(in.number(0, 1) % 17);
    configuration.height = static_cast<int32_t>(in.number(1, 1) % 17);
    const unsigned flags = static_cast<unsigned>(in.number(2, 1));
    const size_t cyclicSize = in.number(3, 1) % 31;
    const size_t gradientSize = in.number(4, 1) % 31;
    uint32_t bits = static_cast<uint32_t>(in.number(5, 4));
    std::memcpy(&configuration.unambiguous_range, &bits, sizeof bits);
    meta::noxa_meta_data metadata{};
    bits = static_cast<uint32_t>(in.number(9, 4));
    std::memcpy(&metadata.temperature, &bits, sizeof bits);

    FloatStream floats(in);
    calibration_data calibration;
    std::vector<float> cyclic(cyclicSize);
    for (float &v : cyclic)
        v = floats.next();
    std::vector<float> gradient(gradientSize);
    for (float &v : gradient)
        v = floats.next();
    if ((flags & 1) == 0)
        calibration.cyclic_coefficients.push_back(cyclic);
    if ((flags & 2) == 0)
        calibration.gradient_coefficients.push_back(gradient);
    calibration.temperature_model.resize((flags >> 2) & 3);
    for (float &v : calibration.temperature_model)
        v = floats.next();
    std::array<float, 11> intrinsics{};
    for (float &v : intrinsics)
        v = floats.next();

    const uint64_t n = static_cast<uint64_t>(configuration.width) * static_cast<uint64_t>(configuration.height);
        std::vector<float> phases(n);
    const size_t firstPhase = floats.used();
    const size_t left = in.sizeFrom(kFloatsAt + 4 * firstPhase) / 4;
    for (uint64_t i = 0; i < n; ++i) {
        const uint32_t b = left == 0 ? 0 : static_cast<uint32_t>(in.number(kFloatsAt + 4 * (firstPhase + i % left), 4));
        std::memcpy(&phases[i], &b, sizeof b);
    }
    // One byte in, so that the image is unaligned, and ending where its allocation ends.
    std::unique_ptr<uint8_t[]> storage(new uint8_t[4 * n + 1]);
    uint8_t *image = storage.get() + 1;
    if (n > 0)
        std::memcpy(image, phases.data(), 4 * n);

    single_frequency_processor p;
    require(p.configure(configuration, calibration, intrinsics, nullptr));
    checkViews(p, n, false);
    const int frames = (flags & 16) != 0 ? 2 : 1;
    for (int frame = 0; frame < frames; ++frame) {
        core_error_details_t error{-7, nullptr};
        require(p.process(configuration, calibration, image, metadata, &error));
        require(error.code == 0 && error.message != nullptr && std::strcmp(error.message, "success") == 0);
        checkViews(p, n, true);
    }

    // With every correction skipped, the phase plane is the input conversion itself.
    if (calibration.cyclic_coefficients.empty() && calibration.gradient_coefficients.empty() &&
        calibration.temperature_model.empty())
        for (uint64_t i = 0; i < n; ++i)
            require(p.phase_plane[i] == convertedPhase(phases[i]));
    return 0;
}
