// Result generation: the stretches each calibration kind copies into the result record, the
// status bytes around the checks, the packing it asks for, and its messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dump_lock.h"
#include "handle_builder.h"
#include "image_reference.h"
#include "log_capture.h"
#include "settings_support.h"
#include "zuvo_calib.h"
#include "zuvo_settings.h"

using zuvo::test::cameraInfo;
using zuvo::test::formatted;
using zuvo::test::LogCapture;
using zuvo::test::LogRecord;
using zuvo::test::OwnedHandle;
using zuvo::test::referenceChecksum;
using zuvo::test::prefixed;
using zuvo::test::zuvoRecord;

namespace {

// A stretch of the result record and where in record 0 it comes from, by byte offset.
struct Stretch {
    // Offsets count from the start of each structure. For example, kCamera1 says that bytes 0x050
    // to 0x05F of record 0 land at 0x014 to 0x023 of the result.
    size_t resultOffset;
    size_t recordOffset;
    size_t size;
};

// Three bytes, so the copy includes the status at offset 2 and leaves byte 3 of the result alone.
// Whether that status is the old or the new one depends on when the header is copied.
const Stretch kHeader{0x000, 0x000, 3};
// From here to kCrossTalk the stretches lie end to end in the result: 0x004 + 16 = 0x014, and so
// on up to 0xA44 + 168 = 0xAEC. The 24 bytes from there to kPassThrough at 0xB04 belong to no
// stretch and must keep their old content.
const Stretch kCamera0{0x004, 0x004, 16};
const Stretch kCamera1{0x014, 0x050, 16};
const Stretch kExtrinsic{0x024, 0x1CC, 24};
const Stretch kOffsets{0x03C, 0x528, 792};
const Stretch kCyclic{0x354, 0x840, 912};
const Stretch kDepth{0x6E4, 0x12CBD0, 864};
const Stretch kCrossTalk{0xA44, 0x12CF30, 168};
const Stretch kPassThrough{0xB04, 0x12CFF0, 4};

// kDepth is left out on purpose of this list: the full path does not copy the depth figures, which
// lets those of an earlier depth call survive. The order within a list does not affect the
// prediction, because the stretches do not overlap.
const std::vector<Stretch> kFull = {kHeader,  kCamera0, kCamera1,   kExtrinsic,
                                    kOffsets, kCyclic,  kCrossTalk, kPassThrough};
// The cross-talk stretch is written whether the check passes or fails; the header and cyclic
// stretches follow after a pass. The depth list below splits the same way, with its figures first
// and the header on a pass.
const std::vector<Stretch> kCrossTalkPass = {kCrossTalk, kHeader, kCyclic};
const std::vector<Stretch> kDepthPass = {kDepth, kHeader};

constexpr size_t kOtpSize = 4220;
constexpr size_t kOemSize = 317440;
// The three fill values differ from each other, so a buffer that was overwritten with another
// one's content is told apart from an untouched one.
constexpr unsigned char kResultFill = 0xA5;
constexpr unsigned char kCallerOtpFill = 0x5A;
constexpr unsigned char kCallerOemFill = 0x3C;
constexpr int kFpnValues = 640 * 480;

const char kName[] = "Zuvo_Calib_GenerateOTPBuffer";

// The settings take these as the nominal shift and rotation, and the records are filled from the
// same values, so the measured deviation starts at about zero.
const std::array<float, 3> kShift = {-20.0f, 0.25f, 0.5f};
const std::array<float, 3> kRotationDeg = {0.5f, -0.25f, 0.125f};

// Two chart distances whose records pass every check, a caller's output with patterned
// buffers, and a result record filled with a pattern so that every written byte shows.
// One at a time per process: each holds the dump folder's lock.
struct Bench {
    // Declared first, so it is taken before the other members are built and released after they
    // are destroyed. Moving it down would leave part of the fixture's life outside the lock.
    zuvo::test::DumpDirLock dumpLock; // the packing writes the shared debug copies
    OwnedHandle handle{2, kOtpSize, 0};
    std::unique_ptr<Zuvo_Calib_Result> result{new Zuvo_Calib_Result()};
    std::vector<unsigned char> callerOtp = std::vector<unsigned char>(kOtpSize, kCallerOtpFill);
    std::vector<unsigned char> callerOem = std::vector<unsigned char>(kOemSize, kCallerOemFill);
    // Refers to the storage of the two vectors above, so they must not be resized once the
    // constructor has set this.
    Zuvo_Calib_Output output{};

