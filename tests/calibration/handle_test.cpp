// Handle lifecycle: creation with its failures and release order, destruction, the image buffer
// and the temperature read from a file name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "allocation_ceiling.h"
#include "handle_builder.h"
#include "log_capture.h"
#include "temp_dir.h"
#include "zuvo_calib.h"
#include "zuvo_calib_ext.h"
#include "zuvo_settings.h"

using zuvo::test::AllocationCeiling;
using zuvo::test::formatted;
using zuvo::test::LogCapture;
using zuvo::test::LogRecord;
using zuvo::test::OwnedHandle;
using zuvo::test::prefixed;
using zuvo::test::TempDir;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitizer a request above this size fails like one on a full heap, instead of
// ending the process, so that the create call's allocation failures can be tested.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    // Without the first option a refused request aborts the process. The 64 MB limit has to stay
    // above what a successful call needs, such as the image buffer of 2,764,800 bytes, and below
    // the sizes the failure tests ask for: 123 MB for 100 records and about 2 GB for the oversized
    // buffers.
    return "allocator_may_return_null=1:max_allocation_size_mb=64";
}
#endif

namespace {

// These two names go into the prefix of the expected records, so they must keep the exact spelling
// that the library logs, including that of the destroy function.
constexpr const char kCreate[] = "Zuvo_Calib_Create";
constexpr const char kDestroy[] = "Zuvo_Calib_Destory";
// 960 * 720 * 4 = 2,764,800 bytes. Tests write at index kImageBytes - 1, so a buffer that is
// shorter shows up as an overrun in the sanitizer build.
constexpr size_t kImageBytes = 960 * 720 * 4;

// Placeholder in an expected message for an address the test cannot know (already released).
constexpr const char kAnyAddress[] = "<addr>";

// ---------------------------------------------------------------------------------------------
// Settings files.

struct SettingsSpec {
    // The four sizes below differ from one another, so a buffer allocated from the wrong setting
    // gets a visibly wrong size. This value takes part in the choice: with 1 the offset buffer
    // gets the depth size (96), with the other values tested it gets the offset size (160).
    int offsetCalib = ZUVO_CALIB_OFFSET;
    int calibVersion = 2;
    // The number of entries has to equal the input record's ucDistanceNum, which the fixture sets
    // to 2. A test that changes one without the other gets the distance mismatch error.
    std::vector<int> distances{50, 70};
    // The sizes are signed because tests also write negative ones into the file.
    long long depthSize = 96;
    long long offsetSize = 160;
    long long prececSize = 48;
    long long cecSize = 200;
};

// Joins the copies with commas and puts none at the end: repeated("10", 3) gives "10,10,10", and a
// count of 0 gives an empty text.
std::string repeated(const std::string &group, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += (i ? "," : "") + group;
    return text;
}

// A complete settings file: every required list and count, one camera record per distance.
std::string settingsYaml(const SettingsSpec &s)
{
    // Only the list itself is joined here, for example "50,70". The braces and quotes around it
    // are added when the line is written.
    std::string distances;
    for (size_t i = 0; i < s.distances.size(); ++i)
        distances += (i ? "," : "") + std::to_string(s.distances[i]);
    // The distance count, the photo list and the camera thresholds are all written from this one
    // number, so a spec with more distances still gives a consistent file.
    const size_t n = s.distances.size();
    std::ostringstream y;
    // The keys are indented by three spaces to lie inside the Settings map. The test that removes
    // the Board_Distance line searches for that exact indentation, so the layout can't be changed
    // here alone.
    y << "%YAML:1.0\n---\nSettings:\n"
      << "   Zuvo_Offset_Calib: " << s.offsetCalib << "\n"
      << "   QZ_Calib_Version: " << s.calibVersion << "\n"
      << "   Board_Distance_Num: " << n << "\n"
      << "   Board_Distance: \"{" << distances << "}\"\n"
      << "   Photos_In_One_Distance: \"" << repeated("10", n) << "\"\n"
      << "   OTP_Depth_Buffer_Size: " << s.depthSize << "\n"
      << "   OTP_Offset_Buffer_Size: " << s.offsetSize << "\n"
      << "   OTP_PRECEC_Buffer_Size: " << s.prececSize << "\n"
      << "   OTP_CEC_Buffer_Size: " << s.cecSize << "\n"
      << "   OTP_FPN_Buffer_Size: 1024\n"
      << "   Freq_data: \"100\"\n"
      << "   CEC_GrayThreshold: \"{100,200}\"\n"
      << "   CEC_GrayThreshold_Num: 2\n"
      << "   CEC_Roi: \"{{10,20},{30,40}}\"\n"
      << "   CEC_Roi_Num: 2\n"
      << "   CEC_groundTruth60M: \"1.0,2.0\"\n"
      << "   CEC_groundTruth100M: \"1.5,2.5\"\n"
      << "   CEC_groundTruth_Num: 2\n"
      << "   CEC_Phase_offset: \"0.1,0.2\"\n"
      << "   CEC_left_threshold: \"0.3\"\n"
      << "   Additional_Offset_Roi: \"1,2,3,4\"\n"
      << "   Additional_Offset_threshold: \"0.5\"\n"
      << "   Camera_Params: \"1,0,320,240,320,240,0,0,25,0,0,0,0,0,0,0,0\"\n"
      // The storage reader takes texts of up to 4 KiB: short items leave room for 100 distances.
      << "   Camera_Params_Threshold: \"" << repeated("1,0,9,9,9,9,5,5,2,2,2,1,1,1,0,0,0", n) << "\"\n"
      << "   Depth_Check_Mode_Num: 12\n"
      << "   Depth_Check_Threshold: \"" << repeated("1,1,1,1,1", 12) << "\"\n"
      << "   Depth_Check_parameter: \"1,2,0.5,0.25\"\n";
    return y.str();
}

// ---------------------------------------------------------------------------------------------
// Expected log records.

struct Expected {
    // info() fills in 4 and error() fills in 6. The one warning record, for a PinID without a
    // vendor, is written out with 5.
    int priority;
    std::string message; // kAnyAddress stands for any address printed by %p
};

// Formats with the C library's own %p, so the text has the form the same conversion gives in a log
// record. 32 characters hold "0x", 16 hex digits and the terminator.
std::string addr(const void *pointer)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

// How %p shows a null pointer depends on the C library, so the text is produced and not spelled
// out. Where it doesn't begin with "0x", as with "(nil)", it can't be matched by kAnyAddress, and
// a test expecting a failed allocation has to ask for it with nil().
std::string nil()
{
    return addr(nullptr);
}

// The line number is part of the compared text, so a record with the right words but logged under
// another number doesn't match.
Expected info(const char *function, int line, const std::string &text)
{
    return {4, prefixed(function, line, text)};
}

// For records of the create call only. Errors logged by functions it calls, such as GetSetting,
// are written out in the tests with their own function name.
Expected error(int line, const std::string &text)
{
    return {6, prefixed(kCreate, line, text)};
}

// Allocation and release notes repeat the source path and the line after the prefix.
Expected note(const char *function, int line, const std::string &what, const std::string &address)
{
    return info(function, line, "./ZuvoCalib," + std::to_string(line) + "," + what + " address:" + address + "!\n");
}

// The what text has to contain the verb as well, for example "malloc pCecBuffer", because note()
// only adds the word "address".
Expected createNote(int line, const std::string &what, const std::string &address)
{
    return note(kCreate, line, what, address);
}

// The long long parameter takes unsigned 32-bit sizes and signed values alike without changing
// them. The blank before the newline belongs to the logged text.
Expected valueNote(int line, const std::string &what, long long value)
{
    return info(kCreate, line,
                "./ZuvoCalib," + std::to_string(line) + "," + what + " = " + std::to_string(value) + " \n");
}

// Reads "0x" and as many hex digits as follow, and leaves end just past the last one. A bare "0x"
// is refused. Since the scan is greedy, the text after a placeholder must not begin with a hex
// digit; in the notes an exclamation mark follows. pos may equal the text's length but must not
// exceed it, or compare() throws.
bool isAddress(const std::string &text, size_t pos, size_t &end)
{
    if (text.compare(pos, 2, "0x") != 0)
        return false;
    end = pos + 2;
    while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end])))
        ++end;
    return end > pos + 2;
}

