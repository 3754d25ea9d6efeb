// Packs record 0 into the offset OTP image and the OEM buffer, with their debug copies.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "bytes.h"
#include "checksum.h"
#include "debug_dir.h"
#include "simd/lanes.h"
#include "log.h"
#include "offset_layout.h"
#include "package_input.h"
#include "pack_steps.h"
#include "zuvo_calib_ext.h"
#include "zuvo_dump.h"

using namespace zuvo::offset_layout;

namespace {

constexpr const char kPackName[] = "Zuvo_Offset_PackCameraParams";
constexpr const char kPackageName[] = "Zuvo_Offset_PackageCameraParams";

const zuvo::PackEntryMessages kPackEntryMessages = {
    kPackName,
    {"[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams enter function done !\n", 105},
    {"[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams error:input ptr == NULL\n", 108},
    {"[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams: pstOutput is OK!\n", 113},
};

const zuvo::BufferMessages kOffsetBufferMessages = {
    kPackName,
    {"[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams error:output Offset buffer size[%d] < Offset buffer size "
     "[%d] in need!\n",
     123},
    {"[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams: output Offset buffer size[%d] , Offset buffer size [%d] in "
     "need!\n",
     129},
    {"[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams error:output Offset buffer ptr == NULL\n", 134},
    {"[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams: output Offset buffer ptr is ok\n", 139},
    {"[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams error:Offset buffer size[%d] < Offset OTP size [%d] in "
     "need!\n",
     141},
};

const zuvo::PackageArguments kPackageArguments = {
    kPackageName,
    {"[ %-24.24s - %-4d ] Zuvo_Calib_PackageCameraParams: input param error,iTotalDistance[%d] no in range of "
     "uiDistanceNum(0,%d]!\n",
     869},
};

// The 8-bit FPN value of a 16-bit one: 0 up to 255, then the low byte of v - 255, unclamped,
// so that 511 lands on 0 rather than 255.
unsigned char reduceFpnValueWrapping(uint16_t value)
{
    return value <= 255 ? 0 : static_cast<unsigned char>((value - 255u) & 0xFFu);
}

// Debug copies never change a result, not even when the path cannot be built.
void saveDebugCopy(const char *name, const unsigned char *data, size_t length)
{
    try {
        saveBuffToFile(zuvo::debugPath(name).c_str(), data, static_cast<unsigned int>(length));
    } catch (const std::bad_alloc &) {
    }
}

// Whether saveBuffToFile could open the path: the same permissions, without truncating anything.
bool debugCopyWritable(const char *name)
{
    try {
        FILE *file = std::fopen(zuvo::debugPath(name).c_str(), "ab");
        if (file == nullptr)
            return false;
        std::fclose(file);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

uint16_t largestFpnValue(const uint16_t *values, size_t count)
{
    uint16_t largest = 0;
    size_t i = 0;
#if ZUVO_LANES
    using zuvo::simd::u16x8;
    // Four running maxima, so that the loop does not wait on one chain.
    u16x8 top[4] = {};
    for (const size_t whole = count / 32 * 32; i < whole; i += 32)
        for (int k = 0; k < 4; ++k)
            top[k] = zuvo::simd::max_u16x8(zuvo::simd::load<u16x8>(values + i + 8 * k), top[k]);
    top[0] = zuvo::simd::max_u16x8(zuvo::simd::max_u16x8(top[0], top[1]), zuvo::simd::max_u16x8(top[2], top[3]));
    for (int k = 0; k < 8; ++k)
        largest = top[0][k] > largest ? top[0][k] : largest;
#endif
    for (; i < count; ++i)
        largest = values[i] > largest ? values[i] : largest;
    return largest;
}

struct FpnReduction {
    uint16_t largest = 0;
    uint64_t byteSum = 0;
};

// One pass for what three would give: the largest value, the reduced bytes and their sum.
FpnReduction reduceFpnValues(const uint16_t *values, unsigned char *reduced, size_t count)
{
    FpnReduction result;
    size_t i = 0;
#if ZUVO_LANES
    using zuvo::simd::u16x8;
    // Two running maxima, so that the loop does not wait on one chain.
    u16x8 top[2] = {};
    // 256 bytes of at most 255 each keep a 16-bit lane sum at most 65,280.
    constexpr size_t kFlush = 256 * 8;
    const size_t whole = count / 16 * 16;
    while (i < whole) {
        const size_t end = whole - i > kFlush ? i + kFlush : whole;
        u16x8 sums{};
        for (; i < end; i += 16)
            for (int k = 0; k < 2; ++k) {
                const u16x8 v = zuvo::simd::load<u16x8>(values + i + 8 * k);
                top[k] = zuvo::simd::max_u16x8(v, top[k]);
                // Above 255, v - 255 is 1 to 65,280 and its low byte the rule's; 0 at or below.
                const u16x8 bytes = zuvo::simd::subtract_saturated_u16x8(v, u16x8{} + 255) & 0xFF;
                zuvo::simd::store_fitting_u8x8(reduced + i + 8 * k, bytes);
                sums += bytes;
            }
        for (int k = 0; k < 8; ++k)
            result.byteSum += sums[k];
    }
    top[0] = zuvo::simd::max_u16x8(top[0], top[1]);
    for (int k = 0; k < 8; ++k)
        result.largest = top[0][k] > result.largest ? top[0][k] : result.largest;
#endif
    for (; i < count; ++i) {
        result.largest = values[i] > result.largest ? values[i] : result.largest;
        reduced[i] = reduceFpnValueWrapping(values[i]);
        result.byteSum += reduced[i];
    }
    return result;
}

void putFloats(unsigned char *image, size_t at, const float *values, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        zuvo::bytes::put(image, at + 4 * i, values[i]);
}

// Writes the OEM buffer into the caller's CEC buffer; returns false when there is none.
bool packOemBuffer(const Zuvo_Calib_OutputParams &record, Zuvo_Calib_Output &out)
{
    unsigned char *oem = out.pCecBuffer;
    FpnReduction reduction;
    if (oem != nullptr)
        reduction = reduceFpnValues(record.usFpnData, oem, kFpnValueCount);
    else
        reduction.largest = largestFpnValue(record.usFpnData, kFpnValueCount);
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams: %d\n", kPackName, 170, reduction.largest);

    if (oem == nullptr) {
        LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams:pstOutput->pCecBuffer is NULL\n", kPackName,
                 174);
        return false;
    }

    // The debug copy differs from the buffer: small values show as 1 there, not 0. It is built
    // only when it can be written.
    std::unique_ptr<unsigned char[]> compressed;
    if (debugCopyWritable("compress_fpn.bin")) {
        compressed.reset(new (std::nothrow) unsigned char[kFpnValueCount]);
        if (compressed)
            for (size_t i = 0; i < kFpnValueCount; ++i)
                compressed[i] = record.usFpnData[i] <= 255 ? 1 : oem[i];
    }
    const uint64_t fpnSum = reduction.byteSum;
    oem[kFpnChecksumAt] = zuvo::OtpChecksumOfSum(fpnSum);
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams FPN_checksum: %d %d\n", kPackName, 220,
             static_cast<int>(fpnSum), oem[kFpnChecksumAt]);

    // Only the coefficients are written: the rest of the section keeps the caller's bytes.
    putFloats(oem, kOemCecCoeffsAt, record.cyclicCoefficient[0].fCoeff, kOemCecCoeffCount);
    oem[kOemCecChecksumAt] = zuvo::OtpChecksum(oem + kOemCecSectionStart, kCecSectionSize);
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams CECpararms_checksum: %d %d\n", kPackName, 246,
             static_cast<int>(kCecSectionSize), oem[kOemCecChecksumAt]);

