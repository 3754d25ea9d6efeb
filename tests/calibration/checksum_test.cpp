// The buffers' checksum: its boundaries, unsigned bytes, and the running-sum form agreeing with the run form.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "checksum.h"

namespace {

// One row of the parameterised test. The name also becomes the suffix of the generated test name,
// so names must be unique and hold just letters, digits and underscores.
struct RunCase {
    const char *name;
    std::vector<unsigned char> bytes;
    unsigned expected; // derived by hand: (sum mod 255) + 1
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of RunCase.
// Failures then show the row's name, not a dump of up to 307200 bytes.
void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChecksumOfRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(ChecksumOfRun, MatchesTheRule)
{
    const RunCase &c = GetParam();
    // For the empty row data() may be a null pointer, so the function has to accept a zero length
    // without reading.
    EXPECT_EQ(zuvo::OtpChecksum(c.bytes.data(), c.bytes.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, ChecksumOfRun,
    ::testing::Values(RunCase{"empty_run", {}, 1}, RunCase{"one_zero", {0}, 1},
                      RunCase{"all_zero", std::vector<unsigned char>(2020, 0), 1}, RunCase{"one", {1}, 2},
                      RunCase{"sum_254_gives_255", {254}, 255}, RunCase{"sum_255_wraps_to_1", {255}, 1},
                      RunCase{"sum_256", {0xFF, 0x01}, 2}, RunCase{"sum_509_gives_255", {0xFF, 0xFE}, 255},
                      RunCase{"sum_510_wraps_to_1", {0xFF, 0xFF}, 1},
                      // Taken as signed these would sum to -256.
                      RunCase{"high_bytes_are_unsigned", {0x80, 0x80}, 2},
                      // 307200 x 255 is a multiple of 255.
                      RunCase{"longest_run_all_ff", std::vector<unsigned char>(307200, 0xFF), 1},
                      // 307200 = 255 x 1204 + 180.
                      RunCase{"longest_run_all_one", std::vector<unsigned char>(307200, 1), 181}),
    [](const ::testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });

TEST(ChecksumOfSum, MatchesTheRule)
{
    // 78336000 is 307200 x 255, the sum of the longest run of 0xFF. Being a multiple of 255 it
    // gives 1, while one less leaves remainder 254 and gives 255.
    const struct {
        uint64_t sum;
        unsigned expected;
    } cases[] = {{0, 1}, {1, 2}, {254, 255}, {255, 1}, {509, 255}, {510, 1}, {78336000, 1}, {78335999, 255}};
    for (const auto &c : cases)
        EXPECT_EQ(zuvo::OtpChecksumOfSum(c.sum), c.expected) << "sum " << c.sum;
}

TEST(ChecksumOfSum, AgreesWithTheRunForm)
{
    std::vector<unsigned char> run(3000);
    // The cast keeps the low eight bits: 7, 138, then 269 - 256 = 13. As 131 is odd, 256 steps
    // visit each byte value once before the pattern repeats.
    for (size_t i = 0; i < run.size(); ++i)
        run[i] = static_cast<unsigned char>(i * 131 + 7);
    uint64_t sum = 0;
    for (unsigned char b : run)
        sum += b;
    // The sum made here is independent of the library. The last check ties the run form to the
    // plain formula, so both forms sharing one mistake would still fail.
    EXPECT_EQ(zuvo::OtpByteSum(run.data(), run.size()), sum);
    EXPECT_EQ(zuvo::OtpChecksumOfSum(sum), zuvo::OtpChecksum(run.data(), run.size()));
    EXPECT_EQ(zuvo::OtpChecksum(run.data(), run.size()), sum % 255 + 1);
}

} // namespace
