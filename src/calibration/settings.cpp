// The settings object: its defaults, value semantics and the reader of the settings file.
#include "zuvo_settings.h"

#include <sys/types.h>

#include <cstdint>
#include <exception>
#include <string>
#include <unordered_map>

// Every message of this unit reaches the log as an error, whatever priority a call names.
#define ZUVO_LOG_FIXED_PRIORITY 6
#include "log.h"

// Fills the settings from the "Settings" map of an OpenCV storage file and refuses those whose
// lists and counts disagree. GetSetting opens the file and passes the node to readNode, which
// first has storeKeys copy the keys into number and text members and then has PraseParams split
// the texts into lists. CheckParamsValid comes last and compares list lengths with the configured
// counts. The shared m_bValidInput carries the verdict: once it is false readNode reads nothing
// more, and GetSetting answers -1. The values set here last only until a map is read, because
// storeKeys overwrites each member it has a key for.
Settings::Settings()
    : m_iBsDetectCircle(0), m_zuvo_offset_calib(ZUVO_CALIB_CAMERA), m_iCECConfEdgeThreshold(0),
      m_iCECImageHeight(0), m_iCECImageWidth(0), m_iCECBlockNum(0), m_iCECAreaMin(0), m_iCECAreaMax(0),
      m_iCECLengthMin(0), m_iCECLengthMax(0), m_iCECPixelNum(0), m_iCECLockupTableSize(0),
      m_fCECCheckThreshold(0.0f), m_iCECCheckFlag(0), m_iCECCheckUp(0), m_iCECCheckDown(0), m_iCECCheckLeft(0),
      m_iCECCheckRight(0), m_iCECCatTreePositionError(0), m_ptPositionCheckCenter(0, 0), m_groundTruthNum(0),
      m_grayThrestholdNum(0), m_RoiNum(0), m_iReserved{0, 0, 0, 0, 0}, m_pHandle(nullptr), m_bValidInput(true),
      m_fFrontAngleThreshold(0.12f), m_fZRotateThreshold(0.12f), m_iBinaryMethod(4), m_iBinaryThreshold(5),
      m_iDebugLevel(0), m_iCalibChartVersion(3), m_iCalibChartPattern(0), m_iCalibVersion(1),
      m_iBoardDistanceNum(1), m_iOTPDepthBufferSize(0), m_iOTPOffsetBufferSize(0), m_iOTPPRECECBufferSize(0),
      m_iOTPCECBufferSize(0), m_iOTPFPNBufferSize(0), m_pImageBuf(nullptr), m_iDepthCheckThesholdnum(12),
      m_fUniformityThreshold(0.1f), m_fUniformityCenterBrightnessThreshold(20.0f), m_fDepthCheckDistance(0.0f),
      m_stDepthCheckParams{}
{
}

// Copying is member by member, so a copy holds the same m_pHandle and m_pImageBuf as its source,
// not duplicates of what they refer to.
Settings::Settings(const Settings &other) = default;
Settings &Settings::operator=(const Settings &other) = default;
// No release step is written here: a member that does not clean up after itself is left as it is.
Settings::~Settings() = default;

namespace {

// The keys in reading order. A missing key gives cv::read's default, not the constructor's,
// and a "Settings" entry that is no map makes the first lookup raise.
// The map's entries by name, gathered in one pass: a lookup by name scans the whole map each
// time. The first of repeated names wins, as with a lookup; a node that is no map is looked up
// as before, so that it raises where it did.
class Entries {
public:
    explicit Entries(const cv::FileNode &node) : node_(node), gathered_(node.isMap())
    {
        if (!gathered_)
            return;
        // One reservation for all entries spares the table from rehashing while it fills.
        byName_.reserve(node.size());
        for (cv::FileNodeIterator it = node.begin(), end = node.end(); it != end; ++it) {
            const cv::FileNode entry = *it;
            // emplace leaves an existing key alone, which is what lets the first of repeated names
            // win; an assignment through the index operator would let the last one win. The stored
            // FileNode is a handle into the storage, not a copy of the value, so the storage must
            // stay open while lookups are made.
            byName_.emplace(entry.name(), entry);
        }
    }

