// Byte positions of the offset OTP image and the OEM buffer, shared by their writer and the repair.
#ifndef ZUVO_CALIBRATION_OFFSET_LAYOUT_H
#define ZUVO_CALIBRATION_OFFSET_LAYOUT_H

#include <cstddef>

namespace zuvo::offset_layout {

// Offset OTP image. The package clears more than the image proper.
constexpr size_t kOtpClearedSize = 4220;
constexpr size_t kOtpImageSize = 3126;

constexpr size_t kLenSectionStart = 83;
constexpr size_t kLenSectionSize = 296;
constexpr size_t kLenChecksumAt = kLenSectionStart + kLenSectionSize; // 379
constexpr size_t kLensValuesAt = kLenSectionStart + 4;                // fFx, fFy, fCx, fCy
constexpr size_t kDistortionAt = kLenSectionStart + 40;

constexpr size_t kOffSectionStart = 380;
constexpr size_t kOffSectionSize = 724;
constexpr size_t kOffChecksumAt = kOffSectionStart + kOffSectionSize; // 1104
constexpr size_t kOffsetValuesAt = kOffSectionStart + 4;
constexpr size_t kOffsetValueCount = 21;

// The CEC section has one shape in both images.
constexpr size_t kCecSectionSize = 2020;
constexpr size_t kCecCoeffOffset = 16;

constexpr size_t kOtpCecSectionStart = 1105;
constexpr size_t kOtpCecChecksumAt = kOtpCecSectionStart + kCecSectionSize; // 3125
constexpr size_t kOtpCecCoeffsAt = kOtpCecSectionStart + kCecCoeffOffset;  // 1121
constexpr size_t kOtpCecCoeffCount = 21;

// OEM buffer.
constexpr size_t kFpnValueCount = 640 * 480;
constexpr size_t kFpnChecksumAt = kFpnValueCount;
constexpr size_t kOemCecSectionStart = kFpnChecksumAt + 1;                  // 307201
constexpr size_t kOemCecCoeffsAt = kOemCecSectionStart + kCecCoeffOffset;   // 307217
constexpr size_t kOemCecChecksumAt = kOemCecSectionStart + kCecSectionSize; // 309221
constexpr size_t kOemCecCoeffCount = 24;
// The debug copy of the caller's CEC buffer is longer than what is written.
constexpr size_t kOemDumpSize = 317440;

static_assert(kOtpCecChecksumAt + 1 == kOtpImageSize, "the OTP image ends with the CEC checksum");
static_assert(kOemCecChecksumAt == 309221, "OEM CEC checksum position");

} // namespace zuvo::offset_layout

#endif // ZUVO_CALIBRATION_OFFSET_LAYOUT_H
