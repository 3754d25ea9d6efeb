// Debug dumps: a byte buffer written whole to a file; callers never fail on the result.
#include "zuvo_dump.h"

#include <cstdio>

int saveBuffToFile(const char *path, const unsigned char *data, unsigned int len)
{
    if (path == nullptr || data == nullptr || len == 0)
        return -1;
    FILE *file = std::fopen(path, "wb");
    if (file == nullptr)
        return -1;
    const size_t written = std::fwrite(data, 1, len, file);
    std::fclose(file);
    return written == len ? 0 : -1;
}
