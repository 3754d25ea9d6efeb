// Timings of the CEC image: the package without the JPEG beside a copy of the FPN array, and one whole package.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_rows.h"
#include "cec_image.h"
#include "zuvo_calib_ext.h"
#include "zuvo_settings.h"

namespace {

constexpr size_t kBufferSize = 317440;

// A handle of the CEC kind with a shaded FPN image, built the way creation leaves one.
struct CecHandle {
    CecHandle()
    {
        std::memset(&handle, 0, sizeof handle);
        handle.pSetting = &settings;
        settings.m_iBoardDistanceNum = 1;
        settings.m_iCECImageWidth = 640;
        settings.m_iCECImageHeight = 480;
        records = static_cast<Zuvo_Calib_OutputParams *>(std::calloc(1, sizeof(Zuvo_Calib_OutputParams)));
        handle.pstOutputParams = records;
        for (size_t i = 0; i < ZUVO_FPN_CAPACITY; ++i)
            records->usFpnData[i] = static_cast<uint16_t>(360 + (i % 1280) / 8 + (i / 1280) / 4 + (i * 7919) % 9);
        buffer.assign(kBufferSize, 0);
        handle.stOutput.pCecBuffer = buffer.data();
        handle.stOutput.uiCecBufSize = kBufferSize;
    }
    ~CecHandle() { std::free(records); }

    Settings settings;
    Zuvo_Calib_Handle handle;
    Zuvo_Calib_OutputParams *records;
    std::vector<unsigned char> buffer;
};

// Header, entries, reduction and counts, with an encoder that gives a tiny JPEG at once.
void CecPackageWithoutJpeg(benchmark::State &state)
{
    CecHandle h;
    const zuvo::cec::JpegEncoder tiny = [](const cv::Mat &, std::vector<unsigned char> &out, int) {
        out.assign(16, 0);
    };
    for (auto _ : state) {
        zuvo::cec::packageCec(&h.handle, reinterpret_cast<char *>(h.buffer.data()), h.records, 1, kBufferSize, tiny);
        benchmark::DoNotOptimize(h.buffer.data());
    }
}
BENCHMARK(CecPackageWithoutJpeg)->Unit(benchmark::kMicrosecond);

// The exported package as a host calls it: one JPEG at quality 98 for this image.
void CecPackage(benchmark::State &state)
{
    CecHandle h;
    for (auto _ : state) {
        Zuvo_CEC_PackageCameraParams(&h.handle, reinterpret_cast<char *>(h.buffer.data()), h.records, 1);
        benchmark::DoNotOptimize(h.buffer.data());
    }
}
BENCHMARK(CecPackage)->Unit(benchmark::kMillisecond);

// The floor of the package without its JPEG: one copy of the same 1,228,800 bytes of FPN values.
const bool kFloors = [] {
    constexpr size_t kFpnBytes = sizeof(Zuvo_Calib_OutputParams::usFpnData);
    zuvo::bench::registerCopyFloor("CecPackageWithoutJpeg", kFpnBytes, kFpnBytes);
    return true;
}();

} // namespace
