// The argument cases that every package function refuses.
#include "package_input_cases.h"

namespace zuvo::test {

// Builds the table of refused arguments once, on the first call, and hands out the same vector
// afterwards, so references into it stay valid for the whole run.
const std::vector<PackageInputCase> &packageInputCases()
{
    // The upper bound in the text is boardDistanceNum, except without a handle, where it is 0.
    static const std::vector<PackageInputCase> cases = {
        {"null buffer", true, false, true, 1, 1, "[1] no in range of uiDistanceNum(0,1]"},
        {"null records", true, true, false, 1, 1, "[1] no in range of uiDistanceNum(0,1]"},
        {"no distances", true, true, true, 0, 1, "[0] no in range of uiDistanceNum(0,1]"},
        {"more than the settings", true, true, true, 2, 1, "[2] no in range of uiDistanceNum(0,1]"},
        {"one above two distances", true, true, true, 3, 2, "[3] no in range of uiDistanceNum(0,2]"},
        {"null handle", false, true, true, 1, 1, "[1] no in range of uiDistanceNum(0,0]"},
    };
    return cases;
}

} // namespace zuvo::test
