// Repair: restores CEC coefficients, offset parameters and the FPN image of record 0 from the
// stored OEM and offset OTP images and a frame from the host, after plausibility tests.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bytes.h"
#include "simd/lanes.h"
#include "log.h"
#include "offset_layout.h"
#include "zuvo_calib.h"
#include "zuvo_settings.h"

namespace {

constexpr const char kName[] = "Zuvo_Calib_Process";
constexpr const char kFpnName[] = "ZuvoCalculateFpnParams";

namespace layout = zuvo::offset_layout;

// The repair reads all 24 coefficients wherever it takes them from; in the offset image the
// last three are the section's zero filling.
constexpr int kCecCoefficients = static_cast<int>(layout::kOemCecCoeffCount);
constexpr int kOffsetValues = static_cast<int>(layout::kOffsetValueCount);

// A stored buffer that ends before the last byte read offers nothing.
constexpr size_t kOemMinSize = layout::kOemCecCoeffsAt + 4 * kCecCoefficients;         // 307,313
constexpr size_t kOtpMinSize = layout::kOffsetValuesAt + 4 * kOffsetValues;            // 468
constexpr size_t kOtpFallbackMinSize = layout::kOtpCecCoeffsAt + 4 * kCecCoefficients; // 1,217

constexpr float kEmptyValue = 0.0f;
constexpr float kErasedValue = 65535.0f;
constexpr float kCoefficientLimit = 10.0f;
constexpr double kCoefficientFloor = 1e-6;

constexpr int kFpnWidth = 640;
constexpr int kFpnHeight = 480;
constexpr int kFpnValues = kFpnWidth * kFpnHeight;
static_assert(kFpnValues == layout::kFpnValueCount, "the frame fills the OEM buffer's FPN section");
constexpr int kFpnOutlierLimit = 65536;
constexpr float kFpnMeanTarget = 375.0f;
constexpr float kFpnMeanTolerance = 50.0f;

// How many of the values read are empty (0.0, a negative zero too) or erased (65535.0).
struct BlankCount {
    int zeros = 0;
    int erased = 0;
};

enum class Echo { None, Coefficients, Offsets };

// Reads count floats from buffer + offset into target, byte for byte wherever they lie.
BlankCount readFloats(const unsigned char *buffer, size_t offset, float *target, int count, Echo echo)
{
    BlankCount blank;
    for (int k = 0; k < count; ++k) {
        const float value = zuvo::bytes::get<float>(buffer, offset + 4 * static_cast<size_t>(k));
        target[k] = value;
        if (echo == Echo::Coefficients)
            LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_calib_repair:cecData[%d] = %f!\n", kName, 793, k,
                     static_cast<double>(value));
        else if (echo == Echo::Offsets)
            LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_calib_repair:offsetData[%d] = %f!\n", kName, 876, k,
                     static_cast<double>(value));
        if (value == kEmptyValue)
            ++blank.zeros;
        if (value == kErasedValue)
            ++blank.erased;
    }
    return blank;
}

bool allBlank(const BlankCount &blank, int count)
{
    return blank.zeros == count || blank.erased == count;
}

struct FpnStatistics {
    int countErro = 0;
    int count255 = 0;
    float minimum = 100000.0f;
    float maximum = -100000.0f;
    double mean = 0.0;
    float deviation = 0.0f; // single precision, as the log prints it
};

// The population deviation as the plain serial double sum of squared differences gives it.
double serialDeviation(const uint16_t *frame, double mean)
{
    double squares = 0.0;
    for (int i = 0; i < kFpnValues; ++i) {
        const double d = frame[i] - mean;
        squares += d * d;
    }
    return std::sqrt(squares / static_cast<double>(kFpnValues));
}

