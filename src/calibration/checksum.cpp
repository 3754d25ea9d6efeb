// The checksum rule of the packed buffers.
#include "checksum.h"

#include "simd/lanes.h"

namespace zuvo {

unsigned char OtpChecksumOfSum(uint64_t byteSum)
{
    return static_cast<unsigned char>(byteSum % 255u + 1u);
}

uint64_t OtpByteSum(const unsigned char *data, size_t length)
{
    uint64_t sum = 0;
    size_t i = 0;
#if ZUVO_LANES
    for (; i + 16 <= length; i += 16)
        sum += zuvo::simd::byte_sum_16(data + i);
#endif
    for (; i < length; ++i)
        sum += data[i];
    return sum;
}

unsigned char OtpChecksum(const unsigned char *data, size_t length)
{
    return OtpChecksumOfSum(OtpByteSum(data, length));
}

} // namespace zuvo
