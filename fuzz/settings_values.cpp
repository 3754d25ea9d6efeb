// Fuzz target: fuzzed key values in well-formed YAML, XML and JSON settings files, read by
// GetSetting and, when the sizes they ask for are modest, by Zuvo_Calib_Create.
//
// Input layout: byte 0 picks the format (bits 0..1: YAML, XML, JSON, YAML) and whether the
// document starts from a complete valid settings map (bit 2 clear) or from an empty one.
// The rest is lines ending in '\n', each one value: byte 0 picks the key (modulo 60), byte 1
// how it is written (modulo 3: quoted text, a bare number when the text is one, left out),
// and the rest of the line is the value text. Later lines for a key replace earlier ones.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "zuvo_calib.h"
#include "zuvo_calib_ext.h"
#include "zuvo_settings.h"

namespace {

using zuvo::fuzz::require;

enum class Kind { Text, Number, Absent };

struct Entry {
    const char *key;
    Kind kind;
    const char *value;
};

// Every key of the settings map in reading order, with a valid value for two chart distances.
const Entry kBase[] = {
    {"Circle_Board_Info", Kind::Text, "{7,9,30.0,50,0},{7,9,30.0,70,0}"},
    {"FrontAngleThreshold", Kind::Number, "0.12"},
    {"ZRotateThreshold", Kind::Number, "0.12"},
    {"Bs_Detect_Circle", Kind::Number, "1"},
    {"Zuvo_Offset_Calib", Kind::Number, "3"},
    {"Binary_Method", Kind::Number, "4"},
    {"Binary_Threshold", Kind::Number, "5"},
    {"Debug_Level", Kind::Number, "0"},
    {"InputFile", Kind::Text, "calib_input.yaml"},
    {"Write_outputFileName", Kind::Text, "calib_output.txt"},
    {"QZ_CalibChart_Version", Kind::Number, "3"},
    {"QZ_CalibChart_Pattern", Kind::Number, "0"},
    {"QZ_Calib_Version", Kind::Number, "1"},
    {"Board_Distance_Num", Kind::Number, "2"},
    {"Photos_In_One_Distance", Kind::Text, "{5,5}"},
    {"Board_Distance", Kind::Text, "{50,70}"},
    {"OTP_Depth_Buffer_Size", Kind::Number, "4220"},
    {"OTP_Offset_Buffer_Size", Kind::Number, "4220"},
    {"OTP_PRECEC_Buffer_Size", Kind::Number, "309248"},
    {"OTP_CEC_Buffer_Size", Kind::Number, "317440"},
    {"OTP_FPN_Buffer_Size", Kind::Number, "307200"},
    {"Freq_data", Kind::Text, "{100.0}"},
    {"CEC_GrayThreshold", Kind::Text, "{30,200}"},
    {"CEC_confEdgeThreshold", Kind::Number, "50"},
    {"CEC_imageHeight", Kind::Number, "480"},
    {"CEC_imageWidth", Kind::Number, "640"},
    {"CEC_BlockNum", Kind::Number, "4"},
    {"CEC_areaMin", Kind::Number, "200"},
    {"CEC_areaMax", Kind::Number, "20000"},
    {"CEC_lengthMin", Kind::Number, "20"},
    {"CEC_lengthMax", Kind::Number, "600"},
    {"CEC_pixel_num", Kind::Number, "307200"},
    {"CEC_cecLockupTableSize", Kind::Number, "4096"},
    {"CEC_Roi", Kind::Text, "{280,200},{360,280}"},
    {"CEC_catTreePositionError", Kind::Number, "10"},
    {"CEC_PositionCheckCenter", Kind::Text, "{320,240}"},
    {"CEC_groundTruth60M", Kind::Text, "{500.0,750.0}"},
    {"CEC_groundTruth100M", Kind::Text, "{300.0,450.0}"},
    {"CEC_groundTruth_Num", Kind::Number, "2"},
    {"CEC_GrayThreshold_Num", Kind::Number, "2"},
    {"CEC_Roi_Num", Kind::Number, "2"},
    {"CEC_Phase_offset", Kind::Text, "{0.125,-0.05}"},
    {"Write_CECResultsFileName", Kind::Text, "cec_results.txt"},
    {"CEC_check_threshold", Kind::Number, "0.3"},
    {"CEC_left_threshold", Kind::Text, "{0.4}"},
    {"CEC_check_flag", Kind::Number, "1"},
    {"CEC_check_up", Kind::Number, "40"},
    {"CEC_check_down", Kind::Number, "440"},
    {"CEC_check_left", Kind::Number, "80"},
    {"CEC_check_right", Kind::Number, "560"},
    {"Additional_Offset_Roi", Kind::Text, "{300,220,40,40}"},
    {"Additional_Offset_threshold", Kind::Text, "{5.0,10.0}"},
    {"Camera_Params", Kind::Text, "{1,0,320.0,240.0,320.0,240.0,0,0,20.0,0.0,0.0,0.0,0.0,0.0,0,0,0}"},
    {"Camera_Params_Threshold", Kind::Text,
     "{1,0,20,20,24,24,16,16,3,2,2.5,1.5,1.5,1,0,0,0},{2,0,20,20,24,24,16,16,3.5,2.5,3,1.5,1.5,1,0,0,0}"},
    {"Depth_Check_Mode_Num", Kind::Number, "2"},
    {"Uniformity_Threshold", Kind::Number, "0.1"},
    {"UniformityCenterBrightness_Threshold", Kind::Number, "20.0"},
    {"Depth_Check_Distance", Kind::Number, "500.0"},
    {"Depth_Check_Threshold", Kind::Text, "{2.0,3.0,1.0,1.5,1.0},{2.5,3.5,1.0,1.5,1.0}"},
    {"Depth_Check_parameter", Kind::Text, "{1,2,0.5,0.25}"},
};
constexpr size_t kKeys = sizeof kBase / sizeof kBase[0];
static_assert(kKeys == 60, "every key of the settings map");

// The storage reader refuses longer texts; a longer value would only test that refusal.
constexpr size_t kMaxValue = 1000;

struct Value {
    Kind kind;
    std::string text;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A number that YAML, XML and JSON all read as one: -?digits(.digits)?(e[+-]?digits)?
bool isPlainNumber(const std::string &t)
{
    size_t i = t.size() > 0 && t[0] == '-' ? 1 : 0;
    auto digits = [&] {
        const size_t start = i;
        while (i < t.size() && isDigit(t[i]))
            ++i;
        return i - start;
    };
    const size_t whole = digits();
    if (whole == 0 || whole > 15)
        return false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        const size_t exponent = digits();
        if (exponent == 0 || exponent > 2)
            return false;
    }
    return i == t.size();
}

// The text as a quoted value that every format reads back unchanged: bytes the formats treat
// specially are dropped, the quote and the backslash escaped (XML has no such escape: there
// they are dropped too).
std::string quoted(const std::string &text, bool xml)
{
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || (xml && std::strchr("<>&'\"\\", c) != nullptr))
            continue;
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The text that a quoted value reads back as.
std::string filtered(const std::string &text, bool xml)
{
    const std::string q = quoted(text, xml);
    std::string out;
    for (size_t i = 1; i + 1 < q.size(); ++i)
        out += q[i] == '\\' ? q[++i] : q[i];
    return out;
}

std::string written(const Value &v, bool xml)
{
    return v.kind == Kind::Number && isPlainNumber(v.text) ? v.text : quoted(v.text, xml);
}

std::string document(unsigned format, const std::vector<Value> &values)
{
    std::string doc;
    const bool xml = format == 1;
    if (format == 1)
        doc = "<?xml version=\"1.0\"?>\n<opencv_storage>\n<Settings>\n";
    else if (format == 2)
        doc = "{\n  \"Settings\": {\n";
    else
        doc = "%YAML:1.0\n---\nSettings:\n";
    // A key that nothing reads keeps the map from being empty, which would read as no map.
    if (format == 1)
        doc += "  <Unread>0</Unread>\n";
    else if (format == 2)
        doc += "    \"Unread\": 0";
    else
        doc += "   Unread: 0\n";
    bool first = false;
    for (size_t k = 0; k < kKeys; ++k) {
        const Value &v = values[k];
        if (v.kind == Kind::Absent)
            continue;
        const std::string key = kBase[k].key;
        if (format == 1)
            doc += "  <" + key + ">" + written(v, xml) + "</" + key + ">\n";
        else if (format == 2)
            doc += std::string(first ? "" : ",\n") + "    \"" + key + "\": " + written(v, xml);
        else
            doc += "   " + key + ": " + written(v, xml) + "\n";
        first = false;
    }
    if (format == 1)
        doc += "</Settings>\n</opencv_storage>\n";
    else if (format == 2)
        doc += std::string(first ? "" : "\n") + "  }\n}\n";
    return doc;
}

// What the spelled-out invariants of settings that GetSetting accepted say.
void checkAccepted(const Settings &s)
{
    const auto same = [](size_t count, int member) { return member >= 1 && count == static_cast<size_t>(member); };
    require(s.m_bValidInput);
    require(same(s.m_vecBoardDistance.size(), s.m_iBoardDistanceNum));
    require(same(s.m_vecCameraParamsThreshold.size(), s.m_iBoardDistanceNum));
    require(same(s.m_vecDepthCheckTheshold.size(), s.m_iDepthCheckThesholdnum));
    require(same(s.m_groundTruth60M.size(), s.m_groundTruthNum));
    require(same(s.m_groundTruth100M.size(), s.m_groundTruthNum));
    require(same(s.m_Roi.size(), s.m_RoiNum));
    require(same(s.m_grayThresthold.size(), s.m_grayThrestholdNum));
    require(!s.m_vecCameraParams.empty() && !s.m_vecPhotosInOneDistance.empty() && !s.m_vecCECPhaseOffset.empty() &&
            !s.m_vecAdditionalOffsetRoi.empty() && !s.m_vecAdditionalOffsetThreshold.empty() &&
            !s.m_vecFreqData.empty() && !s.m_vecCECLeftThreshold.empty());
}

// Creation allocates what the settings ask for; beyond this the fuzzer's memory limit, not the
// library, would stop the run.
constexpr long long kCreateLimit = 64ll << 20;

bool modest(const Settings &s)
{
    const long long records = static_cast<long long>(s.m_iBoardDistanceNum) * sizeof(Zuvo_Calib_OutputParams);
    return records <= kCreateLimit && s.m_iOTPDepthBufferSize <= kCreateLimit &&
           s.m_iOTPOffsetBufferSize <= kCreateLimit && s.m_iOTPPRECECBufferSize <= kCreateLimit &&
           s.m_iOTPCECBufferSize <= kCreateLimit;
}

void create(const std::string &path, const Settings &s, uint32_t calibType)
{
    static std::string tempShift = zuvo::fuzz::sampleTempShiftPath();
    static char pin[] = "ofilm_vertilite";
    static Zuvo_Calib_InputParams *input = new Zuvo_Calib_InputParams{};
    Zuvo_Calib_Output stored{}; // a repair needs the record, not its contents
    std::memset(input, 0, sizeof *input);
    std::memcpy(input->szSettingFile, path.c_str(), path.size() + 1);
    input->uiCalibType = calibType;
    input->ucDistanceNum = static_cast<uint8_t>(s.m_iBoardDistanceNum);
    input->TemperatureShiftFile = tempShift.data();
    input->PinID = pin;
    Zuvo_Calib_Handle *handle = nullptr;
    const int result = Zuvo_Calib_Create(input, &stored, &handle);
    const bool negative = s.m_iOTPDepthBufferSize < 0 || s.m_iOTPOffsetBufferSize < 0 ||
                          s.m_iOTPPRECECBufferSize < 0 || s.m_iOTPCECBufferSize < 0;
    if (negative) {
        require(result == ZUVO_CALIB_ERR_READ_SETTING && handle == nullptr);
        return;
    }
    require(result == ZUVO_CALIB_OK && handle != nullptr);
    const bool repair = calibType == ZUVO_CALIB_REPAIR;
    const int offsetSize = s.m_zuvo_offset_calib == ZUVO_CALIB_CAMERA ? s.m_iOTPDepthBufferSize
                                                                      : s.m_iOTPOffsetBufferSize;
    const int cecSize = calibType == ZUVO_CALIB_PRECEC           ? s.m_iOTPPRECECBufferSize
                        : calibType == ZUVO_CALIB_CROSSTALK_CHECK ? s.m_iOTPCECBufferSize
                                                                  : 0;
    require(handle->stOutput.uiDualOffsetBufSize == (repair ? 0u : static_cast<uint32_t>(offsetSize)));
    require(handle->stOutput.uiCecBufSize == static_cast<uint32_t>(cecSize));
    for (int j = 0; j < s.m_iBoardDistanceNum; ++j)
        require(handle->pstOutputParams[j].ucStatus == 0xFF &&
                handle->pstOutputParams[j].ucDistance == static_cast<uint8_t>(s.m_vecBoardDistance[j]));
    Zuvo_Calib_DeleteImageBuf(handle);
    Zuvo_Calib_Destory(handle);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zuvo::fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const unsigned control = size > 0 ? data[0] : 0;
    const unsigned format = (control & 3) == 3 ? 0 : control & 3;
    std::vector<Value> values(kKeys);
    for (size_t k = 0; k < kKeys; ++k)
        values[k] = (control & 4) == 0 ? Value{kBase[k].kind, kBase[k].value} : Value{Kind::Absent, ""};

    size_t pos = 1;
    while (pos < size) {
        const uint8_t *end = static_cast<const uint8_t *>(std::memchr(data + pos, '\n', size - pos));
        const size_t lineEnd = end != nullptr ? static_cast<size_t>(end - data) : size;
        if (lineEnd - pos >= 2) {
            static const Kind kinds[] = {Kind::Text, Kind::Number, Kind::Absent};
            const size_t textSize = std::min(lineEnd - pos - 2, kMaxValue);
            values[data[pos] % kKeys] = {kinds[data[pos + 1] % 3],
                                         std::string(reinterpret_cast<const char *>(data + pos + 2), textSize)};
        }
        pos = lineEnd + 1;
    }

    static const char *const suffixes[] = {".yaml", ".xml", ".json"};
    const std::string path = zuvo::fuzz::scratchPath(suffixes[format]);
    const std::string doc = document(format, values);
    zuvo::fuzz::writeFile(path, reinterpret_cast<const uint8_t *>(doc.data()), doc.size());

    Settings settings;
    const int result = GetSetting(settings, path);
    require(result == 1 || result == -1);
    if (result != 1)
        return 0;
    checkAccepted(settings);
    // Quoted texts reach the parsers as written: the storage reader stays out of the way.
    const size_t boardDistance = 15;
    if (values[boardDistance].kind == Kind::Text)
        require(settings.m_strBoardDistance == filtered(values[boardDistance].text, format == 1));
    if (modest(settings))
        create(path, settings, static_cast<uint32_t>(control >> 4) % 9);
    return 0;
}
