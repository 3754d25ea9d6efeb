// Settings fixtures: edited copies of the sample file and a member-by-member comparison.
#include "settings_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "temp_dir.h"

namespace zuvo::test {

namespace {

// Start and end of the line "  key: ..." inside the text.
std::pair<size_t, size_t> keyLine(const std::string &yaml, const std::string &key)
{
    // The line feed, the two-space indent and the colon anchor the match, so a key that is only
    // the tail or the start of a longer one is not found. The first match wins, and a key on the
    // very first line of the text is not seen.
    const std::string head = "\n  " + key + ":";
    const size_t at = yaml.find(head);
    // Throwing makes a mistyped key stop the test instead of letting it run on unedited text.
    if (at == std::string::npos)
        throw std::invalid_argument("no key " + key);
    const size_t start = at + 1;
    const size_t end = yaml.find('\n', start);
    // The range is half-open and takes in the line's own line feed: for "a:\n  k: 1\n" and key k
    // it is {3, 10}. A last line without a line feed ends at the text's size.
    return {start, end == std::string::npos ? yaml.size() : end + 1};
}

std::string where(const char *member, size_t index)
{
    return std::string(member) + "[" + std::to_string(index) + "]";
}

// These struct overloads win over the template further down, which needs an operator==. They must
// stay declared before expectSameList, whose calls would otherwise not find them.
void expectSame(const _sCircleBoardInfo_t &a, const _sCircleBoardInfo_t &b, const std::string &name)
{
    EXPECT_EQ(a.iInfo0, b.iInfo0) << name;
    EXPECT_EQ(a.iInfo1, b.iInfo1) << name;
    EXPECT_EQ(a.fInfo2, b.fInfo2) << name;
    EXPECT_EQ(a.iInfo3, b.iInfo3) << name;
    EXPECT_EQ(a.iInfo4, b.iInfo4) << name;
}

// Floats are compared exactly, without a tolerance, so both sides must come from the same
// conversion; a NaN would differ even from itself.
void expectSame(const tagCameraParamsInfo &a, const tagCameraParamsInfo &b, const std::string &name)
{
    EXPECT_EQ(a.ucId, b.ucId) << name;
    EXPECT_EQ(a.fUnused1, b.fUnused1) << name;
    EXPECT_EQ(a.fLeftCx, b.fLeftCx) << name;
    EXPECT_EQ(a.fLeftCy, b.fLeftCy) << name;
    EXPECT_EQ(a.fRightCx, b.fRightCx) << name;
    EXPECT_EQ(a.fRightCy, b.fRightCy) << name;
    EXPECT_EQ(a.fCxDiff, b.fCxDiff) << name;
    EXPECT_EQ(a.fCyDiff, b.fCyDiff) << name;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a.fShift[k], b.fShift[k]) << name << ".fShift" << k;
        EXPECT_EQ(a.fRotationDeg[k], b.fRotationDeg[k]) << name << ".fRotationDeg" << k;
        EXPECT_EQ(a.fUnused2[k], b.fUnused2[k]) << name << ".fUnused2" << k;
    }
}

void expectSame(const tagDepthCheckTheshold &a, const tagDepthCheckTheshold &b, const std::string &name)
{
    EXPECT_EQ(a.MultiFramePrecisionn_Treshold, b.MultiFramePrecisionn_Treshold) << name;
    EXPECT_EQ(a.PlanPrecision_Treshold, b.PlanPrecision_Treshold) << name;
    EXPECT_EQ(a.DepthErratio_Treshold, b.DepthErratio_Treshold) << name;
    EXPECT_EQ(a.RGBD_RMS_Treshold, b.RGBD_RMS_Treshold) << name;
    EXPECT_EQ(a.RelativePrecision_Treshold, b.RelativePrecision_Treshold) << name;
}

void expectSame(const tagDepthCheckParams &a, const tagDepthCheckParams &b, const std::string &name)
{
    EXPECT_EQ(a.iParam0, b.iParam0) << name;
    EXPECT_EQ(a.iParam1, b.iParam1) << name;
    EXPECT_EQ(a.fParam2, b.fParam2) << name;
    EXPECT_EQ(a.fParam3, b.fParam3) << name;
    // The reserved bytes are compared as one block, so a failure names the member but not the byte
    // that differs.
    EXPECT_EQ(std::memcmp(a.ucReserved, b.ucReserved, sizeof a.ucReserved), 0) << name << ".ucReserved";
}