// The serial sum's deviation in single precision, found from exact integer sums where an error
// bound shows that the serial rounding cannot reach the single-precision result; the serial sum
// itself otherwise.
float deviationOf(const uint16_t *frame, uint64_t sum, uint64_t sumOfSquares, double mean)
{
#ifdef __SIZEOF_INT128__
    const unsigned __int128 n = kFpnValues;
    // n * (sum of (v - exact mean)^2), exact.
    const unsigned __int128 spread = n * sumOfSquares - static_cast<unsigned __int128>(sum) * sum;
    if (spread == 0)
        return 0.0f; // every value equals the mean, which is then exact: every difference is 0
    const double count = static_cast<double>(kFpnValues);
    // The serial sum lies within a relative (n + 3) units of 2^-53 of the squares about the
    // rounded mean (each square carries three roundings, the sum n - 1), and those exceed the
    // squares about the exact mean by n times the mean's rounding squared. Twice the margin
    // covers the roundings of this estimate itself.
    const double exact = static_cast<double>(spread) / count;
    const double relative = 2.0 * (count + 16.0) * 0x1p-53;
    const double meanSlip = mean * 0x1p-53;
    const double low = exact * (1.0 - relative);
    const double high = exact * (1.0 + relative) + 4.0 * count * meanSlip * meanSlip;
    // Division, square root and narrowing are monotonic, so the serial result lies between these.
    const float below = static_cast<float>(std::sqrt(low / count));
    const float above = static_cast<float>(std::sqrt(high / count));
    if (below == above)
        return below;
#else
    (void)sum;
    (void)sumOfSquares;
#endif
    return static_cast<float>(serialDeviation(frame, mean));
}

FpnStatistics ZuvoCalculateFpnParams(const uint16_t *frame)
{
    FpnStatistics stats;
    // Integer sums: exact, so the mean equals that of the serial double sum of these integers.
    uint64_t sum = 0;
    uint64_t sumOfSquares = 0;
    int countErro = 0;
    int count255 = 0;
    uint16_t smallest = 0xFFFF;
    uint16_t largest = 0;
    int i = 0;
#if ZUVO_LANES
    using zuvo::simd::i16x8;
    // Values less 32768 (the top bit flipped) fit signed 16-bit lanes, where SSE2 has extremes,
    // compares and multiply-adds; the integer sums are shifted back exactly at the end.
    constexpr int kShift = 32768;
    constexpr int kBlock = 16 * kFpnWidth; // lane counters and sums stay far from wrapping
    static_assert(kFpnValues % kBlock == 0, "whole blocks");
    int64_t shiftedSum = 0;
    uint64_t shiftedSquaresHigh = 0;
    uint64_t shiftedSquaresLow = 0;
    i16x8 low = i16x8{} + 0x7FFF;
    i16x8 high = i16x8{} + static_cast<int16_t>(-kShift);
    for (; i < kFpnValues; i += kBlock) {
        i16x8 over600{};
        i16x8 over255{};
        zuvo::simd::i32x4 sums{};
        zuvo::simd::u32x4 squaresHigh{};
        zuvo::simd::u32x4 squaresLow{};
        for (int k = i; k < i + kBlock; k += 8) {
            const i16x8 s = zuvo::simd::load<i16x8>(frame + k) ^ static_cast<int16_t>(-kShift);
            over600 += s > static_cast<int16_t>(600 - kShift);
            over255 += s > static_cast<int16_t>(255 - kShift);
            low = zuvo::simd::min_i16x8(s, low);
            high = zuvo::simd::max_i16x8(s, high);
            zuvo::simd::add_values_and_squares(s, sums, squaresHigh, squaresLow);
        }
        // Each compare adds -1 to its lane.
        for (int k = 0; k < 8; ++k) {
            countErro -= over600[k];
            count255 -= over255[k];
        }
        for (int k = 0; k < 4; ++k) {
            shiftedSum += sums[k];
            shiftedSquaresHigh += squaresHigh[k];
            shiftedSquaresLow += squaresLow[k];
        }
    }
    for (int k = 0; k < 8; ++k) {
        const uint16_t lowest = static_cast<uint16_t>(low[k] + kShift);
        const uint16_t highest = static_cast<uint16_t>(high[k] + kShift);
        smallest = lowest < smallest ? lowest : smallest;
        largest = highest > largest ? highest : largest;
    }
    // v = s + c: the sum of v is that of s plus n c, the sum of v^2 that of s^2 plus 2 c s plus n c^2.
    const int64_t count = i;
    sum = static_cast<uint64_t>(shiftedSum + count * kShift);
    sumOfSquares = (shiftedSquaresHigh << 16) + shiftedSquaresLow +
                   static_cast<uint64_t>(2 * kShift * shiftedSum + count * kShift * kShift);
#endif
    for (; i < kFpnValues; ++i) {
        const uint32_t v = frame[i];
        countErro += v > 600;
        count255 += v > 255;
        smallest = static_cast<uint16_t>(v < smallest ? v : smallest);
        largest = static_cast<uint16_t>(v > largest ? v : largest);
        sum += v;
        sumOfSquares += static_cast<uint64_t>(v * v);
    }
    stats.countErro = countErro;
    stats.count255 = count255;
    // Every 16-bit value lies inside the starting bounds, and its float is exact.
    stats.minimum = static_cast<float>(smallest);
    stats.maximum = static_cast<float>(largest);
    stats.mean = static_cast<double>(sum) / static_cast<double>(kFpnValues);
    stats.deviation = deviationOf(frame, sum, sumOfSquares, stats.mean);
    LogPrint(4, "[ %-24.24s - %-4d ] CalculateFpnParams: count_erro = %d!\n", kFpnName, 494, stats.countErro);
    LogPrint(4, "[ %-24.24s - %-4d ] CalculateFpnParams: count_255= %d!\n", kFpnName, 495, stats.count255);
    return stats;
}

