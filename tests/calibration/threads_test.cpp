// Handles on several threads at once: each thread runs the whole road, the camera-parameter
// image included, on handles and files of its own, and every result must equal what one thread
// alone gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dump_lock.h"
#include "image_reference.h"
#include "log_capture.h"
#include "road_station.h"
#include "temp_dir.h"
#include "zuvo_calib.h"
#include "zuvo_calib_ext.h"
#include "zuvo_settings.h"

using zuvo::test::HandlePtr;
using zuvo::test::Repaired;
using zuvo::test::Station;

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 3;

// Everything one round of a station hands back to its host.
struct Outcome {
    int check = 0;
    std::vector<unsigned char> checkResult;
    std::vector<unsigned char> statuses;
    std::vector<unsigned char> otp;
    std::vector<unsigned char> oem;
    Repaired repaired{};
    std::vector<unsigned char> cameraImage;
    int cameraParse = 0;
    int cameraPrint = 0;
    std::string cameraText;

    bool operator==(const Outcome &o) const
    {
        return check == o.check && checkResult == o.checkResult && statuses == o.statuses && otp == o.otp &&
               oem == o.oem && repaired == o.repaired && cameraImage == o.cameraImage &&
               cameraParse == o.cameraParse && cameraPrint == o.cameraPrint && cameraText == o.cameraText;
    }
};

// Packs the camera-parameter image of a checked handle, then parses it in memory and from a
// file of the thread's own into a fresh text file there.
void cameraRoad(Zuvo_Calib_Handle *h, const std::string &folder, Outcome &outcome)
{
    std::vector<unsigned char> image(h->stOutput.uiDualOffsetBufSize);
    std::vector<unsigned char> none;
    Zuvo_Calib_Output out = zuvo::test::buffersOver(image, none);
    ASSERT_EQ(Zuvo_Calib_PackCameraParams(h, &out), ZUVO_CALIB_OK);
    image.resize(456);
    outcome.cameraImage = image;
    std::unique_ptr<Zuvo_Calib_OTPBuffer> decoded(new Zuvo_Calib_OTPBuffer());
    outcome.cameraParse =
        Zuvo_Calib_ParseCameraParams(reinterpret_cast<char *>(image.data()), static_cast<int>(image.size()),
                                     decoded.get());
    const std::string imagePath = folder + "/camera.otp";
    const std::string textPath = folder + "/camera.txt";
    std::remove(textPath.c_str());
    FILE *file = std::fopen(imagePath.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(image.data(), 1, image.size(), file);
    std::fclose(file);
    outcome.cameraPrint = Zuvo_Calib_ParseAndPrintCameraParams(h, imagePath.c_str(), textPath.c_str());
    outcome.cameraText = zuvo::test::readFile(textPath);
}

Outcome runRound(Station &station, const std::string &folder)
{
    Outcome outcome;
    {
        auto in = station.input(ZUVO_CALIB_OFFSET);
        HandlePtr h = station.create(in.get(), nullptr);
        if (!h)
            return outcome;
        station.fillRecords(h.get());
        std::unique_ptr<Zuvo_Calib_Result> result(new Zuvo_Calib_Result());
        outcome.check = Zuvo_Calib_CheckParams(h.get(), result.get());
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(result.get());
        outcome.checkResult.assign(bytes, bytes + sizeof *result);
        for (int n = 0; n < h->pSetting->m_iBoardDistanceNum; ++n)
            outcome.statuses.push_back(h->pstOutputParams[n].ucStatus);
        cameraRoad(h.get(), folder, outcome);
    }
    station.calibrate(outcome.otp, outcome.oem);
    outcome.repaired = station.repair(outcome.otp, outcome.oem);
    return outcome;
}

TEST(Threads, EightStationsAtOnceGiveWhatOneGivesAlone)
{
    zuvo::test::DumpDirLock dumpLock;
    zuvo::test::TempDir dir;
    const std::string tempShift = dir.write("temperature_shift.txt", Station::tempShiftText());
    // The library logs every step; the records themselves are not under test here.
    zuvo::test::LogCapture quiet;

    Station alone(tempShift);
    zuvo::test::TempDir aloneDir;
    const Outcome expected = runRound(alone, aloneDir.path());
    ASSERT_EQ(expected.repaired.process, ZUVO_CALIB_REPAIR_DONE);
    ASSERT_FALSE(expected.otp.empty());
    ASSERT_EQ(expected.cameraParse, ZUVO_CALIB_OK);
    ASSERT_EQ(expected.cameraPrint, ZUVO_CALIB_OK);
    ASSERT_FALSE(expected.cameraText.empty());

    std::vector<std::vector<Outcome>> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            Station station(tempShift);
            zuvo::test::TempDir own;
            for (int round = 0; round < kRounds; ++round)
                outcomes[t].push_back(runRound(station, own.path()));
        });
    for (std::thread &thread : threads)
        thread.join();
    quiet.stop();

    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(outcomes[t].size(), static_cast<size_t>(kRounds));
        for (int round = 0; round < kRounds; ++round)
            EXPECT_TRUE(outcomes[t][round] == expected) << "thread " << t << ", round " << round;
    }
}

} // namespace
