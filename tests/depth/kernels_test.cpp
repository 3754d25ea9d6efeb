// The per-pixel kernels: arctangent, phase and confidence, raw taps, tables and corrections.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

#include "depth/lane_dispatch.h"
#include "depth/phase_arith.h"
#include "lane_path_cases.h"
#include "zuvo_depth.h"

namespace {

// Copies the float's representation unchanged, so callers can compare results bit for bit. That is
// stricter than comparing floats: 0.0f and -0.0f compare equal as floats but have different bits.
std::uint32_t bits(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Angle of (x, y) in phase units, exact, folded into [0, 32768).
double exact_phase(double y, double x)
{
    // atan2 gives (-pi, pi], which scales to (-16384, 16384], so a half turn is 16384 units and a
    // quarter turn 8192. Negative angles then move up by one turn: (y, x) = (-1, 0) gives -8192,
    // then 24576.
    double a = std::atan2(y, x) * 16384.0 / M_PI;
    if (a < 0)
        a += 32768.0;
    return a;
}

// Circular distance on one turn of 32768 units.
double turn_distance(double a, double b)
{
    // fmod keeps the sign of its first argument, so d can lie anywhere in (-32768, 32768). The two
    // folds bring it into [-16384, 16384) before the sign is dropped. For a = 32767 and b = 1, d =
    // 32766 folds to -2 and the distance is 2, not nearly a whole turn.
    double d = std::fmod(a - b, 32768.0);
    if (d < -16384.0)
        d += 32768.0;
    if (d >= 16384.0)
        d -= 32768.0;
    return std::fabs(d);
}

// The polynomial plus truncation stays within 1.48 units of the exact angle over the whole
// input square; a wrong coefficient or operation order moves it well past this.
constexpr double kAtanBound = 1.5;

TEST(PhaseConstants, HaveTheirFixedBits)
{
    // Comparing bit patterns pins each constant to one exact float. A literal that rounds to a
    // neighbouring value fails here, although a tolerance check would let it pass.
    EXPECT_EQ(bits(zuvo::depth::kPhasePerRadian), 0x45A2F983u);
    EXPECT_EQ(bits(zuvo::depth::kRadianPerPhase), 0x39490FDBu);
    EXPECT_EQ(bits(zuvo::depth::kTwoPi), 0x40C90FDBu);
    // The codes are negative as 16-bit signed values, so they are cast to unsigned to match the
    // hex literals: 0x8001 is -32767, 0x8002 is -32766 and 0x8004 is -32764. The scalar rules
    // further down use these decimal forms.
    EXPECT_EQ(static_cast<std::uint16_t>(PHASE_CODE_LOW_AMPLITUDE), 0x8001);
    EXPECT_EQ(static_cast<std::uint16_t>(PHASE_CODE_SATURATED), 0x8002);
    EXPECT_EQ(static_cast<std::uint16_t>(PHASE_CODE_FLAGGED_INPUT), 0x8004);
}

// y comes first, in the argument order of atan2_tonc. Swapping the two would still compile, since
// both are 16-bit integers.
struct AtanCase {
    std::int16_t y, x, expected;
};

TEST(Atan2Tonc, WorkedValues)
{
    // The rows cover the axes, the diagonals and the extremes. With |x| = |y| the ratio is exactly
    // 1 and the first-octant angle is 4097, so the other diagonals follow by reflection: (1, -1)
    // gives 16384 - 4097 = 12287 and (-1, 1) gives 32768 - 4097 = 28671.
    const AtanCase cases[] = {
        {0, 0, 0},
        {0, 5, 0},
        {0, -5, 16384},
        {0, 32767, 0},
        {0, -32768, 16384},
        {1, 1, 4097}, // r = 1 gives 4097, one above the exact 4096
        {1, 0, 8192},
        {1, -1, 12287},
        {-1, -1, 16384 + 4097},
        {-1, 0, 24576},
        {-1, 1, 32768 - 4097},
        {-1, 32767, -32768}, // just below zero: 32768 - 0 read as signed
        {-1000, 1000, 32768 - 4097},
        {32767, 32767, 4097},
        {100, 0, 8192},
        {-100, 0, 24576},
        // -32768 has no 16-bit magnitude; taken in 32 bits it still gives the true angle.
        {-32768, 0, 24576},
        {-32768, -32768, 16384 + 4097},
    };
    for (const AtanCase &c : cases)
        EXPECT_EQ(atan2_tonc(c.y, c.x), c.expected) << "y=" << c.y << " x=" << c.x;
}

TEST(Atan2Tonc, StaysCloseToTheExactAngleOverADenseGrid)
{
    // The axis is dense around zero, where a step of one in either argument turns the angle most,
    // and then runs across the full range in steps of 331. Each pair of axis values is tried, so
    // all four quadrants and both axes are covered.
    std::vector<int> axis;
    for (int v = -40; v <= 40; ++v)
        axis.push_back(v);
    for (int v = -32767; v <= 32767; v += 331)
        axis.push_back(v);
    double worst = 0.0;
    for (int y : axis) {
        for (int x : axis) {
            // The zero vector has no exact angle to compare with. Its defined result, 0, is
            // checked in the worked values.
            if (y == 0 && x == 0)
                continue;
            const std::int16_t got = atan2_tonc(static_cast<std::int16_t>(y), static_cast<std::int16_t>(x));
            // Keeping the low 15 bits turns -32768 into 0, which is the same direction on a turn
            // of 32768 units. Other results are already in [0, 32768) and keep their value.
            const double folded = static_cast<double>(static_cast<std::uint16_t>(got) & 0x7FFF);
            const double d = turn_distance(folded, exact_phase(y, x));
            worst = std::max(worst, d);
            ASSERT_LE(d, kAtanBound) << "y=" << y << " x=" << x << " got " << got;
            // Only the angles just below zero come out as -32768.
            if (got < 0) {
                EXPECT_EQ(got, -32768) << "y=" << y << " x=" << x;
            }
        }
    }
    // A kernel that rounded the exact angle to the nearest unit could never be off by more than
    // 0.5. This lower limit therefore fails if the approximation is replaced by something more
    // exact, even though the upper bound above would still hold.
    EXPECT_GT(worst, 0.5); // the approximation is coarser than exact rounding
}

// The inverse of bits(). Coefficients built this way are exact floats, with no decimal literal to
// round.
float from_bits(std::uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// The arctangent written out from its rule, with the coefficients taken from their bit patterns.
std::int16_t atan2_reference(int y, int x)
{
    // This early return also keeps the zero vector away from the division below, where 0 / 0 would
    // give NaN and the conversion to int would be undefined.
    if (y == 0)
        return x < 0 ? 16384 : 0;
    const float c1 = from_bits(0x45A2FC73);
    const float c2 = from_bits(0x44D8359F);
    const float c3 = from_bits(0x44754AEE);
    const float c4 = from_bits(0x43FDD594);
    const float c5 = from_bits(0xC309B2B0);
    // The arguments are int, so the magnitude of -32768 is 32768 and does not overflow as it would
    // in 16 bits.
    const int ax = std::abs(x);
    const int ay = std::abs(y);
    // Dividing the smaller magnitude by the larger keeps r in [0, 1], the range the polynomial is
    // used on. A tie counts as not swapped, so |x| = |y| yields a itself, 4097, and not 8192 -
    // 4097 = 4095.
    const bool swapped = ax < ay;
    const float r = static_cast<float>(swapped ? ax : ay) / static_cast<float>(swapped ? ay : ax);
    const float g = r * r;
    // The nesting fixes the order of the float operations, and the order is part of the expected
    // result. Another grouping can round t to the other side of a whole number, and the truncation
    // below then changes the angle by one unit.
    const float t = r * (c1 - g * (c2 - g * (c3 - g * (c4 + g * c5))));
    // t is not negative, so the conversion drops the fraction and rounds down. For y = 2, x = 1
    // the ratio is 0.5, t is about 2418.5 and a is 2418.
    const int a = static_cast<int>(t);
    // The quadrant is rebuilt by reflections in this order: about the diagonal if swapped, then
    // about the y axis for negative x, then about the x axis for negative y. (y, x) = (2, 1) gives
    // 8192 - 2418 = 5774, (2, -1) gives 16384 - 5774 = 10610, and (-2, -1) gives 32768 - 10610 =
    // 22158.
    int w = swapped ? 8192 - a : a;
    if (x < 0)
        w = 16384 - w;
    // With w = 0 the difference is 32768, which does not fit a signed 16-bit value and is returned
    // as -32768. This is the one negative result; larger w gives 16384 to 32767.
    if (y < 0)
        return static_cast<std::int16_t>(static_cast<std::uint16_t>((32768 - w) & 0xFFFF));
    return static_cast<std::int16_t>(w);
}

// Magnitudes where the truncation of step 5 is most sensitive: small ones, ties and near-ties.
std::vector<int> atan_axis()
{
    // The range includes 0, so the early return for y = 0 and the zero vector are part of each
    // grid built from this axis.
    std::vector<int> axis;
    for (int v = -300; v <= 300; ++v)
        axis.push_back(v);
    for (int v = 301; v <= 32767; v += 1237) {
        axis.push_back(v);
        axis.push_back(-v);
    }
    // These are the ends of ranges used elsewhere: 4094 is the largest difference raw_to_iq can
    // produce, and 32765 and 32767 are marker values for the phase kernel. To the arctangent
    // itself they are ordinary numbers.
    for (int v : {4094, 4095, 16383, 16384, 32765, 32766, 32767}) {
        axis.push_back(v);
        axis.push_back(-v);
    }
    return axis;
}

TEST(Atan2Tonc, EqualsTheSinglePrecisionSequenceBitForBit)
{
    // The results must be equal here, not merely close. The tolerance test would not notice a
    // reordered expression or a fused multiply-add that moves a few angles by one unit; this one
    // does.
    const std::vector<int> axis = atan_axis();
    for (int y : axis)
        for (int x : axis)
            ASSERT_EQ(atan2_tonc(static_cast<std::int16_t>(y), static_cast<std::int16_t>(x)), atan2_reference(y, x))
                << "y=" << y << " x=" << x;
    // Neighbouring large magnitudes put r just below 1, where a rounding slip changes a.
    for (int m = 30000; m <= 32767; ++m) {
        // Both octant branches are reached: y = s, x = m has the larger x and is not swapped,
        // while y = -m, x = -s has the larger y and also takes both sign reflections. At m =
        // 30000, d = 1 the ratio is 29999 / 30000.
        for (int d = 1; d <= 3; ++d) {
            const int s = m - d;
            ASSERT_EQ(atan2_tonc(static_cast<std::int16_t>(s), static_cast<std::int16_t>(m)), atan2_reference(s, m))
                << "y=" << s << " x=" << m;
            ASSERT_EQ(atan2_tonc(static_cast<std::int16_t>(-m), static_cast<std::int16_t>(-s)), atan2_reference(-m, -s))
                << "y=" << -m << " x=" << -s;
        }
    }
}

// A phase of kComputed is checked against the exact angle of (I, -Q) instead.
constexpr int kComputed = 1 << 20;

// The phase is an int because kComputed, 1048576, must lie outside the 16-bit range, where it
// cannot be mistaken for a real phase or code. The confidence is checked in each case, computed
// phase or not.
struct PhaseCase {
    const char *name;
    std::int16_t i, q, threshold;
    int phase;
    std::int16_t confidence;
};

TEST(IAndQToPhaseAndConfidence, WorkedValues)
{
    // The rows fix the order of the decisions: 32765 in either input wins over 32767 in the other,
    // both win over the threshold, and the threshold is compared strictly. |4| + |-5| = 9 is below
    // 10 and gives the low-amplitude code but keeps confidence 9, whereas |4| + |-6| = 10 passes
    // and gets a phase.
    const PhaseCase cases[] = {
        {"first quadrant of (I, Q)", 1, 1, 0, 32768 - 4097, 2},
        {"fourth quadrant", 1, -1, 0, 4097, 2},
        {"negative I on the axis", -3, 0, 0, 16384, 3},
        {"positive I on the axis", 7, 0, 0, 0, 7},
        {"zero vector", 0, 0, 0, 0, 0},
        {"flag beats saturation", 32767, 32765, 0, PHASE_CODE_FLAGGED_INPUT, 0},
        {"flag in I", 32765, 32767, 0, PHASE_CODE_FLAGGED_INPUT, 0},
        {"saturated", 32767, 5, 0, PHASE_CODE_SATURATED, 0},
        {"saturated Q", 5, 32767, 100, PHASE_CODE_SATURATED, 0},
        {"below threshold", 4, -5, 10, PHASE_CODE_LOW_AMPLITUDE, 9},
        {"at threshold", 4, -6, 10, kComputed, 10},
        {"clamped confidence", 30000, 30000, 0, kComputed, 32767},
        {"negative threshold", 0, 0, -5, 0, 0},
        {"zero vector below threshold", 0, 0, 1, PHASE_CODE_LOW_AMPLITUDE, 0},
        {"magnitude beyond 16 bits", -32768, 0, 0, 16384, 32767},
    };
    for (const PhaseCase &c : cases) {
        // Both outputs start from a value that no row expects, so an output the kernel fails to
        // write shows up as a mismatch.
        std::int16_t phase = 0x1234;
        std::int16_t confidence = 0x1234;
        i_and_q_to_phase_and_confidence(&c.i, &c.q, &phase, &confidence, c.threshold, 1);
        EXPECT_EQ(confidence, c.confidence) << c.name;
        if (c.phase == kComputed) {
            // The codes are all negative, so this separates a real phase from a code. Without it,
            // turn_distance could fold a code onto an angle that happens to be close.
            ASSERT_GE(phase, 0) << c.name;
            // c.q is promoted to int before the negation, so even -32768 would be negated without
            // overflow.
            EXPECT_LE(turn_distance(phase, exact_phase(-c.q, c.i)), kAtanBound) << c.name << " phase " << phase;
        } else {
            EXPECT_EQ(phase, c.phase) << c.name;
        }
    }
}

TEST(IAndQToPhaseAndConfidence, MatchesTheExactAngleOfIAndMinusQ)
{
    std::vector<std::int16_t> i_in;
    std::vector<std::int16_t> q_in;
    // 4094 is the limit of what raw_to_iq produces for unsaturated pixels: (2047 - 0) - (0 -
    // 2047). The grid therefore stays clear of the markers 32765 and 32767, and with threshold 0
    // no pixel should come back as a code.
    for (int q = -4094; q <= 4094; q += 89)
        for (int i = -4094; i <= 4094; i += 97) {
            i_in.push_back(static_cast<std::int16_t>(i));
            q_in.push_back(static_cast<std::int16_t>(q));
        }
    const std::size_t n = i_in.size();
    std::vector<std::int16_t> phase(n), confidence(n);
    i_and_q_to_phase_and_confidence(i_in.data(), q_in.data(), phase.data(), confidence.data(), 0, n);
    for (std::size_t k = 0; k < n; ++k) {
        ASSERT_GE(phase[k], 0);
        // The sum is at most 4094 + 4094 = 8188, so the clamp at 32767 plays no part and the plain
        // sum is the right expectation.
        EXPECT_EQ(confidence[k], std::abs(i_in[k]) + std::abs(q_in[k]));
        if (i_in[k] != 0 || q_in[k] != 0) {
            ASSERT_LE(turn_distance(phase[k], exact_phase(-q_in[k], i_in[k])), kAtanBound)
                << "I=" << i_in[k] << " Q=" << q_in[k];
        }
    }
}

TEST(IAndQToPhaseAndConfidence, PhaseIsTheNegatedArctangentInFifteenBits)
{
    std::vector<std::int16_t> i_in;
    std::vector<std::int16_t> q_in;
    for (int q = -4094; q <= 4094; q += 23)
        for (int i = -4094; i <= 4094; i += 29) {
            i_in.push_back(static_cast<std::int16_t>(i));
            q_in.push_back(static_cast<std::int16_t>(q));
        }
    // Q just above zero with I positive: the arctangent is -32768 before negation.
    i_in.push_back(32766);
    // atan2_reference(-1, 32766) has a ratio so small that a truncates to 0, which leads to the
    // wrapped result -32768. The grid stops at 4094, and this extra pixel goes last so that it can
    // be checked by index.
    q_in.push_back(-1);
    const std::size_t n = i_in.size();
    std::vector<std::int16_t> phase(n), confidence(n);
    i_and_q_to_phase_and_confidence(i_in.data(), q_in.data(), phase.data(), confidence.data(), 0, n);
    // The negation is done in int and the low 15 bits are kept, which is a negation modulo one
    // turn. An angle of 4097 becomes 32768 - 4097 = 28671, and -32768 becomes 32768, whose low 15
    // bits are 0.
    for (std::size_t k = 0; k < n; ++k)
        ASSERT_EQ(phase[k], (-atan2_reference(q_in[k], i_in[k])) & 0x7FFF) << "I=" << i_in[k] << " Q=" << q_in[k];
    EXPECT_EQ(phase[n - 1], 0);
}

// Four frames of pixels, each pixel two little-endian words (A, B).
struct RawFrames {
    std::vector<std::uint8_t> bytes[4];

    explicit RawFrames(std::size_t n)
    {
        // Unset words are zero, which means a tap value of 0 with the saturation bit clear. A test
        // therefore needs to set just the words it cares about.
        for (auto &f : bytes)
            f.assign(4 * n, 0);
    }
    // Word 0 is A and word 1 is B. For pixel 1, word B lands in bytes 6 and 7. Writing the two
    // bytes separately gives the little-endian layout whatever the byte order of the machine, and
    // leaves the other words alone.
    void set(int frame, std::size_t pixel, int word, std::uint16_t value)
    {
        bytes[frame][4 * pixel + 2 * word] = static_cast<std::uint8_t>(value & 0xFF);
        bytes[frame][4 * pixel + 2 * word + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    // The kernel is a parameter so that the same frames can be fed to the exported function or to
    // a lambda that calls one code path. n may be smaller than the number of pixels stored, but
    // must not exceed it.
    template <class Kernel = decltype(&raw_to_iq)>
    void run(std::int16_t *i, std::int16_t *q, std::size_t n, Kernel kernel = raw_to_iq) const
    {
        const std::uint8_t *const frames[4] = {bytes[0].data(), bytes[1].data(), bytes[2].data(), bytes[3].data()};
        kernel(frames, i, q, n);
    }
};

TEST(RawToIq, DifferencesOfTheTapValues)
{
    struct Taps {
        std::uint16_t a[4], b[4];
        std::int16_t i, q;
    };
    const Taps cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0},
        {{2047, 0, 0, 0}, {0, 0, 2047, 0}, 4094, 0},
        {{0, 0, 2047, 0}, {2047, 0, 0, 0}, -4094, 0},
        {{0, 2047, 0, 0}, {0, 0, 0, 2047}, 0, 4094},
        {{0, 0, 0, 2047}, {0, 2047, 0, 0}, 0, -4094},
        {{100, 300, 40, 7}, {20, 5, 10, 9}, (100 - 20) - (40 - 10), (300 - 5) - (7 - 9)},
        // Bits 12..15 are ignored: 0xF7FF is the tap value 2047, not saturated.
        {{0xF7FF, 0x1000 | 3, 0, 0}, {0, 0, 0x2000, 0}, 2047, 3},
    };
    const std::size_t n = sizeof cases / sizeof cases[0];
    RawFrames raw(n);
    for (std::size_t p = 0; p < n; ++p)
        for (int k = 0; k < 4; ++k) {
            raw.set(k, p, 0, cases[p].a[k]);
            raw.set(k, p, 1, cases[p].b[k]);
        }
    std::vector<std::int16_t> i(n), q(n);
    raw.run(i.data(), q.data(), n);
    for (std::size_t p = 0; p < n; ++p) {
        EXPECT_EQ(i[p], cases[p].i) << "pixel " << p;
        EXPECT_EQ(q[p], cases[p].q) << "pixel " << p;
    }
}

TEST(RawToIq, SaturationBitInAnyWordSaturatesOnlyThatPixel)
{
    // Pixel 1 of 3 carries the flag in one word at a time; its neighbours must stay untouched.
    for (int frame = 0; frame < 4; ++frame) {
        for (int word = 0; word < 2; ++word) {
            RawFrames raw(3);
            // Each pixel gets A = 50 in frame 0 and therefore expects I = 50, Q = 0. A flag that
            // leaks into a neighbour would replace these with 32767.
            for (std::size_t p = 0; p < 3; ++p)
                raw.set(0, p, 0, 50);
            raw.set(frame, 1, word, 0x0800 | 12);
            std::int16_t i[3], q[3];
            raw.run(i, q, 3);
            EXPECT_EQ(i[1], 32767) << "frame " << frame << " word " << word;
            EXPECT_EQ(q[1], 32767) << "frame " << frame << " word " << word;
            EXPECT_EQ(i[0], 50);
            EXPECT_EQ(q[0], 0);
            EXPECT_EQ(i[2], 50);
            EXPECT_EQ(q[2], 0);
        }
    }
}

TEST(RawToIq, NothingForZeroPixels)
{
    // With no pixels to process, reading through any of these pointers would crash, so simply
    // returning is the check.
    const std::uint8_t *const frames[4] = {nullptr, nullptr, nullptr, nullptr};
    raw_to_iq(frames, nullptr, nullptr, 0);
}

TEST(PcToIq, CodesAndTableLookUps)
{
    // The tables have different offsets and slopes, so swapping them or reading a neighbouring
    // entry changes the result. The steps are powers of two, which makes the entries for phases 0
    // to 32767 exact floats.
    std::vector<float> i_table(IQ_TABLE_SIZE), q_table(IQ_TABLE_SIZE);
    for (std::size_t j = 0; j < IQ_TABLE_SIZE; ++j) {
        i_table[j] = 0.25f + static_cast<float>(j) / 65536.0f;
        q_table[j] = -0.5f + static_cast<float>(j) / 32768.0f;
    }
    // The elements come in groups that the checks below address by index: 0 to 2 are codes with
    // their own output value, 3 to 6 are real phases including both ends of the range, and 7 to 9
    // are other negative values. PHASE_CODE_FLAGGED_INPUT belongs to the last group and gives a
    // zero vector.
    const std::int16_t phase[] = {PHASE_CODE_SATURATED, PHASE_CODE_SATURATED, PHASE_CODE_LOW_AMPLITUDE, 0, 32767,
                                  16384, 100, PHASE_CODE_FLAGGED_INPUT, -32768, -1};
    // The codes are paired with varied amplitudes to show that the amplitude does not matter for
    // them: saturated pixels give 32767 for both 0 and 1234. For a real phase the amplitude
    // multiplies with its sign, as with -20 at phase 100.
    const std::int16_t amplitude[] = {0, 1234, -7, 3, 4000, 0, -20, 500, 500, 500};
    const std::size_t n = sizeof phase / sizeof phase[0];
    std::vector<float> i(n, 99.0f), q(n, 99.0f);
    pc_to_iq(phase, amplitude, i.data(), q.data(), i_table.data(), q_table.data(), n);
    EXPECT_EQ(i[0], 32767.0f);
    EXPECT_EQ(q[0], 32767.0f);
    EXPECT_EQ(i[1], 32767.0f);
    EXPECT_EQ(q[1], 32767.0f);
    EXPECT_EQ(i[2], 32766.0f);
    EXPECT_EQ(q[2], 32766.0f);
    for (std::size_t k = 3; k < 7; ++k) {
        const float m = static_cast<float>(amplitude[k]);
        EXPECT_EQ(i[k], i_table[phase[k]] * m) << k;
        EXPECT_EQ(q[k], q_table[phase[k]] * m) << k;
    }
    EXPECT_EQ(i[3], (0.25f) * 3.0f);
    EXPECT_EQ(i[5], 0.0f); // amplitude 0
    EXPECT_EQ(q[5], 0.0f);
    // Other negative values have no phase: a zero vector, and no read outside the tables.
    for (std::size_t k = 7; k < n; ++k) {
        EXPECT_EQ(i[k], 0.0f) << k;
        EXPECT_EQ(q[k], 0.0f) << k;
    }
}

TEST(CyclicErrorCorrection, LooksUpEveryValueAndWorksInPlace)
{
    // The multiplier is odd, so neighbouring entries differ and a lookup that is off by one is
    // noticed.
    std::vector<std::int16_t> table(CYCLIC_LUT_SIZE);
    for (std::size_t k = 0; k < CYCLIC_LUT_SIZE; ++k)
        table[k] = static_cast<std::int16_t>((k * 40503u) ^ 0x5A5Au);
    std::vector<std::int16_t> input(CYCLIC_LUT_SIZE);
    // The inputs count up from -32768, so the output equals the table only if a value v reads
    // entry v + 32768: -32768 reads entry 0 and -32767 reads entry 1. An index taken from the raw
    // 16 bits without that shift would start in the middle.
    for (std::size_t k = 0; k < CYCLIC_LUT_SIZE; ++k)
        input[k] = static_cast<std::int16_t>(k - 32768);
    std::vector<std::int16_t> output(CYCLIC_LUT_SIZE);
    cyclic_error_correction(input.data(), output.data(), table.data(), input.size());
    EXPECT_EQ(output, table);
    // The first call wrote elsewhere, so input still holds the original values. Each element must
    // be read before its own result replaces it.
    cyclic_error_correction(input.data(), input.data(), table.data(), input.size());
    EXPECT_EQ(input, table);
}

TEST(CyclicErrorCorrection, NothingForZeroElements)
{
    // With n = 0 no pointer need be valid, the table's included.
    cyclic_error_correction(nullptr, nullptr, nullptr, 0);
    const std::int16_t input = 5;
    std::int16_t output = 77;
    cyclic_error_correction(&input, &output, nullptr, 0);
    EXPECT_EQ(output, 77);
}

std::int16_t offset_reference(std::int16_t v, int offset)
{
    // Negative values are codes or otherwise not phases, and they pass through whatever the offset
    // is.
    if (v < 0)
        return v;
    // The sum lies between -32768 and 65534, and % keeps the sign in C++, so one remainder could
    // be negative. Adding a turn and reducing again puts the result in [0, 32768): 0 + (-1) gives
    // -1, then 32767, and 32767 + 32767 = 65534 gives 32766.
    return static_cast<std::int16_t>(((v + offset) % 32768 + 32768) % 32768);
}

TEST(AddPhaseOffset, WorkedValues)
{
    struct Case {
        std::int16_t in, offset, out;
    };
    // 32700 + 100 passes the end of the turn and comes out as 32. An offset of -32768 is one whole
    // turn and leaves 16384 where it was. The unchanged negative inputs are paired with non-zero
    // offsets, since an offset of 0 would prove nothing.
    const Case cases[] = {
        {32700, 100, 32},  {-1, 100, -1},   {PHASE_CODE_LOW_AMPLITUDE, 100, PHASE_CODE_LOW_AMPLITUDE},
        {0, -1, 32767},    {5, 0, 5},       {-32768, 7, -32768},
        {16384, -32768, 16384}, {32767, 32767, 32766}, {0, 32767, 32767},
    };
    for (const Case &c : cases) {
        std::int16_t out = 0x1111;
        add_phase_offset(&c.in, &out, c.offset, 1);
        EXPECT_EQ(out, c.out) << c.in << " + " << c.offset;
    }
}

// kernel has add_phase_offset's signature: that kernel, or one code path of it. The lanes and the
// one-at-a-time loop must give every element the same rule.
template <class Kernel>
void expect_every_offset_gives_the_scalar_rule(Kernel kernel)
{
    std::vector<std::int16_t> all(65539 + 1); // the longest count, shifted by one
    // The odd multiplier makes the first 65536 entries run through each 16-bit value once, so the
    // longest count covers all phases and all negative values in a mixed order, with both kinds in
    // the same lane block.
    for (std::size_t k = 0; k < all.size(); ++k)
        all[k] = static_cast<std::int16_t>(k * 7919u);
    const std::int16_t offsets[] = {0, 1, -1, 100, -52, 32767, -32768, 12345};
    const std::size_t counts[] = {0, 1, 7, 8, 9, 15, 16, 17, 64, 65539};
    for (std::int16_t offset : offsets) {
        for (std::size_t n : counts) {
            // Starting one 16-bit element later changes the address by two bytes, so the two runs
            // cannot both be aligned to a vector width. The input and the separate output move
            // together.
            for (std::size_t shift : {0u, 1u}) {
                const std::int16_t *in = all.data() + shift;
                std::vector<std::int16_t> expected(n);
                for (std::size_t k = 0; k < n; ++k)
                    expected[k] = offset_reference(in[k], offset);

                // The extra element makes room for the shifted run, which writes indices 1 to n.
                std::vector<std::int16_t> out(n + 1, 0x2222);
                kernel(in, out.data() + shift, offset, n); // separate arrays, maybe unaligned
                ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + shift))
                    << "offset " << offset << " n " << n << " shift " << shift;

                std::vector<std::int16_t> same(in, in + n);
                kernel(same.data(), same.data(), offset, n); // in place
                ASSERT_EQ(same, expected) << "in place, offset " << offset << " n " << n;
            }
        }
    }
}

TEST(AddPhaseOffset, EveryPathGivesTheScalarRule)
{
    expect_every_offset_gives_the_scalar_rule(add_phase_offset);
}

TEST(GradientDistortionCorrection, ReservedRangeStaysEverythingElseShifts)
{
    // Values from -32768 to -32762 must come back unchanged, while -32761 is the first one that is
    // corrected, so both sides of that limit appear. Unlike add_phase_offset, this kernel also
    // shifts other negative inputs: -1 + 3 = 2. Sums wrap into 15 bits: 32767 + 2 gives 1, and 100
    // - 200 = -100 gives 32668.
    const std::int16_t input[] = {-32768, -32766, -32762, -32761, -1, 0, 32767, 100, 100};
    const std::int16_t map[] = {5, 5, 5, 5, 3, -1, 2, -200, 0};
    const std::int16_t expected[] = {-32768, -32766, -32762,
                                     static_cast<std::int16_t>((-32761 + 5) & 0x7FFF), // 12
                                     2,
                                     32767,
                                     1,
                                     32668,
                                     100};
    const std::size_t n = sizeof input / sizeof input[0];
    std::int16_t out[n];
    gradient_distortion_correction(input, map, out, n);
    for (std::size_t k = 0; k < n; ++k)
        EXPECT_EQ(out[k], expected[k]) << "k=" << k;
    EXPECT_EQ(out[3], 12);

    std::int16_t in_place[n];
    std::copy(input, input + n, in_place);
    gradient_distortion_correction(in_place, map, in_place, n);
    EXPECT_TRUE(std::equal(in_place, in_place + n, expected));
}

TEST(PhaseToPlanarVertices, CodesAndProducts)
{
    // The first three are the values treated as codes, and -32764 and -32768 lie just outside them
    // on either side, to catch a range check that is too wide.
    const std::int16_t phase[] = {-32765, -32766, -32767, -32764, -32768, 0, 1000, 32767};
    constexpr std::size_t n = sizeof phase / sizeof phase[0];
    float rays[3 * n];
    // Rays and vertices are stored as three planes of n floats, not as triples: element k of each
    // plane belongs to pixel k, at k, n + k and 2n + k. Each plane gets its own slope so that
    // mixing up planes is visible.
    for (std::size_t k = 0; k < n; ++k) {
        rays[k] = 0.001f * static_cast<float>(k + 1);
        rays[n + k] = -0.002f * static_cast<float>(k + 1);
        rays[2 * n + k] = 0.0003f + static_cast<float>(k);
    }
    float vertices[3 * n];
    std::fill(vertices, vertices + 3 * n, 77.0f);
    phase_to_planar_vertices_float(phase, rays, vertices, n);
    // A code is passed on through the third plane as -32768 - v, so -32765 gives -3, -32766 gives
    // -2 and -32767 gives -1. The first two planes are zero, and the rays have no influence.
    const float codes[] = {-3.0f, -2.0f, -1.0f};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(vertices[k], 0.0f);
        EXPECT_EQ(vertices[n + k], 0.0f);
        EXPECT_EQ(vertices[2 * n + k], codes[k]);
    }
    // -32764 (0x8004) and -32768 are multiplied like phases.
    for (std::size_t k = 3; k < n; ++k) {
        const float v = static_cast<float>(phase[k]);
        EXPECT_EQ(vertices[k], rays[k] * v) << k;
        EXPECT_EQ(vertices[n + k], rays[n + k] * v) << k;
        EXPECT_EQ(vertices[2 * n + k], rays[2 * n + k] * v) << k;
    }
    EXPECT_EQ(vertices[2 * n + 4], rays[2 * n + 4] * -32768.0f);
}

