// Temporary directories and files that a test writes itself and removes afterwards.
#ifndef ZUVO_TEST_TEMP_DIR_H
#define ZUVO_TEST_TEMP_DIR_H

#include <string>
#include <vector>

namespace zuvo::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

    // Writes the bytes to name inside the directory and returns its full path.
    std::string write(const std::string &name, const std::string &content) const;

private:
    std::string path_;
};

// Makes path the working directory until destruction, then returns to the previous one.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string &path);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;

private:
    std::string previous_;
};

std::string readFile(const std::string &path);
bool fileExists(const std::string &path);

// Bundled sample files under tests/data.
std::string dataPath(const std::string &name);

// The directory the test build writes the calibration debug copies to (created on demand).
std::string dumpDir();

} // namespace zuvo::test

#endif // ZUVO_TEST_TEMP_DIR_H
