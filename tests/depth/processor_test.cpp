// The single-frequency processor: buffers and views, every frame stage, the debug files, the
// refusals, and the plane passes against their scalar rules.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "allocation_ceiling.h"
#include "depth/processor_frame.h"
#include "depth/processor_rules.h"
#include "temp_dir.h"
#include "zuvo_depth.h"
#include "zuvo_processor.h"

namespace {

namespace rules = zuvo::depth::processor_rules;
using zuvo::depth::lane_path;
using zuvo::test::AllocationCeiling;
using zuvo::test::TempDir;
using zuvo::test::WorkingDirectory;

// This is the float nearest to 2 pi and lies slightly above it. An input equal to it gives ratio 1
// and 32768 units, which reads as -32768 in 16 bits.
constexpr float kTwoPi = 6.2831855f;

// ---- Independent references: double precision where it is exact, in the rules' order ----

std::int16_t low16(std::int64_t v)
{
    // The mask keeps the low 16 bits in two's complement, so values outside the range wrap instead
    // of clamping: 36506 becomes 36506 - 65536 = -29030, 2147483647 becomes -1 and -2147483648
    // becomes 0.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}

// Saturating truncation of a float, done in double (exact for every float).
std::int16_t trunc16(float t)
{
    // This test has to come first: both range comparisons below are false for a NaN, which would
    // then reach the integer cast, where its result is undefined.
    if (std::isnan(t))
        return 0;
    const double d = std::trunc(static_cast<double>(t));
    // Saturation happens at 32 bits and only then are the low 16 bits taken, so a huge positive
    // input such as 1e10 ends as -1 and a huge negative one as 0. Double holds 2147483647 exactly,
    // float does not.
    if (d >= 2147483647.0)
        return low16(2147483647);
    if (d <= -2147483648.0)
        return low16(-2147483648LL);
    return low16(static_cast<std::int64_t>(d));
}

std::int16_t reference_input(float p)
{
    // One turn is added to a negative input, and only one: -7.0 becomes -0.7168, still negative,
    // and converts to -3738. Negative zero is not below zero and stays 0, while -1e-8 rounds up to
    // a whole turn in the addition and gives -32768.
    float q = p;
    if (q < 0.0f)
        q = q + kTwoPi;
    // The work stays in float so that the sum and the quotient round as single-precision steps do;
    // doing it in double would break the exact comparisons. The multiplication by 32768, a power
    // of two, adds no rounding.
    const float ratio = q / kTwoPi;
    return trunc16(ratio * 32768.0f);
}

// An input whose conversion is exactly the 16-bit value u.
float input_for(std::uint16_t u)
{
    // One unit is 2 pi / 32768 rad, and the added 0.5 aims at its middle, far from both truncation
    // edges. Values of u from 32768 up give inputs beyond one turn: u = 32769, the phase -32767,
    // starts at about 6.28347 rad. The input is never negative, so no turn is added to it.
    float p = static_cast<float>((u + 0.5) * (2.0 * M_PI / 32768.0));
    // Steps to neighbouring floats, upward when the result is too small and downward otherwise,
    // for at most 64 steps. Success is not reported here; InputConversionMatchesTheRule checks the
    // result for all 65536 values.
    for (int step = 0; step < 64 && static_cast<std::uint16_t>(reference_input(p)) != u; ++step)
        p = std::nextafter(p, static_cast<std::uint16_t>(reference_input(p)) < u ? 10.0f : -10.0f);
    return p;
}

// Inputs whose conversion lands just inside, on and just outside the ends of the 32-bit range.
std::vector<float> conversion_edges()
{
    std::vector<float> edges;
    // 65536 turns times 32768 units is 2^31, the first value past the upper end. The negative edge
    // uses 65537 turns because the conversion adds one turn back, which leaves about -65536 turns,
    // or -2^31.
    for (float f : {kTwoPi * 65536.0f, -kTwoPi * 65537.0f})
        for (float g : {std::nextafter(f, 0.0f), f, std::nextafter(f, 2.0f * f)})
            edges.push_back(g);
    return edges;
}

std::vector<std::uint8_t> image_of(const std::vector<float> &values)
{
    std::vector<std::uint8_t> bytes(values.size() * sizeof(float));
    // data() of an empty vector may be null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (!values.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

std::string bytes_of(const void *data, std::size_t size)
{
    // The explicit size keeps zero bytes, which a conversion from a C string would stop at.
    // Comparing two such strings compares bits, so NaNs with equal bits match and 0.0 differs from
    // -0.0.
    return std::string(static_cast<const char *>(data), size);
}

configuration_data geometry(std::int32_t width, std::int32_t height, float range = 7.5f)
{
    // Value initialisation gives the members not set below a defined value. The sizes are passed
    // through unchecked because several tests need negative or zero ones.
    configuration_data c{};
    c.width = width;
    c.height = height;
    c.unambiguous_range = range;
    return c;
}

meta::noxa_meta_data at_temperature(float t)
{
    meta::noxa_meta_data m{};
    m.temperature = t;
    return m;
}

// A lens with all five distortion terms, and a calibration with every stage present.
const std::array<float, 11> kLens = {0, 0, 52.5f, 51.75f, 18.4f, 11.6f, -0.17f, 0.085f, -0.02f, 0.0011f, -0.0008f};

calibration_data full_calibration()
{
    calibration_data cal;
    std::vector<float> cyclic(24);
    // The integer division k / 2 + 1 gives neighbours the same divisor: entries 0 and 1 are
    // divided by 1, entries 22 and 23 by 12, so the amplitudes fall off in pairs.
    for (int k = 0; k < 24; ++k)
        cyclic[k] = 0.02f * std::sin(1.3f * static_cast<float>(k + 1)) / static_cast<float>(k / 2 + 1);
    std::vector<float> gradient(21);
    for (int k = 0; k < 21; ++k)
        gradient[k] = 0.003f * std::cos(0.9f * static_cast<float>(k)) / static_cast<float>(k + 1);
    // The second cyclic set, all ones, is there to be ignored: TablesEqualTheFreeBuilders builds
    // its table from set 0 alone, so a processor reading set 1 would not match.
    cal.cyclic_coefficients = {cyclic, std::vector<float>(24, 1.0f)};
    cal.gradient_coefficients = {gradient};
    // The first value is the reference temperature, the second the phase change in radians per
    // degree. The offset is 0.001 * (40 - temperature) rad, so at 50 it is -0.01 rad, or -52 units
    // after truncation.
    cal.temperature_model = {40.0f, 0.001f};
    return cal;
}

// ---- Construction, configuration and views ----

// What a processor that no configure has reached holds: no views, no storage but the sin and
// cos tables, all zero.
void expect_never_configured(const single_frequency_processor &p)
{
    EXPECT_EQ(p.outputs, nullptr);
    EXPECT_EQ(p.work, nullptr);
    // The sizes are asserted rather than expected because the loop below indexes both tables. A
    // failed ASSERT returns only from this helper, not from the test that called it.
    ASSERT_EQ(p.sin_table.size(), 32768u);
    ASSERT_EQ(p.cos_table.size(), 32768u);
    for (std::size_t j = 0; j < 32768; ++j)
        ASSERT_TRUE(p.sin_table[j] == 0.0f && p.cos_table[j] == 0.0f) << j;
    // Capacity is checked as well as size: a vector that was merely cleared still owns its memory
    // and would not count as never configured.
    const auto unallocated = [](const auto &buffer) { return buffer.empty() && buffer.capacity() == 0; };
    EXPECT_TRUE(unallocated(p.planes));
    EXPECT_TRUE(unallocated(p.vertices_mm));
    EXPECT_TRUE(unallocated(p.vertices));
    EXPECT_TRUE(unallocated(p.scratch0));
    EXPECT_TRUE(unallocated(p.scratch1));
    EXPECT_TRUE(unallocated(p.ray_factors));
    EXPECT_TRUE(unallocated(p.cyclic_lut));
    EXPECT_TRUE(unallocated(p.gradient_map));
    EXPECT_TRUE(p.plane0 == nullptr && p.plane1 == nullptr && p.plane2 == nullptr && p.phase_plane == nullptr &&
                p.radial_plane == nullptr && p.plane5 == nullptr && p.plane6 == nullptr);
}

TEST(ProcessorLifecycle, ConstructedHoldsOnlyZeroTrigTables)
{
    single_frequency_processor p;
    expect_never_configured(p);
}

void expect_sized_for(const single_frequency_processor &p, std::uint64_t n)
{
    // Asserted first, since the loop further down reads up to index 7n - 1. With n = 0 the plane
    // pointers all equal the base and the checks still hold.
    ASSERT_EQ(p.planes.size(), 7 * n);
    EXPECT_EQ(p.vertices_mm.size(), 3 * n);
    EXPECT_EQ(p.vertices.size(), 3 * n);
    EXPECT_EQ(p.ray_factors.size(), 3 * n);
    EXPECT_EQ(p.gradient_map.size(), n);
    // The lookup table has one entry for each 16-bit phase, so its size does not depend on the
    // pixel count.
    EXPECT_EQ(p.cyclic_lut.size(), 65536u);
    EXPECT_EQ(p.scratch0, std::vector<float>(n, 0.0f));
    EXPECT_EQ(p.scratch1, std::vector<float>(n, 0.0f));
    // The seven planes lie back to back in one vector, in the order 0, 1, 2, phase, radial, 5, 6.
    // The plane pointers and the views below point into it, so they go stale whenever the vector
    // reallocates.
    const std::int16_t *base = p.planes.data();
    EXPECT_EQ(p.plane0, base);
    EXPECT_EQ(p.plane1, base + n);
    EXPECT_EQ(p.plane2, base + 2 * n);
    EXPECT_EQ(p.phase_plane, base + 3 * n);
    EXPECT_EQ(p.radial_plane, base + 4 * n);
    EXPECT_EQ(p.plane5, base + 5 * n);
    EXPECT_EQ(p.plane6, base + 6 * n);
    // Only planes 5 and 6 are checked for zeros, because the others may carry values from before a
    // reconfiguration.
    for (std::uint64_t i = 5 * n; i < 7 * n; ++i)
        ASSERT_EQ(p.planes[i], 0) << i;

    ASSERT_NE(p.outputs, nullptr);
    ASSERT_NE(p.work, nullptr);
    const output_views &o = *p.outputs;
    const std::int16_t *mm = p.vertices_mm.data();
    const float *f = p.vertices.data();
    EXPECT_TRUE(o.plane2.data == p.plane2 && o.plane2.size == n);
    EXPECT_TRUE(o.x_mm.data == mm && o.x_mm.size == n);
    EXPECT_TRUE(o.y_mm.data == mm + n && o.y_mm.size == n);
    EXPECT_TRUE(o.z_mm.data == mm + 2 * n && o.z_mm.size == n);
    // The float vertices are handed out as bare pointers without a size, unlike the millimetre
    // views, so their length is known only through the pixel count.
    EXPECT_TRUE(o.x_float == f && o.y_float == f + n && o.z_float == f + 2 * n);
    // Requiring valid to be false means this helper fits only between a configure and the first
    // processed frame.
    EXPECT_FALSE(o.valid);
    const work_views &w = *p.work;
    EXPECT_TRUE(w.phase.data == p.phase_plane && w.phase.size == n);
    EXPECT_TRUE(w.plane0.data == p.plane0 && w.plane0.size == n);
    EXPECT_TRUE(w.plane1.data == p.plane1 && w.plane1.size == n);
    EXPECT_TRUE(w.radial_mm.data == p.radial_plane && w.radial_mm.size == n);
    EXPECT_TRUE(w.spare.data == nullptr && w.spare.size == 0);
}

// The processor writes its debug files under relative names, so each test runs inside a temporary
// directory of its own. That also lets a test count files or find that none were written.
class InTempDir : public ::testing::Test {
protected:
    // The order of these two members matters: cwd is built from dir.path(), and members are
    // destroyed in reverse, so cwd goes while the directory object is still alive.
    TempDir dir;
    WorkingDirectory cwd{dir.path()};

    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no specified order, so the names are sorted to make the
        // comparison with an expected list repeatable.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string file(const std::string &name) const { return zuvo::test::readFile(dir.file(name)); }
};

using ProcessorConfigure = InTempDir;

TEST_F(ProcessorConfigure, SizesBuffersAndRenewsTheViews)
{
    single_frequency_processor p;
    const calibration_data cal = full_calibration();
    ASSERT_TRUE(p.configure(geometry(5, 3), cal, kLens, nullptr));
    expect_sized_for(p, 15);

    // A frame leaves values in planes 0..4; a larger geometry keeps the vector's old values in
    // place, zeroes planes 5 and 6 and hands out new records.
    std::vector<float> frame(15);
    for (int i = 0; i < 15; ++i)
        frame[i] = 0.4f * static_cast<float>(i) - 2.0f;
    const auto image = image_of(frame);
    ASSERT_TRUE(p.process(geometry(5, 3), cal, image.data(), at_temperature(45.0f), nullptr));
    // Plane 0 gets a recognisable non-zero value, so its survival across the second configure can
    // be told from zeroed memory.
    std::fill(p.plane0, p.plane0 + 15, std::int16_t{11});
    const std::vector<std::int16_t> before = p.planes;
    const std::vector<std::int16_t> mm_before = p.vertices_mm;
    const std::vector<float> vertices_before = p.vertices;
    // The old addresses are kept only to be compared with the new ones; after the next configure
    // they must not be dereferenced.
    const output_views *old_outputs = p.outputs.get();
    const work_views *old_work = p.work.get();

    ASSERT_TRUE(p.configure(geometry(4, 5), cal, kLens, nullptr));
    expect_sized_for(p, 20);
    EXPECT_NE(p.outputs.get(), old_outputs);
    EXPECT_NE(p.work.get(), old_work);
    for (std::uint64_t i = 0; i < 140; ++i) {
        // Values survive by vector index, not by plane. The old vector held 7 * 15 = 105 values
        // and the new plane 5 starts at 5 * 20 = 100, so entries 0 to 99 carry over and the rest
        // are zero. Index 15, once the start of plane 1, now belongs to plane 0.
        const std::int16_t expected = i >= 100 ? 0 : (i < before.size() ? before[i] : 0);
        ASSERT_EQ(p.planes[i], expected) << i;
    }
    // The vertex vectors keep their old values too; only the new tail is zero.
    for (std::uint64_t i = 0; i < 60; ++i) {
        // Fifteen pixels filled 3 * 15 = 45 entries and twenty need 60, so indices 45 to 59 are
        // new.
        ASSERT_EQ(p.vertices_mm[i], i < 45 ? mm_before[i] : 0) << i;
        ASSERT_EQ(p.vertices[i], i < 45 ? vertices_before[i] : 0.0f) << i;
    }
}

TEST_F(ProcessorConfigure, TablesEqualTheFreeBuilders)
{
    single_frequency_processor p;
    const calibration_data cal = full_calibration();
    const configuration_data g = geometry(9, 7, 5.25f);
    ASSERT_TRUE(p.configure(g, cal, kLens, nullptr));

    std::vector<std::int16_t> lut(65536);
    generate_guarded_indirect_cyclic_error_12_harmonics_lut(lut.data(), cal.cyclic_coefficients[0].data());
    EXPECT_EQ(p.cyclic_lut, lut);
    std::vector<std::int16_t> map(63);
    gradient_distortion_correction_map(cal.gradient_coefficients[0].data(), map.data(), 9, 7);
    EXPECT_EQ(p.gradient_map, map);
    // The projection yields two floats per pixel, 2 * 63 = 126, and the vector field turns them
    // into three, 3 * 63 = 189.
    std::vector<float> points(126, 0.0f), rays(189);
    radial_to_cartesian_projection_estimate(points.data(), kLens, 9, 7);
    radial_to_cartesian_vector_field_float(points.data(), rays.data(), 5.25f, 63);
    // The bytes are compared because float equality would accept 0.0 for -0.0 and reject a NaN
    // that matches bit for bit.
    EXPECT_EQ(0, std::memcmp(p.ray_factors.data(), rays.data(), rays.size() * sizeof(float)));

    for (std::size_t j = 0; j < 32768; ++j) {
        float s, c;
        const float t = static_cast<float>(j) * 0.0001917476f;
        ::sincosf(t, &s, &c);
        // Dividing by |cos| + |sin| makes the magnitudes of each pair sum to one instead of their
        // squares. At j = 4096, an eighth of a turn, both entries are about 0.5 rather than 0.707.
        const float d = 1.0f / (std::fabs(c) + std::fabs(s));
        ASSERT_EQ(p.cos_table[j], c * d) << j;
        ASSERT_EQ(p.sin_table[j], s * d) << j;
    }
    EXPECT_EQ(p.cos_table[0], 1.0f);
    EXPECT_EQ(p.sin_table[8192], 1.0f); // t = pi/2 up to rounding: the pair still sums to one
}

// Set 0 shorter than a table needs counts as zeros; no set at all is all zeros.
TEST_F(ProcessorConfigure, MissingCoefficientsCountAsZero)
{
    std::vector<std::int16_t> identity(65536);
    // Entry k stands for the phase k - 32768. With zero coefficients the seven lowest phases,
    // -32768 to -32762, pass unchanged, and the others are reduced to 15 bits: -32761 becomes 7,
    // -1 becomes 32767, and non-negative phases stay as they are.
    for (int k = 0; k < 65536; ++k)
        identity[k] = k < 7 ? static_cast<std::int16_t>(k - 32768) : static_cast<std::int16_t>((k - 32768) & 0x7FFF);

    struct Case {
        const char *name;
        std::vector<std::vector<float>> cyclic, gradient;
    };
    const Case cases[] = {
        {"empty sequences", {}, {}},
        {"empty set 0", {{}}, {{}}},
        {"short set 0", {{0.03f, -0.01f, 0.004f}}, {{0.002f, 0.0005f}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        calibration_data cal;
        cal.cyclic_coefficients = c.cyclic;
        cal.gradient_coefficients = c.gradient;
        single_frequency_processor p;
        ASSERT_TRUE(p.configure(geometry(6, 4), cal, kLens, nullptr));

        // The expected tables come from coefficient sets padded to full length with zeros, so a
        // short set passes only if configure treats each absent value as zero.
        float padded_cyclic[24] = {};
        float padded_gradient[21] = {};
        // Set 0 can be named only when the outer sequence has one; an empty set 0 then copies
        // nothing and leaves the padding at zero.
        if (!c.cyclic.empty())
            std::copy(c.cyclic[0].begin(), c.cyclic[0].end(), padded_cyclic);
        if (!c.gradient.empty())
            std::copy(c.gradient[0].begin(), c.gradient[0].end(), padded_gradient);
        std::vector<std::int16_t> lut(65536), map(24);
        generate_guarded_indirect_cyclic_error_12_harmonics_lut(lut.data(), padded_cyclic);
        gradient_distortion_correction_map(padded_gradient, map.data(), 6, 4);
        EXPECT_EQ(p.cyclic_lut, lut);
        EXPECT_EQ(p.gradient_map, map);
        // The identity check applies only when no coefficient is given. The outer emptiness test
        // must come first, since the second operand indexes set 0.
        if (c.cyclic.empty() || c.cyclic[0].empty()) {
            EXPECT_EQ(p.cyclic_lut, identity);
            EXPECT_EQ(p.gradient_map, std::vector<std::int16_t>(24, 0));
        }
    }
}

// ---- The stages' worked values ----

using ProcessorStages = InTempDir;

// Runs one frame through a fresh 1-row processor and returns the phase plane.
std::vector<std::int16_t> phases_after(single_frequency_processor &p, const std::vector<float> &inputs,
                                       const calibration_data &cal, float temperature, float range = 7.5f)
{
    const auto image = image_of(inputs);
    const configuration_data g = geometry(static_cast<std::int32_t>(inputs.size()), 1, range);
    // Only a processor without views is configured, so passing the same one again keeps its
    // planes; RadialDistanceAndTheCodesItSkips depends on that. Later calls need as many inputs as
    // the first, or the frame is refused for its pixel count.
    if (!p.outputs)
        p.configure(g, cal, kLens, nullptr);
    p.process(g, cal, image.data(), at_temperature(temperature), nullptr);
    // The plane is copied because the next frame overwrites it in place.
    return std::vector<std::int16_t>(p.phase_plane, p.phase_plane + inputs.size());
}

TEST_F(ProcessorStages, InputConversion)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float input;
        std::int16_t phase;
    };
    // Half a turn is 16384 units. Minus a quarter turn gains a full one and becomes three
    // quarters, 24576. The infinities saturate at the ends of the 32-bit range, whose low 16 bits
    // are -1 and 0.
    const Case cases[] = {
        {3.14159265f, 16384}, {-1.57079633f, 24576}, {0.0f, 0},   {-0.0f, 0},  {-6.2831855f, 0}, {-7.0f, -3738},
        {7.0f, -29030}, // 36506 keeps its low bits
        {6.2831855f, -32768}, {-1e-8f, -32768},      {1e10f, -1}, {-1e10f, 0}, {inf, -1},        {-inf, 0},
        {std::nanf(""), 0},   {1.0f, 5215},
    };
    std::vector<float> inputs;
    for (const Case &c : cases)
        inputs.push_back(c.input);
    single_frequency_processor p;
    // With an empty calibration the cyclic, temperature and gradient stages are skipped, so the
    // phase plane still holds the converted input.
    const std::vector<std::int16_t> phases = phases_after(p, inputs, calibration_data{}, 20.0f);
    for (std::size_t k = 0; k < inputs.size(); ++k)
        EXPECT_EQ(phases[k], cases[k].phase) << "input " << cases[k].input;
}

TEST_F(ProcessorStages, TemperatureOffsetAndMap)
{
    struct Case {
        const char *name;
        std::vector<float> model;
        float temperature;
        // The offset in units is slope * (reference - temperature) * 5215.189, truncated toward
        // zero: 0.001 * (40 - 50) gives -52.15 and so -52, and 30 degrees gives +52. Each sum is
        // reduced to 15 bits, which turns 0 - 52 into 32716.
        std::int16_t offset;
        std::int16_t out[5]; // what each of the phases below becomes
    };
    // -52 turns 0 into 32716 and 100 into 48; +52 wraps 32767 to 51; negative values stay.
    const Case cases[] = {
        {"warmer than the reference", {40.0f, 0.001f}, 50.0f, -52, {32716, 48, 32715, -1, -32767}},
        {"colder than the reference", {40.0f, 0.001f}, 30.0f, 52, {52, 152, 51, -1, -32767}},
        {"no model", {}, 50.0f, 0, {0, 100, 32767, -1, -32767}},
        {"one value is no model", {40.0f}, 50.0f, 0, {0, 100, 32767, -1, -32767}},
        {"extra values are not read", {40.0f, 0.001f, 99.0f}, 50.0f, -52, {32716, 48, 32715, -1, -32767}},
    };
    // Each phase eight times, so that both the lanes and the tail see them.
    const std::int16_t phases[] = {0, 100, 32767, -1, -32767};
    std::vector<float> inputs;
    for (int copy = 0; copy < 8; ++copy)
        for (std::int16_t v : phases)
            inputs.push_back(input_for(static_cast<std::uint16_t>(v)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        calibration_data cal;
        cal.temperature_model = c.model;
        single_frequency_processor p;
        const std::vector<std::int16_t> out = phases_after(p, inputs, cal, c.temperature);
        // The five phases repeat in order, so k % 5 selects the expected value whether the pixel
        // fell in a full lane group or in the tail.
        for (std::size_t k = 0; k < inputs.size(); ++k)
            ASSERT_EQ(out[k], c.out[k % 5]) << k;
        // The map file has one 16-bit value per pixel although they are all equal, and it is
        // written even without a model, filled with zeros.
        const std::string map = file("3_kzt_itof_temperature_error_map_240_180.bin");
        ASSERT_EQ(map.size(), 2 * inputs.size());
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            std::int16_t m;
            // The value is copied out because the characters of a string need not be aligned for a
            // 16-bit read.
            std::memcpy(&m, map.data() + 2 * k, 2);
            ASSERT_EQ(m, c.offset) << k;
        }
    }
}

TEST_F(ProcessorStages, RadialDistanceAndTheCodesItSkips)
{
    // Range 7.5 m: scale 7500 / 32768 mm per unit.
    struct Case {
        std::int16_t phase;
        // Distances are phase * scale + 0.5, truncated toward zero. 32767 gives 7499.77 + 0.5 and
        // so 7500; 1 gives 0.73 and so 0; -32765 gives -7499.31 + 0.5 = -7498.81 and so -7498, not
        // -7499.
        std::int16_t first, second; // radial after a fresh configure, then after a second frame
    };
    const Case cases[] = {
        {16384, 3750, 3750},    {32767, 7500, 7500},    {1, 0, 0},         {0, 0, 0},
        {-32765, -7498, -7498}, {-32764, -7498, -7498}, // 0x8004 is a distance like any phase: -7498.08 + 0.5
        {-32766, 0, 3750},      {-32767, 0, 3750},      {-32768, 0, 3750},
    };
    std::vector<float> first, second;
    for (const Case &c : cases) {
        first.push_back(input_for(static_cast<std::uint16_t>(c.phase)));
        second.push_back(input_for(16384));
    }
    single_frequency_processor p;
    phases_after(p, first, calibration_data{}, 20.0f);
    for (std::size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(p.radial_plane[k], cases[k].first) << cases[k].phase;
    // The codes keep what the frame before wrote there.
    phases_after(p, second, calibration_data{}, 20.0f);
    // The frame in between wrote 3750 to each pixel. Repeating the first frame replaces it except
    // where the phase lies below -32765, and those three pixels keep 3750 where a fresh plane held
    // 0.
    phases_after(p, first, calibration_data{}, 20.0f);
    for (std::size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(p.radial_plane[k], cases[k].second) << cases[k].phase;
}

TEST(ProcessorRules, MillimetreConversionWorkedValues)
{
    struct Case {
        std::int16_t phase;
        float rx, ry, rz;
        float x, y, z;
        std::int16_t x_mm, y_mm, z_mm;
    };
    // Each millimetre value is the float plus 0.5, truncated toward zero: -2.7 gives -2, 2.7 gives
    // 3, 1234.5 gives 1235. The phases -32767 to -32765 ignore the rays and yield 32001 to 32003
    // in z. In the last case 100000 does not fit 16 bits and keeps its low bits, -31072.
    const Case cases[] = {
        {1, -0.0027f, 0.0027f, 1.2345f, -2.7f, 2.7f, 1234.5f, -2, 3, 1235},
        {-32767, 5.0f, 5.0f, 5.0f, 0.0f, 0.0f, 32001.0f, 0, 0, 32001},
        {-32766, 5.0f, 5.0f, 5.0f, 0.0f, 0.0f, 32002.0f, 0, 0, 32002},
        {-32765, 5.0f, 5.0f, 5.0f, 0.0f, 0.0f, 32003.0f, 0, 0, 32003},
        // 0x8004 and -32768 are multiplied like phases; a negative z leaves as 32000 - z.
        {-32764, 0.0f, 0.0f, 0.0001f, 0.0f, 0.0f, 32000.0f - (-32764.0f * 0.0001f), 0, 0, 32003},
        {-32768, 0.0f, 0.0f, 0.0001f, 0.0f, 0.0f, 32000.0f - (-32768.0f * 0.0001f), 0, 0, 32003},
        {100, 1.0f, -1.0f, 0.01f, 100000.0f, -100000.0f, (0.01f * 100.0f) * 1000.0f, low16(100000), low16(-99999),
         1000},
    };
    for (const Case &c : cases) {
        const rules::vertex_mm v = rules::vertex_in_millimetres(c.phase, c.rx, c.ry, c.rz);
        EXPECT_EQ(v.x, c.x) << c.phase;
        EXPECT_EQ(v.y, c.y) << c.phase;
        EXPECT_EQ(v.z, c.z) << c.phase;
        EXPECT_EQ(v.x_mm, c.x_mm) << c.phase;
        EXPECT_EQ(v.y_mm, c.y_mm) << c.phase;
        EXPECT_EQ(v.z_mm, c.z_mm) << c.phase;
    }
}

// ---- One whole frame against the free kernels, and the debug files of every stage ----

using ProcessorFrame = InTempDir;

TEST_F(ProcessorFrame, EqualsTheKernelsInSequenceAndDumpsEveryStage)
{
    const std::int32_t width = 37, height = 23; // 851 pixels: lanes and a tail of 3
    const std::uint64_t n = 851;
    const configuration_data g = geometry(width, height, 4.8f);
    const calibration_data cal = full_calibration();
    const float temperature = 47.5f;

    std::vector<float> inputs(n);
    std::uint32_t seed = 12345;
    for (std::uint64_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Shifting out 8 bits leaves 24, which a float holds exactly. Division by 2^24 maps them
        // to [0, 1) and the rest to radians in [-6, 6). The constant seed gives the same frame in
        // every run.
        inputs[i] = (static_cast<float>(seed >> 8) / 16777216.0f) * 12.0f - 6.0f;
    }
    // Every reserved value and code, and the edges of the input range.
    const std::int16_t codes[] = {-32768, -32767, -32766, -32765, -32764, -32763, -32762, -32761, -1};
    // The nine codes land on pixels 3, 43 and so on up to 323, clear of pixels 500, 501 and the
    // last one, which are set separately.
    for (std::size_t k = 0; k < std::size(codes); ++k)
        inputs[40 * k + 3] = input_for(static_cast<std::uint16_t>(codes[k]));
    inputs[500] = 6.2831855f;
    inputs[501] = -6.2831855f;
    // The last pixel belongs to the tail of 3, so a reserved code also passes through the code
    // that handles leftovers; its z is checked by number below.
    inputs[n - 1] = input_for(static_cast<std::uint16_t>(-32767));

    single_frequency_processor p;
    ASSERT_TRUE(p.configure(g, cal, kLens, nullptr));
    // These two files come from configure, so they are read before any frame has run.
    const std::string gradient_file = file("kzt_itof_gradient_error_map_240_180.bin");
    const std::string lut_file = file("kzt_itof_cyclic_error_lut_65536.bin");
    EXPECT_EQ(gradient_file, bytes_of(p.gradient_map.data(), 2 * n));
    EXPECT_EQ(lut_file, bytes_of(p.cyclic_lut.data(), 131072));

    const auto image = image_of(inputs);
    // The image pointer needs no alignment.
    std::vector<std::uint8_t> shifted(image.size() + 1);
    std::memcpy(shifted.data() + 1, image.data(), image.size());
    // The record starts with a wrong code and a null message, so the checks after the call pass
    // only if success is written to it.
    core_error_details_t error{99, nullptr};
    ASSERT_TRUE(p.process(g, cal, shifted.data() + 1, at_temperature(temperature), &error));
    EXPECT_EQ(error.code, 0);
    EXPECT_STREQ(error.message, "success");
    EXPECT_TRUE(p.outputs->valid);

    // The same stages by hand and through the free kernels.
    std::vector<std::int16_t> phase(n);
    for (std::uint64_t i = 0; i < n; ++i)
        phase[i] = reference_input(inputs[i]);
    const std::vector<std::int16_t> converted = phase;
    // The free kernels are called with input and output at the same address, as the frame works on
    // one phase plane; a copy is kept after each stage for the file comparison.
    cyclic_error_correction(phase.data(), phase.data(), p.cyclic_lut.data(), n);
    const std::vector<std::int16_t> after_cyclic = phase;
    // The product is formed in float in this order because the truncated result has to match
    // exactly, and another grouping can round differently.
    const float o = (0.001f * (40.0f - temperature)) * 5215.189f;
    const std::int16_t offset = static_cast<std::int16_t>(std::trunc(o));
    ASSERT_EQ(offset, -39); // 0.001 * -7.5 rad is -39.11 units
    add_phase_offset(phase.data(), phase.data(), offset, n);
    const std::vector<std::int16_t> after_temperature = phase;
    gradient_distortion_correction(phase.data(), p.gradient_map.data(), phase.data(), n);
    // A freshly configured radial plane is zero, and pixels the stage skips keep that value.
    std::vector<std::int16_t> radial(n, 0);
    // The last factor is 2^-15, that is 1 / 32768, so a full turn of phase maps to the unambiguous
    // range: 4800 mm over 32768 units, about 0.1465 mm each.
    const float scale = (4.8f * 1000.0f) * 0.000030517578125f;
    for (std::uint64_t i = 0; i < n; ++i)
        if (phase[i] >= -32765)
            radial[i] = trunc16(scale * static_cast<float>(phase[i]) + 0.5f);
    std::vector<float> vertices(3 * n);
    phase_to_planar_vertices_float(phase.data(), p.ray_factors.data(), vertices.data(), n);
    std::vector<std::int16_t> mm(3 * n);
    for (std::uint64_t i = 0; i < 3 * n; ++i) {
        const float f = vertices[i];
        // The first 2n entries are x and y and are always scaled to millimetres. A negative z in
        // the last n becomes 32000 - z instead, so the code -32767, for which the kernel gives z =
        // -1, ends as 32001.
        vertices[i] = i < 2 * n || f >= 0.0f ? f * 1000.0f : 32000.0f - f;
        mm[i] = trunc16(vertices[i] + 0.5f);
    }

    EXPECT_EQ(std::vector<std::int16_t>(p.phase_plane, p.phase_plane + n), phase);
    EXPECT_EQ(std::vector<std::int16_t>(p.radial_plane, p.radial_plane + n), radial);
    EXPECT_EQ(0, std::memcmp(p.vertices.data(), vertices.data(), 3 * n * sizeof(float)));
    EXPECT_EQ(p.vertices_mm, mm);
    EXPECT_EQ(p.outputs->z_mm.data[n - 1], 32001); // the low-amplitude code
    EXPECT_EQ(p.outputs->z_float[n - 1], 32001.0f);

    struct Dump {
        const char *name;
        std::string content;
    };
    // Each entry copies its bytes while the list is built, so the temporary vector behind the
    // third one need only live until its bytes_of call returns.
    const Dump dumps[] = {
        {"1_kzt_itof_phase_240_180_read_input.bin", bytes_of(converted.data(), 2 * n)},
        {"2_kzt_itof_p_after_cyclic_240_180.bin", bytes_of(after_cyclic.data(), 2 * n)},
        {"3_kzt_itof_temperature_error_map_240_180.bin", bytes_of(std::vector<std::int16_t>(n, offset).data(), 2 * n)},
        {"4_kzt_itof_p_after_cyclic_temperature_240_180.bin", bytes_of(after_temperature.data(), 2 * n)},
        {"5_kzt_itof_p_after_cyclic_temperature_gradient_240_180.bin", bytes_of(phase.data(), 2 * n)},
        {"6_kzt_itof_radial_240_180.bin", bytes_of(radial.data(), 2 * n)},
        {"7_kzt_itof_z_240_180.bin", bytes_of(mm.data() + 2 * n, 2 * n)},
    };
    for (const Dump &d : dumps)
        EXPECT_TRUE(file(d.name) == d.content) << d.name;
    // Two files come from configure and seven from process, so an unexpected extra file fails here
    // as well as an absent one.
    EXPECT_EQ(files().size(), 9u);
    // The stages really changed the phases, so the files are not all alike.
    EXPECT_NE(after_cyclic, converted);
    EXPECT_NE(after_temperature, after_cyclic);
    EXPECT_NE(phase, after_temperature);
}

TEST_F(ProcessorFrame, SkippedStagesStillDumpAndNoPixelsDumpOnlyTheTable)
{
    calibration_data cal = full_calibration();
    cal.cyclic_coefficients.clear();
    cal.gradient_coefficients.clear();
    cal.temperature_model.clear();
    single_frequency_processor p;
    const configuration_data g = geometry(3, 3);
    ASSERT_TRUE(p.configure(g, cal, kLens, nullptr));
    std::vector<float> inputs = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, -1.0f, -2.0f, -3.0f};
    // The temporary image lives until the end of the full expression, which covers the whole call.
    // Keeping the pointer in a variable first would leave it dangling.
    ASSERT_TRUE(p.process(g, cal, image_of(inputs).data(), at_temperature(80.0f), nullptr));
    const std::string converted = file("1_kzt_itof_phase_240_180_read_input.bin");
    EXPECT_EQ(converted.size(), 18u);
    for (const char *name :
         {"2_kzt_itof_p_after_cyclic_240_180.bin", "4_kzt_itof_p_after_cyclic_temperature_240_180.bin",
          "5_kzt_itof_p_after_cyclic_temperature_gradient_240_180.bin"})
        EXPECT_TRUE(file(name) == converted) << name;
    // Nine pixels give 18 zero bytes. The count constructor is needed because a string built from
    // a literal would end at the first zero.
    EXPECT_TRUE(file("3_kzt_itof_temperature_error_map_240_180.bin") == std::string(18, '\0'));

    for (const std::string &name : files())
        std::filesystem::remove(dir.file(name));
    single_frequency_processor empty;
    const configuration_data none = geometry(0, 480);
    ASSERT_TRUE(empty.configure(none, cal, kLens, nullptr));
    expect_sized_for(empty, 0);
    // A null image has its own refusal, so a real address is passed even though there is no pixel
    // to read.
    const float unused = 0.0f;
    core_error_details_t error{};
    ASSERT_TRUE(
        empty.process(none, cal, reinterpret_cast<const std::uint8_t *>(&unused), at_temperature(20.0f), &error));
    EXPECT_EQ(error.code, 0);
    EXPECT_TRUE(empty.outputs->valid);
    // The cyclic table has the same size for any geometry, so it is the one file still written;
    // those with one value per pixel are not created at all.
    EXPECT_EQ(files(), std::vector<std::string>{"kzt_itof_cyclic_error_lut_65536.bin"});
}

// An image that lies over the phase plane is read whole before the plane is written.
TEST_F(ProcessorFrame, AnImageOverThePhasePlaneIsReadBeforeItIsWritten)
{
    const calibration_data none;
    const configuration_data g = geometry(12, 1);
    single_frequency_processor p;
    p.configure(g, none, kLens, nullptr);
    std::vector<float> inputs(12);
    for (int i = 0; i < 12; ++i)
        inputs[i] = 0.5f * static_cast<float>(i) - 2.9f;
    // 48 bytes from plane 2 on: plane 2 and the phase plane, whose first values land on the
    // image's second half before it is read.
    std::memcpy(p.plane2, inputs.data(), sizeof(float) * inputs.size());
    // The phase plane starts 24 bytes into the image, so storing phase 0 overwrites input 6.
    // Converting and storing pixel by pixel would later read that damaged input.
    p.process(g, none, reinterpret_cast<const std::uint8_t *>(p.plane2), at_temperature(20.0f), nullptr);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(p.phase_plane[i], reference_input(inputs[i])) << i;
}

TEST(ProcessorDumps, AnUnwritableWorkingDirectoryChangesNothing)
{
    const calibration_data cal = full_calibration();
    const configuration_data g = geometry(11, 3);
    std::vector<float> inputs(33);
    for (int i = 0; i < 33; ++i)
        inputs[i] = 0.19f * static_cast<float>(i) - 3.0f;
    single_frequency_processor written, refused;
    {
        // The directory is removed only after cwd has been destroyed, because objects in a block
        // are destroyed in reverse order.
        TempDir dir;
        WorkingDirectory cwd(dir.path());
        written.configure(g, cal, kLens, nullptr);
        written.process(g, cal, image_of(inputs).data(), at_temperature(33.0f), nullptr);
    }
    {
        // No file can be created in /proc, not even by root.
        WorkingDirectory cwd("/proc");
        refused.configure(g, cal, kLens, nullptr);
        core_error_details_t error{-5, nullptr};
        refused.process(g, cal, image_of(inputs).data(), at_temperature(33.0f), &error);
        // A debug file that cannot be written is not reported: the frame still succeeds, and the
        // buffers compared below equal those of the run that could write.
        EXPECT_EQ(error.code, 0);
        EXPECT_FALSE(std::filesystem::exists("/proc/7_kzt_itof_z_240_180.bin"));
    }
    EXPECT_EQ(written.planes, refused.planes);
    EXPECT_EQ(written.vertices_mm, refused.vertices_mm);
    EXPECT_TRUE(refused.outputs->valid);
}

// ---- valid, and the calls that are refused ----

TEST_F(ProcessorFrame, ValidFollowsConfigureAndProcess)
{
    const calibration_data cal = full_calibration();
    const configuration_data g = geometry(4, 2);
    const auto image = image_of(std::vector<float>(8, 1.25f));
    single_frequency_processor p;
    p.configure(g, cal, kLens, nullptr);
    EXPECT_FALSE(p.outputs->valid);
    p.process(g, cal, image.data(), at_temperature(40.0f), nullptr);
    EXPECT_TRUE(p.outputs->valid);
    p.process(g, cal, image.data(), at_temperature(40.0f), nullptr);
    EXPECT_TRUE(p.outputs->valid);
    // Configuring again with the same geometry and calibration still clears valid, so results
    // count only after a frame has followed the latest configure.
    p.configure(g, cal, kLens, nullptr);
    EXPECT_FALSE(p.outputs->valid);
}

TEST_F(ProcessorFrame, RefusedCallsTouchNothing)
{
    const calibration_data cal = full_calibration();
    // Sixty-four floats cover the largest frame asked for, 8 x 2 pixels, so the image stays long
    // enough in each case.
    const auto image = image_of(std::vector<float>(64, 2.0f));
    struct Case {
        const char *name;
        bool configured;
        bool processed_before;
        configuration_data frame;
        bool null_image;
        const char *message;
    };
    // The order of the checks shows in the messages: an unconfigured processor is named as such
    // even for a frame of zero pixels, before the counts are compared.
    const Case cases[] = {
        {"never configured", false, false, geometry(4, 2), false, "processor not configured"},
        {"never configured, no pixels", false, false, geometry(0, 0), false, "processor not configured"},
        {"more pixels", true, true, geometry(8, 2), false, "pixel count differs from the configured one"},
        {"fewer pixels", true, false, geometry(2, 2), false, "pixel count differs from the configured one"},
        {"negative width", true, true, geometry(-4, 2), false, "pixel count differs from the configured one"},
        {"null image", true, true, geometry(4, 2), true, "no phase image"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        single_frequency_processor p;
        if (c.configured)
            p.configure(geometry(4, 2), cal, kLens, nullptr);
        if (c.processed_before)
            p.process(geometry(4, 2), cal, image.data(), at_temperature(40.0f), nullptr);
        // Files left by configure and the earlier frame are removed, so any file found after the
        // refused calls must have come from them. files() returns a copy, which makes deleting
        // inside the loop harmless.
        for (const std::string &name : files())
            std::filesystem::remove(dir.file(name));
        const std::vector<std::int16_t> planes = p.planes;
        const std::vector<float> vertices = p.vertices;

        core_error_details_t error{0, "untouched"};
        // process returns true even for a refused frame. The refusal shows only in the error
        // record, as code -1 and a message, so a caller that tests the return value alone does not
        // notice it.
        EXPECT_TRUE(p.process(c.frame, cal, c.null_image ? nullptr : image.data(), at_temperature(40.0f), &error));
        EXPECT_EQ(error.code, -1);
        EXPECT_STREQ(error.message, c.message);
        // The same refusal is repeated with a null error pointer, which process has to accept.
        EXPECT_TRUE(p.process(c.frame, cal, c.null_image ? nullptr : image.data(), at_temperature(40.0f), nullptr));
        EXPECT_TRUE(files().empty());
        EXPECT_EQ(p.planes, planes);
        EXPECT_EQ(p.vertices, vertices);
        // A refusal leaves valid as it was: true if an earlier frame succeeded, false if there was
        // only a configure. An unconfigured processor still has no record to look at.
        if (c.configured)
            EXPECT_EQ(p.outputs->valid, c.processed_before);
        else
            EXPECT_EQ(p.outputs, nullptr);
    }
}

TEST_F(ProcessorConfigure, NegativeSizesLeaveTheObjectAsItWas)
{
    const calibration_data cal = full_calibration();
    single_frequency_processor p;
    p.configure(geometry(4, 2), cal, kLens, nullptr);
    const output_views *views = p.outputs.get();
    const std::vector<std::int16_t> lut = p.cyclic_lut;
    // Each side is checked, not just the product: -4 times -2 is 8, the configured pixel count,
    // and must still be refused.
    for (const configuration_data &g : {geometry(-4, 2), geometry(4, -2), geometry(-4, -2)}) {
        core_error_details_t error{0, nullptr};
        // Unlike process, configure reports a refusal through its return value as well as through
        // the error record.
        EXPECT_FALSE(p.configure(g, cal, kLens, &error));
        EXPECT_EQ(error.code, -1);
        EXPECT_STREQ(error.message, "negative width or height");
    }
    // The same record address and table show that the refusal came before anything was rebuilt.
    EXPECT_EQ(p.outputs.get(), views);
    expect_sized_for(p, 8);
    EXPECT_EQ(p.cyclic_lut, lut);
}

// A failed configure leaves p as never configured: frames are refused, without a file, until a
// configure succeeds, and that one gives what it gives on a fresh object.
void expect_refused_until_configured(single_frequency_processor &p, const calibration_data &cal,
                                     const std::string &folder)
{
    const configuration_data g = geometry(4, 2);
    const auto image = image_of({0.5f, -1.0f, 2.25f, 3.0f, -3.0f, 0.0f, 1.5f, 6.0f});
    // The folder is emptied because earlier calls have left files there, and the check below needs
    // to find it empty after the refused frame.
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove(entry.path());
    core_error_details_t error{0, "untouched"};
    EXPECT_TRUE(p.process(g, cal, image.data(), at_temperature(40.0f), &error));
    EXPECT_EQ(error.code, -1);
    EXPECT_STREQ(error.message, "processor not configured");
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    expect_never_configured(p);

    single_frequency_processor fresh;
    for (single_frequency_processor *q : {&p, &fresh}) {
        ASSERT_TRUE(q->configure(g, cal, kLens, nullptr));
        // The size check sits between configure and process because it requires valid to be false
        // and zeros in the freshly configured scratch buffers.
        if (q == &p)
            expect_sized_for(p, 8);
        error = core_error_details_t{-5, nullptr};
        ASSERT_TRUE(q->process(g, cal, image.data(), at_temperature(40.0f), &error));
        EXPECT_EQ(error.code, 0);
    }
    EXPECT_TRUE(p.outputs->valid);
    // Equality with a fresh processor shows that nothing from before the failure leaks into the
    // planes that a frame leaves partly unwritten, such as the radial one.
    EXPECT_EQ(p.planes, fresh.planes);
    EXPECT_EQ(p.vertices_mm, fresh.vertices_mm);
    EXPECT_EQ(0, std::memcmp(p.vertices.data(), fresh.vertices.data(), p.vertices.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(p.ray_factors.data(), fresh.ray_factors.data(), p.ray_factors.size() * sizeof(float)));
    EXPECT_EQ(p.cyclic_lut, fresh.cyclic_lut);
    EXPECT_EQ(p.gradient_map, fresh.gradient_map);
    EXPECT_EQ(0, std::memcmp(p.sin_table.data(), fresh.sin_table.data(), 32768 * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(p.cos_table.data(), fresh.cos_table.data(), 32768 * sizeof(float)));
}

// Configured and one frame processed, so that every buffer and table is in use.
void configure_and_process(single_frequency_processor &p, const calibration_data &cal)
{
    const configuration_data g = geometry(5, 3);
    ASSERT_TRUE(p.configure(g, cal, kLens, nullptr));
    ASSERT_TRUE(p.process(g, cal, image_of(std::vector<float>(15, 1.25f)).data(), at_temperature(35.0f), nullptr));
    ASSERT_TRUE(p.outputs->valid);
}

TEST_F(ProcessorConfigure, APixelCountBeyondAnyMemoryLeavesTheNeverConfiguredState)
{
    const calibration_data cal = full_calibration();
    single_frequency_processor p;
    configure_and_process(p, cal);
    // Near 2^62 pixels the seven planes need more elements than 64 bits can count. Near 2^57
    // pixels they need about 2.0e18 bytes, which can be counted but not allocated. Both must
    // surface as std::bad_alloc, the first from a configured processor and the second from the
    // state the first failure left.
    for (const configuration_data &g : {geometry(2147483647, 2147483647), geometry(2147483647, 67108865)}) {
        EXPECT_THROW(p.configure(g, cal, kLens, nullptr), std::bad_alloc);
        expect_never_configured(p);
    }
    expect_refused_until_configured(p, cal, dir.path());
}

// Runs body in a child process, so that an address-space ceiling and whatever a failed
// allocation leaves stay there. The child reports its failed expectations itself; its exit
// status is 0 when they all held and kChildSkipped when it could not run.
constexpr int kChildSkipped = 77;

int in_child(const std::function<void()> &body)
{
    // Output still buffered at the fork would be copied into the child and printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        // _Exit does not flush stdio buffers, so the child's failure messages have to be pushed
        // out here.
        std::fflush(nullptr);
        // _Exit skips destructors and exit handlers, so the child does not tear down objects the
        // parent still uses, such as the fixture's temporary directory. Failures recorded in the
        // child stay in its copy of memory; the exit status is what carries them to the parent.
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    // Death by signal is reported as 128 plus the signal number, so signal 11 gives 139 and cannot
    // be taken for the statuses 0, 1 or 77.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(ProcessorConfigure, AnAllocationFailingPartWayLeavesTheNeverConfiguredState)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer ends the process when operator new fails instead of throwing";
#endif
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    // For 1000 x 1000 pixels configure holds 38.1 MiB once the views and the gradient map
    // exist, 45.8 MiB with the undistortion's temporary and 57.2 MiB with the ray factors.
    struct Case {
        const char *name;
        std::int32_t width, height;
        std::size_t headroom;
    };
    // The planes of 2000 x 2000 pixels take 4,000,000 * 14 bytes, 53.4 MiB, and exceed 42 MiB at
    // once. For 1000 x 1000, 42 lies between 38.1 and 45.8 and 51 between 45.8 and 57.2, so each
    // failure falls at the named step. A change to the buffers of configure or their order shifts
    // these limits.
    const Case cases[] = {
        {"the planes, the first buffer", 2000, 2000, 42 * kMiB},
        {"the undistortion, after the views", 1000, 1000, 42 * kMiB},
        {"the ray factors, the last buffer", 1000, 1000, 51 * kMiB},
    };
    const calibration_data cal = full_calibration();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int status = in_child([&] {
            single_frequency_processor p;
            configure_and_process(p, cal);
            bool threw = false;
            {
                // The ceiling goes up after the first configure and frame and ends with this
                // block, so it covers just the configure meant to fail. The checks that follow
                // allocate memory themselves.
                AllocationCeiling ceiling(c.headroom);
                // A skip raised in the child would not reach the parent's test, so the child
                // leaves with its own status and the parent does the skipping.
                if (!ceiling.holds())
                    std::_Exit(kChildSkipped);
                try {
                    p.configure(geometry(c.width, c.height), cal, kLens, nullptr);
                } catch (const std::bad_alloc &) {
                    threw = true;
                }
            }
            // The catch block only sets a flag, and it is tested here once the ceiling is gone,
            // because reporting a failure needs memory.
            EXPECT_TRUE(threw);
            expect_never_configured(p);
            expect_refused_until_configured(p, cal, dir.path());
        });
        if (status == kChildSkipped)
            GTEST_SKIP() << AllocationCeiling::kIgnored;
        EXPECT_EQ(status, 0);
    }
}

// ---- compute_iq ----

TEST(ProcessorComputeIq, FindsEachFrameByItsIndex)
{
    // Frame block b holds, for pixel i, A = 100 b + 10 i + 7 and B = 3 b + i.
    struct Case {
        std::uint64_t s;
        std::uint64_t index[4];
    };
    // index[k] names the block that holds tap k, in any order and with repeats: the last case uses
    // block 4 twice and blocks 2 and 3 not at all. s is the block size in bytes per pixel, while
    // the two words of a pixel take 4 bytes, so a larger s leaves a gap at the end of each block.
    const Case cases[] = {{4, {2, 0, 1, 3}}, {4, {0, 1, 2, 3}}, {8, {1, 3, 0, 2}}, {6, {4, 4, 0, 1}}};
    const std::uint64_t n = 5;
    for (const Case &c : cases) {
        std::uint64_t blocks = 0;
        for (std::uint64_t b : c.index)
            blocks = std::max(blocks, b + 1);
        // The filler 0xEE makes a read from a gap, or from a block that is taken to start too
        // early, show up as a wrong result.
        std::vector<std::uint8_t> raw(blocks * n * c.s, 0xEE);
        auto word = [](std::uint64_t b, std::uint64_t i, int which) {
            return static_cast<unsigned>(which == 0 ? 100 * b + 10 * i + 7 : 3 * b + i);
        };
        for (std::uint64_t b = 0; b < blocks; ++b)
            for (std::uint64_t i = 0; i < n; ++i)
                for (int w = 0; w < 2; ++w) {
                    // Blocks are n * s bytes apart, but pixels inside a block are 4 bytes apart
                    // whatever s is. Each word is stored low byte first.
                    std::uint8_t *at = raw.data() + b * n * c.s + 4 * i + 2 * w;
                    at[0] = static_cast<std::uint8_t>(word(b, i, w) & 0xFF);
                    at[1] = static_cast<std::uint8_t>(word(b, i, w) >> 8);
                }
        std::vector<std::int16_t> i_out(n), q_out(n);
        // The processor is never configured and the geometry is 0 x 0, so compute_iq must work
        // from its arguments alone, including the pixel count n.
        single_frequency_processor p;
        EXPECT_TRUE(p.compute_iq(geometry(0, 0), raw.data(), i_out.data(), q_out.data(), n, c.s, c.index));
        for (std::uint64_t i = 0; i < n; ++i) {
            auto tap = [&](int k) {
                return static_cast<int>(word(c.index[k], i, 0)) - static_cast<int>(word(c.index[k], i, 1));
            };
            // The first output is tap 0 minus tap 2, the second tap 1 minus tap 3, each tap being
            // A - B. With index {2, 0, 1, 3}, pixel 0 has taps 201, 7, 104 and 298, which gives 97
            // and -291.
            EXPECT_EQ(i_out[i], tap(0) - tap(2)) << "s " << c.s << " pixel " << i;
            EXPECT_EQ(q_out[i], tap(1) - tap(3)) << "s " << c.s << " pixel " << i;
        }
    }
}

// ---- The plane passes equal their scalar rules at every value and awkward length ----

std::vector<std::int16_t> every_value(std::uint64_t extra)
{
    // The multiplier 40503 is odd, so the first 65536 entries take each 16-bit value exactly once
    // in scrambled order. The extra entries repeat the sequence from its start and supply a tail.
    std::vector<std::int16_t> v(65536 + extra);
    for (std::uint64_t k = 0; k < v.size(); ++k)
        v[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(k * 40503u + 7));
    return v;
}

// The short lengths lie below, at and just above 8 and around 16, where full groups of lanes give
// way to leftovers. 65541 is 65536 + 5: every phase value and then a tail.
const std::uint64_t kLengths[] = {0, 1, 7, 8, 9, 15, 17, 65541};
// Every lane path that this build and processor can run, widest first.
std::vector<lane_path> available_paths()
{
    std::vector<lane_path> paths;
    for (lane_path path : {lane_path::avx2, lane_path::baseline, lane_path::scalar})
        if (zuvo::depth::lane_path_available(path))
            paths.push_back(path);
    return paths;
}

TEST(ProcessorPasses, InputConversionMatchesTheRule)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> inputs;
    for (std::uint32_t u = 0; u < 65536; ++u)
        inputs.push_back(input_for(static_cast<std::uint16_t>(u)));
    for (float f : {0.0f, -0.0f, kTwoPi, -kTwoPi, -1e-8f, 1e10f, -1e10f, 3e9f, -3e9f, inf, -inf, std::nanf("")})
        inputs.push_back(f);
    for (float f : conversion_edges())
        inputs.push_back(f);
    for (lane_path width : available_paths())
        for (std::uint64_t n : kLengths) {
            // The longest length stands for the whole input list, 65536 + 12 + 6 = 65554 entries,
            // so that the special values and the edges at its end are converted too.
            const std::uint64_t len = std::min<std::uint64_t>(n == 65541 ? inputs.size() : n, inputs.size());
            std::vector<std::int16_t> out(len + 1, 77);
            zuvo::depth::lanes_on(width).convert_input(inputs.data(), out.data(), len);
            for (std::uint64_t i = 0; i < len; ++i) {
                // Each output is checked twice, against the scalar rule of the library and against
                // the independent reference above, so an error shared by the lanes and the scalar
                // rule would still show.
                ASSERT_EQ(out[i], rules::input_phase(inputs[i])) << i;
                ASSERT_EQ(out[i], reference_input(inputs[i])) << i;
            }
            EXPECT_EQ(out[len], 77); // nothing past the end
        }
    // This is the check on input_for itself, whose result the other tests use without testing it.
    for (std::uint32_t u = 0; u < 65536; ++u)
        ASSERT_EQ(static_cast<std::uint16_t>(reference_input(inputs[u])), u);
}

TEST(ProcessorPasses, TableAndOffsetMatchTheKernels)
{
    const std::vector<std::int16_t> values = every_value(5);
    std::vector<std::int16_t> table(65536);
    for (std::size_t k = 0; k < table.size(); ++k)
        table[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(k * 2246822519u >> 9));
    for (std::uint64_t n : kLengths) {
        std::vector<std::int16_t> looked_up(values.begin(), values.begin() + n);
        std::vector<std::int16_t> kernel(n);
        // The rule works in place and the kernel from one buffer to another, so equality also
        // shows that no entry is looked up twice.
        rules::cyclic_in_place(looked_up.data(), table.data(), n);
        cyclic_error_correction(values.data(), kernel.data(), table.data(), n);
        ASSERT_EQ(looked_up, kernel) << "n " << n;
    }
    // The extremes exercise the reduction to 15 bits: for non-negative phases, -32768 changes
    // nothing and 32767 acts like -1, so 0 becomes 32767 and 100 becomes 99.
    for (std::int16_t offset :
         {std::int16_t{-52}, std::int16_t{0}, std::int16_t{100}, std::int16_t{-32768}, std::int16_t{32767}}) {
        for (std::uint64_t n : kLengths) {
            std::vector<std::int16_t> kernel(n);
            add_phase_offset(values.data(), kernel.data(), offset, n);
            for (lane_path width : available_paths()) {
                std::vector<std::int16_t> shifted(values.begin(), values.begin() + n);
                zuvo::depth::lanes_on(width).offset_in_place(shifted.data(), offset, n);
                ASSERT_EQ(shifted, kernel) << "offset " << offset << " n " << n << " lanes " << static_cast<int>(width);
            }
        }
    }
}

// The fused last three stages against the gradient and vertex kernels and the radial and
// millimetre rules written out here, over every phase value and with rays that saturate.
TEST(ProcessorPasses, GradientRadialAndVerticesMatchTheKernels)
{
    const std::vector<std::int16_t> values = every_value(5);
    std::vector<std::int16_t> map(values.size());
    for (std::size_t k = 0; k < map.size(); ++k)
        map[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(k * 2654435761u >> 7));
    // Rays of 1e30 drive the conversion to millimetres into saturation, the NaN must come out as 0
    // there, and the signed zeros matter because the vertices are compared by their bits.
    const float specials[] = {1e30f, -1e30f, std::nanf(""), 0.0f, -0.0f, 1e-5f};
    auto ray = [&](std::uint64_t i) {
        // Each 97th ray takes a special value in turn; the others run from -0.2 to 0.2 in steps of
        // 0.0002, so ordinary products stay well inside 32 bits.
        return i % 97 == 0 ? specials[(i / 97) % 6] : 0.0002f * static_cast<float>(static_cast<int>(i % 2001) - 1000);
    };
    const float ranges[] = {7.5f, -3.0f, 1e30f, std::nanf("")};
    for (const bool with_map : {true, false})
        for (float range : ranges)
            for (lane_path width : available_paths())
                for (std::uint64_t n : kLengths) {
                    SCOPED_TRACE(::testing::Message() << "map " << with_map << " range " << range << " n " << n
                                                      << " lanes " << static_cast<int>(width));
                    std::vector<float> rays(3 * n);
                    for (std::uint64_t i = 0; i < 3 * n; ++i)
                        rays[i] = ray(i);
                    // The values are copied first so that without a map the expected phases simply
                    // equal the inputs.
                    std::vector<std::int16_t> expected_phase(values.begin(), values.begin() + n);
                    if (with_map)
                        gradient_distortion_correction(values.data(), map.data(), expected_phase.data(), n);
                    // Pixels start with distinct values, so a skipped one must keep its own and
                    // not merely some old value. The entry past the end must survive as well.
                    std::vector<std::int16_t> expected_radial(n + 1);
                    for (std::uint64_t i = 0; i <= n; ++i)
                        expected_radial[i] = static_cast<std::int16_t>(1000 + i);
                    // The starting plane is copied before the loop below turns expected_radial
                    // into the result; taken later, it would already contain the answers.
                    std::vector<std::int16_t> radial = expected_radial;
                    const float scale = (range * 1000.0f) * 0.000030517578125f;
                    for (std::uint64_t i = 0; i < n; ++i)
                        if (expected_phase[i] >= -32765)
                            expected_radial[i] = trunc16(scale * static_cast<float>(expected_phase[i]) + 0.5f);
                    std::vector<float> expected_vertices(3 * n);
                    phase_to_planar_vertices_float(expected_phase.data(), rays.data(), expected_vertices.data(), n);
                    std::vector<std::int16_t> expected_mm(3 * n);
                    for (std::uint64_t i = 0; i < 3 * n; ++i) {
                        const float f = expected_vertices[i];
                        expected_vertices[i] = i < 2 * n || f >= 0.0f ? f * 1000.0f : 32000.0f - f;
                        expected_mm[i] = trunc16(expected_vertices[i] + 0.5f);
                    }

                    std::vector<std::int16_t> phase(values.begin(), values.begin() + n);
                    std::vector<float> vertices(3 * n);
                    std::vector<std::int16_t> mm(3 * n);
                    // A null map pointer means the gradient stage is skipped, and the phases go
                    // straight on to the radial and vertex steps.
                    zuvo::depth::lanes_on(width).gradient_radial_vertices(phase.data(), with_map ? map.data() : nullptr,
                                                                          radial.data(), range, rays.data(),
                                                                          vertices.data(), mm.data(), n);
                    ASSERT_EQ(phase, expected_phase);
                    ASSERT_EQ(radial, expected_radial); // also the value past the end
                    // For n = 0 the vectors may have null data, which memcmp must not be given.
                    ASSERT_TRUE(n == 0 ||
                                std::memcmp(vertices.data(), expected_vertices.data(), 3 * n * sizeof(float)) == 0);
                    ASSERT_EQ(mm, expected_mm);
                }
}

// ---- Whole frames on every lane path against a reference written from the stage rules ----

// Saturating truncation toward zero to 32 bits, in double (exact for every float).
std::int64_t trunc32(float t)
{
    if (std::isnan(t))
        return 0;
    const double d = std::trunc(static_cast<double>(t));
    // The saturated value is returned in 64 bits, so adding a phase to it later cannot overflow.
    return static_cast<std::int64_t>(std::clamp(d, -2147483648.0, 2147483647.0));
}

// radial is both input and output: the caller sizes it before the first frame and passes the same
// object again, since skipped pixels keep the earlier value. The other vectors are rebuilt in each
// call.
struct ReferenceFrame {
    std::vector<std::int16_t> phase, radial, vertices_mm;
    std::vector<float> vertices;
};

// One frame, stage by stage, one pixel at a time; radial carries the plane from the call before.
void reference_frame(const single_frequency_processor &tables, const configuration_data &g, const calibration_data &cal,
                     const std::vector<float> &inputs, float temperature, ReferenceFrame &out)
{
    const std::size_t n = inputs.size();
    out.phase.resize(n);
    out.vertices.assign(3 * n, 0.0f);
    out.vertices_mm.assign(3 * n, 0);
    std::int64_t o = 0;
    // Fewer than two values mean no offset. A saturated offset still acts through its low 15 bits:
    // 2147483647 has them all set and shifts phases by -1, while -2147483648 has none and changes
    // nothing. A NaN temperature gives 0.
    if (cal.temperature_model.size() >= 2)
        o = trunc32(cal.temperature_model[1] * (cal.temperature_model[0] - temperature) * 5215.189f);
    const float scale = (g.unambiguous_range * 1000.0f) * 0.000030517578125f;
    for (std::size_t i = 0; i < n; ++i) {
        std::int64_t v = reference_input(inputs[i]);
        // Adding 32768 maps the phases -32768 to 32767 onto table indices 0 to 65535. The tables
        // are the processor's own; other tests compare them with the free builders.
        if (!cal.cyclic_coefficients.empty())
            v = tables.cyclic_lut[static_cast<std::size_t>(v + 32768)];
        // Negative phases, reserved codes among them, do not take the temperature offset. The mask
        // wraps the sum within one turn.
        if (v >= 0)
            v = (v + o) & 0x7FFF;
        // The limit differs from the one above: here negative phases down to -32761 are corrected,
        // and only the seven lowest are left alone. With a map value of 0, a phase of -1 becomes
        // 32767.
        if (!cal.gradient_coefficients.empty() && v >= -32761)
            v = (v + tables.gradient_map[i]) & 0x7FFF;
        out.phase[i] = static_cast<std::int16_t>(v);
        if (v >= -32765)
            out.radial[i] = trunc16(scale * static_cast<float>(v) + 0.5f);
        // This z is kept only for -32767, -32766 and -32765, where it is -1, -2 and -3 and later
        // turns into 32001, 32002 and 32003. Other phases, including -32768 and -32764, are
        // multiplied by their rays below.
        float x = 0.0f, y = 0.0f, z = static_cast<float>(-32768 - v);
        if (v < -32767 || v > -32765) {
            x = tables.ray_factors[i] * static_cast<float>(v);
            y = tables.ray_factors[n + i] * static_cast<float>(v);
            z = tables.ray_factors[2 * n + i] * static_cast<float>(v);
        }
        x = x * 1000.0f;
        y = y * 1000.0f;
        // Negative zero counts as not below zero and keeps its sign through the scaling. A NaN
        // fails the comparison and takes the second branch, where it stays a NaN.
        z = z >= 0.0f ? z * 1000.0f : 32000.0f - z;
        const float xyz[3] = {x, y, z};
        for (int k = 0; k < 3; ++k) {
            // Coordinates are stored as three separate planes, x then y then z, each n entries
            // long.
            out.vertices[k * n + i] = xyz[k];
            out.vertices_mm[k * n + i] = trunc16(xyz[k] + 0.5f);
        }
    }
}

// The inputs of every reserved value and of the ends of the phase range, inputs that are not
// numbers, infinite or far out of range, and random radians.
std::vector<float> mixed_frame(std::size_t n, std::uint32_t seed)
{
    const float inf = std::numeric_limits<float>::infinity();
    // -1e-40 is subnormal but still below zero, so it gains a turn and converts to -32768. Lanes
    // that treated subnormals as zero would give 0.
    std::vector<float> specials = {0.0f,  -0.0f, kTwoPi, -kTwoPi, -1e-8f, -1e-40f, 7.0f,
                                   -7.0f, 1e10f, -1e10f, 3e9f,    inf,    -inf,    std::nanf("")};
    for (int v : {-32768, -32767, -32766, -32765, -32764, -32763, -32762, -32761, -1, 0, 16384, 32767})
        specials.push_back(input_for(static_cast<std::uint16_t>(v)));
    for (float f : conversion_edges())
        specials.push_back(f);
    // Even pixels take the special values in turn (all of them once n passes twice their count),
    // odd pixels random radians.
    const std::size_t start = seed % specials.size();
    std::vector<float> inputs(n);
    // The starting special depends on the seed, so even frames of one or two pixels meet different
    // values. There are 32 specials, so 64 pixels are enough to take each of them once.
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        inputs[i] = i % 2 == 0 ? specials[(start + i / 2) % specials.size()]
                               : (static_cast<float>(seed >> 8) / 16777216.0f) * 14.0f - 7.0f;
    }
    return inputs;
}

TEST_F(ProcessorFrame, EveryLanePathEqualsTheReferenceBitForBit)
{
    SCOPED_TRACE(zuvo::depth::lane_path_available(lane_path::avx2) ? "wider lanes present" : "baseline lanes only");
    // These give 1, 7, 15, 17, 24, 81, 165, 64 and 0 pixels: lengths short of a group of 8, exact
    // multiples, multiples with leftovers, and an empty frame.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {7, 1},  {3, 5},  {17, 1}, {8, 3},
                                                           {9, 9}, {33, 5}, {16, 4}, {0, 3}};
    struct Calibration {
        const char *name;
        calibration_data data;
        float range;
        float temperatures[2]; // of the two frames
    };
    calibration_data none;
    calibration_data full = full_calibration();
    calibration_data extreme = full_calibration();
    // A slope of 3 rad per degree combined with the temperatures -1e30 and infinity below
    // saturates the offset at either end of the 32-bit range.
    extreme.temperature_model = {40.0f, 3.0f};
    const float inf = std::numeric_limits<float>::infinity();
    const Calibration calibrations[] = {
        {"every stage", full, 7.5f, {47.5f, 31.0f}},
        {"no stage", none, 4.8f, {20.0f, 20.0f}},
        {"saturating range and offset", extreme, 1e8f, {-1e30f, inf}},
        {"negative range", full, -3.0f, {40.0f, std::nanf("")}},
        {"range not a number", full, std::nanf(""), {55.0f, 25.0f}},
    };
    const std::vector<lane_path> paths = available_paths();
    for (const Calibration &c : calibrations)
        for (const auto &[width, height] : sizes) {
            const configuration_data g = geometry(width, height, c.range);
            const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
            // One configured processor serves all the lane paths of a case, so they share the same
            // tables and a difference can only arise in the frame stages.
            single_frequency_processor p;
            ASSERT_TRUE(p.configure(g, c.data, kLens, nullptr));
            for (lane_path path : paths) {
                SCOPED_TRACE(::testing::Message()
                             << c.name << ", " << width << " x " << height << ", lanes " << static_cast<int>(path));
                // Each path starts from the radial plane that configure left: all zero.
                std::fill(p.radial_plane, p.radial_plane + n, std::int16_t{0});
                ReferenceFrame expected;
                expected.radial.assign(n, 0);
                // The second frame matters for the radial plane: pixels with a skipped code must
                // show the distance from the first frame, not zero.
                for (int frame = 0; frame < 2; ++frame) {
                    const std::vector<float> inputs = mixed_frame(n, 977u * static_cast<std::uint32_t>(n + frame));
                    std::vector<float> padded(inputs);
                    padded.push_back(0.0f); // a readable image even when n is 0
                    const auto image = image_of(padded);
                    reference_frame(p, g, c.data, inputs, c.temperatures[frame], expected);
                    core_error_details_t error{-9, nullptr};
                    const meta::noxa_meta_data meta = at_temperature(c.temperatures[frame]);
                    // The widest available path is reached through the public process, the others
                    // by handing their lanes to process_frame, so the normal entry point is held
                    // to the same reference.
                    if (path == zuvo::depth::best_lane_path())
                        ASSERT_TRUE(p.process(g, c.data, image.data(), meta, &error));
                    else
                        ASSERT_TRUE(zuvo::depth::process_frame(p, g, c.data, image.data(), meta, &error,
                                                               zuvo::depth::lanes_on(path)));
                    ASSERT_EQ(error.code, 0);
                    ASSERT_EQ(std::vector<std::int16_t>(p.phase_plane, p.phase_plane + n), expected.phase);
                    ASSERT_EQ(std::vector<std::int16_t>(p.radial_plane, p.radial_plane + n), expected.radial);
                    ASSERT_EQ(p.vertices_mm, expected.vertices_mm);
                    // Three floats per pixel make 12 bytes. Comparing them as bytes lets NaN
                    // vertices, which the NaN range does not cause but the special inputs and rays
                    // could, match by their bits.
                    ASSERT_EQ(bytes_of(p.vertices.data(), 12 * n), bytes_of(expected.vertices.data(), 12 * n));
                }
            }
        }
}

} // namespace
