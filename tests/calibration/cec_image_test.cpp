// CEC and pre-CEC images: byte layouts, the FPN reduction, the JPEG quality loop, messages and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "cec_image.h"
#include "handle_builder.h"
#include "image_reference.h"
#include "log_capture.h"
#include "package_input_cases.h"
#include "zuvo_calib_ext.h"

using zuvo::test::error;
using zuvo::test::info;
using zuvo::test::LogCapture;
using zuvo::test::LogRecord;
using zuvo::test::OwnedHandle;
using zuvo::test::referenceChecksum;

namespace {

using Bytes = std::vector<unsigned char>;

// The largest JPEG block tested in this size, 732 + 316,001 = 316,733 bytes, still leaves 707
// bytes of the handle's fill behind it, so the byte after the JPEG can be checked.
constexpr size_t kCecBufSize = 317440; // OTP_CEC_Buffer_Size of the bundled settings
constexpr size_t kPrececBufSize = 309248;
constexpr unsigned char kHandleFill = 0xA5;
constexpr const char kPack[] = "Zuvo_CEC_PackCameraParams";
constexpr const char kPackage[] = "Zuvo_CEC_PackageCameraParams";
constexpr const char kPrePack[] = "Zuvo_PRECEC_PackCameraParams";
constexpr const char kPrePackage[] = "Zuvo_PRECEC_PackageCameraParams";

// 13 is odd, so the pattern runs through all 256 byte values before it repeats. Neighbouring bytes
// differ, and a copy shifted by a few bytes is noticed, which a constant fill would hide. Index 20
// gives 267, stored as 11.
unsigned char callerPattern(size_t i)
{
    return static_cast<unsigned char>(i * 13 + 7);
}

// --- Reference layout, written out from the byte tables. ---

void putLe32(Bytes &b, size_t at, uint32_t value)
{
    // Low byte first whatever the host's order: 640 is 0x280 and becomes 80 02 00 00. The vector
    // must already reach at + 4, as nothing here grows it.
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<unsigned char>(value >> (8 * k));
}

uint32_t floatBits(float value)
{
    uint32_t bits;
    // The copy reads the float's bit pattern without breaking the aliasing rules; 1.0f gives
    // 0x3F800000.
    std::memcpy(&bits, &value, 4);
    return bits;
}

uint32_t getLe32(const unsigned char *b)
{
    // Only the top byte needs the cast: a byte promotes to int, and 0x80 or more shifted by 24
    // would not fit a signed int. The lower three stay below 2^24.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// Bytes 0..707 of the CEC image of record r.
Bytes expectedHead(const Zuvo_Calib_OutputParams &r, uint32_t width, uint32_t height)
{
    // Starting from zero matters: bytes 2 and 3, and the gap from 678 (12 + 6 * 111) to 698, are
    // never assigned below, yet they belong to the image and to the header checksum.
    Bytes b(708, 0);
    b[0] = r.ucCalibVersion;
    b[1] = 6;
    putLe32(b, 4, width);
    putLe32(b, 8, height);
    for (size_t i = 0; i < 6; ++i) {
        const Zuvo_Calib_CyclicCoefficient &e = r.cyclicCoefficient[i];
        // An entry is 111 bytes: number, ucParam, three 32-bit fields, 24 floats, checksum.
        // Coefficients take 14 to 109 within it, as 14 + 4 * 24 = 110, and the checksum sits at
        // 110. Entry 5 starts at 567 and ends at 677.
        const size_t at = 12 + 111 * i;
        b[at] = static_cast<unsigned char>(i);
        b[at + 1] = e.ucParam;
        putLe32(b, at + 2, e.uiParamA);
        putLe32(b, at + 6, e.uiParamB);
        putLe32(b, at + 10, static_cast<uint32_t>(e.iCoeffNum));
        for (size_t k = 0; k < 24; ++k)
            putLe32(b, at + 14 + 4 * k, floatBits(e.fCoeff[k]));
        // Comes last in the entry because it sums the 110 bytes before it.
        b[at + 110] = referenceChecksum(&b[at], 110);
    }
    // Must follow the loop: the sum covers bytes 0 to 698, the six entry checksums included, so a
    // change in one entry reaches the header checksum twice. Width and height are repeated after
    // it, outside the sum.
    b[699] = referenceChecksum(b.data(), 699);
    putLe32(b, 700, width);
    putLe32(b, 704, height);
    return b;
}

// Distinct values in every field that the images take, so a misplaced copy shows.
void fillDistinct(Zuvo_Calib_OutputParams &r, unsigned seed)
{
    // The seed shifts the header, entry and FPN values, so records filled with different seeds can
    // be told apart when the wrong one is packed.
    r.ucCalibVersion = static_cast<uint8_t>(0x37 + seed);
    for (int e = 0; e < 6; ++e) {
        Zuvo_Calib_CyclicCoefficient &c = r.cyclicCoefficient[e];
        c.ucParam = static_cast<uint8_t>(0x10 + e + seed);
        // The four bytes differ from each other, so swapped byte order shows: entry 5 with seed 0
        // holds 0x060C1218.
        c.uiParamA = 0x01020304u * static_cast<uint32_t>(e + 1) + seed;
        c.uiParamB = 0xA0B0C0D0u + static_cast<uint32_t>(e) + seed;
        // Entry 1 carries a negative count to show that the sign survives: -5 must appear as FB FF
        // FF FF.
        c.iCoeffNum = e == 1 ? -5 : 20 + e;
        for (int k = 0; k < 34; ++k)
            c.fCoeff[k] = k < 24 ? -(0.01f * static_cast<float>(e * 34 + k) + 0.003f + static_cast<float>(seed))
                                 : 9999.0f; // past the 24 that the image carries
    }
    // 37 shares no factor with 1300, so any 1300 values in a row take each of 0 to 1299 once. That
    // puts values below 764, from 764 to 1023, and from 1024 up into the data.
    for (size_t i = 0; i < ZUVO_FPN_CAPACITY; ++i)
        r.usFpnData[i] = static_cast<uint16_t>((i * 37 + seed * 11) % 1300);
}

// Sentinel FPN figures, to see whether a call changed them.
void markFigures(Zuvo_Calib_OutputParams &r)
{
    // The quality loop stores values from 88 to 98, so -77 can't be mistaken for a real result.
    r.iFpnJpegQuality = -77;
    r.uiFpnClipCount = 0xDEADu;
    r.uiFpnHighCount = 0xBEEFu;
}

bool figuresMarked(const Zuvo_Calib_OutputParams &r)
{
    return r.iFpnJpegQuality == -77 && r.uiFpnClipCount == 0xDEADu && r.uiFpnHighCount == 0xBEEFu;
}

// --- A handle of the CEC kind and the caller's output. ---

struct Scene {
    // The defaults lead to the JPEG branch. In these tests a width of 640 selects it, while 0, 1,
    // 320 and 641 give the raw copy of fpnBytes bytes.
    explicit Scene(size_t handleSize = kCecBufSize, size_t callerSize = kCecBufSize, int width = 640, int height = 480,
                   int fpnBytes = 307200)
        : handle(1, 0, handleSize), caller(callerSize)
    {
        // A size of 0 is how the cases ask for a handle without a buffer, and memset must not be
        // given a null pointer even for no bytes.
        if (handleSize > 0)
            std::memset(handle->stOutput.pCecBuffer, kHandleFill, handleSize);
        for (size_t i = 0; i < caller.size(); ++i)
            caller[i] = callerPattern(i);
        // out points into caller's storage, so caller must have its final size by now; resizing it
        // later would leave out.pCecBuffer dangling.
        out = zuvo::test::buffersOver(noOffset, caller);
        Settings &s = handle.settings();
        s.m_iCECImageWidth = width;
        s.m_iCECImageHeight = height;
        s.m_iOTPFPNBufferSize = fpnBytes;
        fillDistinct(record(), 0);
        // Comes after the fill so that a pack which returns early, or takes the raw branch, can be
        // shown to have left the three figures as they were.
        markFigures(record());
    }

    Zuvo_Calib_OutputParams &record() { return handle.record(0); }
    unsigned char *own() { return handle->stOutput.pCecBuffer; }
    // Takes the length that the handle records at the time of the call. A pre-CEC pack lowers that
    // to 2021, so tests that run one build their own range from the real size.
    Bytes ownBytes() { return Bytes(own(), own() + handle->stOutput.uiCecBufSize); }
    // The explicit size is for use after a pre-CEC pack, when the recorded size no longer covers
    // the whole buffer.
    bool ownUntouched(size_t size)
    {
        return std::all_of(own(), own() + size, [](unsigned char b) { return b == kHandleFill; });
    }
    bool ownUntouched() { return ownUntouched(handle->stOutput.uiCecBufSize); }
    bool callerUntouched()
    {
        for (size_t i = 0; i < caller.size(); ++i)
            if (caller[i] != callerPattern(i))
                return false;
        return true;
    }

    OwnedHandle handle;
    Bytes noOffset;
    Bytes caller;
    Zuvo_Calib_Output out{};
};

// Stands in for the JPEG encoder: gives each quality a chosen length, filled with the quality's
// own byte, and notes what it was handed. It appends, so a vector that is not emptied shows.
struct FakeEncoder {
    std::map<int, size_t> sizes;
    // One byte over the 316,000 that the loop accepts, so a quality without an entry in sizes
    // counts as too big.
    size_t otherwise = 316001;
    std::vector<int> qualities;
    // Addresses are kept only to be compared with each other; the contents are copied into images,
    // since the matrix belongs to the caller and may be gone after the pack.
    std::vector<const unsigned char *> pixels;
    std::vector<Bytes> images;
    // -1 matches no quality that the loop asks for, so by default nothing is thrown.
    int throwAt = -1;

    zuvo::cec::JpegEncoder fn()
    {
        // The function holds a pointer to this object, so the FakeEncoder must stay in place and
        // outlive every call made through it.
        return [this](const cv::Mat &image, Bytes &out, int quality) {
            qualities.push_back(quality);
            pixels.push_back(image.data);
            EXPECT_EQ(image.type(), CV_8UC1);
            // The copy below reads total() bytes in one run, which is the whole image only for one
            // byte per pixel and rows without gaps.
            EXPECT_TRUE(image.isContinuous());
            images.emplace_back(image.data, image.data + image.total());
            // Thrown after the attempt is noted but before any output, so qualities includes the
            // failing one.
            if (quality == throwAt)
                throw cv::Exception(cv::Error::StsError, "encoder failure", "fake", __FILE__, __LINE__);
            const auto found = sizes.find(quality);
            // If the pack reused its vector without clearing it, a second attempt would measure
            // 316,001 + 316,000 bytes instead of 316,000, and the stored size and chosen quality
            // would both come out wrong.
            out.insert(out.end(), found != sizes.end() ? found->second : otherwise,
                       static_cast<unsigned char>(quality));
        };
    }
};

// The messages of a pack that gets past its own argument checks, up to the call of the packager.
// The caller's size comes first and the handle's second; the bracket left open in sizes is closed
// by the last message.
std::vector<LogRecord> packHead(size_t callerSize, size_t handleSize)
{
    const std::string sizes =
        "output CEC buffer size[" + std::to_string(callerSize) + "] , CEC buffer size [" + std::to_string(handleSize);
    return {
        info(kPack, 306, "Zuvo_CEC_PackCameraParams enter function done !\n"),
        info(kPack, 314, "Zuvo_CEC_PackCameraParams: pstOutput is OK!\n"),
        info(kPack, 326, "Zuvo_CEC_PackCameraParams: " + sizes + "] in need!\n"),
    };
}

// The size is the handle's, which is also the number of bytes copied out, even if the caller's
// buffer is longer.
LogRecord packSuccess(size_t size)
{
    return info(kPack, 357,
                "Zuvo_CEC_PackCameraParams: Zuvo_CEC_PackageCameraParams " + std::to_string(size) + " Success!\n");
}

LogRecord tooBig(int quality, size_t size)
{
    return info(kPackage, 1416,
                "Front FPN compress quality = " + std::to_string(quality) + ", out_size " + std::to_string(size) +
                    " is big than 316700!!!");
}

LogRecord fits(int quality, size_t size)
{
    return info(kPackage, 1421,
                "Front FPN compress quality = " + std::to_string(quality) + " is OK, out_size " + std::to_string(size) +
                    " is small than 316700!!!");
}

// Follows the packager's own error: the pack passes on the -1 and adds this line, so a refusal
// inside the packager leaves two error records.
LogRecord packageFailed()
{
    return error(kPack, 350, "Zuvo_CEC_PackageCameraParams error: Error Code[-1]!\n");
}

// --- Header, entries, checksums and the raw block, through the exported pack. ---

TEST(CecImage, RawImageHeaderEntriesAndWholeBufferCopy)
{
    // A caller's buffer longer than the handle's keeps its own bytes past the handle's size.
    constexpr size_t kHandle = 90000;
    constexpr size_t kCaller = 90500;
    constexpr int kFpnBytes = 1001; // odd: ends inside a 16-bit value
    // Width 320 takes the raw branch, so the image is the 708-byte head, then 1001 FPN bytes up to
    // offset 1709, then zeros.
    Scene s(kHandle, kCaller, 320, 240, kFpnBytes);
    LogCapture capture;
    ASSERT_EQ(Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out), 0);
    EXPECT_EQ(capture.stop(), packHead(kCaller, kHandle) + std::vector<LogRecord>{packSuccess(kHandle)});

    Bytes expected = expectedHead(s.record(), 320, 240);
    // Even offsets take the low byte of value i / 2 and odd ones the high byte. The last, i =
    // 1000, is the low byte of value 500, whose high byte must not appear.
    for (int i = 0; i < kFpnBytes; ++i) // the values little-endian, low byte first
        expected.push_back(i % 2 == 0 ? s.record().usFpnData[i / 2] & 0xFF : s.record().usFpnData[i / 2] >> 8);
    // The pack clears up to 87108 whatever the FPN size. From there to 90000 the handle's 2892
    // bytes keep their fill, and they are copied to the caller with the rest.
    expected.resize(87108, 0);
    expected.resize(kHandle, kHandleFill);
    EXPECT_EQ(s.ownBytes(), expected);

    // The caller's 90500 is replaced by the size actually delivered.
    EXPECT_EQ(s.out.uiCecBufSize, kHandle);
    EXPECT_EQ(Bytes(s.caller.begin(), s.caller.begin() + kHandle), expected);
    for (size_t i = kHandle; i < kCaller; ++i)
        ASSERT_EQ(s.caller[i], callerPattern(i)) << i;
    // Only the JPEG branch fills in quality and counts; a raw pack leaves the old values standing.
    EXPECT_TRUE(figuresMarked(s.record()));
}

// The expected numbers come from sums worked out on paper, not from referenceChecksum, so a
// mistake shared by the helper and the code would still show. The rule is byte sum modulo 255,
// plus 1, hence an empty range gives 1 and the result is never 0.
TEST(CecImage, ChecksumsDerivedByHand)
{
    const struct {
        const char *name;
        std::function<void(Zuvo_Calib_OutputParams &)> set;
        unsigned char entry0, entry5, header;
    } cases[] = {
        // Entry i holds only its number: checksum i + 1. Header: 6 + (0+..+5) + (1+..+6) = 42.
        {"all zero", [](Zuvo_Calib_OutputParams &) {}, 1, 6, 43},
        // 1.0f is 00 00 80 3F: 191 more in entry 0 and in the header (and 191 for the entry's checksum).
        {"one coefficient", [](Zuvo_Calib_OutputParams &r) { r.cyclicCoefficient[0].fCoeff[0] = 1.0f; }, 192, 6,
         (42 + 191 + 191) % 255 + 1},
        // Coefficient 24 lies outside the image: nothing changes.
        {"coefficient 24 ignored", [](Zuvo_Calib_OutputParams &r) { r.cyclicCoefficient[0].fCoeff[24] = 1.0f; }, 1, 6,
         43},
        // iCoeffNum -1 is FF FF FF FF in entry 5: 1020 -> 1020 mod 255 = 0, plus 5, plus 1.
        {"negative count", [](Zuvo_Calib_OutputParams &r) { r.cyclicCoefficient[5].iCoeffNum = -1; }, 1, 6,
         (42 + 1020 + 0) % 255 + 1},
        // Version 200: only the header sum.
        {"version byte", [](Zuvo_Calib_OutputParams &r) { r.ucCalibVersion = 200; }, 1, 6, (42 + 200) % 255 + 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Zero width, height and FPN size add nothing to the sums. Height 0 is accepted here
        // because the height range is checked only in the JPEG branch, and 87108 is the smallest
        // buffer that the packager takes.
        Scene s(87108, 87108, 0, 0, 0);
        // Scene has filled the record with distinct values; the sums above hold only if these are
        // cleared before the case sets its one field.
        std::memset(&s.record(), 0, sizeof(Zuvo_Calib_OutputParams));
        c.set(s.record());
        ASSERT_EQ(Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out), 0);
        // Offsets 122 and 677 are the last bytes of entries 0 and 5.
        EXPECT_EQ(s.own()[12 + 110], c.entry0);
        EXPECT_EQ(s.own()[12 + 5 * 111 + 110], c.entry5);
        EXPECT_EQ(s.own()[699], c.header);
    }
}

// The distance argument is 2 and each of the three records has its own seed, so taking record 1 or
// 2 would change the version byte and everything after it.
TEST(CecPackage, ReadsOnlyRecordZeroWhateverTheDistance)
{
    OwnedHandle handle(3);
    handle.settings().m_iBoardDistanceNum = 3;
    handle.settings().m_iCECImageWidth = 1;
    handle.settings().m_iCECImageHeight = 2;
    handle.settings().m_iOTPFPNBufferSize = 16;
    for (int i = 0; i < 3; ++i)
        fillDistinct(handle.record(i), static_cast<unsigned>(i));
    // The direct call is given no length for this buffer, so it must hold at least the 87108 bytes
    // that are written. The 92 bytes beyond show whether the packager strays past them.
    Bytes buffer(87200, kHandleFill);
    LogCapture capture;
    ASSERT_EQ(
        Zuvo_CEC_PackageCameraParams(handle.get(), reinterpret_cast<char *>(buffer.data()), handle->pstOutputParams, 2),
        0);
    // A raw image packaged directly logs nothing; the messages of a successful raw pack come from
    // the outer function.
    EXPECT_TRUE(capture.stop().empty());
    Bytes expected = expectedHead(handle.record(0), 1, 2);
    // This view gives the values in the host's byte order, so it agrees with the little-endian
    // image only on a little-endian host.
    const auto *fpn = reinterpret_cast<const unsigned char *>(handle.record(0).usFpnData);
    expected.insert(expected.end(), fpn, fpn + 16);
    expected.resize(87108, 0);
    expected.resize(87200, kHandleFill);
    EXPECT_EQ(buffer, expected);
}

// 1228800 bytes are 480 rows of 1280 16-bit values, the largest raw size accepted; one more is
// refused in the table of refusals. The buffer ends exactly at the last copied byte.
TEST(CecImage, RawBranchCopiesTheWholeArrayAtMost)
{
    const size_t kWhole = 1228800;
    Scene s(708 + kWhole, 708 + kWhole, 641, 480, static_cast<int>(kWhole));
    ASSERT_EQ(Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out), 0);
    const auto *fpn = reinterpret_cast<const unsigned char *>(s.record().usFpnData);
    EXPECT_EQ(Bytes(s.own() + 708, s.own() + 708 + kWhole), Bytes(fpn, fpn + kWhole));
    EXPECT_TRUE(figuresMarked(s.record()));
}