    cv::FileNode operator[](const char *name) const
    {
        if (!gathered_)
            return node_[name];
        const auto found = byName_.find(name);
        // A name that was not found yields an empty node, and cv::read answers that with the
        // default passed as its third argument. Lookups therefore need no test of their own in
        // storeKeys.
        return found == byName_.end() ? cv::FileNode() : found->second;
    }

private:
    // Held by reference: the node must outlive this object, as the map parameter of storeKeys
    // does.
    const cv::FileNode &node_;
    const bool gathered_;
    std::unordered_map<std::string, cv::FileNode> byName_;
};

// Stores values as they come and judges none of them; the count tests follow in CheckParamsValid.
// Nothing from an earlier read survives a missing key: without Board_Distance_Num the count
// becomes 0, even if it was 1 before.
void storeKeys(Settings &s, const cv::FileNode &map)
{
    const Entries node(map);
    const std::string none;
    cv::read(node["Circle_Board_Info"], s.m_strCircleBoardInfo, none);
    cv::read(node["FrontAngleThreshold"], s.m_fFrontAngleThreshold, 0.0f);
    cv::read(node["ZRotateThreshold"], s.m_fZRotateThreshold, 0.0f);
    cv::read(node["Bs_Detect_Circle"], s.m_iBsDetectCircle, 0);
    // The repair sets this same member to ZUVO_CALIB_REPAIRED, so storing the keys again replaces
    // that mark with the file's value.
    cv::read(node["Zuvo_Offset_Calib"], s.m_zuvo_offset_calib, 0);
    cv::read(node["Binary_Method"], s.m_iBinaryMethod, 0);
    cv::read(node["Binary_Threshold"], s.m_iBinaryThreshold, 0);
    cv::read(node["Debug_Level"], s.m_iDebugLevel, 0);
    cv::read(node["InputFile"], s.m_strInputFile, none);
    cv::read(node["Write_outputFileName"], s.m_strWriteOutputFileName, none);
    cv::read(node["QZ_CalibChart_Version"], s.m_iCalibChartVersion, 0);
    cv::read(node["QZ_CalibChart_Pattern"], s.m_iCalibChartPattern, 0);
    cv::read(node["QZ_Calib_Version"], s.m_iCalibVersion, 0);
    // This count reaches beyond the settings: markAllRecords loops up to it and testPackageInput
    // takes it as the upper limit of a distance number.
    cv::read(node["Board_Distance_Num"], s.m_iBoardDistanceNum, 0);
    cv::read(node["Photos_In_One_Distance"], s.m_strPhotosInOneDistance, none);
    cv::read(node["Board_Distance"], s.m_strBoardDistance, none);
    cv::read(node["OTP_Depth_Buffer_Size"], s.m_iOTPDepthBufferSize, 0);
    cv::read(node["OTP_Offset_Buffer_Size"], s.m_iOTPOffsetBufferSize, 0);
    cv::read(node["OTP_PRECEC_Buffer_Size"], s.m_iOTPPRECECBufferSize, 0);
    cv::read(node["OTP_CEC_Buffer_Size"], s.m_iOTPCECBufferSize, 0);
    cv::read(node["OTP_FPN_Buffer_Size"], s.m_iOTPFPNBufferSize, 0);
    cv::read(node["Freq_data"], s.m_strFreqData, none);
    cv::read(node["CEC_GrayThreshold"], s.m_strCECGrayThreshold, none);
    cv::read(node["CEC_confEdgeThreshold"], s.m_iCECConfEdgeThreshold, 0);
    cv::read(node["CEC_imageHeight"], s.m_iCECImageHeight, 0);
    cv::read(node["CEC_imageWidth"], s.m_iCECImageWidth, 0);
    cv::read(node["CEC_BlockNum"], s.m_iCECBlockNum, 0);
    cv::read(node["CEC_areaMin"], s.m_iCECAreaMin, 0);
    cv::read(node["CEC_areaMax"], s.m_iCECAreaMax, 0);
    cv::read(node["CEC_lengthMin"], s.m_iCECLengthMin, 0);
    cv::read(node["CEC_lengthMax"], s.m_iCECLengthMax, 0);
    cv::read(node["CEC_pixel_num"], s.m_iCECPixelNum, 0);
    cv::read(node["CEC_cecLockupTableSize"], s.m_iCECLockupTableSize, 0);
    cv::read(node["CEC_Roi"], s.m_strRoi, none);
    cv::read(node["CEC_catTreePositionError"], s.m_iCECCatTreePositionError, 0);
    cv::read(node["CEC_PositionCheckCenter"], s.m_strCECPositionCheckCenter, none);
    cv::read(node["CEC_groundTruth60M"], s.m_strCECGroundTruth60M, none);
    cv::read(node["CEC_groundTruth100M"], s.m_strCECGroundTruth100M, none);
    // One number serves two lists: both m_groundTruth60M and m_groundTruth100M must have this
    // length.
    cv::read(node["CEC_groundTruth_Num"], s.m_groundTruthNum, 0);
    cv::read(node["CEC_GrayThreshold_Num"], s.m_grayThrestholdNum, 0);
    cv::read(node["CEC_Roi_Num"], s.m_RoiNum, 0);
    cv::read(node["CEC_Phase_offset"], s.m_strCECPhaseOffset, none);
    cv::read(node["Write_CECResultsFileName"], s.m_strWriteCECResultsFileName, none);
    cv::read(node["CEC_check_threshold"], s.m_fCECCheckThreshold, 0.0f);
    cv::read(node["CEC_left_threshold"], s.m_strCECLeftThreshold, none);
    cv::read(node["CEC_check_flag"], s.m_iCECCheckFlag, 0);
    cv::read(node["CEC_check_up"], s.m_iCECCheckUp, 0);
    cv::read(node["CEC_check_down"], s.m_iCECCheckDown, 0);
    cv::read(node["CEC_check_left"], s.m_iCECCheckLeft, 0);
    cv::read(node["CEC_check_right"], s.m_iCECCheckRight, 0);
    cv::read(node["Additional_Offset_Roi"], s.m_strAdditionalOffsetRoi, none);
    cv::read(node["Additional_Offset_threshold"], s.m_strAdditionalOffsetThreshold, none);
    cv::read(node["Camera_Params"], s.m_strCameraParams, none);
    cv::read(node["Camera_Params_Threshold"], s.m_strCameraParamsThreshold, none);
    cv::read(node["Depth_Check_Mode_Num"], s.m_iDepthCheckThesholdnum, 0);
    cv::read(node["Uniformity_Threshold"], s.m_fUniformityThreshold, 0.0f);
    cv::read(node["UniformityCenterBrightness_Threshold"], s.m_fUniformityCenterBrightnessThreshold, 0.0f);
    cv::read(node["Depth_Check_Distance"], s.m_fDepthCheckDistance, 0.0f);
    cv::read(node["Depth_Check_Threshold"], s.m_strDepthCheckThreshold, none);
    cv::read(node["Depth_Check_parameter"], s.m_strDepthCheckParameter, none);
}

// Settings::read, telling its caller whether OpenCV interrupted it.
bool readNode(Settings &s, const cv::FileNode &node)
{
    // An object already marked invalid is left untouched. This counts as not interrupted, so
    // GetSetting goes on to its own test of the flag and logs invalid input, not a file that could
    // not be opened.
    if (!s.m_bValidInput)
        return true;
    try {
        // The keys have to be stored before the parse, because PraseParams takes its texts and
        // counts from the members and does not see the node.
        storeKeys(s, node);
        s.PraseParams();
    } catch (...) {
        // Some keys may be stored and nothing parsed: such an object must not pass for valid.
        s.m_bValidInput = false;
        return false;
    }
    // True says only that nothing was thrown; PraseParams may still have cleared m_bValidInput.
    return true;
}

// A count of a list against its configured number, both widened to 64 bits.
bool countDiffers(size_t count, int configured)
{
    // Widening to a signed type keeps a negative setting negative, so -1 differs from every list
    // length, whereas in a direct comparison with size_t it would turn into a huge positive
    // number.
    return static_cast<int64_t>(count) != static_cast<int64_t>(configured);
}

} // namespace

