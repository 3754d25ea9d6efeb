// The argument test that every package function makes before it writes a byte.
#ifndef ZUVO_CALIBRATION_PACKAGE_INPUT_H
#define ZUVO_CALIBRATION_PACKAGE_INPUT_H

#include <limits>

#include "pack_steps.h"
#include "zuvo_calib.h"

namespace zuvo {

// One package function's part of the test and how it says no.
struct PackageArguments {
    const char *name;
    PackMessage refusal; // iTotalDistance, the bound it was held to
    // The most distances the image has room for.
    int blockLimit = std::numeric_limits<int>::max();
    // Whether the package reads the handle's own records as well as the ones handed in.
    bool readsHandleRecords = false;
};

// Handle, settings, buffer and records present, and iTotalDistance in 1..Board_Distance_Num held
// to the block limit; a refusal is logged at priority 6, its bound 0 without settings.
bool testPackageInput(const Zuvo_Calib_Handle *pHandle, const char *pBuffer,
                      const Zuvo_Calib_OutputParams *pstOutputParams, unsigned char iTotalDistance,
                      const PackageArguments &package);

} // namespace zuvo

#endif // ZUVO_CALIBRATION_PACKAGE_INPUT_H
