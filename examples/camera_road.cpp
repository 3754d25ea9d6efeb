// The host program's camera-parameter road: a camera calibration station packs the
// camera-parameter OTP image, stores it, and reads it back as text the way a line check would.
#include "camera_road.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "zuvo_calib.h"
#include "zuvo_calib_ext.h"
#include "zuvo_settings.h"

namespace {

constexpr size_t kImageSize = 456;
constexpr int kCameraKind = 1; // Zuvo_Offset_Calib of a camera calibration

int report(bool ok, const std::string &what)
{
    if (!ok)
        std::printf("  FAILED: %s\n", what.c_str());
    return ok ? 0 : 1;
}

// The same settings with Zuvo_Offset_Calib 1, so that creation sizes the Depth buffer.
// Returns Board_Distance_Num, or -1 when the file cannot be read or written.
int writeCameraSettings(const std::string &from, const std::string &to)
{
    try {
        cv::FileStorage in(from, cv::FileStorage::READ);
        const cv::FileNode settings = in["Settings"];
        if (!in.isOpened() || !settings.isMap())
            return -1;
        cv::FileStorage out(to, cv::FileStorage::WRITE);
        if (!out.isOpened())
            return -1;
        out << "Settings"
            << "{";
        cv::write(out, "Zuvo_Offset_Calib", kCameraKind);
        int distances = 1;
        for (const cv::FileNode &node : settings) {
            const std::string key = node.name();
            if (key == "Zuvo_Offset_Calib")
                continue;
            // cv::write, not <<: a text value that starts with a brace would open a map.
            if (node.isInt())
                cv::write(out, key, static_cast<int>(node));
            else if (node.isReal())
                cv::write(out, key, static_cast<double>(node));
            else if (node.isString())
                cv::write(out, key, static_cast<std::string>(node));
            else
                return -1;
            if (key == "Board_Distance_Num")
                distances = static_cast<int>(node);
        }
        out << "}";
        return distances;
    } catch (const cv::Exception &) {
        return -1;
    }
}

struct Handle {
    ~Handle()
    {
        if (p != nullptr) {
            Zuvo_Calib_DeleteImageBuf(p);
            Zuvo_Calib_Destory(p);
        }
    }
    Zuvo_Calib_Handle *p = nullptr;
};

// Camera results an eighth of the tolerance away from each distance's standards.
void fillCameraRecords(Zuvo_Calib_Handle *handle)
{
    const Settings &settings = *handle->pSetting;
    for (int n = 0; n < settings.m_iBoardDistanceNum; ++n) {
        const size_t k = static_cast<size_t>(n);
        const tagCameraParamsInfo &s =
            settings.m_vecCameraParams.at(std::min(k, settings.m_vecCameraParams.size() - 1));
        const tagCameraParamsInfo &t =
            settings.m_vecCameraParamsThreshold.at(std::min(k, settings.m_vecCameraParamsThreshold.size() - 1));
        Zuvo_Calib_OutputParams &r = handle->pstOutputParams[n];
        r.ucCalibVersion = 2;
        r.ucDistance =
            static_cast<uint8_t>(k < settings.m_vecBoardDistance.size() ? settings.m_vecBoardDistance[k] : 0);
        Zuvo_Calib_CameraParam &depth = r.stIntrinsicParamDC[0];
        Zuvo_Calib_CameraParam &colour = r.stIntrinsicParamDC[1];
        depth.fFx = 519.875f + n;
        depth.fFy = 520.125f + n;
        depth.fCx = s.fLeftCx + 0.125f * t.fLeftCx;
        depth.fCy = s.fLeftCy - 0.125f * t.fLeftCy;
        colour.fFx = 1479.625f - n;
        colour.fFy = 1480.375f - n;
        colour.fCx = s.fRightCx - 0.125f * t.fRightCx;
        colour.fCy = s.fRightCy + 0.125f * t.fRightCy;
        const float distortion[5] = {-0.03857f, 0.01213f, 0.00031f, -0.00012f, 0.00094f};
        for (int i = 0; i < 5; ++i) {
            depth.fDistortion[i] = distortion[i] * (1.0f + 0.1f * n);
            colour.fDistortion[i] = -0.5f * distortion[i];
        }
        for (int i = 0; i < 3; ++i) {
            r.stExtrinsicParamDC.fTranslation[i] = s.fShift[i] + 0.125f * t.fShift[i];
            r.stExtrinsicParamDC.fRotation[i] =
                static_cast<float>((s.fRotationDeg[i] - 0.125 * t.fRotationDeg[i]) * 3.141592653 / 180.0);
        }
    }
}

std::string fixed5(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", static_cast<double>(value));
    return text;
}

// The fields one text line must carry for a record, in the text's order.
std::vector<std::string> expectedFields(const Zuvo_Calib_OutputParams &r, int count, int status)
{
    std::vector<std::string> fields = {std::to_string(r.ucCalibVersion),
                                       std::to_string(count),
                                       std::to_string(status),
                                       std::to_string(r.ucDistance),
                                       "0",
                                       "0"};
    for (int cam = 0; cam < 2; ++cam) {
        const Zuvo_Calib_CameraParam &c = r.stIntrinsicParamDC[cam];
        for (float v : {c.fFx, c.fFy, c.fCx, c.fCy})
            fields.push_back(fixed5(v));
    }
    for (float v : r.stExtrinsicParamDC.fRotation)
        fields.push_back(fixed5(v));
    for (float v : r.stExtrinsicParamDC.fTranslation)
        fields.push_back(fixed5(v));
    for (int cam = 0; cam < 2; ++cam)
        for (float v : r.stIntrinsicParamDC[cam].fDistortion)
            fields.push_back(fixed5(v));
    return fields;
}

// Each line is introduced by a newline and every field ends with a tab.
std::vector<std::vector<std::string>> textLines(const std::string &text)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::vector<std::string> fields;
        size_t from = 0;
        for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            fields.push_back(line.substr(from, tab - from));
        lines.push_back(fields);
    }
    return lines;
}

} // namespace

