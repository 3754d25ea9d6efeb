// Camera-parameter OTP image: byte layout and checksums, refusals, verification, decoding and text output.
#include <dirent.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "handle_builder.h"
#include "image_reference.h"
#include "log_capture.h"
#include "temp_dir.h"
#include "zuvo_calib_ext.h"

using zuvo::test::error;
using zuvo::test::fileExists;
using zuvo::test::formatted;
using zuvo::test::info;
using zuvo::test::LogCapture;
using zuvo::test::LogRecord;
using zuvo::test::OwnedHandle;
using zuvo::test::readFile;
using zuvo::test::referenceChecksum;
using zuvo::test::TempDir;

namespace {

using Bytes = std::vector<unsigned char>;

constexpr size_t kImage = 456;
constexpr size_t kCleared = 4220;
constexpr size_t kHandleSize = 4300; // a Depth buffer larger than what the package clears
constexpr size_t kCallerSize = 5000;
constexpr unsigned char kHandleFill = 0xA5;
constexpr unsigned char kCallerFill = 0x5A;
constexpr const char kPack[] = "Zuvo_Calib_PackCameraParams";
constexpr const char kPackage[] = "Zuvo_Calib_PackageCameraParams";
constexpr const char kPrint[] = "Zuvo_Calib_ParseAndPrintCameraParams";
constexpr const char kParse[] = "Zuvo_Calib_ParseCameraParams";
constexpr const char kCheck[] = "DoCheckSum";
constexpr const char kBlocks[] = "ParseCameraParams";

char *chars(Bytes &b)
{
    return reinterpret_cast<char *>(b.data());
}

// --- Records with a distinct value in every field, so that a misplaced copy shows. ---

void setCamera(Zuvo_Calib_CameraParam &c, float base)
{
    c.fFx = base + 0.5f;
    c.fFy = base + 1.25f;
    c.fCx = base + 2.75f;
    c.fCy = base + 3.125f;
    for (int k = 0; k < 5; ++k) {
        c.fReserved1[k] = base + 40.5f + k;
        c.fDistortion[k] = -(0.001f * base + 0.0625f * (k + 1));
        c.fReserved2[k] = base + 60.5f + k;
    }
}

void fillDistinct(Zuvo_Calib_OutputParams &r, unsigned seed)
{
    const float base = 300.0f + 200.0f * static_cast<float>(seed);
    r.ucCalibVersion = static_cast<uint8_t>(7 + seed);
    r.ucDistance = static_cast<uint8_t>(50 + 20 * seed);
    for (int cam = 0; cam < 3; ++cam) {
        setCamera(r.stIntrinsicParamDC[cam], base + 1000.0f * cam);
        setCamera(r.stIntrinsicParam[cam], base + 5000.0f + 1000.0f * cam);
    }
    for (int k = 0; k < 3; ++k) {
        r.stExtrinsicParamDC.fRotation[k] = 0.01f * (k + 1) + 0.1f * seed;
        r.stExtrinsicParamDC.fTranslation[k] = -20.5f - 3.0f * k - 10.0f * seed;
        r.stExtrinsicParam.fRotation[k] = 0.5f + k;
        r.stExtrinsicParam.fTranslation[k] = 99.0f + k;
    }
}

// --- The reference image, from the absolute positions of the layout. ---

struct Header {
    unsigned char version;
    unsigned char count;
    unsigned char status;
    uint32_t width;
    uint32_t height;
};

void putLe(Bytes &b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

void putLe(Bytes &b, size_t at, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    putLe(b, at, bits);
}

void putCamera(Bytes &b, size_t at, const Zuvo_Calib_CameraParam &c)
{
    const float values[] = {c.fFx, c.fFy, c.fCx, c.fCy};
    for (int k = 0; k < 4; ++k)
        putLe(b, at + 4 * k, values[k]);
    for (int k = 0; k < 5; ++k)
        putLe(b, at + 16 + 4 * k, c.fDistortion[k]);
}

// Per block: where it starts, and each checksum's position with the first byte it covers.
struct BlockPositions {
    size_t start;
    size_t cam0From, cam0At, cam1From, cam1At, extFrom, extAt;
};
constexpr BlockPositions kBlocksAt[2] = {
    {12, 0, 97, 98, 182, 183, 207},
    {208, 208, 293, 294, 378, 379, 403},
};

// reserved1/2 stand in bytes 87..90 and 91..94, which a packed image leaves zero.
Bytes referenceImage(const Header &h, const std::vector<const Zuvo_Calib_OutputParams *> &records,
                     uint32_t reserved1 = 0, uint32_t reserved2 = 0)
{
    Bytes b(kImage, 0);
    b[0] = h.version;
    b[1] = h.count;
    b[2] = h.status;
    putLe(b, 3, h.width);
    putLe(b, 7, h.height);
    putLe(b, 87, reserved1);
    putLe(b, 91, reserved2);
    for (size_t i = 0; i < records.size(); ++i) {
        const Zuvo_Calib_OutputParams &r = *records[i];
        const BlockPositions &p = kBlocksAt[i];
        b[p.start] = r.ucDistance;
        putCamera(b, p.start + 1, r.stIntrinsicParamDC[0]);
        putCamera(b, p.start + 86, r.stIntrinsicParamDC[1]);
        for (int k = 0; k < 3; ++k) {
            putLe(b, p.start + 171 + 4 * k, r.stExtrinsicParamDC.fRotation[k]);
            putLe(b, p.start + 183 + 4 * k, r.stExtrinsicParamDC.fTranslation[k]);
        }
        b[p.cam0At] = referenceChecksum(b.data() + p.cam0From, p.cam0At - p.cam0From);
        b[p.cam1At] = referenceChecksum(b.data() + p.cam1From, p.cam1At - p.cam1From);
        b[p.extAt] = referenceChecksum(b.data() + p.extFrom, p.extAt - p.extFrom);
    }
    b[455] = referenceChecksum(b.data(), 455);
    return b;
}

// Two distinct records (on the heap: each is 1.2 MB) and the image that holds them.
struct TwoRecords {
    TwoRecords()
    {
        std::memset(r, 0, 2 * sizeof(Zuvo_Calib_OutputParams));
        fillDistinct(r[0], 0);
        fillDistinct(r[1], 1);
    }
    Bytes image(unsigned char status = 0, uint32_t reserved1 = 0, uint32_t reserved2 = 0) const
    {
        return referenceImage({r[0].ucCalibVersion, 2, status, 640, 480}, {&r[0], &r[1]}, reserved1, reserved2);
    }
    std::unique_ptr<Zuvo_Calib_OutputParams[]> storage{new Zuvo_Calib_OutputParams[2]};
    Zuvo_Calib_OutputParams *r = storage.get();
};

// --- Packing. ---

struct PackScene {
    explicit PackScene(int distances = 2, size_t handleSize = kHandleSize)
        : handle(distances, handleSize, 0), caller(kCallerSize, kCallerFill)
    {
        Settings &s = handle.settings();
        s.m_zuvo_offset_calib = ZUVO_CALIB_CAMERA;
        s.m_iCECImageWidth = 640;
        s.m_iCECImageHeight = 480;
        for (int i = 0; i < distances; ++i) {
            fillDistinct(handle.record(i), static_cast<unsigned>(i));
            handle.record(i).ucStatus = 0;
        }
        if (handleSize > 0)
            std::memset(handle->stOutput.pDualOffsetBuffer, kHandleFill, handleSize);
        out.uiDualOffsetBufSize = kCallerSize;
        out.pDualOffsetBuffer = caller.data();
    }
    int pack() { return Zuvo_Calib_PackCameraParams(handle.get(), &out); }
    Bytes handleBuffer()
    {
        const unsigned char *p = handle->stOutput.pDualOffsetBuffer;
        return p ? Bytes(p, p + handle->stOutput.uiDualOffsetBufSize) : Bytes();
    }

    OwnedHandle handle;
    Bytes caller;
    Zuvo_Calib_Output out{};
};

TEST(CameraImagePack, AllZeroRecordOfOneDistance)
{
    PackScene s(1);
    std::memset(&s.handle.record(0), 0, sizeof(Zuvo_Calib_OutputParams));
    s.handle.settings().m_iCECImageWidth = 0;
    s.handle.settings().m_iCECImageHeight = 0;
    ASSERT_EQ(s.pack(), 0);
    Bytes expected(kHandleSize, 0);
    expected[1] = 1;  // the count
    expected[97] = 2; // the count is the only non-zero byte under camera 0's checksum
    expected[182] = 1;
    expected[207] = 1;
    expected[455] = 6; // 1 + 2 + 1 + 1 = 5, plus 1
    std::fill(expected.begin() + kCleared, expected.end(), kHandleFill);
    EXPECT_EQ(s.handleBuffer(), expected);
}

TEST(CameraImagePack, ChecksumsDerivedByHand)
{
    PackScene s(1);
    Zuvo_Calib_OutputParams &r = s.handle.record(0);
    std::memset(&r, 0, sizeof r);
    r.ucCalibVersion = 3;
    r.ucDistance = 50;
    r.stIntrinsicParamDC[0].fFx = 1.0f;           // 00 00 80 3F
    r.stIntrinsicParamDC[1].fFy = 2.0f;           // 00 00 00 40
    r.stExtrinsicParamDC.fTranslation[0] = -1.0f; // 00 00 80 BF
    r.stIntrinsicParamDC[2].fFx = 1000.0f;        // camera 2 is not part of the image
    ASSERT_EQ(s.pack(), 0);
    const Bytes b = s.handleBuffer();
    // Header 3 + 1 + 0 + (0x80 + 0x02) + (0xE0 + 0x01) with 640 x 480, distance 50, fFx 191: 600.
    EXPECT_EQ(b[97], 600 % 255 + 1);
    EXPECT_EQ(b[182], 64 + 1);
    EXPECT_EQ(b[207], 319 % 255 + 1);
    EXPECT_EQ(b[455], (600 + 91 + 64 + 65 + 319 + 65) % 255 + 1);
}

TEST(CameraImagePack, TwoDistancesAtTheirPositionsAndCopiedToTheCaller)
{
    PackScene s(2);
    LogCapture capture;
    ASSERT_EQ(s.pack(), 0);
    const std::vector<LogRecord> messages = {
        info(kPack, 47, "Zuvo_Calib_PackCameraParams enter function done !\n"),
        info(kPack, 55, "Zuvo_Calib_PackCameraParams: pstOutput is OK!\n"),
        info(kPack, 67,
             "Zuvo_Calib_PackCameraParams: output Depth buffer size[5000] , Depth buffer size [4300] in need!\n"),
        info(kPack, 77, "Zuvo_Calib_PackCameraParams: output Depth buffer ptr is ok\n"),
        info(kPack, 99, "Zuvo_Calib_PackCameraParams: Zuvo_Calib_PackageCameraParams 4300 Success!\n"),
    };
    EXPECT_EQ(capture.stop(), messages);

    Bytes expected = referenceImage({7, 2, 0, 640, 480}, {&s.handle.record(0), &s.handle.record(1)});
    expected.resize(kCleared, 0);
    expected.resize(kHandleSize, kHandleFill);
    EXPECT_EQ(s.handleBuffer(), expected);
    EXPECT_EQ(s.out.uiDualOffsetBufSize, kHandleSize);
    EXPECT_EQ(Bytes(s.caller.begin(), s.caller.begin() + kHandleSize), expected);
    EXPECT_EQ(Bytes(s.caller.begin() + kHandleSize, s.caller.end()), Bytes(kCallerSize - kHandleSize, kCallerFill));
}

TEST(CameraImagePack, StatusByteFromTheHandlesFirstRecords)
{
    const struct {
        const char *name;
        unsigned char total;
        unsigned char status0, status1, status2;
        unsigned char arrayStatus; // of the records handed in, which play no part
        unsigned char expected;
    } cases[] = {
        {"all passed", 2, 0, 0, 0, 0xFF, 0},
        {"second failed", 2, 0, 0xFF, 0, 0, 0xFF},
        {"first failed, one distance", 1, 0xFF, 0, 0, 0, 0xFF},
        {"failure beyond the packed records", 1, 0, 0xFF, 0xFF, 0, 0},
        {"only 0xFF counts", 2, 1, 0xFE, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PackScene s(3);
        s.handle.record(0).ucStatus = c.status0;
        s.handle.record(1).ucStatus = c.status1;
        s.handle.record(2).ucStatus = c.status2;
        TwoRecords array;
        array.r[0].ucStatus = c.arrayStatus;
        array.r[1].ucStatus = c.arrayStatus;
        Bytes buffer(kCleared, kHandleFill);
        ASSERT_EQ(Zuvo_Calib_PackageCameraParams(s.handle.get(), chars(buffer), array.r, c.total), 0);
        EXPECT_EQ(buffer[2], c.expected);
        // The rest comes from the array handed in.
        std::vector<const Zuvo_Calib_OutputParams *> records = {&array.r[0], &array.r[1]};
        records.resize(c.total);
        Bytes expected = referenceImage({7, c.total, c.expected, 640, 480}, records);
        expected.resize(kCleared, 0);
        EXPECT_EQ(buffer, expected);
    }
}

TEST(CameraImagePackage, RefusesBeforeClearing)
{
    const struct {
        const char *name;
        bool withHandle, withSettings, withHandleRecords, withBuffer, withRecords;
        unsigned char total;
        int boardDistanceNum;
        const char *range;
    } cases[] = {
        {"no distances", true, true, true, true, true, 0, 2, "[0] no in range of uiDistanceNum(0,2]"},
        {"more than the settings", true, true, true, true, true, 2, 1, "[2] no in range of uiDistanceNum(0,1]"},
        {"a third distance does not fit", true, true, true, true, true, 3, 3, "[3] no in range of uiDistanceNum(0,2]"},
        {"null buffer", true, true, true, false, true, 1, 1, "[1] no in range of uiDistanceNum(0,1]"},
        {"null records", true, true, true, true, false, 1, 1, "[1] no in range of uiDistanceNum(0,1]"},
        {"handle without records", true, true, false, true, true, 1, 1, "[1] no in range of uiDistanceNum(0,1]"},
        {"handle without settings", true, false, true, true, true, 1, 1, "[1] no in range of uiDistanceNum(0,0]"},
        {"null handle", false, true, true, true, true, 1, 1, "[1] no in range of uiDistanceNum(0,0]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PackScene s(3);
        s.handle.settings().m_iBoardDistanceNum = c.boardDistanceNum;
        Zuvo_Calib_OutputParams *records = s.handle->pstOutputParams;
        Settings *settings = s.handle->pSetting;
        if (!c.withHandleRecords)
            s.handle->pstOutputParams = nullptr;
        if (!c.withSettings)
            s.handle->pSetting = nullptr;
        Bytes buffer(kCleared, kHandleFill);
        LogCapture capture;
        const int result = Zuvo_Calib_PackageCameraParams(c.withHandle ? s.handle.get() : nullptr,
                                                          c.withBuffer ? chars(buffer) : nullptr,
                                                          c.withRecords ? records : nullptr, c.total);
        s.handle->pstOutputParams = records;
        s.handle->pSetting = settings;
        EXPECT_EQ(result, -1);
        EXPECT_EQ(capture.stop(),
                  std::vector<LogRecord>{error(kPackage, 689,
                                               std::string("Zuvo_Calib_PackageCameraParams: input param "
                                                           "error,iTotalDistance") +
                                                   c.range + "!\n")});
        EXPECT_EQ(buffer, Bytes(kCleared, kHandleFill));
    }
}

TEST(CameraImagePack, RefusalsLeaveBothBuffersUntouched)
{
    const LogRecord enter = info(kPack, 47, "Zuvo_Calib_PackCameraParams enter function done !\n");
    const LogRecord nullInput = error(kPack, 50, "Zuvo_Calib_PackCameraParams error:input ptr == NULL\n");
    const LogRecord outputOk = info(kPack, 55, "Zuvo_Calib_PackCameraParams: pstOutput is OK!\n");
    const auto sizes = [](int caller, int own) {
        return info(kPack, 67,
                    formatted("Zuvo_Calib_PackCameraParams: output Depth buffer size[%d] , Depth buffer size [%d] in "
                              "need!\n",
                              caller, own));
    };
    const LogRecord nullBuffer =
        error(kPack, 72, "Zuvo_Calib_PackCameraParams error:output Depth buffer ptr == NULL\n");
    const LogRecord bufferOk = info(kPack, 77, "Zuvo_Calib_PackCameraParams: output Depth buffer ptr is ok\n");
    const auto packageRefused = [](const char *range) {
        return std::vector<LogRecord>{
            error(kPackage, 689,
                  std::string("Zuvo_Calib_PackageCameraParams: input param error,iTotalDistance") + range + "!\n"),
            error(kPack, 91, "Zuvo_Calib_PackageCameraParams error: Error Code[-1]!\n"),
        };
    };
    const struct {
        const char *name;
        size_t handleSize;
        std::function<int(PackScene &)> run;
        std::vector<LogRecord> messages;
    } cases[] = {
        {"null handle",
         kHandleSize,
         [](PackScene &s) { return Zuvo_Calib_PackCameraParams(nullptr, &s.out); },
         {enter, nullInput}},
        {"null output",
         kHandleSize,
         [](PackScene &s) { return Zuvo_Calib_PackCameraParams(s.handle.get(), nullptr); },
         {enter, nullInput}},
        {"handle without settings",
         kHandleSize,
         [](PackScene &s) {
             Settings *settings = s.handle->pSetting;
             s.handle->pSetting = nullptr;
             const int result = s.pack();
             s.handle->pSetting = settings;
             return result;
         },
         {enter, nullInput}},
        {"caller buffer one byte short",
         kHandleSize,
         [](PackScene &s) {
             s.out.uiDualOffsetBufSize = kHandleSize - 1;
             const int result = s.pack();
             s.out.uiDualOffsetBufSize = kCallerSize;
             return result;
         },
         {enter, outputOk,
          error(kPack, 61,
                "Zuvo_Calib_PackCameraParams error:output Depth buffer size[4299] < Depth buffer size [4300] in "
                "need!\n")}},
        {"handle buffer missing",
         0,
         [](PackScene &s) { return s.pack(); },
         {enter, outputOk, sizes(5000, 0), nullBuffer}},
        {"caller buffer missing",
         kHandleSize,
         [](PackScene &s) {
             s.out.pDualOffsetBuffer = nullptr;
             const int result = s.pack();
             s.out.pDualOffsetBuffer = s.caller.data();
             return result;
         },
         {enter, outputOk, sizes(5000, 4300), nullBuffer}},
        {"handle buffer below what the package clears",
         kCleared - 1,
         [](PackScene &s) { return s.pack(); },
         {enter, outputOk, sizes(5000, 4219), bufferOk,
          error(kPack, 80,
                "Zuvo_Calib_PackCameraParams error:Depth buffer size[4219] < Depth OTP size [4220] in need!\n")}},
        {"three distances", kHandleSize,
         [](PackScene &s) {
             s.handle.settings().m_iBoardDistanceNum = 3;
             return s.pack();
         },
         std::vector<LogRecord>{enter, outputOk, sizes(5000, 4300), bufferOk} +
             packageRefused("[3] no in range of uiDistanceNum(0,2]")},
        {"no distances", kHandleSize,
         [](PackScene &s) {
             s.handle.settings().m_iBoardDistanceNum = 0;
             return s.pack();
         },
         std::vector<LogRecord>{enter, outputOk, sizes(5000, 4300), bufferOk} +
             packageRefused("[0] no in range of uiDistanceNum(0,0]")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PackScene s(3, c.handleSize);
        s.handle.settings().m_iBoardDistanceNum = 2;
        const Bytes handleBefore = s.handleBuffer();
        LogCapture capture;
        EXPECT_EQ(c.run(s), -1);
        EXPECT_EQ(capture.stop(), c.messages);
        EXPECT_EQ(s.handleBuffer(), handleBefore);
        EXPECT_EQ(s.caller, Bytes(kCallerSize, kCallerFill));
        EXPECT_EQ(s.out.uiDualOffsetBufSize, kCallerSize);
    }
}

// --- Verification and decoding in memory. ---

struct Decoded {
    Decoded() : p(new Zuvo_Calib_OTPBuffer()) { std::memset(p.get(), 0xEE, sizeof *p); }
    Zuvo_Calib_OTPBuffer *get() { return p.get(); }
    Zuvo_Calib_OTPBuffer *operator->() { return p.get(); }
    std::unique_ptr<Zuvo_Calib_OTPBuffer> p;
};

// The fields a decode writes hold the record's values; every other field holds the 0xEE fill.
void expectDecodedFrom(const Zuvo_Calib_OutputParams &actual, const Zuvo_Calib_OutputParams &source,
                       unsigned char version)
{
    auto expected = std::make_unique<Zuvo_Calib_OutputParams>();
    std::memset(expected.get(), 0xEE, sizeof *expected);
    expected->ucCalibVersion = version;
    expected->ucDistance = source.ucDistance;
    for (int cam = 0; cam < 2; ++cam) {
        const Zuvo_Calib_CameraParam &from = source.stIntrinsicParamDC[cam];
        Zuvo_Calib_CameraParam &to = expected->stIntrinsicParamDC[cam];
        to.fFx = from.fFx;
        to.fFy = from.fFy;
        to.fCx = from.fCx;
        to.fCy = from.fCy;
        std::memcpy(to.fDistortion, from.fDistortion, sizeof to.fDistortion);
    }
    std::memcpy(expected->stExtrinsicParamDC.fRotation, source.stExtrinsicParamDC.fRotation, 12);
    std::memcpy(expected->stExtrinsicParamDC.fTranslation, source.stExtrinsicParamDC.fTranslation, 12);
    EXPECT_EQ(std::memcmp(&actual, expected.get(), sizeof actual), 0);
}

bool untouched(const Zuvo_Calib_OutputParams &r)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(&r);
    for (size_t i = 0; i < sizeof r; ++i)
        if (p[i] != 0xEE)
            return false;
    return true;
}

TEST(CameraImageParse, DecodesEveryBlockAndTheHeader)
{
    TwoRecords two;
    Bytes image = two.image(0, 0xFFFFFFFEu, 0x01020304u);
    const Bytes before = image;
    Decoded d;
    LogCapture capture;
    ASSERT_EQ(Zuvo_Calib_ParseCameraParams(chars(image), 456, d.get()), 0);
    EXPECT_TRUE(capture.stop().empty());
    EXPECT_EQ(d->ucCalibVersion, 7);
    EXPECT_EQ(d->ucDistanceNum, 2);
    EXPECT_EQ(d->ucStatus, 0);
    EXPECT_EQ(d->iOtpValue1, -2);
    EXPECT_EQ(d->iOtpValue2, 0x01020304);
    expectDecodedFrom(d->stDistanceParams[0], two.r[0], 7);
    expectDecodedFrom(d->stDistanceParams[1], two.r[1], 7);
    EXPECT_TRUE(untouched(d->stDistanceParams[2]));
    EXPECT_EQ(image, before);
    EXPECT_EQ(DoCheckSum(chars(image), 456), 0);
}

TEST(CameraImageParse, StatusIsReportedAndTheImageStillDecoded)
{
    TwoRecords two;
    Bytes image = two.image(0xFF);
    Decoded d;
    LogCapture capture;
    ASSERT_EQ(Zuvo_Calib_ParseCameraParams(chars(image), 456, d.get()), 0);
    EXPECT_EQ(capture.stop(), std::vector<LogRecord>{error(kParse, 1762,
                                                           "Zuvo_Calib_ParseCameraParams: Module Check Fail error "
                                                           "255!\n")});
    EXPECT_EQ(d->ucStatus, 0xFF);
    expectDecodedFrom(d->stDistanceParams[1], two.r[1], 7);
}

TEST(CameraImageParse, EachChecksumMismatchWithItsMessage)
{
    TwoRecords two;
    const Bytes good = two.image();
    const auto intrinsic = [](int camera, int computed, int stored) {
        return formatted("DoCheckSum CameraNum[%d]: Parse OTP Error,intrinsic checksum [%d] != checksum in "
                         "register[%d]! !\n",
                         camera, computed, stored);
    };
    const auto extrinsic = [](int computed, int stored) {
        return formatted("DoCheckSum: Parse OTP Error,Extrinsic checksum [%d] != checksum in register[%d]! !\n",
                         computed, stored);
    };
    const auto total = [](int computed, int stored) {
        return formatted("DoCheckSum: Parse OTP Error,QFC Total checksum [%d] != checksum in register[%d]! !\n",
                         computed, stored);
    };
    enum Kind { kCamera0, kCamera1, kExtrinsic, kTotal };
    const struct {
        const char *name;
        size_t at;
        unsigned char value;
        Kind kind;
        size_t checksumAt; // of the run that covers byte at
    } cases[] = {
        {"header byte under camera 0 of block 1", 3, static_cast<unsigned char>(good[3] + 1), kCamera0, 97},
        {"camera 0 checksum of block 1", 97, 200, kCamera0, 97},
        {"camera 1 value of block 1", 98, static_cast<unsigned char>(good[98] ^ 0x02), kCamera1, 182},
        {"camera 1 checksum of block 1", 182, 0, kCamera1, 182},
        {"extrinsic checksum of block 1", 207, 255, kExtrinsic, 207},
        {"reserved byte under camera 0 of block 2", 250, 5, kCamera0, 293},
        {"camera 1 checksum of block 2", 378, static_cast<unsigned char>(good[378] ^ 0x80), kCamera1, 378},
        {"extrinsic value of block 2", 402, static_cast<unsigned char>(good[402] ^ 0x40), kExtrinsic, 403},
        {"byte after the blocks", 404, 1, kTotal, 455},
        {"total checksum", 455, 0, kTotal, 455},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image = good;
        ASSERT_NE(image[c.at], c.value);
        image[c.at] = c.value;
        // A changed checksum byte is the stored value; a changed covered byte moves the computed one.
        const int delta = c.at == c.checksumAt ? 0 : c.value - good[c.at];
        const int computed = ((good[c.checksumAt] - 1 + delta) % 255 + 255) % 255 + 1;
        const int stored = image[c.checksumAt];
        const LogRecord mismatch = c.kind == kTotal ? error(kCheck, 1916, total(computed, stored))
                                   : c.kind == kExtrinsic
                                       ? error(kCheck, 1897, extrinsic(computed, stored))
                                       : error(kCheck, 1865, intrinsic(c.kind == kCamera1 ? 1 : 0, computed, stored));
        Decoded d;
        LogCapture capture;
        EXPECT_EQ(DoCheckSum(chars(image), 456), -1);
        EXPECT_EQ(Zuvo_Calib_ParseCameraParams(chars(image), 456, d.get()), -1);
        EXPECT_EQ(capture.stop(), (std::vector<LogRecord>{
                                      mismatch, mismatch,
                                      error(kParse, 1770, "Zuvo_Calib_ParseCameraParams: DoCheckSum error 456!\n")}));
        // Only the status byte is written before the verification.
        EXPECT_EQ(d->ucStatus, 0);
        EXPECT_EQ(d->ucCalibVersion, 0xEE);
        EXPECT_EQ(d->ucDistanceNum, 0xEE);
        EXPECT_TRUE(untouched(d->stDistanceParams[0]));
    }
}

TEST(CameraImageParse, CountOutsideTheImage)
{
    // A zeroed image has total checksum 1, which a stored 0 never matches.
    Bytes zero(kImage, 0);
    const struct {
        const char *name;
        unsigned char count;
        std::vector<LogRecord> messages;
    } cases[] = {
        {"count 3 does not fit",
         3,
         {error(kCheck, 1802, "DoCheckSum: No such chart DistanceNum 3,OTP BUFFER ERROR! !\n")}},
        {"count 200", 200, {error(kCheck, 1802, "DoCheckSum: No such chart DistanceNum 200,OTP BUFFER ERROR! !\n")}},
        {"count 0 still needs the total",
         0,
         {error(kCheck, 1916, "DoCheckSum: Parse OTP Error,QFC Total checksum [1] != checksum in register[0]! !\n")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image = zero;
        image[1] = c.count;
        Decoded d;
        LogCapture capture;
        EXPECT_EQ(Zuvo_Calib_ParseCameraParams(chars(image), 456, d.get()), -1);
        std::vector<LogRecord> expected = c.messages;
        expected.push_back(error(kParse, 1770, "Zuvo_Calib_ParseCameraParams: DoCheckSum error 456!\n"));
        EXPECT_EQ(capture.stop(), expected);
    }
}

TEST(CameraImageParse, RefusesBadArguments)
{
    TwoRecords two;
    Bytes image = two.image();
    Decoded d;
    const struct {
        const char *name;
        char *buffer;
        int size;
        Zuvo_Calib_OTPBuffer *decoded;
        std::vector<LogRecord> messages;
    } cases[] = {
        {"null image",
         nullptr,
         456,
         d.get(),
         {error(kParse, 1739, "Zuvo_Calib_ParseCameraParams: input param pOTPBuffer NULL!\n")}},
        {"null record",
         chars(image),
         456,
         nullptr,
         {error(kParse, 1745, "Zuvo_Calib_ParseCameraParams: input param pstCameraParams NULL!\n")}},
        {"short",
         chars(image),
         455,
         d.get(),
         {error(kParse, 1754, "Zuvo_Calib_ParseCameraParams: input param iBufSize error 455!\n")}},
        {"long",
         chars(image),
         457,
         d.get(),
         {error(kParse, 1754, "Zuvo_Calib_ParseCameraParams: input param iBufSize error 457!\n")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        EXPECT_EQ(Zuvo_Calib_ParseCameraParams(c.buffer, c.size, c.decoded), -1);
        EXPECT_EQ(capture.stop(), c.messages);
        EXPECT_EQ(d->ucStatus, 0xEE);
    }
}

TEST(CameraImageParse, DoCheckSumTakesOnlyAWholeImage)
{
    TwoRecords two;
    Bytes image = two.image();
    LogCapture capture;
    EXPECT_EQ(DoCheckSum(chars(image), 456), 0);
    EXPECT_EQ(DoCheckSum(nullptr, 456), -1);
    // The total checksum sits in byte 455, so a smaller buffer cannot be verified.
    for (int size : {-1, 0, 1, 455, 457})
        EXPECT_EQ(DoCheckSum(chars(image), size), -1) << size;
    EXPECT_TRUE(capture.stop().empty());
}

TEST(CameraImageBlocks, BlockNumbersAndCounts)
{
    TwoRecords two;
    const Bytes good = two.image();
    const Bytes empty = referenceImage({7, 0, 0, 640, 480}, {});
    Bytes three = good;
    three[1] = 3;
    const struct {
        const char *name;
        const Bytes *image;
        unsigned char block;
        int result;
        const Zuvo_Calib_OutputParams *first, *second; // expected sources; null: untouched
        std::vector<LogRecord> messages;
    } cases[] = {
        {"every block", &good, 100, 0, &two.r[0], &two.r[1], {}},
        {"block 1 into the first record", &good, 1, 0, &two.r[0], nullptr, {}},
        {"block 2 into the first record", &good, 2, 0, &two.r[1], nullptr, {}},
        {"every block of none", &empty, 100, 0, nullptr, nullptr, {}},
        {"block 0",
         &good,
         0,
         -1,
         nullptr,
         nullptr,
         {error(kBlocks, 1963, "QFC_Calib_ParseCameraParams: No such ChartNum,0 !\n")}},
        {"block past the count",
         &good,
         3,
         -1,
         nullptr,
         nullptr,
         {error(kBlocks, 1963, "QFC_Calib_ParseCameraParams: No such ChartNum,3 !\n")}},
        {"block 1 of none",
         &empty,
         1,
         -1,
         nullptr,
         nullptr,
         {error(kBlocks, 1963, "QFC_Calib_ParseCameraParams: No such ChartNum,1 !\n")}},
        {"count 3",
         &three,
         100,
         -1,
         nullptr,
         nullptr,
         {error(kBlocks, 1943, "QFC_Calib_ParseCameraParams: No such chart DistanceNum 3,OTP BUFFER ERROR! !\n")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image = *c.image;
        Decoded d;
        LogCapture capture;
        EXPECT_EQ(ParseCameraParams(chars(image), d->stDistanceParams, c.block), c.result);
        EXPECT_EQ(capture.stop(), c.messages);
        if (c.first)
            expectDecodedFrom(d->stDistanceParams[0], *c.first, 7);
        else
            EXPECT_TRUE(untouched(d->stDistanceParams[0]));
        if (c.second)
            expectDecodedFrom(d->stDistanceParams[1], *c.second, 7);
        else
            EXPECT_TRUE(untouched(d->stDistanceParams[1]));
        EXPECT_TRUE(untouched(d->stDistanceParams[2]));
        EXPECT_EQ(image, *c.image);
    }

    LogCapture capture;
    Decoded d;
    Bytes image = good;
    EXPECT_EQ(ParseCameraParams(nullptr, d->stDistanceParams, 100), -1);
    EXPECT_EQ(ParseCameraParams(chars(image), nullptr, 100), -1);
    const LogRecord refused = error(kBlocks, 1934, "Zuvo_Calib_ParseCameraParams: input param error!\n");
    EXPECT_EQ(capture.stop(), (std::vector<LogRecord>{refused, refused}));
}

TEST(CameraImageBlocks, GetCameraParamsReadsOnlyBlocksOneAndTwo)
{
    TwoRecords two;
    Bytes image = two.image();
    // No checksum is verified here.
    image[97] ^= 0x55;
    for (unsigned char block : {0, 3, 100, 255}) {
        Decoded d;
        EXPECT_EQ(Zuvo_Calib_GetCameraParams(chars(image), &d->stDistanceParams[0], block), -1) << int(block);
        EXPECT_TRUE(untouched(d->stDistanceParams[0]));
    }
    for (unsigned char block : {1, 2}) {
        Decoded d;
        EXPECT_EQ(Zuvo_Calib_GetCameraParams(chars(image), &d->stDistanceParams[0], block), 0);
        expectDecodedFrom(d->stDistanceParams[0], two.r[block - 1], 7);
    }
    Decoded d;
    EXPECT_EQ(Zuvo_Calib_GetCameraParams(nullptr, &d->stDistanceParams[0], 1), -1);
    EXPECT_EQ(Zuvo_Calib_GetCameraParams(chars(image), nullptr, 1), -1);
}

TEST(CameraImageBlocks, HeaderCopiesVersionAndCount)
{
    Bytes image(kImage, 0);
    image[0] = 0xC8;
    image[1] = 9; // copied as it stands, no test
    unsigned char version = 0, count = 0;
    EXPECT_EQ(Zuvo_Calib_ParseOTPHeader(chars(image), &version, &count), 0);
    EXPECT_EQ(version, 0xC8);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(Zuvo_Calib_ParseOTPHeader(nullptr, &version, &count), -1);
    EXPECT_EQ(Zuvo_Calib_ParseOTPHeader(chars(image), nullptr, &count), -1);
    EXPECT_EQ(Zuvo_Calib_ParseOTPHeader(chars(image), &version, nullptr), -1);
}

TEST(CameraImageUtilities, OtpValueCopies)
{
    const char source[] = "abcdefgh";
    for (int length : {-5, 0, 1, 7}) {
        SCOPED_TRACE(length);
        const size_t copied = length > 0 ? static_cast<size_t>(length) : 0;
        std::string set(8, '.'), get(8, '.');
        setOtpValue(source, &set[0], length);
        getOtpValue(&get[0], source, length);
        const std::string expected = std::string(source, copied) + std::string(8 - copied, '.');
        EXPECT_EQ(set, expected);
        EXPECT_EQ(get, expected);
    }
    setOtpValue(nullptr, nullptr, 4); // nothing to copy from or to
    getOtpValue(nullptr, source, 4);
}

// --- The file entry and the text output. ---

std::string floats(const float *values, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += formatted("%.5f\t", static_cast<double>(values[i]));
    return s;
}

// One line of the text file, from the record's fields in the text's order.
std::string textLine(int version, int count, int status, int value1, int value2, const Zuvo_Calib_OutputParams &r)
{
    const Zuvo_Calib_CameraParam &c0 = r.stIntrinsicParamDC[0];
    const Zuvo_Calib_CameraParam &c1 = r.stIntrinsicParamDC[1];
    const float lens[] = {c0.fFx, c0.fFy, c0.fCx, c0.fCy, c1.fFx, c1.fFy, c1.fCx, c1.fCy};
    return formatted("\n%d\t%d\t%d\t%d\t%d\t%d\t", version, count, status, r.ucDistance, value1, value2) +
           floats(lens, 8) + floats(r.stExtrinsicParamDC.fRotation, 3) + floats(r.stExtrinsicParamDC.fTranslation, 3) +
           floats(c0.fDistortion, 5) + floats(c1.fDistortion, 5);
}

std::string asText(const Bytes &b)
{
    return std::string(b.begin(), b.end());
}

// Files below dir that this process still holds open: the entry must close both of its files.
std::vector<std::string> filesOpenUnder(const std::string &dir)
{
    std::vector<std::string> open;
    DIR *fds = opendir("/proc/self/fd");
    if (fds == nullptr)
        return {"/proc/self/fd cannot be listed"};
    while (const dirent *entry = readdir(fds)) {
        char target[PATH_MAX];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)).rfind(dir + "/", 0) == 0)
            open.emplace_back(target, static_cast<size_t>(n));
    }
    closedir(fds);
    return open;
}

// Runs call on a thread with a 1 MB stack, what an Android thread gets by default.
int onSmallStack(const std::function<int()> &call)
{
    struct Job {
        const std::function<int()> *call;
        int result;
    } job{&call, -100};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 1 << 20);
    pthread_t thread;
    const auto body = [](void *p) -> void * {
        Job *j = static_cast<Job *>(p);
        j->result = (*j->call)();
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, body, &job) == 0)
        pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    return job.result;
}

TEST(CameraImageText, ExactLinesForOneAndTwoDistances)
{
    // Values whose five-decimal text is derived by hand.
    auto r = std::make_unique<Zuvo_Calib_OutputParams[]>(2);
    std::memset(r.get(), 0, 2 * sizeof(Zuvo_Calib_OutputParams));
    r[0].ucDistance = 50;
    r[0].stIntrinsicParamDC[0].fFx = 521.25f;
    r[0].stIntrinsicParamDC[0].fCy = 2.0f / 3.0f; // 0.666666686...
    r[0].stIntrinsicParamDC[1].fFy = -1480.5f;
    r[0].stExtrinsicParamDC.fRotation[2] = -0.000004f; // -0.00000
    r[0].stExtrinsicParamDC.fTranslation[0] = 20.125f;
    r[0].stIntrinsicParamDC[0].fDistortion[4] = 0.0000051f; // 0.00001
    r[0].stIntrinsicParamDC[1].fDistortion[0] = 123456.5f;
    r[1].ucDistance = 70;
    r[1].stIntrinsicParamDC[1].fCx = 0.5f;
    const auto zeros = [](int n) {
        std::string z;
        for (int i = 0; i < n; ++i)
            z += "0.00000\t";
        return z;
    };
    const auto line1 = [](int count) {
        return "\n9\t" + std::to_string(count) +
               "\t255\t50\t-2\t16909060\t"
               "521.25000\t0.00000\t0.00000\t0.66667\t0.00000\t-1480.50000\t0.00000\t0.00000\t"
               "0.00000\t0.00000\t-0.00000\t20.12500\t0.00000\t0.00000\t"
               "0.00000\t0.00000\t0.00000\t0.00000\t0.00001\t"
               "123456.50000\t0.00000\t0.00000\t0.00000\t0.00000\t";
    };
    const std::string line2 = "\n9\t2\t255\t70\t-2\t16909060\t" + zeros(6) + "0.50000\t" + zeros(17);
    const struct {
        const char *name;
        unsigned char count;
        std::string text;
    } cases[] = {
        {"one distance", 1, line1(1)},
        {"two distances", 2, line1(2) + line2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const Zuvo_Calib_OutputParams *> records = {&r[0], &r[1]};
        records.resize(c.count);
        const Bytes image = referenceImage({9, c.count, 0xFF, 640, 480}, records, 0xFFFFFFFEu, 16909060u);
        TempDir dir;
        const std::string otp = dir.write("otp.bin", asText(image));
        const std::string text = dir.write("otp.txt", "kept\n");
        LogCapture capture;
        ASSERT_EQ(Zuvo_Calib_ParseAndPrintCameraParams(nullptr, otp.c_str(), text.c_str()), 0);
        EXPECT_EQ(capture.stop(), std::vector<LogRecord>{error(kParse, 1762,
                                                               "Zuvo_Calib_ParseCameraParams: Module Check Fail "
                                                               "error 255!\n")});
        EXPECT_EQ(readFile(text), "kept\n" + c.text);
        EXPECT_EQ(filesOpenUnder(dir.path()), std::vector<std::string>{});
    }
}

TEST(CameraImageText, CountZeroCreatesAnEmptyFile)
{
    TempDir dir;
    const std::string otp = dir.write("otp.bin", asText(referenceImage({1, 0, 0, 640, 480}, {})));
    const std::string text = dir.file("otp.txt");
    LogCapture capture;
    ASSERT_EQ(Zuvo_Calib_ParseAndPrintCameraParams(nullptr, otp.c_str(), text.c_str()), 0);
    EXPECT_TRUE(capture.stop().empty());
    EXPECT_TRUE(fileExists(text));
    EXPECT_EQ(readFile(text), "");
}

TEST(CameraImageText, FileFailuresLeaveTheTextFileAlone)
{
    TwoRecords two;
    const std::string good = asText(two.image());
    std::string corrupt = good;
    corrupt[455] = static_cast<char>(corrupt[455] ^ 0x01);
    const int computed = static_cast<unsigned char>(good[455]);
    const int stored = static_cast<unsigned char>(corrupt[455]);
    const struct {
        const char *name;
        const char *image; // file name in the folder, or null
        std::string content;
        bool textInMissingFolder;
        std::vector<LogRecord> messages;
    } cases[] = {
        {"no image file",
         "absent.bin",
         "",
         false,
         {error(kPrint, 1658, "Zuvo_Calib_ParseAndPrintCameraParams:read <dir>/absent.bin file error!\n")}},
        {"null image path",
         nullptr,
         "",
         false,
         {error(kPrint, 1658, "Zuvo_Calib_ParseAndPrintCameraParams:read (null) file error!\n")}},
        {"455 bytes",
         "otp.bin",
         good.substr(0, 455),
         false,
         {error(kPrint, 1674, "Zuvo_Calib_ParseAndPrintCameraParams:read otp buffer error ,size[455] != [456]!\n")}},
        {"empty file",
         "otp.bin",
         "",
         false,
         {error(kPrint, 1674, "Zuvo_Calib_ParseAndPrintCameraParams:read otp buffer error ,size[0] != [456]!\n")}},
        {"bad total checksum",
         "otp.bin",
         corrupt,
         false,
         {error(kCheck, 1916,
                formatted("DoCheckSum: Parse OTP Error,QFC Total checksum [%d] != checksum in register[%d]! !\n",
                          computed, stored)),
          error(kParse, 1770, "Zuvo_Calib_ParseCameraParams: DoCheckSum error 456!\n"),
          error(kPrint, 1681, "Zuvo_Calib_ParseCameraParams:return error ,ret[-1]!\n")}},
        {"text file cannot be opened",
         "otp.bin",
         good,
         true,
         {error(kPrint, 1691, "Zuvo_Calib_ParseAndPrintCameraParams: wirte <dir>/none/otp.txt file error!\n")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string imagePath;
        if (c.image != nullptr)
            imagePath = std::string(c.image) == "otp.bin" ? dir.write(c.image, c.content) : dir.file(c.image);
        const std::string text = c.textInMissingFolder ? dir.file("none/otp.txt") : dir.file("otp.txt");
        LogCapture capture;
        EXPECT_EQ(Zuvo_Calib_ParseAndPrintCameraParams(nullptr, c.image ? imagePath.c_str() : nullptr, text.c_str()),
                  -1);
        std::vector<LogRecord> expected = c.messages;
        for (LogRecord &m : expected) {
            const size_t at = m.message.find("<dir>");
            if (at != std::string::npos)
                m.message.replace(at, 5, dir.path());
        }
        EXPECT_EQ(capture.stop(), expected);
        EXPECT_FALSE(fileExists(text));
        EXPECT_EQ(filesOpenUnder(dir.path()), std::vector<std::string>{});
    }
}

TEST(CameraImageText, LongerFileReadsItsFirst456Bytes)
{
    TwoRecords two;
    TempDir dir;
    const std::string otp = dir.write("otp.bin", asText(two.image()) + std::string(100, '\x7F'));
    const std::string text = dir.file("otp.txt");
    ASSERT_EQ(Zuvo_Calib_ParseAndPrintCameraParams(nullptr, otp.c_str(), text.c_str()), 0);
    EXPECT_EQ(readFile(text), textLine(7, 2, 0, 0, 0, two.r[0]) + textLine(7, 2, 0, 0, 0, two.r[1]));
}

TEST(CameraImageText, RunsOnAThreadWithASmallStack)
{
    // The decoded record alone is 3.7 MB, far more than such a stack holds.
    TwoRecords two;
    TempDir dir;
    const std::string otp = dir.write("otp.bin", asText(two.image()));
    const std::string text = dir.file("otp.txt");
    EXPECT_EQ(onSmallStack([&] { return Zuvo_Calib_ParseAndPrintCameraParams(nullptr, otp.c_str(), text.c_str()); }),
              0);
    EXPECT_EQ(readFile(text), textLine(7, 2, 0, 0, 0, two.r[0]) + textLine(7, 2, 0, 0, 0, two.r[1]));
}

// --- The round trip: what this library packs parses back to the packed values. ---

TEST(CameraImageRoundTrip, PackStoreParseAndPrint)
{
    PackScene s(2);
    s.handle.record(1).ucStatus = 0xFF;
    ASSERT_EQ(s.pack(), 0);
    TempDir dir;
    const std::string otp = dir.write("otp.bin", std::string(s.caller.begin(), s.caller.begin() + kImage));
    const std::string text = dir.file("otp.txt");
    LogCapture capture;
    ASSERT_EQ(Zuvo_Calib_ParseAndPrintCameraParams(nullptr, otp.c_str(), text.c_str()), 0);
    EXPECT_EQ(capture.stop(), std::vector<LogRecord>{error(kParse, 1762,
                                                           "Zuvo_Calib_ParseCameraParams: Module Check Fail error "
                                                           "255!\n")});
    EXPECT_EQ(readFile(text),
              textLine(7, 2, 255, 0, 0, s.handle.record(0)) + textLine(7, 2, 255, 0, 0, s.handle.record(1)));

    // And bit for bit in memory.
    Decoded d;
    Bytes image(s.caller.begin(), s.caller.begin() + kImage);
    ASSERT_EQ(Zuvo_Calib_ParseCameraParams(chars(image), 456, d.get()), 0);
    EXPECT_EQ(d->iOtpValue1, 0);
    EXPECT_EQ(d->iOtpValue2, 0);
    expectDecodedFrom(d->stDistanceParams[0], s.handle.record(0), 7);
    expectDecodedFrom(d->stDistanceParams[1], s.handle.record(1), 7);
}

TEST(CameraImageText, PrintParamsRefusesWhatItCannotPrint)
{
    TempDir dir;
    FILE *file = std::fopen(dir.file("out.txt").c_str(), "w");
    ASSERT_NE(file, nullptr);
    Decoded d;
    d->ucDistanceNum = 4; // one past the record's room
    EXPECT_EQ(PrintParams(file, d.get()), -1);
    EXPECT_EQ(PrintParams(nullptr, d.get()), -1);
    EXPECT_EQ(PrintParams(file, nullptr), -1);
    std::fclose(file);
    EXPECT_EQ(readFile(dir.file("out.txt")), "");
}

} // namespace
