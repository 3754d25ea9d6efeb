// Lens geometry: the gradient map, the undistortion against OpenCV, and the ray factors.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "depth/lane_dispatch.h"
#include "lane_path_cases.h"
#include "zuvo_depth.h"

namespace {

// Pi radians is 16384 units, so a full turn is 32768, the same divisor the ray factors use. One
// radian is about 5215.189 units.
constexpr double kPhasePerRadian = 16384.0 / M_PI;

float from_bits(std::uint32_t u)
{
    // Copying the bytes keeps the exact bit pattern and avoids the aliasing problem of reading an
    // integer through a float pointer.
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Calls the exported function on a buffer with four entries more than the grid needs. They keep
// the fill value unless something writes past the grid, and they are the whole buffer when a
// dimension is zero, so data() still points at real storage.
std::vector<std::int16_t> gradient_map(const float (&c)[21], std::uint64_t width, std::uint64_t height,
                                       std::int16_t fill = 0x5A5A)
{
    std::vector<std::int16_t> map(width * height + 4, fill);
    gradient_distortion_correction_map(c, map.data(), width, height);
    return map;
}

// The same on one code path, forced.
std::vector<std::int16_t> gradient_map_on(zuvo::depth::lane_path path, const float (&c)[21], std::uint64_t width,
                                          std::uint64_t height)
{
    // Same size and fill as gradient_map(), because the shared row-split check reads the spare
    // entries of either buffer and expects 0x5A5A there.
    std::vector<std::int16_t> map(width * height + 4, 0x5A5A);
    zuvo::depth::lanes_on(path).gradient_map(c, map.data(), width, height);
    return map;
}

// Normalised coordinate of position i on an axis of count pixels, in double precision.
double normalised(std::uint64_t i, std::uint64_t count)
{
    // Positions 0 to n-1 have variance (n*n - 1)/12, so this scaling gives them mean zero and
    // variance one. For n = 2 it is sqrt(12/3) = 2 times -0.5 or +0.5, that is -1 and +1. The
    // count must be at least 2: with 1 the scale is infinite, and infinity times the zero offset
    // is NaN.
    const double n = static_cast<double>(count);
    return std::sqrt(12.0 / (n * n - 1.0)) * (static_cast<double>(i) - (n - 1.0) / 2.0);
}

// The map's rounding rule applied to an exact value.
int gradient_rounding(double v)
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Zero takes the second branch, where
    // -0.5 truncates back to 0.
    return static_cast<int>(v > 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5));
}

TEST(GradientMap, NothingForAnEmptyGrid)
{
    // The constant term alone would put 5 in every pixel, so a stray write shows up against the
    // fill.
    float c[21] = {};
    c[0] = 0.001f;
    for (auto [w, h] : {std::pair<int, int>{0, 0}, {0, 5}, {5, 0}}) {
        const auto map = gradient_map(c, w, h);
        for (std::int16_t v : map)
            EXPECT_EQ(v, 0x5A5A) << w << "x" << h;
    }
}

TEST(GradientMap, ASingleRowOrColumnGivesZeros)
{
    // An axis of one pixel has the scale 12/0, and infinity times the zero offset is NaN. NaN
    // passes through the sum even where its coefficient is zero, and the conversion turns it into
    // 0. That is why the constant term, worth 5 units by itself, does not appear in these maps.
    float c[21] = {};
    c[0] = 0.001f;
    c[1] = 0.002f;
    c[2] = 0.003f;
    for (auto [w, h] : {std::pair<int, int>{1, 1}, {1, 6}, {6, 1}}) {
        const auto map = gradient_map(c, w, h);
        for (int p = 0; p < w * h; ++p)
            EXPECT_EQ(map[p], 0) << w << "x" << h << " pixel " << p;
        EXPECT_EQ(map[w * h], 0x5A5A); // nothing beyond the grid
    }
}

TEST(GradientMap, ConstantTermOnly)
{
    struct Case {
        float c0;
        std::int16_t entry;
    };
    // 0.001 rad is 5.2152 units; +0.5 and truncation give 5, and -5 for the negative.
    const Case cases[] = {{0.001f, 5}, {-0.001f, -5}, {0.0f, 0}, {0.01f, 52}, {-0.0001f, -1}};
    // Two of the cases show the bias at work: 0.01 rad is 52.15 units, and 52.65 truncates to 52,
    // while -0.0001 rad is -0.52 units, and -1.02 truncates to -1.
    for (const Case &k : cases) {
        float c[21] = {};
        c[0] = k.c0;
        const auto map = gradient_map(c, 7, 3);
        // The 21 here is 7 x 3 pixels; that it equals the number of coefficients is chance.
        for (int p = 0; p < 21; ++p)
            ASSERT_EQ(map[p], k.entry) << "c0 " << k.c0 << " pixel " << p;
    }
}

TEST(GradientMap, HalfIsAddedInSinglePrecisionThenTruncated)
{
    // c0 * (16384/pi) is 0.49999997 exactly in single precision; + 0.5 rounds to 1.0.
    const float c0 = from_bits(0x38C90FDA);
    // The factor is 16384/pi as the nearest float, the same value gradient_reference() builds from
    // its bits.
    const float v = c0 * 5215.18896484375f;
    // Guards the premise of the test. The value is 0.5 - 2^-25, and adding 0.5 gives 1 - 2^-25,
    // which lies midway between two floats and goes to the even one, 1.0. In double precision the
    // sum would stay below 1 and truncate to 0, so a wider intermediate would be caught here.
    ASSERT_EQ(v, std::nextafter(0.5f, 0.0f));
    float c[21] = {};
    c[0] = c0;
    EXPECT_EQ(gradient_map(c, 3, 3)[4], 1); // rounding v directly would give 0
    c[0] = -c0;
    EXPECT_EQ(gradient_map(c, 3, 3)[4], -1);
}

