// The settings reader: GetSetting's results and messages, the parse sequence, the count tests and the defaults.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "log_capture.h"
#include "settings_support.h"
#include "temp_dir.h"
#include "zuvo_settings.h"

using zuvo::test::cameraInfo;
using zuvo::test::dataPath;
using zuvo::test::expectSameSettings;
using zuvo::test::LogCapture;
using zuvo::test::LogRecord;
using zuvo::test::prefixed;
using zuvo::test::sampleSettingsYaml;
using zuvo::test::TempDir;
using zuvo::test::withKey;
using zuvo::test::withoutKey;
using zuvo::test::zuvoRecord;

namespace {

LogRecord error(const char *function, int line, const std::string &text)
{
    return zuvoRecord(6, prefixed(function, line, text));
}

const LogRecord kOpenFailure = error("GetSetting", 22, "Could not open the configuration file: \"");
const LogRecord kInvalidInput = error("GetSetting", 32, "GetSetting:Invalid input detected. Application stopping.\n");
const LogRecord kParamsInvalid = error("PraseParams", 206, "CheckParamsValid:params check invalid\n");

// The raw list texts of tests/data/settings.yaml.
const char kCircleBoard[] = "{7,9,30.0,50,0},{7,9,30.0,70,0}";
const char kCameraParams[] = "{1,0,320.0,240.0,320.0,240.0,0,0,20.0,0.0,0.0,0.0,0.0,0.0,0,0,0},"
                             "{2,0,320.0,240.0,320.0,240.0,0,0,20.0,0.0,0.0,0.0,0.0,0.0,0,0,0}";
const char kCameraThreshold[] = "{1,0,20.0,20.0,24.0,24.0,16.0,16.0,3.0,2.0,2.5,1.5,1.5,1.0,0,0,0},"
                                "{2,0,20.0,20.0,24.0,24.0,16.0,16.0,3.5,2.5,3.0,1.5,1.5,1.0,0,0,0}";
const char kDepthThreshold[] =
    "{2.0,3.0,1.0,1.5,1.0},{2.0,3.0,1.0,1.5,1.0},{2.5,3.5,1.0,1.5,1.0},{2.5,3.5,1.0,1.5,1.0},"
    "{3.0,4.0,1.5,2.0,1.5},{3.0,4.0,1.5,2.0,1.5},{3.0,4.0,1.0,2.0,1.5},{3.0,4.0,1.0,2.0,1.5},"
    "{3.5,4.5,1.0,2.0,1.5},{3.5,4.5,1.0,2.0,1.5},{4.0,5.0,1.5,2.5,2.0},{4.0,5.0,1.5,2.5,2.0}";

// What tests/data/settings.yaml holds, written out by hand from the file's text.
Settings expectedSample()
{
    Settings s;
    s.m_strCircleBoardInfo = kCircleBoard;
    s.m_vecCircleBoardInfo = {{7, 9, 30.0f, 50, 0}, {7, 9, 30.0f, 70, 0}};
    s.m_fFrontAngleThreshold = 0.12f;
    s.m_fZRotateThreshold = 0.12f;
    s.m_iBsDetectCircle = 1;
    s.m_zuvo_offset_calib = 3;
    s.m_iBinaryMethod = 4;
    s.m_iBinaryThreshold = 5;
    s.m_iDebugLevel = 0;
    s.m_strInputFile = "calib_input.yaml";
    s.m_strWriteOutputFileName = "calib_output.txt";
    s.m_iCalibChartVersion = 3;
    s.m_iCalibChartPattern = 0;
    s.m_iCalibVersion = 1;
    s.m_iBoardDistanceNum = 2;
    s.m_strPhotosInOneDistance = "{5,5}";
    s.m_vecPhotosInOneDistance = {5, 5};
    s.m_strBoardDistance = "{50,70}";
    s.m_vecBoardDistance = {50, 70};
    s.m_iOTPDepthBufferSize = 4220;
    s.m_iOTPOffsetBufferSize = 4220;
    s.m_iOTPPRECECBufferSize = 309248;
    s.m_iOTPCECBufferSize = 317440;
    s.m_iOTPFPNBufferSize = 307200;
    s.m_strFreqData = "{100.0}";
    s.m_vecFreqData = {100.0f};
    s.m_strCECGrayThreshold = "{30,200}";
    s.m_grayThresthold = {30, 200};
    s.m_iCECConfEdgeThreshold = 50;
    s.m_iCECImageHeight = 480;
    s.m_iCECImageWidth = 640;
    s.m_iCECBlockNum = 4;
    s.m_iCECAreaMin = 200;
    s.m_iCECAreaMax = 20000;
    s.m_iCECLengthMin = 20;
    s.m_iCECLengthMax = 600;
    s.m_iCECPixelNum = 307200;
    s.m_iCECLockupTableSize = 4096;
    s.m_strRoi = "{280,200},{360,280}";
    s.m_Roi = {cv::Point(280, 200), cv::Point(360, 280)};
    s.m_iCECCatTreePositionError = 10;
    s.m_strCECPositionCheckCenter = "{320,240}";
    s.m_ptPositionCheckCenter = cv::Point(320, 240);
    s.m_strCECGroundTruth60M = "{500.0,750.0,1000.0,1250.0,1500.0,1750.0}";
    s.m_groundTruth60M = {500.0f, 750.0f, 1000.0f, 1250.0f, 1500.0f, 1750.0f};
    s.m_strCECGroundTruth100M = "{300.0,450.0,600.0,750.0,900.0,1050.0}";
    s.m_groundTruth100M = {300.0f, 450.0f, 600.0f, 750.0f, 900.0f, 1050.0f};
    s.m_groundTruthNum = 6;
    s.m_grayThrestholdNum = 2;
    s.m_RoiNum = 2;
    s.m_strCECPhaseOffset = "{0.125,-0.05}";
    s.m_vecCECPhaseOffset = {0.125f, static_cast<float>(-0.05)};
    s.m_strWriteCECResultsFileName = "cec_results.txt";
    s.m_fCECCheckThreshold = 0.3f;
    s.m_strCECLeftThreshold = "{0.4}";
    s.m_vecCECLeftThreshold = {static_cast<float>(0.4)};
    s.m_iCECCheckFlag = 1;
    s.m_iCECCheckUp = 40;
    s.m_iCECCheckDown = 440;
    s.m_iCECCheckLeft = 80;
    s.m_iCECCheckRight = 560;
    s.m_strAdditionalOffsetRoi = "{300,220,40,40}";
    s.m_vecAdditionalOffsetRoi = {300.0f, 220.0f, 40.0f, 40.0f};
    s.m_strAdditionalOffsetThreshold = "{5.0,10.0}";
    s.m_vecAdditionalOffsetThreshold = {5.0f, 10.0f};
    s.m_strCameraParams = kCameraParams;
    s.m_vecCameraParams = {cameraInfo(1, 320, 240, 320, 240, 0, 0, {20, 0, 0}, {0, 0, 0}),
                           cameraInfo(2, 320, 240, 320, 240, 0, 0, {20, 0, 0}, {0, 0, 0})};
    s.m_strCameraParamsThreshold = kCameraThreshold;
    s.m_vecCameraParamsThreshold = {cameraInfo(1, 20, 20, 24, 24, 16, 16, {3.0f, 2.0f, 2.5f}, {1.5f, 1.5f, 1.0f}),
                                    cameraInfo(2, 20, 20, 24, 24, 16, 16, {3.5f, 2.5f, 3.0f}, {1.5f, 1.5f, 1.0f})};
    s.m_iDepthCheckThesholdnum = 12;
    s.m_fUniformityThreshold = 0.1f;
    s.m_fUniformityCenterBrightnessThreshold = 20.0f;
    s.m_fDepthCheckDistance = 500.0f;
    s.m_strDepthCheckThreshold = kDepthThreshold;
    s.m_vecDepthCheckTheshold = {
        {2.0f, 3.0f, 1.0f, 1.5f, 1.0f}, {2.0f, 3.0f, 1.0f, 1.5f, 1.0f}, {2.5f, 3.5f, 1.0f, 1.5f, 1.0f},
        {2.5f, 3.5f, 1.0f, 1.5f, 1.0f}, {3.0f, 4.0f, 1.5f, 2.0f, 1.5f}, {3.0f, 4.0f, 1.5f, 2.0f, 1.5f},
        {3.0f, 4.0f, 1.0f, 2.0f, 1.5f}, {3.0f, 4.0f, 1.0f, 2.0f, 1.5f}, {3.5f, 4.5f, 1.0f, 2.0f, 1.5f},
        {3.5f, 4.5f, 1.0f, 2.0f, 1.5f}, {4.0f, 5.0f, 1.5f, 2.5f, 2.0f}, {4.0f, 5.0f, 1.5f, 2.5f, 2.0f}};
    s.m_strDepthCheckParameter = "{10,100,0.8,3.0}";
    s.m_stDepthCheckParams = tagDepthCheckParams{};
    s.m_stDepthCheckParams.iParam0 = 10;
    s.m_stDepthCheckParams.iParam1 = 100;
    s.m_stDepthCheckParams.fParam2 = static_cast<float>(0.8);
    s.m_stDepthCheckParams.fParam3 = 3.0f;
    return s;
}

// Runs GetSetting on settings text written to a temporary YAML file, capturing the log.
struct ReadResult {
    int result;
    std::vector<LogRecord> records;
};

ReadResult readText(Settings &settings, const std::string &text, const char *name = "settings.yaml")
{
    TempDir dir;
    const std::string path = dir.write(name, text);
    LogCapture capture;
    const int result = GetSetting(settings, path);
    return {result, capture.stop()};
}

// ---------------------------------------------------------------------------------------------
// Files that OpenCV cannot open or read, and "Settings" entries that are no map.

struct UnreadableCase {
    const char *name;
    const char *file;    // written to a temporary file of this name; nullptr: no file at all
    const char *content;
    bool marksInvalid;   // whether the read had started (the object is then marked invalid)
};

void PrintTo(const UnreadableCase &c, std::ostream *os)
{
    *os << c.name;
}

class GetSettingUnreadable : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(GetSettingUnreadable, FailsWithTheOpenMessageAndNoException)
{
    const UnreadableCase &c = GetParam();
    TempDir dir;
    const std::string path = c.file ? dir.write(c.file, c.content) : dir.file("missing.yaml");
    Settings settings = expectedSample();
    const Settings before = settings;