// Whole-message match in which each placeholder matches one non-null address.
bool matches(const std::string &pattern, const std::string &text)
{
    // Pattern and text need separate positions, because the placeholder has 6 characters while the
    // address it stands for can have any length.
    size_t p = 0, t = 0;
    const size_t hole = std::strlen(kAnyAddress);
    while (p < pattern.size()) {
        // Tested before the literal comparison, so a placeholder in the pattern is never compared
        // character by character with the text.
        if (pattern.compare(p, hole, kAnyAddress) == 0) {
            size_t end;
            if (!isAddress(text, t, end))
                return false;
            p += hole;
            t = end;
        } else {
            // The length check comes first: a text that ends before its pattern is a mismatch and
            // isn't read past its end.
            if (t >= text.size() || text[t] != pattern[p])
                return false;
            ++p;
            ++t;
        }
    }
    // The pattern is used up here; text left over after it makes the match fail, so a longer
    // message is not accepted for its beginning.
    return t == text.size();
}

// The sanitizer reports a refused allocation on standard error, inside the captured text.
std::string withoutSanitizerLines(const std::string &message)
{
    // Splits the message into lines, drops those that start with "==" and name AddressSanitizer,
    // and joins the rest again. Both conditions are needed, so that a library message that merely
    // contains one of the two is kept.
    std::string kept;
    std::istringstream lines(message);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        if (line.rfind("==", 0) == 0 && line.find("AddressSanitizer") != std::string::npos)
            continue;
        // The newline goes in front of each kept line but the first. The flag changes only when a
        // line is kept, so a dropped first line leaves no empty line behind.
        kept += (first ? "" : "\n") + line;
        first = false;
    }
    // getline() swallows the final newline, and nearly all expected messages end with one, so it
    // is put back if the original had it.
    if (!message.empty() && message.back() == '\n')
        kept += "\n";
    return kept;
}

// Compares pair by pair up to the shorter list, then reports the surplus on either side. The
// checks are non-fatal, so a single run shows all differences and the test still gets to its later
// checks and cleanup.
void expectLog(const std::vector<LogRecord> &records, const std::vector<Expected> &expected)
{
    const size_t n = std::min(records.size(), expected.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string message = withoutSanitizerLines(records[i].message);
        // Priority, tag and text are checked in one condition, so a mismatch prints the whole
        // record once. The tag has to keep the library's spelling.
        EXPECT_TRUE(records[i].priority == expected[i].priority && records[i].tag == "Zuvo_For_Andriod" &&
                    matches(expected[i].message, message))
            << "record " << i << "\n  actual:   " << records[i] << "\n  expected: {" << expected[i].priority
            << ", \"" << expected[i].message << "\"}";
    }
    EXPECT_EQ(records.size(), expected.size());
    // At most one of the two loops runs: n is the shorter length, so one of the lists has already
    // been used up.
    for (size_t i = n; i < records.size(); ++i)
        ADD_FAILURE() << "unexpected record " << i << ": " << records[i];
    for (size_t i = n; i < expected.size(); ++i)
        ADD_FAILURE() << "missing record " << i << ": " << expected[i].message;
}

// These two records open the log of the create call even when it is refused for a null input
// record, so each expected create log starts with them.
std::vector<Expected> banner()
{
    return {info(kCreate, 145, "Zuvo: version is Version:v2.4 for RQN-VEKA - 20211025"),
            info(kCreate, 146, "Zuvo: modify the precec memset size. when CEC->QFRP->CEC, no FPN data !")};
}

