// Temperature-shift file blocks, their line rules and the PinID selection of a vendor group.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "log_capture.h"
#include "temp_dir.h"
#include "temp_shift.h"

using zuvo::test::formatted;
using zuvo::test::LogCapture;
using zuvo::test::LogRecord;
using zuvo::test::prefixed;
using zuvo::test::zuvoRecord;

namespace {

using Groups = Zuvo_Calib_TempShift[zuvo::kTempShiftGroups];
using Slopes = std::vector<std::vector<double>>; // [group][slope]

// Two blocks with values exact in binary, so that every expectation is exact.
const Slopes kBlockA = {{1.5, 2.5, 3.5, 4.5}, {5.25, 6.25, 7.25, 8.25}, {-9.5, -10.5, -11.5, -12.5}};
// Shares no value with block A, so the thirty-line case shows which block was kept.
const Slopes kBlockB = {{0.125, 0.25, 0.375, 0.5}, {-1.0, -2.0, -3.0, -4.0}, {100.0, 200.0, 300.0, 400.0}};
const Slopes kZero = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};

// Six significant digits are enough for the block values, the longest being 0.375 or -11.5, so the
// printed text reads back as the same double.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// The 15 lines of a block, each ending in a line feed.
std::vector<std::string> blockLines(const Slopes &s)
{
    // Each group gives its label and then four slopes, so 3 * 5 = 15 lines. The order of the
    // labels fixes the group index: 0 lumentum, 1 vertilite, 2 ams.
    std::vector<std::string> lines;
    const char *labels[] = {"lumentum", "vertilite", "ams"};
    for (int g = 0; g < 3; ++g) {
        lines.push_back(labels[g]);
        for (double v : s[g])
            lines.push_back(number(v));
    }
    return lines;
}

// Joins the first count lines; count must not exceed lines.size(). The feeds between lines are
// always written, and finalFeed decides only about the one after the last line. With count 0 the
// text is empty either way.
std::string joinLines(const std::vector<std::string> &lines, size_t count, bool finalFeed)
{
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += lines[i];
        if (i + 1 < count || finalFeed)
            text += "\n";
    }
    return text;
}

std::string block(const Slopes &s, bool finalFeed = true)
{
    return joinLines(blockLines(s), 15, finalFeed);
}

// Expected record for one group of a block. The group picks both the source line in the prefix and
// the vendor name, so the two arrays must keep the same order. All five numbers are printed with
// %f, hence six decimals: 1.5 appears as 1.500000.
LogRecord groupRecord(int group, const std::vector<double> &s, double flag)
{
    const int lines[] = {351, 365, 379};
    const char *names[] = {"lumentum", "vertilite", "ams"};
    return zuvoRecord(4, prefixed("Zuvo_Calib_Create", lines[group],
                                  std::string("Zuvo_Calib_Create: PinID = ") + names[group] +
                                      ", slope value = " + formatted("%f", s[0]) + ", " + formatted("%f", s[1]) + ", " +
                                      formatted("%f", s[2]) + ", " + formatted("%f", s[3]) + ", " +
                                      formatted("%f", flag) + "! \n"));
}

struct FileCase {
    const char *name;
    std::string content;
    // State of the groups once the whole input is read. It differs from the logged blocks when a
    // later block overwrites an earlier one.
    Slopes slopes;
    // Stays 0 only for the empty file, where no block is read; a block of nothing but empty lines
    // still sets it to 1.
    double flag;                // of all three groups
    std::vector<Slopes> logged; // one entry per block read
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const FileCase &c, std::ostream *os)
{
    *os << c.name;
}

// Block A cut after line 9: vertilite has read lines 7, 8 and 9.
std::string firstNineLines(bool finalFeed)
{
    return joinLines(blockLines(kBlockA), 9, finalFeed);
}

const Slopes kNineWithFeed = {kBlockA[0], {5.25, 6.25, 7.25, 0.0}, {0, 0, 0, 0}};
const Slopes kNineWithoutFeed = {kBlockA[0], {5.25, 6.25, 7.25, 7.25}, {7.25, 7.25, 7.25, 7.25}};

