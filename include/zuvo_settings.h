// In-memory form of the settings file, its list parsers and the string utilities (C++ only).
#ifndef ZUVO_SETTINGS_H
#define ZUVO_SETTINGS_H

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "zuvo_calib.h"
#include "zuvo_export.h"

struct _sCircleBoardInfo_t {
    int32_t iInfo0;
    int32_t iInfo1;
    float fInfo2;
    int32_t iInfo3;
    int32_t iInfo4;
};

// Standards (Camera_Params) or tolerances (Camera_Params_Threshold) of one chart distance.
struct tagCameraParamsInfo {
    // Three padding bytes follow, so the floats begin at offset 4 and the record takes 68 bytes.
    // Compare records field by field, since memcmp would also compare the padding.
    uint8_t ucId;
    float fUnused1;
    float fLeftCx;
    float fLeftCy;
    float fRightCx;
    float fRightCy;
    float fCxDiff;
    float fCyDiff;
    float fShift[3];
    float fRotationDeg[3];
    float fUnused2[3];
};

// The type name is part of the mangled name of the exported String2DepthCheckTheshold, so renaming
// it breaks programs already linked to that method.
struct tagDepthCheckTheshold {
    float MultiFramePrecisionn_Treshold;
    float PlanPrecision_Treshold;
    float DepthErratio_Treshold;
    float RGBD_RMS_Treshold;
    float RelativePrecision_Treshold;
};

struct tagDepthCheckParams {
    int32_t iParam0;
    int32_t iParam1;
    float fParam2;
    float fParam3;
    // Starts at offset 16 and brings the record to 56 bytes.
    uint8_t ucReserved[40];
};

// String helpers used by the list parsers; stateless, every operation works on its arguments.
class stringenc {
public:
    // Methods are exported one by one, not through the class, so a new method stays hidden from
    // users of the library until it carries the macro itself.
    ZUVO_EXPORT stringenc();
    ZUVO_EXPORT ~stringenc();

    ZUVO_EXPORT std::string remove_char(std::string &str, char ch);
    ZUVO_EXPORT std::vector<std::string> split(std::string &str, const char *delim);
    ZUVO_EXPORT std::string int2str(int value);
    ZUVO_EXPORT std::string float2str(double value);
    ZUVO_EXPORT int str2int(std::string &str);
    ZUVO_EXPORT double str2float(std::string &str);
    ZUVO_EXPORT std::string &strtoupper(std::string &str);
    // A const string, a temporary or a literal can only reach this overload, because the other one
    // needs a modifiable string to bind to.
    ZUVO_EXPORT std::string strtoupper(std::string str);
    ZUVO_EXPORT std::string &strtolower(std::string &str);
    ZUVO_EXPORT std::string strtolower(std::string str);
};

// List values are kept as a text member followed by its parsed form, such as m_strRoi and m_Roi;
// assigning one doesn't update the other. The data members are public, so adding or reordering
// them shifts offsets already compiled into a host.
class Settings {
public:
    Settings(); // not exported: only the library constructs a fresh object
    // Declaring the copy operations suppresses the implicit moves, so std::move on a Settings
    // object still copies. Code outside the library can create an object only through this
    // constructor, from an existing one.
    ZUVO_EXPORT Settings(const Settings &other);
    ZUVO_EXPORT Settings &operator=(const Settings &other);
    // m_pHandle and m_pImageBuf belong to others, so what they point to must not be released here.
    ZUVO_EXPORT ~Settings();

    // A cv::FileNode refers into its cv::FileStorage, so the storage must stay open during the
    // call.
    ZUVO_EXPORT void read(const cv::FileNode &node);
    // Takes no arguments and returns nothing, so it reports no failure to its caller; validity is
    // a separate question, answered by CheckParamsValid.
    ZUVO_EXPORT void PraseParams();
    ZUVO_EXPORT bool CheckParamsValid();
    ZUVO_EXPORT int GetCurPhotosDistanceIndex(int distance);

    // List-value parsers: the text comes in by value, the output by reference; no member is touched.
    ZUVO_EXPORT void String2CircleBoardInfo(std::string str, std::vector<_sCircleBoardInfo_t> &out);
    // Since the text is a copy, it can be handed to the stringenc helpers, which take non-const
    // references, without changing the caller's string.
    ZUVO_EXPORT int String2Vector_int(std::string str, std::vector<int> &out);
    ZUVO_EXPORT int String2CameraParams(std::string str, std::vector<tagCameraParamsInfo> &out);
    // Fills a single point, while String2Vector_Point_Vec fills a list. cv::Point has integer
    // coordinates, so a fraction in the text can't survive.
    ZUVO_EXPORT void String2Vector_Point(std::string str, cv::Point &out);
    ZUVO_EXPORT int String2Vector_float(std::string str, std::vector<float> &out);
    ZUVO_EXPORT int String2Vector_Point_Vec(std::string str, std::vector<cv::Point> &out);
    ZUVO_EXPORT int String2DepthCheckTheshold(std::string str, std::vector<tagDepthCheckTheshold> &out);
    ZUVO_EXPORT int String2DepthCheckParams(std::string str, tagDepthCheckParams &out);