TEST(GradientMap, TwoPixelsAreMinusOneAndPlusOne)
{
    float c[21] = {};
    c[1] = 1.0f; // x alone
    auto map = gradient_map(c, 2, 3);
    // x = -1 and +1 exactly: -5215.189 and +5215.189 units.
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(map[2 * r], -5215);
        EXPECT_EQ(map[2 * r + 1], 5215);
    }
    // A fresh array, so that the x coefficient is zero again. The map is stored row by row: with
    // width 3, entries 0 to 2 belong to y = -1 and entries 3 to 5 to y = +1.
    float d[21] = {};
    d[2] = 1.0f; // y alone
    map = gradient_map(d, 3, 2);
    for (int q = 0; q < 3; ++q) {
        EXPECT_EQ(map[q], -5215);
        EXPECT_EQ(map[3 + q], 5215);
    }
}

TEST(GradientMap, WideImageSpansPlusMinusSqrtThree)
{
    // Only x has a coefficient, so both rows must come out alike. As the width grows, the edge
    // coordinate tends to sqrt(12)/2 = sqrt(3), and 640 columns come close to it.
    float c[21] = {};
    c[1] = 1.0f;
    const auto map = gradient_map(c, 640, 2);
    // x = sqrt(12 / 409599) * 319.5 = 1.729348..., times 16384/pi = 9018.9.
    const double edge = normalised(639, 640) * kPhasePerRadian;
    // These two checks test the expected numbers themselves against the double-precision formula,
    // before the map is compared with them.
    EXPECT_NEAR(normalised(639, 640), 1.72935, 1e-5);
    EXPECT_EQ(gradient_rounding(edge), 9019);
    EXPECT_EQ(map[0], -9019);
    EXPECT_EQ(map[639], 9019);
    // Index 640 is the first column of the second row, so a wrong row stride would show here.
    EXPECT_EQ(map[640], -9019);
    // The centre columns 319 and 320 sit half a pixel off the middle.
    EXPECT_EQ(map[319], gradient_rounding(normalised(319, 640) * kPhasePerRadian));
    // The two centre coordinates are about -0.0027 and +0.0027, or -14.1 and +14.1 units, which
    // round to -14 and 14.
    EXPECT_EQ(map[320], gradient_rounding(normalised(320, 640) * kPhasePerRadian));
}

TEST(GradientMap, MatchesTheFullPolynomialInDoublePrecision)
{
    // Terms in the order 1, x, y, x2, xy, y2, x3, x2y, ..., y5.
    const int powers[21][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}, {3, 0}, {2, 1}, {1, 2}, {0, 3}, {4, 0},
                               {3, 1}, {2, 2}, {1, 3}, {0, 4}, {5, 0}, {4, 1}, {3, 2}, {2, 3}, {1, 4}, {0, 5}};
    // The multiplier 7 modulo 11 scatters the values over -5 to 5, so signs and sizes vary from
    // term to term, and the small part in k keeps each coefficient away from zero. Swapping two
    // terms therefore changes the sum.
    float c[21];
    for (int k = 0; k < 21; ++k)
        c[k] = 0.004f * static_cast<float>((k * 7) % 11 - 5) + 0.0007f * static_cast<float>(k);
    const std::uint64_t width = 64;
    const std::uint64_t height = 37;
    const auto map = gradient_map(c, width, height);
    // Single precision can push a value across a rounding boundary, so a difference of one unit is
    // allowed. Counting the exact matches keeps that allowance from hiding a steady offset: more
    // than 2131 of the 2368 pixels must agree outright.
    int exact = 0;
    for (std::uint64_t r = 0; r < height; ++r) {
        for (std::uint64_t q = 0; q < width; ++q) {
            const double x = normalised(q, width);
            const double y = normalised(r, height);
            double p = 0.0;
            for (int k = 0; k < 21; ++k)
                p += c[k] * std::pow(x, powers[k][0]) * std::pow(y, powers[k][1]);
            const int expected = gradient_rounding(p * kPhasePerRadian);
            const int got = map[r * width + q];
            ASSERT_LE(std::abs(got - expected), 1) << "row " << r << " column " << q;
            exact += got == expected;
        }
    }
    EXPECT_GT(exact, static_cast<int>(width * height * 9 / 10));
    EXPECT_EQ(map[width * height], 0x5A5A);
}

// Single-precision square root by way of double, which rounds it correctly.
float sqrt_f(float v)
{
    // Rounding twice does no harm here: double carries 53 bits, more than the 2 * 24 + 2 needed
    // for the narrowed root to equal the directly rounded one.
    return static_cast<float>(std::sqrt(static_cast<double>(v)));
}

// Truncation saturated to 32 bits (NaN to 0), then the low 16 bits.
std::int16_t saturated_low16(float v)
{
    // The order of the tests matters. NaN fails each comparison, so it has to be caught first, and
    // both limits must be handled before the cast, since converting an out-of-range float to an
    // integer is undefined. The upper limit is 2^31 because 2^31 - 1 has no exact float.
    long long i;
    if (std::isnan(v))
        i = 0;
    else if (v >= 2147483648.0f)
        i = 2147483647;
    else if (v <= -2147483648.0f)
        i = -2147483648LL;
    else
        i = static_cast<long long>(std::trunc(static_cast<double>(v)));
    // The mask keeps the two's complement bits, so values wrap instead of clamping to 16 bits:
    // 52152 becomes 52152 - 65536 = -13384. The clamped extremes give -1 (0xFFFF) and 0 (0x0000).
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(i & 0xFFFF));
}

