// Result checks: camera parameters, cross talk and depth accuracy judged against the settings.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "log.h"
#include "result_record.h"
#include "zuvo_calib.h"
#include "zuvo_calib_ext.h"
#include "zuvo_settings.h"

namespace {

// Rotation standards are in degrees. Deliberately the ten-digit value rather than M_PI:
// the boundary of the rotation test depends on it.
constexpr double kPi = 3.141592653;
constexpr size_t kDepthThresholdRecords = 12;
constexpr int kWorkModes = 6;
constexpr char kCheckName[] = "CheckCameraParams";

double toDegrees(float radians)
{
    return (static_cast<double>(radians) * 180.0) / kPi;
}

bool handleUsable(const Zuvo_Calib_Handle *pHandle)
{
    return pHandle != nullptr && pHandle->pSetting != nullptr && pHandle->pstOutputParams != nullptr;
}

// A list shorter than the distance count is served by its last entry; an empty one stays empty.
std::vector<tagCameraParamsInfo> extendedList(const std::vector<tagCameraParamsInfo> &list, int count)
{
    std::vector<tagCameraParamsInfo> local(list);
    while (!local.empty() && static_cast<long long>(local.size()) < count)
        local.push_back(local.back());
    return local;
}

// One axis of the optical-centre tests: left camera, right camera, then the pair; true when
// one of them logged.
bool opticalAxisDeviates(float cur0, float cur1, float stdLeft, float stdRight, float tolLeft, float tolRight,
                         float tolPair, int bDC, int D)
{
    if (std::fabs(stdLeft - cur0) > tolLeft) {
        LogPrint(6,
                 "[ %-24.24s - %-4d ] Zuvo_Calib_CheckCameraParams:bDC[%d],distance[%d],optical center error:\n"
                 "\t\t\t\t\t \t\t\t\t\tLeft Camera: cur(%.5f),standard(%.5f),threshold(%.5f)\n!",
                 kCheckName, 349, bDC, D, cur0, stdLeft, tolLeft);
        return true;
    }
    if (std::fabs(stdRight - cur1) > tolRight) {
        LogPrint(6,
                 "[ %-24.24s - %-4d ] Zuvo_Calib_CheckCameraParams:bDC[%d],distance[%d],optical center error:\n"
                 "\t\t\t\t\t \t\t\t\t\tRight Camera: cur(%.5f),standard(%.5f),threshold(%.5f)\n!",
                 kCheckName, 361, bDC, D, cur1, stdRight, tolRight);
        return true;
    }
    if (std::fabs(cur0 - cur1) > tolPair) {
        LogPrint(6,
                 "[ %-24.24s - %-4d ] Zuvo_Calib_CheckCameraParams:bDC[%d],distance[%d],optical center error:\n"
                 "\t\t\t\t\t \t\t\t\t\tRight Camera: left(%.5f),right(%.5f),threshold(%.5f)\n!",
                 kCheckName, 373, bDC, D, cur0, cur1, tolPair);
        return true;
    }
    return false;
}

// Optical-centre deviations are reported (the first one, then a summary) but never fail the check.
void checkOpticalCentres(const tagCameraParamsInfo &tol, const tagCameraParamsInfo &standard,
                         const Zuvo_Calib_CameraParam &cam0, const Zuvo_Calib_CameraParam &cam1, int bDC, int D)
{
    const bool deviates = opticalAxisDeviates(cam0.fCx, cam1.fCx, standard.fLeftCx, standard.fRightCx, tol.fLeftCx,
                                              tol.fRightCx, tol.fCxDiff, bDC, D) ||
                          opticalAxisDeviates(cam0.fCy, cam1.fCy, standard.fLeftCy, standard.fRightCy, tol.fLeftCy,
                                              tol.fRightCy, tol.fCyDiff, bDC, D);
    if (!deviates)
        return;
    LogPrint(6,
             "[ %-24.24s - %-4d ] Zuvo_Calib_CheckCameraParams:bDC[%d],distance[%d],optical center error:\n"
             "\t\t\t\t \t\t\t\tLeft  Camera:cur(%.5f,%.5f),standard(%.5f,%.5f),threshold(%.5f,%.5f)\n"
             "\t\t\t\t\t\t\t\t\t\t\t\tRight Camera: cur(%.5f,%.5f),standard(%.5f,%.5f),threshold(%.5f,%.5f)\n!",
             kCheckName, 390, bDC, D, cam0.fCx, cam0.fCy, standard.fLeftCx, standard.fLeftCy, tol.fLeftCx, tol.fLeftCy,
             cam1.fCx, cam1.fCy, standard.fRightCx, standard.fRightCy, tol.fRightCx, tol.fRightCy);
}

} // namespace