// --- The 8-bit FPN image and its two counts. ---

TEST(CecFpnReduction, ValuesAndCounts)
{
    // Below 1024 the value is divided by 4 and rounded down: 763 gives 190 and 1019 gives 254.
    // From 1024 it is held at 255; without that 4096 / 4 = 1024 would wrap to 0 in a byte. High
    // means 764 to 1023 only, so a clipped value is not counted as high too.
    const struct {
        uint16_t value;
        unsigned char reduced;
        bool high, clipped;
    } table[] = {
        {0, 0, false, false},     {3, 0, false, false},     {4, 1, false, false},      {763, 190, false, false},
        {764, 191, true, false},  {1019, 254, true, false}, {1020, 255, true, false},  {1023, 255, true, false},
        {1024, 255, false, true}, {4096, 255, false, true}, {65535, 255, false, true},
    };
    // Two rows are enough: row 0 checks the values, row 1 the stride and row 2 the end of the
    // image.
    Scene s(kCecBufSize, kCecBufSize, 640, 2);
    std::memset(s.record().usFpnData, 0, sizeof s.record().usFpnData);
    uint32_t high = 0, clipped = 0;
    for (size_t i = 0; i < std::size(table); ++i) {
        s.record().usFpnData[i] = table[i].value;
        // The shift by 3 columns keeps row 1 from being equal to row 0, so reading row 0 twice
        // would not pass.
        s.record().usFpnData[1280 + 3 + i] = table[i].value; // row 1: the stride is 1280 values
        // Each table value is stored in two rows, so it counts twice: four high values give 8 and
        // three clipped ones give 6.
        high += table[i].high ? 2 : 0;
        clipped += table[i].clipped ? 2 : 0;
    }
    // Row 2 lies past CEC_imageHeight: neither reduced nor counted.
    std::fill(s.record().usFpnData + 2 * 1280, s.record().usFpnData + 3 * 1280, uint16_t{65535});

    FakeEncoder encoder;
    // 100 bytes fit at once, so the loop ends after one attempt and images holds exactly one
    // reduction.
    encoder.sizes[98] = 100;
    ASSERT_EQ(zuvo::cec::packCec(s.handle.get(), &s.out, encoder.fn()), 0);
    ASSERT_EQ(encoder.images.size(), 1u);
    // The reduced rows are 1280 pixels wide although the width setting is 640.
    Bytes expected(2 * 1280, 0);
    for (size_t i = 0; i < std::size(table); ++i) {
        expected[i] = table[i].reduced;
        expected[1280 + 3 + i] = table[i].reduced;
    }
    EXPECT_EQ(encoder.images[0], expected);

    // The block ahead of the JPEG is six 32-bit values: quality at 708, clip count at 712, high
    // count at 716, JPEG size at 720, and the high count again at 724 and 728. The JPEG starts at
    // 732.
    EXPECT_EQ(getLe32(s.own() + 712), clipped);
    for (size_t at : {716, 724, 728})
        EXPECT_EQ(getLe32(s.own() + at), high) << at;
    EXPECT_EQ(s.record().uiFpnClipCount, clipped);
    EXPECT_EQ(s.record().uiFpnHighCount, high);
    EXPECT_EQ(s.record().iFpnJpegQuality, 98);
}

