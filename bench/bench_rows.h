// Shared pieces of the benchmarks: the copy floor, the log it may carry, and the names that pair a
// path with its floor.
#ifndef ZUVO_BENCH_ROWS_H
#define ZUVO_BENCH_ROWS_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace zuvo::bench {

// A floor benchmark is named "Floor/" followed by its path's name.
constexpr const char kFloorPrefix[] = "Floor/";

// memcpy of bytes, the destination about 2 KB past a 4 KB multiple from the source: glibc's copy
// slows down several times when the two alias modulo 4 KB.
class CopyFloor {
public:
    explicit CopyFloor(std::size_t bytes) : bytes_(bytes), storage_(2 * bytes + 8192) {}
    void run()
    {
        std::memcpy(storage_.data() + ((bytes_ + 4095) / 4096 + 1) * 4096 + 2048, storage_.data(), bytes_);
        benchmark::ClobberMemory();
    }

private:
    std::size_t bytes_;
    std::vector<unsigned char> storage_;
};

// Registers the copy of (read + written) / 2 bytes, which reads and writes as much as the path moves.
void registerCopyFloor(const char *path, std::size_t read, std::size_t written);

// One record as the library handed it to liblog.
struct LogLine {
    int priority;
    std::string tag;
    std::string text;
};

// The records that call writes, caught by a logger of our own instead of being written.
std::vector<LogLine> captureLog(const std::function<void()> &call);

// The copy floor plus writing, with __android_log_write, the lines that the path must log too;
// lines() gives them, captured once on the floor's first run.
void registerLoggedCopyFloor(const char *path, std::size_t read, std::size_t written,
                             std::function<std::vector<LogLine>()> lines);

} // namespace zuvo::bench

#endif // ZUVO_BENCH_ROWS_H
