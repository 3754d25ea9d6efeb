/* C interface of the calibration library: the records shared with the host by layout,
 * the enumerations and the six entry points. Layouts are those of a 64-bit little-endian
 * target and are pinned below; a host compiles against exactly these. */
#ifndef ZUVO_CALIB_H
#define ZUVO_CALIB_H

#include <stddef.h>
#include <stdint.h>

#include "zuvo_export.h"

#ifdef __cplusplus
/* Fixes the memory contract between host and library for one calibration run. The host fills an
   input record and Zuvo_Calib_Create hands back a handle, which the later calls take and
   Zuvo_Calib_Destory ends. The handle ties together the settings, the output buffers and one large
   record per board distance; the check copies selected parts of such a record into the much
   smaller result record. Reserved arrays hold every offset in place, so a field can change size
   only if its neighbours and the assertions change with it. */
class Settings;
#define ZUVO_LAYOUT_ASSERT(cond, msg) static_assert(cond, msg)
extern "C" {
#else
/* Opaque in C: only the handle's pointer to it is visible. */
typedef struct Settings Settings;
/* C spells the same check _Static_assert, a C11 keyword, so a C host has to be compiled as C11 or
   later. */
#define ZUVO_LAYOUT_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* The # operator turns the type name into text and joins it to the literal, so a mismatch in the
   first record below reports "Zuvo_Calib_Output size". */
#define ZUVO_ASSERT_SIZE(type, size) ZUVO_LAYOUT_ASSERT(sizeof(type) == (size), #type " size")
/* Size alone would miss two fields of equal width changing places; checking each offset catches
   that. */
#define ZUVO_ASSERT_OFFSET(type, field, off) \
    ZUVO_LAYOUT_ASSERT(offsetof(type, field) == (off), #type "." #field " offset")

/* The numbers are part of the interface, since hosts store them in uiCalibType. They are not
   contiguous: 6 and 7 have no name, though fuzz/settings_values.cpp also creates handles with them
   and expects success for settings with no negative buffer size. */
typedef enum Zuvo_Calib_Type {
    ZUVO_CALIB_PRECEC = 0,
    ZUVO_CALIB_CAMERA = 1,
    ZUVO_CALIB_CROSSTALK_CHECK = 2,
    ZUVO_CALIB_OFFSET = 3,
    ZUVO_CALIB_DEPTH_CHECK = 4,
    ZUVO_CALIB_REPAIR = 5,
    ZUVO_CALIB_REPAIRED = 8
} Zuvo_Calib_Type;

/* Zero is not the only good value: Zuvo_Calib_Process reports success as 2, so a plain test for
   nonzero would take it for an error. The value 11 has two names, so the call it came from decides
   its meaning, and a switch cannot carry both as case labels. */
typedef enum Zuvo_Calib_Status {
    ZUVO_CALIB_OK = 0,
    ZUVO_CALIB_ERR_FAIL = -1,
    ZUVO_CALIB_REPAIR_DONE = 2,
    ZUVO_CALIB_ERR_NO_CEC_DATA = 8,
    ZUVO_CALIB_ERR_NO_OTP_DATA = 9,
    ZUVO_CALIB_ERR_OFFSET_DATA = 10,
    ZUVO_CALIB_ERR_READ_SETTING = 11, /* from Zuvo_Calib_Create */
    ZUVO_CALIB_ERR_FPN_DATA = 11,     /* from Zuvo_Calib_Process */
    ZUVO_CALIB_ERR_NO_TEMP_FILE = 12,
    ZUVO_CALIB_ERR_CROSSTALK = 15,
    ZUVO_CALIB_ERR_CAMERA_SHIFT = 19,
    ZUVO_CALIB_ERR_CAMERA_ROTATION = 20,
    ZUVO_CALIB_ERR_MULTIFRAME_PRECISION = 24,
    ZUVO_CALIB_ERR_PLANE_PRECISION = 25,
    ZUVO_CALIB_ERR_ABSOLUTE_DEPTH = 26,
    ZUVO_CALIB_ERR_RGBD_RMS = 27,
    ZUVO_CALIB_ERR_RELATIVE_PRECISION = 28,
    ZUVO_CALIB_ERR_CEC_DATA = 32,
    ZUVO_CALIB_ERR_NO_FPN_DATA = 1014
} Zuvo_Calib_Status;

/* Selects the first index of tDepth_check_result, so its values must stay 0 and 1 to fit that
   array. */
typedef enum Zuvo_Calib_DistanceMode {
    MODE_DISTANCE_50CM = 0,
    MODE_DISTANCE_70CM = 1
} Zuvo_Calib_DistanceMode;

/* Two size and pointer pairs. Each 4-byte size is followed by 4 named bytes that bring the pointer
   to an 8-byte boundary: 2 x (4 + 4 + 8) = 32. */
typedef struct Zuvo_Calib_Output {
    /* In a handle from Zuvo_Calib_Create this is 0 for a repair. Otherwise it is
       OTP_Depth_Buffer_Size when the Zuvo_Offset_Calib setting equals ZUVO_CALIB_CAMERA, and
       OTP_Offset_Buffer_Size when it does not. */
    uint32_t uiDualOffsetBufSize;
    uint8_t ucReserved0[4];
    unsigned char *pDualOffsetBuffer;
    /* Depends on the calibration type: OTP_PRECEC_Buffer_Size for ZUVO_CALIB_PRECEC,
       OTP_CEC_Buffer_Size for ZUVO_CALIB_CROSSTALK_CHECK and 0 for the others. */
    uint32_t uiCecBufSize;
    uint8_t ucReserved1[4];
    unsigned char *pCecBuffer;
} Zuvo_Calib_Output;
ZUVO_ASSERT_SIZE(Zuvo_Calib_Output, 32);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Output, uiDualOffsetBufSize, 0x00);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Output, ucReserved0, 0x04);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Output, pDualOffsetBuffer, 0x08);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Output, uiCecBufSize, 0x10);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Output, ucReserved1, 0x14);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Output, pCecBuffer, 0x18);

