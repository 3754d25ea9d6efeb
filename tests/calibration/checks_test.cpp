// Result checks: camera parameters, cross talk, depth accuracy and the result-record entry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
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
#include "zuvo_calib_ext.h"

using zuvo::test::formatted;
using zuvo::test::LogCapture;
using zuvo::test::LogRecord;
using zuvo::test::OwnedHandle;
using zuvo::test::prefixed;
using zuvo::test::zuvoRecord;

namespace {

// Every ordered comparison with NaN is false. The checks fail on "deviation > tolerance", so a NaN
// on either side counts as a pass. The nan cases in the tables below pin that down; rewriting a
// check as "not <=" would turn them into failures.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Builds one expected log record. The function name and line number become part of the message
// text, so these tests break if the library logs a message under another line number, even when
// its wording stays the same.
LogRecord rec(int priority, const char *function, int line, const std::string &text)
{
    return zuvoRecord(priority, prefixed(function, line, text));
}

// A size mismatch is a non-fatal EXPECT and the loop stops at the shorter list, so the common part
// is still compared and the first differing record is shown. Surplus records are only reported
// through the two sizes.
void expectRecords(const std::vector<LogRecord> &actual, const std::vector<LogRecord> &expected)
{
    EXPECT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size() && i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "record " << i;
}

// ---------------------------------------------------------------------------------------------
// Camera-parameter check

// A record whose distortion-corrected blocks match standardEntry() exactly.
void fillGoodCameras(Zuvo_Calib_CameraParam *cams, Zuvo_Calib_ExtrinsicParam &ext)
{
    // The values are exact binary fractions, so they print to five decimals without rounding and
    // the dump texts can be written by hand. The optical centres of the two cameras lie 2 apart in
    // x (320 and 322) and in y (240 and 238), inside the pair tolerance of 4 in thresholdEntry().
    cams[0].fFx = 500.25f;
    cams[0].fFy = 501.5f;
    cams[0].fCx = 320.0f;
    cams[0].fCy = 240.0f;
    // Four of the five coefficients of each camera appear in the distortion dump. The fifth, 9.0,
    // is missing from goodDumps(), so a check that logged it would break the record comparison.
    const float d0[5] = {0.125f, -0.25f, 0.0625f, -0.5f, 9.0f};
    std::memcpy(cams[0].fDistortion, d0, sizeof d0);
    cams[1].fFx = 510.75f;
    cams[1].fFy = 511.0f;
    cams[1].fCx = 322.0f;
    cams[1].fCy = 238.0f;
    const float d1[5] = {0.5f, 0.25f, -0.125f, 0.03125f, 9.0f};
    std::memcpy(cams[1].fDistortion, d1, sizeof d1);
    ext.fRotation[0] = ext.fRotation[1] = ext.fRotation[2] = 0.0f;
    ext.fTranslation[0] = 25.0f;
    ext.fTranslation[1] = 0.5f;
    ext.fTranslation[2] = -0.25f;
}

tagCameraParamsInfo standardEntry()
{
    // Value-initialisation sets the fields not assigned here to zero. That includes fRotationDeg,
    // so against this standard a rotation deviation is simply the measured angle in degrees.
    tagCameraParamsInfo s{};
    s.fLeftCx = 320.0f;
    s.fLeftCy = 240.0f;
    s.fRightCx = 322.0f;
    s.fRightCy = 238.0f;
    s.fShift[0] = 25.0f;
    s.fShift[1] = 0.5f;
    s.fShift[2] = -0.25f;
    return s;
}

tagCameraParamsInfo thresholdEntry()
{
    // Tolerances are absolute deviations in the unit of the standard. Rotation is the one to
    // watch: the tolerance is in degrees while the records hold radians, so 0.5 here corresponds
    // to about 0.0087 in a record.
    tagCameraParamsInfo t{};
    t.fLeftCx = t.fLeftCy = t.fRightCx = t.fRightCy = 3.0f;
    t.fCxDiff = t.fCyDiff = 4.0f;
    t.fShift[0] = t.fShift[1] = t.fShift[2] = 1.0f;
    t.fRotationDeg[0] = t.fRotationDeg[1] = t.fRotationDeg[2] = 0.5f;
    return t;
}

// The three value dumps of one distance, written out by hand for the good record.
std::vector<LogRecord> goodDumps(const char *translation = "25.00000  0.50000  -0.25000")
{
    // A distance logs these three dumps before it is judged, so they also appear for a distance
    // that then fails. The extrinsic line shows the rotation in radians, as stored, unlike the
    // later error lines, which show degrees.
    return {
        rec(4, "CheckCameraParams", 315,
            "QFC: all paramenters:IntrinsicParam:[500.25000  501.50000  320.00000  240.00000  510.75000  511.00000  "
            "322.00000  238.00000]\n"),
        rec(4, "CheckCameraParams", 325,
            "QFC: all paramenters:distortion:[0.12500  -0.25000  0.06250  -0.50000  0.50000  0.25000  -0.12500  "
            "0.03125]\n"),
        rec(4, "CheckCameraParams", 333,
            std::string("QFC: all paramenters:ExtrinsicParam:[0.00000  0.00000  0.00000  ") + translation + "]\n"),
    };
}

LogRecord distanceOk(int n)
{
    // The number is the zero-based index of the distance, not the board distance itself. The error
    // messages print the board distance instead, for example distance[50] for index 0.
    return rec(4, "CheckCameraParams", 503,
               formatted("CheckCameraParams:Camera Params Distance Num[%d] Check OK!\n", n));
}

LogRecord cameraSuccess()
{
    return rec(4, "Zuvo_Calib_CheckCameraParams", 266,
               "Zuvo_Calib_CheckCameraParams:Camera params check success ,distortion correction!\n");
}

LogRecord cameraOutOfRange()
{
    // Zuvo_Calib_CheckCameraParams logs this line last for each kind of failure of the inner
    // check: shift, rotation, and also refused input such as an empty list. A direct call of
    // CheckCameraParams does not produce it.
    return rec(6, "Zuvo_Calib_CheckCameraParams", 257,
               "Zuvo_Calib_CheckCameraParams:Camera params out of range in distortion correction!\n");
}

LogRecord checkInputError()
{
    // Comes from the inner CheckCameraParams. Through the public entry it is followed by
    // cameraOutOfRange(); on a direct call it stands alone, which is how the tests tell the two
    // layers apart.
    return rec(6, "CheckCameraParams", 282, "CheckCameraParams:input params error!\n");
}

// Fixture for the camera-parameter tests. Nothing exists until build() runs, so a test must call
// it before record(), settings() or handle(). By default the built handle passes the check, and a
// test then changes the one or two values it is about.
class CameraCheck : public ::testing::Test {
protected:
    // A negative list length means one entry per distance. An explicit length leaves the list
    // shorter than the distance count, as in build(3, 1, 3), which gives three distances one
    // shared standard entry.
    void build(int distances, int standards = -1, int thresholds = -1)
    {
        // A second build() replaces the whole handle, so loops get fresh records for each case.
        // References and pointers taken from the earlier handle dangle after this line.
        handle_ = std::make_unique<OwnedHandle>(distances);
        Settings &s = handle_->settings();
        s.m_vecCameraParams.assign(standards < 0 ? distances : standards, standardEntry());
        s.m_vecCameraParamsThreshold.assign(thresholds < 0 ? distances : thresholds, thresholdEntry());
        // The table has four entries and the next line copies the first "distances" of them, so
        // build() must not be asked for more than four distances. The values show up in the log
        // texts as distance[50], distance[70] and so on.
        const int board[] = {50, 70, 90, 110};
        s.m_vecBoardDistance.assign(board, board + distances);
        for (int i = 0; i < distances; ++i) {
            // Only the distortion-corrected (DC) blocks are filled. The status byte is left as the
            // new record has it, 0xFF; tests that expect 0xFF after a failure rely on that
            // starting value.
            Zuvo_Calib_OutputParams &r = handle_->record(i);
            fillGoodCameras(r.stIntrinsicParamDC, r.stExtrinsicParamDC);
        }
    }
    Zuvo_Calib_OutputParams &record(int i) { return handle_->record(i); }
    Settings &settings() { return handle_->settings(); }
    Zuvo_Calib_Handle *handle() { return handle_->get(); }

    std::unique_ptr<OwnedHandle> handle_;
};

TEST_F(CameraCheck, PassLogsEveryDistanceAndClearsEveryStatusByte)
{
    // Three distances give 3 * 4 + 1 = 13 records: three dumps and an OK line for each distance,
    // then one success line. The status bytes start at 0xFF, so finding 0 afterwards shows that
    // they were written.
    build(3);
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckCameraParams(handle()), 0);
    std::vector<LogRecord> expected;
    for (int n = 0; n < 3; ++n) {
        for (const auto &r : goodDumps())
            expected.push_back(r);
        expected.push_back(distanceOk(n));
    }
    expected.push_back(cameraSuccess());
    expectRecords(capture.stop(), expected);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(record(i).ucStatus, 0) << i;
}