int Zuvo_Calib_CheckParams(Zuvo_Calib_Handle *pHandle, Zuvo_Calib_Result *paramOutPut)
{
    static const char kName[] = "Zuvo_Calib_CheckParams";
    if (!handleUsable(pHandle) || paramOutPut == nullptr) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_CheckParams:input params null!\n", kName, 24);
        return ZUVO_CALIB_ERR_FAIL;
    }

    // Copied before the check, so the result carries the status the record had on entry.
    const Zuvo_Calib_OutputParams &rec = pHandle->pstOutputParams[0];
    zuvo::copyResultHeader(paramOutPut, rec);
    zuvo::copyResultCamera(paramOutPut, rec);

    if (Zuvo_Calib_CheckCameraParams(pHandle) != ZUVO_CALIB_OK) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_CheckParams:Check Camera Params Error!\n", kName, 54);
        zuvo::markAllRecords(pHandle, 0xFF);
    }
    return ZUVO_CALIB_OK;
}

int Zuvo_Calib_CheckCameraParams(Zuvo_Calib_Handle *pHandle)
{
    static const char kName[] = "Zuvo_Calib_CheckCameraParams";
    if (!handleUsable(pHandle)) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_CheckCameraParams:input params error!\n", kName, 224);
        return ZUVO_CALIB_ERR_FAIL;
    }
    const Settings &settings = *pHandle->pSetting;
    const int distances = settings.m_iBoardDistanceNum;
    // The check sees at most 255 distances (its count is one byte), so longer local lists would
    // only cost memory.
    const int listLength = std::min(distances, 255);

    int r;
    try {
        const std::vector<tagCameraParamsInfo> thresholds =
            extendedList(settings.m_vecCameraParamsThreshold, listLength);
        const std::vector<tagCameraParamsInfo> standards = extendedList(settings.m_vecCameraParams, listLength);
        r = CheckCameraParams(pHandle, thresholds, standards, pHandle->pstOutputParams,
                              static_cast<unsigned char>(distances), 1);
    } catch (const std::bad_alloc &) {
        // Without room for the lists the check cannot pass.
        r = ZUVO_CALIB_ERR_FAIL;
    }

    if (r != ZUVO_CALIB_OK) {
        LogPrint(6,
                 "[ %-24.24s - %-4d ] Zuvo_Calib_CheckCameraParams:Camera params out of range in distortion "
                 "correction!\n",
                 kName, 257);
        return r;
    }
    zuvo::markAllRecords(pHandle, 0);
    LogPrint(4,
             "[ %-24.24s - %-4d ] Zuvo_Calib_CheckCameraParams:Camera params check success ,distortion correction!\n",
             kName, 266);
    return ZUVO_CALIB_OK;
}

