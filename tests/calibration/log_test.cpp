// The log path: prefix widths, tag and priority as they reach liblog.
#include <gtest/gtest.h>

#include "log.h"
#include "log_capture.h"

using zuvo::test::LogCapture;
using zuvo::test::zuvoRecord;

namespace {

struct PrefixCase {
    const char *name;
    const char *function;
    int line;
    const char *expected;
};

void PrintTo(const PrefixCase &c, std::ostream *os)
{
    *os << c.name;
}

class LogPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(LogPrefix, NameIsCutOrPaddedAndLineIsLeftAligned)
{
    const PrefixCase &c = GetParam();
    LogCapture capture;
    LogPrint(4, "[ %-24.24s - %-4d ] text\n", c.function, c.line);
    const auto &records = capture.stop();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], zuvoRecord(4, std::string(c.expected) + "text\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogPrefix,
    ::testing::Values(
        PrefixCase{"name_of_28_is_cut_to_24", "Zuvo_Calib_GenerateOTPBuf", 1234,
                   "[ Zuvo_Calib_GenerateOTPBu - 1234 ] "},
        PrefixCase{"exactly_28_characters", "ABCDEFGHIJKLMNOPQRSTUVWXYZab", 7, "[ ABCDEFGHIJKLMNOPQRSTUVWX - 7    ] "},
        PrefixCase{"name_of_10_is_padded", "GetSetting", 22, "[ GetSetting               - 22   ] "},
        PrefixCase{"five_digit_line_widens", "f", 12345, "[ f                        - 12345 ] "},
        PrefixCase{"two_digit_line_padded", "Zuvo_Calib_Create", 42, "[ Zuvo_Calib_Create        - 42   ] "},
        PrefixCase{"negative_line", "f", -1, "[ f                        - -1   ] "}),
    [](const ::testing::TestParamInfo<PrefixCase> &info) { return info.param.name; });

TEST(LogPrint, PassesPriorityAndTagUnchanged)
{
    LogCapture capture;
    LogPrint(4, "info %d\n", 1);
    LogPrint(5, "warning %s\n", "w");
    LogPrint(6, "error");
    const auto &records = capture.stop();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], zuvoRecord(4, "info 1\n"));
    EXPECT_EQ(records[1], zuvoRecord(5, "warning w\n"));
    EXPECT_EQ(records[2], zuvoRecord(6, "error"));
}

TEST(LogPrint, MessageWithoutLineEndAndWithQuoteStaysAsFormatted)
{
    LogCapture capture;
    LogPrint(6, "[ %-24.24s - %-4d ] Could not open the configuration file: \"", "GetSetting", 22);
    const auto &records = capture.stop();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "[ GetSetting               - 22   ] Could not open the configuration file: \"");
}

TEST(LogPrint, LongMessageIsCutLikeOnADevice)
{
    const std::string longText(3000, 'x');
    LogCapture capture;
    LogPrint(4, "%s", longText.c_str());
    const auto &records = capture.stop();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, std::string(1023, 'x'));
}

TEST(LogCapture, KeepsOtherLinesApart)
{
    LogCapture capture;
    LogPrint(4, "first\n");
    std::fprintf(stderr, "[ WARN:0@0.001] global persistence.cpp (505) open Can't open file\n");
    LogPrint(6, "second");
    const auto &records = capture.stop();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, "first\n");
    EXPECT_EQ(records[1].message, "second");
    ASSERT_EQ(capture.otherLines().size(), 1u);
}

} // namespace
