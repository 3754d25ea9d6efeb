// Fuzz target: a repair from arbitrary stored images and frame, then the OEM regeneration, on
// one handle that is created once and reset before every input.
//
// Input layout (little-endian; missing bytes read as 0):
//   0..1   offset image size, modulo 4221
//   2..4   OEM image size, modulo 317441
//   5..7   where the OEM bytes start inside the OEM image, modulo (OEM size + 1)
//   8..9   how many of the payload bytes go to the offset image
//   10..11 base value of the frame
//   12     bit 0: no frame; bit 1: calibration type 3, not 5;
//          bits 4..7: when not 0, the generation kind before the repair is that value - 2
//   13..   payload: offset image bytes (from its start), then OEM image bytes
// The frame is the base value plus the payload bytes, repeated over its 307,200 values.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "zuvo_calib.h"
#include "zuvo_settings.h"

namespace {

using zuvo::fuzz::require;

constexpr size_t kOffsetImageMax = 4220;
constexpr size_t kOemImageMax = 317440;
constexpr size_t kHeaderSize = 13;
constexpr size_t kFrameValues = 640 * 480;
// What record 0 holds before each repair: a value no input restores by accident, so that a
// result left over from an earlier input cannot pass for this one's.
constexpr unsigned char kStale = 0xA5;
constexpr int kSampleGeneration = ZUVO_CALIB_OFFSET;

struct State {
    Zuvo_Calib_Handle *handle = nullptr;
    unsigned char *offsetStorage = nullptr;
    unsigned char *oemStorage = nullptr;
    std::vector<uint16_t> frame = std::vector<uint16_t>(kFrameValues);
    // The caller's buffers have exactly the sizes a host gives, so a write past them shows.
    std::vector<unsigned char> offsetOut = std::vector<unsigned char>(kOffsetImageMax);
    std::vector<unsigned char> oemOut = std::vector<unsigned char>(kOemImageMax);
    Zuvo_Calib_InputParams input{};
    Zuvo_Calib_Result result{};
};

// Created once: a handle from a file costs far more than a repair.
State &state()
{
    static State *s = [] {
        State *created = new State;
        Zuvo_Calib_Output stored{};
        stored.uiDualOffsetBufSize = kOffsetImageMax;
        stored.uiCecBufSize = kOemImageMax;
        created->handle = zuvo::fuzz::createSampleHandle(ZUVO_CALIB_REPAIR, &stored);
        created->offsetStorage = created->handle->stOutput.pDualOffsetBuffer;
        created->oemStorage = created->handle->stOutput.pCecBuffer;
        return created;
    }();
    return *s;
}

// Hands the handle stored images of exactly size bytes (none when 0) at the end of its buffers.
unsigned char *storedImage(unsigned char *storage, size_t capacity, size_t size)
{
    unsigned char *image = zuvo::fuzz::TailBuffer(storage, capacity).expose(size);
    std::memset(image, 0, size);
    return size > 0 ? image : nullptr;
}

void resetRecord(Zuvo_Calib_OutputParams &record)
{
    std::memset(record.cyclicCoefficient[0].fCoeff, kStale, sizeof record.cyclicCoefficient[0].fCoeff);
    std::memset(record.OffsetParams, kStale, sizeof record.OffsetParams);
    unsigned char *fpn = reinterpret_cast<unsigned char *>(&record.usFpnData[0]);
    std::memset(fpn, kStale, kFrameValues * sizeof(uint16_t));
    record.ucStatus = 0xFF;
}

bool fpnUntouched(const Zuvo_Calib_OutputParams &record)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(record.usFpnData);
    return bytes[0] == kStale && std::memcmp(bytes, bytes + 1, kFrameValues * sizeof(uint16_t) - 1) == 0;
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
    Zuvo_Calib_OutputParams &record = handle->pstOutputParams[0];

    const zuvo::fuzz::Reader header(data, size);
    const size_t offsetSize = header.number(0, 2) % (kOffsetImageMax + 1);
    const size_t oemSize = header.number(2, 3) % (kOemImageMax + 1);
    const size_t oemStart = header.number(5, 3) % (oemSize + 1);
    const size_t offsetShare = header.number(8, 2);
    const uint16_t frameBase = static_cast<uint16_t>(header.number(10, 2));
    const unsigned flags = static_cast<unsigned>(header.number(12, 1));