std::vector<FileCase> fileCases()
{
    // Each entry gives the input, the final slopes, the final flag and the blocks logged. A
    // sixteenth line, even an empty one, opens a second block: the slopes then end at zero and six
    // records are expected, not three.
    return {
        {"fifteen_lines_with_final_feed", block(kBlockA), kBlockA, 1.0, {kBlockA}},
        {"fifteen_lines_without_final_feed", block(kBlockA, false), kBlockA, 1.0, {kBlockA}},
        {"thirty_lines_last_block_wins", block(kBlockA) + block(kBlockB), kBlockB, 1.0, {kBlockA, kBlockB}},
        {"empty_sixteenth_line_starts_an_empty_block", block(kBlockA) + "\n", kZero, 1.0, {kBlockA, kZero}},
        {"ends_after_line_nine_with_feed", firstNineLines(true), kNineWithFeed, 1.0, {kNineWithFeed}},
        {"ends_after_line_nine_without_feed", firstNineLines(false), kNineWithoutFeed, 1.0, {kNineWithoutFeed}},
        {"empty_file", "", kZero, 0.0, {}},
        {"single_line_feed_is_one_empty_block", "\n", kZero, 1.0, {kZero}},
        // atof rules: blanks skipped, carriage return and trailing text ignored, no number gives 0.
        {"numbers_as_atof_reads_them",
         "label\r\n  1.5\r\n2.5mm\n\t-3e-1 x\nabc\nl\n0x10\n+7\n.5\n\nl\n 1e2\n-0\n9.75\r\n12",
         {{1.5, 2.5, -0.3, 0.0}, {16.0, 7.0, 0.5, 0.0}, {100.0, -0.0, 9.75, 12.0}},
         1.0,
         {{{1.5, 2.5, -0.3, 0.0}, {16.0, 7.0, 0.5, 0.0}, {100.0, -0.0, 9.75, 12.0}}}},
    };
}

class TemperatureShiftFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(TemperatureShiftFile, LoadsTheLastBlockAndLogsEveryGroupRead)
{
    const FileCase &c = GetParam();
    // Zeroed first, because the empty file writes nothing and its case expects zeros.
    Groups groups = {};
    std::istringstream in(c.content);
    LogCapture capture;
    zuvo::readTemperatureShift(in, groups);
    const auto &records = capture.stop();

    for (int g = 0; g < 3; ++g) {
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(groups[g].dSlope[k], c.slopes[g][k]) << "group " << g << " slope " << k;
        EXPECT_EQ(groups[g].dFlag, c.flag) << "group " << g;
    }
    // One record per group and block, in reading order. The slope check above takes -0.0 and 0.0
    // as equal, but here the sign counts, since %f prints -0.000000.
    std::vector<LogRecord> expected;
    for (const Slopes &s : c.logged)
        for (int g = 0; g < 3; ++g)
            expected.push_back(groupRecord(g, s[g], 1.0));
    EXPECT_EQ(records, expected);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TemperatureShiftFile, ::testing::ValuesIn(fileCases()),
                         [](const ::testing::TestParamInfo<FileCase> &info) { return info.param.name; });

// The parameterized suite is registered as Cases/TemperatureShiftFile, so this plain test can use
// the bare name without a clash of fixtures.
TEST(TemperatureShiftFile, BundledSampleHoldsOneBlockOfThreeVendors)
{
    std::ifstream in(zuvo::test::dataPath("temperature_shift.txt"));
    ASSERT_TRUE(in.is_open());
    Groups groups = {};
    LogCapture capture;
    zuvo::readTemperatureShift(in, groups);
    // Three records mean exactly one block; a blank line after the fifteenth would add three more.
    EXPECT_EQ(capture.stop().size(), 3u);
    const Slopes expected = {{1.8432, 1.7961, 1.9105, 1.8824},
                             {2.1367, 2.0918, 2.2043, 2.1552},
                             {1.5219, 1.4873, 1.5602, 1.5391}};
    for (int g = 0; g < 3; ++g) {
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(groups[g].dSlope[k], expected[g][k]);
        EXPECT_EQ(groups[g].dFlag, 1.0);
    }
}

struct PinCase {
    const char *name;
    const char *pinId;
    // 1 stands for a loaded group, 0 for one that no block has filled.
    double before;               // flag of every group before the selection
    std::vector<double> after;   // flags afterwards
    std::vector<LogRecord> log;
};

void PrintTo(const PinCase &c, std::ostream *os)
{
    *os << c.name;
}

