// The host program's camera-parameter road: pack the camera-parameter OTP image, store it,
// parse it back into text and check that the text carries what was packed.
#ifndef ZUVO_EXAMPLES_CAMERA_ROAD_H
#define ZUVO_EXAMPLES_CAMERA_ROAD_H

#include <string>

// Leaves settings_camera.yaml, camera_otp.bin and camera_otp.txt in outDir. Returns the number
// of failed checks, each reported on standard output; 0 when the whole road holds.
int runCameraRoad(const std::string &settingsPath, const std::string &tempShiftPath, const std::string &pinId,
                  const std::string &outDir);

#endif // ZUVO_EXAMPLES_CAMERA_ROAD_H