    LogCapture capture;
    int result = 0;
    EXPECT_NO_THROW(result = GetSetting(settings, path));
    const auto &records = capture.stop();

    EXPECT_EQ(result, -1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], kOpenFailure);
    // OpenCV's own complaints share standard error but are no records of the library.
    for (const auto &line : capture.otherLines())
        EXPECT_EQ(line.rfind("[", 0), 0u) << line;

    Settings expected = before;
    expected.m_bValidInput = !c.marksInvalid;
    expectSameSettings(settings, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetSettingUnreadable,
    ::testing::Values(
        UnreadableCase{"missing_file", nullptr, "", false},
        UnreadableCase{"empty_file", "empty.yaml", "", false},
        UnreadableCase{"garbage", "garbage.yaml", "garbage \x01\x02 ::: {{{\n", false},
        UnreadableCase{"yaml_without_directive", "plain.yaml", "Settings:\n  Board_Distance_Num: 2\n", false},
        UnreadableCase{"truncated_xml", "cut.xml", "<?xml version=\"1.0\"?>\n<opencv_storage>\n<Settings>\n", false},
        UnreadableCase{"top_level_is_a_sequence", "array.json", "[1, 2, 3]\n", false},
        UnreadableCase{"settings_is_a_number", "scalar.yaml", "%YAML:1.0\nSettings: 5\n", true},
        UnreadableCase{"settings_is_a_text", "text.yaml", "%YAML:1.0\nSettings: \"{50,70}\"\n", true},
        UnreadableCase{"settings_is_a_sequence", "seq.yaml", "%YAML:1.0\nSettings: [1, 2]\n", true},
        UnreadableCase{"json_settings_is_a_sequence", "seq.json", "{\"Settings\": [50, 70]}\n", true}),
    [](const ::testing::TestParamInfo<UnreadableCase> &info) { return info.param.name; });

TEST(GetSetting, MissingFileLeavesOpenCvsOwnLineOutOfTheRecords)
{
    TempDir dir;
    Settings settings;
    LogCapture capture;
    EXPECT_EQ(GetSetting(settings, dir.file("nothing_here.yaml")), -1);
    const auto &records = capture.stop();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], kOpenFailure);
    // OpenCV reports the missing file itself unless its logging is switched off.
    ASSERT_LE(capture.otherLines().size(), 1u);
    if (!capture.otherLines().empty()) {
        EXPECT_NE(capture.otherLines()[0].find("Can't open file"), std::string::npos) << capture.otherLines()[0];
    }
}

