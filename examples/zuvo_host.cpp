// Stand-in for the host process: on synthetic results it packs and stores an offset calibration,
// repairs from the stored images as a device would, packs the camera-parameter image and the CEC
// buffer and runs the depth pipeline, checking each time that what comes back is what went in.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <filesystem>
#include <system_error>
#include <vector>

#include <opencv2/core.hpp>

#include "camera_road.h"
#include "cec_road.h"
#include "depth_road.h"
#include "zuvo_calib.h"
#include "zuvo_calib_ext.h"
#include "zuvo_settings.h"

namespace {

#ifndef ZUVO_SOURCE_DIR
// Without a definition from the build, the default data paths below become ./tests/data/..., so
// they resolve against the working directory. The value must be a string literal, because it is
// joined to the path literals at compile time.
#define ZUVO_SOURCE_DIR "."
#endif

constexpr int kFpnWidth = 640;
constexpr int kFpnHeight = 480;
// Number of 16-bit values in a frame, stored row by row: pixel (x, y) sits at y * 640 + x. Every
// FPN copy and comparison uses this count, so frame vectors must hold at least this many values.
constexpr int kFpnValues = kFpnWidth * kFpnHeight;
// Shared by the filling, the snapshot and the comparison after repair. Changing it in one place
// only would compare values that were never written.
constexpr int kCecCoefficients = 24;
constexpr int kOffsetValues = 21;
// The OEM buffer needs 317,440 bytes whatever the settings say: the library copies that much
// out of it for its debug file.
constexpr uint32_t kOemBufferSize = 317440;
// Used only to turn degrees into radians. Cutting pi after nine decimals gives a relative error
// near 2e-10, far below what a float can hold.
constexpr double kPi = 3.141592653;

// Defaults apply to each option the command line leaves out. The help text prints the two data
// paths from a fresh Options, so it follows any change made here.
struct Options {
    std::string settings = ZUVO_SOURCE_DIR "/tests/data/settings.yaml";
    std::string tempShift = ZUVO_SOURCE_DIR "/tests/data/temperature_shift.txt";
    std::string outDir = "zuvo_host_out";
    std::string pinId = "sunny_lumentum";
};

// A mistyped command line is told apart from a run that failed: 2, not 1.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The caller picks the stream: standard output when help was asked for, standard error after a
// mistake, so that an error does not mix with the run's normal output.
void usage(FILE *to, const char *program)
{
    // The temporary Options objects among the arguments live until the whole call ends, which
    // keeps their c_str() pointers valid while the text is printed. The arguments must stay in the
    // order of the placeholders: program, two paths, two exit codes.
    std::fprintf(to,
                 "usage: %s [--settings FILE] [--temp-shift FILE] [--out DIR] [--pin-id ID]\n"
                 "\n"
                 "Drives libZuvo_calibration as a factory host would, on synthetic results, and checks\n"
                 "what comes back. Files go to DIR:\n"
                 "  offset and OEM  an offset handle packs the offset OTP image and the OEM buffer\n"
                 "                  (offset_otp.bin, oem_info.bin)\n"
                 "  repair          a new handle restores CEC coefficients, offset parameters and the\n"
                 "                  FPN image from those two files and a frame, then regenerates the\n"
                 "                  OEM buffer, which must equal the stored one (oem_info_repaired.bin)\n"
                 "  camera image    a camera handle packs the camera-parameter OTP image, which is\n"
                 "                  parsed back to text (settings_camera.yaml, camera_otp.bin,\n"
                 "                  camera_otp.txt)\n"
                 "  CEC             a handle of type 2 packs the CEC buffer, whose FPN JPEG is decoded\n"
                 "                  back (cec_buffer.bin, cec_fpn.jpg)\n"
                 "  depth and PLY   a processor for a 640 x 480 sensor measures a flat wall at 1800 mm\n"
                 "                  in three frames and stores the last one's points (depth/wall.ply,\n"
                 "                  beside the processor's nine debug files)\n"
                 "A summary goes to standard output, the library's log to standard error.\n"
                 "\n"
                 "  --settings FILE    settings file of an offset calibration (Zuvo_Offset_Calib 3)\n"
                 "                     default: %s\n"
                 "  --temp-shift FILE  temperature-shift text file\n"
                 "                     default: %s\n"
                 "  --out DIR          output folder, created if missing; default: ./zuvo_host_out\n"
                 "  --pin-id ID        module PinID; default: sunny_lumentum\n"
                 "\n"
                 "Exit status: 0 when every step succeeds and every check holds, %d when one fails,\n"
                 "%d for an unknown option or a missing value.\n",
                 program, Options().settings.c_str(), Options().tempShift.c_str(), kExitFailed, kExitUsage);
}

// 1: run, 0: help shown, -1: bad arguments.
int parseArguments(int argc, char **argv, Options &options)
{
    // Options come in pairs, so each pass takes a name and then its value through the ++i at the
    // end. When an option is repeated, the last value wins.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout, argv[0]);
            return 0;
        }
        // Picks the field that the next argument will overwrite. A null target means the name is
        // unknown, and the error message below relies on that to choose its wording.
        std::string *target = arg == "--settings"     ? &options.settings
                              : arg == "--temp-shift" ? &options.tempShift
                              : arg == "--out"        ? &options.outDir
                              : arg == "--pin-id"     ? &options.pinId
                                                      : nullptr;
        // The index test must come before argv[++i] is read. With argc 2 and only "--out" given, i
        // + 1 is 2, so the value is reported as missing.
        if (target == nullptr || i + 1 >= argc) {
            std::fprintf(stderr, "zuvo_host: %s %s\n", target ? "missing value after" : "unknown argument",
                         arg.c_str());
            usage(stderr, argv[0]);
            return -1;
        }
        *target = argv[++i];
    }
    // Reached with no arguments too, in which case all defaults stand.
    return 1;
}

