// The argument test that every package function makes before it writes a byte.
#ifndef ZUVO_CALIBRATION_PACKAGE_INPUT_H
#define ZUVO_CALIBRATION_PACKAGE_INPUT_H

#include "zuvo_calib.h"
#include "zuvo_settings.h"

namespace zuvo {

struct PackageInput {
    bool passed;
    int boardDistanceNum; // what the refusal message shows: 0 without settings
};

// Handle, settings, buffer and records present, and iTotalDistance in 1..Board_Distance_Num.
inline PackageInput testPackageInput(const Zuvo_Calib_Handle *pHandle, const char *pBuffer,
                                     const Zuvo_Calib_OutputParams *pstOutputParams, unsigned char iTotalDistance)
{
    const bool haveSettings = pHandle != nullptr && pHandle->pSetting != nullptr;
    const int distanceNum = haveSettings ? pHandle->pSetting->m_iBoardDistanceNum : 0;
    const bool passed = haveSettings && pBuffer != nullptr && pstOutputParams != nullptr && iTotalDistance >= 1 &&
                        iTotalDistance <= distanceNum;
    return {passed, distanceNum};
}

} // namespace zuvo

#endif // ZUVO_CALIBRATION_PACKAGE_INPUT_H
