// Temperature-shift slopes of the three vendor groups: the text file's blocks and the PinID selection.
#ifndef ZUVO_CALIBRATION_TEMP_SHIFT_H
#define ZUVO_CALIBRATION_TEMP_SHIFT_H

#include <istream>

#include "zuvo_calib.h"

namespace zuvo {

// Group order in a record's stTempShift and in every block of the file.
enum TempShiftGroup { kLumentum = 0, kVertilite = 1, kAms = 2, kTempShiftGroups = 3 };

// Reads every 15-line block of the stream into the groups (the last block wins) and logs each
// group as it is stored; a stream without a block leaves the groups as they are.
void readTemperatureShift(std::istream &in, Zuvo_Calib_TempShift (&groups)[kTempShiftGroups]);

// Marks the loaded group that pinId names (lumentum before vertilite before ams) with flag 2.0.
void selectTemperatureShiftGroup(const char *pinId, Zuvo_Calib_TempShift (&groups)[kTempShiftGroups]);

} // namespace zuvo

#endif // ZUVO_CALIBRATION_TEMP_SHIFT_H