// Fallback for scalars, strings, pointers and other types that have their own operator==.
template <typename T> void expectSame(const T &a, const T &b, const std::string &name)
{
    EXPECT_EQ(a, b) << name;
}

template <typename T>
void expectSameList(const std::vector<T> &a, const std::vector<T> &b, const char *name)
{
    // A fatal failure returns from this function only: it prevents reading past the shorter list,
    // and the caller still goes on to the next member.
    ASSERT_EQ(a.size(), b.size()) << name;
    for (size_t i = 0; i < a.size(); ++i)
        expectSame(a[i], b[i], where(name, i));
}

} // namespace

std::string sampleSettingsYaml()
{
    const std::string text = readFile(dataPath("settings.yaml"));
    // An empty text counts as a missing file, so a file that exists but holds nothing is reported
    // the same way.
    if (text.empty())
        throw std::runtime_error("tests/data/settings.yaml is missing");
    return text;
}

std::string withoutKey(const std::string &yaml, const std::string &key)
{
    // Exactly one line goes, with its line feed, so the neighbours close up. A value that
    // continues on further lines would leave those lines behind.
    const auto [start, end] = keyLine(yaml, key);
    return yaml.substr(0, start) + yaml.substr(end);
}

std::string withKey(const std::string &yaml, const std::string &key, const std::string &value)
{
    const auto [start, end] = keyLine(yaml, key);
    // The value goes in verbatim, so any YAML quoting is up to the caller: key K with value 3
    // becomes "  K: 3" in the old line's place. The new line gets a line feed even if the old one
    // ended the text without one.
    return yaml.substr(0, start) + "  " + key + ": " + value + "\n" + yaml.substr(end);
}

tagCameraParamsInfo cameraInfo(uint8_t id, float leftCx, float leftCy, float rightCx, float rightCy, float cxDiff,
                               float cyDiff, std::array<float, 3> shift, std::array<float, 3> rotationDeg)
{
    // Value-initialised, so fUnused1 and fUnused2, which have no parameter, are 0 and still take
    // part in expectSame().
    tagCameraParamsInfo info{};
    info.ucId = id;
    info.fLeftCx = leftCx;
    info.fLeftCy = leftCy;
    info.fRightCx = rightCx;
    info.fRightCy = rightCy;
    info.fCxDiff = cxDiff;
    info.fCyDiff = cyDiff;
    for (int k = 0; k < 3; ++k) {
        info.fShift[k] = shift[k];
        info.fRotationDeg[k] = rotationDeg[k];
    }
    return info;
}