void append(std::vector<Expected> &to, const std::vector<Expected> &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// The records up to the settings object, with the addresses of handle and settings.
std::vector<Expected> untilSettings(const std::string &handle, const std::string &settings)
{
    // The settings object is created before the settings file is looked at. Failures with that
    // file, even an empty path, therefore come after these four records.
    std::vector<Expected> log = banner();
    log.push_back(createNote(155, "malloc pHandle", handle));
    log.push_back(createNote(166, "malloc pSetting", settings));
    return log;
}

using Slopes = std::vector<std::vector<double>>;

// One row per group, in the order lumentum, vertilite, ams used by slopeLog(). The numbers repeat
// the bundled temperature_shift.txt and are compared exactly, so a change to that file has to be
// made here too.
const Slopes kSampleSlopes = {{1.8432, 1.7961, 1.9105, 1.8824},
                              {2.1367, 2.0918, 2.2043, 2.1552},
                              {1.5219, 1.4873, 1.5602, 1.5391}};

// One record per group with its four slopes and a fifth number, which is 1.000000 for lumentum as
// well. The selection that leaves lumentum's dFlag at 2.0 is logged only after these records.
std::vector<Expected> slopeLog(const Slopes &s)
{
    // The two arrays are parallel: the group at index g is logged under lines[g] with names[g], so
    // both must keep the row order of the slopes.
    const int lines[] = {351, 365, 379};
    const char *names[] = {"lumentum", "vertilite", "ams"};
    std::vector<Expected> log;
    for (int g = 0; g < 3; ++g)
        log.push_back(info(kCreate, lines[g],
                           std::string("Zuvo_Calib_Create: PinID = ") + names[g] +
                               ", slope value = " + formatted("%f", s[g][0]) + ", " + formatted("%f", s[g][1]) + ", " +
                               formatted("%f", s[g][2]) + ", " + formatted("%f", s[g][3]) + ", " +
                               formatted("%f", 1.0) + "! \n"));
    return log;
}

// flag is the text after "flag ==": "2.000000" when the slopes were loaded and "0.000000" after an
// empty file. The first two records have the same words and differ only in their line number.
std::vector<Expected> lumentumSelection(const std::string &pin, const char *flag)
{
    return {info(kCreate, 391, "Offset_ApplyTemp: PinID = " + pin + "! \n"),
            info(kCreate, 394, "Offset_ApplyTemp: PinID = " + pin + "! \n"),
            info(kCreate, 399,
                 std::string("Offset_ApplyTemp: PinID = oflim_lumentum || sunny_lumentum! flag == ") + flag + " \n")};
}

// Reads the pointers out of the handle, so it has to be called before the handle is destroyed. The
// order of the entries is the release order being tested, with the handle last. The image buffer
// has no entry, because destroying the handle leaves it to the host.
std::vector<Expected> destroyLog(const Zuvo_Calib_Handle &h)
{
    return {note(kDestroy, 114, "free pSetting", addr(h.pSetting)),
            note(kDestroy, 116, "free pDualOffsetBuffer", addr(h.stOutput.pDualOffsetBuffer)),
            note(kDestroy, 118, "free pCecBuffer", addr(h.stOutput.pCecBuffer)),
            note(kDestroy, 120, "free pstOutputParams", addr(h.pstOutputParams)),
            note(kDestroy, 122, "free pDepthCalib", addr(&h)),
            info(kDestroy, 125, "Zuvo_Calib_Destory: Release memory OK!\n")};
}

// ---------------------------------------------------------------------------------------------
// Fixture: a settings file and the bundled temperature-shift sample, an input record using them.

Zuvo_Calib_Handle *const kUntouched = reinterpret_cast<Zuvo_Calib_Handle *>(0x5a5a5a5a);

// SetUp() prepares an input that succeeds as it stands. A test changes one part of it, calls
// create() or expectCreateFails(), and compares records_ and handle_. A handle that is still in
// handle_ at the end is released by TearDown(); a test that destroys it itself must first put
// kUntouched back.
class CreateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The braces value-initialise the record, so the fields that no test sets don't hold
        // leftover heap contents.
        input_.reset(new Zuvo_Calib_InputParams{});
        writeSettings(SettingsSpec{});
        tempPath_ = zuvo::test::dataPath("temperature_shift.txt");
        input_->uiCalibType = ZUVO_CALIB_OFFSET;
        // Matches the two default distances, 50 and 70, of SettingsSpec.
        input_->ucDistanceNum = 2;
        // The record points into the fixture's string and owns nothing. Changing the string may
        // move its characters, so tests go through setTempFile() and setPin(), which set the
        // pointer again.
        input_->TemperatureShiftFile = tempPath_.data();
        input_->PinID = pin_.data();
    }

    void TearDown() override
    {
        // kUntouched is a made-up address that must never be dereferenced; it means that no live
        // handle is held.
        if (handle_ != kUntouched && handle_ != nullptr) {
            // Fetched before the destroy call, because that call releases the handle but not the
            // image, and the pointer could not be read afterwards.
            unsigned char *image = handle_->pImageBuf;
            // Takes in the release notes, so they don't mix with the test's output.
            LogCapture quiet;
            Zuvo_Calib_Destory(handle_);
            std::free(image);
        }
    }

    // The file name is fixed, so a later call in the same test replaces the earlier settings.
    // Loops over several cases rely on this.
    void writeSettings(const SettingsSpec &spec) { setSettingPath(dir_.write("settings.yaml", settingsYaml(spec))); }

    void setSettingPath(const std::string &path)
    {
        // Strictly less, to leave room for the terminator. A failed ASSERT leaves only this
        // function, and the record then keeps its former path.
        ASSERT_LT(path.size(), sizeof input_->szSettingFile);
        // Clears the whole field first, so no tail of a longer former path remains and the copy is
        // terminated.
        std::memset(input_->szSettingFile, 0, sizeof input_->szSettingFile);
        std::memcpy(input_->szSettingFile, path.data(), path.size());
        // Kept for the expected messages that quote the path.
        settingPath_ = path;
    }

    // The assignment can reallocate the string, which would leave PinID pointing at released
    // memory if it weren't set again.
    void setPin(const std::string &pin)
    {
        pin_ = pin;
        input_->PinID = pin_.data();
    }

    void setTempFile(const std::string &path)
    {
        tempPath_ = path;
        input_->TemperatureShiftFile = tempPath_.data();
    }

    int create(Zuvo_Calib_Output *buffers = nullptr)
    {
        // The marker lets a test tell a call that left the caller's pointer alone from one that
        // stored null. It also overwrites a handle from an earlier call, so a test that creates
        // several has to release each one first.
        handle_ = kUntouched;
        LogCapture capture;
        const int result = Zuvo_Calib_Create(input_.get(), buffers, &handle_);
        // Stopping the capture hands over the records. They are kept in the fixture because the
        // int result is needed for the return code.
        records_ = capture.stop();
        return result;
    }

    // A call that fails after the settings object was set up: its code, the records that follow
    // the object's note, and the caller's pointer left as it was.
    void expectCreateFails(int code, const std::vector<Expected> &afterSettings, Zuvo_Calib_Output *buffers = nullptr)
    {
        EXPECT_EQ(create(buffers), code);
        // Placeholders are used because a failed call gives out no handle from which the two
        // addresses could be read.
        std::vector<Expected> log = untilSettings(kAnyAddress, kAnyAddress);
        append(log, afterSettings);
        expectLog(records_, log);
        EXPECT_EQ(handle_, kUntouched);
    }

    // The records from the offset buffer's note to the record array's, for a live handle.
    std::vector<Expected> buffersLog(uint32_t type, bool cecCopied, const std::string &offsetAddress) const
    {
        // Needs a successful create(), since sizes and addresses are read from the handle. The
        // offset address comes in as a parameter because a repair replaces the first offset
        // buffer: the note then shows an address that the handle no longer holds.
        const Zuvo_Calib_Handle &h = *handle_;
        std::vector<Expected> log;
        log.push_back(createNote(231, "malloc pDualOffsetBuffer", offsetAddress));
        log.push_back(valueNote(240, "pstInputParams->uiCalibType", type));
        // The note is written for a size of 0 too, and the CEC buffer's note follows it even then.
        log.push_back(valueNote(253, "pHandle->stOutput.uiCecBufSize", h.stOutput.uiCecBufSize));
        log.push_back(createNote(257, "malloc pCecBuffer", addr(h.stOutput.pCecBuffer)));
        if (cecCopied) {
            // These two records appear only if stored CEC bytes were really copied. The second has
            // error priority, while the call still returns 0.
            log.push_back(info(kCreate, 290, "pCalibBufs->.uiCecBufSize = " + std::to_string(h.stOutput.uiCecBufSize) +
                                                 " \n"));
            log.push_back(error(292, "Zuvo_Calib_Create:ZUVO_CALIB_REPAIR create_buffer\n"));
        }
        log.push_back(createNote(299, "malloc pstOutputParams", addr(h.pstOutputParams)));
        return log;
    }

    // Uses the fixture's path and pin, so it fits only tests that set them through the setters.
    // The null path is logged as "(null)" and is written out in its own test.
    std::vector<Expected> tempFileLog() const
    {
        return {info(kCreate, 329,
                     "Zuvo_Calib_Create:TemperatureShiftFile = " + tempPath_ + ", PinID = " + pin_ + "! \n")};
    }

    // The whole log of a successful call with the bundled sample and a lumentum PinID.
    std::vector<Expected> successLog(uint32_t type, bool cecCopied, bool offsetReallocated) const
    {
        // Joins the parts in the order in which the call logs them. It assumes the sample's slopes
        // and a pin that selects lumentum; tests with other data put their log together from the
        // same parts.
        const Zuvo_Calib_Handle &h = *handle_;
        std::vector<Expected> log = untilSettings(addr(&h), addr(h.pSetting));
        append(log, buffersLog(type, cecCopied, offsetReallocated ? kAnyAddress : addr(h.stOutput.pDualOffsetBuffer)));
        append(log, tempFileLog());
        append(log, slopeLog(kSampleSlopes));
        append(log, lumentumSelection(pin_, "2.000000"));
        return log;
    }

    TempDir dir_;
    // Its two pointers lead into tempPath_ and pin_ below, and the strings must therefore stay
    // alive and unchanged during a create call.
    std::unique_ptr<Zuvo_Calib_InputParams> input_;
    std::string settingPath_;
    std::string tempPath_;
    // Contains "lumentum", so a plain create() takes the selection that successLog() expects.
    std::string pin_ = "sunny_lumentum";
    // Either kUntouched or a handle that the fixture owns and releases in TearDown().
    Zuvo_Calib_Handle *handle_ = kUntouched;
    std::vector<LogRecord> records_;
};

// ---------------------------------------------------------------------------------------------
// Failures before anything is allocated or with the settings file.

TEST_F(CreateTest, NullInputRecordFailsBeforeAnyAllocation)
{
    // Calls the library directly, because create() passes the fixture's input record and can't
    // pass null.
    handle_ = kUntouched;
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_Create(nullptr, nullptr, &handle_), -1);
    std::vector<Expected> log = banner();
    // Nothing but the refusal follows the banner. The missing "malloc pHandle" note is what shows
    // that no handle was allocated.
    log.push_back(error(150, "Zuvo_Calib_Create:input params error!\n"));
    expectLog(capture.stop(), log);
    EXPECT_EQ(handle_, kUntouched);
}