// ---- Lane paths against plain scalar copies of the rules ----

// Counts around the lane widths, and a large odd one, so that every tail length shows up.
constexpr std::size_t kLaneCounts[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 33, 65537};

// Every 16-bit value once, from -32768 up.
std::vector<std::int16_t> every_value()
{
    std::vector<std::int16_t> all(65536);
    for (std::size_t k = 0; k < all.size(); ++k)
        all[k] = static_cast<std::int16_t>(k - 32768);
    return all;
}

// Every 16-bit value once in a scrambled order (an odd multiplier is a bijection mod 2^16).
std::vector<std::int16_t> every_value_scrambled(unsigned multiplier)
{
    std::vector<std::int16_t> all(65536);
    // Adding a constant keeps the mapping one-to-one and moves the start away from zero, so index
    // 0 holds 12345.
    for (std::size_t k = 0; k < all.size(); ++k)
        all[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(k * multiplier + 12345u));
    return all;
}

// Values a real frame holds: mostly proper, with the markers and codes mixed in.
std::vector<std::int16_t> mixed_frame(std::size_t n, std::uint32_t seed, std::vector<std::int16_t> specials)
{
    // The seed is fixed and mt19937's sequence is set by the C++ standard, so a failing element
    // can be reproduced.
    std::mt19937 random(seed);
    std::vector<std::int16_t> v(n);
    for (auto &x : v) {
        const std::uint32_t draw = random();
        // One draw serves both decisions: about one value in five is a special, picked by the
        // higher bits, and the rest lie in -4094 to 4094. The cast to int comes before the
        // subtraction, because an unsigned difference would wrap. specials must not be empty,
        // since its size is a divisor.
        x = draw % 5 == 0 ? specials[(draw >> 8) % specials.size()]
                          : static_cast<std::int16_t>(static_cast<int>((draw >> 4) % 8189) - 4094);
    }
    return v;
}

