// The host's CEC step: packs the CEC image on a handle of the CEC kind and stores it with its JPEG.
#ifndef ZUVO_HOST_CEC_ROAD_H
#define ZUVO_HOST_CEC_ROAD_H

#include <string>

// Creates a handle with calibration type 2 from the settings, fills record 0 with synthetic CEC
// entries and an FPN image, packs the CEC buffer, writes it and its JPEG into outDir and checks
// that the JPEG decodes to the 8-bit FPN image. Returns the number of failed checks.
int runCecRoad(const std::string &settingsPath, const std::string &tempShiftPath, const std::string &pinId,
               const std::string &outDir, int distances);

#endif // ZUVO_HOST_CEC_ROAD_H
