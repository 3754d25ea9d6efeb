// Public records and enumerations as the host sees them.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "zuvo_calib.h"

namespace {

// Only distances between addresses are measured here. The third record must start 2 × 1,232,888
// bytes into the buffer and the second record's status byte two bytes into that record, so a
// change in packing or in a member array's length shows up as a wrong stride.
TEST(Records, CalibrationRecordsAreContiguousWithTheirStride)
{
    std::vector<unsigned char> storage(3 * sizeof(Zuvo_Calib_OutputParams));
    auto *records = reinterpret_cast<Zuvo_Calib_OutputParams *>(storage.data());
    EXPECT_EQ(reinterpret_cast<unsigned char *>(&records[2]) - storage.data(), 2 * 1232888);
    EXPECT_EQ(reinterpret_cast<unsigned char *>(&records[1].ucStatus) - storage.data(), 1232888 + 2);
    EXPECT_EQ(storage.size(), 3698664u);
}

TEST(Records, DepthCheckResultsIndexByModeThenWorkMode)
{
    // One mode's row is 432 bytes, which is six entries of 72 bytes, so entry [1][0] directly
    // follows entry [0][5].
    EXPECT_EQ(offsetof(Zuvo_Calib_OutputParams, tDepth_check_result[1][0]), 0x12CBD0u + 432u);
    EXPECT_EQ(offsetof(Zuvo_Calib_OutputParams, tDepth_check_result[0][5]), 0x12CBD0u + 5u * 72u);
    // The second intrinsic block starts at 4 + 76 = 80 and fCx lies 8 bytes into it, at 88.
    EXPECT_EQ(offsetof(Zuvo_Calib_OutputParams, stIntrinsicParamDC[1].fCx), 0x004u + 76u + 8u);
}

TEST(Records, StatusAndTypeValues)
{
    // Some numbers serve two names: 11 is both the settings error and the FPN error, so a returned
    // 11 does not tell them apart.
    const struct {
        int value;
        int expected;
    } cases[] = {
        {ZUVO_CALIB_PRECEC, 0}, {ZUVO_CALIB_CAMERA, 1}, {ZUVO_CALIB_CROSSTALK_CHECK, 2},
        {ZUVO_CALIB_OFFSET, 3}, {ZUVO_CALIB_DEPTH_CHECK, 4}, {ZUVO_CALIB_REPAIR, 5},
        {ZUVO_CALIB_REPAIRED, 8}, {ZUVO_CALIB_OK, 0}, {ZUVO_CALIB_ERR_FAIL, -1},
        {ZUVO_CALIB_REPAIR_DONE, 2}, {ZUVO_CALIB_ERR_NO_CEC_DATA, 8}, {ZUVO_CALIB_ERR_NO_OTP_DATA, 9},
        {ZUVO_CALIB_ERR_OFFSET_DATA, 10}, {ZUVO_CALIB_ERR_READ_SETTING, 11}, {ZUVO_CALIB_ERR_FPN_DATA, 11},
        {ZUVO_CALIB_ERR_NO_TEMP_FILE, 12}, {ZUVO_CALIB_ERR_CROSSTALK, 15}, {ZUVO_CALIB_ERR_CAMERA_SHIFT, 19},
        {ZUVO_CALIB_ERR_CAMERA_ROTATION, 20}, {ZUVO_CALIB_ERR_MULTIFRAME_PRECISION, 24},
        {ZUVO_CALIB_ERR_PLANE_PRECISION, 25}, {ZUVO_CALIB_ERR_ABSOLUTE_DEPTH, 26},
        {ZUVO_CALIB_ERR_RGBD_RMS, 27}, {ZUVO_CALIB_ERR_RELATIVE_PRECISION, 28},
        {ZUVO_CALIB_ERR_CEC_DATA, 32}, {ZUVO_CALIB_ERR_NO_FPN_DATA, 1014},
        {MODE_DISTANCE_50CM, 0}, {MODE_DISTANCE_70CM, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.value, c.expected);
}

} // namespace
