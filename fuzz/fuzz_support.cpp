// Shared setup of the fuzz targets.
#include "fuzz_support.h"

#include <android/log.h>
#include <opencv2/core/utils/logger.hpp>
#include <sanitizer/asan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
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

std::string sampleSettingsPath()
{
    return std::string(ZUVO_FUZZ_DATA_DIR) + "/settings.yaml";
}

std::string sampleTempShiftPath()
{
    return std::string(ZUVO_FUZZ_DATA_DIR) + "/temperature_shift.txt";
}

Zuvo_Calib_Handle *createSampleHandle(uint32_t calibType, Zuvo_Calib_Output *stored)
{
    // The input record is large and only read during the call.
    Zuvo_Calib_InputParams *input = new Zuvo_Calib_InputParams{};
    const std::string settings = sampleSettingsPath();
    std::string tempShift = sampleTempShiftPath();
    char pin[] = "sunny_lumentum";
    if (settings.size() >= sizeof input->szSettingFile)
        std::abort();
    std::memcpy(input->szSettingFile, settings.c_str(), settings.size() + 1);
    input->uiCalibType = calibType;
    input->ucDistanceNum = 2; // the sample's chart distances
    input->TemperatureShiftFile = tempShift.data();
    input->PinID = pin;
    Zuvo_Calib_Handle *handle = nullptr;
    const int result = Zuvo_Calib_Create(input, stored, &handle);
    delete input;
    if (result != ZUVO_CALIB_OK || handle == nullptr) {
        std::fprintf(stderr, "creating a handle from %s failed with %d\n", settings.c_str(), result);
        std::abort();
    }
    return handle;
}

unsigned char *TailBuffer::expose(size_t size)
{
    if (size > capacity_)
        std::abort();
    ASAN_UNPOISON_MEMORY_REGION(storage_, capacity_);
    ASAN_POISON_MEMORY_REGION(storage_, capacity_ - size);
    return storage_ + (capacity_ - size);
}

} // namespace zuvo::fuzz
