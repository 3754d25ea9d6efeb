// Packs the camera-parameter OTP image, and verifies, decodes and prints a stored one.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "bytes.h"
#include "checksum.h"
#include "log.h"
#include "pack_steps.h"
#include "package_input.h"
#include "zuvo_calib_ext.h"

namespace {

constexpr const char kPackName[] = "Zuvo_Calib_PackCameraParams";
constexpr const char kPackageName[] = "Zuvo_Calib_PackageCameraParams";
constexpr const char kPrintName[] = "Zuvo_Calib_ParseAndPrintCameraParams";
constexpr const char kParseName[] = "Zuvo_Calib_ParseCameraParams";
constexpr const char kCheckName[] = "DoCheckSum";
constexpr const char kBlocksName[] = "ParseCameraParams";

const zuvo::PackEntryMessages kPackEntryMessages = {
    kPackName,
    {"[ %-24.24s - %-4d ] Zuvo_Calib_PackCameraParams enter function done !\n", 47},
    {"[ %-24.24s - %-4d ] Zuvo_Calib_PackCameraParams error:input ptr == NULL\n", 50},
    {"[ %-24.24s - %-4d ] Zuvo_Calib_PackCameraParams: pstOutput is OK!\n", 55},
};

const zuvo::BufferMessages kDepthBufferMessages = {
    kPackName,
    {"[ %-24.24s - %-4d ] Zuvo_Calib_PackCameraParams error:output Depth buffer size[%d] < Depth buffer size [%d] "
     "in need!\n",
     61},
    {"[ %-24.24s - %-4d ] Zuvo_Calib_PackCameraParams: output Depth buffer size[%d] , Depth buffer size [%d] in "
     "need!\n",
     67},
    {"[ %-24.24s - %-4d ] Zuvo_Calib_PackCameraParams error:output Depth buffer ptr == NULL\n", 72},
    {"[ %-24.24s - %-4d ] Zuvo_Calib_PackCameraParams: output Depth buffer ptr is ok\n", 77},
    {"[ %-24.24s - %-4d ] Zuvo_Calib_PackCameraParams error:Depth buffer size[%d] < Depth OTP size [%d] in need!\n",
     80},
};

// Both sides use the packer's 12-byte header, so that what this library packs parses back.
constexpr size_t kImageSize = 456;
constexpr size_t kHeaderSize = 12;
constexpr size_t kBlockSize = 196;
// A third block would run past the total checksum.
constexpr unsigned kMaxBlocks = 2;
constexpr size_t kTotalChecksumAt = kImageSize - 1;
// The package clears more than the image proper.
constexpr size_t kClearedSize = 4220;

// No more distances than there are blocks; the status is read from the handle's own records, so
// they must be there too.
const zuvo::PackageArguments kPackageArguments = {
    kPackageName,
    {"[ %-24.24s - %-4d ] Zuvo_Calib_PackageCameraParams: input param error,iTotalDistance[%d] no in range of "
     "uiDistanceNum(0,%d]!\n",
     689},
    static_cast<int>(kMaxBlocks),
    true,
};

constexpr size_t kVersionAt = 0;
constexpr size_t kCountAt = 1;
constexpr size_t kStatusAt = 2;
constexpr size_t kWidthAt = 3;
constexpr size_t kHeightAt = 7;
// Inside block 1's reserved camera-0 bytes; copied out uninterpreted.
constexpr size_t kOtpValue1At = 87;
constexpr size_t kOtpValue2At = 91;

// Within a block.
constexpr size_t kCamera0At = 1;
constexpr size_t kCamera1At = 86;
constexpr size_t kCameraChecksumOffset = 84; // after 36 value bytes and 48 reserved ones
constexpr size_t kDistortionOffset = 16;
constexpr size_t kExtrinsicAt = 171;
constexpr size_t kTranslationOffset = 12;
constexpr size_t kExtrinsicChecksumOffset = 24;

static_assert(kHeaderSize + kMaxBlocks * kBlockSize <= kTotalChecksumAt, "two blocks fit before the total");
static_assert(kHeaderSize + (kMaxBlocks + 1) * kBlockSize > kTotalChecksumAt, "a third does not");
static_assert(kCamera1At + kCameraChecksumOffset + 1 == kExtrinsicAt, "camera 1 ends where the extrinsics begin");
static_assert(kExtrinsicAt + kExtrinsicChecksumOffset + 1 == kBlockSize, "a block ends with its extrinsic checksum");
static_assert(kOtpValue2At + 4 <= kHeaderSize + kCamera0At + kCameraChecksumOffset, "bytes 87..94 are reserved");

size_t blockStart(unsigned block)
{
    return kHeaderSize + kBlockSize * (block - 1);
}

// One checksummed run: the bytes it covers and where its checksum sits, right after them.
struct ChecksumRun {
    size_t from;
    size_t at;
};

// Camera 0, camera 1, extrinsics; block 1's camera-0 run takes in the header.
void blockRuns(unsigned block, ChecksumRun (&runs)[3])
{
    const size_t start = blockStart(block);
    runs[0] = {block == 1 ? 0 : start, start + kCamera0At + kCameraChecksumOffset};
    runs[1] = {start + kCamera1At, start + kCamera1At + kCameraChecksumOffset};
    runs[2] = {start + kExtrinsicAt, start + kExtrinsicAt + kExtrinsicChecksumOffset};
}

unsigned char runChecksum(const unsigned char *image, const ChecksumRun &run)
{
    return zuvo::OtpChecksum(image + run.from, run.at - run.from);
}

void putCamera(unsigned char *image, size_t at, const Zuvo_Calib_CameraParam &camera)
{
    const float values[] = {camera.fFx, camera.fFy, camera.fCx, camera.fCy};
    for (size_t i = 0; i < 4; ++i)
        zuvo::bytes::put(image, at + 4 * i, values[i]);
    for (size_t i = 0; i < 5; ++i)
        zuvo::bytes::put(image, at + kDistortionOffset + 4 * i, camera.fDistortion[i]);
}

void getCamera(const unsigned char *image, size_t at, Zuvo_Calib_CameraParam &camera)
{
    camera.fFx = zuvo::bytes::get<float>(image, at);
    camera.fFy = zuvo::bytes::get<float>(image, at + 4);
    camera.fCx = zuvo::bytes::get<float>(image, at + 8);
    camera.fCy = zuvo::bytes::get<float>(image, at + 12);
    for (size_t i = 0; i < 5; ++i)
        camera.fDistortion[i] = zuvo::bytes::get<float>(image, at + kDistortionOffset + 4 * i);
}

void packBlock(unsigned char *image, unsigned block, const Zuvo_Calib_OutputParams &record)
{
    const size_t start = blockStart(block);
    image[start] = record.ucDistance;
    putCamera(image, start + kCamera0At, record.stIntrinsicParamDC[0]);
    putCamera(image, start + kCamera1At, record.stIntrinsicParamDC[1]);
    for (size_t i = 0; i < 3; ++i) {
        zuvo::bytes::put(image, start + kExtrinsicAt + 4 * i, record.stExtrinsicParamDC.fRotation[i]);
        zuvo::bytes::put(image, start + kExtrinsicAt + kTranslationOffset + 4 * i,
                         record.stExtrinsicParamDC.fTranslation[i]);
    }
    // No run covers a later group's bytes, so the values can all go in first.
    ChecksumRun runs[3];
    blockRuns(block, runs);
    for (const ChecksumRun &run : runs)
        image[run.at] = runChecksum(image, run);
}

// Every other field of the record keeps its content.
void decodeBlock(const unsigned char *image, unsigned block, Zuvo_Calib_OutputParams &record)
{
    const size_t start = blockStart(block);
    record.ucCalibVersion = image[kVersionAt];
    record.ucDistance = image[start];
    getCamera(image, start + kCamera0At, record.stIntrinsicParamDC[0]);
    getCamera(image, start + kCamera1At, record.stIntrinsicParamDC[1]);
    for (size_t i = 0; i < 3; ++i) {
        record.stExtrinsicParamDC.fRotation[i] = zuvo::bytes::get<float>(image, start + kExtrinsicAt + 4 * i);
        record.stExtrinsicParamDC.fTranslation[i] =
            zuvo::bytes::get<float>(image, start + kExtrinsicAt + kTranslationOffset + 4 * i);
    }
}

const unsigned char *asBytes(const char *p)
{
    return reinterpret_cast<const unsigned char *>(p);
}

void copyBytes(char *destination, const char *source, int length)
{
    if (destination == nullptr || source == nullptr)
        return;
    for (int i = 0; i < length; ++i)
        destination[i] = source[i];
}

struct FileCloser {
    void operator()(FILE *file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

} // namespace

int Zuvo_Calib_PackCameraParams(Zuvo_Calib_Handle *pHandle, Zuvo_Calib_Output *pstOutput)
{
    if (!zuvo::packEntered(zuvo::packInputPresent(pHandle, pstOutput), kPackEntryMessages))
        return ZUVO_CALIB_ERR_FAIL;
    Zuvo_Calib_Output &own = pHandle->stOutput;
    if (!zuvo::buffersUsable(*pstOutput, own, zuvo::kOffsetBuffer, kClearedSize, kDepthBufferMessages))
        return ZUVO_CALIB_ERR_FAIL;
    const int packaged = Zuvo_Calib_PackageCameraParams(
        pHandle, reinterpret_cast<char *>(own.pDualOffsetBuffer), pHandle->pstOutputParams,
        static_cast<unsigned char>(pHandle->pSetting->m_iBoardDistanceNum));
    if (packaged < 0) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_PackageCameraParams error: Error Code[%d]!\n", kPackName, 91,
                 packaged);
        return ZUVO_CALIB_ERR_FAIL;
    }
    zuvo::copyBuffer(*pstOutput, own, zuvo::kOffsetBuffer);
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_PackCameraParams: Zuvo_Calib_PackageCameraParams %u Success!\n",
             kPackName, 99, pstOutput->uiDualOffsetBufSize);
    return ZUVO_CALIB_OK;
}

