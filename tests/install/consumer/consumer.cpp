// A host built against the installed library: reaches an unmangled entry point and mangled
// exports, and compiles the header that needs OpenCV.
#include <cstdio>
#include <cstring>

#include "zuvo_calib.h"
#include "zuvo_dump.h"
#include "zuvo_settings.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCRATCH_FILE\n", argv[0]);
        return 2;
    }
    int failures = 0;
    Zuvo_Calib_Handle *const untouched = reinterpret_cast<Zuvo_Calib_Handle *>(0x1);
    Zuvo_Calib_Handle *handle = untouched;
    if (Zuvo_Calib_Create(nullptr, nullptr, &handle) != ZUVO_CALIB_ERR_FAIL || handle != untouched) {
        std::fprintf(stderr, "a creation without input did not fail cleanly\n");
        ++failures;
    }

    const unsigned char bytes[5] = {0x5A, 0x00, 0xFF, 0x7F, 0x80};
    unsigned char back[8] = {};
    size_t got = 0;
    if (saveBuffToFile(argv[1], bytes, sizeof bytes) == 0) {
        if (FILE *f = std::fopen(argv[1], "rb")) {
            got = std::fread(back, 1, sizeof back, f);
            std::fclose(f);
        }
    }
    if (got != sizeof bytes || std::memcmp(back, bytes, sizeof bytes) != 0) {
        std::fprintf(stderr, "saveBuffToFile did not write the five bytes\n");
        ++failures;
    }
    // A member that hands a std::string across the library boundary.
    stringenc enc;
    if (enc.int2str(-42) != "-42") {
        std::fprintf(stderr, "stringenc::int2str(-42) did not give \"-42\"\n");
        ++failures;
    }
    std::printf("%s\n", failures == 0 ? "consumer OK" : "consumer FAILED");
    return failures == 0 ? 0 : 1;
}
