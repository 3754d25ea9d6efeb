// Buffer checks and the copy shared by the pack functions of the handle's offset buffer.
#include "pack_steps.h"

#include <cstring>

#include "log.h"

namespace zuvo {

bool offsetBuffersUsable(const Zuvo_Calib_Output &caller, const Zuvo_Calib_Output &own, size_t cleared,
                         const OffsetBufferMessages &m)
{
    const int callerSize = static_cast<int>(caller.uiDualOffsetBufSize);
    const int ownSize = static_cast<int>(own.uiDualOffsetBufSize);
    if (caller.uiDualOffsetBufSize < own.uiDualOffsetBufSize) {
        LogPrint(6, m.sizeError.format, m.name, m.sizeError.line, callerSize, ownSize);
        return false;
    }
    LogPrint(4, m.sizeOk.format, m.name, m.sizeOk.line, callerSize, ownSize);
    // The caller's buffer is written too, so it must be there as well.
    if (own.pDualOffsetBuffer == nullptr || caller.pDualOffsetBuffer == nullptr) {
        LogPrint(6, m.ptrError.format, m.name, m.ptrError.line);
        return false;
    }
    LogPrint(4, m.ptrOk.format, m.name, m.ptrOk.line);
    // The package clears this much whatever the settings sized the buffer to.
    if (own.uiDualOffsetBufSize < cleared) {
        LogPrint(6, m.clearedError.format, m.name, m.clearedError.line, ownSize, static_cast<int>(cleared));
        return false;
    }
    return true;
}

void copyOffsetBuffer(Zuvo_Calib_Output &caller, const Zuvo_Calib_Output &own)
{
    std::memcpy(caller.pDualOffsetBuffer, own.pDualOffsetBuffer, own.uiDualOffsetBufSize);
    caller.uiDualOffsetBufSize = own.uiDualOffsetBufSize;
}

} // namespace zuvo