// Counts failed checks and reports each one.
class Checks {
public:
    // Hands the condition back so that a caller can choose: test the result and leave when later
    // steps depend on it, or ignore it to record the failure and go on.
    bool expect(bool condition, const std::string &what)
    {
        if (!condition) {
            std::printf("  FAILED: %s\n", what.c_str());
            ++failures_;
        }
        return condition;
    }
    // A non-zero count at the end of the run turns the exit status into a failure.
    int failures() const { return failures_; }

private:
    int failures_ = 0;
};

// The image buffer has its own release call; Zuvo_Calib_Destory leaves it to the host.
struct HandleDeleter {
    void operator()(Zuvo_Calib_Handle *handle) const
    {
        // The image buffer is released through the handle, so this call has to come before the
        // handle itself is destroyed. unique_ptr does not call the deleter for a null handle.
        Zuvo_Calib_DeleteImageBuf(handle);
        Zuvo_Calib_Destory(handle);
    }
};
using HandlePtr = std::unique_ptr<Zuvo_Calib_Handle, HandleDeleter>;

// The records are large; the host keeps them on the heap, zeroed like a C host's calloc.
template <typename T> std::unique_ptr<T> zeroed()
{
    // Ownership is taken before the memset. Zeroing raw bytes is valid only for plain C-style
    // records; a T with a constructor or a std::string member must not be used here.
    std::unique_ptr<T> p(new T);
    std::memset(p.get(), 0, sizeof(T));
    return p;
}

// The host knows its rig: the number of chart distances comes from the settings it ships.
int distanceCount(const std::string &settingsPath)
{
    // OpenCV can throw on a malformed file as well as fail to open it. Both end as -1, which the
    // range check in run() rejects.
    try {
        cv::FileStorage fs(settingsPath, cv::FileStorage::READ);
        if (!fs.isOpened())
            return -1;
        const cv::FileNode node = fs["Settings"]["Board_Distance_Num"];
        // A settings file without the key counts as one distance, not as an error.
        return node.empty() ? 1 : static_cast<int>(node);
    } catch (const cv::Exception &) {
        return -1;
    }
}

