// Parsers of the settings file's list values: comma-separated numbers, braces ignored.
#include <cstddef>
#include <cstring>

#include "zuvo_settings.h"

namespace {

// The items of a non-empty list value: every brace removed, then cut at the commas.
std::vector<std::string> listItems(stringenc &enc, std::string &value)
{
    value = enc.remove_char(value, '{');
    value = enc.remove_char(value, '}');
    return enc.split(value, ",");
}

int intItem(stringenc &enc, std::string &item)
{
    return enc.str2int(item);
}

float realItem(stringenc &enc, std::string &item)
{
    return static_cast<float>(enc.str2float(item));
}

// Complete groups only: a trailing partial group is dropped, so no item past the end is read.
std::size_t groupCount(const std::vector<std::string> &items, std::size_t groupSize)
{
    return items.size() / groupSize;
}

} // namespace

void Settings::String2CircleBoardInfo(std::string str, std::vector<_sCircleBoardInfo_t> &out)
{
    if (str.empty()) {
        return;
    }
    out.clear();
    stringenc enc;
    std::vector<std::string> items = listItems(enc, str);
    for (std::size_t g = 0; g < groupCount(items, 5); ++g) {
        std::string *item = &items[5 * g];
        _sCircleBoardInfo_t info{};
        info.iInfo0 = intItem(enc, item[0]);
        info.iInfo1 = intItem(enc, item[1]);
        info.fInfo2 = realItem(enc, item[2]);
        info.iInfo3 = intItem(enc, item[3]);
        info.iInfo4 = intItem(enc, item[4]);
        out.push_back(info);
    }
}

int Settings::String2Vector_int(std::string str, std::vector<int> &out)
{
    out.clear();
    if (str.empty()) {
        return 0;
    }
    stringenc enc;
    std::vector<std::string> items = listItems(enc, str);
    for (std::string &item : items) {
        out.push_back(intItem(enc, item));
    }
    return static_cast<int>(out.size());
}

int Settings::String2CameraParams(std::string str, std::vector<tagCameraParamsInfo> &out)
{
    if (str.empty()) {
        return 0;
    }
    out.clear();
    stringenc enc;
    std::vector<std::string> items = listItems(enc, str);
    for (std::size_t g = 0; g < groupCount(items, 17); ++g) {
        std::string *item = &items[17 * g];
        tagCameraParamsInfo info{};
        info.ucId = static_cast<uint8_t>(intItem(enc, item[0]));
        info.fUnused1 = realItem(enc, item[1]);
        info.fLeftCx = realItem(enc, item[2]);
        info.fLeftCy = realItem(enc, item[3]);
        info.fRightCx = realItem(enc, item[4]);
        info.fRightCy = realItem(enc, item[5]);
        info.fCxDiff = realItem(enc, item[6]);
        info.fCyDiff = realItem(enc, item[7]);
        for (int k = 0; k < 3; ++k) {
            info.fShift[k] = realItem(enc, item[8 + k]);
            info.fRotationDeg[k] = realItem(enc, item[11 + k]);
            info.fUnused2[k] = realItem(enc, item[14 + k]);
        }
        out.push_back(info);
    }
    return static_cast<int>(out.size());
}

void Settings::String2Vector_Point(std::string str, cv::Point &out)
{
    if (str.empty()) {
        return;
    }
    stringenc enc;
    std::vector<std::string> items = listItems(enc, str);
    // Each pair overwrites the point: the last complete pair wins.
    for (std::size_t g = 0; g < groupCount(items, 2); ++g) {
        out.x = intItem(enc, items[2 * g]);
        out.y = intItem(enc, items[2 * g + 1]);
    }
}

int Settings::String2Vector_float(std::string str, std::vector<float> &out)
{
    if (str.empty()) {
        return 0;
    }
    out.clear();
    stringenc enc;
    std::vector<std::string> items = listItems(enc, str);
    for (std::string &item : items) {
        out.push_back(realItem(enc, item));
    }
    return static_cast<int>(out.size());
}

int Settings::String2Vector_Point_Vec(std::string str, std::vector<cv::Point> &out)
{
    if (str.empty()) {
        return 0;
    }
    // Points are appended to those already there: the result counts them all.
    stringenc enc;
    std::vector<std::string> items = listItems(enc, str);
    for (std::size_t g = 0; g < groupCount(items, 2); ++g) {
        out.emplace_back(intItem(enc, items[2 * g]), intItem(enc, items[2 * g + 1]));
    }
    return static_cast<int>(out.size());
}

int Settings::String2DepthCheckTheshold(std::string str, std::vector<tagDepthCheckTheshold> &out)
{
    if (str.empty()) {
        return 0;
    }
    out.clear();
    stringenc enc;
    std::vector<std::string> items = listItems(enc, str);
    for (std::size_t g = 0; g < groupCount(items, 5); ++g) {
        std::string *item = &items[5 * g];
        tagDepthCheckTheshold threshold{};
        threshold.MultiFramePrecisionn_Treshold = realItem(enc, item[0]);
        threshold.PlanPrecision_Treshold = realItem(enc, item[1]);
        threshold.DepthErratio_Treshold = realItem(enc, item[2]);
        threshold.RGBD_RMS_Treshold = realItem(enc, item[3]);
        threshold.RelativePrecision_Treshold = realItem(enc, item[4]);
        out.push_back(threshold);
    }
    return static_cast<int>(out.size());
}

int Settings::String2DepthCheckParams(std::string str, tagDepthCheckParams &out)
{
    if (str.empty()) {
        return 0;
    }
    stringenc enc;
    std::vector<std::string> items = listItems(enc, str);
    // Too few items reject the value as a whole, so the record never holds half a parse.
    if (items.size() < 4) {
        return 0;
    }
    std::memset(&out, 0, sizeof out);
    out.iParam0 = intItem(enc, items[0]);
    out.iParam1 = intItem(enc, items[1]);
    out.fParam2 = realItem(enc, items[2]);
    out.fParam3 = realItem(enc, items[3]);
    return static_cast<int>(items.size());
}