// The result of readNode is dropped and exceptions end there, so a caller learns of a failure only
// from m_bValidInput.
void Settings::read(const cv::FileNode &node)
{
    readNode(*this, node);
}

// Parses the texts in a fixed order and stops at the first parser that returns 0. The lists after
// that point keep what they held before, and CheckParamsValid is not reached, so one run reports
// at most one unusable text.
void Settings::PraseParams()
{
    // Set before the first parse because the steps below only ever clear it. A direct call thus
    // gives an invalid object a new chance, which readNode does not.
    m_bValidInput = true;

    // No result is tested here, unlike for the lists below, so a board text without usable content
    // does not end the parse at this point.
    String2CircleBoardInfo(m_strCircleBoardInfo, m_vecCircleBoardInfo);

    // The order of the entries matters: GetCurPhotosDistanceIndex hands out positions in this
    // list.
    if (String2Vector_int(m_strBoardDistance, m_vecBoardDistance) == 0) {
        m_bValidInput = false;
        LogPrint(6, "[ %-24.24s - %-4d ] String2Vector_int: Check distance [%s] not set! \n", "PraseParams", 107,
                 m_strBoardDistance.c_str());
        return;
    }
    // Only a return of 0 is refused here. The length of this list is not among those compared
    // later, while that of the threshold list below is held to Board_Distance_Num.
    if (String2CameraParams(m_strCameraParams, m_vecCameraParams) == 0) {
        m_bValidInput = false;
        LogPrint(6, "[ %-24.24s - %-4d ] String2CameraParams:get no standard params [%s]\n", "PraseParams", 114,
                 m_strCameraParams.c_str());
        return;
    }
    if (String2CameraParams(m_strCameraParamsThreshold, m_vecCameraParamsThreshold) == 0) {
        m_bValidInput = false;
        LogPrint(6, "[ %-24.24s - %-4d ] String2CameraParams:get no threshold params [%s]\n", "PraseParams", 121,
                 m_strCameraParamsThreshold.c_str());
        return;
    }
    if (String2Vector_int(m_strPhotosInOneDistance, m_vecPhotosInOneDistance) == 0) {
        m_bValidInput = false;
        LogPrint(6, "[ %-24.24s - %-4d ] String2PhotosInOneDistance:get no distance number [%s]\n", "PraseParams",
                 128, m_strPhotosInOneDistance.c_str());
        return;
    }

    // As with the board text, no result is tested, and the parse goes on whatever this text held.
    String2Vector_Point(m_strCECPositionCheckCenter, m_ptPositionCheckCenter);

    if (String2Vector_float(m_strCECGroundTruth60M, m_groundTruth60M) == 0) {
        m_bValidInput = false;
        LogPrint(6, "[ %-24.24s - %-4d ] String2GroundTruth60M Error", "PraseParams", 137);
        return;
    }
    if (String2Vector_float(m_strCECGroundTruth100M, m_groundTruth100M) == 0) {
        m_bValidInput = false;
        LogPrint(6, "[ %-24.24s - %-4d ] String2GroundTruth100M Error", "PraseParams", 143);
        return;
    }
    if (String2Vector_int(m_strCECGrayThreshold, m_grayThresthold) == 0) {
        m_bValidInput = false;
        LogPrint(6, "[ %-24.24s - %-4d ] String2GrayThresthold Error", "PraseParams", 149);
        return;
    }
    // Appends to m_Roi: a second read of the same text doubles the points and fails the count test.
    if (String2Vector_Point_Vec(m_strRoi, m_Roi) == 0) {
        m_bValidInput = false;
        LogPrint(6, "[ %-24.24s - %-4d ] m_strRoi Error", "PraseParams", 155);
        return;
    }
    if (String2Vector_float(m_strCECPhaseOffset, m_vecCECPhaseOffset) == 0) {
        m_bValidInput = false;
        LogPrint(6, "[ %-24.24s - %-4d ] m_strCECPhaseOffset Error", "PraseParams", 161);
        return;
    }
    // This message and the next three differ little in wording; the number in the prefix tells
    // which list failed: 167 for the offset ROI, 173 for its threshold, 180 for the frequency data
    // and 187 for the left threshold.
    if (String2Vector_float(m_strAdditionalOffsetRoi, m_vecAdditionalOffsetRoi) == 0) {
        m_bValidInput = false;
        LogPrint(6, "[ %-24.24s - %-4d ] String2Vector_float: get no Count number [%s]\n", "PraseParams", 167,
                 m_strAdditionalOffsetRoi.c_str());
        return;
    }
    if (String2Vector_float(m_strAdditionalOffsetThreshold, m_vecAdditionalOffsetThreshold) == 0) {
        m_bValidInput = false;
        LogPrint(6, "[ %-24.24s - %-4d ] String2Vector_float: get no Count number [%s]\n", "PraseParams", 173,
                 m_strAdditionalOffsetThreshold.c_str());
        return;
    }
    if (String2Vector_float(m_strFreqData, m_vecFreqData) == 0) {
        m_bValidInput = false;
        LogPrint(6, "[ %-24.24s - %-4d ] String2Vector_float:get no Count number [%s]\n", "PraseParams", 180,
                 m_strFreqData.c_str());
        return;
    }
    if (String2Vector_float(m_strCECLeftThreshold, m_vecCECLeftThreshold) == 0) {
        m_bValidInput = false;
        LogPrint(6, "[ %-24.24s - %-4d ] String2Vector_float:get no Count number [%s]\n", "PraseParams", 187,
                 m_strCECLeftThreshold.c_str());
        return;
    }
    if (String2DepthCheckTheshold(m_strDepthCheckThreshold, m_vecDepthCheckTheshold) == 0) {
        m_bValidInput = false;
        LogPrint(6, "[ %-24.24s - %-4d ] String2DepthCheckTheshold:get no Count number [%s]\n", "PraseParams", 194,
                 m_strDepthCheckThreshold.c_str());
        return;
    }
    // Fills one structure instead of a list, so no count in CheckParamsValid belongs to it.
    if (String2DepthCheckParams(m_strDepthCheckParameter, m_stDepthCheckParams) == 0) {
        m_bValidInput = false;
        LogPrint(6, "[ %-24.24s - %-4d ] String2DepthCheckParams:get no Count number [%s]\n", "PraseParams", 200,
                 m_strDepthCheckParameter.c_str());
        return;
    }
    // Has to come last: it compares lengths, which mean something only once every list has been
    // parsed from the current texts.
    if (!CheckParamsValid()) {
        m_bValidInput = false;
        LogPrint(6, "[ %-24.24s - %-4d ] CheckParamsValid:params check invalid\n", "PraseParams", 206);
    }
}