TEST(GetSetting, ObjectInterruptedByAnExceptionStaysInvalid)
{
    Settings settings;
    EXPECT_EQ(readText(settings, "%YAML:1.0\nSettings: 5\n").result, -1);
    EXPECT_FALSE(settings.m_bValidInput);
    // Nothing had been stored: the first lookup raised.
    EXPECT_EQ(settings.m_zuvo_offset_calib, 1);

    const ReadResult again = readText(settings, sampleSettingsYaml());
    EXPECT_EQ(again.result, -1);
    ASSERT_EQ(again.records.size(), 1u);
    EXPECT_EQ(again.records[0], kInvalidInput);
    EXPECT_TRUE(settings.m_vecBoardDistance.empty());
}

TEST(SettingsRead, NodeThatIsNoMapMarksTheObjectInvalidWithoutAnException)
{
    TempDir dir;
    cv::FileStorage storage(dir.write("scalar.yaml", "%YAML:1.0\nSettings: 5\n"), cv::FileStorage::READ);
    Settings settings;
    LogCapture capture;
    EXPECT_NO_THROW(settings.read(storage["Settings"]));
    EXPECT_TRUE(capture.stop().empty());
    EXPECT_FALSE(settings.m_bValidInput);
}

// ---------------------------------------------------------------------------------------------
// The bundled sample in every format.

class BundledSettings : public ::testing::TestWithParam<const char *> {};

TEST_P(BundledSettings, ReadsToTheSampleValues)
{
    Settings settings;
    LogCapture capture;
    EXPECT_EQ(GetSetting(settings, dataPath(GetParam())), 1);
    EXPECT_TRUE(capture.stop().empty());
    expectSameSettings(settings, expectedSample());
}

INSTANTIATE_TEST_SUITE_P(Formats, BundledSettings,
                         ::testing::Values("settings.yaml", "settings.xml", "settings.json", "settings.yaml.gz"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             std::string name = info.param;
                             for (auto &ch : name)
                                 if (ch == '.')
                                     ch = '_';
                             return name;
                         });

TEST(BundledSettings, SampleMeetsTheNeedsOfTheLaterStages)
{
    Settings s;
    ASSERT_EQ(GetSetting(s, dataPath("settings.yaml")), 1);
    EXPECT_EQ(s.m_zuvo_offset_calib, 3);
    ASSERT_EQ(s.m_vecBoardDistance.size(), 2u);
    ASSERT_EQ(s.m_vecCameraParams.size(), 2u);
    ASSERT_EQ(s.m_vecCameraParamsThreshold.size(), 2u);
    EXPECT_GE(s.m_vecDepthCheckTheshold.size(), 12u);
    EXPECT_FALSE(s.m_vecCECLeftThreshold.empty());
    // Offset image cleared over 4,220 bytes; camera image packing clears as much.
    EXPECT_GE(s.m_iOTPOffsetBufferSize, 4220);
    EXPECT_GE(s.m_iOTPDepthBufferSize, 4220);
    EXPECT_GE(s.m_iOTPPRECECBufferSize, 309248);
    // CEC image: 87,108 cleared bytes, and 732 header bytes before a JPEG of at most 316,000.
    EXPECT_GE(s.m_iOTPCECBufferSize, 732 + 316000);
    EXPECT_GE(s.m_iOTPCECBufferSize, 708 + s.m_iOTPFPNBufferSize);
    EXPECT_EQ(s.m_iCECImageWidth, 640);
    EXPECT_GE(s.m_iCECImageHeight, 1);
    EXPECT_LE(s.m_iCECImageHeight, 480);
}