int CheckCameraParams(Zuvo_Calib_Handle *pHandle, const std::vector<tagCameraParamsInfo> &thresholds,
                      const std::vector<tagCameraParamsInfo> &standards, Zuvo_Calib_OutputParams *pstOutputParams,
                      unsigned char distanceNum, int bDC)
{
    auto inputError = [&]() {
        LogPrint(6, "[ %-24.24s - %-4d ] CheckCameraParams:input params error!\n", kCheckName, 282);
        return ZUVO_CALIB_ERR_FAIL;
    };
    if (thresholds.empty() || standards.empty())
        return inputError();
    if (distanceNum == 0)
        return ZUVO_CALIB_OK;
    // A direct caller may hand short lists; refuse before anything is read past their end.
    if (pHandle == nullptr || pHandle->pSetting == nullptr || pstOutputParams == nullptr ||
        thresholds.size() < distanceNum || standards.size() < distanceNum ||
        pHandle->pSetting->m_vecBoardDistance.size() < distanceNum)
        return inputError();
    const std::vector<int> &boardDistance = pHandle->pSetting->m_vecBoardDistance;

    for (int n = 0; n < distanceNum; ++n) {
        const Zuvo_Calib_OutputParams &rec = pstOutputParams[n];
        const tagCameraParamsInfo &tol = thresholds[n];
        const tagCameraParamsInfo &standard = standards[n];
        const int D = boardDistance[n];
        const Zuvo_Calib_CameraParam *cams = bDC == 1 ? rec.stIntrinsicParamDC : rec.stIntrinsicParam;
        const Zuvo_Calib_ExtrinsicParam &ext = bDC == 1 ? rec.stExtrinsicParamDC : rec.stExtrinsicParam;
        const Zuvo_Calib_CameraParam &cam0 = cams[0];
        const Zuvo_Calib_CameraParam &cam1 = cams[1];

        LogPrint(4,
                 "[ %-24.24s - %-4d ] QFC: all paramenters:IntrinsicParam:[%.5f  %.5f  %.5f  %.5f  %.5f  %.5f  %.5f  "
                 "%.5f]\n",
                 kCheckName, 315, cam0.fFx, cam0.fFy, cam0.fCx, cam0.fCy, cam1.fFx, cam1.fFy, cam1.fCx, cam1.fCy);
        LogPrint(4,
                 "[ %-24.24s - %-4d ] QFC: all paramenters:distortion:[%.5f  %.5f  %.5f  %.5f  %.5f  %.5f  %.5f  "
                 "%.5f]\n",
                 kCheckName, 325, cam0.fDistortion[0], cam0.fDistortion[1], cam0.fDistortion[2], cam0.fDistortion[3],
                 cam1.fDistortion[0], cam1.fDistortion[1], cam1.fDistortion[2], cam1.fDistortion[3]);
        LogPrint(4, "[ %-24.24s - %-4d ] QFC: all paramenters:ExtrinsicParam:[%.5f  %.5f  %.5f  %.5f  %.5f  %.5f]\n",
                 kCheckName, 333, ext.fRotation[0], ext.fRotation[1], ext.fRotation[2], ext.fTranslation[0],
                 ext.fTranslation[1], ext.fTranslation[2]);

        checkOpticalCentres(tol, standard, cam0, cam1, bDC, D);

        for (int k = 0; k < 3; ++k) {
            if (std::fabs(standard.fShift[k] - ext.fTranslation[k]) > tol.fShift[k]) {
                LogPrint(6,
                         "[ %-24.24s - %-4d ] Zuvo_Calib_CheckCameraParams:bDC[%d],distance[%d],shift[%d] param "
                         "error:\n\t\t\t\t\t \t\t\t\t\tcur(%.5f),standard(%.5f),threshold(%.5f)!\n",
                         kCheckName, 414, bDC, D, k, ext.fTranslation[k], standard.fShift[k], tol.fShift[k]);
                LogPrint(6,
                         "[ %-24.24s - %-4d ] Zuvo_Calib_CheckCameraParams:bDC[%d],distance[%d],shift param "
                         "error:\n\t\t\t\t \t\t\t\tcur(%.5f,%.5f,%.5f),standard(%.5f,%.5f,%.5f),threshold(%.5f,%.5f,"
                         "%.5f)!\n",
                         kCheckName, 428, bDC, D, ext.fTranslation[0], ext.fTranslation[1], ext.fTranslation[2],
                         standard.fShift[0], standard.fShift[1], standard.fShift[2], tol.fShift[0], tol.fShift[1],
                         tol.fShift[2]);
                return ZUVO_CALIB_ERR_CAMERA_SHIFT;
            }
        }

        for (int k = 0; k < 3; ++k) {
            const double cur = toDegrees(ext.fRotation[k]);
            if (std::fabs(static_cast<double>(standard.fRotationDeg[k]) - cur) >
                static_cast<double>(tol.fRotationDeg[k])) {
                LogPrint(6,
                         "[ %-24.24s - %-4d ] Zuvo_Calib_CheckCameraParams:bDC[%d],distance[%d],rotation[%d] param "
                         "error:\n\t\t\t\t\t \t\t\t\t\tcur(%.5f)-standard(%.5f)>threshold(%.5f)!\n",
                         kCheckName, 445, bDC, D, k, cur, standard.fRotationDeg[k], tol.fRotationDeg[k]);
                LogPrint(6,
                         "[ %-24.24s - %-4d ] Zuvo_Calib_CheckCameraParams:bDC[%d],distance[%d],rotation param "
                         "error:\n\t\t\t\t \t\t\t\tcur(%.5f,%.5f,%.5f)-standard(%.5f,%.5f,%.5f)>threshold(%.5f,%.5f,"
                         "%.5f)!\n",
                         kCheckName, 459, bDC, D, toDegrees(ext.fRotation[0]), toDegrees(ext.fRotation[1]),
                         toDegrees(ext.fRotation[2]), standard.fRotationDeg[0], standard.fRotationDeg[1],
                         standard.fRotationDeg[2], tol.fRotationDeg[0], tol.fRotationDeg[1], tol.fRotationDeg[2]);
                return ZUVO_CALIB_ERR_CAMERA_ROTATION;
            }
        }

        LogPrint(4, "[ %-24.24s - %-4d ] CheckCameraParams:Camera Params Distance Num[%d] Check OK!\n", kCheckName, 503,
                 n);
    }
    return ZUVO_CALIB_OK;
}