    Bench()
    {
        Settings &s = handle.settings();
        s.m_vecBoardDistance = {50, 70};
        const std::array<float, 3> tolShift = {1.0f, 1.0f, 1.0f};
        const std::array<float, 3> tolRotation = {0.05f, 0.05f, 0.05f};
        s.m_vecCameraParams = {cameraInfo(0, 320.0f, 240.0f, 330.0f, 245.0f, 0.0f, 0.0f, kShift, kRotationDeg)};
        // The centres in the records are off by 0.5, 0.5, 1 and 1 from the nominal 320, 240, 330
        // and 245, well inside the 5 allowed here. The shift may differ by 1, which breakShift()
        // exceeds.
        const tagCameraParamsInfo tolerance = cameraInfo(0, 5.0f, 5.0f, 5.0f, 5.0f, 20.0f, 20.0f, tolShift, tolRotation);
        s.m_vecCameraParamsThreshold = {tolerance, tolerance};
        // The records' leftavg runs from 0.10 to 0.15 and their difference from 0.20 down to 0.10,
        // so both stay under these limits. The failing tests use -0.5 and 0.5.
        s.m_vecCECLeftThreshold = {0.4f};
        s.m_fCECCheckThreshold = 0.3f;
        // The depth figures in record 0 are 0, 0.25, 0.5 or 0.75, so a limit of 1 passes them and
        // a figure of 2 or -2 breaks it.
        s.m_vecDepthCheckTheshold.assign(12, tagDepthCheckTheshold{1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
        for (int r = 0; r < 2; ++r)
            fillRecord(handle.record(r), r);
        // Done after construction, so the padding and reserved bytes carry the pattern too and a
        // stray write to them shows in the bytewise comparison.
        std::memset(result.get(), kResultFill, sizeof *result);
        output = zuvo::test::buffersOver(callerOtp, callerOem);
    }

    // Both records get camera values, because the camera check runs over the distances. ucStatus
    // is not set here: the tests rely on it being 0xFF when the handle is new, and those that need
    // to see a change to 0xFF clear it first.
    static void fillRecord(Zuvo_Calib_OutputParams &r, int index)
    {
        r.ucCalibVersion = 3;
        r.ucDistance = 0;
        for (int cam = 0; cam < 3; ++cam) {
            Zuvo_Calib_CameraParam &c = r.stIntrinsicParamDC[cam];
            c.fFx = 500.5f + cam;
            c.fFy = 501.25f + cam;
            for (int k = 0; k < 5; ++k) {
                // A value used nowhere else here, so reserved floats copied in place of the
                // distortion would be noticed.
                c.fReserved1[k] = 77.0f;
                c.fDistortion[k] = 0.01f * (k + 1);
            }
        }
        r.stIntrinsicParamDC[0].fCx = 320.5f;
        r.stIntrinsicParamDC[0].fCy = 239.5f;
        r.stIntrinsicParamDC[1].fCx = 331.0f;
        r.stIntrinsicParamDC[1].fCy = 244.0f;
        for (int k = 0; k < 3; ++k) {
            r.stExtrinsicParamDC.fTranslation[k] = kShift[k];
            // The settings hold degrees and the record holds radians: 0.5 degrees becomes about
            // 0.0087. Filling in degrees would put the rotation far outside its tolerance.
            r.stExtrinsicParamDC.fRotation[k] = static_cast<float>(kRotationDeg[k] * 3.141592653 / 180.0);
        }
        r.stExtrinsicParamDC.fReserved[0] = 9.75f;
        // The remaining fields matter in record 0 alone, which is the source of the result's
        // stretches and of the packed buffers.
        if (index != 0)
            return;
        for (int k = 0; k < 8; ++k)
            r.ucReserved3[k] = static_cast<unsigned char>(k + 1);
        for (int k = 0; k < 196; ++k)
            r.OffsetParams[k] = 1.0f + 0.5f * k;
        for (int i = 0; i < 6; ++i) {
            Zuvo_Calib_CyclicCoefficient &e = r.cyclicCoefficient[i];
            e.ucParam = static_cast<uint8_t>(i + 1);
            e.uiParamA = 100u + i;
            e.uiParamB = 200u + i;
            e.iCoeffNum = 24 - i;
            // The sign alternates and the size depends on both indices: entry 0 starts 0.01,
            // -0.02, 0.03, and entry 1 starts 0.02, -0.04. A copy shifted by one coefficient or by
            // one entry therefore does not match.
            for (int j = 0; j < 34; ++j)
                e.fCoeff[j] = 0.01f * (i + 1) * (j + 1) * (j % 2 ? -1.0f : 1.0f);
        }
        // Values run from 240 to 539 and repeat. That covers both sides of the 255 cut made in
        // packing, and also differences too large for one byte.
        for (int i = 0; i < kFpnValues; ++i)
            r.usFpnData[i] = static_cast<uint16_t>(240 + i % 300);
        for (auto &mode : r.tDepth_check_result)
            for (auto &entry : mode) {
                // Clears the figures not set below, so they count as zero error until a test
                // spoils one.
                std::memset(&entry, 0, sizeof entry);
                entry.MultiFrame_Precision = 0.25f;
                entry.Plan_Precision = 0.5f;
                entry.RGB2D_RMS = 0.75f;
            }
        for (int i = 0; i < 6; ++i) {
            Zuvo_Calib_CrossTalk &c = r.cross_talk[i];
            c.cdma = static_cast<uint8_t>(i);
            c.fre = 20.0f + i;
            c.leftavg = 0.1f + 0.01f * i;
            c.difference = 0.2f - 0.02f * i;
            c.flag = i - 2;
        }
        r.iFpnJpegQuality = 95;
        r.uiFpnClipCount = 17;
        r.uiPassThrough = 0xC0FFEE11u;
        std::memset(r.ucReserved4, 0x44, sizeof r.ucReserved4);
    }

    Zuvo_Calib_OutputParams &record(int i) { return handle.record(i); }
    // The kind selects the path inside the generation, so it has to be set before run().
    void setKind(int kind) { handle.settings().m_zuvo_offset_calib = kind; }
    int run() { return Zuvo_Calib_GenerateOTPBuffer(handle.get(), result.get(), &output); }
    // Moves the second shift component from 0.25 to 5.25 against a tolerance of 1, which fails the
    // camera check while the other checks' inputs stay good.
    void breakShift() { record(0).stExtrinsicParamDC.fTranslation[1] += 5.0f; }

    // The result as the stretches predict it from a snapshot of record 0.
    std::vector<unsigned char> predict(const std::vector<unsigned char> &before, const std::vector<unsigned char> &rec0,
                                       const std::vector<Stretch> &stretches)
    {
        // Starting from the old result makes the prediction cover the bytes outside the stretches
        // as well: they must be unchanged. rec0 must be a snapshot from before the call, because
        // the call rewrites the record's status byte.
        std::vector<unsigned char> expected = before;
        for (const Stretch &s : stretches)
            std::memcpy(expected.data() + s.resultOffset, rec0.data() + s.recordOffset, s.size);
        return expected;
    }
    std::vector<unsigned char> resultBytes()
    {
        // Returns a copy, so a snapshot taken before a call is not changed by it. Padding is
        // included in the comparison.
        const auto *p = reinterpret_cast<const unsigned char *>(result.get());
        return std::vector<unsigned char>(p, p + sizeof *result);
    }
    std::vector<unsigned char> recordBytes(int i)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(&record(i));
        return std::vector<unsigned char>(p, p + sizeof(Zuvo_Calib_OutputParams));
    }

    bool callerOtpUntouched()
    {
        // The size field is part of the test, so this is false for a test that has shortened
        // uiDualOffsetBufSize itself. Such a test has to compare the bytes directly.
        return callerOtp == std::vector<unsigned char>(kOtpSize, kCallerOtpFill) &&
               output.uiDualOffsetBufSize == kOtpSize;
    }
    bool callerOemUntouched() { return callerOem == std::vector<unsigned char>(kOemSize, kCallerOemFill); }

    // The offset image in the caller's buffer, checked field by field against record 0.
    void expectOffsetImage()
    {
        // Reading record 0 after the call is sound because the generation leaves its measured
        // values as they were.
        const Zuvo_Calib_OutputParams &r = record(0);
        EXPECT_EQ(0, std::memcmp(callerOtp.data() + 87, &r.stIntrinsicParamDC[0].fFx, 16));
        EXPECT_EQ(0, std::memcmp(callerOtp.data() + 123, r.stIntrinsicParamDC[0].fDistortion, 20));
        // 84 bytes are the first 21 floats of the 196 offsets; the coefficient check on the next
        // line likewise covers the first 21 of 34.
        EXPECT_EQ(0, std::memcmp(callerOtp.data() + 384, r.OffsetParams, 84));
        EXPECT_EQ(0, std::memcmp(callerOtp.data() + 1121, r.cyclicCoefficient[0].fCoeff, 84));
        // Each checksum byte directly follows the run it covers: 83 + 296 = 379, 380 + 724 = 1104
        // and 1105 + 2020 = 3125. Changing the length of a block moves its checksum and whatever
        // comes after.
        EXPECT_EQ(callerOtp[379], referenceChecksum(callerOtp.data() + 83, 296));
        EXPECT_EQ(callerOtp[1104], referenceChecksum(callerOtp.data() + 380, 724));
        EXPECT_EQ(callerOtp[3125], referenceChecksum(callerOtp.data() + 1105, 2020));
        // The caller's copy must equal the handle's own buffer over the full 4220 bytes, including
        // the parts not checked field by field.
        EXPECT_EQ(0, std::memcmp(callerOtp.data(), handle->stOutput.pDualOffsetBuffer, kOtpSize));
        EXPECT_EQ(output.uiDualOffsetBufSize, kOtpSize);
    }

    void expectOemBuffer()
    {
        const Zuvo_Calib_OutputParams &r = record(0);
        bool fpnOk = true;
        for (int i = 0; i < kFpnValues && fpnOk; ++i) {
            const unsigned v = r.usFpnData[i];
            // Values up to 255 become 0; above that 255 is subtracted and the low byte is kept. So
            // 256 gives 1 and 510 gives 255, but 511 wraps to 0 and 539 gives 28.
            fpnOk = callerOem[i] == (v <= 255 ? 0 : static_cast<unsigned char>(v - 255));
        }
        EXPECT_TRUE(fpnOk);
        EXPECT_EQ(callerOem[307200], referenceChecksum(callerOem.data(), 307200));
        // The cyclic block starts at 307201, right after the image's checksum, and its first
        // coefficients sit 16 bytes in, as they do in the offset image (1105 + 16 = 1121). The 96
        // bytes are 24 floats, the count entry 0 carries.
        EXPECT_EQ(0, std::memcmp(callerOem.data() + 307217, r.cyclicCoefficient[0].fCoeff, 96));
        EXPECT_EQ(callerOem[309221], referenceChecksum(callerOem.data() + 307201, 2020));
        // The first byte past the cyclic block's checksum still holds the caller's fill, so the
        // packing must stop there although the buffer is larger.
        EXPECT_EQ(callerOem[309222], kCallerOemFill);
    }
};

// --- The paths by calibration kind ---------------------------------------------------------

enum class Pack { None, OemOnly, Both };

// One calibration kind on good input, with the return code, the stretches, the status bytes and
// the packing expected of it.
struct PathCase {
    const char *name;
    int kind;
    int expected;
    // Points to one of the lists at the top of the file, which live as long as the program and so
    // outlast the test parameters.
    const std::vector<Stretch> *stretches;
    unsigned char resultStatus; // the result's status byte after the call
    // The full path marks both records as passed. The cross-talk and depth paths mark record 0
    // alone, so record 1 keeps its initial 0xFF there.
    unsigned char record1Status;
    Pack pack;
};

void PrintTo(const PathCase &c, std::ostream *os)
{
    *os << c.name;
}

class GenerationPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(GenerationPath, WritesItsStretchesAndPacksAsItsKindSays)
{
    const PathCase &c = GetParam();
    Bench b;
    b.setKind(c.kind);
    // The snapshots have to be taken before run(), which changes the result, the status bytes and,
    // for some kinds, the handle's own offset buffer.
    const std::vector<unsigned char> before = b.resultBytes();
    const std::vector<unsigned char> rec0 = b.recordBytes(0);
    const std::vector<unsigned char> handleOtp(b.handle->stOutput.pDualOffsetBuffer,
                                               b.handle->stOutput.pDualOffsetBuffer + kOtpSize);

