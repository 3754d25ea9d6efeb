// Repair of stored calibration data: outcomes and what each leaves, the fallback to the offset
// image, the coefficient range test, the offset test and the FPN acceptance rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "handle_builder.h"
#include "log_capture.h"
#include "zuvo_calib.h"
#include "zuvo_settings.h"

using zuvo::test::formatted;
using zuvo::test::LogCapture;
using zuvo::test::LogRecord;
using zuvo::test::OwnedHandle;
using zuvo::test::prefixed;
using zuvo::test::zuvoRecord;

namespace {

// Positions in the stored images, from their layouts: the OEM buffer's CEC section starts at
// 307201 with its coefficients 16 bytes in; the offset image's offset section starts at 380
// (values 4 bytes in) and its CEC section at 1105 (coefficients 16 bytes in).
constexpr size_t kOemCoefficients = 307217;
// The 21 offsets occupy bytes 384 to 467, so a repair needs an image of at least 468 bytes. The
// cases with sizes 467 and 468 pin that limit from both sides.
constexpr size_t kOtpOffsets = 384;
// The 24 floats read from here end at byte 1,217, far beyond the 468 bytes that the offsets need.
// An image can therefore be long enough for the offsets and still too short to supply fallback
// coefficients.
constexpr size_t kOtpCoefficients = 1121;
constexpr size_t kOemSize = 317440;
constexpr size_t kOtpSize = 4220;
constexpr int kFrameValues = 640 * 480;

// The sentinels lie outside the values the sound images and the usual frames hold: coefficients
// there run from -0.75 to 1.4375 and offsets from 100 to 150. Both floats are exact in binary, so
// they can be compared for equality.
constexpr float kCoefficientSentinel = -3.25f;
constexpr float kOffsetSentinel = -4.5f;
constexpr uint16_t kFpnSentinel = 0xBEEF;

// The stored coefficients begin at odd byte positions, so the floats are copied bytewise instead
// of through a float pointer, which would be misaligned. Nothing checks the range: the caller must
// keep offset + 4 × count within the buffer.
void putFloats(unsigned char *buffer, size_t offset, const std::vector<float> &values)
{
    for (size_t k = 0; k < values.size(); ++k)
        std::memcpy(buffer + offset + 4 * k, &values[k], 4);
}

// Gives 0.0625, -0.0625, 0.1875 and so on, with the largest magnitude 0.25 × 23 / 4 = 1.4375 at
// index 22. No value is zero and none comes near 10, so this set triggers neither the fallback nor
// the range test, and since all values differ, a shifted or swapped copy is noticed.
std::vector<float> soundCoefficients()
{
    std::vector<float> v(24);
    for (int k = 0; k < 24; ++k)
        v[k] = (k % 2 ? -0.125f : 0.25f) * static_cast<float>(k + 1) / 4.0f;
    return v;
}

// Runs from 100 to 150 in steps of 2.5, so the values are distinct and neither zero nor 65535, the
// two values the blank test looks for.
std::vector<float> soundOffsets()
{
    std::vector<float> v(21);
    for (int k = 0; k < 21; ++k)
        v[k] = 100.0f + 2.5f * static_cast<float>(k);
    return v;
}

// 21 coefficients as the offset image carries them, then its three bytes of zero filling.
std::vector<float> otpCoefficients()
{
    // Falls from 0.5 to -0.75 and passes through exactly 0 at index 8. With the three filler zeros
    // that makes four zeros among 24, which is not enough for the set to count as blank.
    std::vector<float> v(21);
    for (int k = 0; k < 21; ++k)
        v[k] = 0.5f - 0.0625f * static_cast<float>(k);
    return v;
}

// Builds the expected text of a message logged under the name Zuvo_Calib_Process, including
// messages whose own text speaks of Zuvo_calib_repair. The line number is part of the expectation,
// so it has to match the number the library logs.
std::string P(int line, const std::string &text)
{
    return prefixed("Zuvo_Calib_Process", line, text);
}

// A repair-type handle holding sound stored images, an input record of type 5 with a frame of
// 375s, and record 0 filled with sentinels so that every restored value shows.
struct Stage {
    // The arguments are the record count, the offset image size and the OEM buffer size. Both
    // sizes are plain integers, so swapping them would still compile.
    OwnedHandle handle{1, kOtpSize, kOemSize};
    std::unique_ptr<Zuvo_Calib_InputParams> input{new Zuvo_Calib_InputParams()};
    // The constructor stores this vector's data pointer in the input record, so tests may
    // overwrite the values but must not resize the vector afterwards. The parentheses select the
    // count-and-value constructor; braces would mean a list of two elements.
    std::vector<uint16_t> frame = std::vector<uint16_t>(kFrameValues, 375);

    Stage()
    {
        putFloats(handle->stOutput.pCecBuffer, kOemCoefficients, soundCoefficients());
        putFloats(handle->stOutput.pDualOffsetBuffer, kOtpOffsets, soundOffsets());
        putFloats(handle->stOutput.pDualOffsetBuffer, kOtpCoefficients, otpCoefficients());
        input->uiCalibType = ZUVO_CALIB_REPAIR;
        input->pFpnData = frame.data();
        Zuvo_Calib_OutputParams &r = record();
        Zuvo_Calib_CyclicCoefficient &entry = r.cyclicCoefficient[0];
        // These four header fields hold recognisable values that a repair must leave alone; the
        // outcome test reads them back.
        entry.ucParam = 7;
        entry.uiParamA = 11;
        entry.uiParamB = 13;
        entry.iCoeffNum = 24;
        // The loop fills the whole array and not just the 24 restored entries, so a copy that runs
        // too far overwrites a sentinel at index 24 or later.
        for (float &c : entry.fCoeff)
            c = kCoefficientSentinel;
        for (float &o : r.OffsetParams)
            o = kOffsetSentinel;
        // The record's FPN array is longer than one frame. The element after the last frame value
        // also gets the sentinel and reveals a copy that is too long.
        for (uint16_t &v : r.usFpnData)
            v = kFpnSentinel;
    }

    Zuvo_Calib_OutputParams &record() { return handle.record(0); }
    float *coefficients() { return record().cyclicCoefficient[0].fCoeff; }
    void setOem(const std::vector<float> &values) { putFloats(handle->stOutput.pCecBuffer, kOemCoefficients, values); }
    void setOtpCoefficients(const std::vector<float> &values)
    {
        putFloats(handle->stOutput.pDualOffsetBuffer, kOtpCoefficients, values);
    }
    // Expects 21 values. A longer vector would write on past byte 467 into whatever the image
    // holds next.
    void setOffsets(const std::vector<float> &values)
    {
        putFloats(handle->stOutput.pDualOffsetBuffer, kOtpOffsets, values);
    }
    int run() { return Zuvo_Calib_Process(handle.get(), input.get()); }

