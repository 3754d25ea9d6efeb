// Offset OTP image and OEM buffer: byte layouts, FPN reduction, debug copies, messages and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "debug_dir.h"
#include "dump_lock.h"
#include "handle_builder.h"
#include "image_reference.h"
#include "log_capture.h"
#include "package_input_cases.h"
#include "temp_dir.h"
#include "zuvo_calib_ext.h"

using zuvo::test::DumpDirLock;
using zuvo::test::error;
using zuvo::test::info;
using zuvo::test::LogCapture;
using zuvo::test::LogRecord;
using zuvo::test::OwnedHandle;
using zuvo::test::prefixed;
using zuvo::test::readFile;
using zuvo::test::zuvoRecord;

namespace {

using Bytes = std::vector<unsigned char>;

// Leaves 180 bytes (4400 - 4220) that packing does not clear, so a clear or write that runs too
// far shows up as a lost 0xA5 fill.
constexpr size_t kHandleOffsetSize = 4400; // an OTP_Offset_Buffer_Size above the 4220 bytes cleared
// Larger than the handle's 4400 bytes, so 600 bytes of the caller's buffer must keep their fill
// after the copy, and the size field must visibly change from 5000 to 4400.
constexpr size_t kCallerOffsetSize = 5000;
// Stands 2560 bytes above the 317440 that packing asks for, which leaves room to see a write past
// the end of the OEM data.
constexpr size_t kCallerCecSize = 320000;
// Differs from the caller's fill, so a byte in the caller's buffer tells whether it was copied
// from the handle or was there from the start.
constexpr unsigned char kHandleFill = 0xA5;
constexpr unsigned char kCallerOffsetFill = 0x5A;
// Number of FPN values that count as the frame. It is also the length of the reduced FPN section,
// one byte per value, so the FPN checksum sits at offset 307200.
constexpr size_t kFpnValues = 307200;
constexpr const char kPack[] = "Zuvo_Offset_PackCameraParams";
constexpr const char kPackage[] = "Zuvo_Offset_PackageCameraParams";

// Gives each offset of the caller's CEC buffer a predictable byte: offset 0 gives 3, offset 1
// gives 10. Since 7 is odd, the bytes repeat only after 256 offsets, so a shift by any smaller
// distance changes them.
unsigned char cecPattern(size_t i)
{
    return static_cast<unsigned char>(i * 7 + 3);
}

// --- Reference rules, written out here apart from the library. ---

unsigned char refChecksum(const Bytes &b, size_t from, size_t size)
{
    // The hand-worked cases in this suite pin the rule down as the byte sum modulo 255, plus 1. A
    // sum of 319 gives 64 + 1 = 65, and a run of zeros gives 1, so the result lies in 1..255 and
    // always fits the byte.
    return zuvo::test::referenceChecksum(b.data() + from, size);
}

// The equivalent "low byte of v + 1" form of the reduction.
unsigned char refReduce(unsigned v)
{
    // Values up to 255 drop to 0. Above that the result wraps: 256 gives 1, 510 gives 255, and 511
    // gives 0 again because 512 is a multiple of 256.
    return v <= 255 ? 0 : static_cast<unsigned char>((v + 1) % 256);
}

// Turns floats into the byte order the images store, lowest byte first. Shifting the bit pattern,
// rather than copying memory, gives the same bytes on any host: 1.0f is 0x3F800000 and becomes 00
// 00 80 3F.
Bytes le(const float *values, size_t count)
{
    Bytes out;
    for (size_t i = 0; i < count; ++i) {
        uint32_t bits;
        // Copies the bits through memcpy because reading a float through an integer pointer would
        // break the aliasing rules.
        std::memcpy(&bits, &values[i], 4);
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<unsigned char>(bits >> (8 * k)));
    }
    return out;
}

Bytes le(float value)
{
    return le(&value, 1);
}

// --- Records with a distinct value in every field, so a misplaced copy shows. ---

void setCamera(Zuvo_Calib_CameraParam &c, float base)
{
    // The different fractions and offsets keep the fields of one camera apart. The reserved arrays
    // are filled too, so that copying one of them in place of the distortion values is caught.
    c.fFx = base + 0.5f;
    c.fFy = base + 1.5f;
    c.fCx = base + 2.5f;
    c.fCy = base + 3.5f;
    for (int k = 0; k < 5; ++k) {
        c.fReserved1[k] = base + 10.25f + k;
        c.fDistortion[k] = -(base + 20.125f + k);
        c.fReserved2[k] = base + 30.75f + k;
    }
}

// Fills a record from a seed so that records differ as well as fields: seeds 0, 1 and 2 start from
// 1000, 2000 and 3000. The seed also shifts the FPN values and the coefficients.
void fillDistinct(Zuvo_Calib_OutputParams &r, unsigned seed)
{
    const float base = 1000.0f * static_cast<float>(seed + 1);
    for (int cam = 0; cam < 3; ++cam) {
        // The DC cameras start at base and the others at base + 500, each 100 apart. Seed 0 gives
        // DC camera 0 an fFx of 1000.5 and plain camera 0 an fFx of 1500.5, so a mix-up of the two
        // arrays shows.
        setCamera(r.stIntrinsicParamDC[cam], base + 100.0f * cam);
        setCamera(r.stIntrinsicParam[cam], base + 500.0f + 100.0f * cam);
    }
    for (int i = 0; i < 196; ++i)
        r.OffsetParams[i] = base * 3.0f + 1.5f * i + 0.0625f;
    // Each of the six coefficient sets continues the count of the one before (e * 34 + k), so
    // taking a coefficient from the wrong set gives a wrong value. The images are expected to use
    // set 0 alone.
    for (int e = 0; e < 6; ++e) {
        r.cyclicCoefficient[e].ucParam = static_cast<uint8_t>(e + seed);
        r.cyclicCoefficient[e].iCoeffNum = 34;
        for (int k = 0; k < 34; ++k)
            r.cyclicCoefficient[e].fCoeff[k] = -(base * 0.001f + 0.01f * (e * 34 + k) + 0.003f);
    }
    // Runs through every value from 0 to 1299, since 37 shares no factor with 1300. The frame
    // therefore holds values on both sides of the 255 limit, and its largest value is 1299.
    for (size_t i = 0; i < ZUVO_FPN_CAPACITY; ++i)
        r.usFpnData[i] = static_cast<uint16_t>((i * 37 + seed * 11) % 1300);
    // Values past the frame must play no part, not even in the largest value.
    r.usFpnData[kFpnValues] = 65535;
}

