// Lens geometry: the gradient map, the undistortion against OpenCV, and the ray factors.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "zuvo_depth.h"

namespace {

constexpr double kPhasePerRadian = 16384.0 / M_PI;

float from_bits(std::uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

std::vector<std::int16_t> gradient_map(const float (&c)[21], std::uint64_t width, std::uint64_t height,
                                       std::int16_t fill = 0x5A5A)
{
    std::vector<std::int16_t> map(width * height + 4, fill);
    gradient_distortion_correction_map(c, map.data(), width, height);
    return map;
}

// Normalised coordinate of position i on an axis of count pixels, in double precision.
double normalised(std::uint64_t i, std::uint64_t count)
{
    const double n = static_cast<double>(count);
    return std::sqrt(12.0 / (n * n - 1.0)) * (static_cast<double>(i) - (n - 1.0) / 2.0);
}

// The map's rounding rule applied to an exact value.
int gradient_rounding(double v)
{
    return static_cast<int>(v > 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5));
}

TEST(GradientMap, NothingForAnEmptyGrid)
{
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
    for (const Case &k : cases) {
        float c[21] = {};
        c[0] = k.c0;
        const auto map = gradient_map(c, 7, 3);
        for (int p = 0; p < 21; ++p)
            ASSERT_EQ(map[p], k.entry) << "c0 " << k.c0 << " pixel " << p;
    }
}

TEST(GradientMap, HalfIsAddedInSinglePrecisionThenTruncated)
{
    // c0 * (16384/pi) is 0.49999997 exactly in single precision; + 0.5 rounds to 1.0.
    const float c0 = from_bits(0x38C90FDA);
    const float v = c0 * 5215.18896484375f;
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
    float c[21] = {};
    c[1] = 1.0f;
    const auto map = gradient_map(c, 640, 2);
    // x = sqrt(12 / 409599) * 319.5 = 1.729348..., times 16384/pi = 9018.9.
    const double edge = normalised(639, 640) * kPhasePerRadian;
    EXPECT_NEAR(normalised(639, 640), 1.72935, 1e-5);
    EXPECT_EQ(gradient_rounding(edge), 9019);
    EXPECT_EQ(map[0], -9019);
    EXPECT_EQ(map[639], 9019);
    EXPECT_EQ(map[640], -9019);
    // The centre columns 319 and 320 sit half a pixel off the middle.
    EXPECT_EQ(map[319], gradient_rounding(normalised(319, 640) * kPhasePerRadian));
    EXPECT_EQ(map[320], gradient_rounding(normalised(320, 640) * kPhasePerRadian));
}

TEST(GradientMap, MatchesTheFullPolynomialInDoublePrecision)
{
    // Terms in the order 1, x, y, x2, xy, y2, x3, x2y, ..., y5.
    const int powers[21][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}, {3, 0}, {2, 1}, {1, 2}, {0, 3}, {4, 0},
                               {3, 1}, {2, 2}, {1, 3}, {0, 4}, {5, 0}, {4, 1}, {3, 2}, {2, 3}, {1, 4}, {0, 5}};
    float c[21];
    for (int k = 0; k < 21; ++k)
        c[k] = 0.004f * static_cast<float>((k * 7) % 11 - 5) + 0.0007f * static_cast<float>(k);
    const std::uint64_t width = 64;
    const std::uint64_t height = 37;
    const auto map = gradient_map(c, width, height);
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

std::array<float, 11> intrinsics(float fx, float fy, float cx, float cy, float k1 = 0, float k2 = 0, float k3 = 0,
                                 float p1 = 0, float p2 = 0)
{
    return {-1.0f, -2.0f, fx, fy, cx, cy, k1, k2, k3, p1, p2};
}

std::vector<float> undistort(const std::array<float, 11> &k, std::uint64_t width, std::uint64_t height)
{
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
    const auto k = intrinsics(500.5f, 480.25f, 3.3f, 1.7f);
    const std::uint64_t width = 7, height = 5;
    const auto out = undistort(k, width, height);
    for (std::uint64_t r = 0; r < height; ++r) {
        for (std::uint64_t q = 0; q < width; ++q) {
            const std::size_t p = r * width + q;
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
    const std::size_t p = 2 * 6 + 3;
    EXPECT_EQ(out[2 * p], 0.0f);
    EXPECT_EQ(out[2 * p + 1], 0.0f);
    std::vector<float> rays(3 * 24);
    radial_to_cartesian_vector_field_float(out.data(), rays.data(), 7.5f, 24);
    EXPECT_EQ(rays[p], 0.0f);
    EXPECT_EQ(rays[24 + p], 0.0f);
    EXPECT_EQ(rays[48 + p], 7.5f / 32768.0f);
}

// A phone camera's depth lens at 640 x 480, with barrel distortion and a little decentring.
class RealisticLens : public ::testing::Test {
protected:
    static constexpr std::uint64_t kWidth = 640;
    static constexpr std::uint64_t kHeight = 480;

    void SetUp() override
    {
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
    std::vector<cv::Point2d> pixels;
    pixels.reserve(kWidth * kHeight);
    for (std::uint64_t r = 0; r < kHeight; ++r)
        for (std::uint64_t q = 0; q < kWidth; ++q)
            pixels.emplace_back(static_cast<double>(q), static_cast<double>(r));
    std::vector<cv::Point2d> reference;
    // Enough fixed-point iterations to converge fully; the default five do not at the corners.
    cv::undistortPoints(pixels, reference, camera_, distortion_, cv::noArray(), cv::noArray(),
                        cv::TermCriteria(cv::TermCriteria::COUNT, 200, 0.0));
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
    std::vector<cv::Point3d> rays;
    rays.reserve(kWidth * kHeight);
    for (std::size_t p = 0; p < kWidth * kHeight; ++p)
        rays.emplace_back(points_[2 * p], points_[2 * p + 1], 1.0);
    std::vector<cv::Point2d> pixels;
    cv::projectPoints(rays, cv::Vec3d(0, 0, 0), cv::Vec3d(0, 0, 0), camera_, distortion_, pixels);
    for (std::uint64_t r = 0; r < kHeight; ++r) {
        for (std::uint64_t q = 0; q < kWidth; ++q) {
            const cv::Point2d &px = pixels[r * kWidth + q];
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
    for (std::size_t p = 0; p < n; p += 97) {
        const double x = points_[2 * p];
        const double y = points_[2 * p + 1];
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
    radial_to_cartesian_vector_field_float(undistorted, rays, 0.0f, 2);
    for (float r : rays)
        EXPECT_EQ(r, 0.0f);
    float untouched[3] = {4.0f, 4.0f, 4.0f};
    radial_to_cartesian_vector_field_float(undistorted, untouched, 1.0f, 0);
    for (float r : untouched)
        EXPECT_EQ(r, 4.0f);
}

} // namespace