int Zuvo_Calib_CheckCrossTalk(Zuvo_Calib_Handle *pHandle)
{
    static const char kName[] = "Zuvo_Calib_CheckCrossTalk";
    // The camera check's text is the one this check has always logged for bad input.
    if (!handleUsable(pHandle) || pHandle->pSetting->m_vecCECLeftThreshold.empty()) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_CheckCameraParams:input params error!\n", kName, 69);
        return ZUVO_CALIB_ERR_FAIL;
    }
    const Zuvo_Calib_CrossTalk &e = pHandle->pstOutputParams[0].cross_talk[0];
    const float leftThreshold = pHandle->pSetting->m_vecCECLeftThreshold[0];
    const float checkThreshold = pHandle->pSetting->m_fCECCheckThreshold;

    const bool failed = std::fabs(e.leftavg) > leftThreshold || std::fabs(e.difference) > checkThreshold;
    if (failed) {
        LogPrint(6,
                 "[ %-24.24s - %-4d ] Zuvo_Calib_CheckCrossTalk: fre:%f, cdma:%d, leftavg:%f, difference:%f, "
                 "cross_talk error!!!\n",
                 kName, 78, e.fre, e.cdma, e.leftavg, e.difference);
    }
    const int status = failed ? ZUVO_CALIB_ERR_FAIL : ZUVO_CALIB_OK;
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_CheckCrossTalk:cross_talk done eStatus:%d!!!\n", kName, 83, status);
    if (failed)
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_CheckCrossTalk: Cross_talk error!!!\n", kName, 86);
    return status;
}

