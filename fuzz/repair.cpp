// Fuzz target: a repair from arbitrary stored images and frame, then the OEM regeneration.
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
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "handle_builder.h"
#include "zuvo_calib.h"
#include "zuvo_settings.h"

namespace {

constexpr size_t kOffsetImageMax = 4220;
constexpr size_t kOemImageMax = 317440;
constexpr size_t kHeaderSize = 13;
constexpr size_t kFrameValues = 640 * 480;

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    // The value of count bytes at pos, little-endian; bytes past the end count as 0.
    size_t number(size_t pos, size_t count) const
    {
        size_t value = 0;
        for (size_t i = 0; i < count; ++i)
            if (pos + i < size_)
                value |= static_cast<size_t>(data_[pos + i]) << (8 * i);
        return value;
    }

private:
    const uint8_t *data_;
    size_t size_;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zuvo::fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Reader header(data, size);
    const size_t offsetSize = header.number(0, 2) % (kOffsetImageMax + 1);
    const size_t oemSize = header.number(2, 3) % (kOemImageMax + 1);
    const size_t oemStart = header.number(5, 3) % (oemSize + 1);
    const size_t offsetShare = header.number(8, 2);
    const uint16_t frameBase = static_cast<uint16_t>(header.number(10, 2));
    const size_t flags = header.number(12, 1);

    const uint8_t *payload = data + std::min(size, kHeaderSize);
    const size_t payloadSize = size > kHeaderSize ? size - kHeaderSize : 0;
    const size_t offsetBytes = std::min({offsetShare, payloadSize, offsetSize});
    const size_t oemBytes = std::min(payloadSize - std::min(offsetShare, payloadSize), oemSize - oemStart);

    // The builder leaves a buffer of size 0 absent, as a host that hands none.
    zuvo::test::OwnedHandle handle(1, offsetSize, oemSize);
    if (offsetBytes > 0)
        std::memcpy(handle->stOutput.pDualOffsetBuffer, payload, offsetBytes);
    if (oemBytes > 0)
        std::memcpy(handle->stOutput.pCecBuffer + oemStart, payload + std::min(offsetShare, payloadSize), oemBytes);
    if ((flags >> 4) != 0)
        handle.settings().m_zuvo_offset_calib = static_cast<int>(flags >> 4) - 2;

    // One period, then doubled by copies: a loop over every value would cost more than the repair.
    std::vector<uint16_t> frame(kFrameValues);
    const size_t period = std::max<size_t>(1, std::min(payloadSize, kFrameValues));
    for (size_t i = 0; i < period; ++i)
        frame[i] = static_cast<uint16_t>(frameBase + (payloadSize > 0 ? payload[i] : 0));
    for (size_t filled = period; filled < kFrameValues; filled *= 2)
        std::memcpy(frame.data() + filled, frame.data(), std::min(filled, kFrameValues - filled) * sizeof(uint16_t));

    Zuvo_Calib_InputParams *input = static_cast<Zuvo_Calib_InputParams *>(std::calloc(1, sizeof *input));
    input->uiCalibType = (flags & 2) != 0 ? ZUVO_CALIB_OFFSET : ZUVO_CALIB_REPAIR;
    input->pFpnData = (flags & 1) != 0 ? nullptr : frame.data();
    const int repaired = Zuvo_Calib_Process(handle.get(), input);
    if (input->uiImageWidth != 640 || input->uiImageHeight != 480)
        std::abort();
    if (repaired == ZUVO_CALIB_REPAIR_DONE &&
        (handle.settings().m_zuvo_offset_calib != ZUVO_CALIB_REPAIRED ||
         std::memcmp(handle.record(0).usFpnData, frame.data(), kFrameValues * sizeof(uint16_t)) != 0))
        std::abort();
    std::free(input);

    // The caller's buffers have exactly the sizes a host gives, so a write past them shows.
    std::vector<unsigned char> offsetOut(kOffsetImageMax);
    std::vector<unsigned char> oemOut(kOemImageMax);
    Zuvo_Calib_Output output{};
    output.uiDualOffsetBufSize = static_cast<uint32_t>(offsetOut.size());
    output.pDualOffsetBuffer = offsetOut.data();
    output.uiCecBufSize = static_cast<uint32_t>(oemOut.size());
    output.pCecBuffer = oemOut.data();
    Zuvo_Calib_Result *result = static_cast<Zuvo_Calib_Result *>(std::calloc(1, sizeof *result));
    Zuvo_Calib_GenerateOTPBuffer(handle.get(), result, &output);
    std::free(result);
    if (output.uiDualOffsetBufSize > kOffsetImageMax || output.uiCecBufSize > kOemImageMax)
        std::abort();
    return 0;
}