// The map written out from its rule, each product and sum in single precision.
std::vector<std::int16_t> gradient_reference(const float (&c)[21], std::uint64_t width, std::uint64_t height)
{
    // Given as bits so that the factor is one exact float, 5215.18896484375, with no doubt about
    // how a literal or a division was rounded.
    const float units_per_radian = from_bits(0x45A2F983);
    // The square is taken in integers and converted once. For a width of 1 the divisor is zero, ax
    // is infinite, and each x becomes NaN, which ends as a map entry of 0.
    const float ax = sqrt_f(12.0f / static_cast<float>(width * width - 1));
    const float ay = sqrt_f(12.0f / static_cast<float>(height * height - 1));
    const float ox = static_cast<float>(width - 1) * 0.5f;
    const float oy = static_cast<float>(height - 1) * 0.5f;
    std::vector<std::int16_t> map(width * height);
    for (std::uint64_t r = 0; r < height; ++r) {
        const float y = ay * (static_cast<float>(r) - oy);
        // Float products are not associative, so the grouping is part of the rule: the cube is y *
        // y^2, the fourth power y^2 * y^2, and the fifth y^2 * y^3. Any other grouping can change
        // the last bit.
        const float yy[6] = {1.0f, y, y * y, y * (y * y), (y * y) * (y * y), (y * y) * (y * (y * y))};
        for (std::uint64_t q = 0; q < width; ++q) {
            const float x = ax * (static_cast<float>(q) - ox);
            const float xx[6] = {1.0f, x, x * x, x * (x * x), (x * x) * (x * x), (x * x) * (x * (x * x))};
            float p = c[0];
            int k = 1;
            // k runs on across the degrees while the power of x falls and that of y rises: degree
            // 1 takes c[1] and c[2], degree 2 takes c[3] to c[5], and degree 5 ends at c[20], the
            // last of the 21.
            for (int degree = 1; degree <= 5; ++degree) {
                for (int py = 0; py <= degree; ++py, ++k) {
                    const int px = degree - py;
                    // x^px * c first, then y^py; a missing power is not a factor at all.
                    float term = px == 0 ? c[k] : xx[px] * c[k];
                    if (py > 0)
                        term = yy[py] * term;
                    // Terms are added one at a time in coefficient order, because each partial sum
                    // is rounded and another order could round differently.
                    p = p + term;
                }
            }
            const float v = p * units_per_radian;
            // Zero and NaN both take the subtracting branch. Zero becomes -0.5 and truncates to 0;
            // NaN stays NaN and is turned into 0 by saturated_low16().
            const float biased = v > 0.0f ? v + 0.5f : v - 0.5f;
            map[r * width + q] = saturated_low16(biased);
        }
    }
    return map;
}

TEST(GradientMap, EqualsTheSinglePrecisionSequenceBitForBit)
{
    float c[21];
    for (int k = 0; k < 21; ++k)
        c[k] = 0.0113f * static_cast<float>((k * 7) % 11 - 5) / static_cast<float>(k % 4 + 1) + 0.0007f * k;
    // Tiny, odd and strongly uneven grids, so that width and height cannot be exchanged unnoticed
    // and the smallest valid axis, two pixels, is included.
    const std::pair<std::uint64_t, std::uint64_t> sizes[] = {{64, 37}, {2, 2}, {3, 7}, {640, 3}, {5, 480}};
    for (auto [width, height] : sizes) {
        const auto map = gradient_map(c, width, height);
        const auto expected = gradient_reference(c, width, height);
        for (std::uint64_t p = 0; p < width * height; ++p)
            ASSERT_EQ(map[p], expected[p]) << width << "x" << height << " pixel " << p;
    }
    // Terms of about a radian over a full frame: a product grouped otherwise, or a sum taken
    // in another order, moves some of these entries by a unit.
    float big[21];
    for (int k = 0; k < 21; ++k)
        big[k] = 0.9f * static_cast<float>((k * 5) % 9 - 4) / static_cast<float>(k / 3 + 1) + 0.013f * k;
    const auto map = gradient_map(big, 640, 480);
    const auto expected = gradient_reference(big, 640, 480);
    for (std::uint64_t p = 0; p < 640 * 480; ++p)
        ASSERT_EQ(map[p], expected[p]) << "640x480 pixel " << p;
}

// map_of(c, width, height) builds a map as gradient_map() does, on the chosen path or another.
// Widths around the lane and column-block sizes, so that every split of a row is taken.
template <class MapOf>
void expect_every_row_split_gives_the_single_precision_sequence(MapOf map_of)
{
    // These coefficients reach about a radian, thousands of units, so a change in the last bits of
    // a sum is more likely to reach the integer result than with small ones.
    float c[21];
    for (int k = 0; k < 21; ++k)
        c[k] = 0.37f * static_cast<float>((k * 3) % 7 - 3) / static_cast<float>(k / 2 + 1) - 0.021f * k;
    for (std::uint64_t width : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 129u, 641u}) {
        // The width of 1 in the list yields NaN coordinates, so this run also covers the all-zero
        // rows, with gradient_reference() giving the same zeros by its own arithmetic.
        const std::uint64_t height = 5;
        const auto map = map_of(c, width, height);
        const auto expected = gradient_reference(c, width, height);
        for (std::uint64_t p = 0; p < width * height; ++p)
            ASSERT_EQ(map[p], expected[p]) << width << "x" << height << " pixel " << p;
        // Relies on map_of returning a buffer longer than the grid and filled with 0x5A5A
        // beforehand; with an exactly sized buffer this loop would check nothing.
        for (std::uint64_t p = width * height; p < map.size(); ++p)
            ASSERT_EQ(map[p], 0x5A5A) << width << "x" << height << ": written past the map";
    }
}