// The record borrows the two strings: it stores pointers to their characters, so both must outlive
// it and must not be changed or reallocated meanwhile. They are non-const references because the
// record's fields are plain char pointers.
std::unique_ptr<Zuvo_Calib_InputParams> inputRecord(const Options &options, uint32_t calibType, int distances,
                                                    std::string &tempShift, std::string &pinId)
{
    auto input = zeroed<Zuvo_Calib_InputParams>();
    input->uiCalibType = calibType;
    // The field is one byte. run() has already limited the count to 1..255, so the cast loses
    // nothing.
    input->ucDistanceNum = static_cast<uint8_t>(distances);
    std::snprintf(input->szSettingFile, sizeof input->szSettingFile, "%s", options.settings.c_str());
    input->TemperatureShiftFile = &tempShift[0];
    input->PinID = &pinId[0];
    return input;
}

// The FPN frame the module's sensor gives: values 330..420 in a diagonal pattern (mean near
// 375), with a few hot pixels.
std::vector<uint16_t> captureFpnFrame()
{
    // The pattern has no random part, so a second call returns an identical frame; the repair
    // check depends on that. For x = 10, y = 5 the sum is 70 + 55 = 125, modulo 91 is 34, and the
    // pixel becomes 364.
    std::vector<uint16_t> frame(kFpnValues);
    for (int y = 0; y < kFpnHeight; ++y)
        for (int x = 0; x < kFpnWidth; ++x)
            frame[y * kFpnWidth + x] = static_cast<uint16_t>(330 + (x * 7 + y * 11) % 91);
    // Steps of 7919 spread the 40 pixels over the frame, with values 700..739. Index 38 lands at
    // 300922; index 39 gives 308841, which the modulo wraps to 1641 and so keeps inside the frame.
    for (int i = 0; i < 40; ++i)
        frame[(i * 7919) % kFpnValues] = static_cast<uint16_t>(700 + i);
    return frame;
}

