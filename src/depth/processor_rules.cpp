// The processor's whole-plane passes: eight lanes of each scalar rule at a time (SSE2, AVX2 where
// the processor has it, or the compiler's generic vectors), then the scalar rule for the tail.
#include "depth/processor_rules.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace zuvo::depth::processor_rules {

namespace {

#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && !defined(ZUVO_SCALAR_ONLY)
// Little-endian is required because the shuffles below take the even 16-bit lanes for the low
// halves of 32-bit ones.
#define ZUVO_PROCESSOR_LANES 1

typedef float v4sf __attribute__((vector_size(16)));
typedef std::int32_t v4si __attribute__((vector_size(16)));
typedef std::int16_t v8hi __attribute__((vector_size(16)));
typedef std::uint16_t v8hu __attribute__((vector_size(16)));

// memcpy lets p have any alignment and element type; convert_input loads floats from plain bytes
// this way.
template <typename V, typename T> inline V load(const T *p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V, typename T> inline void store(T *p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

inline v4sf splat(float f)
{
    return v4sf{f, f, f, f};
}

inline v4si splat_i(std::int32_t i)
{
    return v4si{i, i, i, i};
}

inline v4sf select(v4si mask, v4sf yes, v4sf no)
{
    return reinterpret_cast<v4sf>((reinterpret_cast<v4si>(yes) & mask) | (reinterpret_cast<v4si>(no) & ~mask));
}

// The low 16 bits of saturate_to_i32 in every lane: values at or above 2^31 give -1 (the low
// half of INT32_MAX), those below -2^31 and not-a-number give 0.
inline v4si saturate_low16(v4sf t)
{
    // A comparison gives -1 in the lanes where it holds, so the OR at the end turns those lanes
    // into the wanted result. Not-a-number compares false and is left to the conversion below.
    const v4si high = t >= splat(2147483648.0f);
#if defined(__SSE2__)
    // cvttps2dq gives 0x80000000 for every lane out of range, whose low half is already right
    // except above the top.
    return reinterpret_cast<v4si>(_mm_cvttps_epi32(reinterpret_cast<__m128>(t))) | high;
#else
    // The language leaves the conversion of such lanes open, so they are zeroed first.
    const v4si fits = (t >= splat(-2147483648.0f)) & ~high;
    const v4sf safe = reinterpret_cast<v4sf>(reinterpret_cast<v4si>(t) & fits);
    return __builtin_convertvector(safe, v4si) | high;
#endif
}

// GCC and clang name the two-vector shuffle differently; the lane indices mean the same.
#if defined(__clang__)
#define ZUVO_SHUFFLE_V8HI(a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define ZUVO_SHUFFLE_V8HI(a, b, ...) __builtin_shuffle(a, b, v8hi{__VA_ARGS__})
#endif

// Wraps instead of saturating: 40000 is 0x9C40 and comes out as -25536, where a bare saturating
// pack would give 32767. The lanes of a come first, then those of b.
inline v8hi pack_low16(v4si a, v4si b)
{
#if defined(__SSE2__)
    // Each lane sign-extended from its low half, so that the saturating pack keeps it as it is.
    const __m128i la = _mm_srai_epi32(_mm_slli_epi32(reinterpret_cast<__m128i>(a), 16), 16);
    const __m128i lb = _mm_srai_epi32(_mm_slli_epi32(reinterpret_cast<__m128i>(b), 16), 16);
    return reinterpret_cast<v8hi>(_mm_packs_epi32(la, lb));
#else
    return ZUVO_SHUFFLE_V8HI(reinterpret_cast<v8hi>(a), reinterpret_cast<v8hi>(b), 0, 2, 4, 6, 8, 10, 12, 14);
#endif
}

// Sign-extended halves: each value lands in the top of a 32-bit lane, then shifts down.
inline v4si widen_low(v8hi v)
{
    // Each value fills both halves of its lane: -3 gives 0xFFFDFFFD, and the arithmetic shift by
    // 16 leaves 0xFFFFFFFD, again -3.
    return reinterpret_cast<v4si>(ZUVO_SHUFFLE_V8HI(v, v, 0, 0, 1, 1, 2, 2, 3, 3)) >> 16;
}

inline v4si widen_high(v8hi v)
{
    return reinterpret_cast<v4si>(ZUVO_SHUFFLE_V8HI(v, v, 4, 4, 5, 5, 6, 6, 7, 7)) >> 16;
}

inline v4si input_lanes(v4sf p)
{
    // Negative angles go up one turn, then a turn maps to 32768 steps with the fraction cut off:
    // -kTwoPi / 4 becomes three quarters of a turn and gives 24576. Not-a-number fails the test
    // and ends as 0.
    p = select(p < splat(0.0f), p + splat(kTwoPi), p);
    return saturate_low16((p / splat(kTwoPi)) * splat(32768.0f));
}

inline v4si radial_lanes(v4si v, float scale)
{
    // Half a step is added before the fraction is cut: scale 0.25 and phase 1003 give 250.75 + 0.5
    // = 251.25, hence 251.
    return saturate_low16(splat(scale) * __builtin_convertvector(v, v4sf) + splat(0.5f));
}

// Four vertices. The floats are already scaled by kMetresToMillimetres and unrounded; of the
// integers just the low halves count, and pack_low16 joins two such groups into eight values.
struct vertex_lanes {
    v4sf x, y, z;
    v4si x_mm, y_mm, z_mm;
};

inline vertex_lanes vertex_lanes_of(v4si v, const float *rx, const float *ry, const float *rz)
{
    // The codes -32767 to -32765 bypass the ray factors: x and y become 0 and z becomes -32768 -
    // v, so -32766 gives -2.
    const v4si code = (v >= splat_i(-32767)) & (v <= splat_i(-32765));
    const v4sf f = __builtin_convertvector(v, v4sf);
    const v4sf zero = splat(0.0f);
    // All-zero bits are 0.0f: a code lane is cleared rather than selected.
    v4sf x = reinterpret_cast<v4sf>(reinterpret_cast<v4si>(load<v4sf>(rx) * f) & ~code);
    v4sf y = reinterpret_cast<v4sf>(reinterpret_cast<v4si>(load<v4sf>(ry) * f) & ~code);
    v4sf z = select(code, __builtin_convertvector(splat_i(-32768) - v, v4sf), load<v4sf>(rz) * f);
    const v4sf k = splat(kMetresToMillimetres);
    x = x * k;
    y = y * k;
    // The sign of z picks the branch, not the code mask: a z of -2 turns into kCodeBase + 2
    // without being scaled, and a negative product that is no code goes the same way.
    z = select(z >= zero, z * k, splat(kCodeBase) - z);
    const v4sf half = splat(0.5f);
    return {x, y, z, saturate_low16(x + half), saturate_low16(y + half), saturate_low16(z + half)};
}

#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(ZUVO_SCALAR_ONLY)
#define ZUVO_PROCESSOR_AVX2 1
// Compiles single functions for AVX2 while the rest of the file keeps the build's own target. They
// may run just where the processor has AVX2, so convert_input and project enter them on
// lane_path::avx2 alone.
#define ZUVO_AVX2 __attribute__((target("avx2")))

ZUVO_AVX2 inline __m256 splat8(float f)
{
    return _mm256_set1_ps(f);
}

// As saturate_low16: cvttps2dq's 0x80000000 is right below the range and for not-a-number.
ZUVO_AVX2 inline __m256i saturate_low16_8(__m256 t)
{
    const __m256 high = _mm256_cmp_ps(t, splat8(2147483648.0f), _CMP_GE_OQ);
    return _mm256_or_si256(_mm256_cvttps_epi32(t), _mm256_castps_si256(high));
}

ZUVO_AVX2 inline __m128i pack_low16_8(__m256i v)
{
    const __m256i extended = _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
    // The pack works in each 128-bit half apart, giving lanes 0 to 3 twice and then 4 to 7 twice.
    // The permutation 0x08 takes quarters 0 and 2, which puts the eight results in order.
    const __m256i packed = _mm256_packs_epi32(extended, extended);
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(packed, 0x08));
}

ZUVO_AVX2 inline void store8(std::int16_t *p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
}

ZUVO_AVX2 inline __m128i load8(const std::int16_t *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// Returns the first pixel not done: of 21 pixels it converts 16 and returns 16, and the caller
// goes on from there.
ZUVO_AVX2 std::uint64_t convert_input_avx2(const unsigned char *input, std::int16_t *phase, std::uint64_t n)
{
    std::uint64_t i = 0;
    const __m256 two_pi = splat8(kTwoPi);
    for (; i + 8 <= n; i += 8) {
        __m256 p = _mm256_loadu_ps(reinterpret_cast<const float *>(input + 4 * i));
        p = _mm256_blendv_ps(p, _mm256_add_ps(p, two_pi), _mm256_cmp_ps(p, splat8(0.0f), _CMP_LT_OQ));
        const __m256 v = _mm256_mul_ps(_mm256_div_ps(p, two_pi), splat8(32768.0f));
        store8(phase + i, pack_low16_8(saturate_low16_8(v)));
    }
    return i;
}

// The corrected phase (gradient added when a map is given), its radial distance and its vertex.
template <bool kWithMap>
ZUVO_AVX2 std::uint64_t project_avx2(std::int16_t *phase, const std::int16_t *map, std::int16_t *radial, float scale,
                                     const float *rx, const float *ry, const float *rz, float *x, float *y, float *z,
                                     std::int16_t *x_mm, std::int16_t *y_mm, std::int16_t *z_mm, std::uint64_t n)
{
    std::uint64_t i = 0;
    const __m256 k = splat8(kMetresToMillimetres);
    const __m256 half = splat8(0.5f);
    for (; i + 8 <= n; i += 8) {
        __m128i v16 = load8(phase + i);
        if (kWithMap) {
            const __m128i keep = _mm_cmplt_epi16(v16, _mm_set1_epi16(kLowestGradient));
            // The 16-bit sum may wrap, and the mask still gives it modulo 32768: 32000 + 1000
            // wraps to -32536, whose low 15 bits are 232, the same as 33000 - 32768.
            const __m128i sum = _mm_and_si128(_mm_add_epi16(v16, load8(map + i)), _mm_set1_epi16(0x7FFF));
            v16 = _mm_or_si128(_mm_and_si128(keep, v16), _mm_andnot_si128(keep, sum));
            // The plane itself must end up corrected, as process_frame dumps it afterwards; the
            // distance and vertex below work from the same v16.
            store8(phase + i, v16);
        }
        const __m256i v = _mm256_cvtepi16_epi32(v16);
        const __m256 f = _mm256_cvtepi32_ps(v);

        const __m128i distance = pack_low16_8(saturate_low16_8(_mm256_add_ps(_mm256_mul_ps(splat8(scale), f), half)));
        // Tests the corrected phase. Where it lies below kLowestRadial, the old distance is loaded
        // and stored again, so radial must hold defined values on entry.
        const __m128i keep = _mm_cmplt_epi16(v16, _mm_set1_epi16(kLowestRadial));
        store8(radial + i, _mm_or_si128(_mm_and_si128(keep, load8(radial + i)), _mm_andnot_si128(keep, distance)));

        // AVX2 has no integer greater-or-equal, so the range -32767 to -32765 is written with its
        // outer neighbours.
        const __m256 code = _mm256_castsi256_ps(_mm256_and_si256(_mm256_cmpgt_epi32(v, _mm256_set1_epi32(-32768)),
                                                                 _mm256_cmpgt_epi32(_mm256_set1_epi32(-32764), v)));
        const __m256 xs = _mm256_mul_ps(_mm256_andnot_ps(code, _mm256_mul_ps(_mm256_loadu_ps(rx + i), f)), k);
        const __m256 ys = _mm256_mul_ps(_mm256_andnot_ps(code, _mm256_mul_ps(_mm256_loadu_ps(ry + i), f)), k);
        __m256 zs = _mm256_blendv_ps(_mm256_mul_ps(_mm256_loadu_ps(rz + i), f),
                                     _mm256_cvtepi32_ps(_mm256_sub_epi32(_mm256_set1_epi32(-32768), v)), code);
        zs = _mm256_blendv_ps(_mm256_sub_ps(splat8(kCodeBase), zs), _mm256_mul_ps(zs, k),
                              _mm256_cmp_ps(zs, splat8(0.0f), _CMP_GE_OQ));
        _mm256_storeu_ps(x + i, xs);
        _mm256_storeu_ps(y + i, ys);
        _mm256_storeu_ps(z + i, zs);
        store8(x_mm + i, pack_low16_8(saturate_low16_8(_mm256_add_ps(xs, half))));
        store8(y_mm + i, pack_low16_8(saturate_low16_8(_mm256_add_ps(ys, half))));
        store8(z_mm + i, pack_low16_8(saturate_low16_8(_mm256_add_ps(zs, half))));
    }
    return i;
}
#endif

} // namespace

// Reads n floats at any alignment. The passes share i: on the AVX2 path whole groups of eight go
// first, the plain lanes then find fewer than eight left, and the scalar rule takes the rest.
// input and phase must not overlap, since phase is written while later floats are still unread;
// process_frame copies the image first when they do.
void convert_input(const void *input, std::int16_t *phase, std::uint64_t n, lane_path path)
{
    (void)path; // unused where the target has no lanes
    const auto *bytes = static_cast<const unsigned char *>(input);
    std::uint64_t i = 0;
#ifdef ZUVO_PROCESSOR_AVX2
    if (path == lane_path::avx2)
        i = convert_input_avx2(bytes, phase, n);
#endif
#ifdef ZUVO_PROCESSOR_LANES
    for (; path != lane_path::scalar && i + 8 <= n; i += 8)
        store(phase + i,
              pack_low16(input_lanes(load<v4sf>(bytes + 4 * i)), input_lanes(load<v4sf>(bytes + 4 * i + 16))));
#endif
    for (; i < n; ++i) {
        float p;
        std::memcpy(&p, bytes + 4 * i, sizeof p);
        phase[i] = input_phase(p);
    }
}

void cyclic_in_place(std::int16_t *phase, const std::int16_t *table, std::uint64_t n)
{
    // Lets a signed phase index directly: -32768 reaches table[0], 0 reaches table[32768] and
    // 32767 reaches table[65535]. With 65536 entries in the table each 16-bit value has its own,
    // so no range test is needed.
    const std::int16_t *centred = table + 32768;
    std::uint64_t i = 0;
    // Eight values in and out at once leaves the loads to the table alone per pixel.
    for (; i + 8 <= n; i += 8) {
        std::int16_t v[8];
        std::memcpy(v, phase + i, sizeof v);
        for (int k = 0; k < 8; ++k)
            v[k] = centred[v[k]];
        std::memcpy(phase + i, v, sizeof v);
    }
    for (; i < n; ++i)
        phase[i] = centred[phase[i]];
}

void add_offset_in_place(std::int16_t *phase, std::int16_t offset, std::uint64_t n, lane_path path)
{
    (void)path; // unused where the target has no lanes
    std::uint64_t i = 0;
#ifdef ZUVO_PROCESSOR_LANES
    const std::uint16_t add = static_cast<std::uint16_t>(offset);
    for (; path != lane_path::scalar && i + 8 <= n; i += 8) {
        const v8hu v = load<v8hu>(phase + i);
        // The top bit becomes a full mask: 0xFFFF for a negative value, 0 for any other.
        const v8hu negative = -(v >> 15);
        // Values that are not negative wrap within a turn: 50 with offset -100 adds 65436, giving
        // 65486, whose low 15 bits are 32718, that is 32768 - 50.
        store(phase + i, (v & negative) | (((v + add) & 0x7FFF) & ~negative));
    }
#endif
    for (; i < n; ++i)
        phase[i] = offset_phase(phase[i], offset);
}

namespace {

// The flag settles at compile time whether map is read, so the loops carry no null test and map
// may be null when it is false. ray_factors, vertices and vertices_mm each hold 3 * n values, as
// whole planes of x, y and z.
template <bool kWithMap>
void project(std::int16_t *phase, const std::int16_t *map, std::int16_t *radial, float range, const float *ray_factors,
             float *vertices, std::int16_t *vertices_mm, std::uint64_t n, lane_path path)
{
    (void)path; // unused where the target has no lanes
    const float scale = radial_scale(range);
    const float *rx = ray_factors;
    const float *ry = ray_factors + n;
    const float *rz = ray_factors + 2 * n;
    float *x = vertices;
    float *y = vertices + n;
    float *z = vertices + 2 * n;
    std::int16_t *x_mm = vertices_mm;
    std::int16_t *y_mm = vertices_mm + n;
    std::int16_t *z_mm = vertices_mm + 2 * n;
    std::uint64_t i = 0;
#ifdef ZUVO_PROCESSOR_AVX2
    if (path == lane_path::avx2)
        i = project_avx2<kWithMap>(phase, map, radial, scale, rx, ry, rz, x, y, z, x_mm, y_mm, z_mm, n);
#endif
#ifdef ZUVO_PROCESSOR_LANES
    for (; path != lane_path::scalar && i + 8 <= n; i += 8) {
        v8hi v = load<v8hi>(phase + i);
        if (kWithMap) {
            const v8hi keep = v < kLowestGradient;
            const v8hi sum = reinterpret_cast<v8hi>((reinterpret_cast<v8hu>(v) + load<v8hu>(map + i)) & 0x7FFF);
            v = (v & keep) | (sum & ~keep);
            store(phase + i, v);
        }
        // Widened after the correction, so that distance and vertex belong to the phase just
        // stored.
        const v4si low = widen_low(v);
        const v4si high = widen_high(v);
        const v8hi keep = v < kLowestRadial;
        const v8hi distance = pack_low16(radial_lanes(low, scale), radial_lanes(high, scale));
        store(radial + i, (load<v8hi>(radial + i) & keep) | (distance & ~keep));

        const vertex_lanes a = vertex_lanes_of(low, rx + i, ry + i, rz + i);
        const vertex_lanes b = vertex_lanes_of(high, rx + i + 4, ry + i + 4, rz + i + 4);
        store(x + i, a.x);
        store(x + i + 4, b.x);
        store(y + i, a.y);
        store(y + i + 4, b.y);
        store(z + i, a.z);
        store(z + i + 4, b.z);
        store(x_mm + i, pack_low16(a.x_mm, b.x_mm));
        store(y_mm + i, pack_low16(a.y_mm, b.y_mm));
        store(z_mm + i, pack_low16(a.z_mm, b.z_mm));
    }
#endif
    for (; i < n; ++i) {
        const std::int16_t v = kWithMap ? gradient_phase(phase[i], map[i]) : phase[i];
        phase[i] = v;
        // The old distance is handed in because the lanes above keep it where the phase is below
        // kLowestRadial.
        radial[i] = radial_value(v, scale, radial[i]);
        const vertex_mm m = vertex_in_millimetres(v, rx[i], ry[i], rz[i]);
        x[i] = m.x;
        y[i] = m.y;
        z[i] = m.z;
        x_mm[i] = m.x_mm;
        y_mm[i] = m.y_mm;
        z_mm[i] = m.z_mm;
    }
}

} // namespace

void gradient_radial_vertices(std::int16_t *phase, const std::int16_t *map, std::int16_t *radial, float range,
                              const float *ray_factors, float *vertices, std::int16_t *vertices_mm, std::uint64_t n,
                              lane_path path)
{
    // One null test for the whole plane. Without a map the phase goes uncorrected, but distances
    // and vertices are still made.
    if (map != nullptr)
        project<true>(phase, map, radial, range, ray_factors, vertices, vertices_mm, n, path);
    else
        project<false>(phase, nullptr, radial, range, ray_factors, vertices, vertices_mm, n, path);
}

} // namespace zuvo::depth::processor_rules
