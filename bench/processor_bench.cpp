// Timings of the processor's frame and configuration, each beside the work it cannot avoid.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_rows.h"
#include "zuvo_depth.h"
#include "zuvo_processor.h"

namespace {

constexpr std::int32_t kWidth = 640;
constexpr std::int32_t kHeight = 480;
// The cast comes before the product, so the multiplication is done in 64 bits.
constexpr std::uint64_t kPixels = static_cast<std::uint64_t>(kWidth) * kHeight;

const std::array<float, 11> kLens = {0, 0, 522.4f, 521.8f, 318.6f, 242.2f, -0.176f, 0.091f, -0.022f, 0.0011f, -0.0007f};

// The fields not set here are zero, through the value initialisation.
configuration_data geometry(std::int32_t width, std::int32_t height)
{
    configuration_data c{};
    c.width = width;
    c.height = height;
    c.unambiguous_range = 7.5f;
    return c;
}

calibration_data calibration()
{
    calibration_data cal;
    std::vector<float> cyclic(24), gradient(21);
    // k / 2 is an integer division, so neighbours share a divisor: 1 for k = 0 and 1, up to 12 for
    // 22 and 23. Values stay within 0.02 and shrink along the list.
    for (int k = 0; k < 24; ++k)
        cyclic[k] = 0.02f * std::sin(1.3f * static_cast<float>(k + 1)) / static_cast<float>(k / 2 + 1);
    for (int k = 0; k < 21; ++k)
        gradient[k] = 0.003f * std::cos(0.9f * static_cast<float>(k)) / static_cast<float>(k + 1);
    // One coefficient set of each kind; ConfigureFloor reads the cyclic one back as element 0.
    cal.cyclic_coefficients = {cyclic};
    cal.gradient_coefficients = {gradient};
    cal.temperature_model = {40.0f, 0.001f};
    return cal;
}

// Keeps the working directory of one benchmark and returns to the previous one.
class InDirectory {
public:
    // Remembers the old directory before changing it. current_path throws if the folder cannot be
    // entered. The working directory belongs to the whole process, so other threads see the change
    // too.
    explicit InDirectory(const std::string &path) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~InDirectory()
    {
        // The error_code overload keeps a failed return from throwing out of a destructor.
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
    }

private:
    std::filesystem::path previous_;
};

// A folder of its own in the temporary directory, there while it lives.
class ScratchFolder {
public:
    ScratchFolder() : path_(std::filesystem::temp_directory_path() / "zuvo_processor_bench")
    {
        // Accepts a folder that is already there, for instance one left by an interrupted run.
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

void run_frames(benchmark::State &state, const std::string &folder)
{
    const configuration_data g = geometry(kWidth, kHeight);
    const calibration_data cal = calibration();
    std::vector<float> phases(kPixels);
    for (std::uint64_t i = 0; i < kPixels; ++i)
        phases[i] = 1.0f + 0.5f * std::sin(0.001f * static_cast<float>(i));
    // process() takes raw bytes, so the float phases, between 0.5 and 1.5, are copied into a byte
    // image of 4 bytes per pixel.
    std::vector<std::uint8_t> image(kPixels * sizeof(float));
    std::memcpy(image.data(), phases.data(), image.size());
    meta::noxa_meta_data metadata{};
    metadata.temperature = 45.0f;

    // Entered before the processor exists, so relative file names resolve in folder from the
    // start. Locals are destroyed in reverse, so the processor goes before the old directory
    // returns.
    InDirectory cwd(folder);
    single_frequency_processor p;
    // Configured once outside the loop; the timing covers process() alone.
    p.configure(g, cal, kLens, nullptr);
    for (auto _ : state) {
        p.process(g, cal, image.data(), metadata, nullptr);
        benchmark::DoNotOptimize(p.vertices_mm.data());
    }
}

void ProcessDumpsWritten(benchmark::State &state)
{
    // Outlives run_frames, so the working directory has already moved back when the folder is
    // removed.
    const ScratchFolder folder;
    run_frames(state, folder.path());
}
// No file can be created in /proc, so every dump fails at its open.
void ProcessDumpsRefused(benchmark::State &state)
{
    run_frames(state, "/proc");
}

// The bytes a frame must move, each kind in its own buffers as the frame has them: the input
// once, seven passes over a plane, 3n floats and 3n int16.
void ProcessFloor(benchmark::State &state)
{
    // Bytes per pixel are 4, 2, 12 and 6. With seven passes over the plane that is 4 + 14 + 12 + 6
    // = 36, or 11,059,200 bytes a frame.
    zuvo::bench::CopyFloor input(4 * kPixels), plane(2 * kPixels), floats(12 * kPixels), shorts(6 * kPixels);
    for (auto _ : state) {
        input.run();
        for (int pass = 0; pass < 7; ++pass)
            plane.run();
        floats.run();
        shorts.run();
    }
}

void Configure(benchmark::State &state)
{
    const configuration_data g =
        geometry(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
    const calibration_data cal = calibration();
    // As in ProcessDumpsRefused, no file can be created here, so disk writes stay out of the time.
    InDirectory cwd("/proc");
    // One processor is configured repeatedly, so its construction is not part of the measurement.
    single_frequency_processor p;
    for (auto _ : state) {
        p.configure(g, cal, kLens, nullptr);
        benchmark::DoNotOptimize(p.ray_factors.data());
    }
}

// The table's harmonics and the per-pixel undistortion.
void ConfigureFloor(benchmark::State &state)
{
    const std::uint64_t width = static_cast<std::uint64_t>(state.range(0));
    const std::uint64_t height = static_cast<std::uint64_t>(state.range(1));
    const calibration_data cal = calibration();
    // Both outputs are allocated before the loop, so the floor holds computation and no
    // allocation.
    std::vector<std::int16_t> direct(CYCLIC_LUT_SIZE);
    std::vector<float> points(2 * width * height);
    for (auto _ : state) {
        generate_direct_cyclic_error_12_harmonics_lut(direct.data(), cal.cyclic_coefficients[0].data());
        radial_to_cartesian_projection_estimate(points.data(), kLens, width, height);
        benchmark::DoNotOptimize(direct.data());
        benchmark::DoNotOptimize(points.data());
    }
}

BENCHMARK(ProcessDumpsWritten)->Unit(benchmark::kMicrosecond);
BENCHMARK(ProcessDumpsRefused)->Unit(benchmark::kMicrosecond);
BENCHMARK(ProcessFloor)->Name("Floor/Process")->Unit(benchmark::kMicrosecond);
// Each Args pair sets range(0) and range(1) and is appended to the name. The floor below must list
// the same pairs, or a size is left without its ratio.
BENCHMARK(Configure)->Args({240, 180})->Args({640, 480})->Unit(benchmark::kMillisecond);
BENCHMARK(ConfigureFloor)->Name("Floor/Configure")->Args({240, 180})->Args({640, 480})->Unit(benchmark::kMillisecond);

} // namespace