// ---------------------------------------------------------------------------------------------
// A required list that yields no items, each failing at its own step.

struct ListCase {
    const char *name;
    const char *key;
    const char *value; // nullptr: the key is left out
    int line;
    const char *text;
};

void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.name;
}

class RequiredList : public ::testing::TestWithParam<ListCase> {};

TEST_P(RequiredList, FailsAtItsStepWithItsMessage)
{
    const ListCase &c = GetParam();
    const std::string yaml = sampleSettingsYaml();
    Settings settings;
    const ReadResult r = readText(settings, c.value ? withKey(yaml, c.key, c.value) : withoutKey(yaml, c.key));
    EXPECT_EQ(r.result, -1);
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0], error("PraseParams", c.line, c.text));
    EXPECT_EQ(r.records[1], kInvalidInput);
    EXPECT_FALSE(settings.m_bValidInput);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RequiredList,
    ::testing::Values(
        ListCase{"Board_Distance", "Board_Distance", nullptr, 107, "String2Vector_int: Check distance [] not set! \n"},
        ListCase{"Camera_Params", "Camera_Params", nullptr, 114, "String2CameraParams:get no standard params []\n"},
        ListCase{"Camera_Params_Threshold", "Camera_Params_Threshold", nullptr, 121,
                 "String2CameraParams:get no threshold params []\n"},
        ListCase{"Photos_In_One_Distance", "Photos_In_One_Distance", nullptr, 128,
                 "String2PhotosInOneDistance:get no distance number []\n"},
        ListCase{"CEC_groundTruth60M", "CEC_groundTruth60M", nullptr, 137, "String2GroundTruth60M Error"},
        ListCase{"CEC_groundTruth100M", "CEC_groundTruth100M", nullptr, 143, "String2GroundTruth100M Error"},
        ListCase{"CEC_GrayThreshold", "CEC_GrayThreshold", nullptr, 149, "String2GrayThresthold Error"},
        ListCase{"CEC_Roi", "CEC_Roi", nullptr, 155, "m_strRoi Error"},
        ListCase{"CEC_Phase_offset", "CEC_Phase_offset", nullptr, 161, "m_strCECPhaseOffset Error"},
        ListCase{"Additional_Offset_Roi", "Additional_Offset_Roi", nullptr, 167,
                 "String2Vector_float: get no Count number []\n"},
        ListCase{"Additional_Offset_threshold", "Additional_Offset_threshold", nullptr, 173,
                 "String2Vector_float: get no Count number []\n"},
        ListCase{"Freq_data", "Freq_data", nullptr, 180, "String2Vector_float:get no Count number []\n"},
        ListCase{"CEC_left_threshold", "CEC_left_threshold", nullptr, 187,
                 "String2Vector_float:get no Count number []\n"},
        ListCase{"Depth_Check_Threshold", "Depth_Check_Threshold", nullptr, 194,
                 "String2DepthCheckTheshold:get no Count number []\n"},
        ListCase{"Depth_Check_parameter", "Depth_Check_parameter", nullptr, 200,
                 "String2DepthCheckParams:get no Count number []\n"},
        // The raw text is shown as read, braces included.
        ListCase{"camera_params_braces_only", "Camera_Params", "\"{}\"", 114,
                 "String2CameraParams:get no standard params [{}]\n"},
        ListCase{"freq_data_empty_text", "Freq_data", "\"\"", 180, "String2Vector_float:get no Count number []\n"},
        // A storage sequence or a bare number reads as an empty text.
        ListCase{"board_distance_as_sequence", "Board_Distance", "[50, 70]", 107,
                 "String2Vector_int: Check distance [] not set! \n"},
        ListCase{"board_distance_as_number", "Board_Distance", "50", 107,
                 "String2Vector_int: Check distance [] not set! \n"}),
    [](const ::testing::TestParamInfo<ListCase> &info) { return info.param.name; });

TEST(GetSetting, EmptySettingsMapFailsAtTheFirstTestedStep)
{
    Settings settings;
    const ReadResult r = readText(settings, "%YAML:1.0\nSettings: {}\n");
    EXPECT_EQ(r.result, -1);
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0], error("PraseParams", 107, "String2Vector_int: Check distance [] not set! \n"));
    EXPECT_EQ(r.records[1], kInvalidInput);
    // Every key was missing, so every member holds cv::read's default.
    EXPECT_EQ(settings.m_zuvo_offset_calib, 0);
    EXPECT_EQ(settings.m_iBoardDistanceNum, 0);
    EXPECT_EQ(settings.m_iDepthCheckThesholdnum, 0);
    EXPECT_EQ(settings.m_fUniformityThreshold, 0.0f);
}