bool fpnAccepted(const FpnStatistics &stats)
{
    return stats.countErro < kFpnOutlierLimit &&
           std::fabs(static_cast<float>(stats.mean) - kFpnMeanTarget) <= kFpnMeanTolerance;
}

// Restores the 24 CEC coefficients into record 0; 0 when they are usable, else 32.
int restoreCoefficients(const Zuvo_Calib_Output &stored, float *coefficients)
{
    BlankCount blank =
        readFloats(stored.pCecBuffer, layout::kOemCecCoeffsAt, coefficients, kCecCoefficients, Echo::Coefficients);
    if (allBlank(blank, kCecCoefficients)) {
        LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_calib_repair: cec_data from oembuffer is 0,now check otp !\n", kName,
                 803);
        // An offset image too short to hold the coefficient area offers no fallback.
        const bool fallback = stored.uiDualOffsetBufSize >= kOtpFallbackMinSize;
        if (fallback)
            blank = readFloats(stored.pDualOffsetBuffer, layout::kOtpCecCoeffsAt, coefficients, kCecCoefficients,
                               Echo::None);
        if (!fallback || allBlank(blank, kCecCoefficients)) {
            LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_calib_repair: cec_data form oembuffer is illegal .......!\n",
                     kName, 819);
            return ZUVO_CALIB_ERR_CEC_DATA;
        }
    }

    bool over = false;
    int small = 0;
    for (int k = 0; k < kCecCoefficients; ++k) {
        const float magnitude = std::fabs(coefficients[k]);
        if (magnitude > kCoefficientLimit) {
            LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_calib_repair: cec_data over than Thresold .......!\n", kName, 827);
            over = true;
        }
        if (static_cast<double>(magnitude) <= kCoefficientFloor)
            ++small;
    }
    if (small == kCecCoefficients) {
        LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_calib_repair: cec_data lower than Thresold .......!\n", kName, 838);
        return ZUVO_CALIB_ERR_CEC_DATA;
    }
    return over ? ZUVO_CALIB_ERR_CEC_DATA : 0;
}