// Runs all its tests even after a mismatch, so that one read of the file brings every wrong count
// into the log. It looks at lengths only, not at the values in the lists, and leaves it to
// PraseParams to clear m_bValidInput.
bool Settings::CheckParamsValid()
{
    // Each mismatch is a detail of the failure that PraseParams reports after the seven tests.
    bool valid = true;
    // With Board_Distance_Num at 2 and three threshold entries, 3 differs from 2 and the settings
    // are refused.
    if (countDiffers(m_vecCameraParamsThreshold.size(), m_iBoardDistanceNum)) {
        // The size is cast to ssize_t because %zd expects the signed counterpart of size_t; the
        // same holds for the messages below.
        LogPrint(4,
                 "[ %-24.24s - %-4d ] CheckParamsValid:params check invalid: threshold params num[%zd] != distance "
                 "num[%d]\n",
                 "CheckParamsValid", 218, static_cast<ssize_t>(m_vecCameraParamsThreshold.size()),
                 m_iBoardDistanceNum);
        valid = false;
    }
    if (countDiffers(m_vecBoardDistance.size(), m_iBoardDistanceNum)) {
        LogPrint(4,
                 "[ %-24.24s - %-4d ] CheckParamsValid:params check invalid: chart distacne num[%zd] != distance "
                 "num[%d]\n",
                 "CheckParamsValid", 223, static_cast<ssize_t>(m_vecBoardDistance.size()), m_iBoardDistanceNum);
        valid = false;
    }
    // If Depth_Check_Mode_Num is missing the configured number is 0, not the constructor's 12, so
    // a list with any entry fails here.
    if (countDiffers(m_vecDepthCheckTheshold.size(), m_iDepthCheckThesholdnum)) {
        LogPrint(4,
                 "[ %-24.24s - %-4d ] CheckParamsValid:m_vecDepthCheckTheshold: chart distacne num[%zd] != "
                 "m_iDepthCheckThesholdnum num[%d]\n",
                 "CheckParamsValid", 229, static_cast<ssize_t>(m_vecDepthCheckTheshold.size()),
                 m_iDepthCheckThesholdnum);
        valid = false;
    }
    if (countDiffers(m_groundTruth100M.size(), m_groundTruthNum)) {
        LogPrint(4,
                 "[ %-24.24s - %-4d ] CheckParamsValid:m_groundTruth100M: m_groundTruth100M num[%zd] != "
                 "m_groundTruthNum num[%d]\n",
                 "CheckParamsValid", 235, static_cast<ssize_t>(m_groundTruth100M.size()), m_groundTruthNum);
        valid = false;
    }
    if (countDiffers(m_groundTruth60M.size(), m_groundTruthNum)) {
        LogPrint(4,
                 "[ %-24.24s - %-4d ] CheckParamsValid:m_groundTruth60M: m_groundTruth60M num[%zd] != "
                 "m_groundTruthNum num[%d]\n",
                 "CheckParamsValid", 240, static_cast<ssize_t>(m_groundTruth60M.size()), m_groundTruthNum);
        valid = false;
    }
    // Points are counted here: a text of 4 points read twice into the same object gives 8 against
    // a CEC_Roi_Num of 4.
    if (countDiffers(m_Roi.size(), m_RoiNum)) {
        LogPrint(4, "[ %-24.24s - %-4d ] CheckParamsValid:m_Roi: Roi num[%zd] != m_RoiNum num[%d]\n",
                 "CheckParamsValid", 245, static_cast<ssize_t>(m_Roi.size()), m_RoiNum);
        valid = false;
    }
    if (countDiffers(m_grayThresthold.size(), m_grayThrestholdNum)) {
        LogPrint(4,
                 "[ %-24.24s - %-4d ] CheckParamsValid: m_grayThresthold:m_grayThresthold num[%zd] != "
                 "m_grayThrestholdNum num[%d]\n",
                 "CheckParamsValid", 250, static_cast<ssize_t>(m_grayThresthold.size()), m_grayThrestholdNum);
        valid = false;
    }
    return valid;
}

