// Timings of the per-configuration table builders and the per-frame kernels of the depth pipeline.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "zuvo_depth.h"

namespace {

constexpr std::uint64_t kWidth = 640;
constexpr std::uint64_t kHeight = 480;
constexpr std::uint64_t kPixels = kWidth * kHeight;

void CyclicTable(benchmark::State &state)
{
    float c[24] = {0.05f, 0.0f, 0.0f, -0.03f, 0.0f, 0.02f};
    std::vector<std::int16_t> table(CYCLIC_LUT_SIZE);
    for (auto _ : state) {
        generate_guarded_indirect_cyclic_error_12_harmonics_lut(table.data(), c);
        benchmark::DoNotOptimize(table.data());
    }
}
BENCHMARK(CyclicTable)->Unit(benchmark::kMillisecond);

void GradientMap(benchmark::State &state)
{
    float c[21];
    for (int k = 0; k < 21; ++k)
        c[k] = 0.001f * static_cast<float>(k - 10);
    std::vector<std::int16_t> map(kPixels);
    for (auto _ : state) {
        gradient_distortion_correction_map(c, map.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(map.data());
    }
}
BENCHMARK(GradientMap)->Unit(benchmark::kMillisecond);

void Undistortion(benchmark::State &state)
{
    const std::array<float, 11> k = {0, 0, 522.4f, 521.8f, 318.6f, 242.2f, -0.176f, 0.091f, -0.022f, 0.0011f, -0.0007f};
    std::vector<float> points(2 * kPixels);
    for (auto _ : state) {
        radial_to_cartesian_projection_estimate(points.data(), k, kWidth, kHeight);
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(Undistortion)->Unit(benchmark::kMillisecond);

void PhaseAndConfidence(benchmark::State &state)
{
    std::vector<std::int16_t> i(kPixels), q(kPixels), phase(kPixels), confidence(kPixels);
    for (std::uint64_t p = 0; p < kPixels; ++p) {
        i[p] = static_cast<std::int16_t>(p % 8189 - 4094);
        q[p] = static_cast<std::int16_t>((p * 7) % 8189 - 4094);
    }
    for (auto _ : state) {
        i_and_q_to_phase_and_confidence(i.data(), q.data(), phase.data(), confidence.data(), 20, kPixels);
        benchmark::DoNotOptimize(phase.data());
    }
}
BENCHMARK(PhaseAndConfidence);

void PhaseOffset(benchmark::State &state)
{
    std::vector<std::int16_t> in(kPixels), out(kPixels);
    for (std::uint64_t p = 0; p < kPixels; ++p)
        in[p] = static_cast<std::int16_t>(p * 40503u);
    for (auto _ : state) {
        add_phase_offset(in.data(), out.data(), -52, kPixels);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(PhaseOffset);

} // namespace