// Looks at the frame only, so the 65535 that fillDistinct plants right after it is left out. For a
// record filled that way the result is 1299, the figure the log must show.
unsigned largestFpn(const Zuvo_Calib_OutputParams &r)
{
    unsigned largest = 0;
    for (size_t i = 0; i < kFpnValues; ++i)
        largest = std::max<unsigned>(largest, r.usFpnData[i]);
    return largest;
}

// --- Byte-range tables: each row names a stretch and where its bytes come from. ---

struct Range {
    std::string name;
    size_t from;
    size_t size;
    Bytes bytes;         // the stretch's content, unless it is a checksum
    size_t sumFrom = 0;  // for a checksum: the run it covers
    size_t sumSize = 0;
};

Range bytesRow(std::string name, size_t from, Bytes bytes)
{
    const size_t size = bytes.size();
    return Range{std::move(name), from, size, std::move(bytes)};
}

Range zeroRow(std::string name, size_t from, size_t size)
{
    return bytesRow(std::move(name), from, Bytes(size, 0));
}

// Makes a one-byte row. The run it covers must be built by earlier rows, because the sum is taken
// over the expected image as it stands at that moment.
Range checksumRow(std::string name, size_t at, size_t sumFrom, size_t sumSize)
{
    return Range{std::move(name), at, 1, {}, sumFrom, sumSize};
}

// Expects the caller's own bytes to survive. The pattern is taken at the absolute offset from + i,
// matching how Scene fills the whole buffer from offset 0.
Range patternRow(std::string name, size_t from, size_t size)
{
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = cecPattern(from + i);
    return bytesRow(std::move(name), from, std::move(b));
}

// Layout of the offset OTP image: three sections, each followed by its checksum byte, and zeros up
// to 4220. For the first section the run is 83 + 296 = 379, which is where its checksum stands.
// The rows need a bufferSize of at least 4220 to tile it.
std::vector<Range> offsetOtpRows(const Zuvo_Calib_OutputParams &r, size_t bufferSize, unsigned char fill)
{
    // Only DC camera 0 goes into the image. The other DC cameras and the whole stIntrinsicParam
    // array have no row here.
    const Zuvo_Calib_CameraParam &c = r.stIntrinsicParamDC[0];
    std::vector<Range> rows = {
        zeroRow("head", 0, 83),
        zeroRow("LenSection lead", 83, 4),
        bytesRow("fFx", 87, le(c.fFx)),
        bytesRow("fFy", 91, le(c.fFy)),
        bytesRow("fCx", 95, le(c.fCx)),
        bytesRow("fCy", 99, le(c.fCy)),
        zeroRow("LenSection gap", 103, 20),
        bytesRow("fDistortion", 123, le(c.fDistortion, 5)),
        zeroRow("LenSection tail", 143, 236),
        checksumRow("pLenCheckSumBuffer", 379, 83, 296),
        zeroRow("OffSection lead", 380, 4),
        bytesRow("OffsetParams 0..20", 384, le(r.OffsetParams, 21)),
        zeroRow("OffSection tail", 468, 636),
        checksumRow("pOffCheckSumBuffer", 1104, 380, 724),
        zeroRow("CecSection lead", 1105, 16),
        bytesRow("CEC coefficients 0..20", 1121, le(r.cyclicCoefficient[0].fCoeff, 21)),
        zeroRow("CecSection tail", 1205, 1920),
        checksumRow("pCecCheckSumBuffer", 3125, 1105, 2020),
        zeroRow("cleared after the image", 3126, 1094),
    };
    // A buffer of exactly 4220 bytes gets no extra row. With 4400 bytes the row covers the last
    // 180, which must still hold the fill.
    if (bufferSize > 4220)
        rows.push_back(bytesRow("not touched past 4220", 4220, Bytes(bufferSize - 4220, fill)));
    return rows;
}

// Layout of the caller's CEC buffer. Unlike the OTP image it takes 24 coefficients instead of 21,
// and the gaps around them are not cleared: they keep the caller's bytes, which the checksum over
// 307201..309220 then includes.
std::vector<Range> oemRows(const Zuvo_Calib_OutputParams &r, size_t bufferSize)
{
    // Uses the buffer form of the reduction, where values up to 255 become 0. The dump file
    // compress_fpn.bin shows 1 for those values and is checked separately.
    Bytes fpn(kFpnValues);
    for (size_t i = 0; i < kFpnValues; ++i)
        fpn[i] = refReduce(r.usFpnData[i]);
    return {
        bytesRow("FpnSection", 0, fpn),
        checksumRow("FPN_checksum", 307200, 0, 307200),
        patternRow("CecSection lead, caller's bytes", 307201, 16),
        bytesRow("CEC coefficients 0..23", 307217, le(r.cyclicCoefficient[0].fCoeff, 24)),
        patternRow("CecSection tail, caller's bytes", 307313, 1908),
        checksumRow("CECpararms_checksum", 309221, 307201, 2020),
        patternRow("never written", 309222, bufferSize - 309222),
    };
}

// Builds the expected image from the rows, checking that they tile the buffer without gaps.
Bytes expectedImage(const std::vector<Range> &rows, size_t size)
{
    // Rows are applied from first to last, so a checksum row must come after the stretch it sums.
    // Moved earlier, it would sum the zeros the image starts with.
    Bytes e(size, 0);
    size_t next = 0;
    for (const Range &row : rows) {
        // Reports a gap or an overlap by row name, so an edit to one offset or size in a table
        // points at the row that no longer fits.
        EXPECT_EQ(row.from, next) << "rows must tile the buffer, at " << row.name;
        if (row.sumSize != 0)
            e[row.from] = refChecksum(e, row.sumFrom, row.sumSize);
        else
            std::copy(row.bytes.begin(), row.bytes.end(), e.begin() + static_cast<long>(row.from));
        next = row.from + row.size;
    }
    // The last row must end exactly at the buffer's size, so no byte is left without an
    // expectation.
    EXPECT_EQ(next, size);
    return e;
}

