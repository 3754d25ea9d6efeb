// Fuzz target: arbitrary text as a temperature-shift file and its first line as the PinID,
// compared with a plain model of the format; the whole text also as a name for readTemp_inter.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "temp_shift.h"
#include "zuvo_calib.h"
#include "zuvo_calib_ext.h"

namespace {

using zuvo::fuzz::require;

constexpr int kGroups = zuvo::kTempShiftGroups;

// The format's rules restated over a list of lines: blocks of 15 reads while a line is left,
// reads past the end seeing the empty text after a final line feed and the last line otherwise.
void model(const std::string &text, Zuvo_Calib_TempShift (&groups)[kGroups])
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    const std::string pastEnd = !text.empty() && text.back() != '\n' ? lines.back() : std::string();
    size_t next = 0;
    auto read = [&]() -> const std::string & { return next < lines.size() ? lines[next++] : pastEnd; };
    while (next < lines.size()) {
        for (int g = 0; g < kGroups; ++g) {
            read(); // the group's label
            for (double &slope : groups[g].dSlope)
                slope = std::atof(read().c_str());
            groups[g].dFlag = 1.0;
        }
    }
}

bool sameBits(const Zuvo_Calib_TempShift (&a)[kGroups], const Zuvo_Calib_TempShift (&b)[kGroups])
{
    return std::memcmp(a, b, sizeof a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zuvo::fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);

    // A marker value in every slot: a slot the reader skips shows as a difference.
    Zuvo_Calib_TempShift read[kGroups];
    Zuvo_Calib_TempShift expected[kGroups];
    for (int g = 0; g < kGroups; ++g) {
        for (double &slope : read[g].dSlope)
            slope = -7.25;
        read[g].dFlag = 0.0;
    }
    std::memcpy(expected, read, sizeof read);
    std::istringstream in(text);
    zuvo::readTemperatureShift(in, read);
    model(text, expected);
    require(sameBits(read, expected));

    // The selection marks the first loaded group whose name the PinID holds, and nothing else.
    const std::string pin = text.substr(0, text.find('\n'));
    zuvo::selectTemperatureShiftGroup(pin.c_str(), read);
    static const char *const names[kGroups] = {"lumentum", "vertilite", "ams"};
    const char *cpin = pin.c_str();
    int chosen = -1;
    for (int g = 0; g < kGroups && chosen < 0; ++g)
        if (std::strstr(cpin, names[g]) != nullptr)
            chosen = g;
    for (int g = 0; g < kGroups; ++g)
        require(read[g].dFlag == (g == chosen && expected[g].dFlag == 1.0 ? 2.0 : expected[g].dFlag));

    // readTemp_inter: at most five characters after the first "temp_", converted as atof does.
    std::string name = text;
    const float temperature = readTemp_inter(name.data());
    require(name == text);
    const char *marker = std::strstr(text.c_str(), "temp_");
    const float want = marker == nullptr ? 0.0f : static_cast<float>(std::atof(std::string(marker + 5).substr(0, 5).c_str()));
    require(std::memcmp(&temperature, &want, sizeof want) == 0);
    return 0;
}