TEST_F(CameraCheck, MeasuredValuesAreNotChanged)
{
    build(1);
    // 9.0 against the standard 0.5 is 8.5 off, far over the tolerance of 1.
    record(0).stExtrinsicParamDC.fTranslation[1] = 9.0f; // fails
    std::vector<unsigned char> before(sizeof(Zuvo_Calib_OutputParams));
    std::memcpy(before.data(), &record(0), before.size());
    EXPECT_EQ(Zuvo_Calib_CheckCameraParams(handle()), 19);
    // The byte comparison covers the whole record, so it also proves that a failed check left the
    // status byte alone. The same test on a passing record would not hold, because success clears
    // that byte.
    EXPECT_EQ(std::memcmp(before.data(), &record(0), before.size()), 0);
}

// Three distances, one standard entry: it serves all three; distance 2 has its own, tighter
// tolerance, so the failure there shows both lists were indexed per distance.
TEST_F(CameraCheck, ShortStandardListIsExtendedWithItsLastEntry)
{
    build(3, 1, 3);
    // All three distances measure 25.5 against the shared standard of 25, so each is 0.5 off. That
    // is within 1 for distances 0 and 1 and beyond 0.25 for distance 2.
    settings().m_vecCameraParamsThreshold[2].fShift[0] = 0.25f;
    for (int i = 0; i < 3; ++i)
        record(i).stExtrinsicParamDC.fTranslation[0] = 25.5f;
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckCameraParams(handle()), 19);
    const auto &records = capture.stop();
    // Two passing distances give four records each, the failing one gives three dumps plus an axis
    // line and a summary, and the outer function adds one line: 14 in all. The axis line of
    // distance 2 is therefore at index 8 + 3 = 11. The ASSERT keeps the indexing below inside the
    // list.
    ASSERT_EQ(records.size(), 2u * 4u + 3u + 2u + 1u);
    EXPECT_EQ(records[3], distanceOk(0));
    EXPECT_EQ(records[7], distanceOk(1));
    EXPECT_EQ(records[11], rec(6, "CheckCameraParams", 414,
                               "Zuvo_Calib_CheckCameraParams:bDC[1],distance[90],shift[0] param error:\n"
                               "\t\t\t\t\t \t\t\t\t\tcur(25.50000),standard(25.00000),threshold(0.25000)!\n"));
    EXPECT_EQ(records[13], cameraOutOfRange());
    // The settings' own lists keep their length.
    EXPECT_EQ(settings().m_vecCameraParams.size(), 1u);
    // The extension must work on copies. If it grew the lists in the settings, a later call would
    // see three stored entries instead of the configured one.
    EXPECT_EQ(settings().m_vecCameraParamsThreshold.size(), 3u);
}

TEST_F(CameraCheck, ShortThresholdListIsExtendedWithItsLastEntry)
{
    build(3, 3, 2);
    // Entry 1 is the last stored tolerance and so must also serve distance 2. Distance 1 uses it
    // as well but measures exactly its standard. Had entry 0 been reused, the tolerance would be 1
    // and distance 2 would pass.
    settings().m_vecCameraParamsThreshold[1].fShift[2] = 0.125f;
    record(2).stExtrinsicParamDC.fTranslation[2] = 0.0f; // 0.25 off: within 1, beyond 0.125
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckCameraParams(handle()), 19);
    const auto &records = capture.stop();
    ASSERT_EQ(records.size(), 14u);
    EXPECT_EQ(records[11], rec(6, "CheckCameraParams", 414,
                               "Zuvo_Calib_CheckCameraParams:bDC[1],distance[90],shift[2] param error:\n"
                               "\t\t\t\t\t \t\t\t\t\tcur(0.00000),standard(-0.25000),threshold(0.12500)!\n"));
    EXPECT_EQ(settings().m_vecCameraParamsThreshold.size(), 2u);
}

struct OpticalCase {
    const char *name;
    std::function<void(Zuvo_Calib_OutputParams &, tagCameraParamsInfo &)> change;
    int line; // 0: nothing logged
    const char *text;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the type. Without it a failing case would be printed as raw bytes instead of by name.
void PrintTo(const OpticalCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter access. TestWithParam would bring in ::testing::Test
// a second time beside the one from CameraCheck.
class OpticalCentre : public CameraCheck, public ::testing::WithParamInterface<OpticalCase> {};

// Optical-centre deviations are reported (first one only, with the summary) but never fail.
TEST_P(OpticalCentre, IsLoggedOnlyAndNeverFails)
{
    const OpticalCase &c = GetParam();
    build(1);
    // The change has to follow build(), which resets records and tolerances. The record and
    // tolerance are read back after it below, so the expected summary carries the changed numbers
    // without a case having to repeat them.
    c.change(record(0), settings().m_vecCameraParamsThreshold[0]);
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckCameraParams(handle()), 0);
    const auto &records = capture.stop();
    const Zuvo_Calib_CameraParam *cam = record(0).stIntrinsicParamDC;
    const tagCameraParamsInfo &t = settings().m_vecCameraParamsThreshold[0];
    const tagCameraParamsInfo s = standardEntry();
    std::vector<LogRecord> expected;
    // Stops the test here if the dumps are missing; the loop below indexes the first three records
    // without a further check.
    ASSERT_GE(records.size(), 3u);
    for (int i = 0; i < 3; ++i)
        expected.push_back(records[i]); // value dumps, checked elsewhere
    // A deviation adds exactly two records, the line for the first value out of tolerance and then
    // a summary of both cameras. The distance is still reported as OK and the status byte still
    // cleared, so the return value alone does not reveal the deviation.
    if (c.line != 0) {
        expected.push_back(rec(6, "CheckCameraParams", c.line,
                               std::string("Zuvo_Calib_CheckCameraParams:bDC[1],distance[50],optical center error:\n"
                                           "\t\t\t\t\t \t\t\t\t\t") +
                                   c.text + "\n!"));
        expected.push_back(rec(
            6, "CheckCameraParams", 390,
            formatted("Zuvo_Calib_CheckCameraParams:bDC[%d],distance[%d],optical center error:\n\t\t\t\t \t\t\t\tLeft  "
                "Camera:cur(%.5f,%.5f),standard(%.5f,%.5f),threshold(%.5f,%.5f)\n\t\t\t\t\t\t\t\t\t\t\t\tRight Camera: "
                "cur(%.5f,%.5f),standard(%.5f,%.5f),threshold(%.5f,%.5f)\n!",
                1, 50, cam[0].fCx, cam[0].fCy, s.fLeftCx, s.fLeftCy, t.fLeftCx, t.fLeftCy, cam[1].fCx, cam[1].fCy,
                s.fRightCx, s.fRightCy, t.fRightCx, t.fRightCy)));
    }
    expected.push_back(distanceOk(0));
    expected.push_back(cameraSuccess());
    expectRecords(records, expected);
    EXPECT_EQ(record(0).ucStatus, 0);
}

// Each value over its limit is chosen so that the other tests stay quiet. For left_cx, 324 is 4
// from the standard 320 (limit 3), but only 2 from the right camera's 322 (limit 4). The x and y
// cases share line numbers, so the values in the text tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpticalCentre,
    ::testing::Values(
        OpticalCase{"left_cx", [](auto &r, auto &) { r.stIntrinsicParamDC[0].fCx = 324.0f; }, 349,
                    "Left Camera: cur(324.00000),standard(320.00000),threshold(3.00000)"},
        OpticalCase{"right_cx", [](auto &r, auto &) { r.stIntrinsicParamDC[1].fCx = 318.0f; }, 361,
                    "Right Camera: cur(318.00000),standard(322.00000),threshold(3.00000)"},
        OpticalCase{"pair_cx",
                    [](auto &r, auto &t) {
                        // Both centres are 2.75 from their standards, within 3, but they lie
                        // 322.75 - 319.25 = 3.5 apart. With the pair limit lowered to 3, only the
                        // comparison between the cameras trips.
                        r.stIntrinsicParamDC[0].fCx = 322.75f;
                        r.stIntrinsicParamDC[1].fCx = 319.25f;
                        t.fCxDiff = 3.0f;
                    },
                    373, "Right Camera: left(322.75000),right(319.25000),threshold(3.00000)"},
        OpticalCase{"left_cy", [](auto &r, auto &) { r.stIntrinsicParamDC[0].fCy = 236.5f; }, 349,
                    "Left Camera: cur(236.50000),standard(240.00000),threshold(3.00000)"},
        OpticalCase{"right_cy", [](auto &r, auto &) { r.stIntrinsicParamDC[1].fCy = 241.5f; }, 361,
                    "Right Camera: cur(241.50000),standard(238.00000),threshold(3.00000)"},
        OpticalCase{"pair_cy", [](auto &, auto &t) { t.fCyDiff = 1.0f; }, 373,
                    "Right Camera: left(240.00000),right(238.00000),threshold(1.00000)"},
        OpticalCase{"first_of_two_only",
                    [](auto &r, auto &) {
                        // Left y is 3.5 off and right x is 4 off, and only the right x is
                        // reported. The x values of both cameras are thus compared before any y
                        // value, and the search ends at the first hit.
                        r.stIntrinsicParamDC[0].fCy = 236.5f;
                        r.stIntrinsicParamDC[1].fCx = 318.0f;
                    },
                    361, "Right Camera: cur(318.00000),standard(322.00000),threshold(3.00000)"},
        OpticalCase{"equal_to_tolerance_passes", [](auto &r, auto &) { r.stIntrinsicParamDC[0].fCx = 323.0f; }, 0, ""},
        OpticalCase{"nan_passes", [](auto &r, auto &) { r.stIntrinsicParamDC[0].fCx = kNaN; }, 0, ""},
        OpticalCase{"non_dc_blocks_ignored", [](auto &r, auto &) { r.stIntrinsicParam[0].fCx = 1000.0f; }, 0, ""}),
    [](const ::testing::TestParamInfo<OpticalCase> &info) { return info.param.name; });