// The saturation and not-a-number rules in every lane: a constant term alone decides the value.
template <class MapOf>
void expect_saturation_and_not_a_number_in_every_lane(MapOf map_of)
{
    // Infinities and 1e30 go to the 32-bit limits, so positive ones read -1 and negative ones 0,
    // while NaN gives 0. 9.587e-5 rad is about 0.49998 units and still truncates to 0 after the
    // bias, and 6.28 rad gives 32751, just inside 16 bits.
    const float constants[] = {std::nanf(""),   INFINITY,        -INFINITY,      1e30f,          -1e30f,
                               411774.03f,      411774.1f,       -411774.1f,     -411774.03f,    0.0f,
                               -0.0f,           9.587e-5f,       -9.587e-5f,     6.28f,          -6.28f};
    for (float c0 : constants) {
        float c[21] = {c0};
        // 33 columns leave one over after any split into lanes of a power of two up to 32, so the
        // leftover pixel has to follow the same rules. Both dimensions exceed 1, so the
        // coordinates are finite and c0 alone decides.
        const std::uint64_t width = 33, height = 3;
        const auto map = map_of(c, width, height);
        const auto expected = gradient_reference(c, width, height);
        for (std::uint64_t p = 0; p < width * height; ++p)
            ASSERT_EQ(map[p], expected[p]) << "c0 " << c0 << " pixel " << p;
    }
}

// A wrapper is needed because a function passed as an argument loses its default parameters:
// gradient_map itself would then demand four arguments, while the shared checks give three.
const auto kExportedMap = [](const float (&c)[21], std::uint64_t width, std::uint64_t height) {
    return gradient_map(c, width, height);
};

TEST(GradientMap, EveryRowSplitGivesTheSinglePrecisionSequence)
{
    expect_every_row_split_gives_the_single_precision_sequence(kExportedMap);
}

TEST(GradientMap, SaturationAndNotANumberInEveryLane)
{
    expect_saturation_and_not_a_number_in_every_lane(kExportedMap);
}

// Each code path forced in turn; the exported call above runs the one chosen at run time.
class GradientMapPaths : public zuvo::test::LanePathTest {};

TEST_P(GradientMapPaths, EveryRowSplitGivesTheSinglePrecisionSequence)
{
    // The lambda captures the path by value and so gives the shared check the three-argument call
    // it expects.
    const zuvo::depth::lane_path path = GetParam();
    expect_every_row_split_gives_the_single_precision_sequence(
        [path](const float (&c)[21], std::uint64_t width, std::uint64_t height) {
            return gradient_map_on(path, c, width, height);
        });
}

TEST_P(GradientMapPaths, SaturationAndNotANumberInEveryLane)
{
    const zuvo::depth::lane_path path = GetParam();
    expect_saturation_and_not_a_number_in_every_lane(
        [path](const float (&c)[21], std::uint64_t width, std::uint64_t height) {
            return gradient_map_on(path, c, width, height);
        });
}

// Runs both parameterised tests above once for each value the generator yields, with the path's
// name in the test name. Without this line their bodies would not run.
INSTANTIATE_TEST_SUITE_P(LanePaths, GradientMapPaths, zuvo::test::every_lane_path(), zuvo::test::lane_path_name);

TEST(GradientMap, LargeValuesWrapOrSaturateTo32Bits)
{
    struct Case {
        float c0;
        std::int16_t entry;
    };
    // Floats between 2^30 and 2^31 are 128 apart. The product for 4e5 rad, 2086075585.9375, is
    // therefore rounded to 2086075648, and the added 0.5 disappears. Its low bits 0xFD00 read as
    // -768 in a signed entry.
    const Case cases[] = {
        // 10 rad: v = 52151.890625, + 0.5 truncates to 52152, whose low 16 bits are -13384.
        {10.0f, -13384},
        {-10.0f, 13384},
        // About 5.2e9 saturates to 0x7FFFFFFF (low 16 bits -1), about -5.2e9 to 0x80000000 (0).
        {1.0e6f, -1},
        {-1.0e6f, 0},
        // 4e5 rad: 2086075648 = 0x7C56FD00 still fits, so its low 16 bits stay.
        {4.0e5f, static_cast<std::int16_t>(0xFD00)},
    };
    for (const Case &k : cases) {
        float c[21] = {};
        c[0] = k.c0;
        const auto map = gradient_map(c, 4, 3);
        for (int p = 0; p < 12; ++p)
            ASSERT_EQ(map[p], k.entry) << "c0 " << k.c0 << " pixel " << p;
    }
}

std::array<float, 11> intrinsics(float fx, float fy, float cx, float cy, float k1 = 0, float k2 = 0, float k3 = 0,
                                 float p1 = 0, float p2 = 0)
{
    // The array order is fx, fy, cx, cy from index 2, then k1, k2, k3 and last p1, p2. The solve
    // in undistort_reference() reads indices 2 to 10 and ignores the first two values.
    return {-1.0f, -2.0f, fx, fy, cx, cy, k1, k2, k3, p1, p2};
}

std::vector<float> undistort(const std::array<float, 11> &k, std::uint64_t width, std::uint64_t height)
{
    // Each pixel takes two neighbouring floats, x then y. The two extra ones hold 1234.5 to reveal
    // a write past the grid, and are all there is when the grid is empty.
    std::vector<float> out(2 * width * height + 2, 1234.5f);
    radial_to_cartesian_projection_estimate(out.data(), k, width, height);
    return out;
}

