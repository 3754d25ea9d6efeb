// The cyclic-error table: direct model, gap fills, inversion, guard and the guarded builder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "zuvo_depth.h"

namespace {

constexpr int kSize = 65536;

// A table of the 16-bit circle addressed by value: at(v) is entry v + 32768, with wrap.
struct Circle {
    std::vector<std::int16_t> entries;

    explicit Circle(std::int16_t fill = 0) : entries(kSize, fill) {}
    std::int16_t &at(int v) { return entries[static_cast<std::size_t>((v + 32768) & 0xFFFF)]; }
    std::int16_t *data() { return entries.data(); }
    std::int16_t *centre() { return entries.data() + 32768; }
};

std::int16_t wrap16(long v)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}

// The measured phase of true phase t in double precision, before rounding.
double model_phase(int t, const float *c)
{
    const double theta = t * M_PI / 16384.0;
    double e = 0.0;
    for (int h = 1; h <= 12; ++h)
        e += c[2 * h - 2] * std::cos(h * theta) + c[2 * h - 1] * std::sin(h * theta);
    return (theta + e) * 16384.0 / M_PI;
}

// Within this distance of a rounding tie single precision may round the other way.
bool near_tie(double v)
{
    const double frac = v - std::floor(v);
    return std::fabs(frac - 0.5) < 0.02;
}

// Smooth small harmonics: the model stays monotonic with a slope between 0.65 and 1.35.
const float kSmooth[24] = {0.05f,  0.0f, 0.0f,  -0.03f, 0.0f, 0.02f, 0.0f, 0.0f, 0.01f, 0.0f,  0.0f, 0.004f,
                           0.0f,   0.0f, 0.003f, 0.0f,  0.0f, 0.0f,  0.0f, 0.0f, 0.0f,  0.002f, 0.0f, 0.005f};

TEST(DirectCyclicLut, ZeroCoefficientsGiveTheIdentity)
{
    const float zero[24] = {};
    Circle direct(0x5555);
    generate_direct_cyclic_error_12_harmonics_lut(direct.data(), zero);
    for (int k = 0; k < kSize; ++k)
        ASSERT_EQ(direct.entries[k], k - 32768) << "entry " << k;
}

TEST(DirectCyclicLut, FollowsTheHarmonicModel)
{
    Circle direct;
    generate_direct_cyclic_error_12_harmonics_lut(direct.data(), kSmooth);
    int exact = 0;
    for (int t = -32768; t <= 32767; ++t) {
        const double v = model_phase(t, kSmooth);
        const std::int16_t expected = wrap16(std::lround(v));
        const int diff = wrap16(direct.at(t) - expected);
        ASSERT_LE(std::abs(diff), 1) << "t=" << t;
        if (!near_tie(v)) {
            ASSERT_EQ(direct.at(t), expected) << "t=" << t << " model " << v;
            ++exact;
        }
    }
    EXPECT_GT(exact, 60000);
}

TEST(DirectCyclicLut, EachHarmonicHasItsOwnCoefficients)
{
    // One coefficient at a time: the cosine of harmonic h is c(2h-2), the sine c(2h-1).
    for (int k = 0; k < 24; ++k) {
        float c[24] = {};
        c[k] = 0.01f;
        Circle direct;
        generate_direct_cyclic_error_12_harmonics_lut(direct.data(), c);
        const int h = k / 2 + 1;
        for (int t : {-30000, -12345, -1000, 0, 777, 4096, 9000, 20001, 32767}) {
            const double theta = t * M_PI / 16384.0;
            const double e = (k % 2 == 0 ? std::cos(h * theta) : std::sin(h * theta)) * 0.01;
            const double v = (theta + e) * 16384.0 / M_PI;
            if (near_tie(v))
                continue;
            EXPECT_EQ(direct.at(t), wrap16(std::lround(v))) << "coefficient " << k << " t=" << t;
        }
    }
}

