// Runs every benchmark once, interleaved with repetitions, then prints each path beside its floor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_rows.h"

namespace zuvo::bench {

void registerCopyFloor(const char *path, std::size_t read, std::size_t written)
{
    const std::size_t bytes = (read + written) / 2;
    auto floor = std::make_shared<CopyFloor>(bytes);
    benchmark::RegisterBenchmark((std::string(kFloorPrefix) + path).c_str(), [floor](benchmark::State &state) {
        for (auto _ : state)
            floor->run();
    })->Unit(benchmark::kMicrosecond);
}

namespace {

// The aims, as ratios of the path to its floor.
struct Aim {
    const char *path;
    double ratio;
    const char *text;
};
constexpr Aim kAims[] = {
    {"PhaseAndConfidence", 8.0, "8x or less"},
    {"GradientCorrection", 2.0, "2x or less"},
    {"PlanarVertices", 2.0, "2x or less"},
    {"RawToIq", 2.0, "2x or less"},
    {"Undistortion", 1.0, "1x or less"},
    {"GradientMap", 1.0 / 3.0, "3x faster"},
    {"Repair", 15.0, "15x or less"},
    {"OffsetPacking", 20.0, "20x or less"},
    {"CreateDestroy", 1.5, "1.5x or less"},
    {"CyclicTable", 1.3, "1.3x or less"},
};

// Keeps the console output and remembers each benchmark's median (or its only run).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            const std::string name = run.run_name.function_name;
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (median || seconds_.count(name) == 0 || !medianSeen_[name])
                seconds_[name] = seconds;
            if (median)
                medianSeen_[name] = true;
        }
    }

    void summary() const
    {
        std::printf("\n%-20s %12s %12s %9s  %s\n", "path", "time", "floor", "ratio", "aim");
        for (const Aim &aim : kAims) {
            const auto path = seconds_.find(aim.path);
            const auto floor = seconds_.find(std::string(kFloorPrefix) + aim.path);
            if (path == seconds_.end() || floor == seconds_.end())
                continue;
            const double ratio = path->second / floor->second;
            std::printf("%-20s %12s %12s %8.2fx  %s%s\n", aim.path, format(path->second).c_str(),
                        format(floor->second).c_str(), ratio, aim.text, ratio <= aim.ratio ? "" : "  (missed)");
        }
    }

private:
    static std::string format(double seconds)
    {
        char text[32];
        if (seconds >= 1e-3)
            std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
        else
            std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
        return text;
    }

    std::map<std::string, double> seconds_;
    std::map<std::string, bool> medianSeen_;
};

} // namespace
} // namespace zuvo::bench

int main(int argc, char **argv)
{
    // Medians of interleaved repetitions unless the command line says otherwise (later flags win).
    std::vector<char *> args{argv[0]};
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.push_back(repetitions);
    args.push_back(interleave);
    args.push_back(aggregates);
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    zuvo::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.summary();
    benchmark::Shutdown();
    return 0;
}