TEST(GetSetting, FailureAtStepFiveLeavesTheLaterListsAsTheyWere)
{
    Settings settings;
    const ReadResult r = readText(settings, withoutKey(sampleSettingsYaml(), "Photos_In_One_Distance"));
    EXPECT_EQ(r.result, -1);
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0],
              error("PraseParams", 128, "String2PhotosInOneDistance:get no distance number []\n"));

    // All keys are stored and steps 1 to 4 ran ...
    Settings expected = expectedSample();
    expected.m_strPhotosInOneDistance.clear();
    expected.m_bValidInput = false;
    // ... but nothing from step 5 on: those lists and the point keep a new object's content.
    const Settings fresh;
    expected.m_vecPhotosInOneDistance = fresh.m_vecPhotosInOneDistance;
    expected.m_ptPositionCheckCenter = fresh.m_ptPositionCheckCenter;
    expected.m_groundTruth60M = fresh.m_groundTruth60M;
    expected.m_groundTruth100M = fresh.m_groundTruth100M;
    expected.m_grayThresthold = fresh.m_grayThresthold;
    expected.m_Roi = fresh.m_Roi;
    expected.m_vecCECPhaseOffset = fresh.m_vecCECPhaseOffset;
    expected.m_vecAdditionalOffsetRoi = fresh.m_vecAdditionalOffsetRoi;
    expected.m_vecAdditionalOffsetThreshold = fresh.m_vecAdditionalOffsetThreshold;
    expected.m_vecFreqData = fresh.m_vecFreqData;
    expected.m_vecCECLeftThreshold = fresh.m_vecCECLeftThreshold;
    expected.m_vecDepthCheckTheshold = fresh.m_vecDepthCheckTheshold;
    expected.m_stDepthCheckParams = fresh.m_stDepthCheckParams;
    expectSameSettings(settings, expected);
}

// ---------------------------------------------------------------------------------------------
// Counts that disagree: every test runs and logs, then the parse and GetSetting report.

struct CountCase {
    const char *name;
    std::vector<std::pair<const char *, const char *>> edits; // value nullptr: key left out
    std::vector<std::pair<int, const char *>> messages;        // of CheckParamsValid, in order
};

void PrintTo(const CountCase &c, std::ostream *os)
{
    *os << c.name;
}

class CountMismatch : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountMismatch, LogsEveryFailingTestThenFails)
{
    const CountCase &c = GetParam();
    std::string yaml = sampleSettingsYaml();
    for (const auto &[key, value] : c.edits)
        yaml = value ? withKey(yaml, key, value) : withoutKey(yaml, key);
    Settings settings;
    const ReadResult r = readText(settings, yaml);
    EXPECT_EQ(r.result, -1);
    EXPECT_FALSE(settings.m_bValidInput);