// Checks are non-fatal from member to member, so one run lists every difference found. A member
// added to Settings is not compared until it gets a line here.
void expectSameSettings(const Settings &a, const Settings &b)
{
// #member turns the member's name into the text shown on failure; list entries get their index as
// well, as in m_Roi[2].
#define ZUVO_SAME(member) expectSame(a.member, b.member, #member)
#define ZUVO_SAME_LIST(member) expectSameList(a.member, b.member, #member)
    // Declaration order, so that a failure points at the member's place in the class.
    ZUVO_SAME(m_iBsDetectCircle);
    ZUVO_SAME(m_zuvo_offset_calib);
    ZUVO_SAME(m_strFreqData);
    // The string and the list are separate members and are checked separately, so equal texts with
    // different lists still fail.
    ZUVO_SAME_LIST(m_vecFreqData);
    ZUVO_SAME(m_strCECGrayThreshold);
    ZUVO_SAME_LIST(m_grayThresthold);
    ZUVO_SAME(m_iCECConfEdgeThreshold);
    ZUVO_SAME(m_iCECImageHeight);
    ZUVO_SAME(m_iCECImageWidth);
    ZUVO_SAME(m_iCECBlockNum);
    ZUVO_SAME(m_iCECAreaMin);
    ZUVO_SAME(m_iCECAreaMax);
    ZUVO_SAME(m_iCECLengthMin);
    ZUVO_SAME(m_iCECLengthMax);
    ZUVO_SAME(m_iCECPixelNum);
    ZUVO_SAME(m_iCECLockupTableSize);
    ZUVO_SAME(m_fCECCheckThreshold);
    ZUVO_SAME(m_strCECLeftThreshold);
    ZUVO_SAME_LIST(m_vecCECLeftThreshold);
    ZUVO_SAME(m_iCECCheckFlag);
    ZUVO_SAME(m_iCECCheckUp);
    ZUVO_SAME(m_iCECCheckDown);
    ZUVO_SAME(m_iCECCheckLeft);
    ZUVO_SAME(m_iCECCheckRight);
    ZUVO_SAME(m_strAdditionalOffsetRoi);
    ZUVO_SAME_LIST(m_vecAdditionalOffsetRoi);
    ZUVO_SAME(m_strAdditionalOffsetThreshold);
    ZUVO_SAME_LIST(m_vecAdditionalOffsetThreshold);
    ZUVO_SAME(m_strRoi);
    ZUVO_SAME_LIST(m_Roi);
    ZUVO_SAME(m_strCECPhaseOffset);
    ZUVO_SAME_LIST(m_vecCECPhaseOffset);
    ZUVO_SAME(m_strCECGroundTruth60M);
    ZUVO_SAME_LIST(m_groundTruth60M);
    ZUVO_SAME(m_strCECGroundTruth100M);
    ZUVO_SAME_LIST(m_groundTruth100M);
    ZUVO_SAME(m_iCECCatTreePositionError);
    ZUVO_SAME(m_strCECPositionCheckCenter);
    ZUVO_SAME(m_ptPositionCheckCenter);
    ZUVO_SAME(m_groundTruthNum);
    ZUVO_SAME(m_grayThrestholdNum);
    ZUVO_SAME(m_RoiNum);
    // Compared one at a time so that the message carries the index, such as m_iReserved[3].
    for (size_t i = 0; i < 5; ++i)
        expectSame(a.m_iReserved[i], b.m_iReserved[i], where("m_iReserved", i));
    ZUVO_SAME_LIST(m_vecReserved);
    ZUVO_SAME(m_strInputFile);
    // Compared by address: settings attached to two different handles count as different even if
    // the handles' contents match.
    ZUVO_SAME(m_pHandle);
    ZUVO_SAME(m_bValidInput);
    ZUVO_SAME(m_strCircleBoardInfo);
    ZUVO_SAME_LIST(m_vecCircleBoardInfo);
    ZUVO_SAME(m_fFrontAngleThreshold);
    ZUVO_SAME(m_fZRotateThreshold);
    ZUVO_SAME(m_iBinaryMethod);
    ZUVO_SAME(m_iBinaryThreshold);
    ZUVO_SAME(m_iDebugLevel);
    ZUVO_SAME(m_iCalibChartVersion);
    ZUVO_SAME(m_iCalibChartPattern);
    ZUVO_SAME(m_iCalibVersion);
    ZUVO_SAME(m_iBoardDistanceNum);
    ZUVO_SAME(m_strPhotosInOneDistance);
    ZUVO_SAME_LIST(m_vecPhotosInOneDistance);
    ZUVO_SAME(m_strBoardDistance);
    ZUVO_SAME_LIST(m_vecBoardDistance);
    ZUVO_SAME(m_iOTPDepthBufferSize);
    ZUVO_SAME(m_iOTPOffsetBufferSize);
    ZUVO_SAME(m_iOTPPRECECBufferSize);
    ZUVO_SAME(m_iOTPCECBufferSize);
    ZUVO_SAME(m_iOTPFPNBufferSize);
    ZUVO_SAME(m_strCameraParams);
    ZUVO_SAME_LIST(m_vecCameraParams);
    ZUVO_SAME(m_strCameraParamsThreshold);
    ZUVO_SAME_LIST(m_vecCameraParamsThreshold);
    ZUVO_SAME(m_strWriteOutputFileName);
    ZUVO_SAME(m_strWriteCECResultsFileName);
    // The cast to a void pointer compares addresses and makes gtest print them as such, without
    // reading the memory behind them.
    EXPECT_EQ(static_cast<const void *>(a.m_pImageBuf), static_cast<const void *>(b.m_pImageBuf)) << "m_pImageBuf";
    ZUVO_SAME(m_iDepthCheckThesholdnum);
    ZUVO_SAME(m_fUniformityThreshold);
    ZUVO_SAME(m_fUniformityCenterBrightnessThreshold);
    ZUVO_SAME(m_fDepthCheckDistance);
    ZUVO_SAME(m_strDepthCheckParameter);
    // Resolves to the struct overload, which also covers the reserved bytes.
    ZUVO_SAME(m_stDepthCheckParams);
    ZUVO_SAME(m_strDepthCheckThreshold);
    ZUVO_SAME_LIST(m_vecDepthCheckTheshold);
#undef ZUVO_SAME_LIST
#undef ZUVO_SAME
}

} // namespace zuvo::test
