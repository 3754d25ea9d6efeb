// Advisory lock on the debug-dump folder, shared by every test process of the build tree.
#include "dump_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "temp_dir.h"

namespace zuvo::test {

DumpDirLock::DumpDirLock()
{
    const std::string path = dumpDir() + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw std::runtime_error("cannot open " + path);
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            throw std::runtime_error("cannot lock " + path);
        }
    }
}

DumpDirLock::~DumpDirLock()
{
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

} // namespace zuvo::test