/* 4 + 5 + 5 + 5 = 19 floats, hence 76 bytes with no padding. */
typedef struct Zuvo_Calib_CameraParam {
    float fFx;
    float fFy;
    float fCx;
    float fCy;
    float fReserved1[5];
    float fDistortion[5];
    float fReserved2[5];
} Zuvo_Calib_CameraParam;
ZUVO_ASSERT_SIZE(Zuvo_Calib_CameraParam, 76);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CameraParam, fFx, 0);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CameraParam, fFy, 4);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CameraParam, fCx, 8);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CameraParam, fCy, 12);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CameraParam, fReserved1, 16);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CameraParam, fDistortion, 36);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CameraParam, fReserved2, 56);

typedef struct Zuvo_Calib_ExtrinsicParam {
    float fRotation[3]; /* radians */
    float fTranslation[3];
    float fReserved[20];
} Zuvo_Calib_ExtrinsicParam;
ZUVO_ASSERT_SIZE(Zuvo_Calib_ExtrinsicParam, 104);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_ExtrinsicParam, fRotation, 0);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_ExtrinsicParam, fTranslation, 12);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_ExtrinsicParam, fReserved, 24);

/* One group of the temperature-shift file: a label line, then four lines converted in order into
   dSlope. Five doubles leave no padding, which lets fuzz/temp_shift.cpp compare whole arrays of
   groups with memcmp. */
typedef struct Zuvo_Calib_TempShift {
    double dSlope[4];
    double dFlag; /* 0 not loaded, 1 loaded, 2 loaded and selected by PinID */
} Zuvo_Calib_TempShift;
ZUVO_ASSERT_SIZE(Zuvo_Calib_TempShift, 40);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_TempShift, dSlope, 0);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_TempShift, dFlag, 32);

