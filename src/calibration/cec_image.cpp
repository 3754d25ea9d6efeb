// Packs record 0's CEC entries and FPN image into the CEC image, and entry 0 into the pre-CEC image.
#include "cec_image.h"

#include <algorithm>
#include <cstring>

#include <opencv2/imgcodecs.hpp>

#include "checksum.h"
#include "log.h"
#include "pack_steps.h"
#include "package_input.h"
#include "zuvo_calib_ext.h"

namespace zuvo::cec {

namespace {

constexpr const char kCecPackName[] = "Zuvo_CEC_PackCameraParams";
constexpr const char kCecPackageName[] = "Zuvo_CEC_PackageCameraParams";
constexpr const char kPrececPackName[] = "Zuvo_PRECEC_PackCameraParams";
constexpr const char kPrececPackageName[] = "Zuvo_PRECEC_PackageCameraParams";
constexpr int kFirstQuality = 98;
constexpr int kLastQuality = 89;
constexpr int kNoQualityFitted = 88;

const PackEntryMessages kCecPackEntryMessages = {
    kCecPackName,
    {"[ %-24.24s - %-4d ] Zuvo_CEC_PackCameraParams enter function done !\n", 306},
    {"[ %-24.24s - %-4d ] Zuvo_CEC_PackCameraParams error:input ptr == NULL\n", 309},
    {"[ %-24.24s - %-4d ] Zuvo_CEC_PackCameraParams: pstOutput is OK!\n", 314},
};
const PackEntryMessages kPrececPackEntryMessages = {
    kPrececPackName,
    {"[ %-24.24s - %-4d ] Zuvo_PRECEC_PackCameraParams enter function done !\n", 363},
    {"[ %-24.24s - %-4d ] Zuvo_PRECEC_PackCameraParams error:input ptr == NULL\n", 366},
    {"[ %-24.24s - %-4d ] Zuvo_PRECEC_PackCameraParams: pstOutput is OK!\n", 371},
};

// The package tests the buffer's pointer and its size against the image itself.
const BufferMessages kCecBufferMessages = {
    kCecPackName,
    {"[ %-24.24s - %-4d ] Zuvo_CEC_PackCameraParams error:output CEC buffer size[%d] < CEC buffer size [%d] in "
     "need!\n",
     320},
    {"[ %-24.24s - %-4d ] Zuvo_CEC_PackCameraParams: output CEC buffer size[%d] , CEC buffer size [%d] in need!\n",
     326},
    {nullptr, 0},
    {nullptr, 0},
    {nullptr, 0},
};

const PackageArguments kCecPackageArguments = {
    kCecPackageName,
    {"[ %-24.24s - %-4d ] Zuvo_Calib_PackageCameraParams: input param error,iTotalDistance[%d] no in range of "
     "uiDistanceNum(0,%d]!\n",
     1269},
};
const PackageArguments kPrececPackageArguments = {
    kPrececPackageName,
    {"[ %-24.24s - %-4d ] Zuvo_PRECEC_PackageCameraParams: input param error,iTotalDistance[%d] no in range of "
     "uiDistanceNum(0,%d]!\n",
     1481},
};

void encodeWithOpenCv(const cv::Mat &image, std::vector<unsigned char> &out, int quality)
{
    encodeimage(image, out, quality);
}

void writeHeaderAndEntries(unsigned char *image, const Zuvo_Calib_OutputParams &record, const Settings &settings)
{
    CecOTP head;
    std::memset(&head, 0, sizeof head);
    head.ucCalibVersion = record.ucCalibVersion;
    head.ucCecEntryNum = 6;
    head.uiImageWidth = static_cast<uint32_t>(settings.m_iCECImageWidth);
    head.uiImageHeight = static_cast<uint32_t>(settings.m_iCECImageHeight);
    for (int i = 0; i < 6; ++i) {
        const Zuvo_Calib_CyclicCoefficient &source = record.cyclicCoefficient[i];
        CecOTPEntry &entry = head.stEntry[i];
        entry.ucEntryNo = static_cast<uint8_t>(i);
        entry.ucParam = source.ucParam;
        entry.uiParamA = source.uiParamA;
        entry.uiParamB = source.uiParamB;
        entry.iCoeffNum = source.iCoeffNum;
        // Always 24, whatever iCoeffNum says.
        std::memcpy(entry.fCoeff, source.fCoeff, sizeof entry.fCoeff);
        entry.ucCheckSum =
            OtpChecksum(reinterpret_cast<const unsigned char *>(&entry), offsetof(CecOTPEntry, ucCheckSum));
    }
    head.ucCheckSum = OtpChecksum(reinterpret_cast<const unsigned char *>(&head), offsetof(CecOTP, ucCheckSum));
    head.uiImageWidth2 = head.uiImageWidth;
    head.uiImageHeight2 = head.uiImageHeight;
    std::memcpy(image, &head, sizeof head);
}

// Fills the 8-bit image from the first rows of the record's FPN values, counting as it goes.
void reduceFpn(const cv::Mat &fpn, cv::Mat &reduced, uint32_t &clipCount, uint32_t &highCount)
{
    clipCount = 0;
    highCount = 0;
    for (int y = 0; y < fpn.rows; ++y) {
        const uint16_t *in = fpn.ptr<uint16_t>(y);
        unsigned char *out = reduced.ptr<unsigned char>(y);
        for (int x = 0; x < fpn.cols; ++x) {
            const uint16_t value = in[x];
            clipCount += value >= 1024 ? 1u : 0u;
            highCount += value >= 764 && value < 1024 ? 1u : 0u;
            out[x] = reduceFpnValueClamping(value);
        }
    }
}

int packageJpegBlock(unsigned char *image, Zuvo_Calib_OutputParams &record, int height, size_t bufferSize,
                     const JpegEncoder &encode)
{
    const cv::Mat fpn(height, kFpnRowValues, CV_16UC1, record.usFpnData, cv::Mat::AUTO_STEP);
    cv::Mat reduced(height, kFpnRowValues, CV_8UC1, cv::Scalar(0));
    uint32_t clipCount = 0;
    uint32_t highCount = 0;
    reduceFpn(fpn, reduced, clipCount, highCount);

    std::vector<unsigned char> jpeg;
    int storedQuality = kNoQualityFitted;
    for (int quality = kFirstQuality; quality >= kLastQuality; --quality) {
        jpeg.clear();
        encode(reduced, jpeg, quality);
        const int size = static_cast<int>(jpeg.size());
        if (jpeg.size() <= kJpegSizeLimit) {
            LogPrint(4,
                     "[ %-24.24s - %-4d ] Front FPN compress quality = %d is OK, out_size %d is small than 316700!!!",
                     kCecPackageName, 1421, quality, size);
            storedQuality = quality;
            break;
        }
        LogPrint(4, "[ %-24.24s - %-4d ] Front FPN compress quality = %d, out_size %d is big than 316700!!!",
                 kCecPackageName, 1416, quality, size);
    }

    // A JPEG that no quality brought under the limit is kept, but never written past the buffer.
    if (jpeg.size() > bufferSize - kJpegAt) {
        LogPrint(6,
                 "[ %-24.24s - %-4d ] Zuvo_CEC_PackageCameraParams error:CEC buffer size[%u] < CEC image size [%u] in "
                 "need!\n",
                 kCecPackageName, 1431, static_cast<unsigned>(bufferSize),
                 static_cast<unsigned>(kJpegAt + jpeg.size()));
        return ZUVO_CALIB_ERR_FAIL;
    }
    CecOTPJpegHead head;
    head.iFpnJpegQuality = storedQuality;
    head.uiFpnClipCount = clipCount;
    head.uiFpnHighCount = highCount;
    head.uiJpegSize = static_cast<uint32_t>(jpeg.size());
    head.uiFpnHighCount2 = highCount;
    head.uiFpnHighCount3 = highCount;
    std::memcpy(image + sizeof(CecOTP), &head, sizeof head);
    if (!jpeg.empty())
        std::memcpy(image + kJpegAt, jpeg.data(), jpeg.size());

    record.iFpnJpegQuality = storedQuality;
    record.uiFpnClipCount = clipCount;
    record.uiFpnHighCount = highCount;
    return ZUVO_CALIB_OK;
}

} // namespace

int packageCec(Zuvo_Calib_Handle *pHandle, char *pBuffer, Zuvo_Calib_OutputParams *pstOutputParams,
               unsigned char iTotalDistance, size_t bufferSize, const JpegEncoder &encode)
{
    if (!testPackageInput(pHandle, pBuffer, pstOutputParams, iTotalDistance, kCecPackageArguments))
        return ZUVO_CALIB_ERR_FAIL;
    const Settings &settings = *pHandle->pSetting;
    const bool jpegBranch = settings.m_iCECImageWidth == 640;
    const int height = settings.m_iCECImageHeight;
    const int rawSize = settings.m_iOTPFPNBufferSize;

    // Every test that can be made before the image is written comes first: a refusal leaves the buffer alone.
    if (jpegBranch && (height < 1 || height > kFpnMaxRows)) {
        LogPrint(6,
                 "[ %-24.24s - %-4d ] Zuvo_CEC_PackageCameraParams error:CEC_imageHeight[%d] no in range of [1,%d]!\n",
                 kCecPackageName, 1273, height, kFpnMaxRows);
        return ZUVO_CALIB_ERR_FAIL;
    }
    if (!jpegBranch && (rawSize < 0 || static_cast<size_t>(rawSize) > kFpnBytes)) {
        LogPrint(6,
                 "[ %-24.24s - %-4d ] Zuvo_CEC_PackageCameraParams error:OTP_FPN_Buffer_Size[%d] no in range of "
                 "[0,%d]!\n",
                 kCecPackageName, 1277, rawSize, static_cast<int>(kFpnBytes));
        return ZUVO_CALIB_ERR_FAIL;
    }
    // The JPEG's own length is known only once it is encoded; it is tested then.
    const size_t needed =
        jpegBranch ? kCecClearedSize : std::max(kCecClearedSize, sizeof(CecOTP) + static_cast<size_t>(rawSize));
    if (bufferSize < needed) {
        LogPrint(6,
                 "[ %-24.24s - %-4d ] Zuvo_CEC_PackageCameraParams error:CEC buffer size[%u] < CEC image size [%u] in "
                 "need!\n",
                 kCecPackageName, 1281, static_cast<unsigned>(bufferSize), static_cast<unsigned>(needed));
        return ZUVO_CALIB_ERR_FAIL;
    }

    unsigned char *image = reinterpret_cast<unsigned char *>(pBuffer);
    std::memset(image, 0, kCecClearedSize);
    // Only the first record feeds the image, however many distances there are.
    Zuvo_Calib_OutputParams &record = pstOutputParams[0];
    writeHeaderAndEntries(image, record, settings);
    if (!jpegBranch) {
        std::memcpy(image + sizeof(CecOTP), record.usFpnData, static_cast<size_t>(rawSize));
        return ZUVO_CALIB_OK;
    }
    return packageJpegBlock(image, record, height, bufferSize, encode);
}

int packCec(Zuvo_Calib_Handle *pHandle, Zuvo_Calib_Output *pstOutput, const JpegEncoder &encode)
{
    // The caller's buffer is copied into at the end: one that declares bytes it does not have is
    // refused up front. A missing buffer declared empty never reaches the copy: the size test or
    // the package refuses it first.
    const bool usable =
        packInputPresent(pHandle, pstOutput) && (pstOutput->pCecBuffer != nullptr || pstOutput->uiCecBufSize == 0);
    if (!packEntered(usable, kCecPackEntryMessages))
        return ZUVO_CALIB_ERR_FAIL;
    Zuvo_Calib_Output &own = pHandle->stOutput;
    if (!buffersUsable(*pstOutput, own, kCecBuffer, 0, kCecBufferMessages))
        return ZUVO_CALIB_ERR_FAIL;
    const int packaged =
        packageCec(pHandle, reinterpret_cast<char *>(own.pCecBuffer), pHandle->pstOutputParams,
                   static_cast<unsigned char>(pHandle->pSetting->m_iBoardDistanceNum), own.uiCecBufSize, encode);
    if (packaged < 0) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_CEC_PackageCameraParams error: Error Code[%d]!\n", kCecPackName, 350,
                 packaged);
        return ZUVO_CALIB_ERR_FAIL;
    }
    // The whole buffer, not only the image: the caller gets the handle's bytes past it too.
    copyBuffer(*pstOutput, own, kCecBuffer);
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_CEC_PackCameraParams: Zuvo_CEC_PackageCameraParams %u Success!\n",
             kCecPackName, 357, pstOutput->uiCecBufSize);
    return ZUVO_CALIB_OK;
}