// What the host's calibration stages would have written: camera parameters a quarter of the
// tolerance away from the standards, offset parameters, 24 CEC coefficients and the FPN frame.
bool fillRecords(Zuvo_Calib_Handle *handle, const std::vector<uint16_t> &frame)
{
    // The standards come from the settings the handle holds, so the handle must have been created
    // first. If either list is empty, the function returns false before it has written anything.
    const Settings &settings = *handle->pSetting;
    const auto &standards = settings.m_vecCameraParams;
    const auto &tolerances = settings.m_vecCameraParamsThreshold;
    if (standards.empty() || tolerances.empty())
        return false;
    for (int n = 0; n < settings.m_iBoardDistanceNum; ++n) {
        // A list shorter than the number of distances reuses its last entry: with three distances
        // and two standards, n = 2 reads index 1. The explicit size_t is needed because n is an
        // int and size() is not.
        const tagCameraParamsInfo &s = standards[std::min<size_t>(n, standards.size() - 1)];
        const tagCameraParamsInfo &t = tolerances[std::min<size_t>(n, tolerances.size() - 1)];
        Zuvo_Calib_OutputParams &r = handle->pstOutputParams[n];
        // Both sets of intrinsics get the same values. The arrays decay to pointers in this list,
        // so the writes go to the record and not to a copy.
        for (Zuvo_Calib_CameraParam *cams : {r.stIntrinsicParamDC, r.stIntrinsicParam}) {
            cams[0].fFx = 521.25f;
            cams[0].fFy = 520.75f;
            // A standard of 320 with a tolerance of 8 gives 322. The signs differ between the axes
            // and the cameras, so that deviations on both sides of the standard are covered.
            cams[0].fCx = s.fLeftCx + 0.25f * t.fLeftCx;
            cams[0].fCy = s.fLeftCy - 0.25f * t.fLeftCy;
            cams[1].fFx = 1480.5f;
            cams[1].fFy = 1479.5f;
            cams[1].fCx = s.fRightCx - 0.25f * t.fRightCx;
            cams[1].fCy = s.fRightCy + 0.25f * t.fRightCy;
            const float distortion[5] = {-0.0412f, 0.0137f, 0.0004f, -0.0002f, 0.0011f};
            for (int k = 0; k < 5; ++k) {
                cams[0].fDistortion[k] = distortion[k];
                // The second camera gets half of each coefficient, so a mix-up of the two cameras
                // would change the values.
                cams[1].fDistortion[k] = 0.5f * distortion[k];
            }
        }
        for (Zuvo_Calib_ExtrinsicParam *ext : {&r.stExtrinsicParamDC, &r.stExtrinsicParam})
            for (int k = 0; k < 3; ++k) {
                ext->fTranslation[k] = s.fShift[k] + 0.25f * t.fShift[k];
                // The settings give degrees and the record takes radians. A standard of 1 degree
                // with a tolerance of 0.4 gives 0.9 degrees, stored as about 0.015708.
                ext->fRotation[k] = static_cast<float>((s.fRotationDeg[k] - 0.25 * t.fRotationDeg[k]) * kPi / 180.0);
            }
    }
    // The offset parameters, CEC coefficients, FPN frame and cross-talk values go into record 0
    // alone, which is also the one run() reads back.
    Zuvo_Calib_OutputParams &r0 = handle->pstOutputParams[0];
    // A parabola that starts at 12.5, peaks at 13.625 for k = 6 and ends at 7.5 for k = 20. All
    // values are multiples of 1/32, so a float holds them exactly.
    for (int k = 0; k < kOffsetValues; ++k)
        r0.OffsetParams[k] = 12.5f + 0.375f * static_cast<float>(k) - 0.03125f * static_cast<float>(k * k);
    Zuvo_Calib_CyclicCoefficient &cec = r0.cyclicCoefficient[0];
    cec.ucParam = 1;
    cec.uiParamA = 100;
    cec.uiParamB = 4096;
    cec.iCoeffNum = kCecCoefficients;
    // A damped sine: the divisor grows from 1 at k = 0 to 2 at k = 8, and the first value is about
    // 0.483. Both signs occur and no magnitude exceeds 0.75.
    for (int k = 0; k < kCecCoefficients; ++k)
        cec.fCoeff[k] = static_cast<float>(0.75 * std::sin(0.7 * (k + 1)) / (1.0 + 0.125 * k));
    std::memcpy(r0.usFpnData, frame.data(), kFpnValues * sizeof(uint16_t));
    for (int i = 0; i < 6; ++i) {
        r0.cross_talk[i].fre = 100.0f;
        r0.cross_talk[i].leftavg = 0.05f * static_cast<float>(i % 3);
        r0.cross_talk[i].difference = 0.02f * static_cast<float>(i);
    }
    r0.uiPassThrough = 0x20211025u;
    return true;
}

// The returned record owns nothing: it points into the two vectors, which must stay alive and keep
// their size while the library uses it. Fields not set here are zero.
Zuvo_Calib_Output buffersOver(std::vector<unsigned char> &offset, std::vector<unsigned char> &cec)
{
    Zuvo_Calib_Output output{};
    output.uiDualOffsetBufSize = static_cast<uint32_t>(offset.size());
    output.pDualOffsetBuffer = offset.data();
    output.uiCecBufSize = static_cast<uint32_t>(cec.size());
    output.pCecBuffer = cec.data();
    return output;
}

bool writeFile(const std::string &path, const unsigned char *data, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    // A failed open leaves the stream in an error state, the write then does nothing, and the
    // result is false.
    return static_cast<bool>(out);
}

