// Entry, buffer checks and the copy shared by the pack functions.
#include "pack_steps.h"

#include <cstring>

#include "log.h"

namespace zuvo {

bool packEntered(bool usable, const PackEntryMessages &m)
{
    LogPrint(4, m.enter.format, m.name, m.enter.line);
    if (!usable) {
        LogPrint(6, m.inputError.format, m.name, m.inputError.line);
        return false;
    }
    LogPrint(4, m.inputOk.format, m.name, m.inputOk.line);
    return true;
}

bool buffersUsable(const Zuvo_Calib_Output &caller, const Zuvo_Calib_Output &own, OutputBuffer buffer, size_t cleared,
                   const BufferMessages &m)
{
    const int callerSize = static_cast<int>(caller.*buffer.size);
    const int ownSize = static_cast<int>(own.*buffer.size);
    if (caller.*buffer.size < own.*buffer.size) {
        LogPrint(6, m.sizeError.format, m.name, m.sizeError.line, callerSize, ownSize);
        return false;
    }
    LogPrint(4, m.sizeOk.format, m.name, m.sizeOk.line, callerSize, ownSize);
    if (m.ptrError.format != nullptr) {
        // The caller's buffer is written too, so it must be there as well.
        if (own.*buffer.data == nullptr || caller.*buffer.data == nullptr) {
            LogPrint(6, m.ptrError.format, m.name, m.ptrError.line);
            return false;
        }
        LogPrint(4, m.ptrOk.format, m.name, m.ptrOk.line);
    }
    // The package clears this much whatever the settings sized the buffer to.
    if (m.clearedError.format != nullptr && own.*buffer.size < cleared) {
        LogPrint(6, m.clearedError.format, m.name, m.clearedError.line, ownSize, static_cast<int>(cleared));
        return false;
    }
    return true;
}

void copyBuffer(Zuvo_Calib_Output &caller, const Zuvo_Calib_Output &own, OutputBuffer buffer)
{
    std::memcpy(caller.*buffer.data, own.*buffer.data, own.*buffer.size);
    caller.*buffer.size = own.*buffer.size;
}

} // namespace zuvo