// Compares stretch by stretch, so a failure names the field and its offset instead of printing one
// huge buffer. The expected bytes come from the built image and not from the rows, because
// checksum rows carry no bytes; both arguments must stem from the same rows.
void expectRanges(const unsigned char *actual, const std::vector<Range> &rows, const Bytes &expected)
{
    for (const Range &row : rows) {
        const auto begin = expected.begin() + static_cast<long>(row.from);
        EXPECT_EQ(Bytes(actual + row.from, actual + row.from + row.size),
                  Bytes(begin, begin + static_cast<long>(row.size)))
            << row.name << " at " << row.from;
    }
}

// --- A handle with its buffers and the caller's output, as the generation would hand them over. ---

struct Scene {
    explicit Scene(int distances = 1, size_t handleOffsetSize = kHandleOffsetSize)
        : handle(distances, handleOffsetSize, 0), callerOffset(kCallerOffsetSize, kCallerOffsetFill),
          callerCec(kCallerCecSize)
    {
        handle.settings().m_zuvo_offset_calib = ZUVO_CALIB_OFFSET;
        // With size 0 there may be no buffer behind the pointer, so the fill is skipped. The case
        // of a missing handle buffer relies on this.
        if (handleOffsetSize > 0)
            std::memset(handle->stOutput.pDualOffsetBuffer, kHandleFill, handleOffsetSize);
        // A pattern instead of a single fill lets the tests prove that the gaps in the OEM layout
        // keep the caller's bytes at their own offsets.
        for (size_t i = 0; i < callerCec.size(); ++i)
            callerCec[i] = cecPattern(i);
        // The sizes tell the pack function how much room the caller offers. On success the offset
        // size is overwritten with the handle's size, so it is an input and an output at once.
        out.uiDualOffsetBufSize = kCallerOffsetSize;
        out.pDualOffsetBuffer = callerOffset.data();
        out.uiCecBufSize = kCallerCecSize;
        out.pCecBuffer = callerCec.data();
    }

    int pack() { return Zuvo_Offset_PackCameraParams(handle.get(), &out); }
    const unsigned char *handleOffset() { return handle->stOutput.pDualOffsetBuffer; }
    // Takes the length from the handle itself, so it covers the whole buffer whatever size the
    // Scene was built with.
    bool handleOffsetUntouched()
    {
        const size_t size = handle->stOutput.uiDualOffsetBufSize;
        return Bytes(handleOffset(), handleOffset() + size) == Bytes(size, kHandleFill);
    }
    bool callerOffsetUntouched()
    {
        // The size field counts as part of the caller's state. A case that lowers it for the call
        // has to restore it before this check, or the check fails although no byte changed.
        return out.uiDualOffsetBufSize == kCallerOffsetSize &&
               callerOffset == Bytes(kCallerOffsetSize, kCallerOffsetFill);
    }
    bool callerCecUntouched()
    {
        for (size_t i = 0; i < callerCec.size(); ++i)
            if (callerCec[i] != cecPattern(i))
                return false;
        return true;
    }

    OwnedHandle handle;
    Bytes callerOffset;
    Bytes callerCec;
    Zuvo_Calib_Output out{};
};

// The library's own path of the file; dumpDir() in a test build.
std::string dumpFile(const char *name)
{
    zuvo::test::dumpDir();
    return zuvo::debugPath(name);
}

// Clears what earlier tests left, so that a file found after a pack was written by that pack.
// Files that do not exist are no error for std::filesystem::remove.
void removeDumps()
{
    for (const char *name : {"all_otp_data.bin", "compress_fpn.bin", "compress_fpn_orig.bin", "all_data.bin"})
        std::filesystem::remove(dumpFile(name));
}

Bytes fileBytes(const char *name)
{
    const std::string content = readFile(dumpFile(name));
    return Bytes(content.begin(), content.end());
}

// --- Offset OTP image. ---

TEST(OffsetOtp, EveryRangeComesFromRecordZeroAndIsCopiedToTheCaller)
{
    // The dump files have fixed names, so the lock is held while packing writes them. It is
    // declared first and so released last, after the Scene is gone.
    DumpDirLock lock;
    Scene s;
    fillDistinct(s.handle.record(0), 0);
    ASSERT_EQ(s.pack(), 0);

    const auto rows = offsetOtpRows(s.handle.record(0), kHandleOffsetSize, kHandleFill);
    const Bytes expected = expectedImage(rows, kHandleOffsetSize);
    expectRanges(s.handleOffset(), rows, expected);

    // The caller receives the handle's whole buffer, and its size.
    EXPECT_EQ(s.out.uiDualOffsetBufSize, kHandleOffsetSize);
    // The copy takes all 4400 bytes, not just the 4220 that packing fills, so bytes 4220..4399 of
    // the caller's buffer change from 0x5A to the handle's 0xA5. From 4400 on the caller's fill
    // remains.
    EXPECT_EQ(Bytes(s.callerOffset.begin(), s.callerOffset.begin() + kHandleOffsetSize), expected);
    EXPECT_EQ(Bytes(s.callerOffset.begin() + kHandleOffsetSize, s.callerOffset.end()),
              Bytes(kCallerOffsetSize - kHandleOffsetSize, kCallerOffsetFill));
}

TEST(OffsetOtp, ChecksumsDerivedByHand)
{
    DumpDirLock lock;
    Scene s;
    // The OEM checksum covers the caller's bytes around the coefficients. Zeroing them leaves only
    // the two coefficients in the sum, 319 + 63 = 382, which can be checked by hand.
    std::fill(s.callerCec.begin(), s.callerCec.end(), 0);
    Zuvo_Calib_OutputParams &r = s.handle.record(0);
    r.stIntrinsicParamDC[0].fFx = 1.0f;        // 00 00 80 3F: 191, checksum 192
    r.OffsetParams[0] = 2.0f;                  // 00 00 00 40: 64, checksum 65
    r.cyclicCoefficient[0].fCoeff[0] = -1.0f;  // 00 00 80 BF: 319, checksum 65
    r.cyclicCoefficient[0].fCoeff[23] = 0.5f;  // 00 00 00 3F: only the OEM buffer takes it, 382 -> 128
    r.usFpnData[0] = 256;                      // 1
    r.usFpnData[1] = 257;                      // 2: FPN sum 3, checksum 4
    ASSERT_EQ(s.pack(), 0);
    EXPECT_EQ(s.handleOffset()[379], 192);
    EXPECT_EQ(s.handleOffset()[1104], 65);
    EXPECT_EQ(s.handleOffset()[3125], 65);
    EXPECT_EQ(s.callerCec[307200], 4);
    EXPECT_EQ(s.callerCec[309221], 128);
}