TEST(Undistortion, NothingForAnEmptyGrid)
{
    const auto k = intrinsics(500, 500, 2, 2, 0.1f);
    for (auto [w, h] : {std::pair<int, int>{0, 0}, {0, 4}, {4, 0}}) {
        const auto out = undistort(k, w, h);
        EXPECT_EQ(out[0], 1234.5f);
        EXPECT_EQ(out[1], 1234.5f);
    }
}

TEST(Undistortion, WithoutLensDistortionThePixelsNormalisedPoint)
{
    // With all five lens coefficients zero, the distorted point already solves the equations, so
    // its error is zero and no step can improve it. That is why exact equality can be asked for.
    const auto k = intrinsics(500.5f, 480.25f, 3.3f, 1.7f);
    const std::uint64_t width = 7, height = 5;
    const auto out = undistort(k, width, height);
    for (std::uint64_t r = 0; r < height; ++r) {
        for (std::uint64_t q = 0; q < width; ++q) {
            const std::size_t p = r * width + q;
            // The intrinsics are widened from float before the arithmetic, so 3.3f enters with its
            // float value rather than 3.3, and the quotient is narrowed once at the end.
            const double xd = (static_cast<double>(q) - static_cast<double>(k[4])) / static_cast<double>(k[2]);
            const double yd = (static_cast<double>(r) - static_cast<double>(k[5])) / static_cast<double>(k[3]);
            EXPECT_EQ(out[2 * p], static_cast<float>(xd)) << "pixel " << p;
            EXPECT_EQ(out[2 * p + 1], static_cast<float>(yd)) << "pixel " << p;
        }
    }
    EXPECT_EQ(out[2 * width * height], 1234.5f);
}

TEST(Undistortion, OpticalCentreIsTheOrigin)
{
    const auto k = intrinsics(520, 515, 3, 2, -0.2f, 0.1f, -0.03f, 0.001f, -0.002f);
    const auto out = undistort(k, 6, 4);
    // The centre (3, 2) falls exactly on a pixel: row 2, column 3 of a grid 6 wide, index 15. Both
    // distorted coordinates are zero there, and every distortion term vanishes with them.
    const std::size_t p = 2 * 6 + 3;
    EXPECT_EQ(out[2 * p], 0.0f);
    EXPECT_EQ(out[2 * p + 1], 0.0f);
    // Three planes of 24 values, one per component. At the centre the ray (0, 0, 1) has length 1,
    // so only the third plane is nonzero and holds the bare range / 32768.
    std::vector<float> rays(3 * 24);
    radial_to_cartesian_vector_field_float(out.data(), rays.data(), 7.5f, 24);
    EXPECT_EQ(rays[p], 0.0f);
    EXPECT_EQ(rays[24 + p], 0.0f);
    EXPECT_EQ(rays[48 + p], 7.5f / 32768.0f);
}

// How the reference solve left its pixels, so that a test can show it took every path.
struct SolvePaths {
    // The counts add up over all pixels solved with the same object, since the solve takes it by
    // reference; a test that wants them per lens starts a new one.
    int first_trial = 0;  // steps accepted with mu = lambda/1.1 + 1
    int second_trial = 0; // steps accepted with mu = lambda + 1
    int rejected = 0;
    int exhausted = 0; // pixels that ran all 100 iterations
};

