// Timings of the depth pipeline's per-frame kernels and table builders, each beside its floor.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "bench_rows.h"
#include "depth/lane_dispatch.h"
#include "zuvo_depth.h"

namespace {

using zuvo::bench::registerCopyFloor;

constexpr std::uint64_t kWidth = 640;
constexpr std::uint64_t kHeight = 480;
constexpr std::uint64_t kPixels = kWidth * kHeight;
constexpr std::size_t kHalf = sizeof(std::int16_t);
constexpr std::size_t kFloat = sizeof(float);

// The order can be read from UndistortionPeer: entries 2 and 3 are the focal lengths, 4 and 5 the
// centre, 6 to 8 the radial terms and 9 and 10 the tangential ones.
const std::array<float, 11> kLens = {0, 0, 522.4f, 521.8f, 318.6f, 242.2f, -0.176f, 0.091f, -0.022f, 0.0011f, -0.0007f};

// A phase image of proper phases with a few percent of pixel codes among them.
std::vector<std::int16_t> phaseFrame()
{
    // The fixed seed and the standard's exact definition of mt19937 give the same frame in every
    // run, so timings compare like with like.
    std::mt19937 random(7);
    std::vector<std::int16_t> frame(kPixels);
    for (auto &v : frame) {
        const unsigned draw = random();
        // One draw in 32, about 3 %, becomes a code from -32768 to -32762; the rest keep their low
        // 15 bits, 0 to 32767. A draw of 64 gives -32768, and 0x12345 gives 0x2345 = 9029. The
        // shift takes the code from bits the test did not look at.
        v = draw % 32 == 0 ? static_cast<std::int16_t>(-32768 + static_cast<int>(draw >> 8) % 7)
                           : static_cast<std::int16_t>(draw & 0x7FFF);
    }
    return frame;
}

// Times one set of lanes: the best path goes through the public function, any other directly
// through its lane table. Where baseline is itself the best path, both registrations time the
// public function.
void PhaseAndConfidenceOn(benchmark::State &state, zuvo::depth::lane_path path)
{
    std::mt19937 random(11);
    std::vector<std::int16_t> i(kPixels), q(kPixels), phase(kPixels), confidence(kPixels);
    for (std::uint64_t p = 0; p < kPixels; ++p) {
        // The remainder is 0 to 8188, so values run from -4094 to 4094. The cast to int comes
        // before the subtraction because an unsigned difference would wrap for small draws.
        i[p] = static_cast<std::int16_t>(static_cast<int>(random() % 8189) - 4094);
        q[p] = static_cast<std::int16_t>(static_cast<int>(random() % 8189) - 4094);
        // About one pixel in a hundred is marked saturated, in i alone, so the kernel's handling
        // of such pixels is part of the timing.
        if (p % 97 == 0)
            i[p] = IQ_SATURATED;
    }
    for (auto _ : state) {
        if (path == zuvo::depth::best_lane_path())
            i_and_q_to_phase_and_confidence(i.data(), q.data(), phase.data(), confidence.data(), 20, kPixels);
        else
            zuvo::depth::lanes_on(path).phase_and_confidence(i.data(), q.data(), phase.data(), confidence.data(), 20,
                                                             kPixels);
        benchmark::DoNotOptimize(phase.data());
        benchmark::ClobberMemory();
    }
}
// Name() replaces the default "PhaseAndConfidenceOn/best" with the name that kRows and the floor
// use. The Baseline/ entry has no row there, so it shows in the console output but not in the
// ratio table.
BENCHMARK_CAPTURE(PhaseAndConfidenceOn, best, zuvo::depth::best_lane_path())
    ->Name("PhaseAndConfidence")
    ->Unit(benchmark::kMicrosecond);
// The baseline lanes alone, as a processor without AVX2 (and any Arm one) runs them.
BENCHMARK_CAPTURE(PhaseAndConfidenceOn, baseline, zuvo::depth::lane_path::baseline)
    ->Name("Baseline/PhaseAndConfidence")
    ->Unit(benchmark::kMicrosecond);

void GradientCorrection(benchmark::State &state)
{
    const std::vector<std::int16_t> in = phaseFrame();
    std::vector<std::int16_t> map(kPixels), out(kPixels);
    // A repeating ramp from -150 to 150, so corrections of both signs occur.
    for (std::uint64_t p = 0; p < kPixels; ++p)
        map[p] = static_cast<std::int16_t>(p % 301) - 150;
    for (auto _ : state) {
        gradient_distortion_correction(in.data(), map.data(), out.data(), kPixels);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(GradientCorrection)->Unit(benchmark::kMicrosecond);

void PlanarVertices(benchmark::State &state)
{
    const std::vector<std::int16_t> phase = phaseFrame();
    std::vector<float> rays(3 * kPixels), vertices(3 * kPixels);
    // Three ray values per pixel, each between 0 and 0.0999. They need not describe a real lens,
    // as the run measures time and checks no vertices.
    for (std::uint64_t p = 0; p < 3 * kPixels; ++p)
        rays[p] = 1e-4f * static_cast<float>(p % 1000);
    for (auto _ : state) {
        phase_to_planar_vertices_float(phase.data(), rays.data(), vertices.data(), kPixels);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PlanarVertices)->Unit(benchmark::kMicrosecond);

void RawToIq(benchmark::State &state)
{
    std::mt19937 random(5);
    std::vector<std::uint8_t> taps[4];
    for (auto &frame : taps) {
        // Each of the four frames holds four bytes per pixel, which is the 16 bytes per pixel that
        // the floor counts as read.
        frame.resize(4 * kPixels);
        for (auto &byte : frame)
            byte = static_cast<std::uint8_t>(random());
        // Mostly clear of the saturation bit, as a real scene is.
        for (std::uint64_t p = 0; p < kPixels; ++p) {
            // Keeps the low three bits of bytes 1 and 3, so 0xFF becomes 0x07. Each 211th pixel,
            // 1,456 in all, keeps its random bytes and may be saturated.
            if (p % 211 != 0) {
                frame[4 * p + 1] &= 0x07;
                frame[4 * p + 3] &= 0x07;
            }
        }
    }
    const std::uint8_t *const frames[4] = {taps[0].data(), taps[1].data(), taps[2].data(), taps[3].data()};
    std::vector<std::int16_t> i(kPixels), q(kPixels);
    for (auto _ : state) {
        raw_to_iq(frames, i.data(), q.data(), kPixels);
        benchmark::DoNotOptimize(i.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(RawToIq)->Unit(benchmark::kMicrosecond);

// The input is just the lens and the image size; points receives two floats per pixel. The choice
// between the public function and the lane table follows PhaseAndConfidenceOn.
void UndistortionOn(benchmark::State &state, zuvo::depth::lane_path path)
{
    std::vector<float> points(2 * kPixels);
    for (auto _ : state) {
        if (path == zuvo::depth::best_lane_path())
            radial_to_cartesian_projection_estimate(points.data(), kLens, kWidth, kHeight);
        else
            zuvo::depth::lanes_on(path).undistortion(points.data(), kLens.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(UndistortionOn, best, zuvo::depth::best_lane_path())
    ->Name("Undistortion")
    ->Unit(benchmark::kMillisecond);
// Runs the plain lanes for comparison in the console output; the ratio table has no row for this
// name.
BENCHMARK_CAPTURE(UndistortionOn, baseline, zuvo::depth::lane_path::baseline)
    ->Name("Baseline/Undistortion")
    ->Unit(benchmark::kMillisecond);

// The peer: OpenCV's iterative undistortion of the same pixels to the same iteration limit.
void UndistortionPeer(benchmark::State &state)
{
    // Pixel coordinates as (column, row) in row order: element 641 is (1, 1). They are built once,
    // outside the timing.
    std::vector<cv::Point2f> pixels;
    pixels.reserve(kPixels);
    for (std::uint64_t r = 0; r < kHeight; ++r)
        for (std::uint64_t q = 0; q < kWidth; ++q)
            pixels.emplace_back(static_cast<float>(q), static_cast<float>(r));
    const cv::Mat camera = (cv::Mat_<double>(3, 3) << kLens[2], 0, kLens[4], 0, kLens[3], kLens[5], 0, 0, 1);
    // OpenCV expects k1, k2, p1, p2, k3, while kLens keeps the three radial terms together, so
    // entry 8 moves to the end.
    const cv::Mat distortion = (cv::Mat_<double>(1, 5) << kLens[6], kLens[7], kLens[9], kLens[10], kLens[8]);
    // With both flags set, each point stops at 100 iterations or at an error below 1e-6, whichever
    // comes first.
    const cv::TermCriteria criteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 100, 1e-6);
    // Declared outside the loop so that the output can keep its allocation from one iteration to
    // the next.
    std::vector<cv::Point2f> out;
    for (auto _ : state) {
        cv::undistortPoints(pixels, out, camera, distortion, cv::noArray(), cv::noArray(), criteria);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(UndistortionPeer)->Name("Floor/Undistortion")->Unit(benchmark::kMillisecond);

// Shared by GradientMap and its peer, so both work on the same polynomial: the coefficients rise
// from -0.010 through 0 at k = 10 to 0.010.
void gradientCoefficients(float *c)
{
    for (int k = 0; k < 21; ++k)
        c[k] = 0.001f * static_cast<float>(k - 10);
}

void GradientMap(benchmark::State &state)
{
    float c[21];
    gradientCoefficients(c);
    std::vector<std::int16_t> map(kPixels);
    for (auto _ : state) {
        gradient_distortion_correction_map(c, map.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(map.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(GradientMap)->Unit(benchmark::kMicrosecond);

// The peer: the map's rule one column at a time, as a plain loop.
void GradientMapOneColumnAtATime(const float *c, std::int16_t *map, std::uint64_t width, std::uint64_t height)
{
    // Centres and scales the columns to unit variance, as positions 0 to w - 1 have variance (w *
    // w - 1) / 12. For 640 columns ax is about 0.00541 and ox is 319.5, so x runs from about -1.73
    // to 1.73. Width and height must exceed 1, or this divides by zero.
    const float ax = std::sqrt(12.0f / static_cast<float>(width * width - 1));
    const float ox = static_cast<float>(width - 1) * 0.5f;
    const float ay = std::sqrt(12.0f / static_cast<float>(height * height - 1));
    const float oy = static_cast<float>(height - 1) * 0.5f;
    for (std::uint64_t r = 0; r < height; ++r) {
        const float y = ay * (static_cast<float>(r) - oy);
        const float y2 = y * y, y3 = y * y2, y4 = y2 * y2, y5 = y2 * y3;
        for (std::uint64_t q = 0; q < width; ++q) {
            const float x = ax * (static_cast<float>(q) - ox);
            const float x2 = x * x, x3 = x * x2, x4 = x2 * x2, x5 = x2 * x3;
            // The 21 products of powers of x and y up to total degree 5 (1 + 2 + 3 + 4 + 5 + 6),
            // ordered by degree with the power of y rising within each.
            const float t[21] = {c[0],           x * c[1],           y * c[2],           x2 * c[3],
                                 y * (x * c[4]), y2 * c[5],          x3 * c[6],          y * (x2 * c[7]),
                                 y2 * (x * c[8]), y3 * c[9],         x4 * c[10],         y * (x3 * c[11]),
                                 y2 * (x2 * c[12]), y3 * (x * c[13]), y4 * c[14],         x5 * c[15],
                                 y * (x4 * c[16]), y2 * (x3 * c[17]), y3 * (x2 * c[18]), y4 * (x * c[19]),
                                 y5 * c[20]};
            // Adds from left to right. Float addition is not associative, so another order could
            // change the last bits and, near a half, the rounded value.
            float sum = t[0];
            for (int k = 1; k < 21; ++k)
                sum = sum + t[k];
            const float v = sum * 5215.18896484375f;
            // Adding half away from zero before the truncating cast rounds to nearest: 2.5 becomes
            // 3.0 and then 3, and -2.5 becomes -3.
            const float biased = v > 0.0f ? v + 0.5f : v - 0.5f;
            // Casting NaN or an out-of-range float to an integer is undefined, so those cases are
            // settled first. NaN has its own test because both range comparisons are false for it.
            const std::int32_t i = std::isnan(biased)               ? 0
                                   : biased >= 2147483648.0f       ? INT32_MAX
                                   : biased < -2147483648.0f       ? INT32_MIN
                                                                   : static_cast<std::int32_t>(biased);
            // Keeps the low 16 bits, so a large value wraps instead of being limited: 40000 is
            // stored as -25536.
            map[r * width + q] = static_cast<std::int16_t>(static_cast<std::uint16_t>(i & 0xFFFF));
        }
    }
}

void GradientMapPeer(benchmark::State &state)
{
    float c[21];
    gradientCoefficients(c);
    std::vector<std::int16_t> map(kPixels);
    for (auto _ : state) {
        GradientMapOneColumnAtATime(c, map.data(), kWidth, kHeight);
        benchmark::DoNotOptimize(map.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(GradientMapPeer)->Name("Floor/GradientMap")->Unit(benchmark::kMicrosecond);

void CyclicTable(benchmark::State &state)
{
    // The remaining 18 coefficients are zero, as the initialiser leaves them.
    float c[24] = {0.05f, 0.0f, 0.0f, -0.03f, 0.0f, 0.02f};
    std::vector<std::int16_t> table(CYCLIC_LUT_SIZE);
    for (auto _ : state) {
        generate_guarded_indirect_cyclic_error_12_harmonics_lut(table.data(), c);
        benchmark::DoNotOptimize(table.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CyclicTable)->Unit(benchmark::kMillisecond);

// The peer: the table's 786,432 single-precision sine/cosine pairs alone.
void CyclicTablePeer(benchmark::State &state)
{
    for (auto _ : state) {
        float total = 0.0f;
        for (int k = 0; k < 786432; ++k) {
            float s, c;
            sincosf(static_cast<float>(k) * 1.9174760e-4f, &s, &c);
            // Both results feed the sum and the sum goes to DoNotOptimize; otherwise the compiler
            // could drop the sincosf calls.
            total = total + s + c;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(CyclicTablePeer)->Name("Floor/CyclicTable")->Unit(benchmark::kMillisecond);

void PhaseOffset(benchmark::State &state)
{
    std::vector<std::int16_t> in(kPixels), out(kPixels);
    // Multiplying by an odd number and keeping 16 bits visits each int16 value once per 65,536
    // pixels, so the additions that pass the type's limits are included. Pixel 1 gives 40503,
    // stored as -25033.
    for (std::uint64_t p = 0; p < kPixels; ++p)
        in[p] = static_cast<std::int16_t>(p * 40503u);
    for (auto _ : state) {
        add_phase_offset(in.data(), out.data(), -52, kPixels);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PhaseOffset)->Unit(benchmark::kMicrosecond);

// Initialising this constant registers the floors before main runs. The other depth floors are
// peers, registered above by name.
const bool kFloors = [] {
    // Traffic is counted per pixel: 8 bytes read and 8 written here, so the copy is 1,228,800
    // bytes long.
    registerCopyFloor("PhaseAndConfidence", 2 * kHalf * kPixels, 2 * kHalf * kPixels);
    registerCopyFloor("GradientCorrection", 2 * kHalf * kPixels, kHalf * kPixels);
    // Per pixel, a 2-byte phase and three floats are read and three floats written: (14 + 12) / 2
    // = 13 bytes, or 3,993,600 for the frame.
    registerCopyFloor("PlanarVertices", (kHalf + 3 * kFloat) * kPixels, 3 * kFloat * kPixels);
    // Four frames of 4 bytes are read and two int16 values written, so (16 + 4) / 2 = 10 bytes per
    // pixel are copied.
    registerCopyFloor("RawToIq", 16 * kPixels, 2 * kHalf * kPixels);
    return true;
}();

} // namespace