void phase_rule(std::int16_t i, std::int16_t q, std::int16_t threshold, std::int16_t &phase, std::int16_t &confidence)
{
    // The order of the tests is the rule: 32765 in either input is checked before 32767, so I =
    // 32767 with Q = 32765 gives -32764, not -32766. Both return before any amplitude is computed.
    if (i == 32765 || q == 32765) {
        phase = -32764;
        confidence = 0;
    } else if (i == 32767 || q == 32767) {
        phase = -32766;
        confidence = 0;
    } else {
        // The magnitudes are taken and added in int, where two inputs of -32768 make 65536, and
        // are then clamped to 32767. The threshold is compared with the clamped sum, so even a
        // threshold of 32767 lets the strongest pixels through.
        const int c = std::min(std::abs(static_cast<int>(i)) + std::abs(static_cast<int>(q)), 32767);
        confidence = static_cast<std::int16_t>(c);
        // A pixel below the threshold loses its phase but keeps its confidence. The minus sign
        // binds before the mask, so the angle is negated first and then reduced to 15 bits.
        phase = c < threshold ? -32767 : static_cast<std::int16_t>(-atan2_reference(q, i) & 0x7FFF);
    }
}

// kernel has the exported kernel's signature: that kernel itself, or one code path of it.
template <class Kernel>
void expect_phase_rule(const std::vector<std::int16_t> &i_in, const std::vector<std::int16_t> &q_in,
                       std::int16_t threshold, const char *what, Kernel kernel)
{
    for (std::size_t n : kLaneCounts) {
        for (std::size_t shift : {0u, 1u}) {
            // The count is cut so that the shifted run stays inside the inputs. For 65536 values
            // the largest count becomes 65536 unshifted, which covers them all, and 65535 when
            // shifted by one.
            const std::size_t count = std::min(n, i_in.size() - shift);
            // The arrays have one element more than the kernel may write. Unshifted, the spare one
            // is at the end; shifted, it is at the front. Its fill value, checked below, shows a
            // write outside the range on that side.
            std::vector<std::int16_t> phase(count + 1, 0x5555), confidence(count + 1, 0x5555);
            kernel(i_in.data() + shift, q_in.data() + shift, phase.data() + shift, confidence.data() + shift,
                   threshold, count);
            if (shift != 0) {
                EXPECT_EQ(phase[0], 0x5555) << "written before the start";
            }
            for (std::size_t k = 0; k < count; ++k) {
                std::int16_t p, c;
                phase_rule(i_in[shift + k], q_in[shift + k], threshold, p, c);
                // ASSERT stops at the first wrong pixel, which keeps one broken rule from printing
                // thousands of messages.
                ASSERT_EQ(phase[shift + k], p) << what << " I=" << i_in[shift + k] << " Q=" << q_in[shift + k]
                                               << " threshold " << threshold << " n " << count;
                ASSERT_EQ(confidence[shift + k], c) << what << " I=" << i_in[shift + k] << " Q=" << q_in[shift + k];
            }
            if (shift == 0) {
                EXPECT_EQ(phase[count], 0x5555) << "written past n";
            }
        }
    }
}