// The damped solve written out from its rule, in double precision.
std::pair<float, float> undistort_reference(const std::array<float, 11> &k, double q, double r, SolvePaths &paths)
{
    // Everything is widened to double here and narrowed only on return. Results are compared for
    // equality, so the brackets in the formulas below fix the order of rounding and must not be
    // regrouped, even where the algebra would allow it.
    const double fx = k[2], fy = k[3], cx = k[4], cy = k[5];
    const double k1 = k[6], k2 = k[7], k3 = k[8], p1 = k[9], p2 = k[10];
    // The normalised distorted point serves twice: as the target the model has to reproduce, and
    // as the first guess for the undistorted point.
    const double xd = (q - cx) / fx;
    const double yd = (r - cy) / fy;
    struct State {
        double x, y, ex, ey, err;
    };
    // Sends a trial point through the distortion model and keeps it together with its residual.
    // The radial factor is 1 + k1 r^2 + k2 r^4 + k3 r^6, and the tangential part of x is 2 p1 x y
    // + p2 (r^2 + 2 x^2), with p1 and p2 exchanged for y.
    auto at = [&](double x, double y) {
        const double rr = x * x + y * y;
        const double d = ((k1 * rr + 1.0) + k2 * (rr * rr)) + k3 * (rr * (rr * rr));
        const double mx = (y * ((p1 + p1) * x) + (x * (x + x) + rr) * p2) + x * d;
        const double my = (y * ((p2 + p2) * x) + (rr + y * (y + y)) * p1) + y * d;
        const double ex = xd - mx;
        const double ey = yd - my;
        return State{x, y, ex, ey, std::sqrt(ex * ex + ey * ey)};
    };
    State s = at(xd, yd);
    double lambda = 1.0;
    int iteration = 0;
    for (;;) {
        ++iteration;
        const double x = s.x, y = s.y;
        const double rr = x * x + y * y;
        const double d = ((k1 * rr + 1.0) + k2 * (rr * rr)) + k3 * (rr * (rr * rr));
        // The derivative of the radial factor with respect to r^2. The chain rule brings in 2x or
        // 2y, which gives the x * (x + x) and y * (y + y) factors in the next lines.
        const double dd = ((2.0 * k2) * rr + k1) + (3.0 * k3) * (rr * rr);
        const double jxx = ((d + (x * (x + x)) * dd) + 2.0 * (y * p1)) + 6.0 * (x * p2);
        const double jyy = ((d + (y * (y + y)) * dd) + 6.0 * (y * p1)) + 2.0 * (x * p2);
        // The derivative of the modelled x by y equals that of the modelled y by x, so the
        // Jacobian is symmetric and one off-diagonal value is enough.
        const double jxy = 2.0 * (((x * y) * dd + x * p1) + y * p2);
        // The normal equations of the least-squares step: a11, a22 and a12 are the Jacobian's
        // transpose times itself, and bx, by are the transpose times the residual.
        const double a11 = jxx * jxx + jxy * jxy;
        const double a22 = jyy * jyy + jxy * jxy;
        const double a12 = jxy * (jxx + jyy);
        const double bx = s.ex * jxx + s.ey * jxy;
        const double by = s.ex * jxy + s.ey * jyy;
        // Solves the 2 x 2 system by Cramer's rule with the diagonal multiplied by mu. A mu of 1
        // would be the plain Gauss-Newton step. Here lambda stays positive, so mu is above 1,
        // which shortens the step and keeps the determinant positive unless a diagonal entry
        // vanishes.
        auto candidate = [&](double mu) {
            const double det = (mu * a11) * (mu * a22) - a12 * a12;
            return at(x + (bx * (mu * a22) - a12 * by) / det, y + (by * (mu * a11) - a12 * bx) / det);
        };
        const double err = s.err;
        double err_new = err;
        // The bolder step is tried first. With the starting lambda of 1 its mu is 1.909, against 2
        // for the second trial. Success lowers lambda to 0.909, so the next iteration is damped
        // less.
        const State first = candidate(lambda / 1.1 + 1.0);
        if (first.err < err) {
            s = first;
            err_new = first.err;
            lambda = lambda / 1.1;
            ++paths.first_trial;
        } else {
            // Reached only when the first trial did not reduce the error. Both trials start from
            // the same point and reuse its Jacobian, and success here leaves lambda as it was.
            const State second = candidate(lambda + 1.0);
            if (second.err < err) {
                s = second;
                err_new = second.err;
                ++paths.second_trial;
            } else {
                lambda = lambda * 1.2100000000000002;
                ++paths.rejected;
            }
        }
        // A rejected iteration leaves err_new equal to err, so with a finite error the difference
        // is 0 and the loop ends, also when the error is exactly zero. A NaN or infinite error
        // fails this test each time and runs on to the iteration limit. A finite one gets there
        // only by 100 accepted steps that each still gain enough.
        if (err - err_new <= err * 1e-11)
            break;
        if (iteration == 100) {
            ++paths.exhausted;
            break;
        }
    }
    return {static_cast<float>(s.x), static_cast<float>(s.y)};
}

TEST(Undistortion, EqualsTheDoublePrecisionSolveBitForBit)
{
    // A mild lens, a strong one whose corners fold back, and one with tangential terms only.
    const std::array<float, 11> lenses[] = {
        intrinsics(52.3f, 51.9f, 31.6f, 24.2f, -0.1764f, 0.0912f, -0.0215f, 0.00113f, -0.00071f),
        intrinsics(21.7f, 23.1f, 30.2f, 22.9f, -0.62f, 0.41f, -0.17f, 0.031f, -0.027f),
        intrinsics(40.0f, 40.0f, 31.5f, 23.5f, 0.0f, 0.0f, 0.0f, 0.05f, 0.04f),
    };
    // Focal lengths of 20 to 50 pixels make this small grid cover wide angles. In the second lens
    // the left edge lies at -30.2 / 21.7 = -1.39, where the higher powers weigh heavily.
    const std::uint64_t width = 64, height = 48;
    SolvePaths paths;
    for (const auto &k : lenses) {
        const auto out = undistort(k, width, height);
        for (std::uint64_t r = 0; r < height; ++r) {
            for (std::uint64_t q = 0; q < width; ++q) {
                const std::size_t p = r * width + q;
                const auto expected = undistort_reference(k, static_cast<double>(q), static_cast<double>(r), paths);
                // Exact comparison on purpose. As NaN equals nothing, not even itself, it also
                // demands that no pixel of these lenses ends as NaN.
                ASSERT_EQ(out[2 * p], expected.first) << "fx " << k[2] << " row " << r << " column " << q;
                ASSERT_EQ(out[2 * p + 1], expected.second) << "fx " << k[2] << " row " << r << " column " << q;
            }
        }
    }
    // The counts cover the three lenses together. If one of them were zero, a branch of the solve
    // would have gone uncompared, and the equalities above would prove less than they seem to.
    EXPECT_GT(paths.first_trial, 0);
    EXPECT_GT(paths.second_trial, 0);
    EXPECT_GT(paths.rejected, 0);
    EXPECT_GT(paths.exhausted, 0);
}

