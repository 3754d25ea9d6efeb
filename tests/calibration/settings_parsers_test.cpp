// The list-value parsers of the settings: item syntax, grouping, what each does to its output.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "zuvo_settings.h"

namespace {

const float kInf = std::numeric_limits<float>::infinity();

std::vector<cv::Point> points(std::initializer_list<cv::Point> list)
{
    return std::vector<cv::Point>(list);
}

TEST(ParseVectorInt, ItemSyntax)
{
    const struct {
        const char *name;
        const char *value;
        std::vector<int> expected;
    } cases[] = {
        {"white space around numbers", "{ 1 , 2 }", {1, 2}},
        {"doubled comma", "1,,2", {1, 2}},
        {"commas at both ends", ",1,2,", {1, 2}},
        {"blank item is zero", "1, ,2", {1, 0, 2}},
        {"nested braces", "{{1,2},{3,4}}", {1, 2, 3, 4}},
        {"brace inside a number", "1{2", {12}},
        {"closing brace inside a number", "3}4", {34}},
        {"square brackets stay", "[1,2]", {0, 2}},
        {"fraction cut, text zero, sign", "2.9,abc,-7", {2, 0, -7}},
        {"tab before a number", "\t5,+6", {5, 6}},
        {"no items", "{}", {}},
        {"commas only", ",,,", {}},
        {"braces and commas only", "{,},{}", {}},
        {"blank is an item", " ", {0}},
    };
    Settings settings;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> out = {99, 98};
        EXPECT_EQ(settings.String2Vector_int(c.value, out), static_cast<int>(c.expected.size()));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(ParseVectorInt, EmptyValueEmptiesTheOutput)
{
    Settings settings;
    std::vector<int> out = {1, 2, 3};
    EXPECT_EQ(settings.String2Vector_int("", out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(ParseVectorFloat, RealItemsNarrowToSinglePrecision)
{
    const struct {
        const char *name;
        const char *value;
        std::vector<float> expected;
    } cases[] = {
        {"exponent", "1e2", {100.0f}},
        {"nearest single to 0.1", "0.1", {0.1f}},
        {"braces, blanks, trailing text", "{ -1.5 , 2.25mm }", {-1.5f, 2.25f}},
        {"integer and text items", "3,x,.5", {3.0f, 0.0f, 0.5f}},
        {"beyond single range", "1e39,-1e39", {kInf, -kInf}},
        {"below single range", "1e-50", {0.0f}},
        {"no items", "{}", {}},
    };
    Settings settings;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> out = {7.5f};
        EXPECT_EQ(settings.String2Vector_float(c.value, out), static_cast<int>(c.expected.size()));
        EXPECT_EQ(out, c.expected);
    }
    // 0.1 rounded once from the double, not parsed some other way.
    std::vector<float> out;
    settings.String2Vector_float("0.1", out);
    EXPECT_EQ(out.at(0), static_cast<float>(0.1));
    EXPECT_NE(static_cast<double>(out.at(0)), 0.1);
}

TEST(ParseVectorFloat, EmptyValueLeavesTheOutput)
{
    Settings settings;
    std::vector<float> out = {7.5f, 8.5f};
    EXPECT_EQ(settings.String2Vector_float("", out), 0);
    EXPECT_EQ(out, (std::vector<float>{7.5f, 8.5f}));
}

// 17 items whose values tell their place: id, then 1.5, 2.5, ... 16.5.
std::string cameraGroup(const char *id)
{
    std::string text = id;
    for (int k = 1; k <= 16; ++k) {
        text += "," + std::to_string(k) + ".5";
    }
    return text;
}

void expectCameraRecord(const tagCameraParamsInfo &r, uint8_t id)
{
    EXPECT_EQ(r.ucId, id);
    const float expected[16] = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f,
                                9.5f, 10.5f, 11.5f, 12.5f, 13.5f, 14.5f, 15.5f, 16.5f};
    const float actual[16] = {r.fUnused1, r.fLeftCx, r.fLeftCy, r.fRightCx, r.fRightCy, r.fCxDiff,
                              r.fCyDiff, r.fShift[0], r.fShift[1], r.fShift[2], r.fRotationDeg[0],
                              r.fRotationDeg[1], r.fRotationDeg[2], r.fUnused2[0], r.fUnused2[1],
                              r.fUnused2[2]};
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(actual[k], expected[k]) << "item " << k + 1;
    }
}

TEST(ParseCameraParams, GroupsOfSeventeenInFieldOrder)
{
    Settings settings;
    std::vector<tagCameraParamsInfo> out(5);
    const std::string value = "{" + cameraGroup("300") + "},{" + cameraGroup("-1") + "}";
    EXPECT_EQ(settings.String2CameraParams(value, out), 2);
    ASSERT_EQ(out.size(), 2u);
    expectCameraRecord(out[0], 44); // 300 keeps its low 8 bits
    expectCameraRecord(out[1], 255);
}

TEST(ParseCameraParams, IdTakesTheIntegerConversion)
{
    Settings settings;
    std::vector<tagCameraParamsInfo> out;
    EXPECT_EQ(settings.String2CameraParams(cameraGroup("7.9"), out), 1);
    ASSERT_EQ(out.size(), 1u);
    expectCameraRecord(out[0], 7);
}

TEST(ParseCameraParams, TrailingPartialGroupIsDropped)
{
    Settings settings;
    std::vector<tagCameraParamsInfo> out;
    // 34 + 16 items: the third group is one short.
    const std::string value = cameraGroup("1") + "," + cameraGroup("2") + "," + cameraGroup("3").substr(2);
    EXPECT_EQ(settings.String2CameraParams(value, out), 2);
    ASSERT_EQ(out.size(), 2u);
    expectCameraRecord(out[1], 2);

    out.resize(3);
    EXPECT_EQ(settings.String2CameraParams("1,2,3", out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(ParseCameraParams, EmptyValueLeavesTheOutputAndNoItemsClearIt)
{
    Settings settings;
    std::vector<tagCameraParamsInfo> out(3);
    EXPECT_EQ(settings.String2CameraParams("", out), 0);
    EXPECT_EQ(out.size(), 3u);
    EXPECT_EQ(settings.String2CameraParams("{}", out), 0);
    EXPECT_TRUE(out.empty());
}

TEST(ParseCircleBoardInfo, GroupsOfFiveWithARealInTheMiddle)
{
    const struct {
        const char *name;
        const char *value;
        std::vector<std::vector<double>> expected; // iInfo0, iInfo1, fInfo2, iInfo3, iInfo4
    } cases[] = {
        {"two records", "{1,2,3.5,4,5},{6,7,8.25,9,10}", {{1, 2, 3.5, 4, 5}, {6, 7, 8.25, 9, 10}}},
        {"integers cut, real kept", "1.9,-2,0.75,x,4", {{1, -2, 0.75, 0, 4}}},
        {"partial group dropped", "1,2,3,4,5,6,7", {{1, 2, 3, 4, 5}}},
        {"too few items", "1,2,3", {}},
        {"no items", "{}", {}},
    };
    Settings settings;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<_sCircleBoardInfo_t> out(4, _sCircleBoardInfo_t{9, 9, 9.0f, 9, 9});
        settings.String2CircleBoardInfo(c.value, out);
        ASSERT_EQ(out.size(), c.expected.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].iInfo0, c.expected[i][0]);
            EXPECT_EQ(out[i].iInfo1, c.expected[i][1]);
            EXPECT_EQ(out[i].fInfo2, static_cast<float>(c.expected[i][2]));
            EXPECT_EQ(out[i].iInfo3, c.expected[i][3]);
            EXPECT_EQ(out[i].iInfo4, c.expected[i][4]);
        }
    }
    std::vector<_sCircleBoardInfo_t> out(2);
    settings.String2CircleBoardInfo("", out);
    EXPECT_EQ(out.size(), 2u);
}

TEST(ParsePoint, LastCompletePairWins)
{
    const struct {
        const char *name;
        const char *value;
        cv::Point expected;
    } cases[] = {
        {"one pair", "{320, 240}", {320, 240}},
        {"two pairs", "1,2,3,4", {3, 4}},
        {"partial pair dropped", "5,6,7", {5, 6}},
        {"single item changes nothing", "8", {-1, -2}},
        {"no items change nothing", "{}", {-1, -2}},
        {"empty value changes nothing", "", {-1, -2}},
    };
    Settings settings;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cv::Point out(-1, -2);
        settings.String2Vector_Point(c.value, out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(ParsePointVec, AppendsAndCountsEveryPoint)
{
    const struct {
        const char *name;
        const char *value;
        int result;
        std::vector<cv::Point> expected;
    } cases[] = {
        {"nested braces", "{{1,2},{3,4}}", 3, points({{9, 9}, {1, 2}, {3, 4}})},
        {"partial pair dropped", "5,6,7", 2, points({{9, 9}, {5, 6}})},
        {"no items count what was there", "{}", 1, points({{9, 9}})},
        {"empty value", "", 0, points({{9, 9}})},
    };
    Settings settings;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<cv::Point> out = points({{9, 9}});
        EXPECT_EQ(settings.String2Vector_Point_Vec(c.value, out), c.result);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(ParsePointVec, SecondParseAppendsToTheFirst)
{
    Settings settings;
    std::vector<cv::Point> out;
    EXPECT_EQ(settings.String2Vector_Point_Vec("1,2", out), 1);
    EXPECT_EQ(settings.String2Vector_Point_Vec("1,2", out), 2);
    EXPECT_EQ(out, points({{1, 2}, {1, 2}}));
}

TEST(ParseDepthCheckThreshold, GroupsOfFiveRealsInFieldOrder)
{
    Settings settings;
    std::vector<tagDepthCheckTheshold> out(20);
    // Two complete records and two items of a third.
    EXPECT_EQ(settings.String2DepthCheckTheshold("{0.5,1,1.5,2,2.5},{3,3.5,4,4.5,5},{6,7}", out), 2);
    ASSERT_EQ(out.size(), 2u);
    for (int r = 0; r < 2; ++r) {
        const float base = 0.5f + 2.5f * r;
        EXPECT_EQ(out[r].MultiFramePrecisionn_Treshold, base);
        EXPECT_EQ(out[r].PlanPrecision_Treshold, base + 0.5f);
        EXPECT_EQ(out[r].DepthErratio_Treshold, base + 1.0f);
        EXPECT_EQ(out[r].RGBD_RMS_Treshold, base + 1.5f);
        EXPECT_EQ(out[r].RelativePrecision_Treshold, base + 2.0f);
    }
}

TEST(ParseDepthCheckThreshold, EmptyValueLeavesAndNoItemsClear)
{
    Settings settings;
    std::vector<tagDepthCheckTheshold> out(2);
    EXPECT_EQ(settings.String2DepthCheckTheshold("", out), 0);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(settings.String2DepthCheckTheshold("{}", out), 0);
    EXPECT_TRUE(out.empty());
}

tagDepthCheckParams filledParams()
{
    tagDepthCheckParams params;
    std::memset(&params, 0xAB, sizeof params);
    return params;
}

TEST(ParseDepthCheckParams, FirstFourItemsAndEveryItemCounted)
{
    const struct {
        const char *name;
        const char *value;
        int result;
        int32_t p0, p1;
        float p2, p3;
    } cases[] = {
        {"extra item counted", "1,2,0.5,0.25,9", 5, 1, 2, 0.5f, 0.25f},
        {"exactly four", "{ 3.7, -4, 1e1, x }", 4, 3, -4, 10.0f, 0.0f},
        {"many extras", "1,2,3,4,a,b,c", 7, 1, 2, 3.0f, 4.0f},
    };
    Settings settings;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tagDepthCheckParams out = filledParams();
        EXPECT_EQ(settings.String2DepthCheckParams(c.value, out), c.result);
        EXPECT_EQ(out.iParam0, c.p0);
        EXPECT_EQ(out.iParam1, c.p1);
        EXPECT_EQ(out.fParam2, c.p2);
        EXPECT_EQ(out.fParam3, c.p3);
        for (unsigned char byte : out.ucReserved) {
            EXPECT_EQ(byte, 0);
        }
    }
}

TEST(ParseDepthCheckParams, FewerThanFourItemsRejectTheValue)
{
    Settings settings;
    const tagDepthCheckParams before = filledParams();
    for (const char *value : {"", "{}", "1", "1,2,0.5", ",,1,2,,3,"}) {
        SCOPED_TRACE(value);
        tagDepthCheckParams out = before;
        EXPECT_EQ(settings.String2DepthCheckParams(value, out), 0);
        EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
    }
}

TEST(ParseListValues, CallersTextKeepsItsBraces)
{
    Settings settings;
    const std::string raw = "{{1,2},{3,4}}";
    std::vector<int> ints;
    std::vector<cv::Point> pts;
    settings.String2Vector_int(raw, ints);
    settings.String2Vector_Point_Vec(raw, pts);
    EXPECT_EQ(raw, "{{1,2},{3,4}}");
}

TEST(ParseListValues, ConcurrentParsesOnTwoThreadsStayApart)
{
    // A tokenizer with a shared position would mix the two lists' items.
    auto listOf = [](int first, int count, const char *sep) {
        std::string text = "{";
        std::vector<int> values;
        for (int i = 0; i < count; ++i) {
            text += (i ? sep : "") + std::to_string(first + i);
            values.push_back(first + i);
        }
        return std::make_pair(text + "}", values);
    };
    const auto a = listOf(1, 400, ",");
    const auto b = listOf(100000, 300, ",,");

    std::atomic<int> ready{0};
    auto worker = [&ready](const std::pair<std::string, std::vector<int>> &list, int *mismatches) {
        Settings settings;
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        for (int round = 0; round < 300; ++round) {
            std::vector<int> ints;
            std::vector<float> reals;
            const int n = settings.String2Vector_int(list.first, ints);
            settings.String2Vector_float(list.first, reals);
            std::vector<float> expectedReals(list.second.begin(), list.second.end());
            if (n != static_cast<int>(list.second.size()) || ints != list.second || reals != expectedReals) {
                ++*mismatches;
            }
        }
    };
    int mismatchesA = 0;
    int mismatchesB = 0;
    std::thread ta(worker, std::cref(a), &mismatchesA);
    std::thread tb(worker, std::cref(b), &mismatchesB);
    ta.join();
    tb.join();
    EXPECT_EQ(mismatchesA, 0);
    EXPECT_EQ(mismatchesB, 0);
}

} // namespace
