// The whole road through the public entry points with the bundled settings: pack after an
// offset calibration, store the images, repair a new handle from them, generate again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dump_lock.h"
#include "image_reference.h"
#include "road_station.h"
#include "temp_dir.h"
#include "zuvo_calib.h"
#include "zuvo_calib_ext.h"
#include "zuvo_settings.h"

using zuvo::test::buffersOver;
using zuvo::test::referenceChecksum;
using zuvo::test::Repaired;
using zuvo::test::Station;
using zuvo::test::TempDir;

namespace {

// One station, with its temperature-shift file in a folder of the test's own.
class Road : public ::testing::Test {
protected:
    void calibrate(std::vector<unsigned char> &otp, std::vector<unsigned char> &oem)
    {
        station_.calibrate(otp, oem);
        coefficients_ = station_.coefficients();
        offsets_ = station_.offsets();
    }

    Repaired repair(const std::vector<unsigned char> &otp, const std::vector<unsigned char> &oem)
    {
        return station_.repair(otp, oem);
    }

    zuvo::test::DumpDirLock dumpLock_;
    TempDir dir_;
    Station station_{dir_.write("temperature_shift.txt", Station::tempShiftText())};
    std::vector<float> coefficients_;
    std::vector<float> offsets_;
};

TEST_F(Road, PackStoreRepairGenerateGivesTheSameOemBuffer)
{
    std::vector<unsigned char> otp;
    std::vector<unsigned char> oem;
    calibrate(otp, oem);
    ASSERT_GE(otp.size(), 3126u);
    // The stored images carry their checksums.
    EXPECT_EQ(otp[379], referenceChecksum(otp.data() + 83, 296));
    EXPECT_EQ(otp[1104], referenceChecksum(otp.data() + 380, 724));
    EXPECT_EQ(otp[3125], referenceChecksum(otp.data() + 1105, 2020));
    EXPECT_EQ(oem[307200], referenceChecksum(oem.data(), 307200));
    EXPECT_EQ(oem[309221], referenceChecksum(oem.data() + 307201, 2020));

    const Repaired r = repair(otp, oem);
    EXPECT_EQ(r.process, ZUVO_CALIB_REPAIR_DONE);
    EXPECT_EQ(r.kind, ZUVO_CALIB_REPAIRED);
    EXPECT_EQ(r.coefficients, coefficients_);
    EXPECT_EQ(r.offsets, offsets_);
    EXPECT_TRUE(r.fpnRestored);
    // The repaired handle has no camera parameters, so its camera check fails; the OEM buffer
    // is written all the same and the offset image is left alone.
    EXPECT_EQ(r.generate, ZUVO_CALIB_OK);
    EXPECT_TRUE(r.otpAfter == otp);
    EXPECT_TRUE(r.oem == oem);
}

TEST_F(Road, ErasedOemCoefficientsAreTakenFromTheOffsetImage)
{
    std::vector<unsigned char> otp;
    std::vector<unsigned char> oem;
    calibrate(otp, oem);
    const float erased = 65535.0f;
    for (int k = 0; k < 24; ++k)
        std::memcpy(oem.data() + 307217 + 4 * k, &erased, 4);

    const Repaired r = repair(otp, oem);
    EXPECT_EQ(r.process, ZUVO_CALIB_REPAIR_DONE);
    std::vector<float> expected(coefficients_.begin(), coefficients_.begin() + 21);
    expected.resize(24, 0.0f); // the offset image carries 21
    EXPECT_EQ(r.coefficients, expected);
    EXPECT_EQ(r.generate, ZUVO_CALIB_OK);
    EXPECT_EQ(0, std::memcmp(r.oem.data(), oem.data(), 307201)); // the FPN section and its checksum
    EXPECT_EQ(0, std::memcmp(r.oem.data() + 307217, expected.data(), 96));
    EXPECT_EQ(r.oem[309221], referenceChecksum(r.oem.data() + 307201, 2020));
}

TEST_F(Road, StoredChecksumsAreNotConsulted)
{
    std::vector<unsigned char> otp;
    std::vector<unsigned char> oem;
    calibrate(otp, oem);
    otp[1104] ^= 0xFF;
    oem[309221] ^= 0xFF;
    const Repaired r = repair(otp, oem);
    EXPECT_EQ(r.process, ZUVO_CALIB_REPAIR_DONE);
    EXPECT_EQ(r.offsets, offsets_);
    EXPECT_EQ(r.coefficients, coefficients_);
}

TEST_F(Road, UnusableStoredOffsetsStopTheRepairButTheKindIsSet)
{
    std::vector<unsigned char> otp;
    std::vector<unsigned char> oem;
    calibrate(otp, oem);
    std::fill(otp.begin() + 384, otp.begin() + 468, 0);
    const Repaired r = repair(otp, oem);
    EXPECT_EQ(r.process, ZUVO_CALIB_ERR_OFFSET_DATA);
    EXPECT_EQ(r.kind, ZUVO_CALIB_REPAIRED);
    EXPECT_EQ(r.coefficients, coefficients_);
    EXPECT_FALSE(r.fpnRestored);
    // With kind 8 the generation still writes only the OEM buffer, here from an empty FPN image.
    EXPECT_EQ(r.generate, ZUVO_CALIB_OK);
    EXPECT_TRUE(r.otpAfter == otp);
    EXPECT_EQ(r.oem[307200], 1);
}

} // namespace