// Pixels solved side by side finish at different iterations; each must still end where its own
// solve does, at every row length (tails included) and on the full frame. run(lens, width,
// height) gives the undistorted grid.
template <class Run>
void expect_every_grid_equals_the_pixel_by_pixel_solve(Run run)
{
    const std::array<float, 11> lenses[] = {
        intrinsics(522.37f, 521.84f, 318.62f, 242.15f, -0.1764f, 0.0912f, -0.0215f, 0.00113f, -0.00071f),
        intrinsics(217.0f, 231.0f, 302.0f, 229.0f, -0.62f, 0.41f, -0.17f, 0.031f, -0.027f),
    };
    // The lens stays the same for each size, so the small grids see only the top-left corner of
    // the full frame, where the distortion is strong. Odd widths such as 15, 17 and 641 leave
    // short tails.
    const std::pair<std::uint64_t, std::uint64_t> sizes[] = {{640, 480}, {64, 48}, {1, 3}, {2, 3}, {3, 2},  {5, 2},
                                                             {7, 2},     {9, 1},   {15, 2}, {17, 1}, {27, 2}, {641, 1}};
    for (const auto &k : lenses) {
        // One set of counts per lens, so the check after the sizes requires rejected steps from
        // each lens and not just from one of them.
        SolvePaths paths;
        for (auto [width, height] : sizes) {
            const auto out = run(k, width, height);
            for (std::uint64_t r = 0; r < height; ++r) {
                for (std::uint64_t q = 0; q < width; ++q) {
                    const std::size_t p = r * width + q;
                    const auto expected =
                        undistort_reference(k, static_cast<double>(q), static_cast<double>(r), paths);
                    ASSERT_EQ(out[2 * p], expected.first) << width << "x" << height << " fx " << k[2] << " row " << r
                                                          << " column " << q;
                    ASSERT_EQ(out[2 * p + 1], expected.second)
                        << width << "x" << height << " fx " << k[2] << " row " << r << " column " << q;
                }
            }
            ASSERT_EQ(out[2 * width * height], 1234.5f) << width << "x" << height << ": written past the grid";
        }
        EXPECT_GT(paths.rejected, 0) << "fx " << k[2];
    }
}

TEST(Undistortion, EveryGridEqualsThePixelByPixelSolve)
{
    // undistort can be passed directly, since it takes exactly the three arguments of run and has
    // no defaults to lose.
    expect_every_grid_equals_the_pixel_by_pixel_solve(undistort);
}

// Each code path forced in turn; the exported call above runs the one chosen at run time.
class UndistortionPaths : public zuvo::test::LanePathTest {};

TEST_P(UndistortionPaths, EveryGridEqualsThePixelByPixelSolve)
{
    const zuvo::depth::lane_path path = GetParam();
    expect_every_grid_equals_the_pixel_by_pixel_solve(
        [path](const std::array<float, 11> &k, std::uint64_t width, std::uint64_t height) {
            // Must match the size and sentinel of undistort(), as the shared check reads the value
            // just past the grid. The table entry takes the lens as a bare pointer, hence
            // k.data().
            std::vector<float> out(2 * width * height + 2, 1234.5f);
            zuvo::depth::lanes_on(path).undistortion(out.data(), k.data(), width, height);
            return out;
        });
}

INSTANTIATE_TEST_SUITE_P(LanePaths, UndistortionPaths, zuvo::test::every_lane_path(), zuvo::test::lane_path_name);

TEST(Undistortion, ZeroFocalLengthGivesNoFinitePoint)
{
    // Dividing by the zero fx gives minus infinity in column 0, 0/0 = NaN in column 1 and plus
    // infinity in column 2. Only x is checked.
    const auto out = undistort(intrinsics(0.0f, 300.0f, 1.0f, 1.0f, -0.1f), 3, 2);
    for (int p = 0; p < 6; ++p)
        EXPECT_FALSE(std::isfinite(out[2 * p])) << "pixel " << p;
}

// A phone camera's depth lens at 640 x 480, with barrel distortion and a little decentring.
class RealisticLens : public ::testing::Test {
protected:
    static constexpr std::uint64_t kWidth = 640;
    static constexpr std::uint64_t kHeight = 480;

    void SetUp() override
    {
        // Runs before each test of the fixture, so each gets its own full-frame solve. lens_ has
        // to be set first, because the points and both OpenCV matrices are derived from it.
        lens_ = intrinsics(522.37f, 521.84f, 318.62f, 242.15f, -0.1764f, 0.0912f, -0.0215f, 0.00113f, -0.00071f);
        points_ = undistort(lens_, kWidth, kHeight);
        camera_ = (cv::Mat_<double>(3, 3) << lens_[2], 0, lens_[4], 0, lens_[3], lens_[5], 0, 0, 1);
        // OpenCV orders them k1, k2, p1, p2, k3.
        distortion_ = (cv::Mat_<double>(1, 5) << lens_[6], lens_[7], lens_[9], lens_[10], lens_[8]);
    }

    std::array<float, 11> lens_;
    std::vector<float> points_;
    cv::Mat camera_;
    cv::Mat distortion_;
};

TEST_F(RealisticLens, AgreesWithOpenCvUndistortPoints)
{
    // Filled row by row, so that index p names the same pixel here and in points_.
    std::vector<cv::Point2d> pixels;
    pixels.reserve(kWidth * kHeight);
    for (std::uint64_t r = 0; r < kHeight; ++r)
        for (std::uint64_t q = 0; q < kWidth; ++q)
            pixels.emplace_back(static_cast<double>(q), static_cast<double>(r));
    // With no rectification and no new camera matrix passed, OpenCV returns normalised coordinates
    // instead of pixels, the same form as points_.
    std::vector<cv::Point2d> reference;
    // Enough fixed-point iterations to converge fully; the default five do not at the corners.
    cv::undistortPoints(pixels, reference, camera_, distortion_, cv::noArray(), cv::noArray(),
                        cv::TermCriteria(cv::TermCriteria::COUNT, 200, 0.0));
    // Two limits work together: the loose one stops at the first pixel that is plainly wrong and
    // names it, and the tight one bounds the worst case. Narrowing a value between 0.5 and 1 to
    // float costs at most about 3e-8, which fits below 1e-7.
    double worst = 0.0;
    for (std::size_t p = 0; p < pixels.size(); ++p) {
        const double dx = std::fabs(points_[2 * p] - reference[p].x);
        const double dy = std::fabs(points_[2 * p + 1] - reference[p].y);
        worst = std::max({worst, dx, dy});
        ASSERT_LE(dx, 1e-5) << "pixel " << p;
        ASSERT_LE(dy, 1e-5) << "pixel " << p;
    }
    // The solve runs to convergence: what is left is the narrowing to single precision.
    EXPECT_LE(worst, 1e-7);
    // The corners are undistorted well away from their distorted positions.
    EXPECT_GT(std::fabs(points_[0] - (0.0 - lens_[4]) / lens_[2]), 0.02);
    EXPECT_EQ(points_[2 * kWidth * kHeight], 1234.5f);
}

