// Shared pieces of the benchmarks: the copy floor and the names that pair a path with its floor.
#ifndef ZUVO_BENCH_ROWS_H
#define ZUVO_BENCH_ROWS_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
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

} // namespace zuvo::bench

#endif // ZUVO_BENCH_ROWS_H
