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
constexpr std::size_t kOemCoefficientsAt = 307217;
constexpr std::size_t kOtpOffsetsAt = 384;
const std::string kSettings = ZUVO_BENCH_DATA_DIR "/settings.yaml";
const std::string kTempShift = ZUVO_BENCH_DATA_DIR "/temperature_shift.txt";

struct Station {
    std::unique_ptr<Zuvo_Calib_InputParams> input{new Zuvo_Calib_InputParams()};
    std::string tempShift = kTempShift;
    std::string pinId = "sunny_lumentum";
    std::vector<std::uint16_t> frame;

    explicit Station(std::uint32_t type)
    {
        input->uiCalibType = type;
        input->ucDistanceNum = 2;
        std::snprintf(input->szSettingFile, sizeof input->szSettingFile, "%s", kSettings.c_str());
        input->TemperatureShiftFile = &tempShift[0];
        input->PinID = &pinId[0];
        frame.resize(kFpnValues);
        for (int i = 0; i < kFpnValues; ++i)
            frame[i] = static_cast<std::uint16_t>(300 + (i * 37 + i / 640 * 5) % 151);
        input->pFpnData = frame.data();
    }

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
    Zuvo_Calib_DeleteImageBuf(handle);
    Zuvo_Calib_Destory(handle);
}

void putFloat(std::vector<unsigned char> &buffer, std::size_t at, float value)
{
    std::memcpy(buffer.data() + at, &value, sizeof value);
}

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

void Repair(benchmark::State &state)
{
    Station station(ZUVO_CALIB_REPAIR);
    std::vector<unsigned char> otp(4220, 0), oem(kOemSize, 0);
    for (int k = 0; k < 24; ++k)
        putFloat(oem, kOemCoefficientsAt + 4 * k, 0.5f * std::cos(0.4f * static_cast<float>(k)));
    for (int k = 0; k < 21; ++k)
        putFloat(otp, kOtpOffsetsAt + 4 * k, 40.0f - 1.75f * static_cast<float>(k));
    const Zuvo_Calib_Output stored = buffers(otp, oem);
    Zuvo_Calib_Output copy = stored;
    Zuvo_Calib_Handle *handle = station.create(&copy);
    if (handle == nullptr) {
        state.SkipWithError("creation failed");
        return;
    }
    for (auto _ : state) {
        if (Zuvo_Calib_Process(handle, station.input.get()) != ZUVO_CALIB_REPAIR_DONE) {
            state.SkipWithError("repair failed");
            break;
        }
    }
    release(handle);
}
BENCHMARK(Repair)->Unit(benchmark::kMicrosecond);

void OffsetPacking(benchmark::State &state)
{
    Station station(ZUVO_CALIB_OFFSET);
    Zuvo_Calib_Handle *handle = station.create(nullptr);
    if (handle == nullptr) {
        state.SkipWithError("creation failed");
        return;
    }
    Zuvo_Calib_OutputParams &record = handle->pstOutputParams[0];
    for (int k = 0; k < 21; ++k)
        record.OffsetParams[k] = 40.0f - 1.75f * static_cast<float>(k);
    record.cyclicCoefficient[0].iCoeffNum = 24;
    for (int k = 0; k < 24; ++k)
        record.cyclicCoefficient[0].fCoeff[k] = 0.5f * std::cos(0.4f * static_cast<float>(k));
    std::memcpy(record.usFpnData, station.frame.data(), kFpnValues * sizeof(std::uint16_t));
    std::vector<unsigned char> otp(handle->stOutput.uiDualOffsetBufSize), oem(kOemSize);
    std::unique_ptr<Zuvo_Calib_Result> result(new Zuvo_Calib_Result());
    for (auto _ : state) {
        Zuvo_Calib_Output out = buffers(otp, oem);
        benchmark::DoNotOptimize(Zuvo_Calib_GenerateOTPBuffer(handle, result.get(), &out));
        benchmark::ClobberMemory();
    }
    release(handle);
}
BENCHMARK(OffsetPacking)->Unit(benchmark::kMicrosecond);

const bool kFloors = [] {
    constexpr std::size_t kFrameBytes = kFpnValues * sizeof(std::uint16_t);
    zuvo::bench::registerCopyFloor("Repair", kFrameBytes, kFrameBytes);
    zuvo::bench::registerCopyFloor("OffsetPacking", kFrameBytes, kFpnValues);
    return true;
}();

} // namespace
