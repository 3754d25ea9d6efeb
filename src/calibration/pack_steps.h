// The steps that the pack functions share: the entry and argument test, the checks on the handle's
// buffer before the package writes it and the copy into the caller's buffer after.
#ifndef ZUVO_CALIBRATION_PACK_STEPS_H
#define ZUVO_CALIBRATION_PACK_STEPS_H

#include <cstddef>
#include <cstdint>

#include "zuvo_calib.h"

namespace zuvo {

// One message: its whole format ("[ %-24.24s - %-4d ] ..." first) and its source line.
struct PackMessage {
    const char *format;
    int line;
};

// What each pack function logs as it enters and tests its arguments, under its function-name field.
struct PackEntryMessages {
    const char *name;
    PackMessage enter;
    PackMessage inputError;
    PackMessage inputOk;
};

// Handle, its settings and the caller's output: what every pack function needs before the rest.
inline bool packInputPresent(const Zuvo_Calib_Handle *pHandle, const Zuvo_Calib_Output *pstOutput)
{
    return pHandle != nullptr && pstOutput != nullptr && pHandle->pSetting != nullptr;
}

// Logs the entry, then whether the arguments are usable: a refusal at priority 6.
bool packEntered(bool usable, const PackEntryMessages &messages);

// One of an output's two buffers, named alike in the caller's output and the handle's.
struct OutputBuffer {
    unsigned char *Zuvo_Calib_Output::*data;
    uint32_t Zuvo_Calib_Output::*size;
};

inline constexpr OutputBuffer kOffsetBuffer = {&Zuvo_Calib_Output::pDualOffsetBuffer,
                                               &Zuvo_Calib_Output::uiDualOffsetBufSize};
inline constexpr OutputBuffer kCecBuffer = {&Zuvo_Calib_Output::pCecBuffer, &Zuvo_Calib_Output::uiCecBufSize};

// What each pack function logs for the checks, under its own function-name field. A check whose
// error message has no format is not made: that pack's package makes it itself.
struct BufferMessages {
    const char *name;
    PackMessage sizeError; // caller's size, handle's size
    PackMessage sizeOk;    // caller's size, handle's size
    PackMessage ptrError;
    PackMessage ptrOk;
    PackMessage clearedError; // handle's size, what the package clears
};

// True when the caller's buffer can take the handle's and the handle's holds the cleared bytes;
// logs each step, and the failing one at priority 6.
bool buffersUsable(const Zuvo_Calib_Output &caller, const Zuvo_Calib_Output &own, OutputBuffer buffer, size_t cleared,
                   const BufferMessages &messages);

// The handle's whole buffer into the caller's, which takes its size.
void copyBuffer(Zuvo_Calib_Output &caller, const Zuvo_Calib_Output &own, OutputBuffer buffer);

} // namespace zuvo

#endif // ZUVO_CALIBRATION_PACK_STEPS_H