    // The count messages are logged as errors by this unit, whatever priority the call names.
    std::vector<LogRecord> expected;
    for (const auto &[line, text] : c.messages)
        expected.push_back(error("CheckParamsValid", line, text));
    expected.push_back(kParamsInvalid);
    expected.push_back(kInvalidInput);
    EXPECT_EQ(r.records, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CountMismatch,
    ::testing::Values(
        CountCase{"distance_num_3",
                  {{"Board_Distance_Num", "3"}},
                  {{218, "CheckParamsValid:params check invalid: threshold params num[2] != distance num[3]\n"},
                   {223, "CheckParamsValid:params check invalid: chart distacne num[2] != distance num[3]\n"}}},
        CountCase{"distance_num_2_6_reads_as_3",
                  {{"Board_Distance_Num", "2.6"}},
                  {{218, "CheckParamsValid:params check invalid: threshold params num[2] != distance num[3]\n"},
                   {223, "CheckParamsValid:params check invalid: chart distacne num[2] != distance num[3]\n"}}},
        CountCase{"three_chart_distances",
                  {{"Board_Distance", "\"{50,70,90}\""}},
                  {{223, "CheckParamsValid:params check invalid: chart distacne num[3] != distance num[2]\n"}}},
        CountCase{"depth_mode_num_missing",
                  {{"Depth_Check_Mode_Num", nullptr}},
                  {{229, "CheckParamsValid:m_vecDepthCheckTheshold: chart distacne num[12] != "
                         "m_iDepthCheckThesholdnum num[0]\n"}}},
        CountCase{"ground_truth_num_5",
                  {{"CEC_groundTruth_Num", "5"}},
                  {{235, "CheckParamsValid:m_groundTruth100M: m_groundTruth100M num[6] != m_groundTruthNum num[5]\n"},
                   {240, "CheckParamsValid:m_groundTruth60M: m_groundTruth60M num[6] != m_groundTruthNum num[5]\n"}}},
        CountCase{"three_counts_disagree",
                  {{"Depth_Check_Mode_Num", "11"}, {"CEC_Roi_Num", "3"}, {"CEC_GrayThreshold_Num", "1"}},
                  {{229, "CheckParamsValid:m_vecDepthCheckTheshold: chart distacne num[12] != "
                         "m_iDepthCheckThesholdnum num[11]\n"},
                   {245, "CheckParamsValid:m_Roi: Roi num[2] != m_RoiNum num[3]\n"},
                   {250, "CheckParamsValid: m_grayThresthold:m_grayThresthold num[2] != m_grayThrestholdNum "
                         "num[1]\n"}}},
        CountCase{"every_count_missing",
                  {{"Board_Distance_Num", nullptr},
                   {"Depth_Check_Mode_Num", nullptr},
                   {"CEC_groundTruth_Num", nullptr},
                   {"CEC_GrayThreshold_Num", nullptr},
                   {"CEC_Roi_Num", nullptr}},
                  {{218, "CheckParamsValid:params check invalid: threshold params num[2] != distance num[0]\n"},
                   {223, "CheckParamsValid:params check invalid: chart distacne num[2] != distance num[0]\n"},
                   {229, "CheckParamsValid:m_vecDepthCheckTheshold: chart distacne num[12] != "
                         "m_iDepthCheckThesholdnum num[0]\n"},
                   {235, "CheckParamsValid:m_groundTruth100M: m_groundTruth100M num[6] != m_groundTruthNum num[0]\n"},
                   {240, "CheckParamsValid:m_groundTruth60M: m_groundTruth60M num[6] != m_groundTruthNum num[0]\n"},
                   {245, "CheckParamsValid:m_Roi: Roi num[2] != m_RoiNum num[0]\n"},
                   {250, "CheckParamsValid: m_grayThresthold:m_grayThresthold num[2] != m_grayThrestholdNum "
                         "num[0]\n"}}}),
    [](const ::testing::TestParamInfo<CountCase> &info) { return info.param.name; });

TEST(CheckParamsValid, CountsOfADefaultObjectAndTheFixedPriority)
{
    // A default object: one distance but no entries, 12 depth modes but no records.
    Settings settings;
    LogCapture capture;
    EXPECT_FALSE(settings.CheckParamsValid());
    const auto &records = capture.stop();
    // The calls name priority 4; this unit's log path raises every message to 6.
    const std::vector<LogRecord> expected = {
        error("CheckParamsValid", 218,
              "CheckParamsValid:params check invalid: threshold params num[0] != distance num[1]\n"),
        error("CheckParamsValid", 223,
              "CheckParamsValid:params check invalid: chart distacne num[0] != distance num[1]\n"),
        error("CheckParamsValid", 229,
              "CheckParamsValid:m_vecDepthCheckTheshold: chart distacne num[0] != m_iDepthCheckThesholdnum num[12]\n"),
    };
    EXPECT_EQ(records, expected);
    // CheckParamsValid only judges: the flag is PraseParams' business.
    EXPECT_TRUE(settings.m_bValidInput);

    Settings sample = expectedSample();
    LogCapture quiet;
    EXPECT_TRUE(sample.CheckParamsValid());
    EXPECT_TRUE(quiet.stop().empty());
}

TEST(GetSetting, RealDistanceCountIsRoundedToNearest)
{
    std::string yaml = sampleSettingsYaml();
    yaml = withKey(yaml, "Board_Distance_Num", "2.6");
    yaml = withKey(yaml, "Board_Distance", "\"{50,70,90}\"");
    yaml = withKey(yaml, "Camera_Params_Threshold",
                   std::string("\"") + kCameraThreshold + ",{3,0,20,20,24,24,16,16,4,3,3,2,2,1,0,0,0}\"");
    Settings settings;
    const ReadResult r = readText(settings, yaml);
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(r.records.empty());
    EXPECT_EQ(settings.m_iBoardDistanceNum, 3);
    EXPECT_EQ(settings.m_vecBoardDistance, (std::vector<int>{50, 70, 90}));
}

// ---------------------------------------------------------------------------------------------
// Defaults, missing keys and the life of one object across several reads.

TEST(SettingsDefaults, FreshObjectHoldsTheDefaults)
{
    const Settings s;
    EXPECT_EQ(s.m_iBsDetectCircle, 0);
    EXPECT_EQ(s.m_zuvo_offset_calib, 1);
    EXPECT_EQ(s.m_fFrontAngleThreshold, 0.12f);
    EXPECT_EQ(s.m_fZRotateThreshold, 0.12f);
    EXPECT_EQ(s.m_iBinaryMethod, 4);
    EXPECT_EQ(s.m_iBinaryThreshold, 5);
    EXPECT_EQ(s.m_iDebugLevel, 0);
    EXPECT_EQ(s.m_iCalibChartVersion, 3);
    EXPECT_EQ(s.m_iCalibChartPattern, 0);
    EXPECT_EQ(s.m_iCalibVersion, 1);
    EXPECT_EQ(s.m_iBoardDistanceNum, 1);
    EXPECT_EQ(s.m_iDepthCheckThesholdnum, 12);
    EXPECT_EQ(s.m_fUniformityThreshold, 0.1f);
    EXPECT_EQ(s.m_fUniformityCenterBrightnessThreshold, 20.0f);
    EXPECT_EQ(s.m_fDepthCheckDistance, 0.0f);
    EXPECT_EQ(s.m_fCECCheckThreshold, 0.0f);
    for (int size : {s.m_iOTPDepthBufferSize, s.m_iOTPOffsetBufferSize, s.m_iOTPPRECECBufferSize,
                     s.m_iOTPCECBufferSize, s.m_iOTPFPNBufferSize})
        EXPECT_EQ(size, 0);
    for (int value : {s.m_iCECConfEdgeThreshold, s.m_iCECImageHeight, s.m_iCECImageWidth, s.m_iCECBlockNum,
                      s.m_iCECAreaMin, s.m_iCECAreaMax, s.m_iCECLengthMin, s.m_iCECLengthMax, s.m_iCECPixelNum,
                      s.m_iCECLockupTableSize, s.m_iCECCheckFlag, s.m_iCECCheckUp, s.m_iCECCheckDown,
                      s.m_iCECCheckLeft, s.m_iCECCheckRight, s.m_iCECCatTreePositionError, s.m_groundTruthNum,
                      s.m_grayThrestholdNum, s.m_RoiNum, s.m_iReserved[0], s.m_iReserved[1], s.m_iReserved[2],
                      s.m_iReserved[3], s.m_iReserved[4]})
        EXPECT_EQ(value, 0);
    EXPECT_EQ(s.m_ptPositionCheckCenter, cv::Point(0, 0));
    EXPECT_EQ(s.m_pHandle, nullptr);
    EXPECT_EQ(s.m_pImageBuf, nullptr);
    EXPECT_TRUE(s.m_bValidInput);
    EXPECT_EQ(s.m_stDepthCheckParams.iParam0, 0);
    EXPECT_EQ(s.m_stDepthCheckParams.iParam1, 0);
    EXPECT_EQ(s.m_stDepthCheckParams.fParam2, 0.0f);
    EXPECT_EQ(s.m_stDepthCheckParams.fParam3, 0.0f);
    for (uint8_t byte : s.m_stDepthCheckParams.ucReserved)
        EXPECT_EQ(byte, 0);
    for (const std::string *text :
         {&s.m_strFreqData, &s.m_strCECGrayThreshold, &s.m_strCECLeftThreshold, &s.m_strAdditionalOffsetRoi,
          &s.m_strAdditionalOffsetThreshold, &s.m_strRoi, &s.m_strCECPhaseOffset, &s.m_strCECGroundTruth60M,
          &s.m_strCECGroundTruth100M, &s.m_strCECPositionCheckCenter, &s.m_strInputFile, &s.m_strCircleBoardInfo,
          &s.m_strPhotosInOneDistance, &s.m_strBoardDistance, &s.m_strCameraParams, &s.m_strCameraParamsThreshold,
          &s.m_strWriteOutputFileName, &s.m_strWriteCECResultsFileName, &s.m_strDepthCheckParameter,
          &s.m_strDepthCheckThreshold})
        EXPECT_TRUE(text->empty());
    EXPECT_TRUE(s.m_vecFreqData.empty() && s.m_grayThresthold.empty() && s.m_vecCECLeftThreshold.empty() &&
                s.m_vecAdditionalOffsetRoi.empty() && s.m_vecAdditionalOffsetThreshold.empty() && s.m_Roi.empty() &&
                s.m_vecCECPhaseOffset.empty() && s.m_groundTruth60M.empty() && s.m_groundTruth100M.empty() &&
                s.m_vecReserved.empty() && s.m_vecCircleBoardInfo.empty() && s.m_vecPhotosInOneDistance.empty() &&
                s.m_vecBoardDistance.empty() && s.m_vecCameraParams.empty() &&
                s.m_vecCameraParamsThreshold.empty() && s.m_vecDepthCheckTheshold.empty());
}

TEST(GetSetting, FileWithoutSettingsGivesTheDefaultsEvenToAnInvalidObject)
{
    // An object that a failed read left invalid, with content and pointers set.
    Settings settings;
    ASSERT_EQ(readText(settings, withKey(sampleSettingsYaml(), "CEC_Roi_Num", "7")).result, -1);
    ASSERT_FALSE(settings.m_bValidInput);
    int owner = 0;
    unsigned char image = 0;
    settings.m_pHandle = reinterpret_cast<Zuvo_Calib_Handle *>(&owner);
    settings.m_pImageBuf = &image;

    for (const char *name : {"other.yaml", "other.json"}) {
        SCOPED_TRACE(name);
        const std::string text = std::string(name) == "other.yaml" ? "%YAML:1.0\nOther: 1\n" : "{\"Other\": 1}\n";
        const ReadResult r = readText(settings, text, name);
        EXPECT_EQ(r.result, 1);
        EXPECT_TRUE(r.records.empty());
        expectSameSettings(settings, Settings());
    }
}

TEST(GetSetting, MissingOptionalKeysGetTheReadDefaultsNotTheConstructors)
{
    std::string yaml = sampleSettingsYaml();
    for (const char *key : {"Zuvo_Offset_Calib", "FrontAngleThreshold", "Binary_Method", "Binary_Threshold",
                            "QZ_CalibChart_Version", "QZ_Calib_Version", "Uniformity_Threshold",
                            "UniformityCenterBrightness_Threshold", "InputFile", "OTP_Offset_Buffer_Size",
                            "Circle_Board_Info", "CEC_PositionCheckCenter"})
        yaml = withoutKey(yaml, key);

    // An empty Circle_Board_Info or CEC_PositionCheckCenter leaves the parsed content alone.
    Settings settings;
    settings.m_vecCircleBoardInfo = {{1, 2, 3.5f, 4, 5}};
    settings.m_ptPositionCheckCenter = cv::Point(9, 8);

    const ReadResult r = readText(settings, yaml);
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(r.records.empty());

    Settings expected = expectedSample();
    expected.m_zuvo_offset_calib = 0;
    expected.m_fFrontAngleThreshold = 0.0f;
    expected.m_iBinaryMethod = 0;
    expected.m_iBinaryThreshold = 0;
    expected.m_iCalibChartVersion = 0;
    expected.m_iCalibVersion = 0;
    expected.m_fUniformityThreshold = 0.0f;
    expected.m_fUniformityCenterBrightnessThreshold = 0.0f;
    expected.m_strInputFile.clear();
    expected.m_iOTPOffsetBufferSize = 0;
    expected.m_strCircleBoardInfo.clear();
    expected.m_vecCircleBoardInfo = {{1, 2, 3.5f, 4, 5}};
    expected.m_strCECPositionCheckCenter.clear();
    expected.m_ptPositionCheckCenter = cv::Point(9, 8);
    expectSameSettings(settings, expected);
}

// A name given twice counts with its first value, the one a lookup by name finds; the second
// stands at the end of the map, past every other entry.
TEST(GetSetting, RepeatedKeyKeepsItsFirstValue)
{
    std::string yaml = sampleSettingsYaml();
    const std::string line = "  Binary_Method: 4\n";
    const size_t at = yaml.find(line);
    ASSERT_NE(at, std::string::npos);
    yaml.insert(at, "  Debug_Level: 7\n");
    yaml += "  Binary_Method: 9\n";

    Settings settings;
    const ReadResult r = readText(settings, yaml);
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(r.records.empty());
    Settings expected = expectedSample();
    expected.m_iDebugLevel = 7;
    expectSameSettings(settings, expected);
}

TEST(GetSetting, SecondReadOfTheSameFileDoublesTheRoiAndFails)
{
    TempDir dir;
    const std::string path = dir.write("settings.yaml", sampleSettingsYaml());
    Settings settings;
    {
        LogCapture capture;
        EXPECT_EQ(GetSetting(settings, path), 1);
        EXPECT_TRUE(capture.stop().empty());
    }
    LogCapture capture;
    EXPECT_EQ(GetSetting(settings, path), -1);
    const std::vector<LogRecord> expected = {
        error("CheckParamsValid", 245, "CheckParamsValid:m_Roi: Roi num[4] != m_RoiNum num[2]\n"),
        kParamsInvalid,
        kInvalidInput,
    };
    EXPECT_EQ(capture.stop(), expected);
    EXPECT_EQ(settings.m_Roi, (std::vector<cv::Point>{{280, 200}, {360, 280}, {280, 200}, {360, 280}}));
    EXPECT_FALSE(settings.m_bValidInput);
    // The other lists were replaced, not extended.
    EXPECT_EQ(settings.m_vecBoardDistance, (std::vector<int>{50, 70}));
    EXPECT_EQ(settings.m_vecDepthCheckTheshold.size(), 12u);
}

TEST(GetSetting, InvalidObjectIsNeitherReadNorParsedAgain)
{
    Settings settings;
    ASSERT_EQ(readText(settings, withKey(sampleSettingsYaml(), "Board_Distance_Num", "3")).result, -1);
    const Settings before = settings;

    const ReadResult r = readText(settings, sampleSettingsYaml());
    EXPECT_EQ(r.result, -1);
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0], kInvalidInput);
    expectSameSettings(settings, before);
    EXPECT_EQ(settings.m_iBoardDistanceNum, 3);

    // Settings::read itself does nothing either.
    cv::FileStorage storage(dataPath("settings.yaml"), cv::FileStorage::READ);
    settings.read(storage["Settings"]);
    expectSameSettings(settings, before);
}