    EXPECT_EQ(b.run(), c.expected);

    std::vector<unsigned char> expected = b.predict(before, rec0, *c.stretches);
    // The prediction carries record 0's old status, 0xFF. The full path copies the header before
    // its check, so 0xFF stays; the cross-talk and depth paths copy it after a pass, so the result
    // shows 0.
    expected[2] = c.resultStatus;
    EXPECT_EQ(b.resultBytes(), expected);
    EXPECT_EQ(b.record(0).ucStatus, 0);
    EXPECT_EQ(b.record(1).ucStatus, c.record1Status);
    switch (c.pack) {
    case Pack::None:
        EXPECT_TRUE(b.callerOtpUntouched());
        EXPECT_TRUE(b.callerOemUntouched());
        // Without offset packing, the handle's internal buffer must stay as it was too, not just
        // the caller's.
        EXPECT_EQ(0, std::memcmp(handleOtp.data(), b.handle->stOutput.pDualOffsetBuffer, kOtpSize));
        break;
    case Pack::OemOnly:
        EXPECT_TRUE(b.callerOtpUntouched());
        EXPECT_EQ(0, std::memcmp(handleOtp.data(), b.handle->stOutput.pDualOffsetBuffer, kOtpSize));
        b.expectOemBuffer();
        break;
    case Pack::Both:
        b.expectOffsetImage();
        b.expectOemBuffer();
        break;
    }
    // The generation never changes the kind, and the records keep their measured values.
    EXPECT_EQ(b.handle.settings().m_zuvo_offset_calib, c.kind);
    std::vector<unsigned char> rec0After = b.recordBytes(0);
    // The status byte is the one allowed change in record 0, so it is set back before the whole
    // record is compared.
    rec0After[2] = rec0[2];
    EXPECT_TRUE(rec0After == rec0);
}

// Kinds of 0 and below copy without packing, and kind 1 does the same copy but returns -1 even on
// good input. Kind 8 packs the OEM buffer alone, while 3 and 9 pack both.
INSTANTIATE_TEST_SUITE_P(
    Kinds, GenerationPath,
    ::testing::Values(PathCase{"minus_3", -3, 0, &kFull, 0xFF, 0, Pack::None},
                      PathCase{"precec_0", 0, 0, &kFull, 0xFF, 0, Pack::None},
                      PathCase{"camera_1", 1, -1, &kFull, 0xFF, 0, Pack::None},
                      PathCase{"crosstalk_2", 2, 0, &kCrossTalkPass, 0, 0xFF, Pack::None},
                      PathCase{"offset_3", 3, 0, &kFull, 0xFF, 0, Pack::Both},
                      PathCase{"depth_4", 4, 0, &kDepthPass, 0, 0xFF, Pack::None},
                      PathCase{"repair_5", 5, 0, &kDepthPass, 0, 0xFF, Pack::None},
                      PathCase{"kind_6", 6, 0, &kDepthPass, 0, 0xFF, Pack::None},
                      PathCase{"kind_7", 7, 0, &kDepthPass, 0, 0xFF, Pack::None},
                      PathCase{"repaired_8", 8, 0, &kFull, 0xFF, 0, Pack::OemOnly},
                      PathCase{"kind_9", 9, 0, &kFull, 0xFF, 0, Pack::Both}),
    [](const ::testing::TestParamInfo<PathCase> &info) { return info.param.name; });

// --- Failed checks ---------------------------------------------------------------------------

TEST(GenerationCrossTalk, FailureWritesOnlyTheCrossTalkStretch)
{
    Bench b;
    b.setKind(2);
    // The limit is 0.4, so -0.5 fails by its size: the sign is not a way past the check.
    b.record(0).cross_talk[0].leftavg = -0.5f;
    // Cleared because it starts at 0xFF; otherwise a failure wrongly marked on record 1 could not
    // be seen.
    b.record(1).ucStatus = 0;
    const std::vector<unsigned char> before = b.resultBytes();
    const std::vector<unsigned char> rec0 = b.recordBytes(0);
    EXPECT_EQ(b.run(), ZUVO_CALIB_ERR_CROSSTALK);
    EXPECT_EQ(b.resultBytes(), b.predict(before, rec0, {kCrossTalk}));
    EXPECT_EQ(b.record(0).ucStatus, 0xFF);
    EXPECT_EQ(b.record(1).ucStatus, 0);
    EXPECT_TRUE(b.callerOemUntouched());
}

struct DepthFailure {
    const char *name;
    int kind;
    // Applied to record 0 after the fixture is built and before the snapshot is taken, so the
    // spoiled figure is also what the result is expected to receive.
    std::function<void(Zuvo_Calib_OutputParams &)> spoil;
    int expected;
};

void PrintTo(const DepthFailure &c, std::ostream *os)
{
    *os << c.name;
}

class GenerationDepth : public ::testing::TestWithParam<DepthFailure> {};

TEST_P(GenerationDepth, FailureReturnsTheCheckCodeAndWritesOnlyTheFigures)
{
    const DepthFailure &c = GetParam();
    Bench b;
    b.setKind(c.kind);
    c.spoil(b.record(0));
    b.record(1).ucStatus = 0;
    const std::vector<unsigned char> before = b.resultBytes();
    const std::vector<unsigned char> rec0 = b.recordBytes(0);
    LogCapture capture;
    EXPECT_EQ(b.run(), c.expected);
    const auto &records = capture.stop();
    // The figures reach the result even though they failed, while the header does not, so the
    // result's status byte keeps its previous value.
    EXPECT_EQ(b.resultBytes(), b.predict(before, rec0, {kDepth}));
    EXPECT_EQ(b.record(0).ucStatus, 0xFF);
    EXPECT_EQ(b.record(1).ucStatus, 0);
    ASSERT_FALSE(records.empty());
    // Just the last message is compared, since the depth check may log lines of its own before
    // this one.
    EXPECT_EQ(records.back(), zuvoRecord(4, prefixed(kName, 557, "ZUVO_CALIB_DEPTH_CHECK Error")));
}

// The code follows the figure that failed and not the kind: both kind 4 rows fail, one with 24 and
// the other with 28. The number ending each name is the kind. The -2 row shows that relative error
// is judged by size, without its sign.
INSTANTIATE_TEST_SUITE_P(
    Codes, GenerationDepth,
    ::testing::Values(
        DepthFailure{"multiframe_4", 4, [](auto &r) { r.tDepth_check_result[0][5].MultiFrame_Precision = 2.0f; }, 24},
        DepthFailure{"plane_5", 5, [](auto &r) { r.tDepth_check_result[0][5].Plan_Precision = 2.0f; }, 25},
        DepthFailure{"absolute_6", 6, [](auto &r) { r.tDepth_check_result[0][5].Absolute_depth_erratio = 2.0f; },
                     26},
        DepthFailure{"rms_7", 7, [](auto &r) { r.tDepth_check_result[0][3].RGB2D_RMS = 2.0f; }, 27},
        DepthFailure{"relative_4", 4,
                     [](auto &r) { r.tDepth_check_result[0][2].Relative_precision_colerror = -2.0f; }, 28}),
    [](const ::testing::TestParamInfo<DepthFailure> &info) { return info.param.name; });

TEST(GenerationCamera, FailedCheckMarksEveryRecordAndStillPacks)
{
    struct Case {
        const char *name;
        int kind;
        int expected;
        Pack pack;
    };
    for (const Case &c : {Case{"offset", 3, 0, Pack::Both}, Case{"precec", 0, 0, Pack::None},
                          Case{"negative", -1, 0, Pack::None}, Case{"camera", 1, -1, Pack::None},
                          Case{"repaired", 8, 0, Pack::OemOnly}, Case{"large", 12, 0, Pack::Both}}) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case. The previous one is destroyed at the end of its loop pass,
        // which frees the dump lock before this one takes it.
        Bench b;
        b.setKind(c.kind);
        b.breakShift();
        // Both are cleared so that the 0xFF expected below can come from nothing but the failed
        // check.
        b.record(0).ucStatus = 0;
        b.record(1).ucStatus = 0;
        const std::vector<unsigned char> before = b.resultBytes();
        const std::vector<unsigned char> rec0 = b.recordBytes(0);
        // The failed camera check shows in the records' status and not in the return code: kind 1
        // gives -1 and the others give 0, just as they do on good input.
        EXPECT_EQ(b.run(), c.expected);
        // The status was copied before the check: 0 here, as record 0 held it.
        EXPECT_EQ(b.resultBytes(), b.predict(before, rec0, kFull));
        EXPECT_EQ(b.record(0).ucStatus, 0xFF);
        EXPECT_EQ(b.record(1).ucStatus, 0xFF);
        // Packing still depends on the kind alone, so record 0's values reach the caller's buffers
        // even when the check has failed.
        if (c.pack == Pack::None) {
            EXPECT_TRUE(b.callerOtpUntouched());
            EXPECT_TRUE(b.callerOemUntouched());
        } else {
            b.expectOemBuffer();
            if (c.pack == Pack::Both)
                b.expectOffsetImage();
            else
                EXPECT_TRUE(b.callerOtpUntouched());
        }
    }
}

TEST(GenerationCamera, OnlyTheDistancesOfTheSettingsAreMarked)
{
    // Board_Distance_Num 1 over an array of two: record 1 lies outside the handle's distances.
    Bench b;
    b.setKind(0);
    b.handle.settings().m_iBoardDistanceNum = 1;
    b.breakShift();
    b.record(1).ucStatus = 0;
    EXPECT_EQ(b.run(), 0);
    EXPECT_EQ(b.record(0).ucStatus, 0xFF);
    EXPECT_EQ(b.record(1).ucStatus, 0);
}

TEST(GenerationFullPath, DepthFiguresOfAnEarlierCallSurvive)
{
    Bench b;
    b.setKind(4);
    EXPECT_EQ(b.run(), 0);
    const std::vector<unsigned char> first = b.resultBytes();
    const std::vector<unsigned char> firstFigures(first.begin() + kDepth.resultOffset,
                                                  first.begin() + kDepth.resultOffset + kDepth.size);
    // The record's figure now differs from the one the first call copied (0.125 against 0.5), so a
    // second copy of the depth stretch would be visible.
    b.record(0).tDepth_check_result[1][1].Plan_Precision = 0.125f;
    b.setKind(3);
    EXPECT_EQ(b.run(), 0);
    const std::vector<unsigned char> after = b.resultBytes();
    EXPECT_TRUE(std::equal(firstFigures.begin(), firstFigures.end(), after.begin() + kDepth.resultOffset));
    // The depth call passed, so record 0 was 0 before this call's camera check.
    EXPECT_EQ(after[2], 0);
}

// --- Refusals --------------------------------------------------------------------------------

TEST(GenerationRefusal, NullArgumentsChangeNothing)
{
    Bench b;
    b.setKind(3);
    // The three calls must each log this same message once, whichever argument is null.
    const LogRecord message = zuvoRecord(6, prefixed(kName, 488, "Zuvo_Calib_CheckParams:input params null!\n"));
    const std::vector<unsigned char> before = b.resultBytes();
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_GenerateOTPBuffer(nullptr, b.result.get(), &b.output), -1);
    EXPECT_EQ(Zuvo_Calib_GenerateOTPBuffer(b.handle.get(), b.result.get(), nullptr), -1);
    EXPECT_EQ(Zuvo_Calib_GenerateOTPBuffer(b.handle.get(), nullptr, &b.output), -1);
    EXPECT_EQ(capture.stop(), (std::vector<LogRecord>{message, message, message}));
    EXPECT_EQ(b.resultBytes(), before);
    // Still the initial value: a good run would have set it to 0, so the call returned before its
    // checks.
    EXPECT_EQ(b.record(0).ucStatus, 0xFF);
    EXPECT_TRUE(b.callerOtpUntouched());
    EXPECT_TRUE(b.callerOemUntouched());
}

