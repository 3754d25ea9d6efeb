// Reference rules for tests of the packed images, derived here rather than taken from the library.
#ifndef ZUVO_TEST_IMAGE_REFERENCE_H
#define ZUVO_TEST_IMAGE_REFERENCE_H

#include <cstddef>
#include <vector>

#include "zuvo_calib.h"

namespace zuvo::test {

// Checksum of a run from its rule: the byte sum modulo 255, plus 1.
unsigned char referenceChecksum(const unsigned char *data, size_t length);

// A buffer pair over two caller-owned byte vectors, sized by them.
Zuvo_Calib_Output buffersOver(std::vector<unsigned char> &offset, std::vector<unsigned char> &cec);

} // namespace zuvo::test

#endif // ZUVO_TEST_IMAGE_REFERENCE_H
