// Built apart from the rest of the library so that tests can link a temporary directory.
#include "debug_dir.h"

#ifndef ZUVO_DEBUG_DIR
#define ZUVO_DEBUG_DIR "/data/vendor/camera/"
#endif

namespace zuvo {

const char *debugDirectory()
{
    return ZUVO_DEBUG_DIR;
}

std::string debugPath(const char *fileName)
{
    return std::string(debugDirectory()) + fileName;
}

} // namespace zuvo