// The lowest case of the checksum rule: a sum of 0 gives 0 mod 255 + 1 = 1. It relies on a new
// handle's record being zero, and on the zeroed CEC buffer for the OEM checksum.
TEST(OffsetOtp, AllZeroRecordGivesChecksumsOfOne)
{
    DumpDirLock lock;
    Scene s;
    std::fill(s.callerCec.begin(), s.callerCec.end(), 0);
    ASSERT_EQ(s.pack(), 0);
    EXPECT_EQ(s.handleOffset()[379], 1);
    EXPECT_EQ(s.handleOffset()[1104], 1);
    EXPECT_EQ(s.handleOffset()[3125], 1);
    EXPECT_EQ(s.callerCec[307200], 1);
    EXPECT_EQ(s.callerCec[309221], 1);
    // Samples the start of the image, the first byte of each section, the first byte after the
    // image and the last cleared byte. All of them held 0xA5 before the pack.
    for (size_t i : {size_t{0}, size_t{83}, size_t{380}, size_t{1105}, size_t{3126}, size_t{4219}})
        EXPECT_EQ(s.handleOffset()[i], 0) << i;
}

// Three filled records with different seeds make it visible if either image takes a value from
// record 1 or 2, or from the last record.
TEST(OffsetOtp, OnlyRecordZeroFeedsBothImages)
{
    DumpDirLock lock;
    Scene s(3);
    s.handle.settings().m_iBoardDistanceNum = 3;
    fillDistinct(s.handle.record(0), 0);
    fillDistinct(s.handle.record(1), 1);
    fillDistinct(s.handle.record(2), 2);
    ASSERT_EQ(s.pack(), 0);
    const auto otp = offsetOtpRows(s.handle.record(0), kHandleOffsetSize, kHandleFill);
    expectRanges(s.handleOffset(), otp, expectedImage(otp, kHandleOffsetSize));
    const auto oem = oemRows(s.handle.record(0), kCallerCecSize);
    expectRanges(s.callerCec.data(), oem, expectedImage(oem, kCallerCecSize));
}

TEST(OffsetOtp, ValuesAboveRepairedPackTheOffsetImage)
{
    DumpDirLock lock;
    Scene s;
    // The value is neither the offset nor the repaired setting, yet the pack takes the same road
    // as ZUVO_CALIB_OFFSET: the image is built and copied, and the caller's size becomes 4400.
    s.handle.settings().m_zuvo_offset_calib = 9;
    fillDistinct(s.handle.record(0), 0);
    ASSERT_EQ(s.pack(), 0);
    const auto rows = offsetOtpRows(s.handle.record(0), kHandleOffsetSize, kHandleFill);
    EXPECT_EQ(Bytes(s.callerOffset.begin(), s.callerOffset.begin() + kHandleOffsetSize),
              expectedImage(rows, kHandleOffsetSize));
    EXPECT_EQ(s.out.uiDualOffsetBufSize, kHandleOffsetSize);
}

// --- OEM buffer. ---

TEST(OemBuffer, EveryRangeAndTheCallersOwnBytes)
{
    DumpDirLock lock;
    Scene s;
    fillDistinct(s.handle.record(0), 0);
    ASSERT_EQ(s.pack(), 0);
    const auto rows = oemRows(s.handle.record(0), kCallerCecSize);
    expectRanges(s.callerCec.data(), rows, expectedImage(rows, kCallerCecSize));
}

TEST(OemBuffer, FpnReductionTable)
{
    // The rows sit at the edges of the rule: 255 and 256 around the limit, 510 and 511 around the
    // first wrap, 766 and 767 around the next, and the top of the 16-bit range. Rows 255 and 256
    // also differ in the buffer (0 and 1) but not in the dump (1 and 1).
    const struct {
        unsigned value;
        unsigned char inBuffer; // by hand from the rule
        unsigned char inDump;   // compress_fpn.bin shows 1 for values up to 255
    } table[] = {
        {0, 0, 1},       {1, 0, 1},       {255, 0, 1},     {256, 1, 1},       {257, 2, 2},
        {510, 255, 255}, {511, 0, 0},     {512, 1, 1},     {766, 255, 255},   {767, 0, 0},
        {1000, 233, 233}, {65534, 255, 255}, {65535, 0, 0},
    };
    DumpDirLock lock;
    Scene s;
    LogCapture capture;
    // Every later value of the frame stays 0 and reduces to 0, so the checksum depends on the
    // table's rows alone.
    for (size_t i = 0; i < std::size(table); ++i)
        s.handle.record(0).usFpnData[i] = static_cast<uint16_t>(table[i].value);
    ASSERT_EQ(s.pack(), 0);
    const Bytes dump = fileBytes("compress_fpn.bin");
    ASSERT_EQ(dump.size(), kFpnValues);
    for (size_t i = 0; i < std::size(table); ++i) {
        EXPECT_EQ(s.callerCec[i], table[i].inBuffer) << "value " << table[i].value;
        EXPECT_EQ(dump[i], table[i].inDump) << "value " << table[i].value;
    }
    // The table's buffer bytes add up to 1002; 1002 mod 255 = 237.
    EXPECT_EQ(s.callerCec[307200], 238);
    // The search is for single messages, so others may stand around them; the full order is
    // checked by the message tests.
    const auto &records = capture.stop();
    EXPECT_NE(std::find(records.begin(), records.end(),
                        info(kPack, 220, "Zuvo_Offset_PackCameraParams FPN_checksum: 1002 238\n")),
              records.end());
    EXPECT_NE(std::find(records.begin(), records.end(), info(kPack, 170, "Zuvo_Offset_PackCameraParams: 65535\n")),
              records.end());
}

