// One calibration station on the whole road through the public entry points.
#include "road_station.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "image_reference.h"
#include "temp_dir.h"
#include "zuvo_calib_ext.h"
#include "zuvo_settings.h"

namespace zuvo::test {

namespace {

// Plays one station through a calibration and a later repair. calibrate() fills a new handle with
// results inside the tolerances, packs them into two images and keeps record 0's coefficients and
// offsets. repair() creates a second handle from copies of those images, processes the frame,
// generates again and gathers the outcome in a Repaired. Both rely on the frame and strings set up
// by the constructor, so the station must outlive the input records it hands out.
constexpr int kFpnValues = 640 * 480;
constexpr uint32_t kOemSize = 317440;

} // namespace

void HandleDeleter::operator()(Zuvo_Calib_Handle *h) const
{
    Zuvo_Calib_DeleteImageBuf(h);
    Zuvo_Calib_Destory(h);
}

std::string Station::tempShiftText()
{
    std::string lines;
    for (int group = 0; group < 3; ++group) {
        lines += "group\n";
        // Slopes grow with group and position: the first group runs from 0.125 to 0.5, the third
        // from 0.375 to 1.5.
        for (int k = 0; k < 4; ++k)
            lines += std::to_string(0.125 * (group + 1) * (k + 1)) + "\n";
    }
    return lines;
}

Station::Station(std::string tempShiftPath, std::string pinId)
    : settingsPath_(dataPath("settings.yaml")), tempShift_(std::move(tempShiftPath)), pinId_(std::move(pinId)),
      frame_(kFpnValues)
{
    // Values stay within 300 to 450, and the row term shifts each line against the one above:
    // pixel 0 gives 300, pixel 1 gives 337, and pixel 640, the first of row 1, gives 429 instead
    // of 424.
    for (int i = 0; i < kFpnValues; ++i)
        frame_[i] = static_cast<uint16_t>(300 + (i * 37 + i / 640 * 5) % 151);
}

std::unique_ptr<Zuvo_Calib_InputParams> Station::input(uint32_t type)
{
    std::unique_ptr<Zuvo_Calib_InputParams> in(new Zuvo_Calib_InputParams());
    in->uiCalibType = type;
    in->ucDistanceNum = 2; // Board_Distance_Num of the bundled settings
    std::snprintf(in->szSettingFile, sizeof in->szSettingFile, "%s", settingsPath_.c_str());
    // This and PinID point into the station's own strings, not at copies.
    in->TemperatureShiftFile = &tempShift_[0];
    in->PinID = &pinId_[0];
    return in;
}

HandlePtr Station::create(Zuvo_Calib_InputParams *in, Zuvo_Calib_Output *stored)
{
    Zuvo_Calib_Handle *raw = nullptr;
    // gtest's ASSERT macros cannot be used in a function that returns a value, so a failure is
    // only recorded here and callers test the returned pointer.
    EXPECT_EQ(Zuvo_Calib_Create(in, stored, &raw), ZUVO_CALIB_OK);
    return HandlePtr(raw);
}

void Station::fillRecords(Zuvo_Calib_Handle *h)
{
    const Settings &s = *h->pSetting;
    // An empty list would make size() - 1 below wrap around, so both are checked first.
    ASSERT_FALSE(s.m_vecCameraParams.empty());
    ASSERT_FALSE(s.m_vecCameraParamsThreshold.empty());
    for (int n = 0; n < s.m_iBoardDistanceNum; ++n) {
        // Distances past the end of a list reuse its last entry: with one entry, n = 1 still reads
        // index 0.
        const auto &std_ = s.m_vecCameraParams[std::min<size_t>(n, s.m_vecCameraParams.size() - 1)];
        const auto &tol = s.m_vecCameraParamsThreshold[std::min<size_t>(n, s.m_vecCameraParamsThreshold.size() - 1)];
        Zuvo_Calib_OutputParams &r = h->pstOutputParams[n];
        r.stIntrinsicParamDC[0] = Zuvo_Calib_CameraParam{};
        r.stIntrinsicParamDC[0].fFx = 520.0f;
        r.stIntrinsicParamDC[0].fFy = 519.0f;
        // Half a tolerance away from the standard keeps the value inside the limit yet different
        // from the standard itself.
        r.stIntrinsicParamDC[0].fCx = std_.fLeftCx + 0.5f * tol.fLeftCx;
        r.stIntrinsicParamDC[0].fCy = std_.fLeftCy;
        r.stIntrinsicParamDC[0].fDistortion[0] = -0.04f;
        r.stIntrinsicParamDC[1].fCx = std_.fRightCx;
        r.stIntrinsicParamDC[1].fCy = std_.fRightCy - 0.5f * tol.fRightCy;
        for (int k = 0; k < 3; ++k) {
            r.stExtrinsicParamDC.fTranslation[k] = std_.fShift[k] - 0.5f * tol.fShift[k];
            // The settings hold degrees and the record radians: standard 0 with tolerance 2 gives
            // 1 degree, stored as about 0.01745.
            r.stExtrinsicParamDC.fRotation[k] =
                static_cast<float>((std_.fRotationDeg[k] + 0.5 * tol.fRotationDeg[k]) * 3.141592653 / 180.0);
        }
    }
    Zuvo_Calib_OutputParams &r0 = h->pstOutputParams[0];
    // The offsets fall from 40 to 5 in steps of 1.75, so no two are equal and a swapped pair would
    // show.
    for (int k = 0; k < 21; ++k)
        r0.OffsetParams[k] = 40.0f - 1.75f * k;
    r0.cyclicCoefficient[0].iCoeffNum = 24;
    for (int k = 0; k < 24; ++k)
        r0.cyclicCoefficient[0].fCoeff[k] = static_cast<float>(std::cos(0.4 * k)) * 0.5f;
    std::memcpy(r0.usFpnData, frame_.data(), kFpnValues * 2);
}

void Station::calibrate(std::vector<unsigned char> &otp, std::vector<unsigned char> &oem)
{
    auto in = input(ZUVO_CALIB_OFFSET);
    HandlePtr h = create(in.get(), nullptr);
    ASSERT_TRUE(h);
    ASSERT_EQ(h->pSetting->m_zuvo_offset_calib, ZUVO_CALIB_OFFSET);
    fillRecords(h.get());
    // The size comes from the handle, so this has to follow create(); the 0xEE fill keeps
    // untouched bytes distinct from written zeros.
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

Repaired Station::repair(const std::vector<unsigned char> &otp, const std::vector<unsigned char> &oem)
{
    // The output record takes writable pointers, so creation works on copies and the caller's
    // images stay as they were.
    std::vector<unsigned char> storedOtp = otp;
    std::vector<unsigned char> storedOem = oem;
    Zuvo_Calib_Output stored = buffersOver(storedOtp, storedOem);
    auto in = input(ZUVO_CALIB_REPAIR);
    HandlePtr h = create(in.get(), &stored);
    Repaired r{};
    if (!h)
        return r;
    // The library gets its own copy of the frame, which leaves frame_ unchanged for the comparison
    // below.
    std::vector<uint16_t> deviceFrame = frame_;
    in->pFpnData = deviceFrame.data();
    r.process = Zuvo_Calib_Process(h.get(), in.get());
    r.kind = h->pSetting->m_zuvo_offset_calib;
    const Zuvo_Calib_OutputParams &r0 = h->pstOutputParams[0];
    r.coefficients.assign(r0.cyclicCoefficient[0].fCoeff, r0.cyclicCoefficient[0].fCoeff + 24);
    r.offsets.assign(r0.OffsetParams, r0.OffsetParams + 21);
    r.fpnRestored = std::memcmp(r0.usFpnData, frame_.data(), kFpnValues * 2) == 0;

    // Generation starts from the stored OTP image, so bytes it does not write keep their old
    // content, while the OEM image starts from zeros.
    r.otpAfter = otp;
    r.oem.assign(kOemSize, 0);
    Zuvo_Calib_Output out = buffersOver(r.otpAfter, r.oem);
    std::unique_ptr<Zuvo_Calib_Result> result(new Zuvo_Calib_Result());
    r.generate = Zuvo_Calib_GenerateOTPBuffer(h.get(), result.get(), &out);
    return r;
}

} // namespace zuvo::test
