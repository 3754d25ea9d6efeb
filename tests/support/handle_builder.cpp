// Hand-assembled handles for unit tests; released with the same allocator as the library's.
#include "handle_builder.h"

#include <cstdlib>
#include <cstring>

namespace zuvo::test {

// Hangs settings, records and optional buffers on a zeroed handle and releases them on
// destruction; the Settings object pairs new with delete, the other blocks calloc with free.
OwnedHandle::OwnedHandle(int distances, size_t offsetBufSize, size_t cecBufSize)
{
    std::memset(&handle_, 0, sizeof handle_);
    handle_.pSetting = new Settings();
    handle_.pSetting->m_iBoardDistanceNum = distances;
    handle_.pSetting->m_pHandle = &handle_;
    // A count of 0 or below still allocates one record, so record(0) has storage, while
    // m_iBoardDistanceNum keeps the number passed in.
    const size_t count = distances > 0 ? static_cast<size_t>(distances) : 1;
    handle_.pstOutputParams =
        static_cast<Zuvo_Calib_OutputParams *>(std::calloc(count, sizeof(Zuvo_Calib_OutputParams)));
    for (size_t i = 0; i < count; ++i)
        handle_.pstOutputParams[i].ucStatus = 0xFF;
    if (offsetBufSize > 0) {
        handle_.stOutput.pDualOffsetBuffer = static_cast<unsigned char *>(std::calloc(offsetBufSize, 1));
        handle_.stOutput.uiDualOffsetBufSize = static_cast<uint32_t>(offsetBufSize);
    }
    if (cecBufSize > 0) {
        handle_.stOutput.pCecBuffer = static_cast<unsigned char *>(std::calloc(cecBufSize, 1));
        handle_.stOutput.uiCecBufSize = static_cast<uint32_t>(cecBufSize);
    }
}

OwnedHandle::~OwnedHandle()
{
    delete handle_.pSetting;
    std::free(handle_.pstOutputParams);
    std::free(handle_.stOutput.pDualOffsetBuffer);
    std::free(handle_.stOutput.pCecBuffer);
    // The constructor leaves this null, so it only matters once a test or the code under it has
    // stored a malloc'd block here.
    std::free(handle_.pImageBuf);
}

} // namespace zuvo::test