TEST(OemBuffer, EveryFpnValueIsReducedByTheRule)
{
    DumpDirLock lock;
    Scene s;
    uint16_t *fpn = s.handle.record(0).usFpnData;
    // An odd multiplier makes the low 16 bits pass through all 65536 values before repeating. The
    // frame of 307200 holds four full rounds and part of a fifth, so each value is also met at
    // different positions.
    for (size_t i = 0; i < kFpnValues; ++i)
        fpn[i] = static_cast<uint16_t>(i * 40503u + 17u); // every 16-bit value, then again in order
    ASSERT_EQ(s.pack(), 0);
    const Bytes dump = fileBytes("compress_fpn.bin");
    ASSERT_EQ(dump.size(), kFpnValues);
    uint64_t sum = 0;
    for (size_t i = 0; i < kFpnValues; ++i) {
        // The buffer and the dump are checked for the same value and may differ only at 255 and
        // below, where the buffer holds 0 and the dump 1.
        const unsigned char reduced = refReduce(fpn[i]);
        ASSERT_EQ(s.callerCec[i], reduced) << "value " << fpn[i];
        ASSERT_EQ(dump[i], fpn[i] <= 255 ? 1 : reduced) << "value " << fpn[i];
        sum += reduced;
    }
    // The checksum follows the buffer's bytes, not the dump's. Summing the dump would add 1 for
    // every value up to 255 and give another result.
    EXPECT_EQ(s.callerCec[307200], sum % 255 + 1);
}

// The largest value is found wherever it stands among the lanes and blocks.
TEST(OemBuffer, LargestValueIsLoggedFromAnyPosition)
{
    const struct {
        size_t position;
        uint16_t value;
    } cases[] = {{0, 40000}, {7, 65535}, {8, 300}, {31, 65534}, {32, 256}, {100001, 1234}, {307199, 65535}};
    DumpDirLock lock;
    for (const auto &c : cases) {
        Scene s;
        uint16_t *fpn = s.handle.record(0).usFpnData;
        // The background of 7 lies below every value in the cases, so the planted value is the
        // only possible maximum.
        std::fill(fpn, fpn + kFpnValues, uint16_t{7});
        fpn[c.position] = c.value;
        LogCapture capture;
        ASSERT_EQ(s.pack(), 0);
        const auto &records = capture.stop();
        // Counts instead of merely finding, so the message must appear exactly once per pack.
        EXPECT_EQ(std::count(records.begin(), records.end(),
                             info(kPack, 170, "Zuvo_Offset_PackCameraParams: " + std::to_string(c.value) + "\n")),
                  1)
            << "position " << c.position;
    }
}

// --- Debug files. ---

TEST(OffsetDebugFiles, HoldTheirContents)
{
    DumpDirLock lock;
    removeDumps();
    Scene s;
    fillDistinct(s.handle.record(0), 0);
    ASSERT_EQ(s.pack(), 0);
    const Zuvo_Calib_OutputParams &r = s.handle.record(0);

    const auto otp = offsetOtpRows(r, kHandleOffsetSize, kHandleFill);
    const Bytes otpImage = expectedImage(otp, kHandleOffsetSize);
    // The file ends with the last checksum at 3125. The zeros that packing clears from 3126 up to
    // 4220 are not part of it.
    EXPECT_EQ(fileBytes("all_otp_data.bin"), Bytes(otpImage.begin(), otpImage.begin() + 3126));

    // Only the first vector gets its size up front and is filled by index. The second starts empty
    // and grows by two bytes per value.
    Bytes compressed(kFpnValues), original;
    for (size_t i = 0; i < kFpnValues; ++i) {
        const unsigned v = r.usFpnData[i];
        compressed[i] = v <= 255 ? 1 : refReduce(v);
        // The original values are stored unreduced, low byte first: 1000 becomes E8 03.
        original.push_back(static_cast<unsigned char>(v & 0xFF));
        original.push_back(static_cast<unsigned char>(v >> 8));
    }
    EXPECT_EQ(fileBytes("compress_fpn.bin"), compressed);
    EXPECT_EQ(fileBytes("compress_fpn_orig.bin"), original);

    const auto oem = oemRows(r, kCallerCecSize);
    const Bytes oemImage = expectedImage(oem, kCallerCecSize);
    // Holds the first 317440 bytes of the caller's buffer, including the pattern bytes behind the
    // last checksum. The remaining 2560 bytes of the buffer are left out.
    EXPECT_EQ(fileBytes("all_data.bin"), Bytes(oemImage.begin(), oemImage.begin() + 317440));
}

TEST(OffsetDebugFiles, AFileThatCannotBeWrittenIsSkipped)
{
    DumpDirLock lock;
    // Must come before the directory is made: an existing file of that name would make
    // create_directory fail.
    removeDumps();
    // A directory in the file's place makes its open fail.
    std::filesystem::create_directory(dumpFile("compress_fpn.bin"));
    Scene s;
    fillDistinct(s.handle.record(0), 0);
    const int result = s.pack();
    // Removed before anything is checked, so that the directory does not stay behind and block the
    // dump of a later test.
    std::filesystem::remove(dumpFile("compress_fpn.bin"));
    EXPECT_EQ(result, 0);
    // The files written after the blocked one must still be complete: 2 * 307200 = 614400 bytes
    // for the original values, and the full 317440 for the OEM data.
    EXPECT_EQ(fileBytes("compress_fpn_orig.bin").size(), 614400u);
    EXPECT_EQ(fileBytes("all_data.bin").size(), 317440u);
}

// --- The repaired road. ---

