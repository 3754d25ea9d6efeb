// The host's CEC step: the CEC buffer of a synthetic calibration, stored with its FPN JPEG.
#include "cec_road.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "zuvo_calib.h"
#include "zuvo_calib_ext.h"
#include "zuvo_dump.h"

namespace {

constexpr int kFpnRowValues = ZUVO_FPN_VALUES_PER_ROW;
constexpr size_t kJpegAt = 732;

uint32_t le32(const unsigned char *b)
{
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// A sensor's fixed pattern: shading towards the corners, column and row offsets, a little
// pixel noise, some warm pixels and a few hot ones that clip.
void fillFpnImage(uint16_t *fpn, int rows)
{
    uint32_t state = 0x2545F491u;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    std::vector<int> column(kFpnRowValues);
    for (int &c : column)
        c = static_cast<int>(next() % 13) - 6;
    for (int y = 0; y < rows; ++y) {
        const int row = static_cast<int>(next() % 7) - 3;
        for (int x = 0; x < kFpnRowValues; ++x) {
            const double dx = (x % 640) - 320.0;
            const double dy = y - 240.0;
            const double shading = 0.00045 * (dx * dx + dy * dy);
            const int noise = static_cast<int>(next() % 9) - 4;
            fpn[static_cast<size_t>(y) * kFpnRowValues + x] =
                static_cast<uint16_t>(std::lround(360.0 + shading) + column[x] + row + noise);
        }
    }
    const size_t values = static_cast<size_t>(rows) * kFpnRowValues;
    for (int i = 0; i < 300; ++i)
        fpn[next() % values] = static_cast<uint16_t>(780 + next() % 240);
    for (int i = 0; i < 25; ++i)
        fpn[next() % values] = static_cast<uint16_t>(1100 + next() % 3000);
}

void fillCecEntries(Zuvo_Calib_OutputParams &record)
{
    record.ucCalibVersion = 3;
    for (int e = 0; e < 6; ++e) {
        Zuvo_Calib_CyclicCoefficient &c = record.cyclicCoefficient[e];
        c.ucParam = static_cast<uint8_t>(e + 1);
        c.uiParamA = 100u + 20u * static_cast<uint32_t>(e);
        c.uiParamB = 4096;
        c.iCoeffNum = 24;
        for (int k = 0; k < 24; ++k)
            c.fCoeff[k] = static_cast<float>(0.75 * std::sin(0.7 * (k + 1) + 0.3 * e) / (1.0 + 0.125 * k));
    }
}

} // namespace

int runCecRoad(const std::string &settingsPath, const std::string &tempShiftPath, const std::string &pinId,
               const std::string &outDir, int distances)
{
    int failures = 0;
    const auto expect = [&failures](bool condition, const char *what) {
        if (!condition) {
            std::printf("  FAILED: %s\n", what);
            ++failures;
        }
        return condition;
    };

    std::string tempShift = tempShiftPath;
    std::string pin = pinId;
    std::unique_ptr<Zuvo_Calib_InputParams> input(new Zuvo_Calib_InputParams);
    std::memset(input.get(), 0, sizeof(Zuvo_Calib_InputParams));
    input->uiCalibType = ZUVO_CALIB_CROSSTALK_CHECK; // the type whose CEC buffer is OTP_CEC_Buffer_Size
    input->ucDistanceNum = static_cast<uint8_t>(distances);
    std::snprintf(input->szSettingFile, sizeof input->szSettingFile, "%s", settingsPath.c_str());
    input->TemperatureShiftFile = &tempShift[0];
    input->PinID = &pin[0];

    Zuvo_Calib_Handle *raw = nullptr;
    const int created = Zuvo_Calib_Create(input.get(), nullptr, &raw);
    std::printf("\n[cec] Zuvo_Calib_Create (type %d): %d\n", ZUVO_CALIB_CROSSTALK_CHECK, created);
    if (!expect(created == ZUVO_CALIB_OK && raw != nullptr, "CEC handle created"))
        return failures;
    const auto release = [](Zuvo_Calib_Handle *handle) {
        Zuvo_Calib_DeleteImageBuf(handle);
        Zuvo_Calib_Destory(handle);
    };
    std::unique_ptr<Zuvo_Calib_Handle, decltype(release)> handle(raw, release);

    const Settings &settings = *handle->pSetting;
    const int rows = settings.m_iCECImageHeight;
    if (!expect(settings.m_iCECImageWidth == 640 && rows >= 1 && rows <= ZUVO_FPN_ROWS,
                "settings give a 640-wide CEC image of 1 to 480 rows"))
        return failures;
    Zuvo_Calib_OutputParams &record = handle->pstOutputParams[0];
    fillCecEntries(record);
    fillFpnImage(record.usFpnData, rows);

    const uint32_t size = handle->stOutput.uiCecBufSize;
    std::vector<unsigned char> cec(size, 0);
    Zuvo_Calib_Output output{};
    output.uiCecBufSize = size;
    output.pCecBuffer = cec.data();
    const int packed = Zuvo_CEC_PackCameraParams(handle.get(), &output);
    std::printf("[cec] Zuvo_CEC_PackCameraParams: %d\n", packed);
    if (!expect(packed == ZUVO_CALIB_OK && output.uiCecBufSize == size, "CEC buffer packed"))
        return failures;

    const int quality = static_cast<int32_t>(le32(&cec[708]));
    const uint32_t jpegSize = le32(&cec[720]);
    std::printf("[cec] CEC buffer %u bytes: checksums header %u, entries %u %u %u %u %u %u\n", size, cec[699],
                cec[12 + 110], cec[123 + 110], cec[234 + 110], cec[345 + 110], cec[456 + 110], cec[567 + 110]);
    std::printf("[cec] FPN JPEG %u bytes at quality %d (%u values clipped, %u high)\n", jpegSize, quality,
                le32(&cec[712]), le32(&cec[716]));
    expect(quality == record.iFpnJpegQuality && quality >= 89 && quality <= 98, "a JPEG quality from 98 to 89 chosen");
    if (!expect(kJpegAt + jpegSize <= size, "JPEG inside the buffer"))
        return failures;

    const std::string cecPath = outDir + "/cec_buffer.bin";
    const std::string jpegPath = outDir + "/cec_fpn.jpg";
    expect(saveBuffToFile(cecPath.c_str(), cec.data(), size) == 0, "wrote the CEC buffer");
    expect(saveBuffToFile(jpegPath.c_str(), &cec[kJpegAt], jpegSize) == 0, "wrote the FPN JPEG");
    std::printf("[cec] stored %s and %s\n", cecPath.c_str(), jpegPath.c_str());

    // What a viewer shows must be the 8-bit FPN image, up to the JPEG's own error.
    const cv::Mat decoded = cv::imread(jpegPath, cv::IMREAD_UNCHANGED);
    if (!expect(decoded.type() == CV_8UC1 && decoded.rows == rows && decoded.cols == kFpnRowValues,
                "the JPEG file opens as a 1280-wide grey image"))
        return failures;
    int largest = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < kFpnRowValues; ++x) {
            const unsigned v = record.usFpnData[static_cast<size_t>(y) * kFpnRowValues + x];
            const int reduced = v >= 1024 ? 255 : static_cast<int>(v >> 2);
            largest = std::max(largest, std::abs(decoded.at<unsigned char>(y, x) - reduced));
        }
    std::printf("[cec] %s decodes to %dx%d, largest difference from the 8-bit FPN image %d\n", jpegPath.c_str(),
                decoded.cols, decoded.rows, largest);
    expect(largest <= 16, "decoded JPEG within JPEG error of the 8-bit FPN image");
    return failures;
}