// A handle without settings or records cannot come from creation; it is refused, not followed.
TEST(GenerationRefusal, HandleWithoutSettingsOrRecords)
{
    Bench b;
    b.setKind(3);
    const std::vector<unsigned char> before = b.resultBytes();
    // The pointers are kept and put back so that each call sees just one of them missing, and so
    // that the handle is whole again when the fixture reads it and is destroyed.
    Settings *settings = b.handle->pSetting;
    Zuvo_Calib_OutputParams *records = b.handle->pstOutputParams;
    LogCapture capture;
    b.handle->pSetting = nullptr;
    EXPECT_EQ(b.run(), -1);
    b.handle->pSetting = settings;
    b.handle->pstOutputParams = nullptr;
    EXPECT_EQ(b.run(), -1);
    b.handle->pstOutputParams = records;
    const LogRecord message = zuvoRecord(6, prefixed(kName, 488, "Zuvo_Calib_CheckParams:input params null!\n"));
    EXPECT_EQ(capture.stop(), (std::vector<LogRecord>{message, message}));
    EXPECT_EQ(b.resultBytes(), before);
    EXPECT_TRUE(b.callerOemUntouched());
}

TEST(GenerationRefusal, PackingFailuresReturnMinusOne)
{
    // Both packing failures end in this one message, so the log's last line does not tell which
    // buffer was at fault.
    const LogRecord packError =
        zuvoRecord(6, prefixed(kName, 663, "Zuvo_Calib_CheckParams:Pack Camera Params Error!\n"));
    {
        SCOPED_TRACE("caller's offset buffer one byte short");
        Bench b;
        b.setKind(3);
        // 4219 against the 4220 needed, the nearest size that has to be refused.
        b.output.uiDualOffsetBufSize = kOtpSize - 1;
        LogCapture capture;
        EXPECT_EQ(b.run(), -1);
        const auto &records = capture.stop();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back(), packError);
        // The bytes are compared directly, because callerOtpUntouched() would also demand the size
        // field that this block has changed.
        EXPECT_EQ(b.callerOtp, std::vector<unsigned char>(kOtpSize, kCallerOtpFill));
        EXPECT_TRUE(b.callerOemUntouched());
        EXPECT_EQ(b.record(0).ucStatus, 0); // the camera check passed all the same
    }
    {
        SCOPED_TRACE("no caller's CEC buffer");
        // The first block's braces have already destroyed its fixture; two alive at once would
        // both want the dump folder's lock.
        Bench b;
        b.setKind(3);
        b.output.pCecBuffer = nullptr;
        LogCapture capture;
        EXPECT_EQ(b.run(), -1);
        const auto &records = capture.stop();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back(), packError);
        // The offset image is packed first and is not undone, so a return of -1 can leave the
        // caller with a complete offset buffer and no OEM data.
        b.expectOffsetImage(); // written before the OEM part failed
    }
}

