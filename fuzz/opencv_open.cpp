// Opens a file with OpenCV's storage reader alone, so that the fuzz run can tell the reader's own
// crashes and hangs from the library's.
#include <cstdio>

#include <opencv2/core.hpp>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    try {
        cv::FileStorage storage(argv[1], cv::FileStorage::READ);
        std::printf("opened: %d\n", storage.isOpened() ? 1 : 0);
    } catch (const cv::Exception &) {
        std::printf("refused with an exception\n");
    }
    return 0;
}
