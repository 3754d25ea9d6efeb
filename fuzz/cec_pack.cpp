// Fuzz target: the CEC pack from fuzzed record-0 entries, FPN values and geometry settings, and
// the pre-CEC pack after it, on one handle reused for every input.
//
// Input layout (little-endian; missing bytes read as 0):
//   0..3   CEC_imageWidth (640 selects the JPEG block)     4..7   CEC_imageHeight
//   8..11  OTP_FPN_Buffer_Size                              12     Board_Distance_Num (signed)
//   13..15 the handle's CEC buffer size, modulo 2^20 + 1    16..18 the caller's, likewise
//   19     bit 0: run the pre-CEC pack afterwards
//   20..97 six entries of 13 bytes: ucParam, uiParamA, uiParamB, iCoeffNum
//   98..   the entries' 34 coefficients each, one after the other; the same bytes, as 16-bit
//          values repeated, fill the FPN array
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>

#include "fuzz_support.h"
#include "zuvo_calib.h"
#include "zuvo_calib_ext.h"
#include "zuvo_settings.h"

namespace {

using zuvo::fuzz::require;

// Sizes are taken modulo kCapacity + 1, so both 0 and the full capacity can occur.
constexpr size_t kCapacity = size_t{1} << 20;
constexpr size_t kEntriesAt = 20;
constexpr size_t kEntrySize = 13;
constexpr size_t kPayloadAt = kEntriesAt + 6 * kEntrySize;
constexpr size_t kFpnValues = ZUVO_FPN_CAPACITY;
constexpr size_t kFpnRow = ZUVO_FPN_VALUES_PER_ROW;
constexpr unsigned char kCallerMarker = 0x5C;
// Lies outside the 88 to 98 that checkImage accepts as a JPEG quality, so a figure the pack left
// alone can't pass for one it set.
constexpr int kStaleFigure = -12345;

struct State {
    // Its stOutput.pCecBuffer moves with every input, so handleStorage keeps the start of the
    // allocation that each new position is computed from.
    Zuvo_Calib_Handle *handle = nullptr;
    unsigned char *handleStorage = nullptr;
    std::vector<unsigned char> callerStorage = std::vector<unsigned char>(kCapacity);
};

State &state()
{
    static State *s = [] {
        State *created = new State;
        created->handle = zuvo::fuzz::createSampleHandle(ZUVO_CALIB_CROSSTALK_CHECK, nullptr);
        // Room for any image the pack may try to write; the size in use is set per input.
        std::free(created->handle->stOutput.pCecBuffer);
        // Comes from malloc, as the buffer it replaces was released with free.
        created->handleStorage = static_cast<unsigned char *>(std::malloc(kCapacity));
        created->handle->stOutput.pCecBuffer = created->handleStorage;
        return created;
    }();
    return *s;
}

// The result lies in 1 to 255, so a zeroed block never matches its own zero checksum byte. Bytes
// 200 and 100 sum to 300, leave 45 after the modulo and give 46.
unsigned char checksum(const unsigned char *data, size_t length)
{
    unsigned long long sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += data[i];
    return static_cast<unsigned char>(sum % 255 + 1);
}

uint32_t u32(const unsigned char *at)
{
    uint32_t value;
    // Copied rather than read through a cast pointer, because fields such as entry 0's uiParamA at
    // image offset 14 aren't 4-byte aligned.
    std::memcpy(&value, at, sizeof value);
    return value;
}

// What a CEC image that the pack reported as written must hold.
void checkImage(const unsigned char *image, size_t size, const Settings &settings,
                const Zuvo_Calib_OutputParams &record)
{
    // Must come first: every fixed offset read below ends at or before 732, and an empty image
    // arrives as a null pointer.
    require(size >= 732);
    require(image[0] == record.ucCalibVersion && image[1] == 6 && image[2] == 0 && image[3] == 0);
    require(u32(image + 4) == static_cast<uint32_t>(settings.m_iCECImageWidth) &&
            u32(image + 8) == static_cast<uint32_t>(settings.m_iCECImageHeight));
    // Each entry takes 111 bytes: 14 of fields, 24 floats of the record's coefficients, and a
    // checksum over those 110. Entry 1 thus starts at 123.
    for (int i = 0; i < 6; ++i) {
        const unsigned char *entry = image + 12 + 111 * i;
        const Zuvo_Calib_CyclicCoefficient &source = record.cyclicCoefficient[i];
        require(entry[0] == i && entry[1] == source.ucParam && u32(entry + 2) == source.uiParamA &&
                u32(entry + 6) == source.uiParamB && u32(entry + 10) == static_cast<uint32_t>(source.iCoeffNum) &&
                std::memcmp(entry + 14, source.fCoeff, 96) == 0 && entry[110] == checksum(entry, 110));
    }
    // This sum also covers the six entry checksums, so it can only be right if it was computed
    // after them.
    require(image[699] == checksum(image, 699));
    require(std::memcmp(image + 700, image + 4, 8) == 0);
    // Any other width stores the FPN values raw from offset 708 and must leave the quality figure
    // as it was before the call.
    if (settings.m_iCECImageWidth != 640) {
        require(std::memcmp(image + 708, record.usFpnData, static_cast<size_t>(settings.m_iOTPFPNBufferSize)) == 0);
        require(record.iFpnJpegQuality == kStaleFigure);
        return;
    }
    uint32_t clip = 0;
    uint32_t high = 0;
    // The two counts never overlap: 763 counts in neither, 764 and 1023 as high, 1024 as clipped.
    for (size_t i = 0; i < static_cast<size_t>(settings.m_iCECImageHeight) * kFpnRow; ++i) {
        clip += record.usFpnData[i] >= 1024;
        high += record.usFpnData[i] >= 764 && record.usFpnData[i] < 1024;
    }
    const int quality = static_cast<int>(u32(image + 708));
    require(quality >= 88 && quality <= 98 && record.iFpnJpegQuality == quality);
    require(u32(image + 712) == clip && record.uiFpnClipCount == clip);
    require(u32(image + 716) == high && record.uiFpnHighCount == high);
    require(u32(image + 724) == high && u32(image + 728) == high);
    // The word at 720 is the length of the data after the 732-byte header. Widening it before the
    // addition keeps a huge length from wrapping round to a small sum.
    require(732 + static_cast<size_t>(u32(image + 720)) <= size);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zuvo::fuzz::silenceLogs();
    state();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    State &s = state();
    Zuvo_Calib_Handle *handle = s.handle;
    Settings &settings = *handle->pSetting;
    Zuvo_Calib_OutputParams &record = handle->pstOutputParams[0];
    const zuvo::fuzz::Reader in(data, size);

    settings.m_iCECImageWidth = static_cast<int32_t>(in.number(0, 4));
    settings.m_iCECImageHeight = static_cast<int32_t>(in.number(4, 4));
    settings.m_iOTPFPNBufferSize = static_cast<int32_t>(in.number(8, 4));
    // The cast to a signed byte lets negative counts through: 0xFF becomes -1.
    settings.m_iBoardDistanceNum = static_cast<int8_t>(in.number(12, 1));
    // Three bytes reach 16777215, so the modulo is needed: 0x100000 stays 1048576, the full
    // buffer, while 0x100001 becomes 0.
    const size_t handleSize = in.number(13, 3) % (kCapacity + 1);
    const size_t callerSize = in.number(16, 3) % (kCapacity + 1);
    const unsigned flags = static_cast<unsigned>(in.number(19, 1));

    for (int i = 0; i < 6; ++i) {
        Zuvo_Calib_CyclicCoefficient &entry = record.cyclicCoefficient[i];
        const size_t at = kEntriesAt + kEntrySize * i;
        entry.ucParam = static_cast<uint8_t>(in.number(at, 1));
        entry.uiParamA = static_cast<uint32_t>(in.number(at + 1, 4));
        entry.uiParamB = static_cast<uint32_t>(in.number(at + 5, 4));
        entry.iCoeffNum = static_cast<int32_t>(in.number(at + 9, 4));
        for (size_t k = 0; k < 34; ++k) {
            // Moved as raw bits, so NaNs, infinities and denormals reach the pack unchanged. Entry
            // 1's first coefficient is read at 98 + 4 * 34 = 234.
            const uint32_t bits = static_cast<uint32_t>(in.number(kPayloadAt + 4 * (34 * i + k), 4));
            std::memcpy(&entry.fCoeff[k], &bits, sizeof bits);
        }
    }
    // One period of FPN values, then doubled by copies.
    const size_t period = std::max<size_t>(1, std::min(in.sizeFrom(kPayloadAt) / 2, kFpnValues));
    for (size_t i = 0; i < period; ++i)
        record.usFpnData[i] = static_cast<uint16_t>(in.number(kPayloadAt + 2 * i, 2));
    // The period is at least 1, since doubling 0 would never end. From 3 values the filled part
    // grows to 6, 12 and so on, and the last copy is cut to what remains.
    for (size_t filled = period; filled < kFpnValues; filled *= 2)
        std::memcpy(record.usFpnData + filled, record.usFpnData, std::min(filled, kFpnValues - filled) * 2);
    // The record outlives each input, so these figures are reset to keep an earlier pack's results
    // from satisfying checkImage.
    record.iFpnJpegQuality = kStaleFigure;
    record.uiFpnClipCount = 0;
    record.uiFpnHighCount = 0;

    Zuvo_Calib_Output &own = handle->stOutput;
    own.uiCecBufSize = static_cast<uint32_t>(handleSize);
    // Ends the image where the storage ends, so an overrun leaves the allocation and an underrun
    // hits poisoned bytes.
    unsigned char *handleImage = zuvo::fuzz::TailBuffer(s.handleStorage, kCapacity).expose(handleSize);
    own.pCecBuffer = handleSize > 0 ? handleImage : nullptr;
    unsigned char *caller = zuvo::fuzz::TailBuffer(s.callerStorage.data(), kCapacity).expose(callerSize);
    // Has to follow expose, which unpoisons the bytes that a smaller size in an earlier input had
    // closed off.
    std::memset(caller, kCallerMarker, callerSize);
    Zuvo_Calib_Output output{};
    output.uiCecBufSize = static_cast<uint32_t>(callerSize);
    output.pCecBuffer = callerSize > 0 ? caller : nullptr;

    // Starting from failure sends a thrown exception down the same path as a refusal, where the
    // caller's buffer and size must be unchanged.
    int packed = ZUVO_CALIB_ERR_FAIL;
    try {
        packed = Zuvo_CEC_PackCameraParams(handle, &output);
    } catch (const cv::Exception &) {
        // The encoder's exceptions pass through the CEC pack by design.
    }
    if (packed == ZUVO_CALIB_OK) {
        // On success the caller's size field is replaced by the handle's size, whatever callerSize
        // was.
        require(output.uiCecBufSize == handleSize);
        require(handleSize == 0 || std::memcmp(caller, own.pCecBuffer, handleSize) == 0);
        checkImage(own.pCecBuffer, handleSize, settings, record);
    } else {
        require(packed == ZUVO_CALIB_ERR_FAIL && output.uiCecBufSize == callerSize);
        for (size_t i = 0; i < callerSize; ++i)
            require(caller[i] == kCallerMarker);
    }

    // Runs last because it changes the handle's size field to 2021, which the checks above still
    // need as handleSize. The next input sets it again.
    if ((flags & 1) != 0) {
        Zuvo_Calib_Output precec{};
        precec.uiCecBufSize = static_cast<uint32_t>(callerSize);
        precec.pCecBuffer = output.pCecBuffer;
        // Failure is the expected result for every input here, yet both size fields must still
        // come back as 2021.
        require(Zuvo_PRECEC_PackCameraParams(handle, &precec) == ZUVO_CALIB_ERR_FAIL);
        require(precec.uiCecBufSize == 2021 && own.uiCecBufSize == 2021 && precec.pCecBuffer == output.pCecBuffer);
    }
    return 0;
}