// --- Messages --------------------------------------------------------------------------------

// The generation's own records, told apart by their prefix name.
std::vector<LogRecord> own(const std::vector<LogRecord> &records)
{
    const std::string mark = prefixed(kName, 0, "").substr(0, 27);
    std::vector<LogRecord> out;
    for (const LogRecord &r : records)
        if (r.message.compare(0, mark.size(), mark) == 0)
            out.push_back(r);
    return out;
}

// The line number is part of the expected text, so a message with the right words under another
// number fails.
LogRecord G(int priority, int line, const std::string &text)
{
    return zuvoRecord(priority, prefixed(kName, line, text));
}

// Builds the 68 value messages of the full path in order: 8 + 6 + 24 + 12 + 18. Record 0 is enough
// as a source, because the result's lines are logged after the copy and show the same numbers.
std::vector<LogRecord> fullPathValues(const Zuvo_Calib_OutputParams &r)
{
    std::vector<LogRecord> out;
    const float intrinsics[8] = {r.stIntrinsicParamDC[0].fFx, r.stIntrinsicParamDC[0].fFy, r.stIntrinsicParamDC[0].fCx,
                                 r.stIntrinsicParamDC[0].fCy, r.stIntrinsicParamDC[1].fFx, r.stIntrinsicParamDC[1].fFy,
                                 r.stIntrinsicParamDC[1].fCx, r.stIntrinsicParamDC[1].fCy};
    for (int i = 0; i < 8; ++i)
        out.push_back(G(4, 609, "paramOutPut_stIntrinsicParamDC[" + std::to_string(i) + "]: " +
                                    formatted("%f", intrinsics[i]) + " \n"));
    // The log lists the rotation first and the translation second, so indices 3 to 5 are the
    // shift.
    const float extrinsics[6] = {r.stExtrinsicParamDC.fRotation[0],    r.stExtrinsicParamDC.fRotation[1],
                                 r.stExtrinsicParamDC.fRotation[2],    r.stExtrinsicParamDC.fTranslation[0],
                                 r.stExtrinsicParamDC.fTranslation[1], r.stExtrinsicParamDC.fTranslation[2]};
    for (int i = 0; i < 6; ++i)
        out.push_back(G(4, 612, "paramOutPut_stExtrinsicParamDC[" + std::to_string(i) + "]: " +
                                    formatted("%f", extrinsics[i]) + " \n"));
    for (int i = 0; i < 6; ++i) {
        const std::string index = "[" + std::to_string(i) + "]: ";
        const Zuvo_Calib_CyclicCoefficient &e = r.cyclicCoefficient[i];
        out.push_back(G(4, 615, "pDepthCalib_cyclicCoefficient" + index + formatted("%f", e.fCoeff[0]) + " \n"));
        // The count is an integer but is logged as a floating value, hence the cast: 24 appears as
        // 24.000000.
        out.push_back(
            G(4, 616,
              "pDepthCalib_cyclicCoefficient" + index + formatted("%f", static_cast<double>(e.iCoeffNum)) + " \n"));
        out.push_back(G(4, 618, "paramOutPut_cyclicCoefficient" + index + formatted("%f", e.fCoeff[0]) + " \n"));
        out.push_back(
            G(4, 619,
              "paramOutPut_cyclicCoefficient" + index + formatted("%f", static_cast<double>(e.iCoeffNum)) + " \n"));
    }
    for (int i = 0; i < 6; ++i) {
        const std::string index = "[" + std::to_string(i) + "]: ";
        // Six of the 196 offsets are logged, 1.0 to 3.5 with this fixture. The result's line comes
        // before the handle's here, the reverse of the cyclic lines.
        out.push_back(G(4, 623, "paramOutPut_OffsetParams" + index + formatted("%f", r.OffsetParams[i]) + " \n"));
        out.push_back(G(4, 624, "pDepthCalib_OffsetParams" + index + formatted("%f", r.OffsetParams[i]) + " \n"));
    }
    for (int i = 0; i < 6; ++i) {
        const Zuvo_Calib_CrossTalk &c = r.cross_talk[i];
        const std::string n = std::to_string(i);
        out.push_back(G(4, 627, "paramOutPut_cross_talk_leftavg[" + n + "]: " + formatted("%f", c.leftavg) + " \n"));
        // This line has no space before its newline, unlike its neighbours; the comparison is
        // exact, so the difference matters.
        out.push_back(G(4, 628, "paramOutPut_cross_talk_flag[" + n + "]: " + std::to_string(c.flag) + "\n"));
        out.push_back(G(4, 629, "paramOutPut_cross_talk[" + n + "]_RDI: " + formatted("%f", c.difference) + " \n"));
    }
    return out;
}

