// The argument test shared by the package functions, with the refusal each one logs.
#include "package_input.h"

#include <algorithm>

#include "log.h"
#include "zuvo_settings.h"

namespace zuvo {

// Works out the bound first, so that the test and the logged refusal use the same number, and lets
// no pointer be read through before it has been tested.
bool testPackageInput(const Zuvo_Calib_Handle *pHandle, const char *pBuffer,
                      const Zuvo_Calib_OutputParams *pstOutputParams, unsigned char iTotalDistance,
                      const PackageArguments &package)
{
    const bool haveSettings = pHandle != nullptr && pHandle->pSetting != nullptr;
    // The smaller limit wins: 5 configured distances and a block limit of 3 give 3.
    const int bound = haveSettings ? std::min(pHandle->pSetting->m_iBoardDistanceNum, package.blockLimit) : 0;
    // The lower limit is needed too, since a distance of 0 would otherwise pass under any bound.
    const bool passed = haveSettings && pBuffer != nullptr && pstOutputParams != nullptr &&
                        (!package.readsHandleRecords || pHandle->pstOutputParams != nullptr) && iTotalDistance >= 1 &&
                        iTotalDistance <= bound;
    if (!passed)
        LogPrint(6, package.refusal.format, package.name, package.refusal.line, iTotalDistance, bound);
    return passed;
}

} // namespace zuvo
