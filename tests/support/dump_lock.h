// Serialises tests that write and read back the shared debug-dump folder; ctest runs them in parallel.
#ifndef ZUVO_TEST_DUMP_LOCK_H
#define ZUVO_TEST_DUMP_LOCK_H

namespace zuvo::test {

// Holds an exclusive lock on a file in dumpDir() from construction to destruction.
class DumpDirLock {
public:
    DumpDirLock();
    ~DumpDirLock();
    DumpDirLock(const DumpDirLock &) = delete;
    DumpDirLock &operator=(const DumpDirLock &) = delete;

private:
    int fd_ = -1;
};

} // namespace zuvo::test

#endif // ZUVO_TEST_DUMP_LOCK_H
