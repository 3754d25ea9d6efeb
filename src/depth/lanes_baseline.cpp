// The entries of the scalar rules and of the target's baseline lanes, built with the baseline's flags.
#include "depth/lane_entries.h"

namespace zuvo::depth {

namespace {
constexpr lane_ops kScalar = lane_ops_of<>();
#if ZUVO_LANES
constexpr lane_ops kBaseline = lane_ops_of<simd::lanes128>();
#endif
} // namespace

const lane_ops &lane_ops_scalar()
{
    return kScalar;
}

#if ZUVO_LANES
const lane_ops &lane_ops_baseline()
{
    return kBaseline;
}
#endif

} // namespace zuvo::depth
