// Names of the per-pixel loops' code paths for parameterised tests.
#include "lane_path_cases.h"

namespace zuvo::test {

std::string lane_path_name(const ::testing::TestParamInfo<zuvo::depth::lane_path> &info)
{
    switch (info.param) {
    case zuvo::depth::lane_path::scalar:
        return "scalar";
    case zuvo::depth::lane_path::baseline:
        return "baseline";
    case zuvo::depth::lane_path::avx2:
        return "avx2";
    }
    return "unknown";
}

} // namespace zuvo::test

void zuvo::depth::PrintTo(lane_path path, std::ostream *os)
{
    *os << zuvo::test::lane_path_name({path, 0});
}
