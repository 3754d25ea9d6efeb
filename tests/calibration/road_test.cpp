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
#include "temp_dir.h"
#include "zuvo_calib.h"
#include "zuvo_calib_ext.h"
#include "zuvo_settings.h"

using zuvo::test::buffersOver;
using zuvo::test::referenceChecksum;
using zuvo::test::TempDir;

namespace {

constexpr int kFpnValues = 640 * 480;
constexpr uint32_t kOemSize = 317440;

// As a host releases a handle: the image buffer first, which Zuvo_Calib_Destory leaves alone.
struct HandleDeleter {
    void operator()(Zuvo_Calib_Handle *h) const
    {
        Zuvo_Calib_DeleteImageBuf(h);
        Zuvo_Calib_Destory(h);
    }
};
using HandlePtr = std::unique_ptr<Zuvo_Calib_Handle, HandleDeleter>;

// One station: the input record and the files it names, kept alive for the creation calls.
class Road : public ::testing::Test {
protected:
    void SetUp() override
    {
        settingsPath_ = zuvo::test::dataPath("settings.yaml");
        std::string lines;
        for (int group = 0; group < 3; ++group) {
            lines += "group\n";
            for (int k = 0; k < 4; ++k)
                lines += std::to_string(0.125 * (group + 1) * (k + 1)) + "\n";
        }
        tempShift_ = dir_.write("temperature_shift.txt", lines);
        for (int i = 0; i < kFpnValues; ++i)
            frame_[i] = static_cast<uint16_t>(300 + (i * 37 + i / 640 * 5) % 151);
    }

    std::unique_ptr<Zuvo_Calib_InputParams> input(uint32_t type)
    {
        std::unique_ptr<Zuvo_Calib_InputParams> in(new Zuvo_Calib_InputParams());
        in->uiCalibType = type;
        in->ucDistanceNum = 2; // Board_Distance_Num of the bundled settings
        std::snprintf(in->szSettingFile, sizeof in->szSettingFile, "%s", settingsPath_.c_str());
        in->TemperatureShiftFile = &tempShift_[0];
        in->PinID = &pinId_[0];
        return in;
    }

    HandlePtr create(Zuvo_Calib_InputParams *in, Zuvo_Calib_Output *stored)
    {
        Zuvo_Calib_Handle *raw = nullptr;
        EXPECT_EQ(Zuvo_Calib_Create(in, stored, &raw), ZUVO_CALIB_OK);
        return HandlePtr(raw);
    }

    // Results within the bundled tolerances, from the standards of the settings themselves.
    void fillRecords(Zuvo_Calib_Handle *h)
    {
        const Settings &s = *h->pSetting;
        ASSERT_FALSE(s.m_vecCameraParams.empty());
        ASSERT_FALSE(s.m_vecCameraParamsThreshold.empty());
        for (int n = 0; n < s.m_iBoardDistanceNum; ++n) {
            const auto &std_ = s.m_vecCameraParams[std::min<size_t>(n, s.m_vecCameraParams.size() - 1)];
            const auto &tol =
                s.m_vecCameraParamsThreshold[std::min<size_t>(n, s.m_vecCameraParamsThreshold.size() - 1)];
            Zuvo_Calib_OutputParams &r = h->pstOutputParams[n];
            r.stIntrinsicParamDC[0] = Zuvo_Calib_CameraParam{};
            r.stIntrinsicParamDC[0].fFx = 520.0f;
            r.stIntrinsicParamDC[0].fFy = 519.0f;
            r.stIntrinsicParamDC[0].fCx = std_.fLeftCx + 0.5f * tol.fLeftCx;
            r.stIntrinsicParamDC[0].fCy = std_.fLeftCy;
            r.stIntrinsicParamDC[0].fDistortion[0] = -0.04f;
            r.stIntrinsicParamDC[1].fCx = std_.fRightCx;
            r.stIntrinsicParamDC[1].fCy = std_.fRightCy - 0.5f * tol.fRightCy;
            for (int k = 0; k < 3; ++k) {
                r.stExtrinsicParamDC.fTranslation[k] = std_.fShift[k] - 0.5f * tol.fShift[k];
                r.stExtrinsicParamDC.fRotation[k] =
                    static_cast<float>((std_.fRotationDeg[k] + 0.5 * tol.fRotationDeg[k]) * 3.141592653 / 180.0);
            }
        }
        Zuvo_Calib_OutputParams &r0 = h->pstOutputParams[0];
        for (int k = 0; k < 21; ++k)
            r0.OffsetParams[k] = 40.0f - 1.75f * k;
        r0.cyclicCoefficient[0].iCoeffNum = 24;
        for (int k = 0; k < 24; ++k)
            r0.cyclicCoefficient[0].fCoeff[k] = static_cast<float>(std::cos(0.4 * k)) * 0.5f;
        std::memcpy(r0.usFpnData, frame_.data(), kFpnValues * 2);
    }

