// The result record's copies from record 0 and the records' status bytes.
#include "result_record.h"

#include "zuvo_settings.h"

namespace zuvo {

// Moves record data by plain assignment, with nothing tested: the status loop runs over the
// handle's records, and the two copies flatten one record into the result, whose pointer must be
// valid.
void markAllRecords(Zuvo_Calib_Handle *handle, unsigned char status)
{
    // With a count of 0 or less no record is touched.
    const int count = handle->pSetting->m_iBoardDistanceNum;
    for (int i = 0; i < count; ++i)
        handle->pstOutputParams[i].ucStatus = status;
}

void copyResultHeader(Zuvo_Calib_Result *result, const Zuvo_Calib_OutputParams &record)
{
    result->ucCalibVersion = record.ucCalibVersion;
    result->ucDistance = record.ucDistance;
    result->ucStatus = record.ucStatus;
}

void copyResultCamera(Zuvo_Calib_Result *result, const Zuvo_Calib_OutputParams &record)
{
    for (int cam = 0; cam < 2; ++cam) {
        const Zuvo_Calib_CameraParam &p = record.stIntrinsicParamDC[cam];
        // Four slots for each camera: fCx of camera 1 lands in slot 4 * 1 + 2 = 6.
        result->stIntrinsicParamDC[4 * cam + 0] = p.fFx;
        result->stIntrinsicParamDC[4 * cam + 1] = p.fFy;
        result->stIntrinsicParamDC[4 * cam + 2] = p.fCx;
        result->stIntrinsicParamDC[4 * cam + 3] = p.fCy;
    }
    for (int k = 0; k < 3; ++k) {
        // Rotation takes slots 0 to 2, translation 3 to 5.
        result->stExtrinsicParamDC[k] = record.stExtrinsicParamDC.fRotation[k];
        result->stExtrinsicParamDC[3 + k] = record.stExtrinsicParamDC.fTranslation[k];
    }
}

} // namespace zuvo