TEST(DirectCyclicLut, NotANumberGivesZeros)
{
    float c[24] = {};
    c[5] = std::numeric_limits<float>::quiet_NaN();
    Circle direct(123);
    generate_direct_cyclic_error_12_harmonics_lut(direct.data(), c);
    for (int k = 0; k < kSize; ++k)
        ASSERT_EQ(direct.entries[k], 0) << "entry " << k;
}

TEST(ComputeSlopeIfNeeded, FillsBetweenTheEndsWithGrowingWeightOnTheStart)
{
    Circle t(-7);
    t.at(100) = 10;
    t.at(104) = 14;
    compute_slope_if_needed(nullptr, t.centre(), 100, 104);
    EXPECT_EQ(t.at(101), 13);
    EXPECT_EQ(t.at(102), 12);
    EXPECT_EQ(t.at(103), 11);
    EXPECT_EQ(t.at(100), 10);
    EXPECT_EQ(t.at(104), 14);
    EXPECT_EQ(t.at(99), -7);
    EXPECT_EQ(t.at(105), -7);

    // Ends one unit apart, as between two neighbouring true phases.
    Circle u;
    u.at(100) = 10;
    u.at(104) = 11;
    compute_slope_if_needed(nullptr, u.centre(), 100, 104);
    EXPECT_EQ(u.at(101), 10);
    EXPECT_EQ(u.at(102), 10);
    EXPECT_EQ(u.at(103), 10);
}

TEST(ComputeSlopeIfNeeded, CrossesTheWrap)
{
    Circle t(99);
    t.at(32766) = 400;
    t.at(-32766) = 0;
    compute_slope_if_needed(nullptr, t.centre(), 32766, -32766);
    // n = 4: (j * 400 + (4 - j) * 0) / 4 for j = 1..3.
    EXPECT_EQ(t.at(32767), 100);
    EXPECT_EQ(t.at(-32768), 200);
    EXPECT_EQ(t.at(-32767), 300);
    EXPECT_EQ(t.at(32765), 99);
    EXPECT_EQ(t.at(-32765), 99);
}

TEST(ComputeSlopeIfNeeded, TruncatesNegativeQuotientsTowardZero)
{
    Circle t;
    t.at(-10) = -1;
    t.at(-7) = -2;
    compute_slope_if_needed(nullptr, t.centre(), -10, -7);
    EXPECT_EQ(t.at(-9), -5 / 3);  // (1 * -1 + 2 * -2) / 3 = -1
    EXPECT_EQ(t.at(-8), -4 / 3);  // (2 * -1 + 1 * -2) / 3 = -1
    EXPECT_EQ(t.at(-9), -1);
}

TEST(ComputeSlopeIfNeeded, WritesNothingForARiseOfOneAFallOrEqualEnds)
{
    const struct {
        int a, b;
    } cases[] = {{5, 6}, {5, 5}, {6, 5}, {100, -100}, {32767, -32768}, {0, 32767 + 1000}};
    for (const auto &c : cases) {
        Circle t(42);
        t.at(c.a) = 1000;
        t.at(c.b) = -1000;
        const Circle before = t;
        compute_slope_if_needed(nullptr, t.centre(), c.a, c.b);
        EXPECT_EQ(t.entries, before.entries) << c.a << " -> " << c.b;
    }
}

TEST(IndirectCyclicLut, IdentityInvertsToTheIdentity)
{
    Circle direct;
    for (int t = -32768; t <= 32767; ++t)
        direct.at(t) = static_cast<std::int16_t>(t);
    Circle indirect(0x3333);
    wrapping_monotonic_direct_to_indirect_lut(direct.data(), indirect.data());
    EXPECT_EQ(indirect.entries, direct.entries);
}