/* 16 bytes of header and 34 floats of 4 bytes give 152. */
typedef struct Zuvo_Calib_CyclicCoefficient {
    uint8_t ucParam;
    uint8_t ucReserved[3];
    uint32_t uiParamA;
    uint32_t uiParamB;
    int32_t iCoeffNum;
    float fCoeff[34];
} Zuvo_Calib_CyclicCoefficient;
ZUVO_ASSERT_SIZE(Zuvo_Calib_CyclicCoefficient, 152);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CyclicCoefficient, ucParam, 0);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CyclicCoefficient, ucReserved, 1);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CyclicCoefficient, uiParamA, 4);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CyclicCoefficient, uiParamB, 8);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CyclicCoefficient, iCoeffNum, 12);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CyclicCoefficient, fCoeff, 16);

/* Embedded by value in both the distance record and the result record, so resizing it moves the
   later fields of both. */
typedef struct Zuvo_Calib_DepthCheckResult {
    float fReserved1[5];
    float MultiFrame_Precision;
    float fReserved2;
    float Plan_Precision;
    float fReserved3[6];
    float Absolute_depth_erratio;
    float RGB2D_RMS;
    float Relative_precision_colerror;
    float Relative_precision_rowerror;
} Zuvo_Calib_DepthCheckResult;
ZUVO_ASSERT_SIZE(Zuvo_Calib_DepthCheckResult, 72);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_DepthCheckResult, fReserved1, 0);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_DepthCheckResult, MultiFrame_Precision, 20);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_DepthCheckResult, fReserved2, 24);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_DepthCheckResult, Plan_Precision, 28);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_DepthCheckResult, fReserved3, 32);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_DepthCheckResult, Absolute_depth_erratio, 56);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_DepthCheckResult, RGB2D_RMS, 60);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_DepthCheckResult, Relative_precision_colerror, 64);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_DepthCheckResult, Relative_precision_rowerror, 68);

typedef struct Zuvo_Calib_CrossTalk {
    uint8_t cdma;
    uint8_t ucReserved1[3];
    float fre;
    float leftavg;
    float difference;
    uint8_t ucReserved2[8];
    int32_t flag;
} Zuvo_Calib_CrossTalk;
ZUVO_ASSERT_SIZE(Zuvo_Calib_CrossTalk, 28);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CrossTalk, cdma, 0);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CrossTalk, ucReserved1, 1);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CrossTalk, fre, 4);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CrossTalk, leftavg, 8);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CrossTalk, difference, 12);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CrossTalk, ucReserved2, 16);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_CrossTalk, flag, 24);

#define ZUVO_FPN_VALUES_PER_ROW 1280
#define ZUVO_FPN_ROWS 480
/* 1280 x 480 = 614400 values of 16 bits, or 1228800 bytes. The parentheses keep the product whole
   inside a larger expression. */
#define ZUVO_FPN_CAPACITY (ZUVO_FPN_VALUES_PER_ROW * ZUVO_FPN_ROWS)

/* Each record takes over 1.2 MB, nearly all of it usFpnData, so it belongs on the heap and not in
   a local variable. Two board distances need 2465776 bytes, and the 64 MiB limit in
   fuzz/settings_values.cpp admits at most 54 records. */
