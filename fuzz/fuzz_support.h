// Shared setup of the fuzz targets: a quiet log, scratch files, an input reader, sample handles
// and buffers whose unused part a sanitizer guards.
#ifndef ZUVO_FUZZ_SUPPORT_H
#define ZUVO_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zuvo_calib.h"

namespace zuvo::fuzz {

// Drops the library's log records and OpenCV's own messages; sanitizer and libFuzzer
// reports still reach standard error.
void silenceLogs();

// A path in the build tree's scratch folder, unique to this process, ending in suffix.
std::string scratchPath(const char *suffix);

// Writes the bytes to path, replacing the file; aborts when that fails.
void writeFile(const std::string &path, const uint8_t *data, size_t size);

// A broken invariant is a finding: abort so that libFuzzer keeps the input.
inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Reads fields from the fuzzer's bytes; bytes past the end read as 0.
class Reader {
public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    // The value of count bytes at pos, little-endian.
    uint64_t number(size_t pos, size_t count) const
    {
        uint64_t value = 0;
        for (size_t i = 0; i < count; ++i)
            if (pos + i < size_)
                value |= static_cast<uint64_t>(data_[pos + i]) << (8 * i);
        return value;
    }

    // The bytes from pos on, and how many there are.
    const uint8_t *from(size_t pos) const { return data_ + (pos < size_ ? pos : size_); }
    size_t sizeFrom(size_t pos) const { return pos < size_ ? size_ - pos : 0; }

private:
    const uint8_t *data_;
    size_t size_;
};

// The bundled sample settings and temperature-shift files.
std::string sampleSettingsPath();
std::string sampleTempShiftPath();

// A handle created from the sample files through Zuvo_Calib_Create; aborts when that fails.
Zuvo_Calib_Handle *createSampleHandle(uint32_t calibType, Zuvo_Calib_Output *stored);

// A buffer of fixed capacity that hands out its last `size` bytes; under AddressSanitizer the
// bytes before them are poisoned, so that a read or write past either end of the part in use
// is reported although the allocation is larger.
class TailBuffer {
public:
    TailBuffer(unsigned char *storage, size_t capacity) : storage_(storage), capacity_(capacity) {}
    // Unpoisons the whole buffer, then poisons all but the last size bytes and returns them.
    unsigned char *expose(size_t size);
    size_t capacity() const { return capacity_; }

private:
    unsigned char *storage_;
    size_t capacity_;
};

} // namespace zuvo::fuzz

#endif // ZUVO_FUZZ_SUPPORT_H