// The stored buffers are null in all three cases. That matters only for the repair type, which
// takes its sizes from them; the offset type is created successfully without them in other tests.
TEST_F(CreateTest, ArgumentsThatCannotBeUsedAreRefusedLikeAMissingInputRecord)
{
    struct Case {
        const char *name;
        bool nullPin;
        uint32_t type;
        bool nullAddress;
    };
    const Case cases[] = {{"null_pin", true, ZUVO_CALIB_OFFSET, false},
                          {"repair_without_stored_buffers", false, ZUVO_CALIB_REPAIR, false},
                          {"null_address_for_the_handle", false, ZUVO_CALIB_OFFSET, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set again in each round, so that the null pin of the first case doesn't make the later
        // ones fail for the wrong reason.
        input_->PinID = c.nullPin ? nullptr : pin_.data();
        input_->uiCalibType = c.type;
        handle_ = kUntouched;
        LogCapture capture;
        EXPECT_EQ(Zuvo_Calib_Create(input_.get(), nullptr, c.nullAddress ? nullptr : &handle_), -1);
        std::vector<Expected> log = banner();
        log.push_back(error(150, "Zuvo_Calib_Create:input params error!\n"));
        expectLog(capture.stop(), log);
        EXPECT_EQ(handle_, kUntouched);
    }
}

TEST_F(CreateTest, EmptySettingPathFails)
{
    // An empty path has its own message and is not reported as a file that can't be opened.
    setSettingPath("");
    expectCreateFails(-1, {error(196, "Zuvo_Calib_Create:input setting file null!\n")});
}

TEST_F(CreateTest, MissingSettingFileFailsWithItsPath)
{
    // Nothing is written under this name in the test's own directory, so opening it has to fail.
    setSettingPath(dir_.file("absent.yaml"));
    expectCreateFails(-1, {error(187, "Zuvo_Calib_Create:input setting file [" + settingPath_ + "] open error!\n")});
}

TEST_F(CreateTest, SettingPathWithoutTerminatorIsRefusedWithinItsField)
{
    // The field is followed by the temperature-shift pointer: reading on would show its bytes.
    std::memset(input_->szSettingFile, 'a', sizeof input_->szSettingFile);
    // Built with an explicit length, as the field has no terminator. The field is filled directly
    // because setSettingPath() refuses a path of this size. The expected "]" right after the last
    // "a" shows that reading stopped at the end of the field.
    const std::string path(sizeof input_->szSettingFile, 'a');
    expectCreateFails(-1, {error(187, "Zuvo_Calib_Create:input setting file [" + path + "] open error!\n")});
}

TEST_F(CreateTest, UnparsableSettingFileFailsWithReadSettingCode)
{
    // The list and the map are left open, so the file exists and can be opened but can't be
    // parsed. This separates the read error from the open error.
    setSettingPath(dir_.write("broken.yaml", "%YAML:1.0\n---\nSettings: { Board_Distance: [1, 2\n"));
    expectCreateFails(ZUVO_CALIB_ERR_READ_SETTING,
                      {{6, prefixed("GetSetting", 22, "Could not open the configuration file: \"")},
                       error(206, "Zuvo_Calib_Create:read setting file error!\n")});
}

TEST_F(CreateTest, InvalidSettingsFailWithReadSettingCode)
{
    std::string yaml = settingsYaml(SettingsSpec{});
    // The colon and blank in the search text keep it from finding Board_Distance_Num, which comes
    // earlier in the file.
    const size_t at = yaml.find("   Board_Distance: ");
    // Erases from the start of the line up to and including its newline, so the neighbouring lines
    // stay whole.
    yaml.erase(at, yaml.find('\n', at) + 1 - at);
    setSettingPath(dir_.write("invalid.yaml", yaml));
    // The failure is logged at three levels, from the list parser through GetSetting to the create
    // call, and in that order.
    expectCreateFails(ZUVO_CALIB_ERR_READ_SETTING,
                      {{6, prefixed("PraseParams", 107, "String2Vector_int: Check distance [] not set! \n")},
                       {6, prefixed("GetSetting", 32, "GetSetting:Invalid input detected. Application stopping.\n")},
                       error(206, "Zuvo_Calib_Create:read setting file error!\n")});
}

TEST_F(CreateTest, StorageWithoutSettingsMapHasNoChartDistanceAndFails)
{
    // The file parses, but it has no Settings map. GetSetting therefore logs nothing, and only the
    // create call's own record is expected.
    setSettingPath(dir_.write("other.yaml", "%YAML:1.0\n---\nOther: 1\n"));
    input_->ucDistanceNum = 1; // the default distance count, so that only the missing distance fails
    expectCreateFails(ZUVO_CALIB_ERR_READ_SETTING, {error(206, "Zuvo_Calib_Create:read setting file error!\n")});
}

TEST_F(CreateTest, DistanceCountMismatchFails)
{
    SettingsSpec spec;
    // The file is consistent in itself with three distances; only the input record's count of 2
    // disagrees. The message names the input's count first.
    spec.distances = {50, 70, 90};
    writeSettings(spec);
    input_->ucDistanceNum = 2;
    expectCreateFails(-1, {error(216, "Zuvo_Calib_Create:input distance(2) != distance in configure(3)!\n")});
}

TEST_F(CreateTest, NegativeBufferSizeIsRefusedBeforeAnyBufferIsAllocated)
{
    struct Case {
        const char *key;
        // A pointer to member lets one loop set a different size of the spec in each case.
        long long SettingsSpec::*size;
        uint32_t calibType; // a type that would otherwise allocate by this size
    };
    const Case cases[] = {{"OTP_Depth_Buffer_Size", &SettingsSpec::depthSize, ZUVO_CALIB_CAMERA},
                          {"OTP_Offset_Buffer_Size", &SettingsSpec::offsetSize, ZUVO_CALIB_OFFSET},
                          {"OTP_PRECEC_Buffer_Size", &SettingsSpec::prececSize, ZUVO_CALIB_PRECEC},
                          {"OTP_CEC_Buffer_Size", &SettingsSpec::cecSize, ZUVO_CALIB_CROSSTALK_CHECK}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        SettingsSpec spec;
        // The depth size is used for the offset buffer only if this setting asks for it, so the
        // camera case has to switch it. Otherwise the negative value would belong to a buffer that
        // is never allocated.
        spec.offsetCalib = c.calibType == ZUVO_CALIB_CAMERA ? ZUVO_CALIB_CAMERA : ZUVO_CALIB_OFFSET;
        // The member access c.size binds tighter than the pointer-to-member operator, so this sets
        // the field that the case names.
        spec.*c.size = -2;
        writeSettings(spec);
        input_->uiCalibType = c.calibType;
        expectCreateFails(ZUVO_CALIB_ERR_READ_SETTING,
                          {error(209, std::string("Zuvo_Calib_Create:setting buffer size ") + c.key + "(-2) < 0!\n")});
    }
    // A size nothing uses is refused all the same, and the first negative one is named.
    SettingsSpec spec;
    // Two sizes are negative, and the offset type uses neither of them. The single expected record
    // shows that the check goes by the order of the sizes and stops at the first bad one, whatever
    // the calibration type.
    spec.depthSize = -1;
    // Gives -2147483648, the smallest value of a 32-bit int.
    spec.cecSize = -2147483647LL - 1;
    writeSettings(spec);
    input_->uiCalibType = ZUVO_CALIB_OFFSET;
    expectCreateFails(ZUVO_CALIB_ERR_READ_SETTING,
                      {error(209, "Zuvo_Calib_Create:setting buffer size OTP_Depth_Buffer_Size(-1) < 0!\n")});
}

// The buffer notes up to the record array's, with the calibration type and the CEC size.
std::vector<Expected> buffersUntilRecords(int type, long long cecSize, const std::string &records)
{
    // For calls that fail after these steps, where no handle is left to read addresses from as
    // buffersLog() does. Only the record array's text is a parameter, because one test expects
    // that allocation to be refused and passes nil().
    return {createNote(231, "malloc pDualOffsetBuffer", kAnyAddress),
            valueNote(240, "pstInputParams->uiCalibType", type),
            valueNote(253, "pHandle->stOutput.uiCecBufSize", cecSize),
            createNote(257, "malloc pCecBuffer", kAnyAddress),
            createNote(299, "malloc pstOutputParams", records)};
}

// Shared by the tests for a missing file and a null path, which have to end in the same record.
const Expected kNoTempFile =
    error(386, "[Error] Zuvo_Calib_Create: no TemperatureShiftFile.txt exist, Please Check the file! \n");

TEST_F(CreateTest, MissingTemperatureShiftFileFailsAfterEverythingWasSetUp)
{
    // The file is opened as the last step, so the settings, both buffers and the records already
    // exist at that point and have to be released. The sanitizer build's leak check covers this.
    setTempFile(dir_.file("no_such_file.txt"));
    // 3 is the offset type as it is logged, and its CEC size is 0.
    std::vector<Expected> tail = buffersUntilRecords(3, 0, kAnyAddress);
    append(tail, tempFileLog());
    tail.push_back(kNoTempFile);
    expectCreateFails(ZUVO_CALIB_ERR_NO_TEMP_FILE, tail);
}

TEST_F(CreateTest, NullTemperatureShiftPathFailsLikeAMissingFile)
{
    input_->TemperatureShiftFile = nullptr;
    std::vector<Expected> tail = buffersUntilRecords(3, 0, kAnyAddress);
    // Written out because tempFileLog() would name the fixture's path, while the null pointer is
    // logged as "(null)".
    tail.push_back(info(kCreate, 329, "Zuvo_Calib_Create:TemperatureShiftFile = (null), PinID = " + pin_ + "! \n"));
    tail.push_back(kNoTempFile);
    expectCreateFails(ZUVO_CALIB_ERR_NO_TEMP_FILE, tail);
}

// ---------------------------------------------------------------------------------------------
// Allocation failures, provoked with sizes that a full heap refuses.

TEST_F(CreateTest, OffsetBufferNotAllocatedReleasesSettingsAndHandle)
{
    SettingsSpec spec;
    spec.offsetSize = 0x7FFFFFFF; // the largest size a settings file can give
    writeSettings(spec);
    // Created after the settings file was written, and in force until the end of the test, so it
    // covers the whole create call.
    AllocationCeiling ceiling;
    // Without a working limit the system might grant the large request, and the expected failure
    // would not come.
    if (!ceiling.holds())
        GTEST_SKIP() << AllocationCeiling::kIgnored;
    // The refused allocation is still noted, with a null address, before the error. No type or CEC
    // record follows, so the call stopped at the first buffer.
    expectCreateFails(-1, {createNote(231, "malloc pDualOffsetBuffer", nil()),
                           error(234, "Zuvo_Calib_Create:malloc output buffer error!\n")});
}

TEST_F(CreateTest, CecBufferNotAllocatedReleasesTheBuffers)
{
    SettingsSpec spec;
    // For the pre-CEC type this is the size of the CEC buffer. The offset buffer keeps its 160
    // bytes and is allocated, so the failure comes at the second buffer.
    spec.prececSize = 0x7FFFFFFF;
    writeSettings(spec);
    input_->uiCalibType = ZUVO_CALIB_PRECEC;
    AllocationCeiling ceiling;
    if (!ceiling.holds())
        GTEST_SKIP() << AllocationCeiling::kIgnored;
    expectCreateFails(-1, {createNote(231, "malloc pDualOffsetBuffer", kAnyAddress),
                           valueNote(240, "pstInputParams->uiCalibType", 0),
                           valueNote(253, "pHandle->stOutput.uiCecBufSize", 0x7FFFFFFF),
                           createNote(257, "malloc pCecBuffer", nil()),
                           error(260, "Zuvo_Calib_Create:malloc output buffer error!\n")});
}

TEST_F(CreateTest, RepairOffsetBufferNotAllocatedReleasesTheBuffers)
{
    // Ten real bytes, so the CEC allocation succeeds and the failure is left to the offset buffer.
    std::vector<unsigned char> cec(10, 0x11);
    Zuvo_Calib_Output stored{};
    // A repair first allocates the offset buffer by the settings, which succeeds, and later one of
    // the stored size. That second request of 4,294,967,295 bytes is the one refused, which is why
    // the error follows the CEC buffer's note.
    stored.uiDualOffsetBufSize = 0xFFFFFFFFu; // the stored image's size, with no image behind it
    stored.uiCecBufSize = static_cast<uint32_t>(cec.size());
    stored.pCecBuffer = cec.data();
    input_->uiCalibType = ZUVO_CALIB_REPAIR;
    AllocationCeiling ceiling;
    if (!ceiling.holds())
        GTEST_SKIP() << AllocationCeiling::kIgnored;
    expectCreateFails(-1,
                      {createNote(231, "malloc pDualOffsetBuffer", kAnyAddress),
                       valueNote(240, "pstInputParams->uiCalibType", 5),
                       valueNote(253, "pHandle->stOutput.uiCecBufSize", 10),
                       createNote(257, "malloc pCecBuffer", kAnyAddress),
                       error(260, "Zuvo_Calib_Create:malloc output buffer error!\n")},
                      &stored);
}

TEST_F(CreateTest, RecordArrayNotAllocatedReleasesTheBuffers)
{
    SettingsSpec spec;
    spec.distances.clear();
    for (int d = 1; d <= 100; ++d) // 100 records take 123 MB
        spec.distances.push_back(d);
    writeSettings(spec);
    // Has to equal the number of distances, or the call would end with the mismatch error before
    // it allocates a buffer.
    input_->ucDistanceNum = 100;
    // The record array is the only refused allocation: both buffers are small and keep their
    // placeholder addresses.
    std::vector<Expected> tail = buffersUntilRecords(3, 0, nil());
    tail.push_back(error(302, "Zuvo_Calib_Create:malloc output params buffer error!\n"));
    AllocationCeiling ceiling;
    if (!ceiling.holds())
        GTEST_SKIP() << AllocationCeiling::kIgnored;
    expectCreateFails(-1, tail);
}

// ---------------------------------------------------------------------------------------------
// Successful creation: buffer sizes and copies per calibration type.

struct TypeCase {
    const char *name;
    uint32_t calibType;
    int offsetCalib;
    // If false, the create call gets a null pointer in place of the stored output.
    bool storedBuffers;
    uint32_t offsetSize; // expected sizes of the handle's buffers
    uint32_t cecSize;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const TypeCase &c, std::ostream *os)
{
    *os << c.name;
}

// Settings sizes: depth 96, offset 160, pre-CEC 48, CEC 200; stored buffers of 300 and 250 bytes.
const TypeCase kTypeCases[] = {
    {"precec", ZUVO_CALIB_PRECEC, 3, true, 160, 48},
    {"camera_with_depth_sized_offset", ZUVO_CALIB_CAMERA, 1, true, 96, 0},
    {"crosstalk_check", ZUVO_CALIB_CROSSTALK_CHECK, 3, true, 160, 200},
    {"offset", ZUVO_CALIB_OFFSET, 3, true, 160, 0},
    {"offset_with_depth_setting", ZUVO_CALIB_OFFSET, 1, true, 96, 0},
    {"offset_with_setting_zero", ZUVO_CALIB_OFFSET, 0, true, 160, 0},
    {"offset_with_negative_setting", ZUVO_CALIB_OFFSET, -2, true, 160, 0},
    {"offset_without_stored_buffers", ZUVO_CALIB_OFFSET, 3, false, 160, 0},
    {"depth_check", ZUVO_CALIB_DEPTH_CHECK, 4, true, 160, 0},
    {"repair_takes_stored_sizes", ZUVO_CALIB_REPAIR, 3, true, 300, 250},
    {"repaired", ZUVO_CALIB_REPAIRED, 8, true, 160, 0},
    {"unlisted_type", 7, 3, true, 160, 0},
};

// Starts at 1 and wraps at 256: index 36 gives 253 and index 37 gives 260, kept as 4. Neighbouring
// bytes differ, so a copy shifted by one position is noticed.
unsigned char offsetPattern(size_t i)
{
    return static_cast<unsigned char>(i * 7 + 1);
}

// Another step and start than the offset pattern: it begins 5, 18, 31 against 1, 8, 15. Mixing up
// the two stored buffers therefore fails at the first byte.
unsigned char cecPattern(size_t i)
{
    return static_cast<unsigned char>(i * 13 + 5);
}

// Adds the parameter to the full fixture, so settings, input and cleanup work as in the plain
// tests.
class CreateByType : public CreateTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(CreateByType, SizesTheBuffersAndCopiesTheStoredOnes)
{
    const TypeCase &c = GetParam();
    SettingsSpec spec;
    spec.offsetCalib = c.offsetCalib;
    writeSettings(spec);
    input_->uiCalibType = c.calibType;
    // Both are longer than the buffers made from the settings (at most 160 and 200 bytes), so a
    // size that was taken from the stored side by mistake would show.
    std::vector<unsigned char> storedOffset(300), storedCec(250);
    for (size_t i = 0; i < storedOffset.size(); ++i)
        storedOffset[i] = offsetPattern(i);
    for (size_t i = 0; i < storedCec.size(); ++i)
        storedCec[i] = cecPattern(i);
    // The empty braces clear the members between each size and its pointer.
    Zuvo_Calib_Output stored{300, {}, storedOffset.data(), 250, {}, storedCec.data()};

    ASSERT_EQ(create(c.storedBuffers ? &stored : nullptr), 0);
    ASSERT_NE(handle_, kUntouched);
    const Zuvo_Calib_Output &own = handle_->stOutput;
    EXPECT_EQ(own.uiDualOffsetBufSize, c.offsetSize);
    EXPECT_EQ(own.uiCecBufSize, c.cecSize);
    ASSERT_NE(own.pDualOffsetBuffer, nullptr);
    ASSERT_NE(own.pCecBuffer, nullptr); // an allocation of 0 bytes included
    // The handle must own its bytes: it releases them when it is destroyed, while these belong to
    // the test's vector.
    EXPECT_NE(own.pDualOffsetBuffer, storedOffset.data());
    // A buffer that receives no copy starts cleared: the packs hand it to the host whole.
    for (size_t i = 0; i < own.uiDualOffsetBufSize; ++i)
        ASSERT_EQ(own.pDualOffsetBuffer[i], c.storedBuffers ? offsetPattern(i) : 0) << "offset byte " << i;
    // Only a repair takes over the stored CEC bytes. For the other types the CEC buffer stays
    // cleared even when stored bytes were passed.
    const bool repair = c.calibType == ZUVO_CALIB_REPAIR;
    for (size_t i = 0; i < own.uiCecBufSize; ++i)
        ASSERT_EQ(own.pCecBuffer[i], repair ? cecPattern(i) : 0) << "CEC byte " << i;

    // A repair sets both flags: the CEC copy is logged, and the offset buffer named in the first
    // note has been replaced.
    expectLog(records_, successLog(c.calibType, repair, repair));
    EXPECT_EQ(handle_->pSetting->m_zuvo_offset_calib, c.offsetCalib);
}

// The case names become part of the test names, so they must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Types, CreateByType, ::testing::ValuesIn(kTypeCases),
                         [](const ::testing::TestParamInfo<TypeCase> &info) { return info.param.name; });