int Zuvo_Calib_PackageCameraParams(Zuvo_Calib_Handle *pHandle, char *pBuffer, Zuvo_Calib_OutputParams *pstOutputParams,
                                   unsigned char iTotalDistance)
{
    if (!zuvo::testPackageInput(pHandle, pBuffer, pstOutputParams, iTotalDistance, kPackageArguments))
        return ZUVO_CALIB_ERR_FAIL;
    unsigned char *image = reinterpret_cast<unsigned char *>(pBuffer);
    std::memset(image, 0, kClearedSize);

    const Settings &settings = *pHandle->pSetting;
    bool failed = false;
    for (unsigned i = 0; i < iTotalDistance; ++i)
        failed = failed || pHandle->pstOutputParams[i].ucStatus == 0xFF;
    image[kVersionAt] = pstOutputParams[0].ucCalibVersion;
    image[kCountAt] = iTotalDistance;
    image[kStatusAt] = failed ? 0xFF : 0;
    zuvo::bytes::put(image, kWidthAt, static_cast<uint32_t>(settings.m_iCECImageWidth));
    zuvo::bytes::put(image, kHeightAt, static_cast<uint32_t>(settings.m_iCECImageHeight));

    for (unsigned block = 1; block <= iTotalDistance; ++block)
        packBlock(image, block, pstOutputParams[block - 1]);
    image[kTotalChecksumAt] = zuvo::OtpChecksum(image, kTotalChecksumAt);
    return ZUVO_CALIB_OK;
}

