// Shared setup of the fuzz targets.
#include "fuzz_support.h"

#include <android/log.h>
#include <opencv2/core/utils/logger.hpp>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace zuvo::fuzz {

namespace {

void dropRecord(const struct __android_logger_data *, const char *) {}

} // namespace

// A logger that drops records, rather than closing fd 2, keeps crash reports visible while
// liblog still formats every message, so a bad format argument is still exercised.
void silenceLogs()
{
    __android_log_set_logger(dropRecord);
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
}

std::string scratchPath(const char *suffix)
{
    return std::string(ZUVO_FUZZ_WORK_DIR) + "input-" + std::to_string(getpid()) + suffix;
}

void writeFile(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

} // namespace zuvo::fuzz
