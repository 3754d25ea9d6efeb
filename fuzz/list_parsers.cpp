// Fuzz target: arbitrary text through every settings list parser and the string utilities.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "zuvo_settings.h"

namespace {

// A broken invariant is a finding: abort so that libFuzzer keeps the input.
void require(bool condition)
{
    if (!condition)
        std::abort();
}

void parseLists(const std::string &text)
{
    Settings settings;

    std::vector<_sCircleBoardInfo_t> circles;
    settings.String2CircleBoardInfo(text, circles);

    std::vector<int> ints{7};
    require(settings.String2Vector_int(text, ints) == static_cast<int>(ints.size()));

    std::vector<tagCameraParamsInfo> cameras;
    require(settings.String2CameraParams(text, cameras) == static_cast<int>(cameras.size()));

    cv::Point point(-1, -1);
    settings.String2Vector_Point(text, point);

    std::vector<float> floats;
    require(settings.String2Vector_float(text, floats) == static_cast<int>(floats.size()));

    // The point list keeps what it held before, so start it non-empty.
    std::vector<cv::Point> points{cv::Point(1, 2)};
    const int pointCount = settings.String2Vector_Point_Vec(text, points);
    require(pointCount == (text.empty() ? 0 : static_cast<int>(points.size())) && !points.empty());

    std::vector<tagDepthCheckTheshold> thresholds;
    require(settings.String2DepthCheckTheshold(text, thresholds) == static_cast<int>(thresholds.size()));

    tagDepthCheckParams params{};
    require(settings.String2DepthCheckParams(text, params) >= 0);
}

void useStrings(const std::string &text)
{
    stringenc enc;
    const char *const delimiters[] = {",", ",;", " \t"};
    for (const char *delimiter : delimiters) {
        std::string copy = text;
        const std::vector<std::string> pieces = enc.split(copy, delimiter);
        require(copy == text);
        for (const std::string &piece : pieces)
            require(!piece.empty() && piece.find_first_of(delimiter) == std::string::npos &&
                    piece.find('\0') == std::string::npos);
    }

    const char removed = text.empty() ? '{' : text[0];
    std::string shrunk = text;
    const std::string result = enc.remove_char(shrunk, removed);
    require(result == shrunk && shrunk.find(removed) == std::string::npos);

    // The case conversions come in two overloads that a plain call could not tell apart.
    using InPlace = std::string &(stringenc::*)(std::string &);
    using Copying = std::string (stringenc::*)(std::string);
    std::string number = text;
    enc.str2int(number);
    enc.str2float(number);
    const InPlace upper = &stringenc::strtoupper;
    const Copying lower = &stringenc::strtolower;
    require((enc.*upper)(number).size() == text.size());
    require((enc.*lower)(text).size() == text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    parseLists(text);
    useStrings(text);
    return 0;
}
