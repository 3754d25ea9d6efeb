// The string helpers: brace removal, splitting, number and case conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <string>
#include <vector>

#include "zuvo_settings.h"

namespace {

using namespace std::string_literals;

// The by-reference and by-value overloads are ambiguous for an lvalue; name them explicitly.
using InPlace = std::string &(stringenc::*)(std::string &);
using Copying = std::string (stringenc::*)(std::string);
const InPlace kUpperInPlace = &stringenc::strtoupper;
const InPlace kLowerInPlace = &stringenc::strtolower;
const Copying kUpperCopy = &stringenc::strtoupper;
const Copying kLowerCopy = &stringenc::strtolower;

TEST(StringEncRemoveChar, RemovesEveryOccurrenceInPlaceAndReturnsTheResult)
{
    const struct {
        const char *name;
        std::string text;
        char ch;
        std::string expected;
    } cases[] = {
        {"run", "a{{{b", '{', "ab"},
        {"scattered", "{1,{2}}", '{', "1,2}}"},
        {"absent", "1,2", '}', "1,2"},
        {"only that char", "}}}", '}', ""},
        {"empty", "", '{', ""},
        {"embedded NUL removed as a byte", "a\0b\0"s, '\0', "ab"},
        {"high byte", "\xFF" "a\xFF", '\xFF', "a"},
        {"other bytes kept", " [x]\t", '{', " [x]\t"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        stringenc enc;
        std::string text = c.text;
        EXPECT_EQ(enc.remove_char(text, c.ch), c.expected);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(StringEncSplit, CutsLikeStrtokWithoutTouchingTheText)
{
    const struct {
        const char *name;
        std::string text;
        const char *delim;
        std::vector<std::string> expected;
    } cases[] = {
        {"plain", "1,2,3", ",", {"1", "2", "3"}},
        {"runs and ends", ",,1,,,2,", ",", {"1", "2"}},
        {"commas only", ",,,", ",", {}},
        {"empty text", "", ",", {}},
        {"blanks are an item", "1, ,2", ",", {"1", " ", "2"}},
        {"either of a set", "a,b;c;;d", ",;", {"a", "b", "c", "d"}},
        {"no delimiter present", "abc", ",", {"abc"}},
        {"empty set", "a,b", "", {"a,b"}},
        {"stops at the first NUL", "a,b\0,c"s, ",", {"a", "b"}},
        {"leading NUL", "\0a,b"s, ",", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        stringenc enc;
        std::string text = c.text;
        EXPECT_EQ(enc.split(text, c.delim), c.expected);
        EXPECT_EQ(text, c.text);
    }
}

TEST(StringEncSplit, NullDelimiterSetSeparatesNothing)
{
    stringenc enc;
    std::string text = "a,b";
    EXPECT_EQ(enc.split(text, nullptr), std::vector<std::string>{"a,b"});
}

TEST(StringEncInt2Str, DecimalDigitsWithSignOnlyWhenNegative)
{
    const struct {
        int value;
        const char *expected;
    } cases[] = {
        {-42, "-42"},
        {0, "0"},
        {7, "7"},
        {1234567, "1234567"},
        {std::numeric_limits<int>::max(), "2147483647"},
        {std::numeric_limits<int>::min(), "-2147483648"},
    };
    for (const auto &c : cases) {
        stringenc enc;
        EXPECT_EQ(enc.int2str(c.value), c.expected) << c.value;
    }
}

TEST(StringEncFloat2Str, SixSignificantDigitsInPercentG)
{
    // Expected texts worked out from the %g rule: fixed for exponents -4..5, else exponent form.
    const struct {
        double value;
        const char *expected;
    } cases[] = {
        {0.5, "0.5"},
        {100.0, "100"},
        {0.00001, "1e-05"},
        {0.0001, "0.0001"},
        {0.0, "0"},
        {-2.5, "-2.5"},
        {1.0 / 3.0, "0.333333"},
        {123456.0, "123456"},
        {1234567.0, "1.23457e+06"},
        {999999.5, "1e+06"},
        {1e100, "1e+100"},
        {-1.5e-7, "-1.5e-07"},
        {2.0 / 3.0 * 1000.0, "666.667"},
    };
    for (const auto &c : cases) {
        stringenc enc;
        EXPECT_EQ(enc.float2str(c.value), c.expected) << c.value;
    }
}

TEST(StringEncFloat2Str, AgreesWithPrintfG)
{
    // printf's %g in the C locale is the reference for a sweep of magnitudes.
    stringenc enc;
    for (int e = -12; e <= 12; ++e) {
        for (double mantissa : {1.0, -1.25, 3.14159265, 9.9999996, 5.55555555}) {
            const double value = mantissa * std::pow(10.0, e);
            char reference[64];
            std::snprintf(reference, sizeof reference, "%g", value);
            EXPECT_EQ(enc.float2str(value), reference) << value;
        }
    }
}

// A punctuation that would group digits and write a comma as the decimal point.
struct GroupingComma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(StringEncNumberText, IgnoresTheGlobalLocale)
{
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new GroupingComma));
    stringenc enc;
    const std::string integer = enc.int2str(1234567);
    const std::string real = enc.float2str(1234.5);
    std::locale::global(previous);
    EXPECT_EQ(integer, "1234567");
    EXPECT_EQ(real, "1234.5");
}

TEST(StringEncStr2Int, ConvertsLikeAtoi)
{
    const struct {
        const char *name;
        std::string text;
        int expected;
    } cases[] = {
        {"plain", "42", 42},
        {"negative", "-7", -7},
        {"plus sign", "+5", 5},
        {"leading white space", " \t\n 3", 3},
        {"trailing characters", "12abc", 12},
        {"fraction cut", "2.9", 2},
        {"not a number", "abc", 0},
        {"empty", "", 0},
        {"blank", " ", 0},
        {"sign apart from digits", "- 3", 0},
        {"bracket first", "[1", 0},
        {"largest", "2147483647", 2147483647},
        {"smallest", "-2147483648", std::numeric_limits<int>::min()},
        {"stops at a NUL", "1\0" "2"s, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        stringenc enc;
        std::string text = c.text;
        EXPECT_EQ(enc.str2int(text), c.expected);
        EXPECT_EQ(text, c.text);
    }
}

TEST(StringEncStr2Int, HugeItemsNarrowTheSaturatedLong)
{
    // strtol saturates at the long range and the result is narrowed as atoi narrows it.
    stringenc enc;
    std::string huge = "99999999999999999999";
    std::string hugeNegative = "-99999999999999999999";
    EXPECT_EQ(enc.str2int(huge), static_cast<int>(std::numeric_limits<long>::max()));
    EXPECT_EQ(enc.str2int(hugeNegative), static_cast<int>(std::numeric_limits<long>::min()));
    if (sizeof(long) == 8) {
        std::string wide = "4294967297"; // 2^32 + 1
        EXPECT_EQ(enc.str2int(wide), 1);
    }
}

TEST(StringEncStr2Float, ConvertsLikeAtof)
{
    const struct {
        const char *name;
        std::string text;
        double expected;
    } cases[] = {
        {"exponent", "1e2", 100.0},
        {"decimal", "0.1", 0.1},
        {"leading white space and trailing text", "  -1.5e-3x", -1.5e-3},
        {"leading point", ".5", 0.5},
        {"integer", "42", 42.0},
        {"dangling exponent", "3e", 3.0},
        {"hexadecimal", "0x10", 16.0},
        {"not a number", "abc", 0.0},
        {"empty", "", 0.0},
        {"stops at a NUL", "1.5\0" "7"s, 1.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        stringenc enc;
        std::string text = c.text;
        EXPECT_EQ(enc.str2float(text), c.expected);
        EXPECT_EQ(text, c.text);
    }
    stringenc enc;
    std::string overflow = "1e400";
    EXPECT_EQ(enc.str2float(overflow), HUGE_VAL);
}

TEST(StringEncCase, InPlaceConvertsEveryCharacterAndReturnsTheSameString)
{
    stringenc enc;
    std::string text = "abc";
    std::string &upper = (enc.*kUpperInPlace)(text);
    EXPECT_EQ(&upper, &text);
    EXPECT_EQ(text, "ABC");

    std::string mixed = "aZ\0b9\x80\xE9~"s;
    (enc.*kUpperInPlace)(mixed);
    EXPECT_EQ(mixed, "AZ\0B9\x80\xE9~"s);
    std::string &lower = (enc.*kLowerInPlace)(mixed);
    EXPECT_EQ(&lower, &mixed);
    EXPECT_EQ(mixed, "az\0b9\x80\xE9~"s);
}

TEST(StringEncCase, CopyConvertsUpToTheFirstNulAndLeavesTheArgument)
{
    const struct {
        const char *name;
        std::string text;
        std::string upper;
        std::string lower;
    } cases[] = {
        {"letters", "aBc", "ABC", "abc"},
        {"embedded NUL", "ab\0cd"s, "AB\0cd"s, "ab\0cd"s},
        {"upper part after NUL kept", "Xy\0ZZ"s, "XY\0ZZ"s, "xy\0ZZ"s},
        {"high bytes unchanged", "\x80q\xFF\xC4", "\x80Q\xFF\xC4", "\x80q\xFF\xC4"},
        {"empty", "", "", ""},
        {"digits and signs", "1-2_[z]", "1-2_[Z]", "1-2_[z]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        stringenc enc;
        const std::string argument = c.text;
        EXPECT_EQ((enc.*kUpperCopy)(argument), c.upper);
        EXPECT_EQ((enc.*kLowerCopy)(argument), c.lower);
        EXPECT_EQ(argument, c.text);
    }
}

} // namespace