TEST(IndirectCyclicLut, RunsEndAtTheirMidpoint)
{
    Circle direct;
    for (int t = -32768; t <= 32767; ++t)
        direct.at(t) = static_cast<std::int16_t>(t);
    for (int t = 10; t <= 12; ++t)
        direct.at(t) = 5; // a fall from 9, then a run of three
    for (int t = -5; t <= -2; ++t)
        direct.at(t) = -4; // a rise of two from -6, then a run of four
    Circle indirect;
    wrapping_monotonic_direct_to_indirect_lut(direct.data(), indirect.data());
    EXPECT_EQ(indirect.at(5), 11);
    EXPECT_EQ(indirect.at(-4), -3); // (-5 + -2) / 2 truncates toward zero
    // The rise of two from -6 to -4 filled -5 from I[-6] = -6 and I[-4] = -5 (its value then).
    EXPECT_EQ(indirect.at(-5), -5);
    // The rise from -4 to -1 (n = 3) filled -3 and -2 from I[-4] = -3 and I[-1] = -1.
    EXPECT_EQ(indirect.at(-3), (1 * -3 + 2 * -1) / 3);
    EXPECT_EQ(indirect.at(-2), (2 * -3 + 1 * -1) / 3);
    // The rise from 5 to 13 (n = 8) filled 6..12 from I[5] = 11 and I[13] = 13.
    for (int j = 1; j < 8; ++j)
        EXPECT_EQ(indirect.at(5 + j), (j * 11 + (8 - j) * 13) / 8) << "j=" << j;
    EXPECT_EQ(indirect.at(13), 13);
}

TEST(IndirectCyclicLut, StepAcrossTheWrapIsFilledAgainFromTheFinalEnds)
{
    // Rises by one from -32760 up to 32760, then steps to -32760 and stays there.
    Circle direct;
    for (int t = -32768; t <= 32752; ++t)
        direct.at(t) = static_cast<std::int16_t>(t + 8);
    for (int t = 32753; t <= 32767; ++t)
        direct.at(t) = -32760;
    Circle indirect(0x7777);
    wrapping_monotonic_direct_to_indirect_lut(direct.data(), indirect.data());
    // I[-32760]: first -32768, then 32753 when the step comes, finally the run's midpoint.
    EXPECT_EQ(indirect.at(-32760), (32753 + 32767) / 2);
    EXPECT_EQ(indirect.at(32760), 32752);
    for (int j = 1; j < 16; ++j) {
        // The hi-to-lo fill (hi 32760, lo -32760) rewrites what the loop filled at the step.
        EXPECT_EQ(indirect.at(32760 + j), (j * 32752 + (16 - j) * 32760) / 16) << "j=" << j;
    }
    EXPECT_EQ(indirect.at(0), -8);
    EXPECT_EQ(indirect.at(-32759), -32767);
}

TEST(IndirectCyclicLut, TheLastToFirstStepIsFilledLast)
{
    // Identity except that the first entry measures -32766: -32768 is measured by nobody.
    Circle direct;
    for (int t = -32768; t <= 32767; ++t)
        direct.at(t) = static_cast<std::int16_t>(t);
    direct.at(-32768) = -32766;
    Circle indirect(0x7777);
    wrapping_monotonic_direct_to_indirect_lut(direct.data(), indirect.data());
    // hi 32767 to lo -32767 gives I[-32768] = (32767 + -32767) / 2 = 0; then the step from
    // D[32767] = 32767 to D[-32768] = -32766 (n = 3) rewrites it and I[-32767].
    EXPECT_EQ(indirect.at(-32768), (1 * 32767 + 2 * -32766) / 3);
    EXPECT_EQ(indirect.at(-32767), (2 * 32767 + 1 * -32766) / 3);
    EXPECT_EQ(indirect.at(-32766), -32766);
    EXPECT_EQ(indirect.at(32767), 32767);
}

TEST(IndirectCyclicLut, ClampedEndsFillAcrossTheWrap)
{
    Circle direct;
    for (int t = -32768; t <= 32767; ++t)
        direct.at(t) = static_cast<std::int16_t>(std::min(std::max(t, -32760), 32760));
    Circle indirect(0x7777);
    wrapping_monotonic_direct_to_indirect_lut(direct.data(), indirect.data());
    const int top = (32760 + 32767) / 2;     // midpoint of the run at the top
    const int bottom = (-32768 + -32760) / 2; // midpoint of the run at the bottom
    EXPECT_EQ(indirect.at(32760), top);
    EXPECT_EQ(indirect.at(-32760), bottom);
    for (int j = 1; j < 16; ++j)
        EXPECT_EQ(indirect.at(32760 + j), static_cast<std::int16_t>((j * top + (16 - j) * bottom) / 16)) << j;
}

