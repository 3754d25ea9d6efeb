// Layouts of the CEC and pre-CEC images and the internal road to their package functions.
#ifndef ZUVO_CALIBRATION_CEC_IMAGE_H
#define ZUVO_CALIBRATION_CEC_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include <opencv2/core.hpp>

#include "zuvo_calib.h"

namespace zuvo::cec {

// Packed so that a filled record is the image's bytes as they stand, ready to copy.
#pragma pack(push, 1)
struct CecOTPEntry {
    uint8_t ucEntryNo;
    uint8_t ucParam;
    uint32_t uiParamA;
    uint32_t uiParamB;
    int32_t iCoeffNum;
    float fCoeff[24];
    uint8_t ucCheckSum; // over bytes 0..109
};

// Everything before the FPN block.
struct CecOTP {
    uint8_t ucCalibVersion;
    uint8_t ucCecEntryNum;
    uint8_t ucReserved0[2];
    uint32_t uiImageWidth;
    uint32_t uiImageHeight;
    CecOTPEntry stEntry[6];
    uint8_t ucReserved1[21];
    uint8_t ucCheckSum; // over bytes 0..698, entry checksums included
    uint32_t uiImageWidth2;
    uint32_t uiImageHeight2;
};

// Head of the JPEG block, right after CecOTP; the JPEG bytes follow it.
struct CecOTPJpegHead {
    int32_t iFpnJpegQuality;
    uint32_t uiFpnClipCount;
    uint32_t uiFpnHighCount;
    uint32_t uiJpegSize;
    uint32_t uiFpnHighCount2;
    uint32_t uiFpnHighCount3;
};

struct PrececOTP {
    uint8_t ucCalibVersion;
    uint8_t ucReserved0[3];
    uint32_t uiParamA;
    int32_t iCoeffNum;
    uint8_t ucReserved1[8];
    float fCoeff[34]; // only the first iCoeffNum are written
};
#pragma pack(pop)

static_assert(sizeof(CecOTPEntry) == 111, "CecOTPEntry size");
static_assert(offsetof(CecOTPEntry, ucEntryNo) == 0, "CecOTPEntry.ucEntryNo");
static_assert(offsetof(CecOTPEntry, ucParam) == 1, "CecOTPEntry.ucParam");
static_assert(offsetof(CecOTPEntry, uiParamA) == 2, "CecOTPEntry.uiParamA");
static_assert(offsetof(CecOTPEntry, uiParamB) == 6, "CecOTPEntry.uiParamB");
static_assert(offsetof(CecOTPEntry, iCoeffNum) == 10, "CecOTPEntry.iCoeffNum");
static_assert(offsetof(CecOTPEntry, fCoeff) == 14, "CecOTPEntry.fCoeff");
static_assert(offsetof(CecOTPEntry, ucCheckSum) == 110, "CecOTPEntry.ucCheckSum");

static_assert(sizeof(CecOTP) == 708, "CecOTP size");
static_assert(offsetof(CecOTP, ucCalibVersion) == 0, "CecOTP.ucCalibVersion");
static_assert(offsetof(CecOTP, ucCecEntryNum) == 1, "CecOTP.ucCecEntryNum");
static_assert(offsetof(CecOTP, ucReserved0) == 2, "CecOTP.ucReserved0");
static_assert(offsetof(CecOTP, uiImageWidth) == 4, "CecOTP.uiImageWidth");
static_assert(offsetof(CecOTP, uiImageHeight) == 8, "CecOTP.uiImageHeight");
static_assert(offsetof(CecOTP, stEntry) == 12, "CecOTP.stEntry");
static_assert(offsetof(CecOTP, ucReserved1) == 678, "CecOTP.ucReserved1");
static_assert(offsetof(CecOTP, ucCheckSum) == 699, "CecOTP.ucCheckSum");
static_assert(offsetof(CecOTP, uiImageWidth2) == 700, "CecOTP.uiImageWidth2");
static_assert(offsetof(CecOTP, uiImageHeight2) == 704, "CecOTP.uiImageHeight2");

static_assert(sizeof(CecOTPJpegHead) == 24, "CecOTPJpegHead size");
static_assert(offsetof(CecOTPJpegHead, iFpnJpegQuality) == 0, "CecOTPJpegHead.iFpnJpegQuality");
static_assert(offsetof(CecOTPJpegHead, uiFpnClipCount) == 4, "CecOTPJpegHead.uiFpnClipCount");
static_assert(offsetof(CecOTPJpegHead, uiFpnHighCount) == 8, "CecOTPJpegHead.uiFpnHighCount");
static_assert(offsetof(CecOTPJpegHead, uiJpegSize) == 12, "CecOTPJpegHead.uiJpegSize");
static_assert(offsetof(CecOTPJpegHead, uiFpnHighCount2) == 16, "CecOTPJpegHead.uiFpnHighCount2");
static_assert(offsetof(CecOTPJpegHead, uiFpnHighCount3) == 20, "CecOTPJpegHead.uiFpnHighCount3");

static_assert(sizeof(PrececOTP) == 156, "PrececOTP size");
static_assert(offsetof(PrececOTP, ucCalibVersion) == 0, "PrececOTP.ucCalibVersion");
static_assert(offsetof(PrececOTP, ucReserved0) == 1, "PrececOTP.ucReserved0");
static_assert(offsetof(PrececOTP, uiParamA) == 4, "PrececOTP.uiParamA");
static_assert(offsetof(PrececOTP, iCoeffNum) == 8, "PrececOTP.iCoeffNum");
static_assert(offsetof(PrececOTP, ucReserved1) == 12, "PrececOTP.ucReserved1");
static_assert(offsetof(PrececOTP, fCoeff) == 20, "PrececOTP.fCoeff");

constexpr size_t kCecClearedSize = 87108;
constexpr size_t kJpegAt = sizeof(CecOTP) + sizeof(CecOTPJpegHead); // 732
constexpr size_t kJpegSizeLimit = 316000;
constexpr int kFpnRowValues = ZUVO_FPN_VALUES_PER_ROW;
constexpr int kFpnMaxRows = ZUVO_FPN_ROWS;
constexpr size_t kFpnBytes = sizeof(uint16_t) * ZUVO_FPN_CAPACITY;
constexpr size_t kPrececClearedSize = 309248;
constexpr uint32_t kPrececAnnouncedSize = 2021;

// A buffer handed in from outside without its size: the caller vouches for it.
constexpr size_t kSizeUnknown = std::numeric_limits<size_t>::max();

// Encodes an 8-bit image as JPEG at a quality into out; the library's one is encodeimage.
using JpegEncoder = std::function<void(const cv::Mat &image, std::vector<unsigned char> &out, int quality)>;

// The 8-bit FPN value of a 16-bit one: 255 from 1024 on, v / 4 below.
inline unsigned char reduceFpnValueClamping(uint16_t value)
{
    return value >= 1024 ? 255 : static_cast<unsigned char>(value >> 2);
}

// The pack and package functions with the buffer's size and the encoder made explicit.
int packCec(Zuvo_Calib_Handle *pHandle, Zuvo_Calib_Output *pstOutput, const JpegEncoder &encode);
int packageCec(Zuvo_Calib_Handle *pHandle, char *pBuffer, Zuvo_Calib_OutputParams *pstOutputParams,
               unsigned char iTotalDistance, size_t bufferSize, const JpegEncoder &encode);
int packagePrecec(Zuvo_Calib_Handle *pHandle, char *pBuffer, Zuvo_Calib_OutputParams *pstOutputParams,
                  unsigned char iTotalDistance, size_t bufferSize);

} // namespace zuvo::cec

#endif // ZUVO_CALIBRATION_CEC_IMAGE_H