typedef struct Zuvo_Calib_OutputParams {
    uint8_t ucCalibVersion;
    /* Holds the low 8 bits of the Board_Distance entry: 70 is kept as it is, while 300 would
       become 44. */
    uint8_t ucDistance;
    uint8_t ucStatus; /* 0xFF from creation and after a failed check, 0 after a passed one */
    uint8_t ucReserved0;
    Zuvo_Calib_CameraParam stIntrinsicParamDC[3];
    Zuvo_Calib_CameraParam stIntrinsicParam[3];
    Zuvo_Calib_ExtrinsicParam stExtrinsicParamDC;
    Zuvo_Calib_ExtrinsicParam stExtrinsicParam;
    /* Fills 0x29C to 0x4A7. The next offset, 0x4A8, is a multiple of 8, as the doubles in
       stTempShift require. */
    uint8_t ucReserved1[524];
    /* The order matches the name table that fuzz/temp_shift.cpp checks the PinID selection
       against, so the index identifies the group. */
    Zuvo_Calib_TempShift stTempShift[3]; /* lumentum, vertilite, ams */
    uint8_t ucReserved2[8];
    uint8_t ucReserved3[8]; /* copied into the result record with OffsetParams */
    float OffsetParams[196];
    Zuvo_Calib_CyclicCoefficient cyclicCoefficient[6];
    uint16_t usFpnData[ZUVO_FPN_CAPACITY];
    Zuvo_Calib_DepthCheckResult tDepth_check_result[2][6]; /* [distance mode][work mode] */
    Zuvo_Calib_CrossTalk cross_talk[6];
    int32_t iFpnJpegQuality;
    uint32_t uiFpnClipCount;
    uint32_t uiFpnHighCount;
    uint8_t ucReserved4[12];
    uint32_t uiPassThrough;
    /* Names the tail padding: the doubles give the record 8-byte alignment, so 1232884 bytes would
       be rounded up to 1232888 anyway. */
    uint8_t ucReserved5[4];
} Zuvo_Calib_OutputParams;
ZUVO_ASSERT_SIZE(Zuvo_Calib_OutputParams, 1232888);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, ucCalibVersion, 0x000000);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, ucDistance, 0x000001);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, ucStatus, 0x000002);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, ucReserved0, 0x000003);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, stIntrinsicParamDC, 0x000004);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, stIntrinsicParam, 0x0000E8);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, stExtrinsicParamDC, 0x0001CC);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, stExtrinsicParam, 0x000234);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, ucReserved1, 0x00029C);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, stTempShift, 0x0004A8);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, ucReserved2, 0x000520);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, ucReserved3, 0x000528);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, OffsetParams, 0x000530);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, cyclicCoefficient, 0x000840);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, usFpnData, 0x000BD0);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, tDepth_check_result, 0x12CBD0);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, cross_talk, 0x12CF30);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, iFpnJpegQuality, 0x12CFD8);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, uiFpnClipCount, 0x12CFDC);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, uiFpnHighCount, 0x12CFE0);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, ucReserved4, 0x12CFE4);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, uiPassThrough, 0x12CFF0);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OutputParams, ucReserved5, 0x12CFF4);
/* sizeof does not evaluate its operand, so the null pointer is never dereferenced; it only gives
   access to the member's type. */
ZUVO_LAYOUT_ASSERT(sizeof(((Zuvo_Calib_OutputParams *)0)->stIntrinsicParamDC) == 228, "intrinsics block");
ZUVO_LAYOUT_ASSERT(sizeof(((Zuvo_Calib_OutputParams *)0)->stTempShift) == 120, "temperature shift block");
ZUVO_LAYOUT_ASSERT(sizeof(((Zuvo_Calib_OutputParams *)0)->OffsetParams) == 784, "offset block");
ZUVO_LAYOUT_ASSERT(sizeof(((Zuvo_Calib_OutputParams *)0)->cyclicCoefficient) == 912, "cyclic block");
ZUVO_LAYOUT_ASSERT(sizeof(((Zuvo_Calib_OutputParams *)0)->usFpnData) == 1228800, "FPN block");
ZUVO_LAYOUT_ASSERT(sizeof(((Zuvo_Calib_OutputParams *)0)->tDepth_check_result) == 864, "depth-check block");
/* Pins the order of the dimensions: [6][2] would also total 864 bytes, but with a stride of 144
   instead of 6 x 72 = 432. */
ZUVO_LAYOUT_ASSERT(sizeof(((Zuvo_Calib_OutputParams *)0)->tDepth_check_result[0]) == 432, "depth-check stride");
ZUVO_LAYOUT_ASSERT(sizeof(((Zuvo_Calib_OutputParams *)0)->cross_talk) == 168, "cross-talk block");