TEST_F(CameraCheck, FirstShiftFailureStopsEverything)
{
    build(2);
    // Axis 1 is the first of two bad axes, so the log must name shift[1] and leave out shift[2].
    // The summary line still prints all three axes.
    record(0).stExtrinsicParamDC.fTranslation[1] = 2.0f; // 1.5 off, tolerance 1
    record(0).stExtrinsicParamDC.fTranslation[2] = 5.0f; // also off, never reported
    record(0).stExtrinsicParamDC.fRotation[0] = 1.0f;    // rotations come after the shifts
    record(1).stExtrinsicParamDC.fRotation[0] = 1.0f;
    // The two status bytes start out different, 0x00 here and the initial 0xFF in record 1. A
    // check that wrote either value on failure would change one of them.
    record(0).ucStatus = 0x00;
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckCameraParams(handle()), 19);
    // The third dump is written out because it reflects the changed translations and the 1 radian
    // rotation. No record for distance 1 may follow, although its rotation is wrong too: the first
    // failure ends the whole check.
    std::vector<LogRecord> expected = {
        goodDumps()[0],
        goodDumps()[1],
        rec(4, "CheckCameraParams", 333,
            "QFC: all paramenters:ExtrinsicParam:[1.00000  0.00000  0.00000  25.00000  2.00000  5.00000]\n"),
        rec(6, "CheckCameraParams", 414,
            "Zuvo_Calib_CheckCameraParams:bDC[1],distance[50],shift[1] param error:\n"
            "\t\t\t\t\t \t\t\t\t\tcur(2.00000),standard(0.50000),threshold(1.00000)!\n"),
        rec(6, "CheckCameraParams", 428,
            "Zuvo_Calib_CheckCameraParams:bDC[1],distance[50],shift param error:\n"
            "\t\t\t\t \t\t\t\tcur(25.00000,2.00000,5.00000),standard(25.00000,0.50000,-0.25000),"
            "threshold(1.00000,1.00000,1.00000)!\n"),
        cameraOutOfRange(),
    };
    expectRecords(capture.stop(), expected);
    // A failed check leaves the status bytes alone.
    EXPECT_EQ(record(0).ucStatus, 0x00);
    EXPECT_EQ(record(1).ucStatus, 0xFF);
}

TEST_F(CameraCheck, RotationFailureAtALaterDistance)
{
    build(2);
    // The dump shows this as 0.01000 because it prints the stored radians, while the error lines
    // show the 0.57296 degrees that are compared with the tolerance of 0.5.
    record(1).stExtrinsicParamDC.fRotation[2] = 0.01f;
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckCameraParams(handle()), 20);
    const auto &records = capture.stop();
    ASSERT_EQ(records.size(), 4u + 3u + 2u + 1u);
    EXPECT_EQ(records[3], distanceOk(0));
    EXPECT_EQ(records[6], rec(4, "CheckCameraParams", 333,
                              "QFC: all paramenters:ExtrinsicParam:[0.00000  0.00000  0.01000  25.00000  0.50000  "
                              "-0.25000]\n"));
    // 0.01f rad = 0.57295779... degrees.
    EXPECT_EQ(records[7], rec(6, "CheckCameraParams", 445,
                              "Zuvo_Calib_CheckCameraParams:bDC[1],distance[70],rotation[2] param error:\n"
                              "\t\t\t\t\t \t\t\t\t\tcur(0.57296)-standard(0.00000)>threshold(0.50000)!\n"));
    EXPECT_EQ(records[8], rec(6, "CheckCameraParams", 459,
                              "Zuvo_Calib_CheckCameraParams:bDC[1],distance[70],rotation param error:\n"
                              "\t\t\t\t \t\t\t\tcur(0.00000,0.00000,0.57296)-standard(0.00000,0.00000,0.00000)>"
                              "threshold(0.50000,0.50000,0.50000)!\n"));
    EXPECT_EQ(records[9], cameraOutOfRange());
    // Distance 0 passed and was logged as OK, yet its status byte is not cleared. The bytes are
    // cleared only once every distance has passed.
    EXPECT_EQ(record(0).ucStatus, 0xFF);
    EXPECT_EQ(record(1).ucStatus, 0xFF);
}

// One return-code case. "change" may edit the measured record, the standard and the tolerance, in
// that order. The expected codes are 0 for a pass, 19 for a shift failure and 20 for a rotation
// failure.
struct BoundaryCase {
    const char *name;
    std::function<void(Zuvo_Calib_OutputParams &, tagCameraParamsInfo &, tagCameraParamsInfo &)> change;
    int expected;
};

void PrintTo(const BoundaryCase &c, std::ostream *os)
{
    *os << c.name;
}

class CameraBoundary : public CameraCheck, public ::testing::WithParamInterface<BoundaryCase> {};

// Looks at the return value alone; the log texts are covered by the tests above.
TEST_P(CameraBoundary, StrictlyGreaterFails)
{
    const BoundaryCase &c = GetParam();
    build(1);
    c.change(record(0), settings().m_vecCameraParams[0], settings().m_vecCameraParamsThreshold[0]);
    EXPECT_EQ(Zuvo_Calib_CheckCameraParams(handle()), c.expected);
}