TEST(IAndQToPhaseAndConfidence, EveryValueOfIAndOfQGivesTheScalarRule)
{
    const std::vector<std::int16_t> all = every_value();
    const std::vector<std::int16_t> partners = every_value_scrambled(40503u);
    // Thresholds 0 and -5 never reject a pixel, since the amplitude is not negative. 20 rejects
    // the weak ones, and 32767 rejects all but the pixels whose sum reaches the clamp.
    for (std::int16_t threshold : {std::int16_t(0), std::int16_t(20), std::int16_t(-5), std::int16_t(32767)}) {
        expect_phase_rule(all, partners, threshold, "every I", i_and_q_to_phase_and_confidence);
        expect_phase_rule(partners, all, threshold, "every Q", i_and_q_to_phase_and_confidence);
    }
    // 32766 lies between the two markers and has to be treated as an ordinary value. With the
    // markers scattered among normal pixels, single lanes inside a block must be replaced without
    // touching the others.
    const std::vector<std::int16_t> specials = {32765, 32767, -32768, 0, 1, -1, 4094, -4094, 32766};
    expect_phase_rule(mixed_frame(100001, 3, specials), mixed_frame(100001, 4, specials), 20, "mixed frame",
                      i_and_q_to_phase_and_confidence);
}

TEST(IAndQToPhaseAndConfidence, InPlaceOverTheInputsGivesTheScalarRule)
{
    const std::vector<std::int16_t> i_in = mixed_frame(1001, 8, {32765, 32767, 0});
    const std::vector<std::int16_t> q_in = mixed_frame(1001, 9, {32765, 32767, 0});
    std::vector<std::int16_t> i_out = i_in, q_out = q_in;
    i_and_q_to_phase_and_confidence(i_out.data(), q_out.data(), i_out.data(), q_out.data(), 10, i_in.size());
    for (std::size_t k = 0; k < i_in.size(); ++k) {
        std::int16_t p, c;
        phase_rule(i_in[k], q_in[k], 10, p, c);
        ASSERT_EQ(i_out[k], p) << k;
        ASSERT_EQ(q_out[k], c) << k;
    }
}