TEST(GuardCyclicLut, CodesToThemselvesEverythingElseIntoOneTurn)
{
    Circle table(1234);
    table.entries[7] = -1;
    table.entries[100] = -32768;
    table.entries[40000] = 5;
    table.entries[65535] = -32761;
    for (int k = 0; k < 7; ++k)
        table.entries[k] = static_cast<std::int16_t>(-k);
    guard_cyclic_error_lut(table.data());
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(table.entries[k], -32768 + k);
    EXPECT_EQ(table.entries[7], 32767);
    EXPECT_EQ(table.entries[100], 0);
    EXPECT_EQ(table.entries[40000], 5);
    EXPECT_EQ(table.entries[65535], 7);
    EXPECT_EQ(table.entries[8], 1234);
}

TEST(GuardedCyclicLut, ZeroCoefficientsMapEveryPhaseToItself)
{
    const float zero[24] = {};
    Circle table(-1);
    generate_guarded_indirect_cyclic_error_12_harmonics_lut(table.data(), zero);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(table.entries[k], k - 32768);
    for (int k = 7; k < 32768; ++k)
        ASSERT_EQ(table.entries[k], k) << "entry " << k;
    for (int v = 0; v <= 32767; ++v)
        ASSERT_EQ(table.at(v), v) << "phase " << v;
}

TEST(GuardedCyclicLut, IsTheDirectTableInvertedAndGuarded)
{
    Circle direct;
    generate_direct_cyclic_error_12_harmonics_lut(direct.data(), kSmooth);
    Circle stepwise(0x1111);
    wrapping_monotonic_direct_to_indirect_lut(direct.data(), stepwise.data());
    guard_cyclic_error_lut(stepwise.data());
    Circle built(0x1111);
    generate_guarded_indirect_cyclic_error_12_harmonics_lut(built.data(), kSmooth);
    EXPECT_EQ(built.entries, stepwise.entries);
}

TEST(GuardedCyclicLut, UndoesTheModelWithinOneUnit)
{
    Circle table;
    generate_guarded_indirect_cyclic_error_12_harmonics_lut(table.data(), kSmooth);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(table.entries[k], k - 32768);
    int checked = 0;
    for (int t = 0; t <= 32767; ++t) {
        const double v = model_phase(t, kSmooth);
        if (near_tie(v))
            continue;
        const int measured = static_cast<int>(((std::lround(v) % 32768) + 32768) % 32768);
        const int corrected = table.at(measured);
        ASSERT_GE(corrected, 0);
        int d = (corrected - t) & 0x7FFF;
        if (d >= 16384)
            d -= 32768;
        ASSERT_LE(std::abs(d), 1) << "true " << t << " measured " << measured << " corrected " << corrected;
        ++checked;
    }
    EXPECT_GT(checked, 30000);
}

TEST(GuardedCyclicLut, NotANumberLeavesAllButZeroAsTheyWereThenGuards)
{
    float c[24] = {};
    c[0] = std::numeric_limits<float>::quiet_NaN();
    Circle table;
    for (int k = 0; k < kSize; ++k)
        table.entries[k] = static_cast<std::int16_t>(k * 31);
    const Circle before = table;
    generate_guarded_indirect_cyclic_error_12_harmonics_lut(table.data(), c);
    for (int k = 0; k < kSize; ++k) {
        std::int16_t expected;
        if (k < 7)
            expected = static_cast<std::int16_t>(k - 32768);
        else if (k == 32768)
            expected = 0; // the only entry written: the run midpoint (-32768 + 32767) / 2
        else
            expected = static_cast<std::int16_t>(before.entries[k] & 0x7FFF);
        ASSERT_EQ(table.entries[k], expected) << "entry " << k;
    }
}

} // namespace