// The limit itself is allowed: 26 - 25 = 1 passes, and the next float above 26 fails. Deviations
// count by magnitude, so 23.5, which is 1.5 too low, fails as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraBoundary,
    ::testing::Values(BoundaryCase{"shift_equal_passes",
                                   [](auto &r, auto &, auto &) { r.stExtrinsicParamDC.fTranslation[0] = 26.0f; }, 0},
                      BoundaryCase{"shift_one_ulp_over_fails",
                                   [](auto &r, auto &, auto &) {
                                       r.stExtrinsicParamDC.fTranslation[0] = std::nextafter(26.0f, 100.0f);
                                   },
                                   19},
                      BoundaryCase{"shift_magnitude_below",
                                   [](auto &r, auto &, auto &) { r.stExtrinsicParamDC.fTranslation[0] = 23.5f; }, 19},
                      BoundaryCase{"shift_nan_measured_passes",
                                   [](auto &r, auto &, auto &) { r.stExtrinsicParamDC.fTranslation[1] = kNaN; }, 0},
                      BoundaryCase{"shift_nan_tolerance_passes",
                                   [](auto &r, auto &, auto &t) {
                                       // The measured shift is 89.5 from its standard, so nothing
                                       // but the NaN tolerance can make this case pass.
                                       r.stExtrinsicParamDC.fTranslation[1] = 90.0f;
                                       t.fShift[1] = kNaN;
                                   },
                                   0},
                      BoundaryCase{"rotation_nan_passes",
                                   [](auto &r, auto &, auto &) { r.stExtrinsicParamDC.fRotation[0] = kNaN; }, 0},
                      // 0.01 rad is 0.5729578 degrees: 0.0729578 from a standard of 0.5.
                      BoundaryCase{"rotation_0_01_rad_tolerance_0_05_fails",
                                   [](auto &r, auto &s, auto &t) {
                                       // This case and the next use the same angle and standard
                                       // and differ only in the tolerance, 0.05 against 0.08.
                                       // Their limits enclose the 0.073 degree deviation, so
                                       // leaving out the conversion to degrees makes the second
                                       // case fail.
                                       r.stExtrinsicParamDC.fRotation[1] = 0.01f;
                                       s.fRotationDeg[1] = 0.5f;
                                       t.fRotationDeg[1] = 0.05f;
                                   },
                                   20},
                      BoundaryCase{"rotation_0_01_rad_tolerance_0_08_passes",
                                   [](auto &r, auto &s, auto &t) {
                                       r.stExtrinsicParamDC.fRotation[1] = 0.01f;
                                       s.fRotationDeg[1] = 0.5f;
                                       t.fRotationDeg[1] = 0.08f;
                                   },
                                   0},
                      BoundaryCase{"negative_rotation_magnitude",
                                   [](auto &r, auto &, auto &) { r.stExtrinsicParamDC.fRotation[0] = -0.01f; }, 20},
                      BoundaryCase{"shift_before_rotation",
                                   [](auto &r, auto &, auto &) {
                                       // Both quantities are out of tolerance, with translation
                                       // 3.25 off, and the code must be 19. Shifts are judged
                                       // first, so a rotation error at the same distance is not
                                       // seen until the shift is corrected.
                                       r.stExtrinsicParamDC.fRotation[0] = 1.0f;
                                       r.stExtrinsicParamDC.fTranslation[2] = 3.0f;
                                   },
                                   19},
                      BoundaryCase{"non_dc_blocks_ignored",
                                   [](auto &r, auto &, auto &) {
                                       // The blocks without distortion correction carry gross
                                       // errors here. The public entry reads the DC blocks, so the
                                       // result stays 0.
                                       r.stExtrinsicParam.fTranslation[0] = 1000.0f;
                                       r.stExtrinsicParam.fRotation[0] = 1.0f;
                                   },
                                   0}),
    [](const ::testing::TestParamInfo<BoundaryCase> &info) { return info.param.name; });

// Finds a rotation whose degree value straddles a float tolerance: at or below it with a
// full-precision pi, above it with the ten-digit one. Only the ten-digit constant in double
// precision fails it.
TEST_F(CameraCheck, RotationUsesTheTenDigitPiInDoublePrecision)
{
    float rotation = 0.0f;
    float tolerance = 0.0f;
    bool found = false;
    // The shorter pi is smaller by about 1.9e-10 in relative terms, so its degree value is larger
    // by the same share. Neighbouring floats lie around 1e-7 apart, so only one angle in several
    // hundred has a float between the two results. The loop therefore steps through every float
    // from 0.001 upwards until it meets one.
    for (float r = 0.001f; r < 0.01f && !found; r = std::nextafter(r, 1.0f)) {
        const double tenDigit = (static_cast<double>(r) * 180.0) / 3.141592653;
        const double full = (static_cast<double>(r) * 180.0) / 3.14159265358979323846;
        // The largest float below the ten-digit value.
        const float nearest = static_cast<float>(tenDigit);
        const float below = static_cast<double>(nearest) < tenDigit ? nearest : std::nextafter(nearest, 0.0f);
        if (static_cast<double>(below) >= full && static_cast<double>(below) < tenDigit) {
            rotation = r;
            tolerance = below;
            found = true;
        }
    }
    // Without a straddling pair, rotation and tolerance would both still be 0 and the checks below
    // would say nothing about pi.
    ASSERT_TRUE(found);
    build(1);
    record(0).stExtrinsicParamDC.fRotation[0] = rotation;
    // The standard rotation is 0, so the deviation is the converted angle itself. It exceeds this
    // tolerance only with the ten-digit constant; a conversion rounded to float could land on the
    // tolerance and pass.
    settings().m_vecCameraParamsThreshold[0].fRotationDeg[0] = tolerance;
    EXPECT_EQ(Zuvo_Calib_CheckCameraParams(handle()), 20);
    // One float higher the tolerance is at least the ten-digit value, since the previous one was
    // the largest float below it. The same angle then passes, so the failure above came from the
    // last step of precision.
    settings().m_vecCameraParamsThreshold[0].fRotationDeg[0] = std::nextafter(tolerance, 1.0f);
    EXPECT_EQ(Zuvo_Calib_CheckCameraParams(handle()), 0);
}

TEST_F(CameraCheck, DirectCallWithBdc0UsesTheBlocksWithoutCorrection)
{
    build(1);
    Zuvo_Calib_OutputParams &r = record(0);
    // build() fills only the corrected blocks, so the others need good values before one of them
    // is spoiled on the next line.
    fillGoodCameras(r.stIntrinsicParam, r.stExtrinsicParam);
    r.stExtrinsicParam.fTranslation[0] = 30.0f;
    {
        LogCapture capture;
        // Thresholds come before standards in this call and both have the same type, so swapping
        // them would still compile. The last argument chooses the blocks: 0 reads those without
        // correction, 1 the corrected ones. The value also appears in the message as bDC[0].
        EXPECT_EQ(CheckCameraParams(handle(), settings().m_vecCameraParamsThreshold, settings().m_vecCameraParams,
                                    handle()->pstOutputParams, 1, 0),
                  19);
        const auto &records = capture.stop();
        // Three dumps, the axis line and the summary. The sixth record of the public route,
        // cameraOutOfRange(), is missing because only the outer function writes it.
        ASSERT_EQ(records.size(), 5u);
        EXPECT_EQ(records[3], rec(6, "CheckCameraParams", 414,
                                  "Zuvo_Calib_CheckCameraParams:bDC[0],distance[50],shift[0] param error:\n"
                                  "\t\t\t\t\t \t\t\t\t\tcur(30.00000),standard(25.00000),threshold(1.00000)!\n"));
    }
    // The corrected blocks still pass; the direct call writes no status byte.
    LogCapture capture;
    EXPECT_EQ(CheckCameraParams(handle(), settings().m_vecCameraParamsThreshold, settings().m_vecCameraParams,
                                handle()->pstOutputParams, 1, 1),
              0);
    // The check passed and the byte still has its initial value. Clearing it is left to
    // Zuvo_Calib_CheckCameraParams, so a host that calls the inner function must set the status
    // itself.
    EXPECT_EQ(r.ucStatus, 0xFF);
}