typedef struct Zuvo_Calib_Handle {
    uint32_t uiImageBufWidth;
    uint32_t uiImageBufHeight;
    unsigned char *pImageBuf; /* allocated for the host; never read or written by the library */
    Settings *pSetting;
    Zuvo_Calib_Output stOutput;
    /* The handle has no count beside this pointer; it comes from the settings behind pSetting,
       which a C host cannot look into. */
    Zuvo_Calib_OutputParams *pstOutputParams; /* Board_Distance_Num records */
} Zuvo_Calib_Handle;
ZUVO_ASSERT_SIZE(Zuvo_Calib_Handle, 64);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Handle, uiImageBufWidth, 0x00);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Handle, uiImageBufHeight, 0x04);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Handle, pImageBuf, 0x08);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Handle, pSetting, 0x10);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Handle, stOutput, 0x18);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Handle, pstOutputParams, 0x38);

/* Includes the terminating zero, so a path may have 526 characters. The array starts at offset 9
   and 9 + 527 = 536, or 0x218, which leaves the next pointer aligned without padding. */
#define ZUVO_SETTING_PATH_CAPACITY 527

/* Clear the whole record before filling it, as fuzz/settings_values.cpp does, so that unused
   pointers and reserved bytes are zero. */
typedef struct Zuvo_Calib_InputParams {
    uint32_t uiCalibType; /* a Zuvo_Calib_Type */
    uint8_t ucReserved0[4];
    uint8_t ucDistanceNum;
    char szSettingFile[ZUVO_SETTING_PATH_CAPACITY];
    char *TemperatureShiftFile;
    /* Not const, so a C++ host needs a writable array here and cannot pass a string literal
       directly. */
    char *PinID;
    uint8_t ucReserved1[16];
    uint32_t uiImageWidth;
    uint32_t uiImageHeight;
    /* 0x240 + 22672 = 0x5AD0, which is where pFpnData has to lie. */
    uint8_t ucReserved2[22672];
    uint16_t *pFpnData; /* 640 x 480 frame for a repair */
} Zuvo_Calib_InputParams;
ZUVO_ASSERT_SIZE(Zuvo_Calib_InputParams, 23256);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_InputParams, uiCalibType, 0x0000);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_InputParams, ucReserved0, 0x0004);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_InputParams, ucDistanceNum, 0x0008);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_InputParams, szSettingFile, 0x0009);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_InputParams, TemperatureShiftFile, 0x0218);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_InputParams, PinID, 0x0220);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_InputParams, ucReserved1, 0x0228);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_InputParams, uiImageWidth, 0x0238);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_InputParams, uiImageHeight, 0x023C);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_InputParams, ucReserved2, 0x0240);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_InputParams, pFpnData, 0x5AD0);

/* Not a prefix of the distance record: the intrinsics are shortened, and the temperature shifts
   and FPN data are left out. It has to be filled field by field, since one copy of the leading
   bytes would put values at the wrong offsets. */
typedef struct Zuvo_Calib_Result {
    uint8_t ucCalibVersion;
    uint8_t ucDistance;
    uint8_t ucStatus;
    uint8_t ucReserved0;
    /* Only the first four floats of each camera's 76-byte block are kept, so fFx of camera 1 is
       element 4 and its fCy element 7. */
    float stIntrinsicParamDC[8]; /* fFx, fFy, fCx, fCy of camera 0, then of camera 1 */
    float stExtrinsicParamDC[6]; /* fRotation[3], fTranslation[3] */
    uint8_t ucReserved1[8];      /* record bytes 0x528 to 0x52F */
    float OffsetParams[196];
    Zuvo_Calib_CyclicCoefficient cyclicCoefficient[6];
    Zuvo_Calib_DepthCheckResult tDepth_check_result[2][6];
    Zuvo_Calib_CrossTalk cross_talk[6];
    /* As long as the span from iFpnJpegQuality to the end of ucReserved4 in the distance record: 4
       + 4 + 4 + 12 = 24 bytes. */
    uint8_t ucReserved2[24];
    uint32_t uiPassThrough;
} Zuvo_Calib_Result;
ZUVO_ASSERT_SIZE(Zuvo_Calib_Result, 2824);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Result, ucCalibVersion, 0x000);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Result, ucDistance, 0x001);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Result, ucStatus, 0x002);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Result, ucReserved0, 0x003);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Result, stIntrinsicParamDC, 0x004);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Result, stExtrinsicParamDC, 0x024);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Result, ucReserved1, 0x03C);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Result, OffsetParams, 0x044);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Result, cyclicCoefficient, 0x354);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Result, tDepth_check_result, 0x6E4);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Result, cross_talk, 0xA44);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Result, ucReserved2, 0xAEC);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_Result, uiPassThrough, 0xB04);