int runCameraRoad(const std::string &settingsPath, const std::string &tempShiftPath, const std::string &pinId,
                  const std::string &outDir)
{
    const std::string cameraSettings = outDir + "/settings_camera.yaml";
    const std::string otpPath = outDir + "/camera_otp.bin";
    const std::string textPath = outDir + "/camera_otp.txt";
    int failures = 0;

    const int distances = writeCameraSettings(settingsPath, cameraSettings);
    if (report(distances > 0 && distances < 256, "wrote " + cameraSettings))
        return 1;

    std::unique_ptr<Zuvo_Calib_InputParams> input(new Zuvo_Calib_InputParams());
    std::memset(input.get(), 0, sizeof *input);
    input->uiCalibType = ZUVO_CALIB_CAMERA;
    input->ucDistanceNum = static_cast<uint8_t>(distances);
    std::snprintf(input->szSettingFile, sizeof input->szSettingFile, "%s", cameraSettings.c_str());
    std::string tempShift = tempShiftPath;
    std::string pin = pinId;
    input->TemperatureShiftFile = &tempShift[0];
    input->PinID = &pin[0];

    Handle handle;
    const int created = Zuvo_Calib_Create(input.get(), nullptr, &handle.p);
    std::printf("\n[camera] Zuvo_Calib_Create (type %d, Zuvo_Offset_Calib %d): %d\n", ZUVO_CALIB_CAMERA, kCameraKind,
                created);
    if (report(created == ZUVO_CALIB_OK && handle.p != nullptr, "camera handle created"))
        return 1;
    const Settings &settings = *handle.p->pSetting;
    if (report(!settings.m_vecCameraParams.empty() && !settings.m_vecCameraParamsThreshold.empty(),
               "settings carry camera standards and tolerances"))
        return 1;
    fillCameraRecords(handle.p);

    // The check sets the status bytes that the image's header reports.
    std::unique_ptr<Zuvo_Calib_Result> result(new Zuvo_Calib_Result());
    const int checked = Zuvo_Calib_CheckParams(handle.p, result.get());
    bool passed = true;
    for (int n = 0; n < distances; ++n)
        passed = passed && handle.p->pstOutputParams[n].ucStatus == 0;
    std::printf("[camera] Zuvo_Calib_CheckParams: %d, camera-parameter check %s\n", checked,
                passed ? "passed" : "FAILED");
    failures += report(checked == ZUVO_CALIB_OK && passed, "camera parameters within the settings' tolerances");

    const uint32_t depthSize = handle.p->stOutput.uiDualOffsetBufSize;
    std::vector<unsigned char> depthBuffer(depthSize, 0);
    Zuvo_Calib_Output output{};
    output.uiDualOffsetBufSize = depthSize;
    output.pDualOffsetBuffer = depthBuffer.data();
    const int packed = Zuvo_Calib_PackCameraParams(handle.p, &output);
    std::printf("[camera] Zuvo_Calib_PackCameraParams: %d (Depth buffer %u bytes)\n", packed, depthSize);
    if (report(packed == ZUVO_CALIB_OK && depthSize >= kImageSize, "camera-parameter OTP image packed"))
        return failures + 1;

    const int blocks = depthBuffer[1];
    std::printf("[camera] camera-parameter OTP image %zu bytes: version %u, %d distances, status 0x%02X\n", kImageSize,
                depthBuffer[0], blocks, depthBuffer[2]);
    for (int k = 0; k < blocks && k < 2; ++k) {
        const size_t start = 12 + 196 * static_cast<size_t>(k);
        std::printf("[camera]   block %d (%u cm): checksums camera 0 %u, camera 1 %u, extrinsic %u\n", k + 1,
                    depthBuffer[start], depthBuffer[start + 85], depthBuffer[start + 170], depthBuffer[start + 195]);
    }
    std::printf("[camera]   total checksum %u\n", depthBuffer[kImageSize - 1]);
    {
        std::ofstream out(otpPath, std::ios::binary);
        out.write(reinterpret_cast<const char *>(depthBuffer.data()), kImageSize);
        if (report(static_cast<bool>(out), "wrote " + otpPath))
            return failures + 1;
    }
    std::printf("[camera] stored %s\n", otpPath.c_str());

    // The text file is appended to; start it afresh so that it holds this run alone.
    std::remove(textPath.c_str());
    const int parsed = Zuvo_Calib_ParseAndPrintCameraParams(handle.p, otpPath.c_str(), textPath.c_str());
    std::printf("[camera] Zuvo_Calib_ParseAndPrintCameraParams: %d\n", parsed);
    if (report(parsed == ZUVO_CALIB_OK, "camera-parameter OTP image parsed back"))
        return failures + 1;

    std::ifstream in(textPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const auto lines = textLines(text.str());
    failures += report(static_cast<int>(lines.size()) == distances,
                       "one text line per distance (" + std::to_string(lines.size()) + " lines)");
    bool equal = static_cast<int>(lines.size()) == distances;
    for (size_t n = 0; n < lines.size() && n < static_cast<size_t>(distances); ++n) {
        const bool same = lines[n] == expectedFields(handle.p->pstOutputParams[n], distances, depthBuffer[2]);
        failures += report(same, "text line " + std::to_string(n + 1) + " carries the packed values");
        equal = equal && same;
    }
    std::printf("[camera] %s: %zu lines, %s the packed values\n", textPath.c_str(), lines.size(),
                equal ? "equal to" : "DIFFERENT from");
    return failures;
}