extern "C" int Zuvo_Calib_ParseAndPrintCameraParams(Zuvo_Calib_Handle *, const char *pOtpFile, const char *pTextFile)
{
    FilePtr image(pOtpFile != nullptr ? std::fopen(pOtpFile, "rb") : nullptr);
    if (!image) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_ParseAndPrintCameraParams:read %s file error!\n", kPrintName, 1658,
                 pOtpFile != nullptr ? pOtpFile : "(null)");
        return ZUVO_CALIB_ERR_FAIL;
    }
    // The decoded record is 3.7 MB: heap, never the caller's stack.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kImageSize]);
    std::unique_ptr<Zuvo_Calib_OTPBuffer> decoded(new (std::nothrow) Zuvo_Calib_OTPBuffer());
    if (!buffer || !decoded) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_ParseAndPrintCameraParams:malloc otp buffer error!\n", kPrintName,
                 1666);
        return ZUVO_CALIB_ERR_FAIL;
    }
    const size_t read = std::fread(buffer.get(), 1, kImageSize, image.get());
    if (read < kImageSize) {
        LogPrint(6,
                 "[ %-24.24s - %-4d ] Zuvo_Calib_ParseAndPrintCameraParams:read otp buffer error ,size[%d] != [%d]!\n",
                 kPrintName, 1674, static_cast<int>(read), static_cast<int>(kImageSize));
        return ZUVO_CALIB_ERR_FAIL;
    }
    const int parsed = Zuvo_Calib_ParseCameraParams(buffer.get(), static_cast<int>(kImageSize), decoded.get());
    if (parsed < 0) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_ParseCameraParams:return error ,ret[%d]!\n", kPrintName, 1681,
                 parsed);
        return ZUVO_CALIB_ERR_FAIL;
    }
    buffer.reset();
    // Opened only now, so that a failed parse neither creates nor changes the text file.
    FilePtr text(pTextFile != nullptr ? std::fopen(pTextFile, "a+") : nullptr);
    if (!text) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_ParseAndPrintCameraParams: wirte %s file error!\n", kPrintName,
                 1691, pTextFile != nullptr ? pTextFile : "(null)");
        return ZUVO_CALIB_ERR_FAIL;
    }
    PrintParams(text.get(), decoded.get());
    return ZUVO_CALIB_OK;
}