    saveDebugCopy("compress_fpn.bin", compressed.get(), kFpnValueCount);
    // The record holds the values little-endian already, as the file wants them.
    saveDebugCopy("compress_fpn_orig.bin", reinterpret_cast<const unsigned char *>(record.usFpnData),
                  kFpnValueCount * sizeof(uint16_t));
    saveDebugCopy("all_data.bin", oem, kOemDumpSize);
    return true;
}

} // namespace

int Zuvo_Offset_PackCameraParams(Zuvo_Calib_Handle *pHandle, Zuvo_Calib_Output *pstOutput)
{
    if (!zuvo::packEntered(zuvo::packInputPresent(pHandle, pstOutput), kPackEntryMessages))
        return ZUVO_CALIB_ERR_FAIL;
    Zuvo_Calib_Output &own = pHandle->stOutput;
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams: CEC: %d, OFFSET: %d\n", kPackName, 116,
             static_cast<int>(pstOutput->uiCecBufSize), static_cast<int>(pstOutput->uiDualOffsetBufSize));
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams: CEC: %d, OFFSET: %d\n", kPackName, 117,
             static_cast<int>(own.uiCecBufSize), static_cast<int>(own.uiDualOffsetBufSize));

    // Refused before anything is written, so a short buffer never ends up half packed.
    if (pstOutput->pCecBuffer != nullptr && pstOutput->uiCecBufSize < kOemDumpSize) {
        LogPrint(6,
                 "[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams error:output CEC buffer size[%d] < CEC buffer "
                 "size [%d] in need!\n",
                 kPackName, 119, static_cast<int>(pstOutput->uiCecBufSize), static_cast<int>(kOemDumpSize));
        return ZUVO_CALIB_ERR_FAIL;
    }

    const Settings &settings = *pHandle->pSetting;
    // After a repair the stored offset image stays as it is; only the OEM buffer is rebuilt.
    if (settings.m_zuvo_offset_calib != ZUVO_CALIB_REPAIRED) {
        if (!zuvo::buffersUsable(*pstOutput, own, zuvo::kOffsetBuffer, kOtpClearedSize, kOffsetBufferMessages))
            return ZUVO_CALIB_ERR_FAIL;
        const int packaged =
            Zuvo_Offset_PackageCameraParams(pHandle, reinterpret_cast<char *>(own.pDualOffsetBuffer),
                                            pHandle->pstOutputParams,
                                            static_cast<unsigned char>(settings.m_iBoardDistanceNum));
        if (packaged < 0) {
            LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Offset_PackageCameraParams error: Error Code[%d]!\n", kPackName, 154,
                     packaged);
            return ZUVO_CALIB_ERR_FAIL;
        }
        LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams: memcpy begin\n", kPackName, 158);
        zuvo::copyBuffer(*pstOutput, own, zuvo::kOffsetBuffer);
        LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams: memcpy end\n", kPackName, 162);
    }

    // Only reachable without records on the repaired road: the package refuses them otherwise.
    if (pHandle->pstOutputParams == nullptr) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams error:input ptr == NULL\n", kPackName, 108);
        return ZUVO_CALIB_ERR_FAIL;
    }
    if (!packOemBuffer(pHandle->pstOutputParams[0], *pstOutput))
        return ZUVO_CALIB_ERR_FAIL;

    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams: OEMINFO OK\n", kPackName, 298);
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Offset_PackCameraParams: Zuvo_Offset_PackageCameraParams %u Success!\n",
             kPackName, 300, pstOutput->uiDualOffsetBufSize);
    return ZUVO_CALIB_OK;
}

