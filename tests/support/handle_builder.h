// A calibration handle assembled by hand, for testing units without going through creation.
#ifndef ZUVO_TEST_HANDLE_BUILDER_H
#define ZUVO_TEST_HANDLE_BUILDER_H

#include <cstddef>

#include "zuvo_calib.h"
#include "zuvo_settings.h"

namespace zuvo::test {

// Owns a zeroed handle with a default Settings object, `distances` zeroed records (status 0xFF,
// as after creation) and, when the sizes are not 0, zeroed offset and CEC buffers.
class OwnedHandle {
public:
    explicit OwnedHandle(int distances = 1, size_t offsetBufSize = 0, size_t cecBufSize = 0);
    ~OwnedHandle();
    OwnedHandle(const OwnedHandle &) = delete;
    OwnedHandle &operator=(const OwnedHandle &) = delete;

    Zuvo_Calib_Handle *get() { return &handle_; }
    Zuvo_Calib_Handle *operator->() { return &handle_; }
    Settings &settings() { return *handle_.pSetting; }
    Zuvo_Calib_OutputParams &record(int index) { return handle_.pstOutputParams[index]; }

private:
    Zuvo_Calib_Handle handle_;
};

} // namespace zuvo::test

#endif // ZUVO_TEST_HANDLE_BUILDER_H
