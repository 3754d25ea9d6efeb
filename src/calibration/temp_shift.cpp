// Temperature-shift file reader and vendor-group selection of the create call.
#include "temp_shift.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "log.h"

namespace zuvo {

namespace {

// Every message here belongs to the create call, which reads the file once.
constexpr const char kCreate[] = "Zuvo_Calib_Create";

constexpr double kFlagLoaded = 1.0;
constexpr double kFlagSelected = 2.0;

// Lines as the slopes reader sees them. A read past the end fails but leaves the text of the
// file's last line when the file ends without a line feed, and the empty text after one: a
// block that has started always takes its 15 reads, and those past the end see that text.
class LineReader {
public:
    explicit LineReader(std::istream &in) : in_(in) {}

    bool next()
    {
        if (ended_)
            return false;
        std::getline(in_, text_);
        if (in_.eof())
            ended_ = true;
        if (in_.fail()) {
            text_.clear();
            ended_ = true;
            return false;
        }
        return true;
    }

    // As atof: leading blanks skipped, the rest after the number ignored, 0.0 without one.
    double number() const { return std::strtod(text_.c_str(), nullptr); }

private:
    std::istream &in_;
    std::string text_;
    bool ended_ = false;
};

void logGroup(int group, const Zuvo_Calib_TempShift &t)
{
    switch (group) {
    case kLumentum:
        LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_Create: PinID = lumentum, slope value = %f, %f, %f, %f, %f! \n",
                 kCreate, 351, t.dSlope[0], t.dSlope[1], t.dSlope[2], t.dSlope[3], t.dFlag);
        break;
    case kVertilite:
        LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_Create: PinID = vertilite, slope value = %f, %f, %f, %f, %f! \n",
                 kCreate, 365, t.dSlope[0], t.dSlope[1], t.dSlope[2], t.dSlope[3], t.dFlag);
        break;
    default:
        LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_Create: PinID = ams, slope value = %f, %f, %f, %f, %f! \n",
                 kCreate, 379, t.dSlope[0], t.dSlope[1], t.dSlope[2], t.dSlope[3], t.dFlag);
        break;
    }
}

void promote(Zuvo_Calib_TempShift &group)
{
    if (group.dFlag == kFlagLoaded)
        group.dFlag = kFlagSelected;
}

} // namespace

void readTemperatureShift(std::istream &in, Zuvo_Calib_TempShift (&groups)[kTempShiftGroups])
{
    LineReader lines(in);
    // The first group's label opens a block; the other two labels are read like any line.
    while (lines.next()) {
        for (int group = 0; group < kTempShiftGroups; ++group) {
            if (group > 0)
                lines.next();
            for (double &slope : groups[group].dSlope) {
                lines.next();
                slope = lines.number();
            }
            groups[group].dFlag = kFlagLoaded;
            logGroup(group, groups[group]);
        }
    }
}

void selectTemperatureShiftGroup(const char *pinId, Zuvo_Calib_TempShift (&groups)[kTempShiftGroups])
{
    LogPrint(4, "[ %-24.24s - %-4d ] Offset_ApplyTemp: PinID = %s! \n", kCreate, 391, pinId);
    if (std::strstr(pinId, "lumentum") != nullptr) {
        LogPrint(4, "[ %-24.24s - %-4d ] Offset_ApplyTemp: PinID = %s! \n", kCreate, 394, pinId);
        promote(groups[kLumentum]);
        LogPrint(4, "[ %-24.24s - %-4d ] Offset_ApplyTemp: PinID = oflim_lumentum || sunny_lumentum! flag == %f \n",
                 kCreate, 399, groups[kLumentum].dFlag);
    } else if (std::strstr(pinId, "vertilite") != nullptr) {
        promote(groups[kVertilite]);
        LogPrint(4, "[ %-24.24s - %-4d ] Offset_ApplyTemp: PinID = ofilm_vertilite! \n", kCreate, 408);
    } else if (std::strstr(pinId, "ams") != nullptr) {
        promote(groups[kAms]);
        LogPrint(4, "[ %-24.24s - %-4d ] Offset_ApplyTemp: PinID = sunny_ams! \n", kCreate, 417);
    } else {
        LogPrint(5, "[ %-24.24s - %-4d ] [warning] Offset_ApplyTemp: PinID is error! \n", kCreate, 421);
    }
}

} // namespace zuvo