int Zuvo_Offset_PackageCameraParams(Zuvo_Calib_Handle *pHandle, char *pBuffer,
                                    Zuvo_Calib_OutputParams *pstOutputParams, unsigned char iTotalDistance)
{
    if (!zuvo::testPackageInput(pHandle, pBuffer, pstOutputParams, iTotalDistance, kPackageArguments))
        return ZUVO_CALIB_ERR_FAIL;
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_PackageCameraParams: enter the function!\n", kPackageName, 872);
    unsigned char *image = reinterpret_cast<unsigned char *>(pBuffer);
    std::memset(image, 0, kOtpClearedSize);
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_PackageCameraParams: memset OK!\n", kPackageName, 878);

    // Only the first record feeds the image, however many distances there are.
    const Zuvo_Calib_OutputParams &record = pstOutputParams[0];
    const Zuvo_Calib_CameraParam &camera = record.stIntrinsicParamDC[0];
    const float lens[] = {camera.fFx, camera.fFy, camera.fCx, camera.fCy};
    putFloats(image, kLensValuesAt, lens, 4);
    putFloats(image, kDistortionAt, camera.fDistortion, 5);
    image[kLenChecksumAt] = zuvo::OtpChecksum(image + kLenSectionStart, kLenSectionSize);
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_PackageCameraParams:pLenCheckSumBuffer:%d!\n", kPackageName, 915,
             image[kLenChecksumAt]);

    putFloats(image, kOffsetValuesAt, record.OffsetParams, kOffsetValueCount);
    image[kOffChecksumAt] = zuvo::OtpChecksum(image + kOffSectionStart, kOffSectionSize);
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_PackageCameraParams:pOffCheckSumBuffer:%d!\n", kPackageName, 936,
             image[kOffChecksumAt]);

    putFloats(image, kOtpCecCoeffsAt, record.cyclicCoefficient[0].fCoeff, kOtpCecCoeffCount);
    image[kOtpCecChecksumAt] = zuvo::OtpChecksum(image + kOtpCecSectionStart, kCecSectionSize);
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_PackageCameraParams:pCecCheckSumBuffer:%d!\n", kPackageName, 957,
             image[kOtpCecChecksumAt]);

    saveDebugCopy("all_otp_data.bin", image, kOtpImageSize);
    return ZUVO_CALIB_OK;
}