/* A 16-byte header and three full records: 16 + 3 x 1232888 = 3698680 bytes. The header length is
   a multiple of 8, which keeps the doubles in the records aligned. */
typedef struct Zuvo_Calib_OTPBuffer {
    uint8_t ucCalibVersion;
    uint8_t ucDistanceNum; /* at most 3 */
    uint8_t ucStatus;
    uint8_t ucReserved0;
    int32_t iOtpValue1;
    int32_t iOtpValue2;
    uint8_t ucReserved1[4];
    Zuvo_Calib_OutputParams stDistanceParams[3];
} Zuvo_Calib_OTPBuffer;
ZUVO_ASSERT_SIZE(Zuvo_Calib_OTPBuffer, 3698680);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OTPBuffer, ucCalibVersion, 0);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OTPBuffer, ucDistanceNum, 1);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OTPBuffer, ucStatus, 2);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OTPBuffer, ucReserved0, 3);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OTPBuffer, iOtpValue1, 4);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OTPBuffer, iOtpValue2, 8);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OTPBuffer, ucReserved1, 12);
ZUVO_ASSERT_OFFSET(Zuvo_Calib_OTPBuffer, stDistanceParams, 16);

/* The six entry points. Each returns a Zuvo_Calib_Status value that tells how the call went:
 * Zuvo_Calib_Process ZUVO_CALIB_REPAIR_DONE on success, Zuvo_Calib_Destory always 0. The verdict
 * of the camera-parameter check is not among them: it lies in every record's ucStatus (0x00
 * pass, 0xFF fail). Zuvo_Calib_CheckParams returns 0 whenever it has a handle and a result
 * record, Zuvo_Calib_GenerateOTPBuffer's value ignores that check, and the result record's
 * ucStatus is copied before the check, so it holds the verdict of the call before. */
ZUVO_EXPORT int Zuvo_Calib_Create(Zuvo_Calib_InputParams *pstInputParams, Zuvo_Calib_Output *pCalibBufs,
                                  Zuvo_Calib_Handle **ppHandle);
/* Compare the result with ZUVO_CALIB_REPAIR_DONE, whatever the calibration type; here 11 means
   ZUVO_CALIB_ERR_FPN_DATA. */
ZUVO_EXPORT int Zuvo_Calib_Process(Zuvo_Calib_Handle *pHandle, Zuvo_Calib_InputParams *pstInputParams);
/* To learn the verdict, read ucStatus in the handle's records after the call. On a new handle the
   first check leaves 0xFF in paramOutPut even if it passes, because that copy was taken while the
   record still held its creation value. */
ZUVO_EXPORT int Zuvo_Calib_CheckParams(Zuvo_Calib_Handle *pHandle, Zuvo_Calib_Result *paramOutPut);
/* A return of 0 does not mean that the camera parameters passed; look at the records' ucStatus
   before using the buffer. */
ZUVO_EXPORT int Zuvo_Calib_GenerateOTPBuffer(Zuvo_Calib_Handle *pHandle, Zuvo_Calib_Result *paramOutPut,
                                             Zuvo_Calib_Output *pstOutput);
ZUVO_EXPORT int Zuvo_Calib_ParseAndPrintCameraParams(Zuvo_Calib_Handle *pHandle, const char *pOtpFile,
                                                     const char *pTextFile);
/* The spelling is the exported symbol that hosts link against, so correcting it would break them.
   The result cannot signal a failure, and the handle must not be used afterwards. */
ZUVO_EXPORT int Zuvo_Calib_Destory(Zuvo_Calib_Handle *pDepthCalib);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZUVO_CALIB_H */