    const uint8_t *payload = header.from(kHeaderSize);
    const size_t payloadSize = header.sizeFrom(kHeaderSize);
    const size_t offsetBytes = std::min({offsetShare, payloadSize, offsetSize});
    const size_t oemBytes = std::min(payloadSize - std::min(offsetShare, payloadSize), oemSize - oemStart);

    Zuvo_Calib_Output &stored = handle->stOutput;
    stored.uiDualOffsetBufSize = static_cast<uint32_t>(offsetSize);
    stored.pDualOffsetBuffer = storedImage(s.offsetStorage, kOffsetImageMax, offsetSize);
    stored.uiCecBufSize = static_cast<uint32_t>(oemSize);
    stored.pCecBuffer = storedImage(s.oemStorage, kOemImageMax, oemSize);
    if (offsetBytes > 0)
        std::memcpy(stored.pDualOffsetBuffer, payload, offsetBytes);
    if (oemBytes > 0)
        std::memcpy(stored.pCecBuffer + oemStart, payload + std::min(offsetShare, payloadSize), oemBytes);
    resetRecord(record);
    for (int j = 1; j < handle->pSetting->m_iBoardDistanceNum; ++j)
        handle->pstOutputParams[j].ucStatus = 0xFF;
    handle->pSetting->m_zuvo_offset_calib = (flags >> 4) != 0 ? static_cast<int>(flags >> 4) - 2 : kSampleGeneration;

    // One period, then doubled by copies: a loop over every value would cost more than the repair.
    uint16_t *frame = s.frame.data();
    const size_t period = std::max<size_t>(1, std::min(payloadSize, kFrameValues));
    for (size_t i = 0; i < period; ++i)
        frame[i] = static_cast<uint16_t>(frameBase + (payloadSize > 0 ? payload[i] : 0));
    for (size_t filled = period; filled < kFrameValues; filled *= 2)
        std::memcpy(frame + filled, frame, std::min(filled, kFrameValues - filled) * sizeof(uint16_t));

    Zuvo_Calib_InputParams &input = s.input;
    input.uiImageWidth = 0;
    input.uiImageHeight = 0;
    input.uiCalibType = (flags & 2) != 0 ? ZUVO_CALIB_OFFSET : ZUVO_CALIB_REPAIR;
    input.pFpnData = (flags & 1) != 0 ? nullptr : frame;
    const int repaired = Zuvo_Calib_Process(handle, &input);
    require(input.uiImageWidth == 640 && input.uiImageHeight == 480);
    if (repaired == ZUVO_CALIB_REPAIR_DONE)
        require(handle->pSetting->m_zuvo_offset_calib == ZUVO_CALIB_REPAIRED &&
                std::memcmp(record.usFpnData, frame, kFrameValues * sizeof(uint16_t)) == 0);
    else
        require(fpnUntouched(record));

    // Regenerating after a repair that restored nothing packs only what the record held before
    // this input: it would cost most of the time and add nothing that depends on the input.
    if (repaired != ZUVO_CALIB_REPAIR_DONE && (flags >> 4) == 0)
        return 0;
    std::fill(s.offsetOut.begin(), s.offsetOut.end(), 0);
    std::fill(s.oemOut.begin(), s.oemOut.end(), 0);
    Zuvo_Calib_Output output{};
    output.uiDualOffsetBufSize = static_cast<uint32_t>(s.offsetOut.size());
    output.pDualOffsetBuffer = s.offsetOut.data();
    output.uiCecBufSize = static_cast<uint32_t>(s.oemOut.size());
    output.pCecBuffer = s.oemOut.data();
    std::memset(&s.result, 0, sizeof s.result);
    Zuvo_Calib_GenerateOTPBuffer(handle, &s.result, &output);
    require(output.uiDualOffsetBufSize <= kOffsetImageMax && output.uiCecBufSize <= kOemImageMax);
    return 0;
}
