// Fuzz target: arbitrary bytes as a camera-parameter OTP image, in memory (the parse, the
// checksum test and the block decoder with every block number) and as a file of any length
// through the exported parse-and-print entry.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "fuzz_support.h"
#include "zuvo_calib.h"
#include "zuvo_calib_ext.h"

namespace {

using zuvo::fuzz::require;

constexpr size_t kImageSize = 456;
constexpr int kRecords = 3;

struct State {
    // Exactly as many records as the decoded record has room for: a decode past them shows.
    std::unique_ptr<Zuvo_Calib_OutputParams[]> records{new Zuvo_Calib_OutputParams[kRecords]()};
    std::unique_ptr<Zuvo_Calib_OTPBuffer> decoded{new Zuvo_Calib_OTPBuffer()};
    std::string imagePath = zuvo::fuzz::scratchPath(".otp");
    std::string textPath = zuvo::fuzz::scratchPath(".txt");
};

State &state()
{
    static State *s = new State;
    return *s;
}

unsigned char checksum(const unsigned char *data, size_t length)
{
    unsigned long long sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += data[i];
    return static_cast<unsigned char>(sum % 255 + 1);
}

// The text file's lines: each decoded block starts one with a line feed.
long lineFeeds(const std::string &path)
{
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return -1;
    long count = 0;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        count += c == '\n';
    std::fclose(file);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zuvo::fuzz::silenceLogs();
    state();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    State &s = state();

    // The image as given, in an allocation of exactly its size.
    std::unique_ptr<char[]> exact(new char[size > 0 ? size : 1]);
    if (size > 0)
        std::memcpy(exact.get(), data, size);
    const int exactParse = Zuvo_Calib_ParseCameraParams(exact.get(), static_cast<int>(size), s.decoded.get());
    require(exactParse == ZUVO_CALIB_OK || exactParse == ZUVO_CALIB_ERR_FAIL);
    require(size == kImageSize || exactParse == ZUVO_CALIB_ERR_FAIL);
    require(size == kImageSize || DoCheckSum(exact.get(), static_cast<int>(size)) == ZUVO_CALIB_ERR_FAIL);

    // The first 456 bytes, zero-filled when the input is shorter.
    std::unique_ptr<char[]> image(new char[kImageSize]());
    std::memcpy(image.get(), data, size < kImageSize ? size : kImageSize);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(image.get());
    std::unique_ptr<char[]> original(new char[kImageSize]);
    std::memcpy(original.get(), image.get(), kImageSize);

    const int checked = DoCheckSum(image.get(), static_cast<int>(kImageSize));
    require(checked == ZUVO_CALIB_OK || checked == ZUVO_CALIB_ERR_FAIL);
    if (checked == ZUVO_CALIB_OK)
        require(bytes[455] == checksum(bytes, 455));
    const int parsed = Zuvo_Calib_ParseCameraParams(image.get(), static_cast<int>(kImageSize), s.decoded.get());
    require(parsed == checked);
    require(s.decoded->ucStatus == bytes[2]);
    if (parsed == ZUVO_CALIB_OK)
        require(s.decoded->ucCalibVersion == bytes[0] && s.decoded->ucDistanceNum == bytes[1] &&
                s.decoded->ucDistanceNum <= kRecords &&
                std::memcmp(&s.decoded->iOtpValue1, bytes + 87, 4) == 0 &&
                std::memcmp(&s.decoded->iOtpValue2, bytes + 91, 4) == 0);

    // Every block number the decoder distinguishes, and the one the input ends with.
    const unsigned char chartNums[] = {0, 1, 2, 3, 4, 100, 255, size > 0 ? data[size - 1] : uint8_t{0}};
    for (const unsigned char chartNum : chartNums) {
        const int result = ParseCameraParams(image.get(), s.records.get(), chartNum);
        require(result == ZUVO_CALIB_OK || result == ZUVO_CALIB_ERR_FAIL);
        if (result == ZUVO_CALIB_OK)
            require(chartNum == 100 || (chartNum >= 1 && chartNum <= bytes[1]));
        const int one = Zuvo_Calib_GetCameraParams(image.get(), s.records.get(), chartNum);
        require(one == ZUVO_CALIB_OK || one == ZUVO_CALIB_ERR_FAIL);
    }
    unsigned char version = 0;
    unsigned char count = 0;
    require(Zuvo_Calib_ParseOTPHeader(image.get(), &version, &count) == ZUVO_CALIB_OK && version == bytes[0] &&
            count == bytes[1]);
    // Nothing on the parsing side writes into the image.
    require(std::memcmp(original.get(), image.get(), kImageSize) == 0);

    // The file entry on a file of the input's length: it reads the first 456 bytes only.
    zuvo::fuzz::writeFile(s.imagePath, data, size);
    unlink(s.textPath.c_str());
    const int printed = Zuvo_Calib_ParseAndPrintCameraParams(nullptr, s.imagePath.c_str(), s.textPath.c_str());
    if (size >= kImageSize && parsed == ZUVO_CALIB_OK) {
        require(printed == ZUVO_CALIB_OK && lineFeeds(s.textPath) == bytes[1]);
    } else {
        require(printed == ZUVO_CALIB_ERR_FAIL && lineFeeds(s.textPath) == -1);
    }
    return 0;
}
