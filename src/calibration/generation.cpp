// Result generation: fills the host's result record from record 0, runs the check that the
// calibration kind asks for and, for the offset kinds, has the offset OTP and OEM images packed.
#include <cstddef>
#include <cstring>

#include "log.h"
#include "result_record.h"
#include "zuvo_calib.h"
#include "zuvo_calib_ext.h"
#include "zuvo_settings.h"

namespace {

constexpr const char kName[] = "Zuvo_Calib_GenerateOTPBuffer";

// Copies a stretch of record 0 into the result byte for byte; the stretches are fixed by the
// two layouts, and some of them run across field boundaries (reserved bytes plus OffsetParams).
void copyStretch(Zuvo_Calib_Result *result, size_t resultOffset, const Zuvo_Calib_OutputParams *record,
                 size_t recordOffset, size_t size)
{
    std::memcpy(reinterpret_cast<unsigned char *>(result) + resultOffset,
                reinterpret_cast<const unsigned char *>(record) + recordOffset, size);
}

void copyCyclicCoefficients(Zuvo_Calib_Result *result, const Zuvo_Calib_OutputParams *record)
{
    copyStretch(result, offsetof(Zuvo_Calib_Result, cyclicCoefficient), record,
                offsetof(Zuvo_Calib_OutputParams, cyclicCoefficient), sizeof record->cyclicCoefficient);
}

void copyCrossTalk(Zuvo_Calib_Result *result, const Zuvo_Calib_OutputParams *record)
{
    copyStretch(result, offsetof(Zuvo_Calib_Result, cross_talk), record, offsetof(Zuvo_Calib_OutputParams, cross_talk),
                sizeof record->cross_talk);
}

int crossTalkPath(Zuvo_Calib_Handle *handle, Zuvo_Calib_Result *result)
{
    Zuvo_Calib_OutputParams *record = handle->pstOutputParams;
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_GenerateOTPBuffer: precec no write down", kName, 499);
    record->ucStatus = 0;
    // These show what the result held before this call: the copy comes after them.
    for (int i = 0; i < 6; ++i) {
        LogPrint(4, "[ %-24.24s - %-4d ] paramOutPut_cec_cross_talk_output_leavg[%d]: %f \n", kName, 508, i,
                 static_cast<double>(result->cross_talk[i].leftavg));
        LogPrint(4, "[ %-24.24s - %-4d ] paramOutPut_cec_cross_talk_output_rdi[%d]: %f \n", kName, 509, i,
                 static_cast<double>(result->cross_talk[i].difference));
    }
    copyCrossTalk(result, record);
    if (Zuvo_Calib_CheckCrossTalk(handle) != 0) {
        LogPrint(4, "[ %-24.24s - %-4d ] ZUVO_CALIB_CROSSTALK_CHECK Error", kName, 516);
        record->ucStatus = 0xFF;
        return ZUVO_CALIB_ERR_CROSSTALK;
    }
    LogPrint(4, "[ %-24.24s - %-4d ] ZUVO_CALIB_CROSSTALK_CHECK Successed!", kName, 523);
    zuvo::copyResultHeader(result, *record);
    LogPrint(4, "[ %-24.24s - %-4d ] uiCalibType == ZUVO_CALIB_CROSSTALK_CHECK", kName, 529);
    copyCyclicCoefficients(result, record);
    return ZUVO_CALIB_OK;
}

int depthPath(Zuvo_Calib_Handle *handle, Zuvo_Calib_Result *result)
{
    Zuvo_Calib_OutputParams *record = handle->pstOutputParams;
    record->ucStatus = 0;
    copyStretch(result, offsetof(Zuvo_Calib_Result, tDepth_check_result), record,
                offsetof(Zuvo_Calib_OutputParams, tDepth_check_result), sizeof record->tDepth_check_result);
    const int code = Zuvo_Calib_CheckDepthParams(handle);
    if (code != 0) {
        LogPrint(4, "[ %-24.24s - %-4d ] ZUVO_CALIB_DEPTH_CHECK Error", kName, 557);
        record->ucStatus = 0xFF;
        return code;
    }
    zuvo::copyResultHeader(result, *record);
    LogPrint(4, "[ %-24.24s - %-4d ] uiCalibType == ZUVO_CALIB_DEPTH_CHECK", kName, 564);
    return ZUVO_CALIB_OK;
}

void logFullResult(const Zuvo_Calib_Result *result, const Zuvo_Calib_OutputParams *record)
{
    for (int i = 0; i < 8; ++i)
        LogPrint(4, "[ %-24.24s - %-4d ] paramOutPut_stIntrinsicParamDC[%d]: %f \n", kName, 609, i,
                 static_cast<double>(result->stIntrinsicParamDC[i]));
    for (int i = 0; i < 6; ++i)
        LogPrint(4, "[ %-24.24s - %-4d ] paramOutPut_stExtrinsicParamDC[%d]: %f \n", kName, 612, i,
                 static_cast<double>(result->stExtrinsicParamDC[i]));
    // Each pair shows an entry's first coefficient, then its coefficient count.
    for (int i = 0; i < 6; ++i) {
        const Zuvo_Calib_CyclicCoefficient &own = record->cyclicCoefficient[i];
        const Zuvo_Calib_CyclicCoefficient &out = result->cyclicCoefficient[i];
        LogPrint(4, "[ %-24.24s - %-4d ] pDepthCalib_cyclicCoefficient[%d]: %f \n", kName, 615, i,
                 static_cast<double>(own.fCoeff[0]));
        LogPrint(4, "[ %-24.24s - %-4d ] pDepthCalib_cyclicCoefficient[%d]: %f \n", kName, 616, i,
                 static_cast<double>(own.iCoeffNum));
        LogPrint(4, "[ %-24.24s - %-4d ] paramOutPut_cyclicCoefficient[%d]: %f \n", kName, 618, i,
                 static_cast<double>(out.fCoeff[0]));
        LogPrint(4, "[ %-24.24s - %-4d ] paramOutPut_cyclicCoefficient[%d]: %f \n", kName, 619, i,
                 static_cast<double>(out.iCoeffNum));
    }
    for (int i = 0; i < 6; ++i) {
        LogPrint(4, "[ %-24.24s - %-4d ] paramOutPut_OffsetParams[%d]: %f \n", kName, 623, i,
                 static_cast<double>(result->OffsetParams[i]));
        LogPrint(4, "[ %-24.24s - %-4d ] pDepthCalib_OffsetParams[%d]: %f \n", kName, 624, i,
                 static_cast<double>(record->OffsetParams[i]));
    }
    for (int i = 0; i < 6; ++i) {
        const Zuvo_Calib_CrossTalk &entry = result->cross_talk[i];
        LogPrint(4, "[ %-24.24s - %-4d ] paramOutPut_cross_talk_leftavg[%d]: %f \n", kName, 627, i,
                 static_cast<double>(entry.leftavg));
        LogPrint(4, "[ %-24.24s - %-4d ] paramOutPut_cross_talk_flag[%d]: %d\n", kName, 628, i, entry.flag);
        LogPrint(4, "[ %-24.24s - %-4d ] paramOutPut_cross_talk[%d]_RDI: %f \n", kName, 629, i,
                 static_cast<double>(entry.difference));
    }
}

int fullPath(Zuvo_Calib_Handle *handle, Zuvo_Calib_Result *result, Zuvo_Calib_Output *output)
{
    const Zuvo_Calib_OutputParams *record = handle->pstOutputParams;
    // The status is copied before the camera check, so the result shows the status as it stood.
    zuvo::copyResultHeader(result, *record);
    zuvo::copyResultCamera(result, *record);
    copyCyclicCoefficients(result, record);
    copyStretch(result, offsetof(Zuvo_Calib_Result, ucReserved1), record,
                offsetof(Zuvo_Calib_OutputParams, ucReserved3),
                sizeof record->ucReserved3 + sizeof record->OffsetParams);
    copyCrossTalk(result, record);
    copyStretch(result, offsetof(Zuvo_Calib_Result, uiPassThrough), record,
                offsetof(Zuvo_Calib_OutputParams, uiPassThrough), sizeof record->uiPassThrough);
    logFullResult(result, record);

    // A failed camera check shows only in the status bytes; the path goes on.
    if (Zuvo_Calib_CheckCameraParams(handle) != 0) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_CheckParams:Check Camera Params Error!\n", kName, 635);
        zuvo::markAllRecords(handle, 0xFF);
    }