    int m_iBsDetectCircle;
    int m_zuvo_offset_calib; // a Zuvo_Calib_Type; selects the generation's work
    std::string m_strFreqData;
    std::vector<float> m_vecFreqData;
    std::string m_strCECGrayThreshold;
    std::vector<int> m_grayThresthold;
    int m_iCECConfEdgeThreshold;
    int m_iCECImageHeight;
    int m_iCECImageWidth;
    int m_iCECBlockNum;
    int m_iCECAreaMin;
    int m_iCECAreaMax;
    int m_iCECLengthMin;
    int m_iCECLengthMax;
    int m_iCECPixelNum;
    int m_iCECLockupTableSize;
    float m_fCECCheckThreshold;
    std::string m_strCECLeftThreshold;
    std::vector<float> m_vecCECLeftThreshold;
    int m_iCECCheckFlag;
    int m_iCECCheckUp;
    int m_iCECCheckDown;
    int m_iCECCheckLeft;
    int m_iCECCheckRight;
    std::string m_strAdditionalOffsetRoi;
    std::vector<float> m_vecAdditionalOffsetRoi;
    std::string m_strAdditionalOffsetThreshold;
    std::vector<float> m_vecAdditionalOffsetThreshold;
    std::string m_strRoi;
    std::vector<cv::Point> m_Roi;
    std::string m_strCECPhaseOffset;
    std::vector<float> m_vecCECPhaseOffset;
    std::string m_strCECGroundTruth60M;
    std::vector<float> m_groundTruth60M;
    std::string m_strCECGroundTruth100M;
    std::vector<float> m_groundTruth100M;
    int m_iCECCatTreePositionError;
    std::string m_strCECPositionCheckCenter;
    cv::Point m_ptPositionCheckCenter;
    // This count and the next two are plain integers stored apart from the lists, so resizing
    // m_groundTruth60M, m_grayThresthold or m_Roi leaves them unchanged.
    int m_groundTruthNum;
    int m_grayThrestholdNum;
    int m_RoiNum;
    // Takes part in the object layout: removing it would move the members after it for code built
    // against this header.
    int m_iReserved[5];
    std::vector<std::string> m_vecReserved;
    std::string m_strInputFile;
    // The handle must outlive every use made through this pointer, and a copied pointer refers to
    // the same handle.
    Zuvo_Calib_Handle *m_pHandle; // not owned
    bool m_bValidInput;
    std::string m_strCircleBoardInfo;
    std::vector<_sCircleBoardInfo_t> m_vecCircleBoardInfo;
    float m_fFrontAngleThreshold;
    float m_fZRotateThreshold;
    int m_iBinaryMethod;
    int m_iBinaryThreshold;
    int m_iDebugLevel;
    int m_iCalibChartVersion;
    int m_iCalibChartPattern;
    int m_iCalibVersion;
    int m_iBoardDistanceNum;
    std::string m_strPhotosInOneDistance;
    std::vector<int> m_vecPhotosInOneDistance;
    std::string m_strBoardDistance;
    std::vector<int> m_vecBoardDistance;
    int m_iOTPDepthBufferSize;
    int m_iOTPOffsetBufferSize;
    int m_iOTPPRECECBufferSize;
    int m_iOTPCECBufferSize;
    int m_iOTPFPNBufferSize;
    std::string m_strCameraParams;
    std::vector<tagCameraParamsInfo> m_vecCameraParams;
    std::string m_strCameraParamsThreshold;
    // Same element type as m_vecCameraParams, so only the position tells tolerances from
    // standards. CheckCameraParams takes them in the opposite order to these members, thresholds
    // first.
    std::vector<tagCameraParamsInfo> m_vecCameraParamsThreshold;
    std::string m_strWriteOutputFileName;
    std::string m_strWriteCECResultsFileName;
    // No length is stored with the pointer type, so code that reads the buffer needs its size from
    // elsewhere.
    unsigned char *m_pImageBuf; // not owned
    int m_iDepthCheckThesholdnum;
    float m_fUniformityThreshold;
    float m_fUniformityCenterBrightnessThreshold;
    float m_fDepthCheckDistance;
    std::string m_strDepthCheckParameter;
    // Held by value, so a record exists even before a parse. The thresholds below are a vector
    // that may be empty, so check its size before indexing.
    tagDepthCheckParams m_stDepthCheckParams;
    std::string m_strDepthCheckThreshold;
    std::vector<tagDepthCheckTheshold> m_vecDepthCheckTheshold;
};

// Fills settings from the "Settings" map of a storage file; 1 when valid, -1 otherwise.
ZUVO_EXPORT int GetSetting(Settings &settings, const std::string &path);

#endif // ZUVO_SETTINGS_H
