// Temporary files for tests.
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zuvo::test {

// Gives a test its own directory under /tmp for as long as a TempDir lives, and a working
// directory that is switched for one scope. Constructors throw when setup fails, while destructors
// drop filesystem errors into an error_code.
TempDir::TempDir()
{
    char templ[] = "/tmp/zuvo_test_XXXXXX";
    // mkdtemp overwrites the X's in place, so templ must be a writable array and is copied to
    // path_ only afterwards.
    if (mkdtemp(templ) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string &name, const std::string &content) const
{
    const std::string full = file(name);
    std::ofstream out(full, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return full;
}

// previous_ is saved before the switch; nested instances must end in reverse order to get back to
// the first directory.
WorkingDirectory::WorkingDirectory(const std::string &path) : previous_(std::filesystem::current_path().string())
{
    std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory()
{
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    // A file that cannot be opened gives an empty string, just like an empty file.
    content << in.rdbuf();
    return content.str();
}

bool fileExists(const std::string &path)
{
    return std::filesystem::exists(path);
}

std::string dataPath(const std::string &name)
{
    return std::string(ZUVO_TEST_DATA_DIR) + "/" + name;
}

std::string dumpDir()
{
    std::error_code ec;
    // An existing directory is no error, so repeated calls are fine.
    std::filesystem::create_directories(ZUVO_TEST_DUMP_DIR, ec);
    return ZUVO_TEST_DUMP_DIR;
}

} // namespace zuvo::test