TEST_F(CameraCheck, EmptyListFailsAndLeavesStatusBytes)
{
    struct {
        const char *name;
        bool emptyStandards;
    } cases[] = {{"standards", true}, {"thresholds", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a fresh handle in each round, so the list emptied for one case is full again in
        // the next.
        build(2);
        if (c.emptyStandards)
            settings().m_vecCameraParams.clear();
        else
            settings().m_vecCameraParamsThreshold.clear();
        LogCapture capture;
        EXPECT_EQ(Zuvo_Calib_CheckCameraParams(handle()), -1);
        // An empty list has no last entry to repeat, so it is refused before any dump is logged.
        // The inner function reports the bad input first, then the outer one adds its general
        // failure line.
        expectRecords(capture.stop(), {checkInputError(), cameraOutOfRange()});
        EXPECT_EQ(record(0).ucStatus, 0xFF);
        EXPECT_EQ(record(1).ucStatus, 0xFF);
    }
}

TEST_F(CameraCheck, EmptyListIsTestedBeforeTheDistanceCount)
{
    build(1);
    std::vector<tagCameraParamsInfo> empty;
    LogCapture capture;
    // With a distance count of 0 there is nothing to compare, but an empty list still gives -1.
    // The second call shows that zero distances with non-empty lists return 0 and log nothing,
    // hence the single expected record.
    EXPECT_EQ(CheckCameraParams(handle(), empty, settings().m_vecCameraParams, handle()->pstOutputParams, 0, 1), -1);
    EXPECT_EQ(CheckCameraParams(handle(), settings().m_vecCameraParamsThreshold, settings().m_vecCameraParams,
                                handle()->pstOutputParams, 0, 1),
              0);
    expectRecords(capture.stop(), {checkInputError()});
}

// A host calling the check directly may hand it less than it claims; nothing past the stored
// entries is read.
TEST_F(CameraCheck, DirectCallRefusesShortInput)
{
    // Unlike the public entry, the inner function does not extend short lists. One standard for
    // two distances is fine through Zuvo_Calib_CheckCameraParams and gives -1 here.
    struct {
        const char *name;
        int standards, thresholds, board;
        bool nullHandle;
    } cases[] = {
        {"short_standards", 1, 2, 2, false},
        {"short_thresholds", 2, 1, 2, false},
        {"short_board_distance", 2, 2, 1, false},
        {"null_handle", 2, 2, 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        build(2);
        const std::vector<tagCameraParamsInfo> standards(c.standards, standardEntry());
        const std::vector<tagCameraParamsInfo> thresholds(c.thresholds, thresholdEntry());
        // The board distances are not an argument; the check takes them from the settings in the
        // handle, so the shortened list has to be put there. For the other cases the resize to 2
        // changes nothing.
        settings().m_vecBoardDistance.resize(c.board);
        LogCapture capture;
        EXPECT_EQ(CheckCameraParams(c.nullHandle ? nullptr : handle(), thresholds, standards, handle()->pstOutputParams,
                                    2, 1),
                  -1);
        expectRecords(capture.stop(), {checkInputError()});
    }
}

// Refused by the outer function itself, with its own message, so neither the inner error nor
// cameraOutOfRange() is logged. No handle is needed, which is why this is a plain TEST.
TEST(CameraCheckInput, NullHandle)
{
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckCameraParams(nullptr), -1);
    expectRecords(capture.stop(),
                  {rec(6, "Zuvo_Calib_CheckCameraParams", 224, "Zuvo_Calib_CheckCameraParams:input params error!\n")});
}

// ---------------------------------------------------------------------------------------------
// Zuvo_Calib_CheckParams

class CheckParams : public CameraCheck {
protected:
    // Fills the result with a marker byte before each test, so that every byte the call leaves
    // unwritten can be recognised afterwards.
    void SetUp() override { std::memset(&result_, 0xCC, sizeof result_); }

    // Record 0 with distinct values in every copied field and in the neighbouring bytes.
    void fillRecord0()
    {
        // Needs build() to have run. The camera blocks keep the values from fillGoodCameras();
        // everything set here after the distance has no place in the result and would show up as a
        // changed marker byte if it were copied.
        Zuvo_Calib_OutputParams &r = record(0);
        r.ucCalibVersion = 7;
        r.ucDistance = 50;
        r.ucReserved0 = 0x11;
        std::memset(r.ucReserved3, 0x22, sizeof r.ucReserved3);
        r.OffsetParams[0] = 1.5f;
        r.cyclicCoefficient[0].fCoeff[0] = 2.5f;
        r.tDepth_check_result[0][0].RGB2D_RMS = 3.5f;
        r.cross_talk[0].leftavg = 4.5f;
        r.uiPassThrough = 0x12345678;
    }

    std::vector<unsigned char> resultBytes() const
    {
        // Reading an object through unsigned char is allowed for any type and includes padding, so
        // the comparison also sees bytes that belong to no named field.
        const auto *p = reinterpret_cast<const unsigned char *>(&result_);
        return std::vector<unsigned char>(p, p + sizeof result_);
    }

    Zuvo_Calib_Result result_;
};

TEST_F(CheckParams, CopiesHeaderAndCameraParametersOnly)
{
    build(2);
    fillRecord0();
    // The result must show 0x5A although the record ends at 0. That fixes the order inside the
    // call: the header is copied first, and the camera check rewrites the status byte afterwards.
    record(0).ucStatus = 0x5A; // whatever record 0 held on entry
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckParams(handle(), &result_), 0);
    capture.stop();

    // Starts from the marker pattern and overwrites only what should be copied: three header
    // bytes, then 14 floats from offset 4 to 0x3B. Byte 3 and everything from 0x3C on must still
    // be 0xCC.
    std::vector<unsigned char> expected(sizeof(Zuvo_Calib_Result), 0xCC);
    expected[0x000] = 7;
    expected[0x001] = 50;
    expected[0x002] = 0x5A;
    // Order in the result: focal lengths and centre of camera 0, the same of camera 1, then
    // rotation and translation. No distortion coefficients are among them.
    const float floats[14] = {500.25f, 501.5f, 320.0f, 240.0f, 510.75f, 511.0f, 322.0f,
                              238.0f,  0.0f,   0.0f,   0.0f,   25.0f,   0.5f,   -0.25f};
    std::memcpy(&expected[0x004], floats, sizeof floats);
    const std::vector<unsigned char> actual = resultBytes();
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i]) {
            // Reports the first wrong byte and stops, since one shifted field would otherwise
            // produce a failure for nearly every byte after it.
            ADD_FAILURE() << "result byte 0x" << std::hex << i << " is 0x" << int(actual[i]) << ", expected 0x"
                          << int(expected[i]);
            break;
        }
    EXPECT_EQ(record(0).ucStatus, 0);
    EXPECT_EQ(record(1).ucStatus, 0);
}

// Rotation and shift land in the result in that order, distinct per component.
TEST_F(CheckParams, ExtrinsicOrderInTheResult)
{
    build(1);
    // The values stay within tolerance so that the call also passes the camera check: the largest
    // angle, 0.003 rad, is about 0.17 degrees, and each shift is 0.25 off. The signs and sizes
    // differ so that a swapped pair is noticed.
    const float rot[3] = {0.001f, -0.002f, 0.003f};
    const float tr[3] = {25.25f, 0.75f, -0.5f};
    std::memcpy(record(0).stExtrinsicParamDC.fRotation, rot, sizeof rot);
    std::memcpy(record(0).stExtrinsicParamDC.fTranslation, tr, sizeof tr);
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckParams(handle(), &result_), 0);
    capture.stop();
    const float expected[6] = {0.001f, -0.002f, 0.003f, 25.25f, 0.75f, -0.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(result_.stExtrinsicParamDC[i], expected[i]) << i;
}

TEST_F(CheckParams, FailedCameraCheckMarksEveryRecordAndStillReturns0)
{
    build(3);
    // Starting from 0 makes the later 0xFF visible as a write; with the initial value the test
    // could not tell marking from leaving alone.
    for (int i = 0; i < 3; ++i)
        record(i).ucStatus = 0;
    record(2).stExtrinsicParamDC.fTranslation[0] = 0.0f;
    LogCapture capture;
    // The return value says only that the arguments were usable. A failed camera check shows up in
    // the status bytes of the records and in the log, so a caller that tests for 0 alone misses
    // it.
    EXPECT_EQ(Zuvo_Calib_CheckParams(handle(), &result_), 0);
    const auto &records = capture.stop();
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[records.size() - 2], cameraOutOfRange());
    EXPECT_EQ(records.back(),
              rec(6, "Zuvo_Calib_CheckParams", 54, "Zuvo_Calib_CheckParams:Check Camera Params Error!\n"));
    // The result still has the status copied before the check ran, 0, while record 0 itself now
    // says 0xFF.
    EXPECT_EQ(result_.ucStatus, 0);
    // Only distance 2 is wrong, but all three records are marked. Zuvo_Calib_CheckCameraParams on
    // its own leaves the bytes untouched on failure, so this marking is done by
    // Zuvo_Calib_CheckParams.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(record(i).ucStatus, 0xFF) << i;
}

TEST_F(CheckParams, ResultStatusIsTheValueBeforeEachCall)
{
    build(2);
    record(1).stExtrinsicParamDC.fRotation[0] = 0.5f;
    // Three calls trace the one-call delay. The first fails and copies the initial 0xFF. The
    // second passes and clears the records but still copies 0xFF. Only the third copies the 0 that
    // the second one left behind.
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckParams(handle(), &result_), 0);
    EXPECT_EQ(result_.ucStatus, 0xFF);
    EXPECT_EQ(record(0).ucStatus, 0xFF);
    EXPECT_EQ(record(1).ucStatus, 0xFF);

    record(1).stExtrinsicParamDC.fRotation[0] = 0.0f; // corrected
    EXPECT_EQ(Zuvo_Calib_CheckParams(handle(), &result_), 0);
    EXPECT_EQ(result_.ucStatus, 0xFF);
    EXPECT_EQ(record(0).ucStatus, 0);
    EXPECT_EQ(record(1).ucStatus, 0);

    EXPECT_EQ(Zuvo_Calib_CheckParams(handle(), &result_), 0);
    EXPECT_EQ(result_.ucStatus, 0);
}

TEST_F(CheckParams, EmptyListsMarkEveryRecord)
{
    build(2);
    settings().m_vecCameraParams.clear();
    // Record 0 is preset to 0 so that its 0xFF afterwards must have been written by the call.
    // Refused settings are thus treated like failed measurements: the records are marked and the
    // return value is still 0.
    record(0).ucStatus = 0;
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckParams(handle(), &result_), 0);
    expectRecords(capture.stop(),
                  {checkInputError(), cameraOutOfRange(),
                   rec(6, "Zuvo_Calib_CheckParams", 54, "Zuvo_Calib_CheckParams:Check Camera Params Error!\n")});
    EXPECT_EQ(record(0).ucStatus, 0xFF);
    EXPECT_EQ(record(1).ucStatus, 0xFF);
}