int restoreOffsets(const Zuvo_Calib_Output &stored, float *offsets)
{
    const BlankCount blank =
        readFloats(stored.pDualOffsetBuffer, layout::kOffsetValuesAt, offsets, kOffsetValues, Echo::Offsets);
    if (allBlank(blank, kOffsetValues)) {
        LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_calib_repair: offset_data form otp is illegal .......!\n", kName, 883);
        return ZUVO_CALIB_ERR_OFFSET_DATA;
    }
    return 0;
}

int repair(Zuvo_Calib_Handle *handle, const Zuvo_Calib_InputParams *input)
{
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_calib_repair: input ptr is OK!", kName, 743);
    const Zuvo_Calib_Output &stored = handle->stOutput;
    // Buffers too short for the positions read count as absent: nothing past them is read.
    if (stored.pCecBuffer == nullptr || stored.uiCecBufSize < kOemMinSize) {
        LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_calib_repair:CEC data is NULL .......!\n", kName, 753);
        return ZUVO_CALIB_ERR_NO_CEC_DATA;
    }
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_calib_repair:ZUVO_CALIB_REPAIR begin.......!\n", kName, 750);
    if (stored.pDualOffsetBuffer == nullptr || stored.uiDualOffsetBufSize < kOtpMinSize) {
        LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_calib_repair:otp data is NULL .......!\n", kName, 761);
        return ZUVO_CALIB_ERR_NO_OTP_DATA;
    }
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_calib_repair:otp data is not null.......!\n", kName, 758);
    if (input->pFpnData == nullptr) {
        LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_calib_repair:FPN data is NULL .......!\n", kName, 766);
        return ZUVO_CALIB_ERR_NO_FPN_DATA;
    }

    // From here on the next generation writes only the OEM buffer, whatever the repair finds.
    handle->pSetting->m_zuvo_offset_calib = ZUVO_CALIB_REPAIRED;
    Zuvo_Calib_OutputParams *record = handle->pstOutputParams;

    int code = restoreCoefficients(stored, record->cyclicCoefficient[0].fCoeff);
    if (code != 0)
        return code;
    code = restoreOffsets(stored, record->OffsetParams);
    if (code != 0)
        return code;

    const uint16_t *frame = input->pFpnData;
    const FpnStatistics stats = ZuvoCalculateFpnParams(frame);
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_calib_repair FPN_param: %f %f %f %f %f %f %f %f %f\n", kName, 900,
             double(frame[0]), double(frame[18639]), double(frame[37919]), double(frame[57199]), double(frame[77119]),
             double(stats.minimum), double(stats.maximum), double(static_cast<float>(stats.mean)),
             double(stats.deviation));
    if (!fpnAccepted(stats)) {
        LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_calib_repair: fpn_data is error.......!\n", kName, 903);
        return ZUVO_CALIB_ERR_FPN_DATA;
    }
    std::memcpy(record->usFpnData, frame, kFpnValues * sizeof(uint16_t));
    return ZUVO_CALIB_REPAIR_DONE;
}

} // namespace

extern "C" int Zuvo_Calib_Process(Zuvo_Calib_Handle *pHandle, Zuvo_Calib_InputParams *pstInputParams)
{
    // A handle without settings or records cannot come from creation; it is refused like a null one.
    if (pHandle == nullptr || pstInputParams == nullptr || pHandle->pSetting == nullptr ||
        pHandle->pstOutputParams == nullptr) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_Process:input ptr nullt!\n", kName, 714);
        return ZUVO_CALIB_ERR_FAIL;
    }
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_Process:input ptr is OK!", kName, 719);
    pstInputParams->uiImageWidth = kFpnWidth;
    pstInputParams->uiImageHeight = kFpnHeight;
    if (pstInputParams->uiCalibType != ZUVO_CALIB_REPAIR) {
        LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_Process:Zuvo offset Calib do nothing!\n", kName, 945);
        LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_Process:return = %d!\n", kName, 948, ZUVO_CALIB_ERR_FAIL);
        return ZUVO_CALIB_ERR_FAIL;
    }
    return repair(pHandle, pstInputParams);
}