TEST(GenerationLog, FullPathMessagesByEnding)
{
    struct Case {
        const char *name;
        int kind;
        bool breakCamera;
        bool shortOffset;
        // The messages after the common values, where the cases differ.
        std::vector<LogRecord> tail;
    };
    const LogRecord cameraError = G(6, 635, "Zuvo_Calib_CheckParams:Check Camera Params Error!\n");
    // Expected after a failed camera check as well, since that failure stops neither the packing
    // nor the return of 0.
    const LogRecord success = G(4, 680, "Zuvo_Calib_CheckParams:SUCCESS\n");
    const std::vector<Case> cases = {
        {"offset", 3, false, false, {success}},
        {"offset_camera_failed", 3, true, false, {cameraError, success}},
        {"precec_camera_failed", 0, true, false, {cameraError, success}},
        {"camera", 1, false, false,
         {G(6, 648, "Zuvo_Calib_CheckParams:pDepthCalib->pSetting->m_zuvo_offset_calib == 1\n")}},
        {"pack_failed", 9, false, true, {G(6, 663, "Zuvo_Calib_CheckParams:Pack Camera Params Error!\n")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.setKind(c.kind);
        if (c.breakCamera)
            b.breakShift();
        if (c.shortOffset)
            b.output.uiDualOffsetBufSize = 1;
        LogCapture capture;
        b.run();
        // The opening message carries the kind, followed by the value lines and then the tail. The
        // whole list is compared, so an extra, missing or reordered message fails.
        std::vector<LogRecord> expected = {G(4, 495, "Zuvo_Calib_GenerateOTPBuffer: " + std::to_string(c.kind))};
        for (const LogRecord &r : fullPathValues(b.record(0)))
            expected.push_back(r);
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(own(capture.stop()), expected);
    }
}

TEST(GenerationLog, CyclicLinesShowTheResultsOwnEntries)
{
    // The result's pair is logged after the copy, so it shows record 0's values too; a
    // distinct first coefficient and count per entry tell the entries apart.
    Bench b;
    b.setKind(0);
    b.record(0).cyclicCoefficient[4].fCoeff[0] = 2.5f;
    b.record(0).cyclicCoefficient[4].iCoeffNum = 7;
    LogCapture capture;
    b.run();
    const auto records = own(capture.stop());
    // Index of entry 4's first line: 1 opening line, 8 intrinsics, 6 extrinsics and 4 lines for
    // each of entries 0 to 3, which makes 31.
    const size_t first = 1 + 8 + 6 + 4 * 4;
    // Indices up to first + 3 are read below, so the test has to stop here if the log is shorter.
    ASSERT_GE(records.size(), first + 4);
    EXPECT_EQ(records[first], G(4, 615, "pDepthCalib_cyclicCoefficient[4]: 2.500000 \n"));
    EXPECT_EQ(records[first + 1], G(4, 616, "pDepthCalib_cyclicCoefficient[4]: 7.000000 \n"));
    EXPECT_EQ(records[first + 2], G(4, 618, "paramOutPut_cyclicCoefficient[4]: 2.500000 \n"));
    EXPECT_EQ(records[first + 3], G(4, 619, "paramOutPut_cyclicCoefficient[4]: 7.000000 \n"));
}

TEST(GenerationLog, CrossTalkLinesShowTheResultBeforeTheCall)
{
    for (bool pass : {true, false}) {
        SCOPED_TRACE(pass ? "pass" : "fail");
        Bench b;
        b.setKind(2);
        if (!pass)
            b.record(0).cross_talk[0].difference = 0.5f;
        // Values the record does not hold, so the log shows whether it was written before or after
        // the cross-talk copy. They are exact in binary, so the float and the double used below
        // print alike.
        for (int i = 0; i < 6; ++i) {
            b.result->cross_talk[i].leftavg = 1.25f + i;
            b.result->cross_talk[i].difference = -2.5f - i;
        }
        LogCapture capture;
        // 15 is the code for a difference over its limit: 0.5 against 0.3.
        EXPECT_EQ(b.run(), pass ? 0 : 15);
        std::vector<LogRecord> expected = {G(4, 495, "Zuvo_Calib_GenerateOTPBuffer: 2"),
                                           G(4, 499, "Zuvo_Calib_GenerateOTPBuffer: precec no write down")};
        for (int i = 0; i < 6; ++i) {
            const std::string n = std::to_string(i);
            expected.push_back(
                G(4, 508, "paramOutPut_cec_cross_talk_output_leavg[" + n + "]: " + formatted("%f", 1.25 + i) + " \n"));
            expected.push_back(
                G(4, 509, "paramOutPut_cec_cross_talk_output_rdi[" + n + "]: " + formatted("%f", -2.5 - i) + " \n"));
        }
        if (pass) {
            expected.push_back(G(4, 523, "ZUVO_CALIB_CROSSTALK_CHECK Successed!"));
            expected.push_back(G(4, 529, "uiCalibType == ZUVO_CALIB_CROSSTALK_CHECK"));
        } else {
            expected.push_back(G(4, 516, "ZUVO_CALIB_CROSSTALK_CHECK Error"));
        }
        EXPECT_EQ(own(capture.stop()), expected);
        // Holds for a pass and for a failure: the lines above showed the old values, yet the
        // result now has the record's, so the copy comes after the logging.
        EXPECT_EQ(b.result->cross_talk[0].difference, b.record(0).cross_talk[0].difference);
    }
}

TEST(GenerationLog, DepthPassMessages)
{
    for (int kind : {4, 5, 6, 7}) {
        SCOPED_TRACE(kind);
        Bench b;
        b.setKind(kind);
        LogCapture capture;
        EXPECT_EQ(b.run(), 0);
        // Exactly two messages of its own, with no value lines. The filter in own() drops whatever
        // the depth check logs under another name.
        EXPECT_EQ(own(capture.stop()),
                  (std::vector<LogRecord>{G(4, 495, "Zuvo_Calib_GenerateOTPBuffer: " + std::to_string(kind)),
                                          G(4, 564, "uiCalibType == ZUVO_CALIB_DEPTH_CHECK")}));
    }
}

} // namespace
