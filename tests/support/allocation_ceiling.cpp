// The address-space ceiling: set above what the process maps now, read back, then probed.
#include "allocation_ceiling.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace zuvo::test {

AllocationCeiling::AllocationCeiling([[maybe_unused]] std::size_t headroom)
{
#if defined(__SANITIZE_ADDRESS__)
    holds_ = true;
#else
    getrlimit(RLIMIT_AS, &saved_);
    unsigned long pages = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages;
    rlimit ceiling = saved_;
    ceiling.rlim_cur = pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + headroom;
    active_ = setrlimit(RLIMIT_AS, &ceiling) == 0;
    rlimit now{};
    holds_ = active_ && getrlimit(RLIMIT_AS, &now) == 0 && now.rlim_cur == ceiling.rlim_cur;
    if (holds_) {
        void *volatile probe = std::malloc(headroom + (std::size_t{256} << 20));
        if (probe != nullptr) {
            std::free(probe);
            holds_ = false;
        }
    }
#endif
}

AllocationCeiling::~AllocationCeiling()
{
    if (active_)
        setrlimit(RLIMIT_AS, &saved_);
}

} // namespace zuvo::test