TEST_F(CheckParams, NullArgumentsWriteNothing)
{
    build(1);
    fillRecord0();
    const LogRecord nullMessage = rec(6, "Zuvo_Calib_CheckParams", 24, "Zuvo_Calib_CheckParams:input params null!\n");
    {
        LogCapture capture;
        EXPECT_EQ(Zuvo_Calib_CheckParams(nullptr, &result_), -1);
        expectRecords(capture.stop(), {nullMessage});
        // The whole result must still be the marker pattern: the arguments are tested before the
        // first byte is copied.
        EXPECT_EQ(resultBytes(), std::vector<unsigned char>(sizeof(Zuvo_Calib_Result), 0xCC));
    }
    {
        LogCapture capture;
        EXPECT_EQ(Zuvo_Calib_CheckParams(handle(), nullptr), -1);
        expectRecords(capture.stop(), {nullMessage});
        EXPECT_EQ(record(0).ucStatus, 0xFF);
    }
}

// ---------------------------------------------------------------------------------------------
// Cross-talk check

class CrossTalk : public ::testing::Test {
protected:
    CrossTalk() : handle_(1)
    {
        // Only the first entry counts. The second is so large that a check reading it by mistake
        // would pass the cases that expect a failure from leftavg.
        handle_.settings().m_vecCECLeftThreshold = {0.4f, 99.0f};
        handle_.settings().m_fCECCheckThreshold = 0.25f;
    }
    Zuvo_Calib_CrossTalk &entry() { return handle_.record(0).cross_talk[0]; }

    OwnedHandle handle_;
};

TEST_F(CrossTalk, BoundariesTable)
{
    // Each row sets both measured values and both limits. leftavg is judged against "left" and
    // difference against "check", by magnitude, and equality passes. The equal rows compare the
    // same float constant on both sides, so the rounding of 0.4 plays no part.
    const struct {
        const char *name;
        float leftavg, difference, left, check;
        int expected;
    } cases[] = {
        {"both_inside", 0.1f, 0.1f, 0.4f, 0.25f, 0},
        {"leftavg_equal_passes", 0.4f, 0.0f, 0.4f, 0.25f, 0},
        {"leftavg_negative_equal_passes", -0.4f, 0.0f, 0.4f, 0.25f, 0},
        {"leftavg_magnitude_over_fails", -0.5f, 0.0f, 0.4f, 0.25f, -1},
        {"leftavg_one_ulp_over_fails", std::nextafter(0.4f, 1.0f), 0.0f, 0.4f, 0.25f, -1},
        {"difference_equal_passes", 0.0f, 0.25f, 0.4f, 0.25f, 0},
        {"difference_negative_over_fails", 0.0f, -0.3f, 0.4f, 0.25f, -1},
        {"leftavg_nan_passes", kNaN, 0.0f, 0.4f, 0.25f, 0},
        {"difference_nan_passes", 0.0f, kNaN, 0.4f, 0.25f, 0},
        {"left_threshold_nan_passes", 9.0f, 0.0f, kNaN, 0.25f, 0},
        {"nan_leftavg_still_tests_difference", kNaN, 0.5f, 0.4f, 0.25f, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // All four inputs are written in every round because the handle is shared by the whole
        // table; a value left over from the row before could decide the next one.
        entry().leftavg = c.leftavg;
        entry().difference = c.difference;
        handle_.settings().m_vecCECLeftThreshold[0] = c.left;
        handle_.settings().m_fCECCheckThreshold = c.check;
        LogCapture capture;
        EXPECT_EQ(Zuvo_Calib_CheckCrossTalk(handle_.get()), c.expected);
        capture.stop();
        EXPECT_EQ(handle_.record(0).ucStatus, 0xFF); // the caller writes it
    }
}

TEST_F(CrossTalk, OnlyEntryZeroIsJudged)
{
    // The other five entries are far over both limits and entry 0 has an odd flag value, yet the
    // check passes with just its closing line.
    for (int i = 1; i < 6; ++i) {
        handle_.record(0).cross_talk[i].leftavg = 50.0f;
        handle_.record(0).cross_talk[i].difference = 50.0f;
    }
    entry().flag = -7;
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckCrossTalk(handle_.get()), 0);
    expectRecords(capture.stop(), {rec(4, "Zuvo_Calib_CheckCrossTalk", 83,
                                       "Zuvo_Calib_CheckCrossTalk:cross_talk done eStatus:0!!!\n")});
}

TEST_F(CrossTalk, FailureMessages)
{
    // The first two values are merely printed. The failure comes from leftavg, whose magnitude 0.5
    // exceeds 0.4, while 0.125 stays within 0.25. The "done" line with the status is logged after
    // a pass too; the other two lines belong to the failure.
    entry().fre = 100.5f;
    entry().cdma = 200;
    entry().leftavg = -0.5f;
    entry().difference = 0.125f;
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckCrossTalk(handle_.get()), -1);
    expectRecords(
        capture.stop(),
        {
            rec(6, "Zuvo_Calib_CheckCrossTalk", 78,
                "Zuvo_Calib_CheckCrossTalk: fre:100.500000, cdma:200, leftavg:-0.500000, "
                "difference:0.125000, cross_talk error!!!\n"),
            rec(4, "Zuvo_Calib_CheckCrossTalk", 83, "Zuvo_Calib_CheckCrossTalk:cross_talk done eStatus:-1!!!\n"),
            rec(6, "Zuvo_Calib_CheckCrossTalk", 86, "Zuvo_Calib_CheckCrossTalk: Cross_talk error!!!\n"),
        });
}

TEST_F(CrossTalk, BadInput)
{
    const LogRecord message =
        rec(6, "Zuvo_Calib_CheckCrossTalk", 69, "Zuvo_Calib_CheckCameraParams:input params error!\n");
    {
        LogCapture capture;
        EXPECT_EQ(Zuvo_Calib_CheckCrossTalk(nullptr), -1);
        expectRecords(capture.stop(), {message});
    }
    {
        // A settings object without a left limit is refused in the same way and with the same
        // message as a missing handle, because entry 0 of this list is read without a fallback.
        handle_.settings().m_vecCECLeftThreshold.clear();
        LogCapture capture;
        EXPECT_EQ(Zuvo_Calib_CheckCrossTalk(handle_.get()), -1);
        expectRecords(capture.stop(), {message});
    }
}

// ---------------------------------------------------------------------------------------------
// Depth check

using DepthChange = std::function<void(Zuvo_Calib_OutputParams &, std::vector<tagDepthCheckTheshold> &)>;

// Fixture for the depth tests. The twelve threshold records stand for two rows of six work modes,
// so row d, mode w is at index d * 6 + w. In each record the limits are, in order: multi-frame,
// plane, absolute depth, RMS and relative precision.
class DepthCheck : public ::testing::Test {
protected:
    DepthCheck() : handle_(1)
    {
        // Generous thresholds; every result starts at 0 and passes.
        handle_.settings().m_vecDepthCheckTheshold.assign(12, tagDepthCheckTheshold{1.0f, 2.0f, 3.0f, 4.0f, 0.5f});
    }
    Zuvo_Calib_OutputParams &rec0() { return handle_.record(0); }
    std::vector<tagDepthCheckTheshold> &thresholds() { return handle_.settings().m_vecDepthCheckTheshold; }

    OwnedHandle handle_;
};

// Reads the line number from a logged message. The parse stops at the first character that is not
// a digit, so the width of 5 is only an upper bound. It suits only messages with the 24-character
// field described below; others may make stoi throw.
int lineOf(const LogRecord &r)
{
    // "[ " + 24 characters + " - " puts the line number at column 29.
    return std::stoi(r.message.substr(29, 5));
}

// One depth case: the distance selector, a change to record and thresholds, the expected code and
// the line numbers of the error records. The selector is 0 for 50 cm and 1 for 70 cm; other values
// are neither.
struct DepthCase {
    const char *name;
    unsigned char distance;
    DepthChange change;
    int expected;
    std::vector<int> errorLines; // priority-6 records, in order
};

void PrintTo(const DepthCase &c, std::ostream *os)
{
    *os << c.name;
}

class DepthPrecedence : public DepthCheck, public ::testing::WithParamInterface<DepthCase> {};

// Testing goes on after a failure, and a later failure replaces the return code. The case
// therefore compares the list of all error lines as well as the code, which names only the last
// one.
TEST_P(DepthPrecedence, LastFailureWins)
{
    const DepthCase &c = GetParam();
    rec0().ucDistance = c.distance;
    c.change(rec0(), thresholds());
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckDepthParams(handle_.get()), c.expected);
    std::vector<int> lines;
    for (const auto &r : capture.stop())
        if (r.priority == 6)
            lines.push_back(lineOf(r));
    EXPECT_EQ(lines, c.errorLines);
    EXPECT_EQ(rec0().ucStatus, 0xFF);
}

