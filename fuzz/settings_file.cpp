// Fuzz target: arbitrary bytes as a settings storage file read by GetSetting.
//
// OpenCV's YAML reader never returns on some malformed files (for example the four lines
// "%YAML:1.0", " -e", "-", "-" without a final line end), before any code of the library runs:
// run this target with a timeout and, for long sessions, in fork mode ignoring timeouts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "zuvo_settings.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zuvo::fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // OpenCV picks the format from the content; the suffix follows the first byte all the same.
    const char *suffix = ".yaml";
    if (size > 0 && data[0] == '<')
        suffix = ".xml";
    else if (size > 0 && data[0] == '{')
        suffix = ".json";
    const std::string path = zuvo::fuzz::scratchPath(suffix);
    zuvo::fuzz::writeFile(path, data, size);

    Settings settings;
    const int result = GetSetting(settings, path);
    if (result != 1 && result != -1)
        std::abort();
    // What was read must survive a copy, as the handle's Settings does.
    Settings copy(settings);
    copy = settings;
    return 0;
}
