// The entries on 256-bit lanes, for x86-64 processors that have AVX2, then the baseline lanes.
// Built with AVX2 and without FMA, so that no product is fused into a sum.
#if defined(ZUVO_AVX2_UNIT)
#include "depth/lane_entries.h"

#if !defined(__AVX2__) || defined(__FMA__) || !ZUVO_LANES
#error "this unit is built with -mavx2 -mno-fma, with lanes"
#endif

namespace zuvo::depth {

namespace {
constexpr lane_ops kAvx2 = lane_ops_of<simd::lanes256, simd::lanes128>();
} // namespace

const lane_ops &lane_ops_avx2()
{
    return kAvx2;
}

} // namespace zuvo::depth
#endif
