// The one-byte checksum that closes every checksummed section of the OTP, OEM and CEC buffers.
#ifndef ZUVO_CALIBRATION_CHECKSUM_H
#define ZUVO_CALIBRATION_CHECKSUM_H

#include <cstddef>
#include <cstdint>

namespace zuvo {

// Checksum of a run whose bytes, taken as unsigned values, add up to byteSum: (sum mod 255) + 1,
// so 1..255 and never 0. For callers that accumulate the sum while they write the run.
unsigned char OtpChecksumOfSum(uint64_t byteSum);

// Sum of the run's bytes as unsigned 8-bit values.
uint64_t OtpByteSum(const unsigned char *data, size_t length);

// Checksum of the run data[0 .. length - 1].
unsigned char OtpChecksum(const unsigned char *data, size_t length);

} // namespace zuvo

#endif // ZUVO_CALIBRATION_CHECKSUM_H