bool readFile(const std::string &path, std::vector<unsigned char> &data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Stream-buffer iterators take the bytes as they are, without skipping whitespace as formatted
    // reading would. An empty file gives an empty vector and still returns true; a file that
    // cannot be opened leaves data unchanged.
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Steps that later ones build on leave early with a failure; the other checks are only counted, so
// that one run reports as many problems as it can.
int run(const Options &options)
{
    Checks checks;
    // The input records need writable characters and options is const, hence these copies. They
    // are declared first so that they outlive both handles and both records.
    std::string tempShift = options.tempShift;
    std::string pinId = options.pinId;
    std::error_code ec;
    // An existing folder is not an error. The error code is not examined: a folder that could not
    // be made shows up when the first file is written.
    std::filesystem::create_directories(options.outDir, ec);
    const std::string otpPath = options.outDir + "/offset_otp.bin";
    const std::string oemPath = options.outDir + "/oem_info.bin";
    const std::string repairedOemPath = options.outDir + "/oem_info_repaired.bin";

    const int distances = distanceCount(options.settings);
    if (!checks.expect(distances > 0 && distances < 256, "settings file " + options.settings + " readable"))
        return kExitFailed;
    std::printf("settings: %s (%d chart distances)\ntemperature shift: %s, PinID %s\n", options.settings.c_str(),
                distances, options.tempShift.c_str(), options.pinId.c_str());

    // --- The calibration station: pack and store. ---------------------------------------
    const std::vector<uint16_t> frame = captureFpnFrame();
    // These four live outside the block because they are the reference for the repair, after the
    // calibration handle has gone.
    std::vector<unsigned char> otpImage;
    std::vector<unsigned char> oemBuffer(kOemBufferSize, 0);
    std::vector<float> packedCoefficients(kCecCoefficients);
    std::vector<float> packedOffsets(kOffsetValues);
    {
        // The block ends the calibration handle's life before the repair starts, so the repair
        // works on a handle of its own and on the stored files. Locals are destroyed in reverse
        // order, the handle before its input record.
        auto input = inputRecord(options, ZUVO_CALIB_OFFSET, distances, tempShift, pinId);
        Zuvo_Calib_Handle *raw = nullptr;
        const int created = Zuvo_Calib_Create(input.get(), nullptr, &raw);
        std::printf("\n[calibration] Zuvo_Calib_Create: %d\n", created);
        if (!checks.expect(created == ZUVO_CALIB_OK && raw != nullptr, "calibration handle created"))
            return kExitFailed;
        // From here every return releases the handle and its image buffer.
        HandlePtr handle(raw);
        // The kind is read from the handle's settings and not from the type requested above, so a
        // settings file meant for another kind of calibration stops the run here.
        const int kind = handle->pSetting->m_zuvo_offset_calib;
        if (!checks.expect(kind == ZUVO_CALIB_OFFSET || kind >= 9,
                           "settings of an offset calibration (Zuvo_Offset_Calib is " + std::to_string(kind) + ")"))
            return kExitFailed;
        if (!checks.expect(fillRecords(handle.get(), frame), "settings carry camera standards and tolerances"))
            return kExitFailed;
        const Zuvo_Calib_OutputParams &r0 = handle->pstOutputParams[0];
        // Copied before the packing, so the later comparisons are against what was filled in,
        // whatever the packing does to the record.
        std::memcpy(packedCoefficients.data(), r0.cyclicCoefficient[0].fCoeff, sizeof(float) * kCecCoefficients);
        std::memcpy(packedOffsets.data(), r0.OffsetParams, sizeof(float) * kOffsetValues);

        // The size comes from the handle, which creation has filled in; the caller's buffer has to
        // match it.
        otpImage.assign(handle->stOutput.uiDualOffsetBufSize, 0);
        Zuvo_Calib_Output output = buffersOver(otpImage, oemBuffer);
        auto result = zeroed<Zuvo_Calib_Result>();
        const int generated = Zuvo_Calib_GenerateOTPBuffer(handle.get(), result.get(), &output);
        std::printf("[calibration] Zuvo_Calib_GenerateOTPBuffer: %d\n", generated);
        checks.expect(generated == ZUVO_CALIB_OK, "offset OTP image and OEM buffer packed");
        // Every distance must pass, while the line printed below shows the status of the first
        // record only.
        bool passed = true;
        for (int n = 0; n < distances; ++n)
            passed = passed && handle->pstOutputParams[n].ucStatus == 0;
        std::printf("[calibration] camera-parameter check: %s (record status 0x%02X, result status 0x%02X)\n",
                    passed ? "passed" : "FAILED", r0.ucStatus, result->ucStatus);
        checks.expect(passed, "camera parameters within the settings' tolerances");
        checks.expect(std::memcmp(result->OffsetParams, packedOffsets.data(), sizeof(float) * kOffsetValues) == 0,
                      "result record carries the offset parameters");
        // The highest index read below is 3125, so a shorter image must not get past this point.
        if (generated != ZUVO_CALIB_OK || otpImage.size() < 3126)
            return kExitFailed;
        std::printf("[calibration] offset OTP image %zu bytes: checksums lens %u, offset %u, CEC %u\n",
                    otpImage.size(), otpImage[379], otpImage[1104], otpImage[3125]);
        // Both positions lie within the 317,440 bytes allocated above. The first, 307200, equals
        // 640 x 480.
        std::printf("[calibration] OEM buffer %u bytes: checksums FPN %u, CEC %u\n", kOemBufferSize, oemBuffer[307200],
                    oemBuffer[309221]);
    }
    // The second file is not attempted when the first one fails; the repair needs both.
    if (!checks.expect(writeFile(otpPath, otpImage.data(), otpImage.size()), "wrote " + otpPath) ||
        !checks.expect(writeFile(oemPath, oemBuffer.data(), oemBuffer.size()), "wrote " + oemPath))
        return kExitFailed;
    std::printf("[calibration] stored %s and %s\n", otpPath.c_str(), oemPath.c_str());

    // --- On the device: repair from the stored images and a new frame. ------------------
    std::vector<unsigned char> storedOtp;
    std::vector<unsigned char> storedOem;
    // The images are read back from disk instead of being reused from memory, so the stored files
    // themselves are put to the test.
    if (!checks.expect(readFile(otpPath, storedOtp), "read " + otpPath) ||
        !checks.expect(readFile(oemPath, storedOem), "read " + oemPath))
        return kExitFailed;
    // Here the output record carries data into Zuvo_Calib_Create, where the calibration handle was
    // created with a null pointer.
    Zuvo_Calib_Output stored = buffersOver(storedOtp, storedOem);

    auto input = inputRecord(options, ZUVO_CALIB_REPAIR, distances, tempShift, pinId);
    Zuvo_Calib_Handle *raw = nullptr;
    const int created = Zuvo_Calib_Create(input.get(), &stored, &raw);
    std::printf("\n[repair] Zuvo_Calib_Create (type %d): %d\n", ZUVO_CALIB_REPAIR, created);
    if (!checks.expect(created == ZUVO_CALIB_OK && raw != nullptr, "repair handle created"))
        return kExitFailed;
    HandlePtr handle(raw);

    std::vector<uint16_t> deviceFrame = captureFpnFrame();
    // The frame is attached after creation and has to be in place before Zuvo_Calib_Process;
    // deviceFrame must stay alive through that call.
    input->pFpnData = deviceFrame.data();
    const int repaired = Zuvo_Calib_Process(handle.get(), input.get());
    std::printf("[repair] Zuvo_Calib_Process: %d (Zuvo_Offset_Calib now %d)\n", repaired,
                handle->pSetting->m_zuvo_offset_calib);
    checks.expect(repaired == ZUVO_CALIB_REPAIR_DONE, "repair done");
    checks.expect(handle->pSetting->m_zuvo_offset_calib == ZUVO_CALIB_REPAIRED, "kind set to repaired");

    const Zuvo_Calib_OutputParams &r0 = handle->pstOutputParams[0];
    // Byte comparison allows no tolerance: every float must come back bit for bit, and even 0.0
    // against -0.0 would count as a difference.
    const bool cecOk = std::memcmp(r0.cyclicCoefficient[0].fCoeff, packedCoefficients.data(),
                                   sizeof(float) * kCecCoefficients) == 0;
    const bool offsetsOk = std::memcmp(r0.OffsetParams, packedOffsets.data(), sizeof(float) * kOffsetValues) == 0;
    // The reference is the calibration frame, not deviceFrame. The two are equal because the
    // capture is repeatable.
    const bool fpnOk = std::memcmp(r0.usFpnData, frame.data(), kFpnValues * sizeof(uint16_t)) == 0;
    std::printf("[repair] restored %d CEC coefficients: %s\n", kCecCoefficients, cecOk ? "equal to packed" : "DIFFER");
    std::printf("[repair] restored %d offset parameters: %s\n", kOffsetValues,
                offsetsOk ? "equal to packed" : "DIFFER");
    std::printf("[repair] restored FPN image %dx%d: %s\n", kFpnWidth, kFpnHeight, fpnOk ? "equal to frame" : "DIFFERS");
    checks.expect(cecOk, "CEC coefficients restored");
    checks.expect(offsetsOk, "offset parameters restored");
    checks.expect(fpnOk, "FPN image restored");

    // The repaired handle writes only the OEM buffer; the stored offset image stays as it is.
    std::vector<unsigned char> otpAfter = storedOtp;
    // Zero-filled like the first OEM buffer, so bytes that packing leaves alone are the same in
    // both and the whole buffers can be compared.
    std::vector<unsigned char> repairedOem(kOemBufferSize, 0);
    // The offset image is passed as a copy, so any write to it shows up against storedOtp below.
    Zuvo_Calib_Output output = buffersOver(otpAfter, repairedOem);
    auto result = zeroed<Zuvo_Calib_Result>();
    const int generated = Zuvo_Calib_GenerateOTPBuffer(handle.get(), result.get(), &output);
    std::printf("[repair] Zuvo_Calib_GenerateOTPBuffer: %d (record status 0x%02X: the camera parameters are not\n"
                "         part of a repair, so their check does not pass on this handle)\n",
                generated, r0.ucStatus);
    checks.expect(generated == ZUVO_CALIB_OK, "OEM buffer regenerated");
    checks.expect(otpAfter == storedOtp, "offset OTP image left untouched");
    // Compares all 317,440 bytes, not just the two checksums printed next.
    const bool oemEqual = repairedOem == oemBuffer;
    std::printf("[repair] OEM buffer: checksums FPN %u, CEC %u; %s the stored one\n", repairedOem[307200],
                repairedOem[309221], oemEqual ? "equal to" : "DIFFERENT from");
    checks.expect(oemEqual, "regenerated OEM buffer equals the stored one");
    checks.expect(writeFile(repairedOemPath, repairedOem.data(), repairedOem.size()), "wrote " + repairedOemPath);
    // The camera and CEC calls report success as 0, unlike runDepthRoad below, which returns true.
    // All three run even if earlier checks have failed.
    checks.expect(runCameraRoad(options.settings, options.tempShift, options.pinId, options.outDir) == 0,
                  "camera-parameter image packed, parsed back and its text checked");
    checks.expect(runCecRoad(options.settings, options.tempShift, options.pinId, options.outDir, distances) == 0,
                  "CEC buffer packed, stored and its JPEG checked");

    checks.expect(runDepthRoad(options.outDir), "depth road: wall distance measured and point cloud written");

    std::printf("\n%s\n", checks.failures() == 0 ? "host run OK" : "host run FAILED");
    // The number of failures is reduced to one fixed code, since a raw count could be mistaken for
    // the usage error 2.
    return checks.failures() == 0 ? 0 : kExitFailed;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    const int parsed = parseArguments(argc, argv, options);
    // Help gives 0 and a bad argument -1, which becomes exit status 2; in both cases no handle is
    // created and no file is written.
    if (parsed <= 0)
        return parsed == 0 ? 0 : kExitUsage;
    return run(options);
}
