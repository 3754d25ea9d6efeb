// Shared setup of the fuzz targets: a quiet log and a per-process scratch file.
#ifndef ZUVO_FUZZ_SUPPORT_H
#define ZUVO_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace zuvo::fuzz {

// Drops the library's log records and OpenCV's own messages; sanitizer and libFuzzer
// reports still reach standard error.
void silenceLogs();

// A path in the build tree's scratch folder, unique to this process, ending in suffix.
std::string scratchPath(const char *suffix);

// Writes the bytes to path, replacing the file; aborts when that fails.
void writeFile(const std::string &path, const uint8_t *data, size_t size);

} // namespace zuvo::fuzz

#endif // ZUVO_FUZZ_SUPPORT_H
