// An address-space ceiling under which large requests fail as on a full heap.
#ifndef ZUVO_TEST_ALLOCATION_CEILING_H
#define ZUVO_TEST_ALLOCATION_CEILING_H

#include <sys/resource.h>

#include <cstddef>

namespace zuvo::test {

// Lets requests beyond headroom bytes fail for the scope: an address-space ceiling in plain
// builds; in sanitized ones the sanitizer's allocation limit, which the test executable sets
// (malloc then returns null, while a failed operator new still ends the process). Emulators
// such as qemu-user accept the ceiling and ignore it, so it is read back and tried with a
// request that it must refuse.
class AllocationCeiling {
public:
    static constexpr const char *kIgnored =
        "the address-space ceiling does not hold here (as under qemu-user): allocation cannot be made to fail";

    explicit AllocationCeiling(std::size_t headroom = std::size_t{64} << 20);
    ~AllocationCeiling();
    AllocationCeiling(const AllocationCeiling &) = delete;
    AllocationCeiling &operator=(const AllocationCeiling &) = delete;

    bool holds() const { return holds_; }

private:
    rlimit saved_{};
    bool active_ = false;
    bool holds_ = false;
};

} // namespace zuvo::test

#endif // ZUVO_TEST_ALLOCATION_CEILING_H