// The codes are 27 for RMS, 28 for column or row precision, 24 for multi-frame, 25 for plane and
// 26 for absolute depth. They do not rank by number: the last test that fails decides. In
// rms_then_multiframe, 4.5 > 4 sets 27 in work mode 4, then 1.5 > 1 replaces it with 24.
INSTANTIATE_TEST_SUITE_P(
    Cases, DepthPrecedence,
    ::testing::Values(
        DepthCase{"all_pass", 0, [](auto &, auto &) {}, 0, {}},
        DepthCase{"rms_then_multiframe",
                  0,
                  [](auto &r, auto &) {
                      r.tDepth_check_result[0][4].RGB2D_RMS = 4.5f;
                      r.tDepth_check_result[0][5].MultiFrame_Precision = 1.5f;
                  },
                  24,
                  {128, 195}},
        DepthCase{"later_work_mode_outranks_earlier",
                  0,
                  [](auto &r, auto &t) {
                      // Work mode 1 fails first, with magnitude 0.3 over its lowered limit of 0.2,
                      // and sets 28. Work mode 3 then fails on RMS and leaves 27.
                      r.tDepth_check_result[0][1].Relative_precision_colerror = -0.3f;
                      t[1].RelativePrecision_Treshold = 0.2f;
                      r.tDepth_check_result[0][3].RGB2D_RMS = 5.0f;
                  },
                  27,
                  {135, 128}},
        DepthCase{"row_outranks_rms_in_one_work_mode",
                  0,
                  [](auto &r, auto &) {
                      r.tDepth_check_result[0][2].RGB2D_RMS = 5.0f;
                      r.tDepth_check_result[0][2].Relative_precision_rowerror = 0.75f;
                  },
                  28,
                  {128, 142}},
        DepthCase{"column_and_row_negative",
                  0,
                  [](auto &r, auto &) {
                      // Both relative errors are judged by magnitude against the same limit, 0.75
                      // > 0.5. Each logs its own line even though they share code 28.
                      r.tDepth_check_result[0][0].Relative_precision_colerror = -0.75f;
                      r.tDepth_check_result[0][0].Relative_precision_rowerror = -0.75f;
                  },
                  28,
                  {135, 142}},
        DepthCase{"plane_outranks_multiframe",
                  0,
                  [](auto &r, auto &) {
                      r.tDepth_check_result[0][5].MultiFrame_Precision = 1.5f;
                      r.tDepth_check_result[0][5].Plan_Precision = 2.5f;
                  },
                  25,
                  {195, 201}},
        DepthCase{"absolute_outranks_plane_and_work_modes",
                  0,
                  [](auto &r, auto &) {
                      // The work modes are tested first, then multi-frame, plane and absolute
                      // depth of entry 5. Three tests fail here and the absolute depth, as the
                      // last, sets 26.
                      r.tDepth_check_result[0][5].RGB2D_RMS = 5.0f;
                      r.tDepth_check_result[0][5].Plan_Precision = 2.5f;
                      r.tDepth_check_result[0][5].Absolute_depth_erratio = 3.5f;
                  },
                  26,
                  {128, 201, 208}},
        DepthCase{"absolute_is_signed",
                  0,
                  [](auto &r, auto &t) {
                      // Absolute depth is compared with its sign, so -5 passes a limit of 1. RMS
                      // behaves the same way in the next case; column and row errors do not.
                      r.tDepth_check_result[0][5].Absolute_depth_erratio = -5.0f;
                      t[5].DepthErratio_Treshold = 1.0f;
                  },
                  0,
                  {}},
        DepthCase{"rms_is_signed", 0, [](auto &r, auto &) { r.tDepth_check_result[0][0].RGB2D_RMS = -9.0f; }, 0, {}},
        DepthCase{"equal_passes",
                  0,
                  [](auto &r, auto &) {
                      // Every value sits exactly on its limit, including one negative relative
                      // error, and nothing may be logged as an error.
                      auto &f = r.tDepth_check_result[0][5];
                      f.RGB2D_RMS = 4.0f;
                      f.Relative_precision_colerror = -0.5f;
                      f.Relative_precision_rowerror = 0.5f;
                      f.MultiFrame_Precision = 1.0f;
                      f.Plan_Precision = 2.0f;
                      f.Absolute_depth_erratio = 3.0f;
                  },
                  0,
                  {}},
        DepthCase{"nan_passes",
                  0,
                  [](auto &r, auto &t) {
                      auto &f = r.tDepth_check_result[0][5];
                      f.RGB2D_RMS = kNaN;
                      f.Relative_precision_colerror = kNaN;
                      f.MultiFrame_Precision = kNaN;
                      t[5].PlanPrecision_Treshold = kNaN;
                      f.Plan_Precision = 50.0f;
                  },
                  0,
                  {}},
        DepthCase{"mode_70_skips_work_modes",
                  1,
                  [](auto &r, auto &) {
                      // At selector 1 none of row 0 is read, neither the work modes nor its final
                      // entry, so these two bad values go unnoticed.
                      r.tDepth_check_result[0][2].RGB2D_RMS = 5.0f;
                      r.tDepth_check_result[0][5].MultiFrame_Precision = 1.5f;
                  },
                  0,
                  {}},
        DepthCase{"mode_70_tests_row_1_against_record_11",
                  1,
                  [](auto &r, auto &t) {
                      // 1.5 is over the 1.25 set in record 11 but under the 2.0 of the other
                      // records. The failure therefore shows that row 1, mode 5 is paired with
                      // threshold 1 * 6 + 5 = 11.
                      r.tDepth_check_result[1][5].Plan_Precision = 1.5f;
                      t[11].PlanPrecision_Treshold = 1.25f;
                  },
                  25,
                  {201}},
        DepthCase{"mode_70_ignores_row_1_work_modes",
                  1,
                  [](auto &r, auto &) { r.tDepth_check_result[1][0].RGB2D_RMS = 5.0f; },
                  0,
                  {}},
        DepthCase{"other_distance_tests_row_0_final_only",
                  2,
                  [](auto &r, auto &) {
                      // For a selector other than 0 and 1, only the final entry of row 0 is
                      // tested. The bad work mode and the bad row 1 value are ignored, and the one
                      // error comes from multi-frame.
                      r.tDepth_check_result[0][3].RGB2D_RMS = 5.0f;
                      r.tDepth_check_result[1][5].Plan_Precision = 5.0f;
                      r.tDepth_check_result[0][5].MultiFrame_Precision = 1.5f;
                  },
                  24,
                  {195}},
        DepthCase{"distance_255_tests_row_0_final_only",
                  0xFF,
                  [](auto &r, auto &) { r.tDepth_check_result[0][5].Absolute_depth_erratio = 3.5f; },
                  26,
                  {208}}),
    [](const ::testing::TestParamInfo<DepthCase> &info) { return info.param.name; });

// Threshold record i carries 10 i + field number + 0.25, so a log line shows which record it read.
void numberThresholds(std::vector<tagDepthCheckTheshold> &t)
{
    for (size_t i = 0; i < t.size(); ++i) {
        // For record 5 the base is 50.25, giving limits from 51.25 to 55.25. With fields 1 to 5
        // and steps of 10, no two limits are equal, and the quarter is exact in a float.
        const float base = 10.0f * static_cast<float>(i) + 0.25f;
        t[i] = tagDepthCheckTheshold{base + 1.0f, base + 2.0f, base + 3.0f, base + 4.0f, base + 5.0f};
    }
}

// The six value lines logged ahead of the final three tests, whatever their outcome. "m" is the
// row and appears in the text of both the result and the threshold lines.
std::vector<LogRecord> finalRecords(int m, float multi, float multiT, float plan, float planT, float abs, float absT)
{
    const char *f = "Zuvo_Calib_CheckDepthParams";
    return {
        rec(4, f, 187, formatted("tDepth_check_result[%d][5].MultiFrame_Precision = %f\n", m, multi)),
        rec(4, f, 188, formatted("stDepthCheckTreshold[%d][5].MultiFramePrecisionn_Treshold = %f\n", m, multiT)),
        rec(4, f, 189, formatted("tDepth_check_result[%d][5].Plan_Precision = %f\n", m, plan)),
        rec(4, f, 190, formatted("stDepthCheckTreshold[%d][5].PlanPrecision_Treshold = %f\n", m, planT)),
        rec(4, f, 191, formatted("tDepth_check_result[%d][5].Absolute_depth_erratio = %f\n", m, abs)),
        rec(4, f, 192, formatted("stDepthCheckTreshold[%d][5].DepthErratio_Treshold = %f\n", m, absT)),
    };
}

