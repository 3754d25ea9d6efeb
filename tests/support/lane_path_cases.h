// Test parameters for the per-pixel loops' code paths: each forced in turn, skipped where absent.
#ifndef ZUVO_TEST_LANE_PATH_CASES_H
#define ZUVO_TEST_LANE_PATH_CASES_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "depth/lane_dispatch.h"

namespace zuvo::depth {
void PrintTo(lane_path path, std::ostream *os);
}

namespace zuvo::test {

// Every path, the scalar rule's included.
inline auto every_lane_path()
{
    using zuvo::depth::lane_path;
    return ::testing::Values(lane_path::scalar, lane_path::baseline, lane_path::avx2);
}

std::string lane_path_name(const ::testing::TestParamInfo<zuvo::depth::lane_path> &info);

// A fixture whose test body runs only where the build and the processor have its path.
class LanePathTest : public ::testing::TestWithParam<zuvo::depth::lane_path> {
protected:
    void SetUp() override
    {
        if (!zuvo::depth::lane_path_available(GetParam()))
            GTEST_SKIP() << lane_path_name({GetParam(), 0}) << " lanes: not in this build or not on this processor";
    }
};

} // namespace zuvo::test

#endif // ZUVO_TEST_LANE_PATH_CASES_H