TEST_F(CreateTest, StoredOffsetBufferShorterThanTheHandlesIsCopiedOnlyAsFarAsItReaches)
{
    // 100 stored bytes for a 160-byte buffer: the sanitizer build shows any read past them.
    std::vector<unsigned char> storedOffset(100);
    for (size_t i = 0; i < storedOffset.size(); ++i)
        storedOffset[i] = offsetPattern(i);
    // The stored side has 100 bytes and the handle's buffer 160, so the copy has to take the
    // smaller of the two.
    Zuvo_Calib_Output stored{100, {}, storedOffset.data(), 0, {}, nullptr};
    ASSERT_EQ(create(&stored), 0);
    ASSERT_EQ(handle_->stOutput.uiDualOffsetBufSize, 160u);
    for (size_t i = 0; i < storedOffset.size(); ++i)
        ASSERT_EQ(handle_->stOutput.pDualOffsetBuffer[i], offsetPattern(i)) << "offset byte " << i;
}

TEST_F(CreateTest, StoredOffsetBufferOfSizeZeroOrWithoutBytesIsNotCopied)
{
    std::vector<unsigned char> storedOffset(300, 0xAB);
    // The first case has bytes but a size of 0, the second a size of 300 but no bytes. Either one
    // alone has to prevent the copy.
    const Zuvo_Calib_Output cases[] = {{0, {}, storedOffset.data(), 0, {}, nullptr},
                                       {300, {}, nullptr, 0, {}, nullptr}};
    // Taken by value, since the create call wants a pointer to a non-const output.
    for (Zuvo_Calib_Output stored : cases) {
        ASSERT_EQ(create(&stored), 0);
        EXPECT_EQ(handle_->stOutput.uiDualOffsetBufSize, 160u);
        TearDown();
        // TearDown() leaves the old address in handle_, and GoogleTest calls it once more after
        // the test. Without this reset the last handle would be released twice.
        handle_ = kUntouched;
    }
}