int packagePrecec(Zuvo_Calib_Handle *pHandle, char *pBuffer, Zuvo_Calib_OutputParams *pstOutputParams,
                  unsigned char iTotalDistance, size_t bufferSize)
{
    if (!testPackageInput(pHandle, pBuffer, pstOutputParams, iTotalDistance, kPrececPackageArguments))
        return ZUVO_CALIB_ERR_FAIL;
    if (bufferSize < kPrececClearedSize) {
        LogPrint(6,
                 "[ %-24.24s - %-4d ] Zuvo_PRECEC_PackageCameraParams error:PRECEC buffer size[%u] < PRECEC image "
                 "size [%u] in need!\n",
                 kPrececPackageName, 1485, static_cast<unsigned>(bufferSize),
                 static_cast<unsigned>(kPrececClearedSize));
        return ZUVO_CALIB_ERR_FAIL;
    }
    const Zuvo_Calib_OutputParams &record = pstOutputParams[0];
    const Zuvo_Calib_CyclicCoefficient &entry = record.cyclicCoefficient[0];
    constexpr int kCoeffRoom = static_cast<int>(sizeof entry.fCoeff / sizeof entry.fCoeff[0]);
    if (entry.iCoeffNum > kCoeffRoom) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_PRECEC_PackageCameraParams error:iCoeffNum[%d] > %d!\n",
                 kPrececPackageName, 1489, entry.iCoeffNum, kCoeffRoom);
        return ZUVO_CALIB_ERR_FAIL;
    }

    unsigned char *image = reinterpret_cast<unsigned char *>(pBuffer);
    std::memset(image, 0, kPrececClearedSize);
    PrececOTP head;
    std::memset(&head, 0, sizeof head);
    head.ucCalibVersion = record.ucCalibVersion;
    head.uiParamA = entry.uiParamA;
    head.iCoeffNum = entry.iCoeffNum;
    const size_t coefficients = entry.iCoeffNum > 0 ? static_cast<size_t>(entry.iCoeffNum) : 0;
    std::memcpy(head.fCoeff, entry.fCoeff, sizeof(float) * coefficients);
    // The image ends after the first entry: bytes past its coefficients stay cleared.
    std::memcpy(image, &head, offsetof(PrececOTP, fCoeff) + sizeof(float) * coefficients);
    return ZUVO_CALIB_OK;
}

} // namespace zuvo::cec

