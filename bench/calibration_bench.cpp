// Timings of the calibration road's heavy calls (creation, repair, offset packing) beside their floors.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bench_rows.h"
#include "zuvo_calib.h"
#include "zuvo_calib_ext.h"
#include "zuvo_settings.h"

namespace {

constexpr int kFpnValues = 640 * 480;
constexpr std::size_t kOemSize = 317440;
// The 24 floats written from here end at 307,313, inside the 317,440 bytes. The offset is odd, so
// they cannot be written through a float pointer.
constexpr std::size_t kOemCoefficientsAt = 307217;
constexpr std::size_t kOtpOffsetsAt = 384;
const std::string kSettings = ZUVO_BENCH_DATA_DIR "/settings.yaml";
const std::string kTempShift = ZUVO_BENCH_DATA_DIR "/temperature_shift.txt";

// Owns the creation input together with the strings and the frame that input points into. Those
// are raw pointers, so a Station must stay where it was built and its strings and frame must not
// be resized.
struct Station {
    std::unique_ptr<Zuvo_Calib_InputParams> input{new Zuvo_Calib_InputParams()};
    std::string tempShift = kTempShift;
    std::string pinId = "sunny_lumentum";
    std::vector<std::uint16_t> frame;

    explicit Station(std::uint32_t type)
    {
        input->uiCalibType = type;
        input->ucDistanceNum = 2;
        // snprintf cuts a path that is too long for the fixed array and still terminates it.
        std::snprintf(input->szSettingFile, sizeof input->szSettingFile, "%s", kSettings.c_str());
        input->TemperatureShiftFile = &tempShift[0];
        input->PinID = &pinId[0];
        frame.resize(kFpnValues);
        // A repeatable pattern between 300 and 450. For i = 640 the sum is 23,680 + 5 = 23,685,
        // whose remainder by 151 is 129, giving 429. The largest product, 307,199 * 37, still fits
        // an int.
        for (int i = 0; i < kFpnValues; ++i)
            frame[i] = static_cast<std::uint16_t>(300 + (i * 37 + i / 640 * 5) % 151);
        input->pFpnData = frame.data();
    }