TEST_F(CreateTest, RepairWithoutStoredCecBytesKeepsTheSizeAndLogsNoCopy)
{
    std::vector<unsigned char> storedOffset(300, 0x42);
    // The CEC size of 1000 comes without bytes. The handle still takes over the size and allocates
    // the buffer, while the offset image is copied as usual.
    Zuvo_Calib_Output stored{300, {}, storedOffset.data(), 1000, {}, nullptr};
    input_->uiCalibType = ZUVO_CALIB_REPAIR;
    ASSERT_EQ(create(&stored), 0);
    EXPECT_EQ(handle_->stOutput.uiCecBufSize, 1000u);
    EXPECT_NE(handle_->stOutput.pCecBuffer, nullptr);
    EXPECT_EQ(handle_->stOutput.uiDualOffsetBufSize, 300u);
    EXPECT_EQ(handle_->stOutput.pDualOffsetBuffer[299], 0x42);
    // The CEC copy is expected as absent, the replaced offset buffer as present; the two flags are
    // independent.
    expectLog(records_, successLog(ZUVO_CALIB_REPAIR, false, true));
}

TEST_F(CreateTest, BundledSettingsSamplesCreateAPreCecHandle)
{
    // The same settings in every storage format the reader takes.
    for (const char *name : {"settings.yaml", "settings.xml", "settings.json", "settings.yaml.gz"}) {
        SCOPED_TRACE(name);
        setSettingPath(zuvo::test::dataPath(name));
        input_->uiCalibType = ZUVO_CALIB_PRECEC;
        ASSERT_EQ(create(), 0);
        // These sizes, and the distances and version below, are the contents of the bundled
        // samples. All four files have to hold the same values.
        EXPECT_EQ(handle_->stOutput.uiDualOffsetBufSize, 4220u);
        EXPECT_EQ(handle_->stOutput.uiCecBufSize, 309248u);
        EXPECT_EQ(handle_->pstOutputParams[0].ucDistance, 50);
        EXPECT_EQ(handle_->pstOutputParams[1].ucDistance, 70);
        EXPECT_EQ(handle_->pstOutputParams[1].ucCalibVersion, 1);
        expectLog(records_, successLog(ZUVO_CALIB_PRECEC, false, false));
        TearDown();
        handle_ = kUntouched;
    }
}