// Each code path forced in turn; the exported kernel above runs the one chosen at run time.
class PhasePaths : public zuvo::test::LanePathTest {};

TEST_P(PhasePaths, EveryValueOfIAndOfQGivesTheScalarRule)
{
    const zuvo::depth::lane_path path = GetParam();
    // The lambda adapts one path's table entry to the kernel signature that expect_phase_rule
    // takes, so a forced path meets the same inputs, counts and shifts as the exported function.
    const auto phase_on_path = [path](const std::int16_t *i_in, const std::int16_t *q_in, std::int16_t *phase,
                                      std::int16_t *confidence, std::int16_t threshold, std::uint64_t n) {
        zuvo::depth::lanes_on(path).phase_and_confidence(i_in, q_in, phase, confidence, threshold, n);
    };
    const std::vector<std::int16_t> all = every_value();
    const std::vector<std::int16_t> partners = every_value_scrambled(40503u);
    for (std::int16_t threshold : {std::int16_t(0), std::int16_t(20), std::int16_t(-5), std::int16_t(32767)}) {
        expect_phase_rule(all, partners, threshold, "every I", phase_on_path);
        expect_phase_rule(partners, all, threshold, "every Q", phase_on_path);
    }
    const std::vector<std::int16_t> specials = {32765, 32767, -32768, 0, 1, -1, 4094, -4094, 32766};
    expect_phase_rule(mixed_frame(100001, 3, specials), mixed_frame(100001, 4, specials), 20, "mixed frame",
                      phase_on_path);
}