    // Compares bit patterns and not float values, so -0.0 differs from 0.0 and a NaN equals
    // itself. The negative-zero and NaN cases depend on this. The expected vector must have at
    // least 24 elements.
    bool coefficientsAre(const std::vector<float> &expected)
    {
        for (int k = 0; k < 24; ++k)
            if (std::memcmp(&coefficients()[k], &expected[k], 4) != 0)
                return false;
        return true;
    }
    bool offsetsAre(const std::vector<float> &expected)
    {
        for (int k = 0; k < 21; ++k)
            if (std::memcmp(&record().OffsetParams[k], &expected[k], 4) != 0)
                return false;
        return true;
    }
    // Compares with the member frame, not with whatever pFpnData points to. A test that passes
    // another buffer has to compare with that buffer itself.
    bool fpnIsFrame() { return std::memcmp(record().usFpnData, frame.data(), kFrameValues * 2) == 0; }
    bool fpnIsSentinel()
    {
        for (int i = 0; i < kFrameValues; ++i)
            if (record().usFpnData[i] != kFpnSentinel)
                return false;
        return true;
    }
};

// The default count suits the coefficients; offset cases pass 21 explicitly.
std::vector<float> filled(float value, int count = 24)
{
    return std::vector<float>(count, value);
}

std::vector<std::string> messages(const std::vector<LogRecord> &records)
{
    std::vector<std::string> out;
    for (const LogRecord &r : records)
        out.push_back(r.message);
    return out;
}

// Counts exact matches of the whole log record, not just of its message, so a different level also
// makes a record not count.
int countOf(const std::vector<LogRecord> &records, const LogRecord &wanted)
{
    int n = 0;
    for (const LogRecord &r : records)
        n += r == wanted;
    return n;
}

// --- Every outcome and the state it leaves -------------------------------------------------

enum class Left { Sentinel, Restored, OemValues, Zeros };

// Each row describes one call: how to spoil a sound stage, the return code, and how far the repair
// got. An empty prepare leaves the stage sound.
struct OutcomeCase {
    const char *name;
    std::function<void(Stage &)> prepare;
    bool nullHandle;
    bool nullInput;
    int expected;
    // True when the call got as far as writing 640 × 480 into the input record. That happens
    // before the type is examined, so even an unsupported type leaves the size set, while a null
    // argument does not.
    bool sizeSet;
    // Stays 3 when the repair stops over a wrong type or missing data and becomes 8 once the
    // stored values are being restored. An 8 therefore does not mean success: the rejected
    // coefficient, offset and frame cases end with it too.
    int kindAfter;
    Left coefficients;
    Left offsets;
    bool fpnRestored;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name; without it a
// failure would show the raw bytes of the parameter.
void PrintTo(const OutcomeCase &c, std::ostream *os)
{
    *os << c.name;
}

class RepairOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(RepairOutcome, ReturnsItsCodeAndLeavesItsState)
{
    const OutcomeCase &c = GetParam();
    Stage s;
    // Starts from 3, which differs both from the value 1 that a fresh handle carries and from the
    // 8 that a repair writes, so an unchanged setting and a written one can be told apart.
    s.handle.settings().m_zuvo_offset_calib = ZUVO_CALIB_OFFSET;
    s.input->uiImageWidth = 1;
    s.input->uiImageHeight = 2;
    if (c.prepare)
        c.prepare(s);
    // The snapshots are taken after the case has made its changes, and they cover the allocated
    // sizes instead of the size fields, which a case may have reduced. Both buffer pointers are
    // read here, so cases with null buffers need a test of their own.
    const std::vector<unsigned char> otpBefore(s.handle->stOutput.pDualOffsetBuffer,
                                               s.handle->stOutput.pDualOffsetBuffer + kOtpSize);
    const std::vector<unsigned char> oemBefore(s.handle->stOutput.pCecBuffer, s.handle->stOutput.pCecBuffer + kOemSize);
    // Taken from the buffer as the case left it, because a coefficient set that fails the range
    // test still remains in the record.
    std::vector<float> oemValues(24);
    std::memcpy(oemValues.data(), s.handle->stOutput.pCecBuffer + kOemCoefficients, 96);

    // Even when null is passed the stage itself stays alive, so the checks below can still show
    // that nothing in it was touched.
    const int code = Zuvo_Calib_Process(c.nullHandle ? nullptr : s.handle.get(), c.nullInput ? nullptr : s.input.get());