TEST(OffsetRepaired, WritesOnlyTheOemBuffer)
{
    DumpDirLock lock;
    // Needed for the check that all_otp_data.bin does not exist. Without it, a file left by an
    // earlier offset pack would make that check fail.
    removeDumps();
    Scene s;
    s.handle.settings().m_zuvo_offset_calib = ZUVO_CALIB_REPAIRED;
    fillDistinct(s.handle.record(0), 0);
    LogCapture capture;
    ASSERT_EQ(s.pack(), 0);
    const auto &records = capture.stop();

    EXPECT_TRUE(s.handleOffsetUntouched());
    EXPECT_TRUE(s.callerOffsetUntouched());
    EXPECT_FALSE(zuvo::test::fileExists(dumpFile("all_otp_data.bin")));
    EXPECT_EQ(fileBytes("compress_fpn.bin").size(), kFpnValues);
    EXPECT_EQ(fileBytes("compress_fpn_orig.bin").size(), 2 * kFpnValues);
    EXPECT_EQ(fileBytes("all_data.bin").size(), 317440u);

    const auto rows = oemRows(s.handle.record(0), kCallerCecSize);
    const Bytes oem = expectedImage(rows, kCallerCecSize);
    expectRanges(s.callerCec.data(), rows, oem);

    // Summed from the expected image and not from the caller's buffer, so the logged sum is
    // checked against a value the library had no part in.
    unsigned long fpnSum = 0;
    for (size_t i = 0; i < kFpnValues; ++i)
        fpnSum += oem[i];
    // After the size messages the list goes straight to the largest FPN value: the offset buffer
    // checks, the package step and the copy leave no message here. The last line shows 5000, the
    // caller's own size, because no copy has replaced it with 4400.
    const std::vector<LogRecord> expected = {
        info(kPack, 105, "Zuvo_Offset_PackCameraParams enter function done !\n"),
        info(kPack, 113, "Zuvo_Offset_PackCameraParams: pstOutput is OK!\n"),
        info(kPack, 116, "Zuvo_Offset_PackCameraParams: CEC: 320000, OFFSET: 5000\n"),
        info(kPack, 117, "Zuvo_Offset_PackCameraParams: CEC: 0, OFFSET: 4400\n"),
        info(kPack, 170, "Zuvo_Offset_PackCameraParams: " + std::to_string(largestFpn(s.handle.record(0))) + "\n"),
        info(kPack, 220,
             "Zuvo_Offset_PackCameraParams FPN_checksum: " + std::to_string(fpnSum) + " " +
                 std::to_string(oem[307200]) + "\n"),
        info(kPack, 246,
             "Zuvo_Offset_PackCameraParams CECpararms_checksum: 2020 " + std::to_string(oem[309221]) + "\n"),
        info(kPack, 298, "Zuvo_Offset_PackCameraParams: OEMINFO OK\n"),
        info(kPack, 300, "Zuvo_Offset_PackCameraParams: Zuvo_Offset_PackageCameraParams 5000 Success!\n"),
    };
    EXPECT_EQ(records, expected);
}

// --- Messages. ---

std::vector<LogRecord> packHead(const std::string &callerSizes, const std::string &handleSizes)
{
    return {
        info(kPack, 105, "Zuvo_Offset_PackCameraParams enter function done !\n"),
        info(kPack, 113, "Zuvo_Offset_PackCameraParams: pstOutput is OK!\n"),
        info(kPack, 116, "Zuvo_Offset_PackCameraParams: CEC: " + callerSizes + "\n"),
        info(kPack, 117, "Zuvo_Offset_PackCameraParams: CEC: " + handleSizes + "\n"),
    };
}

// Holds for the default Scene only, since the sizes 5000 and 4400 are part of the text. The first
// entry reports the size check and the second the pointer check, so a case that fails between them
// uses entry 0 alone.
const std::vector<LogRecord> kOffsetChecksPassed = {
    info(kPack, 129,
         "Zuvo_Offset_PackCameraParams: output Offset buffer size[5000] , Offset buffer size [4400] in need!\n"),
    info(kPack, 139, "Zuvo_Offset_PackCameraParams: output Offset buffer ptr is ok\n"),
};

// The part of a successful offset pack from entering the package function to the end of the copy.
// The arguments are the three checksums as numbers, in the order in which the sections lie in the
// image.
std::vector<LogRecord> packagedAndCopied(int len, int off, int cec)
{
    return {
        info(kPackage, 872, "Zuvo_Calib_PackageCameraParams: enter the function!\n"),
        info(kPackage, 878, "Zuvo_Calib_PackageCameraParams: memset OK!\n"),
        info(kPackage, 915, "Zuvo_Calib_PackageCameraParams:pLenCheckSumBuffer:" + std::to_string(len) + "!\n"),
        info(kPackage, 936, "Zuvo_Calib_PackageCameraParams:pOffCheckSumBuffer:" + std::to_string(off) + "!\n"),
        info(kPackage, 957, "Zuvo_Calib_PackageCameraParams:pCecCheckSumBuffer:" + std::to_string(cec) + "!\n"),
        info(kPack, 158, "Zuvo_Offset_PackCameraParams: memcpy begin\n"),
        info(kPack, 162, "Zuvo_Offset_PackCameraParams: memcpy end\n"),
    };
}

// Uses the same record as the test with checksums derived by hand, so 192, 65, 65, 4 and 128 must
// also appear in the log. The whole list is compared: a missing, extra or reordered message fails.
TEST(OffsetMessages, SuccessfulPackInOrder)
{
    DumpDirLock lock;
    Scene s;
    std::fill(s.callerCec.begin(), s.callerCec.end(), 0);
    Zuvo_Calib_OutputParams &r = s.handle.record(0);
    r.stIntrinsicParamDC[0].fFx = 1.0f;
    r.OffsetParams[0] = 2.0f;
    r.cyclicCoefficient[0].fCoeff[0] = -1.0f;
    r.cyclicCoefficient[0].fCoeff[23] = 0.5f;
    r.usFpnData[0] = 256;
    r.usFpnData[1] = 257;
    LogCapture capture;
    ASSERT_EQ(s.pack(), 0);
    const std::vector<LogRecord> expected =
        packHead("320000, OFFSET: 5000", "0, OFFSET: 4400") + kOffsetChecksPassed + packagedAndCopied(192, 65, 65) +
        std::vector<LogRecord>{
            info(kPack, 170, "Zuvo_Offset_PackCameraParams: 257\n"),
            info(kPack, 220, "Zuvo_Offset_PackCameraParams FPN_checksum: 3 4\n"),
            info(kPack, 246, "Zuvo_Offset_PackCameraParams CECpararms_checksum: 2020 128\n"),
            info(kPack, 298, "Zuvo_Offset_PackCameraParams: OEMINFO OK\n"),
            info(kPack, 300, "Zuvo_Offset_PackCameraParams: Zuvo_Offset_PackageCameraParams 4400 Success!\n"),
        };
    EXPECT_EQ(capture.stop(), expected);
}

// --- Failures and refusals: result, messages, and which buffers stay as they were. ---

struct FailCase {
    const char *name;
    size_t handleOffsetSize;
    std::function<int(Scene &)> run;
    std::vector<LogRecord> messages;
    bool handleOffsetUntouched;
    bool callerOffsetUntouched;
};