int Zuvo_Calib_ParseCameraParams(char *pOTPBuffer, int iBufSize, Zuvo_Calib_OTPBuffer *pstCameraParams)
{
    if (pOTPBuffer == nullptr) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_ParseCameraParams: input param pOTPBuffer NULL!\n", kParseName,
                 1739);
        return ZUVO_CALIB_ERR_FAIL;
    }
    if (pstCameraParams == nullptr) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_ParseCameraParams: input param pstCameraParams NULL!\n", kParseName,
                 1745);
        return ZUVO_CALIB_ERR_FAIL;
    }
    if (iBufSize != static_cast<int>(kImageSize)) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_ParseCameraParams: input param iBufSize error %d!\n", kParseName,
                 1754, iBufSize);
        return ZUVO_CALIB_ERR_FAIL;
    }
    const unsigned char *image = asBytes(pOTPBuffer);
    pstCameraParams->ucStatus = image[kStatusAt];
    if (pstCameraParams->ucStatus != 0)
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_ParseCameraParams: Module Check Fail error %d!\n", kParseName, 1762,
                 pstCameraParams->ucStatus);
    if (DoCheckSum(pOTPBuffer, static_cast<int>(kImageSize)) < 0) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_ParseCameraParams: DoCheckSum error %d!\n", kParseName, 1770,
                 static_cast<int>(kImageSize));
        return ZUVO_CALIB_ERR_FAIL;
    }
    pstCameraParams->ucCalibVersion = image[kVersionAt];
    pstCameraParams->ucDistanceNum = image[kCountAt];
    pstCameraParams->iOtpValue1 = zuvo::bytes::get<int32_t>(image, kOtpValue1At);
    pstCameraParams->iOtpValue2 = zuvo::bytes::get<int32_t>(image, kOtpValue2At);
    // DoCheckSum has held the count to kMaxBlocks.
    for (unsigned block = 1; block <= pstCameraParams->ucDistanceNum; ++block)
        decodeBlock(image, block, pstCameraParams->stDistanceParams[block - 1]);
    return ZUVO_CALIB_OK;
}

int DoCheckSum(char *pOTPBuffer, int iBufSize)
{
    // Only a whole image: the total checksum sits in its last byte.
    if (pOTPBuffer == nullptr || iBufSize != static_cast<int>(kImageSize))
        return ZUVO_CALIB_ERR_FAIL;
    const unsigned char *image = asBytes(pOTPBuffer);
    const unsigned count = image[kCountAt];
    if (count > kMaxBlocks) {
        LogPrint(6, "[ %-24.24s - %-4d ] DoCheckSum: No such chart DistanceNum %d,OTP BUFFER ERROR! !\n", kCheckName,
                 1802, static_cast<int>(count));
        return ZUVO_CALIB_ERR_FAIL;
    }
    for (unsigned block = 1; block <= count; ++block) {
        ChecksumRun runs[3];
        blockRuns(block, runs);
        for (int camera = 0; camera < 2; ++camera) {
            const unsigned char computed = runChecksum(image, runs[camera]);
            if (computed != image[runs[camera].at]) {
                LogPrint(6,
                         "[ %-24.24s - %-4d ] DoCheckSum CameraNum[%d]: Parse OTP Error,intrinsic checksum [%d] != "
                         "checksum in register[%d]! !\n",
                         kCheckName, 1865, camera, computed, image[runs[camera].at]);
                return ZUVO_CALIB_ERR_FAIL;
            }
        }
        const unsigned char computed = runChecksum(image, runs[2]);
        if (computed != image[runs[2].at]) {
            LogPrint(6,
                     "[ %-24.24s - %-4d ] DoCheckSum: Parse OTP Error,Extrinsic checksum [%d] != checksum in "
                     "register[%d]! !\n",
                     kCheckName, 1897, computed, image[runs[2].at]);
            return ZUVO_CALIB_ERR_FAIL;
        }
    }
    const unsigned char total = zuvo::OtpChecksum(image, kTotalChecksumAt);
    if (total != image[kTotalChecksumAt]) {
        LogPrint(6,
                 "[ %-24.24s - %-4d ] DoCheckSum: Parse OTP Error,QFC Total checksum [%d] != checksum in "
                 "register[%d]! !\n",
                 kCheckName, 1916, total, image[kTotalChecksumAt]);
        return ZUVO_CALIB_ERR_FAIL;
    }
    return ZUVO_CALIB_OK;
}

