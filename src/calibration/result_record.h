// What the check and generation calls share: the result record's copies from record 0 and
// the status bytes of every record.
#ifndef ZUVO_CALIBRATION_RESULT_RECORD_H
#define ZUVO_CALIBRATION_RESULT_RECORD_H

#include "zuvo_calib.h"

namespace zuvo {

// ucStatus of records 0 .. Board_Distance_Num - 1.
void markAllRecords(Zuvo_Calib_Handle *handle, unsigned char status);

// The three header bytes: version, distance and status.
void copyResultHeader(Zuvo_Calib_Result *result, const Zuvo_Calib_OutputParams &record);

// fFx, fFy, fCx, fCy of cameras 0 and 1, then rotation and translation, all distortion-corrected.
void copyResultCamera(Zuvo_Calib_Result *result, const Zuvo_Calib_OutputParams &record);

} // namespace zuvo

#endif // ZUVO_CALIBRATION_RESULT_RECORD_H