// ---------------------------------------------------------------------------------------------
// Handle fields, record headers and status bytes.

TEST_F(CreateTest, FillsTheHandleAndStampsEveryRecordHeader)
{
    SettingsSpec spec;
    spec.calibVersion = 258;           // low byte 2
    spec.distances = {50, 70, 300};    // 300 keeps its low byte, 44
    writeSettings(spec);
    input_->ucDistanceNum = 3;
    ASSERT_EQ(create(), 0);
    const Zuvo_Calib_Handle &h = *handle_;
    EXPECT_EQ(h.uiImageBufWidth, 960u);
    EXPECT_EQ(h.uiImageBufHeight, 720u);
    ASSERT_NE(h.pImageBuf, nullptr);
    // Writing the first and the last byte makes the sanitizer build report a buffer shorter than
    // 960 * 720 * 4.
    h.pImageBuf[0] = 1; // the whole buffer is the host's to write
    h.pImageBuf[kImageBytes - 1] = 1;
    ASSERT_NE(h.pSetting, nullptr);
    // The settings object points back to its handle and shares the image pointer, so both have to
    // be set once the handle and its image buffer exist.
    EXPECT_EQ(h.pSetting->m_pHandle, &h);
    EXPECT_EQ(h.pSetting->m_pImageBuf, h.pImageBuf);
    EXPECT_EQ(h.pSetting->m_iBoardDistanceNum, 3);

    const uint8_t distances[] = {50, 70, 44};
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE("record " + std::to_string(j));
        const Zuvo_Calib_OutputParams &record = h.pstOutputParams[j];
        // Viewed as raw bytes to pin down the layout: version, distance and the status byte 0xFF
        // are the first three bytes of each record.
        const auto *bytes = reinterpret_cast<const unsigned char *>(&record);
        EXPECT_EQ(bytes[0], 2);
        EXPECT_EQ(bytes[1], distances[j]);
        EXPECT_EQ(bytes[2], 0xFF);
        // Every other byte is 0, except record 0's temperature-shift slopes.
        const size_t slopesBegin = offsetof(Zuvo_Calib_OutputParams, stTempShift);
        const size_t slopesEnd = slopesBegin + sizeof record.stTempShift;
        // Counted and checked once per record, so a record that wasn't cleared gives one failure
        // and not thousands.
        size_t nonZero = 0;
        for (size_t i = 3; i < sizeof record; ++i)
            if (bytes[i] != 0 && !(j == 0 && i >= slopesBegin && i < slopesEnd))
                ++nonZero;
        EXPECT_EQ(nonZero, 0u);
        // Only record 0 receives the temperature data; the flags of the later records have to stay
        // 0.
        if (j > 0) {
            for (const auto &group : record.stTempShift)
                EXPECT_EQ(group.dFlag, 0.0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The temperature-shift file and the PinID through the create call.

TEST_F(CreateTest, LoadsTheSampleFileIntoRecordZeroAndSelectsByPin)
{
    // The pin contains two vendor names. The expected flags of 2.0 for lumentum and 1.0 for ams
    // show that lumentum takes precedence.
    setPin("module_ams_lumentum");
    ASSERT_EQ(create(), 0);
    const Zuvo_Calib_TempShift *t = handle_->pstOutputParams[0].stTempShift;
    // Compared exactly: the file and kSampleSlopes hold the same decimal numbers, which convert to
    // the same doubles.
    for (int g = 0; g < 3; ++g)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(t[g].dSlope[k], kSampleSlopes[g][k]) << "group " << g << " slope " << k;
    EXPECT_EQ(t[0].dFlag, 2.0);
    EXPECT_EQ(t[1].dFlag, 1.0);
    EXPECT_EQ(t[2].dFlag, 1.0);
    expectLog(records_, successLog(ZUVO_CALIB_OFFSET, false, false));
}

TEST_F(CreateTest, EmptyTemperatureShiftFileSucceedsWithNothingLoaded)
{
    // The file exists but has no content, which counts as success, unlike a missing file.
    setTempFile(dir_.write("empty.txt", ""));
    ASSERT_EQ(create(), 0);
    for (const auto &group : handle_->pstOutputParams[0].stTempShift) {
        EXPECT_EQ(group.dFlag, 0.0);
        for (double slope : group.dSlope)
            EXPECT_EQ(slope, 0.0);
    }
    const Zuvo_Calib_Handle &h = *handle_;
    // The log is put together by hand because slopeLog() has no place in it: no group was loaded,
    // so no slopes are logged.
    std::vector<Expected> log = untilSettings(addr(&h), addr(h.pSetting));
    append(log, buffersLog(ZUVO_CALIB_OFFSET, false, addr(h.stOutput.pDualOffsetBuffer)));
    append(log, tempFileLog());
    // The pin still selects lumentum, but the flag it reports stays 0.
    append(log, lumentumSelection(pin_, "0.000000"));
    expectLog(records_, log);
}

TEST_F(CreateTest, PinNamingNoVendorOnlyWarns)
{
    // The vendor names are matched in lower case, so "AMS" selects none of them.
    setPin("AMS");
    ASSERT_EQ(create(), 0);
    // The slopes were loaded, which leaves 1.0 in each group, and none was raised to 2.0.
    for (const auto &group : handle_->pstOutputParams[0].stTempShift)
        EXPECT_EQ(group.dFlag, 1.0);
    // Has to be fatal: with fewer than two records, end() - 2 below would point before the start
    // of the vector.
    ASSERT_GE(records_.size(), 2u);
    // The braces build a vector from the iterator pair, so only the last two records are compared.
    expectLog({records_.end() - 2, records_.end()},
              {info(kCreate, 391, "Offset_ApplyTemp: PinID = AMS! \n"),
               {5, prefixed(kCreate, 421, "[warning] Offset_ApplyTemp: PinID is error! \n")}});
}

// ---------------------------------------------------------------------------------------------
// Destruction.

TEST_F(CreateTest, DestroyReleasesAllButTheImageBuffer)
{
    ASSERT_EQ(create(), 0);
    Zuvo_Calib_Handle *h = handle_;
    // Taken while the handle is alive, since its fields can't be read after the call.
    const std::vector<Expected> expected = destroyLog(*h);
    unsigned char *image = h->pImageBuf;
    // From here on the test owns the handle. Without the reset TearDown() would destroy it a
    // second time.
    handle_ = kUntouched;
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_Destory(h), 0);
    expectLog(capture.stop(), expected);
    // Still the host's: writable after the handle is gone, and released by the host.
    image[kImageBytes - 1] = 7;
    std::free(image);
}

TEST_F(CreateTest, DestroyAfterDeletingTheImageBufferLeavesNothingBehind)
{
    ASSERT_EQ(create(), 0);
    Zuvo_Calib_Handle *h = handle_;
    handle_ = kUntouched;
    // Releases the image and clears the pointer, so the later destroy call leaves nothing for the
    // host to free.
    EXPECT_EQ(Zuvo_Calib_DeleteImageBuf(h), 0);
    EXPECT_EQ(h->pImageBuf, nullptr);
    const std::vector<Expected> expected = destroyLog(*h);
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_Destory(h), 0);
    expectLog(capture.stop(), expected);
}

// Like free(), destroying null is accepted. It returns 0 and logs nothing, not even the final
// "Release memory OK!" record.
TEST(Destroy, NullHandleReturnsZeroSilently)
{
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_Destory(nullptr), 0);
    EXPECT_TRUE(capture.stop().empty());
}

