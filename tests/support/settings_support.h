// Settings fixtures for tests: the bundled sample as text, edited copies, and a member-wise comparison.
#ifndef ZUVO_TEST_SETTINGS_SUPPORT_H
#define ZUVO_TEST_SETTINGS_SUPPORT_H

#include <array>
#include <cstdint>
#include <string>

#include "zuvo_settings.h"

namespace zuvo::test {

// The text of tests/data/settings.yaml, a complete valid settings file.
std::string sampleSettingsYaml();

// A copy of a YAML settings text whose line for key (under "Settings") is removed or given a new
// value written as it stands in YAML. Throws std::invalid_argument when the key is not there.
std::string withoutKey(const std::string &yaml, const std::string &key);
std::string withKey(const std::string &yaml, const std::string &key, const std::string &value);

// A camera standard or tolerance record; the fields that nothing reads stay 0.
tagCameraParamsInfo cameraInfo(uint8_t id, float leftCx, float leftCy, float rightCx, float rightCy, float cxDiff,
                               float cyDiff, std::array<float, 3> shift, std::array<float, 3> rotationDeg);

// Adds a gtest failure for every member (list entries and record fields included) that differs.
void expectSameSettings(const Settings &actual, const Settings &expected);

} // namespace zuvo::test

#endif // ZUVO_TEST_SETTINGS_SUPPORT_H
