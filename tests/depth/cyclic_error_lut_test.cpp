// The cyclic-error table: direct model, gap fills, inversion, guard and the guarded builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

float from_bits(std::uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Nearest integer with halves away from zero, saturated to 32 bits, NaN to 0, then 16 bits.
std::int16_t half_away_saturated_low16(float v)
{
    if (std::isnan(v))
        return 0;
    const double d = v;
    double r = std::trunc(d);
    if (std::fabs(d - r) >= 0.5)
        r += d < 0 ? -1.0 : 1.0;
    long long i;
    if (r >= 2147483647.0)
        i = 2147483647;
    else if (r <= -2147483648.0)
        i = -2147483648LL;
    else
        i = static_cast<long long>(r);
    return wrap16(i);
}

// One direct entry as the rule states it: each product and sum rounded to single precision.
std::int16_t direct_reference(int t, const float *c)
{
    const float radians_per_unit = from_bits(0x39490FDB);
    const float units_per_radian = from_bits(0x45A2F983);
    const float theta = static_cast<float>(t) * radians_per_unit;
    float e = 0.0f;
    for (int h = 1; h <= 12; ++h) {
        const float angle = h == 2 ? theta + theta : theta * static_cast<float>(h);
        float s;
        float co;
        ::sincosf(angle, &s, &co);
        const float cos_term = co * c[2 * h - 2];
        e = e + cos_term;
        const float sin_term = s * c[2 * h - 1];
        e = e + sin_term;
    }
    const float sum = theta + e;
    return half_away_saturated_low16(sum * units_per_radian);
}

TEST(DirectCyclicLut, EqualsTheSinglePrecisionSequenceBitForBit)
{
    // Small, large (non-monotonic) and saturating coefficient sets.
    float strong[24];
    for (int k = 0; k < 24; ++k)
        strong[k] = 0.37f * static_cast<float>((k * 5) % 7 - 3) / static_cast<float>(k / 2 + 1);
    float saturating[24] = {};
    saturating[0] = 1.0e6f;
    saturating[7] = -3.0e5f;
    const float *sets[] = {kSmooth, strong, saturating};
    for (const float *c : sets) {
        Circle direct(0x2222);
        generate_direct_cyclic_error_12_harmonics_lut(direct.data(), c);
        for (int t = -32768; t <= 32767; ++t)
            ASSERT_EQ(direct.at(t), direct_reference(t, c)) << "t=" << t << " c0=" << c[0];
    }
}

// Entry 32768 (t = 0, theta = 0): every cosine is 1 and every sine 0, so v = c0 * (16384/pi).
TEST(DirectCyclicLut, RoundsHalvesAwayFromZeroAndSaturatesTo32Bits)
{
    const float units_per_radian = from_bits(0x45A2F983);
    const float up = std::numeric_limits<float>::infinity();
    // The coefficient whose product with 16384/pi is exactly v.
    auto coefficient_for = [&](float v) {
        float c = v / units_per_radian;
        for (int step = 0; step < 64 && c * units_per_radian != v; ++step)
            c = std::nextafter(c, c * units_per_radian < v ? up : -up);
        return c;
    };
    struct Case {
        const char *name;
        float v;
        std::int16_t entry;
    };
    const Case exact[] = {
        {"half rounds up", 2.5f, 3},
        {"negative half rounds down", -2.5f, -3},
        {"a half above zero", 0.5f, 1},
        {"just below a half", std::nextafter(0.5f, 0.0f), 0},
        {"just below a half, negative", -std::nextafter(0.5f, 0.0f), 0},
        {"beyond one turn wraps", 40000.5f, static_cast<std::int16_t>(40001 - 65536)},
        {"beyond the circle, negative", -40000.5f, static_cast<std::int16_t>(65536 - 40001)},
    };
    for (const Case &k : exact) {
        float c[24] = {};
        c[0] = coefficient_for(k.v);
        ASSERT_EQ(c[0] * units_per_radian, k.v) << k.name;
        Circle direct;
        generate_direct_cyclic_error_12_harmonics_lut(direct.data(), c);
        EXPECT_EQ(direct.at(0), k.entry) << k.name;
    }
    // About 5.2e9 saturates to 0x7FFFFFFF, whose low 16 bits are -1; about -5.2e9 to 0x80000000.
    // 4e5 gives 2086075648 (0x7C56FD00), inside 32 bits: its low 16 bits 0xFD00 stay.
    struct Large {
        float c0;
        std::int16_t entry;
    };
    const Large large[] = {{1.0e6f, -1}, {-1.0e6f, 0}, {4.0e5f, static_cast<std::int16_t>(0xFD00)}};
    for (const Large &k : large) {
        float c[24] = {};
        c[0] = k.c0;
        Circle direct;
        generate_direct_cyclic_error_12_harmonics_lut(direct.data(), c);
        EXPECT_EQ(direct.at(0), k.entry) << "c0 " << k.c0;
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

// The inversion written out from its rule over plain entry indices.
std::vector<std::int16_t> invert_reference(const std::vector<std::int16_t> &direct, std::vector<std::int16_t> indirect)
{
    auto entry = [](long v) { return static_cast<std::size_t>(((v + 32768) % 65536 + 65536) % 65536); };
    auto fill = [&](long a, long b) {
        const long n = wrap16(b - a);
        if (n <= 1)
            return;
        const long first = indirect[entry(a)];
        const long last = indirect[entry(b)];
        for (long j = 1; j < n; ++j)
            indirect[entry(a + j)] = static_cast<std::int16_t>((j * first + (n - j) * last) / n);
    };
    long prev = direct[0] - 1L;
    long hi = -32768;
    long lo = 32767;
    long run_start = 0;
    for (long t = -32768; t <= 32767; ++t) {
        const long m = direct[entry(t)];
        if (m == prev) {
            indirect[entry(m)] = static_cast<std::int16_t>((run_start + t) / 2);
        } else {
            indirect[entry(m)] = static_cast<std::int16_t>(t);
            fill(prev, m);
            run_start = t;
        }
        lo = std::min(lo, m);
        hi = std::max(hi, m);
        prev = m;
    }
    fill(hi, lo);
    fill(direct[entry(32767)], direct[entry(-32768)]);
    return indirect;
}

TEST(IndirectCyclicLut, EqualsTheRuleOnAFoldingDirectTable)
{
    // Harmonics strong enough to fold the model back on itself: runs, falls and wide gaps.
    float strong[24] = {};
    strong[0] = 0.3f;
    strong[3] = -0.21f;
    strong[5] = 0.17f;
    strong[12] = 0.08f;
    strong[23] = -0.05f;
    Circle direct;
    generate_direct_cyclic_error_12_harmonics_lut(direct.data(), strong);
    Circle before;
    for (int k = 0; k < kSize; ++k)
        before.entries[k] = static_cast<std::int16_t>(k * 37 + 11);
    Circle indirect = before;
    wrapping_monotonic_direct_to_indirect_lut(direct.data(), indirect.data());
    const auto expected = invert_reference(direct.entries, before.entries);
    for (int k = 0; k < kSize; ++k)
        ASSERT_EQ(indirect.entries[k], expected[k]) << "entry " << k;
    // The table folds: some measured values repeat and some rises skip more than a unit.
    int falls = 0;
    int gaps = 0;
    for (int t = -32767; t <= 32767; ++t) {
        const int step = wrap16(direct.at(t) - direct.at(t - 1));
        falls += step < 0;
        gaps += step > 1;
    }
    EXPECT_GT(falls, 0);
    EXPECT_GT(gaps, 0);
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