TEST(Destroy, ReleasesWhateverFieldsAreSetAndNotesTheNullOnes)
{
    // A handle with only its settings object: the other notes show null addresses.
    auto *h = static_cast<Zuvo_Calib_Handle *>(std::calloc(1, sizeof(Zuvo_Calib_Handle)));
    // Made with new, while the handle is zeroed memory from calloc(). Each has to be released by
    // the matching counterpart, which the sanitizer build checks.
    h->pSetting = new Settings();
    // The null fields are not skipped: each one has its note, and the final record is the same as
    // for a full handle.
    const std::vector<Expected> expected = {note(kDestroy, 114, "free pSetting", addr(h->pSetting)),
                                            note(kDestroy, 116, "free pDualOffsetBuffer", nil()),
                                            note(kDestroy, 118, "free pCecBuffer", nil()),
                                            note(kDestroy, 120, "free pstOutputParams", nil()),
                                            note(kDestroy, 122, "free pDepthCalib", addr(h)),
                                            info(kDestroy, 125, "Zuvo_Calib_Destory: Release memory OK!\n")};
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_Destory(h), 0);
    expectLog(capture.stop(), expected);
}

// ---------------------------------------------------------------------------------------------
// Image buffer.

TEST(ImageBuffer, NullHandleIsRefusedByBothCalls)
{
    // One capture covers both calls, so the expected list also fixes their order and shows that
    // each logs exactly one record.
    LogCapture capture;
    EXPECT_EQ(Zuvo_Calib_CreateImageBuf(nullptr), -1);
    EXPECT_EQ(Zuvo_Calib_DeleteImageBuf(nullptr), -1);
    expectLog(capture.stop(),
              {{6, prefixed("Zuvo_Calib_CreateImageBuf", 45, "CreateImageBuf:input param null!\n")},
               {6, prefixed("Zuvo_Calib_DeleteImageBuf", 75, "DeleteImageBuf:input param null!\n")}});
}

TEST(ImageBuffer, CreateSetsUpAFullBufferAndDeleteClearsTheFields)
{
    OwnedHandle handle;
    LogCapture capture;
    ASSERT_EQ(Zuvo_Calib_CreateImageBuf(handle.get()), 0);
    EXPECT_EQ(handle->uiImageBufWidth, 960u);
    EXPECT_EQ(handle->uiImageBufHeight, 720u);
    ASSERT_NE(handle->pImageBuf, nullptr);
    // Writes all 2,764,800 bytes, so a buffer that is too small is reported by the sanitizer
    // build.
    std::memset(handle->pImageBuf, 0x5A, kImageBytes);
    EXPECT_EQ(Zuvo_Calib_DeleteImageBuf(handle.get()), 0);
    EXPECT_EQ(handle->pImageBuf, nullptr);
    EXPECT_EQ(handle->uiImageBufWidth, 0u);
    EXPECT_EQ(handle->uiImageBufHeight, 0u);
    // Neither call logs anything when it succeeds.
    EXPECT_TRUE(capture.stop().empty());
}

TEST(ImageBuffer, DeleteWithoutBufferStillClearsTheSize)
{
    OwnedHandle handle;
    // Sets a size without a buffer behind it, to show that clearing doesn't depend on a buffer
    // being held.
    handle->uiImageBufWidth = 960;
    handle->uiImageBufHeight = 720;
    EXPECT_EQ(Zuvo_Calib_DeleteImageBuf(handle.get()), 0);
    EXPECT_EQ(handle->uiImageBufWidth, 0u);
    EXPECT_EQ(handle->uiImageBufHeight, 0u);
    EXPECT_EQ(handle->pImageBuf, nullptr);
}

TEST(ImageBuffer, CreatingAgainReplacesTheHeldBufferWithoutLosingIt)
{
    // The sanitizer build's leak check shows a replaced buffer that was not released.
    OwnedHandle handle;
    ASSERT_EQ(Zuvo_Calib_CreateImageBuf(handle.get()), 0);
    // The second call finds a buffer already in the handle, and it must release that one before or
    // when it stores the new pointer.
    ASSERT_EQ(Zuvo_Calib_CreateImageBuf(handle.get()), 0);
    ASSERT_NE(handle->pImageBuf, nullptr);
    handle->pImageBuf[kImageBytes - 1] = 3;
}

// ---------------------------------------------------------------------------------------------
// Temperature from a file name.

struct NameCase {
    const char *name;
    const char *fileName;
    // Compared exactly with the returned float, so it is written as a float literal of the same
    // decimal number.
    float value;
    // False only for names without the marker. A marker with nothing after it still logs a value
    // of 0.
    bool logged;
    // The value as %f prints it, with six decimals. It is not used when nothing is logged.
    const char *loggedValue;
};

// Shows the case's name in failure messages, as for TypeCase.
void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

class TemperatureFromName : public ::testing::TestWithParam<NameCase> {};

TEST_P(TemperatureFromName, ReadsAtMostFiveCharactersAfterTheMarker)
{
    const NameCase &c = GetParam();
    // A copy of its own, because the function takes a pointer to non-const characters.
    std::string name = c.fileName;
    LogCapture capture;
    const float value = readTemp_inter(name.data());
    const auto &records = capture.stop();
    EXPECT_EQ(value, c.value);
    if (c.logged)
        expectLog(records, {info("readTemp_inter", 439, std::string("current Temp = ") + c.loggedValue + "\n")});
    else
        EXPECT_TRUE(records.empty());
}

// The marker is "temp_" and at most five characters after it count: "45.50C.raw" is cut to
// "45.50", and "123456" to "12345". In "temp_12_temp_34" the cut gives "12_te", and the number
// ends at the underscore. "no_temperature" contains "temp" but no underscore after it, so it has
// no marker.
INSTANTIATE_TEST_SUITE_P(
    Names, TemperatureFromName,
    ::testing::Values(NameCase{"five_characters", "img_temp_45.50C.raw", 45.5f, true, "45.500000"},
                      NameCase{"negative", "temp_-3.2", -3.2f, true, "-3.200000"},
                      NameCase{"longer_number_is_cut", "temp_123456", 12345.0f, true, "12345.000000"},
                      NameCase{"name_ends_first", "x_temp_7", 7.0f, true, "7.000000"},
                      NameCase{"nothing_after_marker", "temp_", 0.0f, true, "0.000000"},
                      NameCase{"first_marker_counts", "temp_12_temp_34", 12.0f, true, "12.000000"},
                      NameCase{"no_marker", "no_temperature", 0.0f, false, ""},
                      NameCase{"marker_is_case_sensitive", "TEMP_45", 0.0f, false, ""}),
    [](const ::testing::TestParamInfo<NameCase> &info) { return info.param.name; });

// A test of its own, because the parameterised one copies the name into a std::string, which must
// not be built from a null pointer.
TEST(TemperatureFromName, NullNameGivesZeroSilently)
{
    LogCapture capture;
    EXPECT_EQ(readTemp_inter(nullptr), 0.0f);
    EXPECT_TRUE(capture.stop().empty());
}

} // namespace