// Finds a distance by exact match and returns its position, or -1 if it is not listed or nothing
// has been parsed yet. For a list of 300, 500, 1000, the distance 500 gives 1 and 700 gives -1; of
// equal entries the first is returned.
int Settings::GetCurPhotosDistanceIndex(int distance)
{
    const int count = static_cast<int>(m_vecBoardDistance.size());
    if (count < 1)
        return -1;
    for (int i = 0; i < count; ++i) {
        if (m_vecBoardDistance[i] == distance)
            return i;
    }
    return -1;
}

// Returns 1 for usable settings and -1 for every failure; only the log tells the failures apart.
// After -1 the object may be partly filled, so its members should not be relied on.
int GetSetting(Settings &settings, const std::string &path)
{
    // No exception may leave: an unparsable file, a "Settings" entry that is no map or any
    // other error while reading ends the call like a file that does not open.
    bool failed = false;
    try {
        // Opening belongs inside the try block, because OpenCV parses the file here and raises on
        // malformed content.
        cv::FileStorage storage(path, cv::FileStorage::READ, std::string());
        if (!storage.isOpened()) {
            failed = true;
        } else {
            const cv::FileNode node = storage["Settings"];
            // A file that opens but has no "Settings" entry is no failure: the object goes back to
            // the constructor's defaults, an earlier invalid mark included, and the call ends with
            // 1. Nothing is parsed on this path, so the lists stay empty.
            if (node.empty())
                settings = Settings();
            else
                failed = !readNode(settings, node);
            // Released only after readNode is done, since the nodes refer into the storage. If
            // something throws first, the destructor of the storage closes it.
            storage.release();
        }
    } catch (...) {
        failed = true;
    }
    if (failed) {
        LogPrint(6, "[ %-24.24s - %-4d ] Could not open the configuration file: \"", "GetSetting", 22);
        return -1;
    }
    // Reached when nothing was thrown: the flag is false because a parse or a count test failed,
    // or because the object was already invalid when it was passed in.
    if (!settings.m_bValidInput) {
        LogPrint(6, "[ %-24.24s - %-4d ] GetSetting:Invalid input detected. Application stopping.\n", "GetSetting",
                 32);
        return -1;
    }
    return 1;
}