// --- The quality loop, with lengths chosen per quality. ---

TEST(CecQualityLoop, StopsAtTheFirstQualityOfAtMost316000Bytes)
{
    // The loop begins at 98 and goes down by one while the result is over 316,000 bytes, with 89
    // as its last attempt. When that is too big as well, the encoding of 89 is kept but the stored
    // quality is 88, which is why stored and kept are separate columns. In the case of 93, the
    // smaller result at 92 must never be asked for.
    const struct {
        const char *name;
        std::map<int, size_t> sizes; // every other quality gives 316,001 bytes
        size_t handleSize;
        int stored;
        int kept; // the quality whose encoding is stored
        int encodes;
    } cases[] = {
        {"316,000 at 98", {{98, 316000}}, kCecBufSize, 98, 98, 1},
        {"316,001 at 98, 316,000 at 97", {{98, 316001}, {97, 316000}}, kCecBufSize, 97, 97, 2},
        {"small at 93", {{93, 5000}, {92, 10}}, kCecBufSize, 93, 93, 6},
        {"only 89 fits", {{89, 316000}}, kCecBufSize, 89, 89, 10},
        {"nothing fits", {}, kCecBufSize, 88, 89, 10},
        {"nothing fits, the buffer just holds it", {}, 732 + 316001, 88, 89, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(c.handleSize, c.handleSize);
        FakeEncoder encoder;
        encoder.sizes = c.sizes;
        LogCapture capture;
        ASSERT_EQ(zuvo::cec::packCec(s.handle.get(), &s.out, encoder.fn()), 0);

        std::vector<int> qualities;
        std::vector<LogRecord> loop;
        // Counts down from 98 for as many attempts as the case expects: 6 encodes give 98 to 93.
        for (int q = 98; q >= 98 - c.encodes + 1; --q) {
            qualities.push_back(q);
            const auto found = c.sizes.find(q);
            const size_t size = found != c.sizes.end() ? found->second : 316001;
            loop.push_back(size <= 316000 ? fits(q, size) : tooBig(q, size));
        }
        EXPECT_EQ(encoder.qualities, qualities);
        EXPECT_EQ(capture.stop(),
                  packHead(c.handleSize, c.handleSize) + loop + std::vector<LogRecord>{packSuccess(c.handleSize)});

        // The one reduction feeds every attempt.
        for (const unsigned char *p : encoder.pixels)
            EXPECT_EQ(p, encoder.pixels[0]);

        // A kept quality without an entry, as when nothing fits, has the fake encoder's default
        // length.
        const size_t size = c.sizes.count(c.kept) ? c.sizes.at(c.kept) : 316001;
        EXPECT_EQ(static_cast<int32_t>(getLe32(s.own() + 708)), c.stored);
        EXPECT_EQ(getLe32(s.own() + 720), size);
        // Each fake JPEG is filled with its own quality, so leftovers of an earlier, longer
        // attempt would show as other bytes.
        EXPECT_EQ(Bytes(s.own() + 732, s.own() + 732 + size), Bytes(size, static_cast<unsigned char>(c.kept)));
        // When the JPEG ends with the buffer, as 732 + 316,001 does in the last case, there is no
        // next byte to read. Otherwise it is 0 inside the cleared stretch, as for 5732, and the
        // handle's fill beyond it, as for 316,732.
        if (732 + size < c.handleSize) {
            EXPECT_EQ(s.own()[732 + size], 732 + size < 87108 ? 0 : kHandleFill);
        }
        EXPECT_EQ(s.record().iFpnJpegQuality, c.stored);
        EXPECT_EQ(s.ownBytes(), Bytes(s.caller.begin(), s.caller.end()));
    }
}

// Being within 316,000 bytes ends the quality loop but does not mean that the result fits this
// handle. Here 87108 - 732 = 86376 bytes fill the buffer, and 86377 need 87109. No lower quality
// is tried to make it fit.
TEST(CecQualityLoop, AJpegPastTheHandlesBufferIsRefused)
{
    const struct {
        const char *name;
        size_t jpegSize;
        int result;
    } cases[] = {
        {"fills the buffer to its last byte", 87108 - 732, 0},
        {"one byte too long", 87108 - 732 + 1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(87108, 87108);
        FakeEncoder encoder;
        encoder.sizes[98] = c.jpegSize;
        LogCapture capture;
        EXPECT_EQ(zuvo::cec::packCec(s.handle.get(), &s.out, encoder.fn()), c.result);
        const std::vector<LogRecord> tail =
            c.result == 0 ? std::vector<LogRecord>{packSuccess(87108)}
                          : std::vector<LogRecord>{error(kPackage, 1431,
                                                         "Zuvo_CEC_PackageCameraParams error:CEC buffer size[87108] < "
                                                         "CEC image size [87109] in need!\n"),
                                                   packageFailed()};
        // The message that the quality is accepted comes before the refusal, as the room is
        // checked only once the loop has settled on an encoding.
        EXPECT_EQ(capture.stop(), packHead(87108, 87108) + std::vector<LogRecord>{fits(98, c.jpegSize)} + tail);
        if (c.result == 0) {
            EXPECT_EQ(s.own()[87107], 98);
            EXPECT_EQ(s.record().iFpnJpegQuality, 98);
        } else {
            // The copy to the caller and the three figures belong to a pack that succeeds, so
            // neither has happened here.
            EXPECT_TRUE(s.callerUntouched());
            EXPECT_TRUE(figuresMarked(s.record()));
            EXPECT_EQ(s.out.uiCecBufSize, 87108u);
        }
    }
}

// Both limits fail in turn: ten attempts are too big, then the last encoding needs 732 + 316,001 =
// 316,733 bytes of a 200,000-byte buffer.
TEST(CecQualityLoop, NothingFitsAndTheLastJpegDoesNotFitEither)
{
    Scene s(200000, 200000);
    FakeEncoder encoder;
    LogCapture capture;
    EXPECT_EQ(zuvo::cec::packCec(s.handle.get(), &s.out, encoder.fn()), -1);
    std::vector<LogRecord> expected = packHead(200000, 200000);
    for (int q = 98; q >= 89; --q)
        expected.push_back(tooBig(q, 316001));
    expected.push_back(error(kPackage, 1431,
                             "Zuvo_CEC_PackageCameraParams error:CEC buffer size[200000] < CEC image size [316733] in "
                             "need!\n"));
    expected.push_back(packageFailed());
    EXPECT_EQ(capture.stop(), expected);
    EXPECT_TRUE(s.callerUntouched());
    EXPECT_TRUE(figuresMarked(s.record()));
    // Nothing of the JPEG block was written; the head was.
    EXPECT_EQ(Bytes(s.own(), s.own() + 708), expectedHead(s.record(), 640, 480));
    // The 24 bytes are the six values ahead of the JPEG. They are zero because the stretch is
    // cleared first and the room is checked before any of them is written.
    EXPECT_EQ(Bytes(s.own() + 708, s.own() + 732), Bytes(24, 0));
}

// The pack neither catches the exception nor turns it into -1, so a caller has to expect
// cv::Exception. The handle's buffer is then left half done, with a valid head and zeros up to
// 87108.
TEST(CecQualityLoop, AnEncoderExceptionPassesThroughAndLeavesTheFigures)
{
    Scene s;
    FakeEncoder encoder;
    encoder.throwAt = 96;
    EXPECT_THROW(zuvo::cec::packCec(s.handle.get(), &s.out, encoder.fn()), cv::Exception);
    // The failing attempt at 96 is the last one; the loop doesn't go on to 95.
    EXPECT_EQ(encoder.qualities, (std::vector<int>{98, 97, 96}));
    EXPECT_TRUE(s.callerUntouched());
    EXPECT_TRUE(figuresMarked(s.record()));
    EXPECT_EQ(Bytes(s.own(), s.own() + 708), expectedHead(s.record(), 640, 480));
    EXPECT_EQ(Bytes(s.own() + 708, s.own() + 87108), Bytes(87108 - 708, 0));
}

// --- A real JPEG through the exported pack. ---

TEST(CecJpeg, DecodesToTheReducedImage)
{
    constexpr int kHeight = 480;
    Scene s; // caller's size equal to the handle's
    uint16_t *fpn = s.record().usFpnData;
    uint32_t high = 0, clipped = 0;
    Bytes reduced(static_cast<size_t>(kHeight) * 1280);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 1280; ++x) {
            // A smooth shading with a ring of warm pixels and two hot corners.
            const double r = std::hypot(x - 640.0, y - 240.0);
            // The value stays between 260 and about 819: the farthest corner is 683.5 from the
            // centre, and 300 + 478.5 + 40 = 818.5. It is never negative before the cast, passes
            // 764 only far from the centre, and never reaches 1024 by itself.
            unsigned v = static_cast<unsigned>(300.0 + 0.7 * r + 40.0 * std::sin(x / 37.0) * std::cos(y / 23.0));
            // The 40 by 40 block at the lower right is the only source of clipped values, 1600 in
            // all.
            if (x >= 1240 && y >= 440)
                v = 2000;
            const size_t i = static_cast<size_t>(y) * 1280 + x;
            fpn[i] = static_cast<uint16_t>(v);
            high += v >= 764 && v <= 1023;
            clipped += v >= 1024;
            reduced[i] = static_cast<unsigned char>(v >= 1024 ? 255 : v / 4);
        }
    // Without a single high value the comparison of the counts further down would prove little.
    ASSERT_GT(high, 0u);
    LogCapture capture;
    ASSERT_EQ(Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out), 0);
    const auto &records = capture.stop();

    const uint32_t jpegSize = getLe32(s.own() + 720);
    ASSERT_GT(jpegSize, 0u);
    // The later checks expect quality 98, so the picture has to be smooth enough to fit at the
    // first attempt; a noisier pattern could break this test with no change in the pack.
    ASSERT_LE(jpegSize, 316000u);
    EXPECT_EQ(static_cast<int32_t>(getLe32(s.own() + 708)), 98);
    EXPECT_EQ(getLe32(s.own() + 712), clipped);
    EXPECT_EQ(getLe32(s.own() + 716), high);
    EXPECT_EQ(s.record().iFpnJpegQuality, 98);
    const std::vector<LogRecord> expectedRecords =
        packHead(kCecBufSize, kCecBufSize) + std::vector<LogRecord>{fits(98, jpegSize), packSuccess(kCecBufSize)};
    EXPECT_EQ(records, expectedRecords);

    // This matrix only wraps the caller's bytes, so the scene must outlive it. Reading from the
    // caller's copy checks the copying out together with the encoding.
    const cv::Mat stored(1, static_cast<int>(jpegSize), CV_8UC1, s.caller.data() + 732);
    // IMREAD_UNCHANGED keeps the single channel; the default colour mode would give three and fail
    // the type check.
    const cv::Mat decoded = cv::imdecode(stored, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(decoded.type(), CV_8UC1);
    ASSERT_EQ(decoded.rows, kHeight);
    ASSERT_EQ(decoded.cols, 1280);
    const cv::Mat expected(kHeight, 1280, CV_8UC1, reduced.data());
    cv::Mat difference;
    cv::absdiff(decoded, expected, difference);
    double largest = 0;
    cv::minMaxLoc(difference, nullptr, &largest);
    EXPECT_LE(largest, 8.0); // quality 98 quantises by 1 or 2 per coefficient
    // The largest difference alone would let the whole image be off by several levels; the mean
    // rules that out.
    EXPECT_LT(cv::mean(difference)[0], 1.0);
    // The JPEG is followed by the cleared stretch, or by the handle's own bytes past it.
    EXPECT_EQ(s.caller[732 + jpegSize], 732 + jpegSize < 87108 ? 0 : kHandleFill);
}

TEST(CecJpeg, EncodeImageIsOpenCvsGreyJpegAtTheGivenQuality)
{
    // Height and width differ, so swapped dimensions would show in the decoded size.
    cv::Mat image(24, 80, CV_8UC1);
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
            image.at<unsigned char>(y, x) = static_cast<unsigned char>((x * 7 + y * 13 + (x * y) % 11) % 256);
    const Bytes pixels(image.data, image.data + image.total());
    std::map<int, Bytes> byQuality;
    for (const int quality : {98, 89, 40}) {
        SCOPED_TRACE(quality);
        Bytes reference;
        // The reference comes from the same OpenCV that the code uses, so the byte-for-byte
        // comparison doesn't depend on which JPEG library stands behind it.
        ASSERT_TRUE(cv::imencode(".jpg", image, reference, {cv::IMWRITE_JPEG_QUALITY, quality}));
        Bytes out = {1, 2, 3}; // stale bytes are replaced, not kept in front
        EXPECT_EQ(encodeimage(image, out, quality), 0);
        EXPECT_EQ(out, reference);
        // The encoder must leave the caller's pixels alone, as the quality loop hands over the
        // same image at each attempt.
        EXPECT_EQ(Bytes(image.data, image.data + image.total()), pixels);
        const cv::Mat decoded = cv::imdecode(out, cv::IMREAD_UNCHANGED);
        EXPECT_EQ(decoded.type(), CV_8UC1);
        EXPECT_EQ(decoded.size(), image.size());
        byQuality[quality] = out;
    }
    // The quality reaches the encoder: the references differ.
    EXPECT_NE(byQuality[98], byQuality[89]);
    EXPECT_NE(byQuality[89], byQuality[40]);
}

// --- Refusals of the CEC pack: result, messages, and buffers left alone. ---

TEST(CecPackRefusals, EachWithItsMessage)
{
    // The entry message is logged before the pointers are checked, so it appears even for a null
    // handle.
    const auto nullInput = std::vector<LogRecord>{
        info(kPack, 306, "Zuvo_CEC_PackCameraParams enter function done !\n"),
        error(kPack, 309, "Zuvo_CEC_PackCameraParams error:input ptr == NULL\n"),
    };
    // For refusals that come from the packager, whose error precedes the one that the pack adds.
    const auto refusedBy = [](int line, const std::string &text) {
        return std::vector<LogRecord>{error(kPackage, line, text), packageFailed()};
    };
    const auto bufferShort = [&](size_t size, size_t needed) {
        return refusedBy(1281, "Zuvo_CEC_PackageCameraParams error:CEC buffer size[" + std::to_string(size) +
                                   "] < CEC image size [" + std::to_string(needed) + "] in need!\n");
    };
    const struct {
        const char *name;
        size_t handleSize;
        int width, height, fpnBytes;
        // Gets the scene so that a case can alter it first. The loop below compares
        // out.uiCecBufSize with the original, so a case that changes it must put it back before
        // returning.
        std::function<int(Scene &)> run;
        std::vector<LogRecord> messages;
    } cases[] = {
        {"null handle", kCecBufSize, 640, 480, 0, [](Scene &s) { return Zuvo_CEC_PackCameraParams(nullptr, &s.out); },
         nullInput},
        {"null output", kCecBufSize, 640, 480, 0,
         [](Scene &s) { return Zuvo_CEC_PackCameraParams(s.handle.get(), nullptr); }, nullInput},
        {"handle without settings", kCecBufSize, 640, 480, 0,
         [](Scene &s) {
             Settings *settings = s.handle->pSetting;
             s.handle->pSetting = nullptr;
             const int result = Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out);
             // Put back at once, so that the handle is whole again before the scene is torn down.
             s.handle->pSetting = settings;
             return result;
         },
         nullInput},
        {"caller's buffer missing", kCecBufSize, 640, 480, 0,
         [](Scene &s) {
             // Only the pointer in out is cleared; the vector keeps its bytes, so callerUntouched
             // still works.
             s.out.pCecBuffer = nullptr;
             return Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out);
         },
         nullInput},
        // Declared empty, a missing buffer breaks no promise: the steps run on until one refuses.
        {"caller's buffer missing and declared empty", kCecBufSize, 640, 480, 0,
         [](Scene &s) {
             s.out.pCecBuffer = nullptr;
             s.out.uiCecBufSize = 0;
             const int result = Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out);
             s.out.uiCecBufSize = kCecBufSize;
             return result;
         },
         {info(kPack, 306, "Zuvo_CEC_PackCameraParams enter function done !\n"),
          info(kPack, 314, "Zuvo_CEC_PackCameraParams: pstOutput is OK!\n"),
          error(kPack, 320,
                "Zuvo_CEC_PackCameraParams error:output CEC buffer size[0] < CEC buffer size [317440] in need!\n")}},
        {"both buffers missing and declared empty", 0, 640, 480, 0,
         [](Scene &s) {
             // With 0 on both sides the size comparison passes, and the packager is the one to
             // refuse the null buffer. Its message covers null pointers as well as the range,
             // which is why it appears although 1 lies within (0,1].
             s.out.pCecBuffer = nullptr;
             s.out.uiCecBufSize = 0;
             const int result = Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out);
             s.out.uiCecBufSize = kCecBufSize;
             return result;
         },
         packHead(0, 0) +
             refusedBy(1269, "Zuvo_Calib_PackageCameraParams: input param error,iTotalDistance[1] no in range of "
                             "uiDistanceNum(0,1]!\n")},
        {"caller's size one byte short",
         kCecBufSize,
         640,
         480,
         0,
         [](Scene &s) {
             // The caller's buffer must be at least as long as the handle's, whatever the image
             // needs; one byte less is refused before the packager is called.
             s.out.uiCecBufSize = kCecBufSize - 1;
             const int result = Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out);
             s.out.uiCecBufSize = kCecBufSize;
             return result;
         },
         {info(kPack, 306, "Zuvo_CEC_PackCameraParams enter function done !\n"),
          info(kPack, 314, "Zuvo_CEC_PackCameraParams: pstOutput is OK!\n"),
          error(kPack, 320,
                "Zuvo_CEC_PackCameraParams error:output CEC buffer size[317439] < CEC buffer size [317440] in "
                "need!\n")}},
        {"handle's buffer missing", 0, 640, 480, 0,
         [](Scene &s) { return Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out); },
         packHead(kCecBufSize, 0) +
             refusedBy(1269, "Zuvo_Calib_PackageCameraParams: input param error,iTotalDistance[1] no in range of "
                             "uiDistanceNum(0,1]!\n")},
        {"no chart distance", kCecBufSize, 640, 480, 0,
         [](Scene &s) {
             s.handle.settings().m_iBoardDistanceNum = 0;
             return Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out);
         },
         packHead(kCecBufSize, kCecBufSize) +
             refusedBy(1269, "Zuvo_Calib_PackageCameraParams: input param error,iTotalDistance[0] no in range of "
                             "uiDistanceNum(0,0]!\n")},
        {"height 0", kCecBufSize, 640, 0, 0, [](Scene &s) { return Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out); },
         packHead(kCecBufSize, kCecBufSize) +
             refusedBy(1273, "Zuvo_CEC_PackageCameraParams error:CEC_imageHeight[0] no in range of [1,480]!\n")},
        {"height 481", kCecBufSize, 640, 481, 0,
         [](Scene &s) { return Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out); },
         packHead(kCecBufSize, kCecBufSize) +
             refusedBy(1273, "Zuvo_CEC_PackageCameraParams error:CEC_imageHeight[481] no in range of [1,480]!\n")},
        {"raw size negative", kCecBufSize, 320, 480, -1,
         [](Scene &s) { return Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out); },
         packHead(kCecBufSize, kCecBufSize) +
             refusedBy(1277,
                       "Zuvo_CEC_PackageCameraParams error:OTP_FPN_Buffer_Size[-1] no in range of [0,1228800]!\n")},
        {"raw size past the array", 2000000, 320, 480, 1228801,
         [](Scene &s) { return Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out); },
         packHead(2000000, 2000000) +
             refusedBy(1277, "Zuvo_CEC_PackageCameraParams error:OTP_FPN_Buffer_Size[1228801] no in range of "
                             "[0,1228800]!\n")},
        {"buffer below the cleared stretch", 87107, 320, 480, 0,
         [](Scene &s) { return Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out); },
         packHead(kCecBufSize, 87107) + bufferShort(87107, 87108)},
        {"JPEG branch, buffer below the cleared stretch", 87107, 640, 480, 0,
         [](Scene &s) { return Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out); },
         packHead(kCecBufSize, 87107) + bufferShort(87107, 87108)},
        {"raw image one byte past the buffer", 87108, 320, 480, 87108 - 708 + 1,
         [](Scene &s) { return Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out); },
         packHead(kCecBufSize, 87108) + bufferShort(87108, 87109)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps the caller's buffer at least as long as the handle's, so the comparison of the two
        // sizes can't refuse first and hide the check that a case is about. For the raw size of
        // 1228801 the handle's 2,000,000 bytes likewise rule out a refusal for lack of room.
        const size_t callerSize = std::max(c.handleSize, kCecBufSize);
        Scene s(c.handleSize, callerSize, c.width, c.height, c.fpnBytes);
        LogCapture capture;
        EXPECT_EQ(c.run(s), -1);
        EXPECT_EQ(capture.stop(), c.messages);
        if (c.handleSize > 0) {
            // The packager makes all its checks before its first write, so a refusal leaves even
            // the head unwritten, unlike a JPEG found too long after encoding.
            EXPECT_TRUE(s.ownUntouched());
        }
        EXPECT_TRUE(s.callerUntouched());
        EXPECT_EQ(s.out.uiCecBufSize, callerSize);
        EXPECT_TRUE(figuresMarked(s.record()));
    }
}