    EXPECT_EQ(code, c.expected);
    EXPECT_EQ(s.input->uiImageWidth, c.sizeSet ? 640u : 1u);
    EXPECT_EQ(s.input->uiImageHeight, c.sizeSet ? 480u : 2u);
    EXPECT_EQ(s.handle.settings().m_zuvo_offset_calib, c.kindAfter);
    // Maps the enumerator to the values the record must hold. The Sentinel case breaks out to the
    // final return. OemValues ignores the count and yields 24 coefficients, so it fits only the
    // coefficient column.
    const auto expectedValues = [&](Left left, const std::vector<float> &restored, float sentinel, int count) {
        switch (left) {
        case Left::Restored: return restored;
        case Left::OemValues: return oemValues;
        case Left::Zeros: return filled(0.0f, count); // the rejected values
        case Left::Sentinel: break;
        }
        return filled(sentinel, count);
    };
    EXPECT_TRUE(s.coefficientsAre(expectedValues(c.coefficients, soundCoefficients(), kCoefficientSentinel, 24)));
    EXPECT_TRUE(s.offsetsAre(expectedValues(c.offsets, soundOffsets(), kOffsetSentinel, 21)));
    EXPECT_TRUE(c.fpnRestored ? s.fpnIsFrame() : s.fpnIsSentinel());
    // Nothing else of record 0 moves, and the stored images are only read.
    const Zuvo_Calib_CyclicCoefficient &entry = s.record().cyclicCoefficient[0];
    EXPECT_EQ(entry.ucParam, 7);
    EXPECT_EQ(entry.uiParamA, 11u);
    EXPECT_EQ(entry.uiParamB, 13u);
    EXPECT_EQ(entry.iCoeffNum, 24);
    for (int k = 24; k < 34; ++k)
        EXPECT_EQ(entry.fCoeff[k], kCoefficientSentinel);
    // Entries beyond the 21 restored offsets must still hold the sentinel, which catches a copy
    // that takes more than the stored set.
    for (int k = 21; k < 196; ++k)
        EXPECT_EQ(s.record().OffsetParams[k], kOffsetSentinel);
    EXPECT_EQ(s.record().usFpnData[kFrameValues], kFpnSentinel);
    // The status byte keeps the 0xFF that a new handle starts with, even after a successful
    // repair; the outcome is told by the return code.
    EXPECT_EQ(s.record().ucStatus, 0xFF);
    EXPECT_EQ(0, std::memcmp(otpBefore.data(), s.handle->stOutput.pDualOffsetBuffer, kOtpSize));
    EXPECT_EQ(0, std::memcmp(oemBefore.data(), s.handle->stOutput.pCecBuffer, kOemSize));
}

// The rows follow the path of a call, and each spoils one thing. The positional values after
// prepare are: null handle, null input, return code, size set, setting afterwards, coefficients,
// offsets, frame restored. The short sizes are one byte under the end of the data: 307,217 + 96 =
// 307,313 for the OEM coefficients and 384 + 84 = 468 for the offsets.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RepairOutcome,
    ::testing::Values(
        OutcomeCase{"null_handle", nullptr, true, false, -1, false, 3, Left::Sentinel, Left::Sentinel, false},
        OutcomeCase{"null_input", nullptr, false, true, -1, false, 3, Left::Sentinel, Left::Sentinel, false},
        OutcomeCase{"type_offset", [](Stage &s) { s.input->uiCalibType = ZUVO_CALIB_OFFSET; }, false, false, -1, true,
                    3, Left::Sentinel, Left::Sentinel, false},
        OutcomeCase{"type_repaired", [](Stage &s) { s.input->uiCalibType = ZUVO_CALIB_REPAIRED; }, false, false, -1,
                    true, 3, Left::Sentinel, Left::Sentinel, false},
        OutcomeCase{"cec_size_zero", [](Stage &s) { s.handle->stOutput.uiCecBufSize = 0; }, false, false, 8, true, 3,
                    Left::Sentinel, Left::Sentinel, false},
        OutcomeCase{"cec_one_byte_short", [](Stage &s) { s.handle->stOutput.uiCecBufSize = 307312; }, false, false, 8,
                    true, 3, Left::Sentinel, Left::Sentinel, false},
        OutcomeCase{"otp_size_zero", [](Stage &s) { s.handle->stOutput.uiDualOffsetBufSize = 0; }, false, false, 9,
                    true, 3, Left::Sentinel, Left::Sentinel, false},
        OutcomeCase{"otp_one_byte_short", [](Stage &s) { s.handle->stOutput.uiDualOffsetBufSize = 467; }, false, false,
                    9, true, 3, Left::Sentinel, Left::Sentinel, false},
        OutcomeCase{"no_frame", [](Stage &s) { s.input->pFpnData = nullptr; }, false, false, 1014, true, 3,
                    Left::Sentinel, Left::Sentinel, false},
        OutcomeCase{"coefficient_over_limit",
                    [](Stage &s) {
                        // One magnitude above 10 is enough for code 32. All 24 values, the bad one
                        // included, stay in the record, and the offsets are not reached.
                        std::vector<float> v = soundCoefficients();
                        v[5] = -10.5f;
                        s.setOem(v);
                    },
                    false, false, 32, true, 8, Left::OemValues, Left::Sentinel, false},
        OutcomeCase{"offsets_all_zero", [](Stage &s) { s.setOffsets(filled(0.0f, 21)); }, false, false, 10, true, 8,
                    Left::Restored, Left::Zeros, false},
        OutcomeCase{"frame_rejected", [](Stage &s) { std::fill(s.frame.begin(), s.frame.end(), 500); }, false, false,
                    11, true, 8, Left::Restored, Left::Restored, false},
        OutcomeCase{"repaired", nullptr, false, false, 2, true, 8, Left::Restored, Left::Restored, true}),
    [](const ::testing::TestParamInfo<OutcomeCase> &info) { return info.param.name; });

// Null buffer pointers: the handle's own pointers are put back before the builder frees them.
TEST(RepairOutcome, NullStoredBuffersAreMissingData)
{
    {
        Stage s;
        unsigned char *cec = s.handle->stOutput.pCecBuffer;
        // The size field stays as it was, so this shows that the pointer is tested in its own
        // right and not only the size.
        s.handle->stOutput.pCecBuffer = nullptr;
        EXPECT_EQ(s.run(), ZUVO_CALIB_ERR_NO_CEC_DATA);
        s.handle->stOutput.pCecBuffer = cec;
        EXPECT_EQ(s.handle.settings().m_zuvo_offset_calib, ZUVO_CALIB_CAMERA);
    }
    {
        Stage s;
        unsigned char *otp = s.handle->stOutput.pDualOffsetBuffer;
        s.handle->stOutput.pDualOffsetBuffer = nullptr;
        EXPECT_EQ(s.run(), ZUVO_CALIB_ERR_NO_OTP_DATA);
        s.handle->stOutput.pDualOffsetBuffer = otp;
        EXPECT_EQ(s.handle.settings().m_zuvo_offset_calib, ZUVO_CALIB_CAMERA);
    }
}

// A handle without settings or records cannot come from creation; it is refused like a null one.
TEST(RepairOutcome, HandleWithoutSettingsOrRecordsIsRefused)
{
    Stage s;
    s.input->uiImageWidth = 1;
    // Both pointers are saved so that each can be put back after its call. The second call then
    // fails because of the records alone, and the handle is whole again when it is destroyed.
    Settings *settings = s.handle->pSetting;
    Zuvo_Calib_OutputParams *records = s.handle->pstOutputParams;
    LogCapture capture;
    s.handle->pSetting = nullptr;
    EXPECT_EQ(s.run(), -1);
    s.handle->pSetting = settings;
    s.handle->pstOutputParams = nullptr;
    EXPECT_EQ(s.run(), -1);
    s.handle->pstOutputParams = records;
    const LogRecord message = zuvoRecord(6, P(714, "Zuvo_Calib_Process:input ptr nullt!\n"));
    EXPECT_EQ(capture.stop(), (std::vector<LogRecord>{message, message}));
    // The width is untouched, so the refusal comes before the image size is written, as it does
    // for a null handle.
    EXPECT_EQ(s.input->uiImageWidth, 1u);
    EXPECT_EQ(s.handle.settings().m_zuvo_offset_calib, ZUVO_CALIB_CAMERA);
    EXPECT_TRUE(s.fpnIsSentinel());
}

// --- Messages ------------------------------------------------------------------------------

TEST(RepairLog, SuccessfulRepairLogsEveryStepInOrder)
{
    Stage s;
    // Alternating 370 and 380: mean 375, population deviation 5; odd sample indices give 380.
    for (int i = 0; i < kFrameValues; ++i)
        s.frame[i] = i % 2 ? 380 : 370;
    LogCapture capture;
    EXPECT_EQ(s.run(), ZUVO_CALIB_REPAIR_DONE);
    const auto &records = capture.stop();

    // The complete sequence is compared, so an extra, missing or reordered message fails: 4
    // opening lines, 24 coefficients, 21 offsets, 2 counts and the statistics line make 52
    // records.
    std::vector<LogRecord> expected = {
        zuvoRecord(4, P(719, "Zuvo_Calib_Process:input ptr is OK!")),
        zuvoRecord(4, P(743, "Zuvo_calib_repair: input ptr is OK!")),
        zuvoRecord(4, P(750, "Zuvo_calib_repair:ZUVO_CALIB_REPAIR begin.......!\n")),
        zuvoRecord(4, P(758, "Zuvo_calib_repair:otp data is not null.......!\n")),
    };
    const std::vector<float> c = soundCoefficients();
    for (int k = 0; k < 24; ++k)
        expected.push_back(zuvoRecord(
            4, P(793, "Zuvo_calib_repair:cecData[" + std::to_string(k) + "] = " + formatted("%f", c[k]) + "!\n")));
    const std::vector<float> o = soundOffsets();
    for (int k = 0; k < 21; ++k)
        expected.push_back(zuvoRecord(
            4, P(876, "Zuvo_calib_repair:offsetData[" + std::to_string(k) + "] = " + formatted("%f", o[k]) + "!\n")));
    expected.push_back(zuvoRecord(4, prefixed("ZuvoCalculateFpnParams", 494, "CalculateFpnParams: count_erro = 0!\n")));
    expected.push_back(
        zuvoRecord(4, prefixed("ZuvoCalculateFpnParams", 495, "CalculateFpnParams: count_255= 307200!\n")));
    // The nine figures are the samples at five fixed indices, then minimum, maximum, mean and
    // deviation. Index 0 is even and gives 370; the other four sample indices are odd and give
    // 380.
    expected.push_back(zuvoRecord(4, P(900, "Zuvo_calib_repair FPN_param: 370.000000 380.000000 380.000000 380.000000 "
                                            "380.000000 370.000000 380.000000 375.000000 5.000000\n")));
    EXPECT_EQ(records, expected);
}

TEST(RepairLog, EarlyExitsLogTheirMessage)
{
    struct Case {
        const char *name;
        std::function<void(Stage &)> prepare;
        std::vector<LogRecord> expected;
    };
    // Each list shows how far the call got. A missing offset image is noticed only after the CEC
    // data was accepted, and a missing frame only after both images were. Of these exits, only the
    // unsupported type also logs its return value.
    const std::vector<Case> cases = {
        {"type",
         [](Stage &s) { s.input->uiCalibType = 3; },
         {zuvoRecord(4, P(719, "Zuvo_Calib_Process:input ptr is OK!")),
          zuvoRecord(4, P(945, "Zuvo_Calib_Process:Zuvo offset Calib do nothing!\n")),
          zuvoRecord(4, P(948, "Zuvo_Calib_Process:return = -1!\n"))}},
        {"cec",
         [](Stage &s) { s.handle->stOutput.uiCecBufSize = 0; },
         {zuvoRecord(4, P(719, "Zuvo_Calib_Process:input ptr is OK!")),
          zuvoRecord(4, P(743, "Zuvo_calib_repair: input ptr is OK!")),
          zuvoRecord(4, P(753, "Zuvo_calib_repair:CEC data is NULL .......!\n"))}},
        {"otp",
         [](Stage &s) { s.handle->stOutput.uiDualOffsetBufSize = 0; },
         {zuvoRecord(4, P(719, "Zuvo_Calib_Process:input ptr is OK!")),
          zuvoRecord(4, P(743, "Zuvo_calib_repair: input ptr is OK!")),
          zuvoRecord(4, P(750, "Zuvo_calib_repair:ZUVO_CALIB_REPAIR begin.......!\n")),
          zuvoRecord(4, P(761, "Zuvo_calib_repair:otp data is NULL .......!\n"))}},
        {"fpn",
         [](Stage &s) { s.input->pFpnData = nullptr; },
         {zuvoRecord(4, P(719, "Zuvo_Calib_Process:input ptr is OK!")),
          zuvoRecord(4, P(743, "Zuvo_calib_repair: input ptr is OK!")),
          zuvoRecord(4, P(750, "Zuvo_calib_repair:ZUVO_CALIB_REPAIR begin.......!\n")),
          zuvoRecord(4, P(758, "Zuvo_calib_repair:otp data is not null.......!\n")),
          zuvoRecord(4, P(766, "Zuvo_calib_repair:FPN data is NULL .......!\n"))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new stage for each case keeps one case's changes out of the next, and it is built
        // before the capture starts so that only messages from the call are compared.
        Stage s;
        c.prepare(s);
        LogCapture capture;
        s.run();
        EXPECT_EQ(capture.stop(), c.expected);
    }
    Stage s;
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_Process(nullptr, s.input.get()), -1);
    EXPECT_EQ(Zuvo_Calib_Process(s.handle.get(), nullptr), -1);
    const LogRecord nullMessage = zuvoRecord(6, P(714, "Zuvo_Calib_Process:input ptr nullt!\n"));
    EXPECT_EQ(capture.stop(), (std::vector<LogRecord>{nullMessage, nullMessage}));
}

// --- CEC coefficients: the fallback and the range test --------------------------------------

const LogRecord kFallback =
    zuvoRecord(4, P(803, "Zuvo_calib_repair: cec_data from oembuffer is 0,now check otp !\n"));
// Follows the fallback note when the coefficients are still all blank after the offset image was
// consulted.
const LogRecord kIllegal = zuvoRecord(4, P(819, "Zuvo_calib_repair: cec_data form oembuffer is illegal .......!\n"));
// Logged once for each coefficient whose magnitude exceeds 10, so two such values give two
// messages.
const LogRecord kOver = zuvoRecord(4, P(827, "Zuvo_calib_repair: cec_data over than Thresold .......!\n"));
// Logged once for the whole set, and only when all 24 magnitudes are at or below the floor.
const LogRecord kUnder = zuvoRecord(4, P(838, "Zuvo_calib_repair: cec_data lower than Thresold .......!\n"));

TEST(RepairFallback, EmptyOemCoefficientsComeFromTheOffsetImage)
{
    // Negative zero compares equal to zero and so counts as blank as well, but it is echoed with
    // its sign, which is why the expected log text is formatted from the blank value itself.
    for (float blank : {0.0f, -0.0f}) {
        SCOPED_TRACE(blank);
        Stage s;
        s.setOem(filled(blank));
        LogCapture capture;
        EXPECT_EQ(s.run(), ZUVO_CALIB_REPAIR_DONE);
        const auto &records = capture.stop();

        std::vector<float> expected = otpCoefficients();
        expected.resize(24, 0.0f); // the offset image's zero filling
        EXPECT_TRUE(s.coefficientsAre(expected));
        // The 24 OEM zeros are echoed, then the fallback note, then straight to the offsets.
        const auto m = messages(records);
        // Four opening messages, 24 echoed values, the fallback note and the first offset are
        // indexed below, so a shorter log must stop the test here.
        ASSERT_GE(m.size(), 4u + 24u + 2u);
        for (int k = 0; k < 24; ++k)
            EXPECT_EQ(m[4 + k], P(793, "Zuvo_calib_repair:cecData[" + std::to_string(k) + "] = " +
                                           formatted("%f", double(blank)) + "!\n"));
        // Index 28 follows the 4 opening and 24 echoed messages. Index 29 is already the first
        // offset, so the values taken from the offset image are not echoed.
        EXPECT_EQ(records[28], kFallback);
        EXPECT_EQ(m[29], P(876, "Zuvo_calib_repair:offsetData[0] = " + formatted("%f", soundOffsets()[0]) + "!\n"));
    }
}

TEST(RepairFallback, ErasedOemCoefficientsAlsoFallBack)
{
    Stage s;
    // 24 values of 65535 count as blank before the range test sees them; otherwise each of them
    // would be over 10 and the repair would end with code 32.
    s.setOem(filled(65535.0f));
    EXPECT_EQ(s.run(), ZUVO_CALIB_REPAIR_DONE);
    std::vector<float> expected = otpCoefficients();
    expected.resize(24, 0.0f);
    EXPECT_TRUE(s.coefficientsAre(expected));
}

TEST(RepairFallback, BlankInBothImagesIsIllegal)
{
    struct Case {
        const char *name;
        float oem;
        float otp;
    };
    // The two images may be blank in different ways. The second check accepts either kind of
    // blank, whichever kind led to the fallback.
    for (const Case &c : {Case{"erased_then_empty", 65535.0f, 0.0f}, Case{"empty_then_erased", 0.0f, 65535.0f},
                          Case{"empty_then_empty", 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.name);
        Stage s;
        s.setOem(filled(c.oem));
        s.setOtpCoefficients(filled(c.otp));
        LogCapture capture;
        EXPECT_EQ(s.run(), ZUVO_CALIB_ERR_CEC_DATA);
        const auto &records = capture.stop();
        ASSERT_EQ(records.size(), 4u + 24u + 2u);
        EXPECT_EQ(records[28], kFallback);
        EXPECT_EQ(records[29], kIllegal);
        EXPECT_TRUE(s.coefficientsAre(filled(c.otp))); // the values last read
        // The setting is already 8 although the repair failed, while the offsets below still hold
        // their sentinels because that step was not reached.
        EXPECT_EQ(s.handle.settings().m_zuvo_offset_calib, ZUVO_CALIB_REPAIRED);
        EXPECT_TRUE(s.offsetsAre(filled(kOffsetSentinel, 21)));
    }
}

TEST(RepairFallback, MixedBlankValuesDoNotFallBack)
{
    // Twelve zeros and twelve erased values: neither count reaches 24, and each 65535 is over 10.
    Stage s;
    std::vector<float> v(24);
    for (int k = 0; k < 24; ++k)
        v[k] = k % 2 ? 65535.0f : 0.0f;
    s.setOem(v);
    LogCapture capture;
    EXPECT_EQ(s.run(), ZUVO_CALIB_ERR_CEC_DATA);
    const auto &records = capture.stop();
    EXPECT_EQ(countOf(records, kFallback), 0);
    EXPECT_EQ(countOf(records, kOver), 12);
    EXPECT_EQ(countOf(records, kUnder), 0);
    // The value at index 23 is odd-numbered and therefore 65535, so the message for it ends the
    // log: the repair stops after the range test without going on to the offsets.
    EXPECT_EQ(records.back(), kOver);
    EXPECT_TRUE(s.coefficientsAre(v));
}

TEST(RepairFallback, ShortOffsetImageOffersNoFallback)
{
    // 1,216 bytes end one byte before the last fallback coefficient.
    Stage s;
    s.setOem(filled(0.0f));
    // The fallback floats end at 1,121 + 96 = 1,217. Only the size field changes, not the
    // allocation. At 1,216 the fallback note is still logged but nothing is taken from the image,
    // so the record keeps the OEM zeros.
    s.handle->stOutput.uiDualOffsetBufSize = 1216;
    LogCapture capture;
    EXPECT_EQ(s.run(), ZUVO_CALIB_ERR_CEC_DATA);
    const auto &records = capture.stop();
    ASSERT_EQ(records.size(), 4u + 24u + 2u);
    EXPECT_EQ(records[28], kFallback);
    EXPECT_EQ(records[29], kIllegal);
    EXPECT_TRUE(s.coefficientsAre(filled(0.0f)));

    Stage reaching;
    reaching.setOem(filled(0.0f));
    // One byte more completes the last coefficient, and the same blank OEM data now leads to a
    // successful repair.
    reaching.handle->stOutput.uiDualOffsetBufSize = 1217;
    EXPECT_EQ(reaching.run(), ZUVO_CALIB_REPAIR_DONE);
}

TEST(RepairFallback, OffsetImageOfOffsetsOnlyServesWhenNoFallbackIsNeeded)
{
    Stage s;
    // This ends exactly after the last offset. The missing fallback area does no harm, because the
    // OEM coefficients are sound and the offset image is not asked for any.
    s.handle->stOutput.uiDualOffsetBufSize = 468;
    EXPECT_EQ(s.run(), ZUVO_CALIB_REPAIR_DONE);
    EXPECT_TRUE(s.offsetsAre(soundOffsets()));
}

struct RangeCase {
    const char *name;
    std::vector<float> coefficients;
    int expected;
    int overMessages;
    int underMessages;
};

void PrintTo(const RangeCase &c, std::ostream *os)
{
    *os << c.name;
}

// Takes the vector by value and returns the changed copy, so calls can be nested to replace
// several elements without affecting the base. The index must lie within the vector.
std::vector<float> withOne(std::vector<float> base, int index, float value)
{
    base[index] = value;
    return base;
}

class RepairRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RepairRange, MagnitudeBoundsDecide)
{
    const RangeCase &c = GetParam();
    Stage s;
    s.setOem(c.coefficients);
    LogCapture capture;
    EXPECT_EQ(s.run(), c.expected);
    const auto &records = capture.stop();
    EXPECT_EQ(countOf(records, kOver), c.overMessages);
    EXPECT_EQ(countOf(records, kUnder), c.underMessages);
    EXPECT_EQ(countOf(records, kFallback), 0);
    // The coefficients are in the record whether or not they pass, since the test runs on values
    // already stored there.
    EXPECT_TRUE(s.coefficientsAre(c.coefficients));
    if (c.expected == ZUVO_CALIB_ERR_CEC_DATA) {
        EXPECT_TRUE(s.offsetsAre(filled(kOffsetSentinel, 21)));
        // No table row expects both kinds of message, so the column with the under count tells
        // which one must come last.
        EXPECT_EQ(records.back(), c.underMessages ? kUnder : kOver);
    }
}

// Comparisons with NaN are false, so such a coefficient counts neither as over 10, nor as small,
// nor as blank, and even a set made only of NaN goes through to the offsets.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The upper bound is strict: 10 passes and the next float above it fails. The lower bound concerns
// the set as a whole: 23 tiny values and one of 2e-6 pass, and 23 tiny values with a 12 are
// reported as over, not under. With 23 zeros and one 0.5 the set is neither blank nor too small.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepairRange,
    ::testing::Values(
        RangeCase{"one_below_minus_ten", withOne(soundCoefficients(), 3, -10.5f), 32, 1, 0},
        RangeCase{"two_over_ten", withOne(withOne(soundCoefficients(), 0, 11.0f), 23, -20.0f), 32, 2, 0},
        RangeCase{"exactly_ten", withOne(soundCoefficients(), 3, 10.0f), 2, 0, 0},
        RangeCase{"exactly_minus_ten", withOne(soundCoefficients(), 3, -10.0f), 2, 0, 0},
        RangeCase{"just_above_ten", withOne(soundCoefficients(), 3, std::nextafter(10.0f, 11.0f)), 32, 1, 0},
        RangeCase{"all_tiny", filled(1e-7f), 32, 0, 1},
        RangeCase{"all_tiny_negative", filled(-1e-7f), 32, 0, 1},
        RangeCase{"one_above_floor", withOne(filled(1e-7f), 9, 2e-6f), 2, 0, 0},
        RangeCase{"twenty_three_zeros_and_a_half", withOne(filled(0.0f), 12, 0.5f), 2, 0, 0},
        RangeCase{"tiny_and_one_over", withOne(filled(1e-7f), 0, 12.0f), 32, 1, 0},
        RangeCase{"nan_is_neither", withOne(soundCoefficients(), 4, kNaN), 2, 0, 0},
        RangeCase{"all_nan", filled(kNaN), 2, 0, 0}),
    [](const ::testing::TestParamInfo<RangeCase> &info) { return info.param.name; });

// The floor 1e-6: the largest float not above it counts as small, the next one does not.
TEST(RepairRangeFloor, MillionthIsTheBoundary)
{
    // The float nearest to 1e-6 is about 9.99999997e-7, already below the double 1e-6, so the loop
    // normally makes no step. It only guards the assumption, because the comparison is made in
    // double precision.
    float atFloor = 1e-6f;
    while (static_cast<double>(atFloor) > 1e-6)
        atFloor = std::nextafter(atFloor, 0.0f);
    const float above = std::nextafter(atFloor, 1.0f);
    ASSERT_GT(static_cast<double>(above), 1e-6);

    Stage small;
    // The negative sign shows that the magnitude is compared with the floor and not the signed
    // value.
    small.setOem(filled(-atFloor));
    EXPECT_EQ(small.run(), ZUVO_CALIB_ERR_CEC_DATA);

    Stage passing;
    passing.setOem(filled(above));
    EXPECT_EQ(passing.run(), ZUVO_CALIB_REPAIR_DONE);
}

// --- Offset parameters -----------------------------------------------------------------------

TEST(RepairOffsets, AllBlankOffsetsAreIllegal)
{
    const LogRecord illegal = zuvoRecord(4, P(883, "Zuvo_calib_repair: offset_data form otp is illegal .......!\n"));
    struct Case {
        const char *name;
        std::vector<float> offsets;
        int expected;
    };
    // Offsets are refused only if all 21 are zero or all 21 are 65535. Twenty zeros plus one
    // erased value therefore pass, since neither count reaches 21. The odd value sits once at the
    // last index and once at the first, so both ends of the set are looked at.
    const std::vector<Case> cases = {
        {"all_zero", filled(0.0f, 21), 10},
        {"all_negative_zero", filled(-0.0f, 21), 10},
        {"all_erased", filled(65535.0f, 21), 10},
        {"twenty_zeros_one_value", withOne(filled(0.0f, 21), 20, 1.5f), 2},
        {"twenty_zeros_one_erased", withOne(filled(0.0f, 21), 0, 65535.0f), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Stage s;
        s.setOffsets(c.offsets);
        LogCapture capture;
        EXPECT_EQ(s.run(), c.expected);
        const auto &records = capture.stop();
        EXPECT_EQ(countOf(records, illegal), c.expected == 10 ? 1 : 0);
        if (c.expected == 10) {
            EXPECT_EQ(records.back(), illegal);
        }
        // Refused offsets stay in the record just as accepted ones do, and the coefficients were
        // restored before them, so code 10 leaves both sets written.
        EXPECT_TRUE(s.offsetsAre(c.offsets));
        EXPECT_TRUE(s.coefficientsAre(soundCoefficients()));
    }
}

// --- FPN statistics and acceptance -----------------------------------------------------------

struct FrameCase {
    const char *name;
    std::function<void(std::vector<uint16_t> &)> fill;
    int expected;
    int countErro;
    int count255;
};

void PrintTo(const FrameCase &c, std::ostream *os)
{
    *os << c.name;
}

// Fills the first `count` values with `high` and the rest with low values chosen so that the sum
// is exactly 375 x 307,200.
void outliersWithMean375(std::vector<uint16_t> &frame, int count, uint16_t high)
{
    // Holding the mean at 375 lets the number of outliers alone decide. With 1,000 values of 600,
    // the other 306,200 must add up to 114,600,000: the base is 374 with 81,200 left over, so that
    // many get 375 and the rest 374. The count must stay below the frame size, or the division is
    // by zero.
    const long long total = 375LL * kFrameValues;
    const long long rest = total - static_cast<long long>(count) * high;
    const int others = kFrameValues - count;
    const long long base = rest / others;
    const long long extra = rest % others;
    for (int i = 0; i < kFrameValues; ++i)
        frame[i] = i < count ? high : static_cast<uint16_t>(base + (i - count < extra ? 1 : 0));
}

// The frame has an even number of values, so each level fills exactly 153,600 of them and the mean
// is (a + b) / 2, for example 425.5 for 425 and 426.
void halfAndHalf(std::vector<uint16_t> &frame, uint16_t a, uint16_t b)
{
    for (int i = 0; i < kFrameValues; ++i)
        frame[i] = i < kFrameValues / 2 ? a : b;
}

class RepairFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(RepairFrame, AcceptanceRule)
{
    const FrameCase &c = GetParam();
    Stage s;
    c.fill(s.frame);
    LogCapture capture;
    EXPECT_EQ(s.run(), c.expected);
    const auto &records = capture.stop();
    const auto m = messages(records);
    // The position of the statistics lines is left open here; it is enough that each appears
    // somewhere in the log. The exact order is checked by the test of a successful repair.
    EXPECT_NE(std::find(m.begin(), m.end(),
                        prefixed("ZuvoCalculateFpnParams", 494,
                                 "CalculateFpnParams: count_erro = " + std::to_string(c.countErro) + "!\n")),
              m.end());
    EXPECT_NE(std::find(m.begin(), m.end(),
                        prefixed("ZuvoCalculateFpnParams", 495,
                                 "CalculateFpnParams: count_255= " + std::to_string(c.count255) + "!\n")),
              m.end());
    const LogRecord rejected = zuvoRecord(4, P(903, "Zuvo_calib_repair: fpn_data is error.......!\n"));
    if (c.expected == ZUVO_CALIB_ERR_FPN_DATA) {
        EXPECT_EQ(records.back(), rejected);
        // A refused frame leaves the record's FPN data untouched, unlike refused coefficients and
        // offsets, which remain in the record.
        EXPECT_TRUE(s.fpnIsSentinel());
    } else {
        EXPECT_EQ(countOf(records, rejected), 0);
        EXPECT_TRUE(s.fpnIsFrame());
    }
}

// The mean may lie from 325 to 425 inclusive, so 425.5 and 324.5 are refused. At a mean of 375,
// 65,535 values above 600 are accepted and 65,536 are not. The frame of 255 and 495 logs only
// 153,600 for the second count, because 255 itself is not counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepairFrame,
    ::testing::Values(
        FrameCase{"all_375", [](auto &f) { std::fill(f.begin(), f.end(), 375); }, 2, 0, kFrameValues},
        FrameCase{"mean_exactly_425", [](auto &f) { halfAndHalf(f, 420, 430); }, 2, 0, kFrameValues},
        FrameCase{"mean_425_5", [](auto &f) { halfAndHalf(f, 425, 426); }, 11, 0, kFrameValues},
        FrameCase{"mean_exactly_325", [](auto &f) { halfAndHalf(f, 320, 330); }, 2, 0, kFrameValues},
        FrameCase{"mean_324_5", [](auto &f) { halfAndHalf(f, 324, 325); }, 11, 0, kFrameValues},
        FrameCase{"value_255_not_counted", [](auto &f) { halfAndHalf(f, 255, 495); }, 2, 0, kFrameValues / 2},
        FrameCase{"six_hundred_not_counted", [](auto &f) { outliersWithMean375(f, 1000, 600); }, 2, 0, kFrameValues},
        FrameCase{"six_hundred_one_counted", [](auto &f) { outliersWithMean375(f, 1000, 601); }, 2, 1000,
                  kFrameValues},
        FrameCase{"outliers_65535_accepted", [](auto &f) { outliersWithMean375(f, 65535, 601); }, 2, 65535,
                  kFrameValues},
        FrameCase{"outliers_65536_rejected", [](auto &f) { outliersWithMean375(f, 65536, 601); }, 11, 65536,
                  kFrameValues},
        FrameCase{"all_zero", [](auto &f) { std::fill(f.begin(), f.end(), 0); }, 11, 0, 0},
        FrameCase{"all_max", [](auto &f) { std::fill(f.begin(), f.end(), 65535); }, 11, kFrameValues, kFrameValues}),
    [](const ::testing::TestParamInfo<FrameCase> &info) { return info.param.name; });

TEST(RepairFrameStatistics, SamplesExtremesMeanAndDeviationAreLogged)
{
    // Samples at 0, 18639, 37919, 57199 and 77119; one low and one high value elsewhere.
    Stage s;
    // The four samples that differ from 375 cancel in pairs, as do 7 and 743, which lie 368 below
    // and above it. The mean stays exactly 375 while the samples, both extremes and the deviation
    // remain recognisable in the log.
    std::fill(s.frame.begin(), s.frame.end(), 375);
    s.frame[0] = 380;
    s.frame[18639] = 370;
    s.frame[37919] = 381;
    s.frame[57199] = 369;
    s.frame[77119] = 375;
    s.frame[100] = 7;
    s.frame[200] = 743;
    // Sum: 375 x 307200 + 5 - 5 + 6 - 6 + (7 - 375) + (743 - 375) = 375 x 307200.
    // Squares: 25 + 25 + 36 + 36 + 368^2 + 368^2 = 122 + 270848 = 270970.
    const double deviation = std::sqrt(270970.0 / 307200.0);
    LogCapture capture;
    EXPECT_EQ(s.run(), ZUVO_CALIB_REPAIR_DONE);
    const auto &records = capture.stop();
    ASSERT_GE(records.size(), 1u);
    // The one value above 600 is 743, and the one not above 255 is 7, which gives the counts 1 and
    // 307,199.
    EXPECT_EQ(records[records.size() - 3],
              zuvoRecord(4, prefixed("ZuvoCalculateFpnParams", 494, "CalculateFpnParams: count_erro = 1!\n")));
    EXPECT_EQ(records[records.size() - 2],
              zuvoRecord(4, prefixed("ZuvoCalculateFpnParams", 495, "CalculateFpnParams: count_255= 307199!\n")));
    EXPECT_EQ(records.back(),
              zuvoRecord(4, P(900, "Zuvo_calib_repair FPN_param: 380.000000 370.000000 381.000000 369.000000 "
                                   "375.000000 7.000000 743.000000 375.000000 " +
                                       formatted("%f", double(static_cast<float>(deviation))) + "\n")));
}

// The frame statistics written out as plain serial sums in double precision.
std::string fpnParamReference(const std::vector<uint16_t> &f)
{
    float minimum = 100000.0f;
    float maximum = -100000.0f;
    double sum = 0.0;
    for (uint16_t v : f) {
        minimum = std::min(minimum, static_cast<float>(v));
        maximum = std::max(maximum, static_cast<float>(v));
        // Adding 16-bit integers in double is exact here: even 307,200 × 65,535, about 2 × 10^10,
        // is far below 2^53. Rounding first enters with the mean and the squares.
        sum += v;
    }
    const double mean = sum / kFrameValues;
    double squares = 0.0;
    // The order of the additions matters, because each one rounds. Splitting or reordering this
    // sum could change the last bits, and near a rounding boundary also the logged float.
    for (uint16_t v : f) {
        const double d = v - mean;
        squares += d * d;
    }
    const double deviation = std::sqrt(squares / kFrameValues);
    // The mean and the deviation are rounded to float only at the very end; the squares above use
    // the mean in full double precision.
    return formatted("Zuvo_calib_repair FPN_param: %f %f %f %f %f %f %f %f %f\n", double(f[0]), double(f[18639]),
                     double(f[37919]), double(f[57199]), double(f[77119]), double(minimum), double(maximum),
                     double(static_cast<float>(mean)), double(static_cast<float>(deviation)));
}

// A hashed frame of 300..450 whose value 1000 is replaced.
std::function<void(std::vector<uint16_t> &)> hashedFrameWith(uint16_t value)
{
    return [value](std::vector<uint16_t> &f) {
        // The 64-bit index keeps the product from overflowing before it is cut to 32 bits. Index 0
        // gives 300; index 1 gives 2654435761 >> 9 = 5184444, whose remainder by 151 is 10, hence
        // 310. The frame is the same on every run.
        for (uint64_t i = 0; i < f.size(); ++i)
            f[i] = static_cast<uint16_t>(300 + (((i * 2654435761u) & 0xFFFFFFFFu) >> 9) % 151);
        f[1000] = value;
    };
}

TEST(RepairFrameStatistics, LoggedFiguresAreThoseOfTheSerialSums)
{
    struct Case {
        const char *name;
        std::function<void(std::vector<uint16_t> &)> fill;
    };
    const Case cases[] = {
        // Deviations within a few 2^-53 of a single-precision rounding boundary, one rounding
        // up and one down, where only the serial sum itself can tell.
        {"boundary_rounding_up", hashedFrameWith(3092)},
        {"boundary_rounding_down", hashedFrameWith(5914)},
        {"hashed", hashedFrameWith(77)},
        {"constant", [](auto &f) { std::fill(f.begin(), f.end(), 375); }},
        {"one_value_off_constant", [](auto &f) { std::fill(f.begin(), f.end(), 375); f[4321] = 376; }},
        {"alternating_extremes", [](auto &f) { for (size_t i = 0; i < f.size(); ++i) f[i] = i % 2 ? 65535 : 0; }},
        {"all_max", [](auto &f) { std::fill(f.begin(), f.end(), 65535); }},
        {"random_full_range", [](auto &f) {
             // A fixed seed and unsigned 32-bit arithmetic, which wraps by definition, give the
             // same frame on every platform. The upper 16 bits of the state become the value.
             uint32_t x = 12345;
             for (uint16_t &v : f) {
                 x = x * 1664525u + 1013904223u;
                 v = static_cast<uint16_t>(x >> 16);
             }
         }},
    };
    for (const Case &c : cases) {
        Stage s;
        c.fill(s.frame);
        LogCapture capture;
        // The return code is left aside because several of these frames are refused, such as the
        // one filled with 65535. The statistics line is logged before that decision, so it must
        // appear exactly once either way.
        s.run();
        const auto &records = capture.stop();
        const LogRecord expected = zuvoRecord(4, P(900, fpnParamReference(s.frame)));
        EXPECT_EQ(std::count(records.begin(), records.end(), expected), 1) << c.name;
    }
}

// --- Repeated repairs ------------------------------------------------------------------------

TEST(RepairRepeat, SecondFrameReplacesTheFirstAndStoredImagesStay)
{
    Stage s;
    EXPECT_EQ(s.run(), ZUVO_CALIB_REPAIR_DONE);
    std::vector<uint16_t> second(kFrameValues);
    // The values cycle through 360 to 390, so the mean stays close to 375 and the frame is
    // accepted, yet it differs from the constant first frame.
    for (int i = 0; i < kFrameValues; ++i)
        second[i] = static_cast<uint16_t>(360 + i % 31);
    s.input->pFpnData = second.data();
    // Without this reset the coefficients of the first run would still be there, and the check
    // below could not tell whether the second run restored them from the stored image.
    for (float &c : s.record().cyclicCoefficient[0].fCoeff)
        c = kCoefficientSentinel;
    EXPECT_EQ(s.run(), ZUVO_CALIB_REPAIR_DONE);
    EXPECT_EQ(0, std::memcmp(s.record().usFpnData, second.data(), kFrameValues * 2));
    EXPECT_TRUE(s.coefficientsAre(soundCoefficients()));

    // A rejected third frame keeps the second.
    std::vector<uint16_t> bad(kFrameValues, 0);
    // The mean of an all-zero frame is 0, well below 325. The frame is refused, and since the
    // record takes over only accepted frames, the previous one survives.
    s.input->pFpnData = bad.data();
    EXPECT_EQ(s.run(), ZUVO_CALIB_ERR_FPN_DATA);
    EXPECT_EQ(0, std::memcmp(s.record().usFpnData, second.data(), kFrameValues * 2));
}

TEST(RepairRepeat, OnlyRecordZeroIsWritten)
{
    // Three records are allocated so that a write beyond record 0 lands in memory the test can
    // inspect. The fallback coefficients are left unset because the OEM set is sound.
    OwnedHandle handle(3, kOtpSize, kOemSize);
    putFloats(handle->stOutput.pCecBuffer, kOemCoefficients, soundCoefficients());
    putFloats(handle->stOutput.pDualOffsetBuffer, kOtpOffsets, soundOffsets());
    std::unique_ptr<Zuvo_Calib_InputParams> input(new Zuvo_Calib_InputParams());
    input->uiCalibType = ZUVO_CALIB_REPAIR;
    std::vector<uint16_t> frame(kFrameValues, 400);
    input->pFpnData = frame.data();
    EXPECT_EQ(Zuvo_Calib_Process(handle.get(), input.get()), ZUVO_CALIB_REPAIR_DONE);
    for (int r = 1; r < 3; ++r) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(&handle.record(r));
        size_t nonZero = 0;
        // Scans every byte of the record, so a stray write of any non-zero value is found wherever
        // it lands; the one byte allowed is the initial status.
        for (size_t i = 0; i < sizeof(Zuvo_Calib_OutputParams); ++i)
            nonZero += bytes[i] != 0;
        EXPECT_EQ(nonZero, 1u) << "record " << r; // only its status byte 0xFF
        EXPECT_EQ(handle.record(r).ucStatus, 0xFF);
    }
    // Shows that the repair did write to record 0. Otherwise the untouched neighbours would prove
    // nothing.
    EXPECT_EQ(handle.record(0).usFpnData[0], 400);
}

} // namespace
