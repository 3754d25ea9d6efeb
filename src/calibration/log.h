// Log path of the calibration library: every unit that logs gets its own LogPrint copy,
// and all of them hand the format untouched to the Android log.
#ifndef ZUVO_CALIBRATION_LOG_H
#define ZUVO_CALIBRATION_LOG_H

#include <android/log.h>

#include <cstdarg>

// A unit that must log at one fixed priority defines this before including the header.
#ifndef ZUVO_LOG_FIXED_PRIORITY
#define ZUVO_LOG_FIXED_PRIORITY 0
#endif

namespace {

constexpr const char kLogTag[] = "Zuvo_For_Andriod";

[[maybe_unused]] __attribute__((format(printf, 2, 3))) void LogPrint(int priority, const char *format, ...)
{
    if (ZUVO_LOG_FIXED_PRIORITY != 0)
        priority = ZUVO_LOG_FIXED_PRIORITY;
    va_list args;
    va_start(args, format);
    __android_log_vprint(priority, kLogTag, format, args);
    va_end(args);
}

} // namespace

#endif // ZUVO_CALIBRATION_LOG_H