TEST(CecPackageRefusals, BadArgumentsLeaveTheBufferAlone)
{
    for (const auto &c : zuvo::test::packageInputCases()) {
        SCOPED_TRACE(c.name);
        OwnedHandle handle(2);
        handle.settings().m_iBoardDistanceNum = c.boardDistanceNum;
        handle.settings().m_iCECImageWidth = 640;
        handle.settings().m_iCECImageHeight = 480;
        Bytes buffer(kPrececBufSize, kHandleFill);
        // A missing buffer, handle or record array is refused with the same message as a distance
        // out of range, so one table of cases serves them all.
        char *data = c.withBuffer ? reinterpret_cast<char *>(buffer.data()) : nullptr;
        Zuvo_Calib_Handle *h = c.withHandle ? handle.get() : nullptr;
        Zuvo_Calib_OutputParams *records = c.withRecords ? handle->pstOutputParams : nullptr;
        // Both packagers share one buffer, which must still be untouched after each of them.
        for (const bool precec : {false, true}) {
            LogCapture capture;
            const int result = precec ? Zuvo_PRECEC_PackageCameraParams(h, data, records, c.total)
                                      : Zuvo_CEC_PackageCameraParams(h, data, records, c.total);
            EXPECT_EQ(result, -1);
            const std::string text =
                std::string(precec ? "Zuvo_PRECEC_PackageCameraParams" : "Zuvo_Calib_PackageCameraParams") +
                ": input param error,iTotalDistance" + c.range + "!\n";
            EXPECT_EQ(capture.stop(),
                      std::vector<LogRecord>{error(precec ? kPrePackage : kPackage, precec ? 1481 : 1269, text)});
            EXPECT_EQ(buffer, Bytes(kPrececBufSize, kHandleFill));
        }
    }
}

