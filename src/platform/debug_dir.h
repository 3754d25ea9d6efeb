// Where the calibration library writes its debug copies; fixed at build time.
#ifndef ZUVO_PLATFORM_DEBUG_DIR_H
#define ZUVO_PLATFORM_DEBUG_DIR_H

#include <string>

namespace zuvo {

// The directory, ending in '/'.
const char *debugDirectory();

// The directory followed by the file name.
std::string debugPath(const char *fileName);

} // namespace zuvo

#endif // ZUVO_PLATFORM_DEBUG_DIR_H