TEST(Settings, CopiesAreMemberWise)
{
    Settings original;
    ASSERT_EQ(GetSetting(original, dataPath("settings.xml")), 1);
    int owner = 0;
    original.m_pHandle = reinterpret_cast<Zuvo_Calib_Handle *>(&owner);
    original.m_iReserved[3] = 77;
    original.m_vecReserved = {"kept"};

    const Settings copy(original);
    expectSameSettings(copy, original);
    Settings assigned;
    assigned = original;
    expectSameSettings(assigned, original);
}

// ---------------------------------------------------------------------------------------------
// The distance lookup.

struct IndexCase {
    std::vector<int> distances;
    int distance;
    int index;
};

TEST(GetCurPhotosDistanceIndex, FirstOccurrenceOrMinusOne)
{
    const IndexCase cases[] = {
        {{50, 70, 50}, 50, 0}, {{50, 70, 50}, 70, 1}, {{50, 70, 50}, 60, -1},
        {{}, 50, -1},          {{}, 0, -1},           {{0}, 0, 0},
        {{-5, 80}, -5, 0},     {{90, 80, 80}, 80, 1},
    };
    for (const IndexCase &c : cases) {
        Settings settings;
        settings.m_vecBoardDistance = c.distances;
        EXPECT_EQ(settings.GetCurPhotosDistanceIndex(c.distance), c.index)
            << "distance " << c.distance << " in a list of " << c.distances.size();
    }

    Settings sample;
    ASSERT_EQ(GetSetting(sample, dataPath("settings.json")), 1);
    EXPECT_EQ(sample.GetCurPhotosDistanceIndex(70), 1);
}

} // namespace
