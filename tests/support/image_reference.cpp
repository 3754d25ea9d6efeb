// Reference rules for tests of the packed images.
#include "image_reference.h"

namespace zuvo::test {

// Provides a byte-sum checksum and a non-owning output record over two vectors, which must not be
// resized while that record is in use.
unsigned char referenceChecksum(const unsigned char *data, size_t length)
{
    unsigned long long sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += data[i];
    // The result lies in 1 to 255: sums 0 and 255 both give 1, and 254 gives 255.
    return static_cast<unsigned char>(sum % 255 + 1);
}

Zuvo_Calib_Output buffersOver(std::vector<unsigned char> &offset, std::vector<unsigned char> &cec)
{
    Zuvo_Calib_Output output{};
    output.uiDualOffsetBufSize = static_cast<uint32_t>(offset.size());
    output.pDualOffsetBuffer = offset.empty() ? nullptr : offset.data();
    output.uiCecBufSize = static_cast<uint32_t>(cec.size());
    output.pCecBuffer = cec.empty() ? nullptr : cec.data();
    return output;
}

} // namespace zuvo::test
