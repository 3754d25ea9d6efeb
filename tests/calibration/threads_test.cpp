// Handles and processors on several threads at once: each thread runs the whole calibration
// road, the camera-parameter image included, on handles and files of its own, or processes
// frames on a processor of its own, and every result must equal what one thread alone gives.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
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
#include "zuvo_processor.h"
#include "zuvo_settings.h"

using zuvo::test::HandlePtr;
using zuvo::test::Repaired;
using zuvo::test::Station;

namespace {

// Eight threads with three rounds each give 24 outcomes, all compared with a single one. A thread
// keeps its station and folder over its rounds, so state left behind by one round would show up in
// the next.
constexpr int kThreads = 8;
constexpr int kRounds = 3;

// Everything one round of a station hands back to its host.
struct Outcome {
    int check = 0;
    // Raw bytes of the whole result structure, so the comparison covers every field without naming
    // it.
    std::vector<unsigned char> checkResult;
    std::vector<unsigned char> statuses;
    std::vector<unsigned char> otp;
    std::vector<unsigned char> oem;
    Repaired repaired{};
    std::vector<unsigned char> cameraImage;
    int cameraParse = 0;
    int cameraPrint = 0;
    std::string cameraText;

    // A field added to Outcome must be added here as well, or a difference in it goes unnoticed.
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
    // A failed ASSERT leaves only this function: runRound carries on, and the camera fields not
    // yet set keep their defaults.
    ASSERT_EQ(Zuvo_Calib_PackCameraParams(h, &out), ZUVO_CALIB_OK);
    // Cut only after packing, which needs the full size given by the handle. The same 456 bytes
    // are then compared, parsed in memory and written to the file.
    image.resize(456);
    outcome.cameraImage = image;
    std::unique_ptr<Zuvo_Calib_OTPBuffer> decoded(new Zuvo_Calib_OTPBuffer());
    // Only the return code is kept; the decoded buffer is dropped on return.
    outcome.cameraParse =
        Zuvo_Calib_ParseCameraParams(reinterpret_cast<char *>(image.data()), static_cast<int>(image.size()),
                                     decoded.get());
    const std::string imagePath = folder + "/camera.otp";
    const std::string textPath = folder + "/camera.txt";
    // The folder is reused between rounds, so an old text file could pass for fresh output. In the
    // first round there is nothing to remove, and the result is ignored.
    std::remove(textPath.c_str());
    FILE *file = std::fopen(imagePath.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(image.data(), 1, image.size(), file);
    // Closed before the library opens the path, so that no bytes are still held in the stream's
    // buffer.
    std::fclose(file);
    outcome.cameraPrint = Zuvo_Calib_ParseAndPrintCameraParams(h, imagePath.c_str(), textPath.c_str());
    outcome.cameraText = zuvo::test::readFile(textPath);
}

// One full pass of a station. The inner block checks a handle and runs the camera road on it; its
// locals are destroyed in reverse order, the handle before the input it was created from, and only
// then do calibration and repair run.
Outcome runRound(Station &station, const std::string &folder)
{
    Outcome outcome;
    {
        auto in = station.input(ZUVO_CALIB_OFFSET);
        HandlePtr h = station.create(in.get(), nullptr);
        // Without a handle the outcome stays at its defaults; for the lone run the test's
        // assertion that otp is not empty catches this.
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
    // Fills otp and oem, which the repair then takes as its input, so the order is fixed.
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
    // These assertions keep the comparison meaningful: if the lone run failed, eight threads
    // failing in the same way would still equal it.
    ASSERT_EQ(expected.repaired.process, ZUVO_CALIB_REPAIR_DONE);
    ASSERT_FALSE(expected.otp.empty());
    ASSERT_EQ(expected.cameraParse, ZUVO_CALIB_OK);
    ASSERT_EQ(expected.cameraPrint, ZUVO_CALIB_OK);
    ASSERT_FALSE(expected.cameraText.empty());

    // Sized before any thread starts, so the outer vector never moves and each thread appends only
    // to its own element, without a lock.
    std::vector<std::vector<Outcome>> outcomes(kThreads);
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while threads are running; everything
    // else is captured by reference and outlives them through the joins below.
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
        // Checked before indexing, since a missing round would otherwise be read past the end.
        ASSERT_EQ(outcomes[t].size(), static_cast<size_t>(kRounds));
        for (int round = 0; round < kRounds; ++round)
            EXPECT_TRUE(outcomes[t][round] == expected) << "thread " << t << ", round " << round;
    }
}

// ---------------------------------------------------------------------------------------------
// Two processors on two threads.

// Changes the process's working folder for the scope.
class WorkingFolder {
public:
    // The folder belongs to the whole process, so an object of this class must be created before
    // threads start and outlive them. The old path is saved before the change; if the change
    // throws, the destructor does not run.
    explicit WorkingFolder(const char *folder) : saved_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(saved_); }
    // A copy would restore the folder a second time, at the end of its own scope.
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

private:
    std::filesystem::path saved_;
};

constexpr int kWidth = 36;
constexpr int kHeight = 24;
constexpr int kFrames = 3;

// What one frame leaves in the planes the host reads.
struct Frame {
    std::vector<std::int16_t> planes;
    std::vector<std::int16_t> verticesMm;
    std::vector<float> vertices;
    // Exact equality without tolerance, for the floats too; a NaN in the vertices would make even
    // identical frames differ.
    bool operator==(const Frame &o) const
    {
        return planes == o.planes && verticesMm == o.verticesMm && vertices == o.vertices;
    }
};

// Every input is computed from indices and constants, so each call feeds the same data. One
// processor handles all three frames, so whatever it carries from frame to frame is part of the
// comparison.
std::vector<Frame> runProcessor()
{
    configuration_data configuration{};
    configuration.width = kWidth;
    configuration.height = kHeight;
    configuration.unambiguous_range = 7.5f;
    calibration_data calibration;
    std::vector<float> cyclic(24);
    // Cycles through -0.004, -0.002, 0, 0.002 and 0.004.
    for (int k = 0; k < 24; ++k)
        cyclic[k] = 0.002f * static_cast<float>((k % 5) - 2);
    calibration.cyclic_coefficients.push_back(cyclic);
    std::vector<float> gradient(21);
    for (int k = 0; k < 21; ++k)
        gradient[k] = 0.0005f * static_cast<float>(k % 3);
    calibration.gradient_coefficients.push_back(gradient);
    calibration.temperature_model = {40.0f, 0.001f};
    const std::array<float, 11> intrinsics = {0, 0, 52.5f, 51.75f, 18.4f, 11.6f, -0.17f, 0.085f, -0.02f, 0.0011f, -0.0008f};

    single_frequency_processor p;
    p.configure(configuration, calibration, intrinsics, nullptr);
    std::vector<Frame> frames;
    std::vector<float> phases(kWidth * kHeight);
    for (int f = 0; f < kFrames; ++f) {
        // Phases run from -6.0 to -6.0 + 0.011 * 1099 = 6.089 and then start over, shifted per
        // frame: pixel 0 has -6.0, -5.857 and -5.714 in frames 0, 1 and 2.
        for (size_t i = 0; i < phases.size(); ++i)
            phases[i] = -6.0f + 0.011f * static_cast<float>((i * 7 + f * 13) % 1100);
        meta::noxa_meta_data metadata{};
        metadata.temperature = 30.0f + 10.0f * f;
        core_error_details_t error{};
        p.process(configuration, calibration, reinterpret_cast<const std::uint8_t *>(phases.data()), metadata, &error);
        // EXPECT, because ASSERT can only be used in a function that returns void.
        EXPECT_EQ(error.code, 0);
        // Copied now, as the next frame reuses the same processor. The first two members have the
        // same type, so swapping them would still compile.
        frames.push_back({p.planes, p.vertices_mm, p.vertices});
    }
    return frames;
}

TEST(Threads, TwoProcessorsAtOnceGiveWhatOneGivesAlone)
{
    // The objects' debug files share fixed names in the working folder; in /proc none can be
    // created, so that each object works on its own memory alone.
    WorkingFolder folder("/proc");
    const std::vector<Frame> expected = runProcessor();
    ASSERT_EQ(expected.size(), static_cast<size_t>(kFrames));

    // Each thread assigns its own element, and the elements are read only after both joins.
    std::vector<Frame> results[2];
    std::thread first([&] { results[0] = runProcessor(); });
    std::thread second([&] { results[1] = runProcessor(); });
    first.join();
    second.join();
    for (int t = 0; t < 2; ++t) {
        ASSERT_EQ(results[t].size(), expected.size());
        for (int f = 0; f < kFrames; ++f)
            EXPECT_TRUE(results[t][f] == expected[f]) << "processor " << t << ", frame " << f;
    }
}

} // namespace
