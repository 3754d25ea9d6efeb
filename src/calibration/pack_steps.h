// The steps that the pack functions writing the handle's offset buffer share: the buffer checks
// before the package runs and the copy into the caller's buffer after it.
#ifndef ZUVO_CALIBRATION_PACK_STEPS_H
#define ZUVO_CALIBRATION_PACK_STEPS_H

#include <cstddef>

#include "zuvo_calib.h"

namespace zuvo {

// One message: its whole format ("[ %-24.24s - %-4d ] ..." first) and its source line.
struct PackMessage {
    const char *format;
    int line;
};

// What each pack function logs for the checks, under its own function-name field.
struct OffsetBufferMessages {
    const char *name;
    PackMessage sizeError; // caller's size, handle's size
    PackMessage sizeOk;    // caller's size, handle's size
    PackMessage ptrError;
    PackMessage ptrOk;
    PackMessage clearedError; // handle's size, what the package clears
};

// True when the caller's offset buffer can take the handle's and the handle's holds the cleared
// bytes; logs each step, and the failing one at priority 6.
bool offsetBuffersUsable(const Zuvo_Calib_Output &caller, const Zuvo_Calib_Output &own, size_t cleared,
                         const OffsetBufferMessages &messages);

// The handle's whole offset buffer into the caller's, which takes its size.
void copyOffsetBuffer(Zuvo_Calib_Output &caller, const Zuvo_Calib_Output &own);

} // namespace zuvo

#endif // ZUVO_CALIBRATION_PACK_STEPS_H