using namespace zuvo::cec;

int Zuvo_CEC_PackCameraParams(Zuvo_Calib_Handle *pHandle, Zuvo_Calib_Output *pstOutput)
{
    return packCec(pHandle, pstOutput, encodeWithOpenCv);
}

int Zuvo_CEC_PackageCameraParams(Zuvo_Calib_Handle *pHandle, char *pBuffer, Zuvo_Calib_OutputParams *pstOutputParams,
                                 unsigned char iTotalDistance)
{
    return packageCec(pHandle, pBuffer, pstOutputParams, iTotalDistance, kSizeUnknown, encodeWithOpenCv);
}

int Zuvo_PRECEC_PackCameraParams(Zuvo_Calib_Handle *pHandle, Zuvo_Calib_Output *pstOutput)
{
    if (!zuvo::packEntered(zuvo::packInputPresent(pHandle, pstOutput), kPrececPackEntryMessages))
        return ZUVO_CALIB_ERR_FAIL;
    Zuvo_Calib_Output &own = pHandle->stOutput;
    // The package learns the buffer's size as it was before the announcement below shrinks it.
    const size_t bufferSize = own.uiCecBufSize;
    pstOutput->uiCecBufSize = kPrececAnnouncedSize;
    own.uiCecBufSize = kPrececAnnouncedSize;
    LogPrint(4,
             "[ %-24.24s - %-4d ] Zuvo_PRECEC_PackCameraParams :output CEC buffer size[%d] , CEC buffer size [%d]!\n",
             kPrececPackName, 378, static_cast<int>(pstOutput->uiCecBufSize), static_cast<int>(own.uiCecBufSize));
    if (own.pCecBuffer == nullptr) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_PRECEC_PackCameraParams error:output Cec buffer ptr == NULL\n",
                 kPrececPackName, 382);
        return ZUVO_CALIB_ERR_FAIL;
    }
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_PRECEC_PackCameraParams: output Cec buffer ptr is ok\n", kPrececPackName,
             387);
    LogPrint(4,
             "[ %-24.24s - %-4d ] Zuvo_PRECEC_PackCameraParams: output CEC buffer size[%d] , CEC buffer size [%d] in "
             "need!\n",
             kPrececPackName, 399, static_cast<int>(pstOutput->uiCecBufSize), static_cast<int>(own.uiCecBufSize));
    // The package's result does not change the outcome: this pack never hands an image to the caller.
    packagePrecec(pHandle, reinterpret_cast<char *>(own.pCecBuffer), pHandle->pstOutputParams,
                  static_cast<unsigned char>(pHandle->pSetting->m_iBoardDistanceNum), bufferSize);
    LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_PRECEC_PackageCameraParams error: Error Code[%d]!\n", kPrececPackName, 413,
             ZUVO_CALIB_ERR_FAIL);
    return ZUVO_CALIB_ERR_FAIL;
}

int Zuvo_PRECEC_PackageCameraParams(Zuvo_Calib_Handle *pHandle, char *pBuffer, Zuvo_Calib_OutputParams *pstOutputParams,
                                    unsigned char iTotalDistance)
{
    return packagePrecec(pHandle, pBuffer, pstOutputParams, iTotalDistance, kSizeUnknown);
}

int encodeimage(cv::Mat image, std::vector<unsigned char> &out, int quality)
{
    const std::vector<int> params = {cv::IMWRITE_JPEG_QUALITY, quality};
    cv::imencode(".jpg", image, out, params);
    return 0;
}