    // stored may be null when there are no earlier buffers to start from. A null result means
    // creation failed; otherwise the caller owns the handle and gives it to release().
    Zuvo_Calib_Handle *create(Zuvo_Calib_Output *stored)
    {
        Zuvo_Calib_Handle *handle = nullptr;
        if (Zuvo_Calib_Create(input.get(), stored, &handle) != ZUVO_CALIB_OK)
            return nullptr;
        return handle;
    }
};

void release(Zuvo_Calib_Handle *handle)
{
    // The image buffer goes first because this call needs the handle, which the next call ends.
    Zuvo_Calib_DeleteImageBuf(handle);
    Zuvo_Calib_Destory(handle);
}

// Copies the bytes because the position may be unaligned. There is no bounds check: at + 4 must
// not exceed the buffer's size.
void putFloat(std::vector<unsigned char> &buffer, std::size_t at, float value)
{
    std::memcpy(buffer.data() + at, &value, sizeof value);
}

// The result borrows the two vectors: they must outlive its use and must not be resized meanwhile.
// The fields not set here are zero.
Zuvo_Calib_Output buffers(std::vector<unsigned char> &otp, std::vector<unsigned char> &oem)
{
    Zuvo_Calib_Output out{};
    out.uiDualOffsetBufSize = static_cast<std::uint32_t>(otp.size());
    out.pDualOffsetBuffer = otp.data();
    out.uiCecBufSize = static_cast<std::uint32_t>(oem.size());
    out.pCecBuffer = oem.data();
    return out;
}

void CreateDestroy(benchmark::State &state)
{
    Station station(ZUVO_CALIB_OFFSET);
    for (auto _ : state) {
        Zuvo_Calib_Handle *handle = station.create(nullptr);
        // SkipWithError does not leave the loop by itself, hence the break; release() is then not
        // reached with a null handle.
        if (handle == nullptr) {
            state.SkipWithError("creation failed");
            break;
        }
        release(handle);
    }
}
BENCHMARK(CreateDestroy)->Unit(benchmark::kMicrosecond);

// The peer: reading the settings file and clearing the handle's records and image buffer.
void CreateDestroyPeer(benchmark::State &state)
{
    // Two parameter records plus 960 * 720 * 4 = 2,764,800 bytes of image. The vector is allocated
    // outside the loop, so the floor times clearing and not allocation.
    const std::size_t bytes = 2 * sizeof(Zuvo_Calib_OutputParams) + 960 * 720 * 4;
    std::vector<unsigned char> memory(bytes);
    for (auto _ : state) {
        cv::FileStorage storage(kSettings, cv::FileStorage::READ);
        benchmark::DoNotOptimize(storage["Settings"].size());
        std::memset(memory.data(), 0, bytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CreateDestroyPeer)->Name("Floor/CreateDestroy")->Unit(benchmark::kMicrosecond);

// A station's handle, released with the rig.
class Rig {
public:
    // A copy would release the same handle twice.
    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;
    bool ready() const { return handle_ != nullptr; }

protected:
    explicit Rig(std::uint32_t type) : station_(type) {}
    ~Rig()
    {
        // The handle stays null when creation failed. This body runs before station_ is destroyed,
        // so the input's strings and frame still exist during the release.
        if (handle_ != nullptr)
            release(handle_);
    }

    Station station_;
    Zuvo_Calib_Handle *handle_ = nullptr;
};

// A repair handle over stored offset and OEM images; run() is one timed repair.
class RepairRig : public Rig {
public:
    RepairRig() : Rig(ZUVO_CALIB_REPAIR), otp_(4220, 0), oem_(kOemSize, 0)
    {
        // Both fills give finite, varied values: the coefficients start at 0.5 and follow a
        // cosine, and the offsets fall from 40.0 to 5.0 in steps of 1.75.
        for (int k = 0; k < 24; ++k)
            putFloat(oem_, kOemCoefficientsAt + 4 * k, 0.5f * std::cos(0.4f * static_cast<float>(k)));
        for (int k = 0; k < 21; ++k)
            putFloat(otp_, kOtpOffsetsAt + 4 * k, 40.0f - 1.75f * static_cast<float>(k));
        Zuvo_Calib_Output stored = buffers(otp_, oem_);
        handle_ = station_.create(&stored);
    }

    // Needs a handle, so callers check ready() first. Any status other than ZUVO_CALIB_REPAIR_DONE
    // counts as a failure.
    bool run() { return Zuvo_Calib_Process(handle_, station_.input.get()) == ZUVO_CALIB_REPAIR_DONE; }

private:
    std::vector<unsigned char> otp_, oem_;
};

// An offset handle whose record 0 carries offsets, CEC coefficients and an FPN frame; run() is
// one timed generation with the offset packing.
class PackingRig : public Rig {
public:
    PackingRig() : Rig(ZUVO_CALIB_OFFSET), result_(new Zuvo_Calib_Result())
    {
        handle_ = station_.create(nullptr);
        // Leaves the vectors empty and ready() false; the lines below go through the handle.
        if (handle_ == nullptr)
            return;
        Zuvo_Calib_OutputParams &record = handle_->pstOutputParams[0];
        for (int k = 0; k < 21; ++k)
            record.OffsetParams[k] = 40.0f - 1.75f * static_cast<float>(k);
        record.cyclicCoefficient[0].iCoeffNum = 24;
        for (int k = 0; k < 24; ++k)
            record.cyclicCoefficient[0].fCoeff[k] = 0.5f * std::cos(0.4f * static_cast<float>(k));
        std::memcpy(record.usFpnData, station_.frame.data(), kFpnValues * sizeof(std::uint16_t));
        // The size comes from the handle itself, so this can happen only after creation.
        otp_.resize(handle_->stOutput.uiDualOffsetBufSize);
        oem_.resize(kOemSize);
    }

    int run()
    {
        // Rebuilt for each call, so a size or pointer changed through &out does not carry over
        // into the next timed run.
        Zuvo_Calib_Output out = buffers(otp_, oem_);
        return Zuvo_Calib_GenerateOTPBuffer(handle_, result_.get(), &out);
    }

private:
    std::unique_ptr<Zuvo_Calib_Result> result_;
    std::vector<unsigned char> otp_, oem_;
};

void Repair(benchmark::State &state)
{
    RepairRig rig;
    if (!rig.ready()) {
        state.SkipWithError("creation failed");
        return;
    }
    for (auto _ : state) {
        // Checked on every iteration, so a repair that stops early is reported as an error and not
        // as a fast time.
        if (!rig.run()) {
            state.SkipWithError("repair failed");
            break;
        }
    }
}
BENCHMARK(Repair)->Unit(benchmark::kMicrosecond);

void OffsetPacking(benchmark::State &state)
{
    PackingRig rig;
    if (!rig.ready()) {
        state.SkipWithError("creation failed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.run());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(OffsetPacking)->Unit(benchmark::kMicrosecond);

// The lines of one call as the timed loop makes it: after a first call on the same handle.
template <typename Rig> std::vector<zuvo::bench::LogLine> linesOfOneCall()
{
    Rig rig;
    // An empty list makes the floor report an error instead of timing a copy without log lines.
    if (!rig.ready())
        return {};
    // This call runs with the normal logger, so lines written just on first use stay out of the
    // captured list.
    rig.run();
    return zuvo::bench::captureLog([&rig] { rig.run(); });
}

// Most of both paths' time is the log lines the library must write; their floors write them too.
const bool kFloors = [] {
    constexpr std::size_t kFrameBytes = kFpnValues * sizeof(std::uint16_t);
    // linesOfOneCall is passed, not called, so no handle is created during static initialisation.
    // Repair's floor copies 614,400 bytes; OffsetPacking's copies (614,400 + 307,200) / 2 =
    // 460,800.
    zuvo::bench::registerLoggedCopyFloor("Repair", kFrameBytes, kFrameBytes, linesOfOneCall<RepairRig>);
    zuvo::bench::registerLoggedCopyFloor("OffsetPacking", kFrameBytes, kFpnValues, linesOfOneCall<PackingRig>);
    return true;
}();

} // namespace