    // Packs after an offset calibration and returns the stored images.
    void calibrate(std::vector<unsigned char> &otp, std::vector<unsigned char> &oem)
    {
        auto in = input(ZUVO_CALIB_OFFSET);
        HandlePtr h = create(in.get(), nullptr);
        ASSERT_TRUE(h);
        ASSERT_EQ(h->pSetting->m_zuvo_offset_calib, ZUVO_CALIB_OFFSET);
        fillRecords(h.get());
        otp.assign(h->stOutput.uiDualOffsetBufSize, 0xEE);
        oem.assign(kOemSize, 0);
        Zuvo_Calib_Output out = buffersOver(otp, oem);
        std::unique_ptr<Zuvo_Calib_Result> result(new Zuvo_Calib_Result());
        ASSERT_EQ(Zuvo_Calib_GenerateOTPBuffer(h.get(), result.get(), &out), ZUVO_CALIB_OK);
        EXPECT_EQ(h->pstOutputParams[0].ucStatus, 0);
        EXPECT_EQ(h->pstOutputParams[1].ucStatus, 0);
        EXPECT_EQ(result->ucStatus, 0xFF); // as record 0 stood before the check
        coefficients_.assign(h->pstOutputParams[0].cyclicCoefficient[0].fCoeff,
                             h->pstOutputParams[0].cyclicCoefficient[0].fCoeff + 24);
        offsets_.assign(h->pstOutputParams[0].OffsetParams, h->pstOutputParams[0].OffsetParams + 21);
    }

    struct Repaired {
        int process;
        int generate;
        int kind;
        std::vector<float> coefficients;
        std::vector<float> offsets;
        bool fpnRestored;
        std::vector<unsigned char> otpAfter;
        std::vector<unsigned char> oem;
    };

    Repaired repair(const std::vector<unsigned char> &otp, const std::vector<unsigned char> &oem)
    {
        std::vector<unsigned char> storedOtp = otp;
        std::vector<unsigned char> storedOem = oem;
        Zuvo_Calib_Output stored = buffersOver(storedOtp, storedOem);
        auto in = input(ZUVO_CALIB_REPAIR);
        HandlePtr h = create(in.get(), &stored);
        Repaired r{};
        if (!h)
            return r;
        std::vector<uint16_t> deviceFrame = frame_;
        in->pFpnData = deviceFrame.data();
        r.process = Zuvo_Calib_Process(h.get(), in.get());
        r.kind = h->pSetting->m_zuvo_offset_calib;
        const Zuvo_Calib_OutputParams &r0 = h->pstOutputParams[0];
        r.coefficients.assign(r0.cyclicCoefficient[0].fCoeff, r0.cyclicCoefficient[0].fCoeff + 24);
        r.offsets.assign(r0.OffsetParams, r0.OffsetParams + 21);
        r.fpnRestored = std::memcmp(r0.usFpnData, frame_.data(), kFpnValues * 2) == 0;

        r.otpAfter = otp;
        r.oem.assign(kOemSize, 0);
        Zuvo_Calib_Output out = buffersOver(r.otpAfter, r.oem);
        std::unique_ptr<Zuvo_Calib_Result> result(new Zuvo_Calib_Result());
        r.generate = Zuvo_Calib_GenerateOTPBuffer(h.get(), result.get(), &out);
        return r;
    }

    zuvo::test::DumpDirLock dumpLock_;
    TempDir dir_;
    std::string settingsPath_;
    std::string tempShift_;
    std::string pinId_ = "sunny_ams";
    std::vector<uint16_t> frame_ = std::vector<uint16_t>(kFpnValues);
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