int ParseCameraParams(char *pOTPBuffer, Zuvo_Calib_OutputParams *pstOutputParams, unsigned char iChartNum)
{
    if (pOTPBuffer == nullptr || pstOutputParams == nullptr) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_ParseCameraParams: input param error!\n", kBlocksName, 1934);
        return ZUVO_CALIB_ERR_FAIL;
    }
    const unsigned char *image = asBytes(pOTPBuffer);
    const unsigned count = image[kCountAt];
    if (count > kMaxBlocks) {
        LogPrint(6,
                 "[ %-24.24s - %-4d ] QFC_Calib_ParseCameraParams: No such chart DistanceNum %d,OTP BUFFER ERROR! !\n",
                 kBlocksName, 1943, static_cast<int>(count));
        return ZUVO_CALIB_ERR_FAIL;
    }
    if (iChartNum == 100) {
        for (unsigned block = 1; block <= count; ++block)
            decodeBlock(image, block, pstOutputParams[block - 1]);
        return ZUVO_CALIB_OK;
    }
    if (iChartNum >= 1 && iChartNum <= count) {
        decodeBlock(image, iChartNum, pstOutputParams[0]);
        return ZUVO_CALIB_OK;
    }
    LogPrint(6, "[ %-24.24s - %-4d ] QFC_Calib_ParseCameraParams: No such ChartNum,%d !\n", kBlocksName, 1963,
             iChartNum);
    return ZUVO_CALIB_ERR_FAIL;
}

int Zuvo_Calib_GetCameraParams(char *pOTPBuffer, Zuvo_Calib_OutputParams *pstOutputParams, unsigned char iChartNum)
{
    if (pOTPBuffer == nullptr || pstOutputParams == nullptr || iChartNum < 1 || iChartNum > kMaxBlocks)
        return ZUVO_CALIB_ERR_FAIL;
    decodeBlock(asBytes(pOTPBuffer), iChartNum, *pstOutputParams);
    return ZUVO_CALIB_OK;
}

int Zuvo_Calib_ParseOTPHeader(char *pOTPBuffer, unsigned char *pucCalibVersion, unsigned char *pucDistanceNum)
{
    if (pOTPBuffer == nullptr || pucCalibVersion == nullptr || pucDistanceNum == nullptr)
        return ZUVO_CALIB_ERR_FAIL;
    const unsigned char *image = asBytes(pOTPBuffer);
    *pucCalibVersion = image[kVersionAt];
    *pucDistanceNum = image[kCountAt];
    return ZUVO_CALIB_OK;
}

int PrintParams(FILE *fp, Zuvo_Calib_OTPBuffer *pstCameraParams)
{
    // The record has room for three distances; a larger count would print past it.
    if (fp == nullptr || pstCameraParams == nullptr || pstCameraParams->ucDistanceNum > 3)
        return ZUVO_CALIB_ERR_FAIL;
    const Zuvo_Calib_OTPBuffer &p = *pstCameraParams;
    for (unsigned n = 0; n < p.ucDistanceNum; ++n) {
        const Zuvo_Calib_OutputParams &d = p.stDistanceParams[n];
        std::fprintf(fp, "\n%d\t%d\t%d\t%d\t", p.ucCalibVersion, p.ucDistanceNum, p.ucStatus, d.ucDistance);
        std::fprintf(fp, "%d\t%d\t", p.iOtpValue1, p.iOtpValue2);
        for (int cam = 0; cam < 2; ++cam) {
            const Zuvo_Calib_CameraParam &c = d.stIntrinsicParamDC[cam];
            std::fprintf(fp, "%.5f\t%.5f\t%.5f\t%.5f\t", static_cast<double>(c.fFx), static_cast<double>(c.fFy),
                         static_cast<double>(c.fCx), static_cast<double>(c.fCy));
        }
        for (float value : d.stExtrinsicParamDC.fRotation)
            std::fprintf(fp, "%.5f\t", static_cast<double>(value));
        for (float value : d.stExtrinsicParamDC.fTranslation)
            std::fprintf(fp, "%.5f\t", static_cast<double>(value));
        for (int cam = 0; cam < 2; ++cam)
            for (float value : d.stIntrinsicParamDC[cam].fDistortion)
                std::fprintf(fp, "%.5f\t", static_cast<double>(value));
    }
    return ZUVO_CALIB_OK;
}

void setOtpValue(const char *pSrc, char *pDst, int iLen)
{
    copyBytes(pDst, pSrc, iLen);
}

void getOtpValue(char *pDst, const char *pSrc, int iLen)
{
    copyBytes(pDst, pSrc, iLen);
}