TEST_F(DepthCheck, FullLogAtFiftyCentimetres)
{
    numberThresholds(thresholds());
    for (int w = 0; w < 6; ++w) {
        auto &r = rec0().tDepth_check_result[0][w];
        r.RGB2D_RMS = 0.5f * static_cast<float>(w);
        r.Relative_precision_colerror = -0.125f * static_cast<float>(w);
        r.Relative_precision_rowerror = 0.0625f * static_cast<float>(w);
    }
    // The magnitude 20.5 is over the 15.25 of record 1, which would give code 28. The absolute
    // depth failure further down comes later and makes the result 26.
    rec0().tDepth_check_result[0][1].Relative_precision_colerror = -20.5f; // threshold 15.25
    rec0().tDepth_check_result[0][5].MultiFrame_Precision = 1.5f;
    rec0().tDepth_check_result[0][5].Plan_Precision = 2.5f;
    rec0().tDepth_check_result[0][5].Absolute_depth_erratio = 70.0f;  // threshold 53.25
    rec0().tDepth_check_result[1][5].Absolute_depth_erratio = 999.0f; // row 1 is not read

    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckDepthParams(handle_.get()), 26);
    const char *f = "Zuvo_Calib_CheckDepthParams";
    std::vector<LogRecord> expected = {rec(4, f, 117, "Zuvo_Depth_check distance is MODE_DISTANCE_50CM!!!\n")};
    // Each work mode logs its five values and is then judged, before the next mode starts. The
    // error of mode 1 must therefore appear between the blocks of modes 1 and 2, not at the end.
    for (int w = 0; w < 6; ++w) {
        const auto &r = rec0().tDepth_check_result[0][w];
        const float base = 10.0f * static_cast<float>(w) + 0.25f;
        expected.push_back(rec(4, f, 121, formatted("tDepth_check_result[0][%d].RGB2D_RMS = %f\n", w, r.RGB2D_RMS)));
        expected.push_back(
            rec(4, f, 122, formatted("stDepthCheckTreshold[0][%d].RGBD_RMS_Treshold = %f\n", w, base + 4.0f)));
        expected.push_back(rec(4, f, 123,
                               formatted("tDepth_check_result[0][%d].Relative_precision_colerror = %f\n", w,
                                         r.Relative_precision_colerror)));
        expected.push_back(rec(4, f, 124,
                               formatted("tDepth_check_result[0][%d].Relative_precision_rowerror = %f\n", w,
                                         r.Relative_precision_rowerror)));
        expected.push_back(
            rec(4, f, 125, formatted("stDepthCheckTreshold[0][%d].RelativePrecision_Treshold = %f\n", w, base + 5.0f)));
        if (w == 1)
            expected.push_back(rec(6, f, 135,
                                   "workdistance(0),workmod(1) Relative_precision_colerror(-20.500000) threadhold = "
                                   "(15.250000)\n"));
    }
    for (const auto &r : finalRecords(0, 1.5f, 51.25f, 2.5f, 52.25f, 70.0f, 53.25f))
        expected.push_back(r);
    expected.push_back(rec(
        6, f, 208, "workdistance(0),workmod(5) absolute_depth Test error.rms(70.000000) threadhold = (53.250000)\n"));
    expected.push_back(rec(4, f, 214, "Zuvo_Calib_CheckDepthParams retvalue = 26,run end\n"));
    expectRecords(capture.stop(), expected);
}

TEST_F(DepthCheck, FullLogAtSeventyCentimetres)
{
    numberThresholds(thresholds());
    auto &r = rec0().tDepth_check_result[1][5];
    // Row 1 takes its limits from record 11, whose base is 110.25. 112 is over 111.25, and the
    // other two values pass, the negative absolute depth because its sign counts.
    r.MultiFrame_Precision = 112.0f; // threshold 111.25
    r.Plan_Precision = 0.5f;
    r.Absolute_depth_erratio = -3.0f;
    rec0().ucDistance = 1;
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckDepthParams(handle_.get()), 24);
    const char *f = "Zuvo_Calib_CheckDepthParams";
    // No work-mode lines are expected at this distance: the mode line is followed directly by the
    // six final values, the one error and the closing line.
    std::vector<LogRecord> expected = {rec(4, f, 150, "Zuvo_Depth_check distance is MODE_DISTANCE_70CM!!!\n")};
    for (const auto &x : finalRecords(1, 112.0f, 111.25f, 0.5f, 112.25f, -3.0f, 113.25f))
        expected.push_back(x);
    expected.push_back(rec(6, f, 195, "workdistance(1),workmod(5) MultiFrame_Precision Test error:(112.000000)\n"));
    expected.push_back(rec(4, f, 214, "Zuvo_Calib_CheckDepthParams retvalue = 24,run end\n"));
    expectRecords(capture.stop(), expected);
}

TEST_F(DepthCheck, OtherDistanceLogsNoModeAndUsesRowZero)
{
    numberThresholds(thresholds());
    rec0().ucDistance = 2;
    rec0().tDepth_check_result[0][5].Plan_Precision = 60.0f; // threshold 52.25
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckDepthParams(handle_.get()), 25);
    const char *f = "Zuvo_Calib_CheckDepthParams";
    // The list begins with the final values, as no distance line is logged for this selector. The
    // limits 51.25 to 53.25 are those of record 5, and the texts show row 0.
    std::vector<LogRecord> expected = finalRecords(0, 0.0f, 51.25f, 60.0f, 52.25f, 0.0f, 53.25f);
    expected.push_back(rec(6, f, 201, "workdistance(0),workmod(5) Plan_Precision Test error:(60.000000)\n"));
    expected.push_back(rec(4, f, 214, "Zuvo_Calib_CheckDepthParams retvalue = 25,run end\n"));
    expectRecords(capture.stop(), expected);
}

TEST_F(DepthCheck, BadInput)
{
    const LogRecord message =
        rec(6, "Zuvo_Calib_CheckDepthParams", 99, "Zuvo_Calib_CheckCameraParams:input params error!\n");
    {
        LogCapture capture;
        EXPECT_EQ(Zuvo_Calib_CheckDepthParams(nullptr), -1);
        expectRecords(capture.stop(), {message});
    }
    // Eleven is one short of the required twelve. It is refused although the default selector 0
    // needs only records 0 to 5, so the size test does not depend on the distance.
    const size_t sizes[] = {0, 1, 11};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        thresholds().resize(size);
        thresholds().shrink_to_fit(); // so a read past the end is caught by the sanitizer build
        LogCapture capture;
        EXPECT_EQ(Zuvo_Calib_CheckDepthParams(handle_.get()), -1);
        expectRecords(capture.stop(), {message});
    }
}

TEST_F(DepthCheck, RecordsBeyondTwelveAreIgnored)
{
    // The thirteenth record has limits of -1, and the results are 0. Reading it would therefore
    // turn the pass into a failure.
    thresholds().push_back(tagDepthCheckTheshold{-1.0f, -1.0f, -1.0f, -1.0f, -1.0f});
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckDepthParams(handle_.get()), 0);
    capture.stop();
}

} // namespace

namespace {

// A handle without settings or records is refused like a missing one, before anything is read.
TEST(ChecksInput, HandleWithoutSettingsOrRecordsIsRefused)
{
    Zuvo_Calib_Handle empty;
    // All-zero bytes leave the handle's pointers null, so there is neither a settings object nor a
    // record to look at.
    std::memset(&empty, 0, sizeof empty);
    Zuvo_Calib_Result result;
    std::memset(&result, 0xCC, sizeof result);
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CheckParams(&empty, &result), -1);
    EXPECT_EQ(Zuvo_Calib_CheckCameraParams(&empty), -1);
    EXPECT_EQ(Zuvo_Calib_CheckCrossTalk(&empty), -1);
    EXPECT_EQ(Zuvo_Calib_CheckDepthParams(&empty), -1);
    expectRecords(capture.stop(),
                  {
                      rec(6, "Zuvo_Calib_CheckParams", 24, "Zuvo_Calib_CheckParams:input params null!\n"),
                      rec(6, "Zuvo_Calib_CheckCameraParams", 224, "Zuvo_Calib_CheckCameraParams:input params error!\n"),
                      rec(6, "Zuvo_Calib_CheckCrossTalk", 69, "Zuvo_Calib_CheckCameraParams:input params error!\n"),
                      rec(6, "Zuvo_Calib_CheckDepthParams", 99, "Zuvo_Calib_CheckCameraParams:input params error!\n"),
                  });
    // The marker byte is still there, so Zuvo_Calib_CheckParams gave up before copying the header.
    EXPECT_EQ(result.ucStatus, 0xCC);
}

} // namespace