// Takes the settings away only for the call and puts them back, so the Scene ends with the handle
// it was built with. The pack must refuse with the same message as for a null handle.
int packWithSettingsHidden(Scene &s)
{
    Settings *settings = s.handle->pSetting;
    s.handle->pSetting = nullptr;
    const int result = s.pack();
    s.handle->pSetting = settings;
    return result;
}

// On the repaired road no package function checks the records, so the pack itself must refuse a
// null pointer. The pointer is restored afterwards, as the Scene's handle is still in use.
int packRepairedWithoutRecords(Scene &s)
{
    s.handle.settings().m_zuvo_offset_calib = ZUVO_CALIB_REPAIRED;
    Zuvo_Calib_OutputParams *records = s.handle->pstOutputParams;
    s.handle->pstOutputParams = nullptr;
    const int result = s.pack();
    s.handle->pstOutputParams = records;
    return result;
}

TEST(OffsetFailures, EachRefusesWithItsMessage)
{
    // Shared by the cases refused on their pointers. The repaired case takes only entry 1, because
    // there the refusal comes later, after the size messages.
    const auto enterAndNull = std::vector<LogRecord>{
        info(kPack, 105, "Zuvo_Offset_PackCameraParams enter function done !\n"),
        error(kPack, 108, "Zuvo_Offset_PackCameraParams error:input ptr == NULL\n"),
    };
    const auto head = packHead("320000, OFFSET: 5000", "0, OFFSET: 4400");
    // A refusal by the package function leaves two errors: its own, with the rejected count and
    // the allowed range, and then one from the pack that reports the code -1.
    const auto packageRefused = [](const std::string &range) {
        return std::vector<LogRecord>{
            error(kPackage, 869,
                  "Zuvo_Calib_PackageCameraParams: input param error,iTotalDistance" + range + "!\n"),
            error(kPack, 154, "Zuvo_Offset_PackageCameraParams error: Error Code[-1]!\n"),
        };
    };
    const FailCase cases[] = {
        {"null handle", kHandleOffsetSize, [](Scene &s) { return Zuvo_Offset_PackCameraParams(nullptr, &s.out); },
         enterAndNull, true, true},
        {"null output", kHandleOffsetSize,
         [](Scene &s) { return Zuvo_Offset_PackCameraParams(s.handle.get(), nullptr); }, enterAndNull, true, true},
        {"handle without settings", kHandleOffsetSize, packWithSettingsHidden, enterAndNull, true, true},
        {"caller offset buffer one byte short", kHandleOffsetSize,
         [](Scene &s) {
             // One byte below the 4400 needed, so the limit itself is tested. The size is refused
             // before the packing starts, and the handle's buffer keeps its fill.
             s.out.uiDualOffsetBufSize = kHandleOffsetSize - 1;
             const int result = s.pack();
             s.out.uiDualOffsetBufSize = kCallerOffsetSize; // to compare the rest
             return result;
         },
         packHead("320000, OFFSET: 4399", "0, OFFSET: 4400") +
             std::vector<LogRecord>{error(kPack, 123,
                                          "Zuvo_Offset_PackCameraParams error:output Offset buffer size[4399] < "
                                          "Offset buffer size [4400] in need!\n")},
         true, true},
        {"handle offset buffer missing", 0, [](Scene &s) { return s.pack(); },
         packHead("320000, OFFSET: 5000", "0, OFFSET: 0") +
             std::vector<LogRecord>{
                 info(kPack, 129,
                      "Zuvo_Offset_PackCameraParams: output Offset buffer size[5000] , Offset buffer size [0] in "
                      "need!\n"),
                 error(kPack, 134, "Zuvo_Offset_PackCameraParams error:output Offset buffer ptr == NULL\n")},
         true, true},
        {"caller offset buffer missing", kHandleOffsetSize,
         [](Scene &s) {
             // The size stays at 5000, so the size check passes and its message appears before the
             // null pointer is refused.
             s.out.pDualOffsetBuffer = nullptr;
             return s.pack();
         },
         head + std::vector<LogRecord>{kOffsetChecksPassed[0],
                                       error(kPack, 134,
                                             "Zuvo_Offset_PackCameraParams error:output Offset buffer ptr == NULL\n")},
         true, true},
        {"handle offset buffer below 4220", 4219, [](Scene &s) { return s.pack(); },
         packHead("320000, OFFSET: 5000", "0, OFFSET: 4219") +
             std::vector<LogRecord>{
                 info(kPack, 129,
                      "Zuvo_Offset_PackCameraParams: output Offset buffer size[5000] , Offset buffer size [4219] in "
                      "need!\n"),
                 info(kPack, 139, "Zuvo_Offset_PackCameraParams: output Offset buffer ptr is ok\n"),
                 error(kPack, 141,
                       "Zuvo_Offset_PackCameraParams error:Offset buffer size[4219] < Offset OTP size [4220] in "
                       "need!\n")},
         true, true},
        {"caller CEC buffer below 317440", kHandleOffsetSize,
         [](Scene &s) {
             // One below the limit of 317440. The message list ends with this error and has
             // nothing about the offset buffer, so the CEC size is checked first.
             s.out.uiCecBufSize = 317439;
             return s.pack();
         },
         packHead("317439, OFFSET: 5000", "0, OFFSET: 4400") +
             std::vector<LogRecord>{error(kPack, 119,
                                          "Zuvo_Offset_PackCameraParams error:output CEC buffer size[317439] < CEC "
                                          "buffer size [317440] in need!\n")},
         true, true},
        {"distance count 0", kHandleOffsetSize,
         [](Scene &s) {
             // The range (0,0] contains no number, so even the count 0 itself is refused.
             s.handle.settings().m_iBoardDistanceNum = 0;
             return s.pack();
         },
         head + kOffsetChecksPassed + packageRefused("[0] no in range of uiDistanceNum(0,0]"), true, true},
        {"distance count 256 passes as byte 0", kHandleOffsetSize,
         [](Scene &s) {
             // 256 does not fit in a byte and arrives as 0, while the upper limit in the message
             // is still printed as 256. The count is therefore refused although it equals the
             // limit.
             s.handle.settings().m_iBoardDistanceNum = 256;
             return s.pack();
         },
         head + kOffsetChecksPassed + packageRefused("[0] no in range of uiDistanceNum(0,256]"), true, true},
        {"repaired handle without records", kHandleOffsetSize, packRepairedWithoutRecords,
         head + std::vector<LogRecord>{enterAndNull[1]},
         true, true},
    };
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.name);
        DumpDirLock lock;
        Scene s(1, c.handleOffsetSize);
        // Nonzero data in the record means that a write made before the refusal would leave a
        // visible trace in the buffers.
        fillDistinct(s.handle.record(0), 0);
        LogCapture capture;
        // EXPECT rather than ASSERT, so the messages and buffers of this case, and the remaining
        // cases, are checked even when the result is wrong.
        EXPECT_EQ(c.run(s), -1);
        EXPECT_EQ(capture.stop(), c.messages);
        // The case with size 0 has no handle buffer to look at.
        if (c.handleOffsetSize > 0) {
            EXPECT_EQ(s.handleOffsetUntouched(), c.handleOffsetUntouched);
        }
        EXPECT_EQ(s.callerOffsetUntouched(), c.callerOffsetUntouched);
        EXPECT_TRUE(s.callerCecUntouched());
    }
}