TEST_F(RealisticLens, RedistortingGivesBackEveryPixel)
{
    // The undistorted points become rays at depth 1. With zero rotation and translation,
    // projectPoints applies just the distortion and the camera matrix, the exact inverse of what
    // was solved.
    std::vector<cv::Point3d> rays;
    rays.reserve(kWidth * kHeight);
    for (std::size_t p = 0; p < kWidth * kHeight; ++p)
        rays.emplace_back(points_[2 * p], points_[2 * p + 1], 1.0);
    std::vector<cv::Point2d> pixels;
    cv::projectPoints(rays, cv::Vec3d(0, 0, 0), cv::Vec3d(0, 0, 0), camera_, distortion_, pixels);
    for (std::uint64_t r = 0; r < kHeight; ++r) {
        for (std::uint64_t q = 0; q < kWidth; ++q) {
            const cv::Point2d &px = pixels[r * kWidth + q];
            // The limit is in pixels: a float error of 3e-8 times a focal length of 522 is about
            // 1.6e-5 pixels, far inside it.
            ASSERT_NEAR(px.x, static_cast<double>(q), 1e-3) << "row " << r << " column " << q;
            ASSERT_NEAR(px.y, static_cast<double>(r), 1e-3) << "row " << r << " column " << q;
        }
    }
}

TEST_F(RealisticLens, RayFactorsScaleOneTurnAlongEachRay)
{
    const std::size_t n = kWidth * kHeight;
    const float range = 7.5f;
    std::vector<float> rays(3 * n + 1, -9.0f);
    radial_to_cartesian_vector_field_float(points_.data(), rays.data(), range, n);
    // Samples every 97th pixel. As 97 shares no factor with 640, the samples wander through all
    // columns instead of repeating a few.
    for (std::size_t p = 0; p < n; p += 97) {
        const double x = points_[2 * p];
        const double y = points_[2 * p + 1];
        // The ray (x, y, 1) is divided by its length and scaled to range / 32768. Multiplying the
        // resulting vector's length by the 32768 units of a full turn must therefore give back
        // 7.5.
        const double s = range / (32768.0 * std::sqrt(x * x + y * y + 1.0));
        ASSERT_NEAR(rays[p], x * s, 1e-6 * s) << p;
        ASSERT_NEAR(rays[n + p], y * s, 1e-6 * s) << p;
        ASSERT_NEAR(rays[2 * n + p], s, 1e-6 * s) << p;
        // A full turn of phase reaches the range along the ray.
        const double len = 32768.0 * std::sqrt(double(rays[p]) * rays[p] + double(rays[n + p]) * rays[n + p] +
                                               double(rays[2 * n + p]) * rays[2 * n + p]);
        ASSERT_NEAR(len, range, 1e-5) << p;
    }
    EXPECT_EQ(rays[3 * n], -9.0f);
}

TEST(RayFactors, SinglePrecisionOrderAndPlaneLayout)
{
    const float undistorted[] = {0.0f, 0.0f, 0.5f, -0.25f, -1.0f, 2.0f};
    float rays[9];
    radial_to_cartesian_vector_field_float(undistorted, rays, 5.0f, 3);
    EXPECT_EQ(rays[0], 0.0f);
    EXPECT_EQ(rays[3], 0.0f);
    EXPECT_EQ(rays[6], 5.0f / 32768.0f);
    for (int p = 1; p < 3; ++p) {
        const float x = undistorted[2 * p];
        const float y = undistorted[2 * p + 1];
        // The grouping follows single-precision order: squares first, then the 1, then the root.
        // For the point (0.5, -0.25) the sum is 1.3125, the root 1.1456, and s about 1.332e-4.
        // Multiplying by 32768, a power of two, adds no rounding error.
        const float s = 5.0f / (std::sqrt((x * x + y * y) + 1.0f) * 32768.0f);
        EXPECT_EQ(rays[p], x * s) << p;
        EXPECT_EQ(rays[3 + p], y * s) << p;
        EXPECT_EQ(rays[6 + p], s) << p;
    }
}

TEST(RayFactors, ZeroRangeOrNoPixels)
{
    const float undistorted[] = {0.3f, -0.2f, 1.0f, 1.0f};
    float rays[6];
    // Zero range makes the scale zero. The negative y then gives -0.0, which still compares equal
    // to 0.0.
    radial_to_cartesian_vector_field_float(undistorted, rays, 0.0f, 2);
    for (float r : rays)
        EXPECT_EQ(r, 0.0f);
    // The input is valid and the range is nonzero, so only the count of zero can account for the
    // buffer keeping its values.
    float untouched[3] = {4.0f, 4.0f, 4.0f};
    radial_to_cartesian_vector_field_float(undistorted, untouched, 1.0f, 0);
    for (float r : untouched)
        EXPECT_EQ(r, 4.0f);
}

} // namespace
