// Runs every benchmark once, interleaved with repetitions, then prints each path beside its floor.
#include <benchmark/benchmark.h>

#include <android/log.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_rows.h"

namespace zuvo::bench {

namespace {

// Where the capturing logger puts the records; only set while captureLog runs.
std::vector<LogLine> *g_captured = nullptr;

// Runs inside liblog for each record written while captureLog has it installed, so g_captured must
// point at a live vector. A null tag becomes an empty string, because building a std::string from
// null is undefined.
void captureLine(const __android_logger_data *data, const char *message)
{
    g_captured->push_back(LogLine{data->priority, data->tag != nullptr ? data->tag : "", message});
}

} // namespace

void registerCopyFloor(const char *path, std::size_t read, std::size_t written)
{
    // A memcpy of n bytes reads n and writes n, so half the path's total traffic gives the same
    // load. GradientCorrection reads 1,228,800 bytes and writes 614,400, so its floor copies
    // 921,600.
    const std::size_t bytes = (read + written) / 2;
    // The registered lambda outlives this function and runs once per repetition or more, so it
    // shares ownership of the buffers, which are allocated here and not inside the timing.
    auto floor = std::make_shared<CopyFloor>(bytes);
    benchmark::RegisterBenchmark((std::string(kFloorPrefix) + path).c_str(), [floor](benchmark::State &state) {
        for (auto _ : state)
            floor->run();
    })->Unit(benchmark::kMicrosecond);
}

std::vector<LogLine> captureLog(const std::function<void()> &call)
{
    std::vector<LogLine> lines;
    // The order matters: the pointer is set before the logger goes in and cleared after the logger
    // is replaced, so captureLine does not meet a null pointer. A nested captureLog would clear
    // the outer call's pointer.
    g_captured = &lines;
    __android_log_set_logger(captureLine);
    call();
#if defined(__ANDROID__)
    // The setter does not hand back the logger it replaces, so the platform's default goes in:
    // logd on Android, standard error elsewhere. A custom logger installed before the call is not
    // restored.
    __android_log_set_logger(__android_log_logd_logger);
#else
    __android_log_set_logger(__android_log_stderr_logger);
#endif
    g_captured = nullptr;
    return lines;
}

void registerLoggedCopyFloor(const char *path, std::size_t read, std::size_t written,
                             std::function<std::vector<LogLine>()> lines)
{
    struct Floor {
        CopyFloor copy;
        std::function<std::vector<LogLine>()> source;
        std::vector<LogLine> lines;
        // Kept apart from lines.empty(), so a source that yields nothing is asked once and not
        // again on each later run of the benchmark.
        bool captured = false;
    };
    auto floor = std::make_shared<Floor>(Floor{CopyFloor((read + written) / 2), std::move(lines), {}, false});
    benchmark::RegisterBenchmark((std::string(kFloorPrefix) + path).c_str(), [floor](benchmark::State &state) {
        // The capture waits for the first run because registration happens during static
        // initialisation, while source() has to run the measured library. It stands before the
        // timed loop, so its cost is not counted.
        if (!floor->captured) {
            floor->lines = floor->source();
            floor->captured = true;
        }
        if (floor->lines.empty()) {
            state.SkipWithError("the path wrote no log line to replay");
            return;
        }
        for (auto _ : state) {
            for (const LogLine &line : floor->lines)
                __android_log_write(line.priority, line.tag.c_str(), line.text.c_str());
            floor->copy.run();
        }
    })->Unit(benchmark::kMicrosecond);
}

namespace {

// The reporter made here does not read --benchmark_color itself: colour as the flag says (the
// last one counts), and without it only when standard output is a terminal.
bool colourWanted(int argc, char **argv)
{
    std::string value = "auto";
    const std::string flag = "--benchmark_color=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(flag, 0) == 0)
            value = arg.substr(flag.size());
    }
    if (value == "auto") {
        const char *term = std::getenv("TERM");
        return isatty(STDOUT_FILENO) != 0 && term != nullptr && *term != '\0' && std::string(term) != "dumb";
    }
    // Lower-casing makes "False" and "OFF" match the list below. The lambda takes unsigned char
    // because std::tolower is undefined for negative char values. Any word off the list, such as
    // "yes" or "1", turns colour on.
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return !(value == "false" || value == "no" || value == "off" || value == "0" || value == "f" || value == "n");
}

// Each path beside its floor ("Floor/" and the path's name unless another is named), with the
// aim as a ratio of the two where there is one.
struct Row {
    const char *path;
    // Null stands for kFloorPrefix followed by path; a name is needed where several paths share
    // one floor, as the two ProcessDumps rows do.
    const char *floor;
    // The largest accepted path/floor ratio: 1.0 / 3.0 asks the path to take at most a third of
    // the floor's time. 0.0 means no aim, and such a row is not marked as missed.
    double aim;
    const char *text;
};
// The summary prints in this order. Both names must equal the registered ones, arguments included,
// or the row is silently left out.
constexpr Row kRows[] = {
    {"PhaseAndConfidence", nullptr, 8.0, "8x or less"},
    {"GradientCorrection", nullptr, 2.0, "2x or less"},
    {"PlanarVertices", nullptr, 2.0, "2x or less"},
    {"RawToIq", nullptr, 2.0, "2x or less"},
    {"Undistortion", nullptr, 1.0, "1x or less"},
    {"GradientMap", nullptr, 1.0 / 3.0, "3x faster"},
    {"Repair", nullptr, 15.0, "15x or less"},
    {"OffsetPacking", nullptr, 20.0, "20x or less"},
    {"CreateDestroy", nullptr, 1.5, "1.5x or less"},
    {"CyclicTable", nullptr, 1.3, "1.3x or less"},
    {"CecPackageWithoutJpeg", nullptr, 0.0, ""},
    {"ProcessDumpsRefused", "Floor/Process", 0.0, ""},
    {"ProcessDumpsWritten", "Floor/Process", 0.0, ""},
    {"Configure/240/180", "Floor/Configure/240/180", 0.0, ""},
    {"Configure/640/480", "Floor/Configure/640/480", 0.0, ""},
};

// Keeps the console output and remembers each benchmark's median (or its only run).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(bool colour) : ConsoleReporter(colour ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Repeated benchmarks deliver aggregates (mean, median and others), of which the
            // median is kept. A single repetition has no aggregates, so its plain iteration run is
            // used instead.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            // The arguments belong to the name: one function may run several sizes.
            std::string name = run.run_name.function_name;
            // Args({240, 180}) on "Floor/Configure" gives "Floor/Configure/240/180", the key that
            // kRows looks up.
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            // The adjusted time is per iteration in the benchmark's own unit. Dividing by the
            // multiplier gives seconds, so 850 us becomes 850 / 1e6 = 0.00085 and rows in
            // different units can be compared.
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // A median replaces whatever is stored; a plain run is stored just until a median has
            // been seen for that name, whichever order they arrive in.
            if (median || seconds_.count(name) == 0 || !medianSeen_[name])
                seconds_[name] = seconds;
            if (median)
                medianSeen_[name] = true;
        }
    }

    void summary() const
    {
        std::printf("\n%-24s %12s %12s %9s  %s\n", "path", "time", "floor", "ratio", "aim");
        for (const Row &row : kRows) {
            const auto path = seconds_.find(row.path);
            const auto floor = seconds_.find(row.floor != nullptr ? row.floor : std::string(kFloorPrefix) + row.path);
            // A command-line filter can leave out either side of a pair; without both there is no
            // ratio to print.
            if (path == seconds_.end() || floor == seconds_.end())
                continue;
            const double ratio = path->second / floor->second;
            // With a path at 900 us and a floor at 300 us the ratio is 3.00, which misses an aim
            // of 2.0 and meets one of 8.0.
            const bool missed = row.aim > 0.0 && ratio > row.aim;
            // The strings returned by format are temporaries that live until the end of this full
            // expression, so their c_str() pointers hold for the whole printf.
            std::printf("%-24s %12s %12s %8.2fx%s%s%s\n", row.path, format(path->second).c_str(),
                        format(floor->second).c_str(), ratio, *row.text != '\0' ? "  " : "", row.text,
                        missed ? "  (missed)" : "");
        }
    }

private:
    static std::string format(double seconds)
    {
        char text[32];
        // One millisecond is the switch: 0.0123 prints as "12.30 ms" and 0.00085 as "850.0 us".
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
    // Initialize takes char **, so the defaults are writable arrays and not string literals.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.push_back(repetitions);
    args.push_back(interleave);
    args.push_back(aggregates);
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    // Has to come before Initialize, which removes the flags it recognises from args and lowers
    // count.
    const bool colour = zuvo::bench::colourWanted(count, args.data());
    benchmark::Initialize(&count, args.data());
    // What Initialize left over is unknown to the library, so a mistyped flag ends the program
    // before anything is timed.
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    zuvo::bench::RatioReporter reporter(colour);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.summary();
    benchmark::Shutdown();
    return 0;
}
