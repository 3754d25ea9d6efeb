// The debug dump helper: results and file contents.
#include <gtest/gtest.h>

#include "temp_dir.h"
#include "zuvo_dump.h"

using zuvo::test::readFile;
using zuvo::test::TempDir;

namespace {

// Zero bytes at both ends, a newline and values above 0x7F would expose a write that stops at a
// terminator or translates text.
const unsigned char kBytes[] = {0x00, 0x01, 0xFE, 0xFF, 'a', '\n', 0x00};

TEST(SaveBuffToFile, WritesEveryByte)
{
    TempDir dir;
    const std::string path = dir.file("out.bin");
    EXPECT_EQ(saveBuffToFile(path.c_str(), kBytes, sizeof kBytes), 0);
    // The string is built with an explicit length, because the first byte is zero and a plain C
    // string would compare as empty.
    EXPECT_EQ(readFile(path), std::string(reinterpret_cast<const char *>(kBytes), sizeof kBytes));
}

TEST(SaveBuffToFile, ReplacesExistingContentsWhole)
{
    TempDir dir;
    // The old content is 100 bytes and the new is 3, so a write that did not truncate would leave
    // 97 old bytes behind.
    const std::string path = dir.write("out.bin", std::string(100, 'z'));
    EXPECT_EQ(saveBuffToFile(path.c_str(), kBytes, 3), 0);
    EXPECT_EQ(readFile(path), std::string("\x00\x01\xFE", 3));
}

TEST(SaveBuffToFile, RefusesNullOrEmptyWithoutTouchingTheFile)
{
    TempDir dir;
    const std::string path = dir.write("keep.bin", "keep");
    // The refusal must come before the file is opened for writing, since opening with truncation
    // would already lose "keep".
    EXPECT_EQ(saveBuffToFile(path.c_str(), kBytes, 0), -1);
    EXPECT_EQ(saveBuffToFile(path.c_str(), nullptr, 4), -1);
    EXPECT_EQ(saveBuffToFile(nullptr, kBytes, 4), -1);
    EXPECT_EQ(readFile(path), "keep");
}

TEST(SaveBuffToFile, FailsWhenTheDirectoryIsMissing)
{
    TempDir dir;
    // The parent folders do not exist, and the helper is expected to fail rather than create them.
    const std::string path = dir.file("no/such/dir/out.bin");
    EXPECT_EQ(saveBuffToFile(path.c_str(), kBytes, sizeof kBytes), -1);
    EXPECT_FALSE(zuvo::test::fileExists(path));
}

TEST(SaveBuffToFile, ShortWriteFails)
{
    // /dev/full accepts the open and fails every write.
    if (!zuvo::test::fileExists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // These 65536 bytes can be accepted by the open but never stored, so success has to depend on
    // the write's outcome and not on the open alone.
    std::vector<unsigned char> big(1 << 16, 0xAB);
    EXPECT_EQ(saveBuffToFile("/dev/full", big.data(), static_cast<unsigned int>(big.size())), -1);
}

} // namespace