int Zuvo_Calib_CheckDepthParams(Zuvo_Calib_Handle *pHandle)
{
    static const char kName[] = "Zuvo_Calib_CheckDepthParams";
    if (!handleUsable(pHandle) || pHandle->pSetting->m_vecDepthCheckTheshold.size() < kDepthThresholdRecords) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_CheckCameraParams:input params error!\n", kName, 99);
        return ZUVO_CALIB_ERR_FAIL;
    }
    // Record 6 x mode + work mode, the same [mode][work mode] order as the results.
    tagDepthCheckTheshold stDepthCheckTreshold[2][kWorkModes];
    const std::vector<tagDepthCheckTheshold> &list = pHandle->pSetting->m_vecDepthCheckTheshold;
    for (int m = 0; m < 2; ++m)
        for (int w = 0; w < kWorkModes; ++w)
            stDepthCheckTreshold[m][w] = list[static_cast<size_t>(kWorkModes * m + w)];

    const Zuvo_Calib_OutputParams &rec = pHandle->pstOutputParams[0];
    int code = ZUVO_CALIB_OK;
    int m = 0;
    bool workModePass = false;
    if (rec.ucDistance == MODE_DISTANCE_70CM) {
        LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Depth_check distance is MODE_DISTANCE_70CM!!!\n", kName, 150);
        m = 1;
    } else if (rec.ucDistance == MODE_DISTANCE_50CM) {
        LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Depth_check distance is MODE_DISTANCE_50CM!!!\n", kName, 117);
        workModePass = true;
    }

    // Every test runs and logs; the last failing one decides the code.
    if (workModePass) {
        for (int w = 0; w < kWorkModes; ++w) {
            const Zuvo_Calib_DepthCheckResult &R = rec.tDepth_check_result[0][w];
            const tagDepthCheckTheshold &S = stDepthCheckTreshold[0][w];
            LogPrint(4, "[ %-24.24s - %-4d ] tDepth_check_result[%d][%d].RGB2D_RMS = %f\n", kName, 121, 0, w,
                     R.RGB2D_RMS);
            LogPrint(4, "[ %-24.24s - %-4d ] stDepthCheckTreshold[%d][%d].RGBD_RMS_Treshold = %f\n", kName, 122, 0, w,
                     S.RGBD_RMS_Treshold);
            LogPrint(4, "[ %-24.24s - %-4d ] tDepth_check_result[%d][%d].Relative_precision_colerror = %f\n", kName,
                     123, 0, w, R.Relative_precision_colerror);
            LogPrint(4, "[ %-24.24s - %-4d ] tDepth_check_result[%d][%d].Relative_precision_rowerror = %f\n", kName,
                     124, 0, w, R.Relative_precision_rowerror);
            LogPrint(4, "[ %-24.24s - %-4d ] stDepthCheckTreshold[%d][%d].RelativePrecision_Treshold = %f\n", kName,
                     125, 0, w, S.RelativePrecision_Treshold);
            if (R.RGB2D_RMS > S.RGBD_RMS_Treshold) {
                LogPrint(6, "[ %-24.24s - %-4d ] workdistance(%d),workmod(%d) RGBD Test error.rms(%f)\n", kName, 128, 0,
                         w, R.RGB2D_RMS);
                code = ZUVO_CALIB_ERR_RGBD_RMS;
            }
            if (std::fabs(R.Relative_precision_colerror) > S.RelativePrecision_Treshold) {
                LogPrint(6,
                         "[ %-24.24s - %-4d ] workdistance(%d),workmod(%d) Relative_precision_colerror(%f) threadhold "
                         "= (%f)\n",
                         kName, 135, 0, w, R.Relative_precision_colerror, S.RelativePrecision_Treshold);
                code = ZUVO_CALIB_ERR_RELATIVE_PRECISION;
            }
            if (std::fabs(R.Relative_precision_rowerror) > S.RelativePrecision_Treshold) {
                LogPrint(6,
                         "[ %-24.24s - %-4d ] workdistance(%d),workmod(%d) Relative_precision_rowerror(%f) threadhold "
                         "= (%f)\n",
                         kName, 142, 0, w, R.Relative_precision_rowerror, S.RelativePrecision_Treshold);
                code = ZUVO_CALIB_ERR_RELATIVE_PRECISION;
            }
        }
    }

    const int last = kWorkModes - 1;
    const Zuvo_Calib_DepthCheckResult &R = rec.tDepth_check_result[m][last];
    const tagDepthCheckTheshold &S = stDepthCheckTreshold[m][last];
    LogPrint(4, "[ %-24.24s - %-4d ] tDepth_check_result[%d][%d].MultiFrame_Precision = %f\n", kName, 187, m, last,
             R.MultiFrame_Precision);
    LogPrint(4, "[ %-24.24s - %-4d ] stDepthCheckTreshold[%d][%d].MultiFramePrecisionn_Treshold = %f\n", kName, 188, m,
             last, S.MultiFramePrecisionn_Treshold);
    LogPrint(4, "[ %-24.24s - %-4d ] tDepth_check_result[%d][%d].Plan_Precision = %f\n", kName, 189, m, last,
             R.Plan_Precision);
    LogPrint(4, "[ %-24.24s - %-4d ] stDepthCheckTreshold[%d][%d].PlanPrecision_Treshold = %f\n", kName, 190, m, last,
             S.PlanPrecision_Treshold);
    LogPrint(4, "[ %-24.24s - %-4d ] tDepth_check_result[%d][%d].Absolute_depth_erratio = %f\n", kName, 191, m, last,
             R.Absolute_depth_erratio);
    LogPrint(4, "[ %-24.24s - %-4d ] stDepthCheckTreshold[%d][%d].DepthErratio_Treshold = %f\n", kName, 192, m, last,
             S.DepthErratio_Treshold);
    if (R.MultiFrame_Precision > S.MultiFramePrecisionn_Treshold) {
        LogPrint(6, "[ %-24.24s - %-4d ] workdistance(%d),workmod(%d) MultiFrame_Precision Test error:(%f)\n", kName,
                 195, m, last, R.MultiFrame_Precision);
        code = ZUVO_CALIB_ERR_MULTIFRAME_PRECISION;
    }
    if (R.Plan_Precision > S.PlanPrecision_Treshold) {
        LogPrint(6, "[ %-24.24s - %-4d ] workdistance(%d),workmod(%d) Plan_Precision Test error:(%f)\n", kName, 201, m,
                 last, R.Plan_Precision);
        code = ZUVO_CALIB_ERR_PLANE_PRECISION;
    }
    // Signed, unlike the other deviations: a negative error never fails.
    if (R.Absolute_depth_erratio > S.DepthErratio_Treshold) {
        LogPrint(6,
                 "[ %-24.24s - %-4d ] workdistance(%d),workmod(%d) absolute_depth Test error.rms(%f) threadhold = "
                 "(%f)\n",
                 kName, 208, m, last, R.Absolute_depth_erratio, S.DepthErratio_Treshold);
        code = ZUVO_CALIB_ERR_ABSOLUTE_DEPTH;
    }

    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_CheckDepthParams retvalue = %d,run end\n", kName, 214, code);
    return code;
}