// The one failure here that changes the caller's data. The CEC size still says 320000 and passes
// its check, so the null pointer is noticed only after the offset image has been packed and
// copied.
TEST(OffsetFailures, MissingCecBufferKeepsTheCopiedOffsetImage)
{
    DumpDirLock lock;
    Scene s;
    LogCapture capture;
    s.out.pCecBuffer = nullptr;
    EXPECT_EQ(s.pack(), -1);
    const std::vector<LogRecord> expected =
        packHead("320000, OFFSET: 5000", "0, OFFSET: 4400") + kOffsetChecksPassed + packagedAndCopied(1, 1, 1) +
        std::vector<LogRecord>{
            info(kPack, 170, "Zuvo_Offset_PackCameraParams: 0\n"),
            info(kPack, 174, "Zuvo_Offset_PackCameraParams:pstOutput->pCecBuffer is NULL\n"),
        };
    EXPECT_EQ(capture.stop(), expected);
    // Although the call returned -1, the caller's size is already 4400 and its buffer holds the
    // complete image.
    EXPECT_EQ(s.out.uiDualOffsetBufSize, kHandleOffsetSize);
    const auto rows = offsetOtpRows(s.handle.record(0), kHandleOffsetSize, kHandleFill);
    EXPECT_EQ(Bytes(s.callerOffset.begin(), s.callerOffset.begin() + kHandleOffsetSize),
              expectedImage(rows, kHandleOffsetSize));
}

// --- The package function on its own. ---

TEST(OffsetPackage, RefusesBadArgumentsBeforeClearing)
{
    // Each case names which of the handle, buffer and records to pass, and the counts to use. The
    // range text it carries completes the error message.
    for (const auto &c : zuvo::test::packageInputCases()) {
        SCOPED_TRACE(c.name);
        OwnedHandle handle(2);
        handle.settings().m_iBoardDistanceNum = c.boardDistanceNum;
        Bytes buffer(4220, kHandleFill);
        LogCapture capture;
        EXPECT_EQ(Zuvo_Offset_PackageCameraParams(c.withHandle ? handle.get() : nullptr,
                                                  c.withBuffer ? reinterpret_cast<char *>(buffer.data()) : nullptr,
                                                  c.withRecords ? handle->pstOutputParams : nullptr, c.total),
                  -1);
        EXPECT_EQ(capture.stop(),
                  std::vector<LogRecord>{error(kPackage, 869,
                                               std::string("Zuvo_Calib_PackageCameraParams: input param "
                                                           "error,iTotalDistance") +
                                                   c.range + "!\n")});
        // The fill is intact, so the arguments are checked before the 4220 bytes are cleared. The
        // single message in the log shows the same: neither the entry nor the memset message was
        // reached.
        EXPECT_EQ(buffer, Bytes(4220, kHandleFill));
    }
}

TEST(OffsetPackage, ReadsOnlyTheFirstRecordOfTheArray)
{
    DumpDirLock lock;
    OwnedHandle handle(3);
    handle.settings().m_iBoardDistanceNum = 3;
    for (int i = 0; i < 3; ++i)
        fillDistinct(handle.record(i), static_cast<unsigned>(i));
    // The 80 bytes past 4220 must keep their fill, which shows that the function clears a fixed
    // length on its own, without the pack around it.
    Bytes buffer(4300, kHandleFill);
    LogCapture capture;
    // Passes a total of 2 with three records in the array. The count is accepted, and the image
    // must still come from record 0 alone.
    ASSERT_EQ(Zuvo_Offset_PackageCameraParams(handle.get(), reinterpret_cast<char *>(buffer.data()),
                                              handle->pstOutputParams, 2),
              0);
    const auto rows = offsetOtpRows(handle.record(0), buffer.size(), kHandleFill);
    const Bytes expected = expectedImage(rows, buffer.size());
    expectRanges(buffer.data(), rows, expected);
    // Only the package function's messages, since nothing calls the pack here. The checksums come
    // from the expected image, not from the buffer under test.
    const std::vector<LogRecord> messages = {
        info(kPackage, 872, "Zuvo_Calib_PackageCameraParams: enter the function!\n"),
        info(kPackage, 878, "Zuvo_Calib_PackageCameraParams: memset OK!\n"),
        info(kPackage, 915,
             "Zuvo_Calib_PackageCameraParams:pLenCheckSumBuffer:" + std::to_string(expected[379]) + "!\n"),
        info(kPackage, 936,
             "Zuvo_Calib_PackageCameraParams:pOffCheckSumBuffer:" + std::to_string(expected[1104]) + "!\n"),
        info(kPackage, 957,
             "Zuvo_Calib_PackageCameraParams:pCecCheckSumBuffer:" + std::to_string(expected[3125]) + "!\n"),
    };
    EXPECT_EQ(capture.stop(), messages);
    // The package function writes this dump itself, so the file appears without a pack call. That
    // is also why this test takes the lock.
    EXPECT_EQ(fileBytes("all_otp_data.bin"), Bytes(expected.begin(), expected.begin() + 3126));
}

} // namespace