// --- Pre-CEC image. ---

std::vector<LogRecord> prececPackMessages()
{
    return {
        info(kPrePack, 363, "Zuvo_PRECEC_PackCameraParams enter function done !\n"),
        info(kPrePack, 371, "Zuvo_PRECEC_PackCameraParams: pstOutput is OK!\n"),
        info(kPrePack, 378, "Zuvo_PRECEC_PackCameraParams :output CEC buffer size[2021] , CEC buffer size [2021]!\n"),
        info(kPrePack, 387, "Zuvo_PRECEC_PackCameraParams: output Cec buffer ptr is ok\n"),
        info(kPrePack, 399,
             "Zuvo_PRECEC_PackCameraParams: output CEC buffer size[2021] , CEC buffer size [2021] in need!\n"),
    };
}

LogRecord prececPackFailed()
{
    return error(kPrePack, 413, "Zuvo_PRECEC_PackageCameraParams error: Error Code[-1]!\n");
}

// The pack writes the complete image and still returns -1 with the failure message, so its result
// doesn't tell whether the image was written. The packager called directly returns 0 for 34
// coefficients.
TEST(PrececImage, FixedResultsAndTheFirstEntry)
{
    const struct {
        const char *name;
        int32_t count;
        size_t coefficients;
    } cases[] = {
        {"34 coefficients", 34, 34},
        {"one", 1, 1},
        {"none", 0, 0},
        {"negative count", -3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        constexpr size_t kHandle = kPrececBufSize + 100;
        // The 100 bytes past the image show where it ends, and a caller's buffer of 5000 is no
        // obstacle, because this pack copies nothing into it.
        Scene s(kHandle, 5000);
        Zuvo_Calib_CyclicCoefficient &entry = s.record().cyclicCoefficient[0];
        entry.iCoeffNum = c.count;
        // All 34 are set whatever the count, so copying more than the count asks for would show.
        // The values are multiples of 0.25 and exact in a float.
        for (int k = 0; k < 34; ++k)
            entry.fCoeff[k] = 1.5f + 0.25f * static_cast<float>(k);
        unsigned char *callerBefore = s.out.pCecBuffer;
        LogCapture capture;
        EXPECT_EQ(Zuvo_PRECEC_PackCameraParams(s.handle.get(), &s.out), -1);
        EXPECT_EQ(capture.stop(), prececPackMessages() + std::vector<LogRecord>{prececPackFailed()});

        // Both recorded sizes drop to 2021, though neither buffer changes its real length.
        EXPECT_EQ(s.out.uiCecBufSize, 2021u);
        EXPECT_EQ(s.handle->stOutput.uiCecBufSize, 2021u);
        EXPECT_EQ(s.out.pCecBuffer, callerBefore);
        EXPECT_TRUE(s.callerUntouched());

        // Everything not set below must be zero up to 309248: this layout has no checksum and no
        // second entry. Coefficients start at 20, so the last of 34 ends at byte 155.
        Bytes expected(kHandle, 0);
        expected[0] = s.record().ucCalibVersion;
        putLe32(expected, 4, entry.uiParamA);
        // The count is stored as it is, so -3 becomes FD FF FF FF, while no coefficient is copied
        // for it.
        putLe32(expected, 8, static_cast<uint32_t>(c.count));
        for (size_t k = 0; k < c.coefficients; ++k)
            putLe32(expected, 20 + 4 * k, floatBits(entry.fCoeff[k]));
        std::fill(expected.begin() + kPrececBufSize, expected.end(), kHandleFill);
        // The length is given outright because ownBytes would now stop at 2021.
        EXPECT_EQ(Bytes(s.own(), s.own() + kHandle), expected);
    }
}

TEST(PrececImage, RefusalsLeaveTheBufferAlone)
{
    const auto head = std::vector<LogRecord>{
        info(kPrePack, 363, "Zuvo_PRECEC_PackCameraParams enter function done !\n"),
    };
    const auto nullInput =
        head + std::vector<LogRecord>{error(kPrePack, 366, "Zuvo_PRECEC_PackCameraParams error:input ptr == NULL\n")};
    const struct {
        const char *name;
        size_t handleSize;
        std::function<int(Scene &)> run;
        std::vector<LogRecord> messages;
        // Tells how far the pack got: 5000 if it refused before setting the sizes, 2021 if after.
        // The missing buffer is noticed only after, so the caller's size has changed even though
        // nothing was packed.
        uint32_t callerSizeAfter;
    } cases[] = {
        {"null handle", kPrececBufSize, [](Scene &s) { return Zuvo_PRECEC_PackCameraParams(nullptr, &s.out); },
         nullInput, 5000},
        {"null output", kPrececBufSize, [](Scene &s) { return Zuvo_PRECEC_PackCameraParams(s.handle.get(), nullptr); },
         nullInput, 5000},
        {"handle's buffer missing", 0, [](Scene &s) { return Zuvo_PRECEC_PackCameraParams(s.handle.get(), &s.out); },
         std::vector<LogRecord>{
             prececPackMessages()[0], prececPackMessages()[1], prececPackMessages()[2],
             error(kPrePack, 382, "Zuvo_PRECEC_PackCameraParams error:output Cec buffer ptr == NULL\n")},
         2021},
        {"buffer one byte short", kPrececBufSize - 1,
         [](Scene &s) { return Zuvo_PRECEC_PackCameraParams(s.handle.get(), &s.out); },
         prececPackMessages() +
             std::vector<LogRecord>{error(kPrePackage, 1485,
                                          "Zuvo_PRECEC_PackageCameraParams error:PRECEC buffer size[309247] < PRECEC "
                                          "image size [309248] in need!\n"),
                                    prececPackFailed()},
         2021},
        {"35 coefficients", kPrececBufSize,
         [](Scene &s) {
             // One more than the 34 that an entry holds; with 34 the same call would write the
             // image.
             s.record().cyclicCoefficient[0].iCoeffNum = 35;
             return Zuvo_PRECEC_PackCameraParams(s.handle.get(), &s.out);
         },
         prececPackMessages() +
             std::vector<LogRecord>{
                 error(kPrePackage, 1489, "Zuvo_PRECEC_PackageCameraParams error:iCoeffNum[35] > 34!\n"),
                 prececPackFailed()},
         2021},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Scene s(c.handleSize, 5000);
        LogCapture capture;
        EXPECT_EQ(c.run(s), -1);
        EXPECT_EQ(capture.stop(), c.messages);
        if (c.handleSize > 0) {
            // Uses the real size, since the recorded one may be 2021 by now. In the case one byte
            // short the packager still reports 309247, the size that the handle had when the call
            // began.
            EXPECT_TRUE(s.ownUntouched(c.handleSize));
        }
        EXPECT_TRUE(s.callerUntouched());
        EXPECT_EQ(s.out.uiCecBufSize, c.callerSizeAfter);
    }
}

TEST(PrececPackage, RefusesMoreCoefficientsThanTheEntryHolds)
{
    // 35 coefficients would pass the room of the record's entry; the direct call refuses them too.
    OwnedHandle handle(1);
    handle.record(0).cyclicCoefficient[0].iCoeffNum = 35;
    Bytes buffer(kPrececBufSize, kHandleFill);
    EXPECT_EQ(Zuvo_PRECEC_PackageCameraParams(handle.get(), reinterpret_cast<char *>(buffer.data()),
                                              handle->pstOutputParams, 1),
              -1);
    EXPECT_EQ(buffer, Bytes(kPrececBufSize, kHandleFill));
    // The same handle and buffer then succeed with 34, which shows that the count alone caused the
    // refusal.
    handle.record(0).cyclicCoefficient[0].iCoeffNum = 34;
    EXPECT_EQ(Zuvo_PRECEC_PackageCameraParams(handle.get(), reinterpret_cast<char *>(buffer.data()),
                                              handle->pstOutputParams, 1),
              0);
    EXPECT_EQ(getLe32(buffer.data() + 8), 34u);
}

// After a pre-CEC pack the handle's buffer is known as 2,021 bytes only: later packs are refused.
TEST(PrececImage, LaterPacksOnTheHandleAreRefused)
{
    Scene s(kCecBufSize, kCecBufSize);
    {
        LogCapture capture;
        ASSERT_EQ(Zuvo_PRECEC_PackCameraParams(s.handle.get(), &s.out), -1);
    }
    // The first pack wrote its image here, as 317440 bytes have room for 309248. Filling again
    // lets the last checks show that the two later calls wrote nothing.
    std::memset(s.own(), kHandleFill, kCecBufSize);

    LogCapture capture;
    EXPECT_EQ(Zuvo_CEC_PackCameraParams(s.handle.get(), &s.out), -1);
    EXPECT_EQ(Zuvo_PRECEC_PackCameraParams(s.handle.get(), &s.out), -1);
    const std::vector<LogRecord> expected =
        packHead(2021, 2021) +
        std::vector<LogRecord>{
            error(kPackage, 1281,
                  "Zuvo_CEC_PackageCameraParams error:CEC buffer size[2021] < CEC image size [87108] in need!\n"),
            packageFailed()} +
        prececPackMessages() +
        std::vector<LogRecord>{error(kPrePackage, 1485,
                                     "Zuvo_PRECEC_PackageCameraParams error:PRECEC buffer size[2021] < PRECEC image "
                                     "size [309248] in need!\n"),
                               prececPackFailed()};
    EXPECT_EQ(capture.stop(), expected);
    EXPECT_TRUE(s.ownUntouched(kCecBufSize));
    EXPECT_TRUE(s.callerUntouched());
    EXPECT_TRUE(figuresMarked(s.record()));
}

} // namespace