    const int kind = handle->pSetting->m_zuvo_offset_calib;
    if (kind == ZUVO_CALIB_CAMERA) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_CheckParams:pDepthCalib->pSetting->m_zuvo_offset_calib == 1\n",
                 kName, 648);
        return ZUVO_CALIB_ERR_FAIL;
    }
    // Here every kind above 1 is 3 or 8 and more: the offset kinds. 0 and below pack nothing.
    if (kind > ZUVO_CALIB_CAMERA && Zuvo_Offset_PackCameraParams(handle, output) != 0) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_CheckParams:Pack Camera Params Error!\n", kName, 663);
        return ZUVO_CALIB_ERR_FAIL;
    }
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_CheckParams:SUCCESS\n", kName, 680);
    return ZUVO_CALIB_OK;
}

} // namespace

extern "C" int Zuvo_Calib_GenerateOTPBuffer(Zuvo_Calib_Handle *pHandle, Zuvo_Calib_Result *paramOutPut,
                                            Zuvo_Calib_Output *pstOutput)
{
    // A handle without settings or records cannot come from creation; it is refused like a null one.
    if (pHandle == nullptr || paramOutPut == nullptr || pstOutput == nullptr || pHandle->pSetting == nullptr ||
        pHandle->pstOutputParams == nullptr) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_CheckParams:input params null!\n", kName, 488);
        return ZUVO_CALIB_ERR_FAIL;
    }
    const int kind = pHandle->pSetting->m_zuvo_offset_calib;
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_GenerateOTPBuffer: %d", kName, 495, kind);
    if (kind == ZUVO_CALIB_CROSSTALK_CHECK)
        return crossTalkPath(pHandle, paramOutPut);
    // 5 to 7 are judged like a depth check here; 5 is the repair's own type.
    if (kind >= ZUVO_CALIB_DEPTH_CHECK && kind <= 7)
        return depthPath(pHandle, paramOutPut);
    return fullPath(pHandle, paramOutPut, pstOutput);
}
