// Which code paths this build has and this processor runs, and the choice among them, made once.
#include "depth/lane_dispatch.h"

#include "simd/vectors.h"

namespace zuvo::depth {

bool lane_path_available(lane_path path)
{
    switch (path) {
    case lane_path::scalar:
        return true;
    case lane_path::baseline:
        return ZUVO_LANES != 0;
    case lane_path::avx2:
#if defined(ZUVO_AVX2_UNIT)
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

lane_path best_lane_path()
{
    // Decided on first use, thread-safely, and constant after that.
    static const lane_path best = lane_path_available(lane_path::avx2)       ? lane_path::avx2
                                  : lane_path_available(lane_path::baseline) ? lane_path::baseline
                                                                             : lane_path::scalar;
    return best;
}

const lane_ops &lanes_on(lane_path path)
{
    switch (path) {
    case lane_path::scalar:
        break;
    case lane_path::baseline:
#if ZUVO_LANES
        return lane_ops_baseline();
#else
        break;
#endif
    case lane_path::avx2:
#if defined(ZUVO_AVX2_UNIT)
        return lane_ops_avx2();
#else
        break;
#endif
    }
    return lane_ops_scalar();
}

const lane_ops &lanes()
{
    static const lane_ops &best = lanes_on(best_lane_path());
    return best;
}

} // namespace zuvo::depth