TEST_P(PhasePaths, InPlaceAndOverlappingOutputsGiveTheScalarRule)
{
    const std::vector<std::int16_t> i_in = mixed_frame(1001, 8, {32765, 32767, 0});
    const std::vector<std::int16_t> q_in = mixed_frame(1001, 9, {32765, 32767, 0});
    std::vector<std::int16_t> i_out = i_in, q_out = q_in;
    zuvo::depth::lanes_on(GetParam()).phase_and_confidence(i_out.data(), q_out.data(), i_out.data(), q_out.data(), 10,
                                         i_in.size());
    for (std::size_t k = 0; k < i_in.size(); ++k) {
        std::int16_t p, c;
        phase_rule(i_in[k], q_in[k], 10, p, c);
        ASSERT_EQ(i_out[k], p) << k;
        ASSERT_EQ(q_out[k], c) << k;
    }
    // Phase written one element behind I: each pixel must read its I before an earlier phase lands.
    std::vector<std::int16_t> shifted(i_in.size() + 1);
    std::copy(i_in.begin(), i_in.end(), shifted.begin() + 1);
    std::vector<std::int16_t> confidence(i_in.size());
    zuvo::depth::lanes_on(GetParam()).phase_and_confidence(shifted.data() + 1, q_in.data(), shifted.data(),
                                         confidence.data(), 10, i_in.size());
    for (std::size_t k = 0; k < i_in.size(); ++k) {
        std::int16_t p, c;
        phase_rule(i_in[k], q_in[k], 10, p, c);
        ASSERT_EQ(shifted[k], p) << "shifted, " << k;
        ASSERT_EQ(confidence[k], c) << "shifted, " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(LanePaths, PhasePaths, zuvo::test::every_lane_path(), zuvo::test::lane_path_name);

TEST(LanePaths, TheWidestAvailablePathIsChosen)
{
    using zuvo::depth::lane_path;
    const lane_path best = zuvo::depth::best_lane_path();
    EXPECT_TRUE(zuvo::depth::lane_path_available(best));
    EXPECT_TRUE(zuvo::depth::lane_path_available(lane_path::scalar));
    // The comparison relies on the numeric order of the enum: a wider path must have a larger
    // value than a narrower one. The scalar path must be available everywhere, so there is always
    // something to fall back on.
    for (lane_path wider : {lane_path::baseline, lane_path::avx2}) {
        if (zuvo::depth::lane_path_available(wider)) {
            EXPECT_GE(static_cast<int>(best), static_cast<int>(wider));
        }
    }
    // Asking again must give the same answer, so callers may look up the path more than once.
    EXPECT_EQ(zuvo::depth::best_lane_path(), best);
}

// raw_to_iq's rule for one pixel's eight words.
std::pair<std::int16_t, std::int16_t> raw_rule(const std::uint16_t (&a)[4], const std::uint16_t (&b)[4])
{
    // Bit 11 in any of the eight words saturates both results, even when the word belongs to a
    // frame that feeds only one of them.
    for (int k = 0; k < 4; ++k)
        if ((a[k] | b[k]) & 0x0800)
            return {32767, 32767};
    auto tap = [](std::uint16_t w) { return static_cast<int>(w & 0x07FF); };
    // Each tap is at most 2047, so the results stay within -4094 to 4094. They fit 16 bits and
    // cannot be confused with the saturation value 32767.
    return {static_cast<std::int16_t>((tap(a[0]) - tap(b[0])) - (tap(a[2]) - tap(b[2]))),
            static_cast<std::int16_t>((tap(a[1]) - tap(b[1])) - (tap(a[3]) - tap(b[3])))};
}

// kernel has raw_to_iq's signature: raw_to_iq itself, or one code path of it.
template <class Kernel>
void expect_every_word_value_gives_the_scalar_rule(Kernel kernel)
{
    std::mt19937 random(21);
    // Position 0..7: word A or B of frame 0..3 runs through all 65,536 values; the others are
    // random, clear of bit 11 in most pixels.
    for (int position = 0; position < 8; ++position) {
        // The swept word takes the pixel index cut to 16 bits, so the first 65536 pixels hold each
        // value once and the last nine repeat 0 to 8. The longest lane count, 65537, fits and
        // covers the whole sweep.
        const std::size_t n = 65536 + 9;
        RawFrames frames(n);
        std::vector<std::array<std::uint16_t, 8>> words(n);
        for (std::size_t p = 0; p < n; ++p) {
            for (int w = 0; w < 8; ++w) {
                std::uint16_t value = static_cast<std::uint16_t>(random());
                // With purely random words nearly every pixel would have bit 11 set somewhere and
                // the differences would hardly be tested. Clearing it 15 times in 16 leaves it set
                // in about 1 word in 32, so some 80 percent of pixels have none among the seven
                // words that are not swept.
                if (random() % 16 != 0)
                    value &= 0xF7FF;
                if (w == position)
                    value = static_cast<std::uint16_t>(p);
                // The eight words are kept in the order A0, B0, A1, B1 and so on, so w / 2 is the
                // frame and w % 2 the word: w = 5 is word B of frame 2. The regrouping below
                // relies on this order, with A at even and B at odd positions.
                words[p][w] = value;
                frames.set(w / 2, p, w % 2, value);
            }
        }
        for (std::size_t count : kLaneCounts) {
            const std::size_t m = std::min(count, n);
            std::vector<std::int16_t> i(m + 1, 0x5555), q(m + 1, 0x5555);
            frames.run(i.data(), q.data(), m, kernel);
            for (std::size_t p = 0; p < m; ++p) {
                const std::uint16_t a[4] = {words[p][0], words[p][2], words[p][4], words[p][6]};
                const std::uint16_t b[4] = {words[p][1], words[p][3], words[p][5], words[p][7]};
                const auto expected = raw_rule(a, b);
                ASSERT_EQ(i[p], expected.first) << "position " << position << " pixel " << p << " n " << m;
                ASSERT_EQ(q[p], expected.second) << "position " << position << " pixel " << p << " n " << m;
            }
            // Only m results are allowed, although the frames hold more pixels. A lane loop that
            // rounds the count up to a full block would write here.
            EXPECT_EQ(i[m], 0x5555) << "written past n";
            EXPECT_EQ(q[m], 0x5555) << "written past n";
        }
    }
}

TEST(RawToIq, EveryWordValueInEveryPositionGivesTheScalarRule)
{
    expect_every_word_value_gives_the_scalar_rule(raw_to_iq);
}

// TEST_P registers tests under the fixture's name, so a separate type gives this kernel its own
// suite. Its tests run only through the matching INSTANTIATE line, so a new fixture needs one as
// well.
class RawToIqPaths : public zuvo::test::LanePathTest {};

TEST_P(RawToIqPaths, EveryWordValueInEveryPositionGivesTheScalarRule)
{
    const zuvo::depth::lane_path path = GetParam();
    expect_every_word_value_gives_the_scalar_rule(
        [path](const std::uint8_t *const frames[4], std::int16_t *i, std::int16_t *q, std::uint64_t n) {
            zuvo::depth::lanes_on(path).raw_to_iq(frames, i, q, n);
        });
}

INSTANTIATE_TEST_SUITE_P(LanePaths, RawToIqPaths, zuvo::test::every_lane_path(), zuvo::test::lane_path_name);

std::int16_t gradient_rule(std::int16_t v, std::int16_t m)
{
    // The sum is formed in int and the mask then reduces it modulo one turn, for negative sums
    // too: -32761 + (-32768) = -65529 becomes 7.
    return v < -32761 ? v : static_cast<std::int16_t>((v + m) & 0x7FFF);
}

// kernel has gradient_distortion_correction's signature: that kernel, or one code path of it.
template <class Kernel>
void expect_every_value_gives_the_gradient_rule(Kernel kernel)
{
    const std::vector<std::int16_t> all = every_value();
    // The first map holds every 16-bit correction once, each against a different input. The second
    // looks more like a real map, with small corrections and the extremes -32768 and 32767 mixed
    // in.
    const std::vector<std::int16_t> maps[] = {every_value_scrambled(7919u),
                                              mixed_frame(all.size(), 5, {-32768, 32767, -1, 0})};
    for (const auto &map : maps) {
        for (std::size_t n : kLaneCounts) {
            for (std::size_t shift : {0u, 1u}) {
                const std::size_t count = std::min(n, all.size() - shift);
                std::vector<std::int16_t> out(count + 1, 0x5555);
                // Only the inputs are shifted here and the output starts at the beginning of its
                // array, so input and output also occur with different alignments.
                kernel(all.data() + shift, map.data() + shift, out.data(), count);
                for (std::size_t k = 0; k < count; ++k)
                    ASSERT_EQ(out[k], gradient_rule(all[shift + k], map[shift + k]))
                        << "v " << all[shift + k] << " map " << map[shift + k] << " n " << count;
                EXPECT_EQ(out[count], 0x5555) << "written past n";

                // A fresh copy is made for each count because the in-place run destroys its input,
                // while all must stay intact for the expected values.
                std::vector<std::int16_t> same(all.begin() + shift, all.begin() + shift + count);
                kernel(same.data(), map.data() + shift, same.data(), count);
                for (std::size_t k = 0; k < count; ++k)
                    ASSERT_EQ(same[k], gradient_rule(all[shift + k], map[shift + k])) << "in place, n " << count;
            }
        }
    }
    // Output one element behind the input: each element sees its predecessor's result, as one
    // element at a time does.
    std::vector<std::int16_t> chain(20, 100), map(20, 7);
    // Input k is read from index k + 1, and that index is written only in step k + 1, after it has
    // been read. Each of the 19 results is therefore 100 + 7 = 107; a path that stored before
    // loading its whole block would add 7 twice somewhere.
    kernel(chain.data() + 1, map.data(), chain.data(), 19);
    for (std::size_t k = 0; k < 19; ++k)
        EXPECT_EQ(chain[k], 107) << k;
}

TEST(GradientDistortionCorrection, EveryValueGivesTheScalarRuleOnEveryPath)
{
    expect_every_value_gives_the_gradient_rule(gradient_distortion_correction);
}

class GradientCorrectionPaths : public zuvo::test::LanePathTest {};

TEST_P(GradientCorrectionPaths, EveryValueGivesTheScalarRule)
{
    const zuvo::depth::lane_path path = GetParam();
    expect_every_value_gives_the_gradient_rule(
        [path](const std::int16_t *input, const std::int16_t *map, std::int16_t *output, std::uint64_t n) {
            zuvo::depth::lanes_on(path).gradient_correction(input, map, output, n);
        });
}

INSTANTIATE_TEST_SUITE_P(LanePaths, GradientCorrectionPaths, zuvo::test::every_lane_path(),
                         zuvo::test::lane_path_name);

// kernel has phase_to_planar_vertices_float's signature: that kernel, or one code path of it.
template <class Kernel>
void expect_every_value_gives_the_vertex_rule(Kernel kernel)
{
    const std::vector<std::int16_t> all = every_value_scrambled(40503u);
    std::mt19937 random(33);
    std::uniform_real_distribution<float> factor(-3e-4f, 3e-4f);
    for (std::size_t n : kLaneCounts) {
        // The distance between the planes is the count itself, so rays and vertices are rebuilt
        // for each count and a smaller run is not simply a prefix of a larger one.
        const std::size_t count = std::min(n, all.size());
        std::vector<float> rays(3 * count);
        for (auto &r : rays)
            r = factor(random);
        std::vector<float> vertices(3 * count + 1, 77.0f);
        kernel(all.data(), rays.data(), vertices.data(), count);
        for (std::size_t k = 0; k < count; ++k) {
            const std::int16_t v = all[k];
            const bool code = v >= -32767 && v <= -32765;
            const float f = static_cast<float>(v);
            // The third plane of a code is computed in int before the conversion: v = -32767 gives
            // -1. The products are single float multiplications, so a lane path can match them
            // exactly.
            const float expected[3] = {code ? 0.0f : rays[k] * f, code ? 0.0f : rays[count + k] * f,
                                       code ? static_cast<float>(-32768 - v) : rays[2 * count + k] * f};
            for (int plane = 0; plane < 3; ++plane)
                ASSERT_EQ(bits(vertices[plane * count + k]), bits(expected[plane]))
                    << "v " << v << " plane " << plane << " n " << count;
        }
        EXPECT_EQ(vertices[3 * count], 77.0f) << "written past 3n";
    }
}

TEST(PhaseToPlanarVertices, EveryValueGivesTheScalarRuleOnEveryPath)
{
    expect_every_value_gives_the_vertex_rule(phase_to_planar_vertices_float);
}

class PhaseOffsetPaths : public zuvo::test::LanePathTest {};

TEST_P(PhaseOffsetPaths, EveryOffsetGivesTheScalarRule)
{
    const zuvo::depth::lane_path path = GetParam();
    // The shared check includes the in-place run, so each forced path must also cope with input
    // and output being the same array.
    expect_every_offset_gives_the_scalar_rule(
        [path](const std::int16_t *input, std::int16_t *output, std::int16_t offset, std::uint64_t n) {
            zuvo::depth::lanes_on(path).add_phase_offset(input, output, offset, n);
        });
}

INSTANTIATE_TEST_SUITE_P(LanePaths, PhaseOffsetPaths, zuvo::test::every_lane_path(), zuvo::test::lane_path_name);

class PlanarVerticesPaths : public zuvo::test::LanePathTest {};

TEST_P(PlanarVerticesPaths, EveryValueGivesTheScalarRule)
{
    const zuvo::depth::lane_path path = GetParam();
    // Going through lanes_on tests the path named by the parameter, whichever one the exported
    // kernel would choose on this machine.
    expect_every_value_gives_the_vertex_rule(
        [path](const std::int16_t *phase, const float *rays, float *vertices, std::uint64_t n) {
            zuvo::depth::lanes_on(path).planar_vertices(phase, rays, vertices, n);
        });
}

INSTANTIATE_TEST_SUITE_P(LanePaths, PlanarVerticesPaths, zuvo::test::every_lane_path(), zuvo::test::lane_path_name);

} // namespace
