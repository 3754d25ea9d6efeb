// The argument cases that every package function refuses, with the range its message shows.
#ifndef ZUVO_TEST_PACKAGE_INPUT_CASES_H
#define ZUVO_TEST_PACKAGE_INPUT_CASES_H

#include <vector>

namespace zuvo::test {

struct PackageInputCase {
    const char *name;
    bool withHandle, withBuffer, withRecords;
    unsigned char total;  // iTotalDistance
    int boardDistanceNum; // of the handle's settings, for a handle of two records
    const char *range;    // "[total] no in range of uiDistanceNum(0,n]"
};

const std::vector<PackageInputCase> &packageInputCases();

} // namespace zuvo::test

#endif // ZUVO_TEST_PACKAGE_INPUT_CASES_H