LogRecord pinRecord(int line, const char *pinId)
{
    return zuvoRecord(4, prefixed("Zuvo_Calib_Create", line, std::string("Offset_ApplyTemp: PinID = ") + pinId +
                                                                 "! \n"));
}

// The flag is the value after the selection: 2.000000 for a loaded group, 0.000000 for one not
// loaded.
LogRecord lumentumRecord(const char *flag)
{
    return zuvoRecord(4, prefixed("Zuvo_Calib_Create", 399,
                                  std::string("Offset_ApplyTemp: PinID = oflim_lumentum || sunny_lumentum! flag == ") +
                                      flag + " \n"));
}

// This record and the ams one carry no flag, so the log reads the same whether or not the group
// was loaded.
const LogRecord kVertiliteRecord =
    zuvoRecord(4, prefixed("Zuvo_Calib_Create", 408, "Offset_ApplyTemp: PinID = ofilm_vertilite! \n"));
const LogRecord kAmsRecord =
    zuvoRecord(4, prefixed("Zuvo_Calib_Create", 417, "Offset_ApplyTemp: PinID = sunny_ams! \n"));
// Expected when no vendor name is found in the pin; its level is 5 where the other records have 4.
const LogRecord kWarningRecord =
    zuvoRecord(5, prefixed("Zuvo_Calib_Create", 421, "[warning] Offset_ApplyTemp: PinID is error! \n"));

// The vendor order decides, not the position in the pin: x_ams_vertilite selects vertilite
// although ams stands first in the text. A match raises a flag of 1 to 2 but leaves 0 at 0.
std::vector<PinCase> pinCases()
{
    return {
        {"sunny_lumentum", "sunny_lumentum", 1.0, {2, 1, 1},
         {pinRecord(391, "sunny_lumentum"), pinRecord(394, "sunny_lumentum"), lumentumRecord("2.000000")}},
        {"lumentum_is_searched_first", "module_ams_lumentum", 1.0, {2, 1, 1},
         {pinRecord(391, "module_ams_lumentum"), pinRecord(394, "module_ams_lumentum"), lumentumRecord("2.000000")}},
        {"vertilite_before_ams", "x_ams_vertilite", 1.0, {1, 2, 1},
         {pinRecord(391, "x_ams_vertilite"), kVertiliteRecord}},
        {"ofilm_vertilite", "ofilm_vertilite", 1.0, {1, 2, 1}, {pinRecord(391, "ofilm_vertilite"), kVertiliteRecord}},
        {"sunny_ams", "sunny_ams", 1.0, {1, 1, 2}, {pinRecord(391, "sunny_ams"), kAmsRecord}},
        {"search_is_case_sensitive", "AMS", 1.0, {1, 1, 1}, {pinRecord(391, "AMS"), kWarningRecord}},
        {"empty_pin", "", 1.0, {1, 1, 1}, {pinRecord(391, ""), kWarningRecord}},
        {"group_not_loaded_stays_unflagged", "sunny_lumentum", 0.0, {0, 0, 0},
         {pinRecord(391, "sunny_lumentum"), pinRecord(394, "sunny_lumentum"), lumentumRecord("0.000000")}},
        {"ams_not_loaded", "sunny_ams", 0.0, {0, 0, 0}, {pinRecord(391, "sunny_ams"), kAmsRecord}},
    };
}

class PinSelection : public ::testing::TestWithParam<PinCase> {};

TEST_P(PinSelection, PromotesTheFirstNamedLoadedGroup)
{
    const PinCase &c = GetParam();
    Groups groups = {};
    // Only the flags are set; the slopes stay 0, as no expectation here depends on them.
    for (auto &group : groups)
        group.dFlag = c.before;
    LogCapture capture;
    zuvo::selectTemperatureShiftGroup(c.pinId, groups);
    const auto &records = capture.stop();
    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(groups[g].dFlag, c.after[g]) << "group " << g;
    // Compares number, order and text of the records, so an extra or missing line fails the case
    // too.
    EXPECT_EQ(records, c.log);
}

INSTANTIATE_TEST_SUITE_P(Cases, PinSelection, ::testing::ValuesIn(pinCases()),
                         [](const ::testing::TestParamInfo<PinCase> &info) { return info.param.name; });

} // namespace
