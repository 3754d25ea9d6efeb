// Which of the per-pixel loops' code paths this build has and this processor runs.
#include "lane_paths.h"

#include "simd/lanes.h"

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

} // namespace zuvo::depth
