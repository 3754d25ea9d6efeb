// Calibration handle lifecycle: creation from the settings and temperature-shift files, release,
// the host's image buffer and the temperature read from a file name.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "log.h"
#include "temp_shift.h"
#include "zuvo_calib.h"
#include "zuvo_calib_ext.h"
#include "zuvo_settings.h"

namespace {

// Source path that the allocation and release notes carry after their prefix.
constexpr const char kSource[] = "./ZuvoCalib";
// Every log line opens with this name in a %-24.24s field, which pads or cuts it to 24 characters;
// the 17 of Zuvo_Calib_Create are followed by seven spaces.
constexpr const char kCreate[] = "Zuvo_Calib_Create";
constexpr const char kDestroy[] = "Zuvo_Calib_Destory";

// CreateImageBuf stores these two in the handle as the image's dimensions, so they and kImageBytes
// have to change together.
constexpr uint32_t kImageWidth = 960;
constexpr uint32_t kImageHeight = 720;
// Four bytes per pixel: 960 * 720 * 4 = 2,764,800 bytes. The size_t on the first factor carries
// the whole product in that type.
constexpr size_t kImageBytes = size_t{kImageWidth} * kImageHeight * 4;

// A variadic call does not convert its arguments, and %p expects a void pointer; passing through
// here converts an object pointer of whatever type.
const void *address(const void *pointer)
{
    return pointer;
}

// Releases what a failed create call has set up, newest first.
void releasePartial(Zuvo_Calib_Handle *pHandle)
{
    // The pointer is null when create failed before the handle existed, or after buildHandle freed
    // it itself.
    if (pHandle == nullptr)
        return;
    // Works at whatever stage the failure came: the handle is zeroed right after allocation, so a
    // block not yet set up is a null pointer, which free and delete accept. Unlike
    // Zuvo_Calib_Destory this also frees the image buffer, because the host has not been given a
    // handle to free it through.
    std::free(pHandle->pImageBuf);
    std::free(pHandle->pstOutputParams);
    std::free(pHandle->stOutput.pCecBuffer);
    std::free(pHandle->stOutput.pDualOffsetBuffer);
    // The settings come from new, the other blocks from malloc or calloc, so each needs its own
    // kind of release.
    delete pHandle->pSetting;
    // The handle goes last, since the pointers released above are read from it.
    std::free(pHandle);
}

// Valid settings always name a chart distance per record; the defaults of a file without a
// "Settings" map do not, and would leave record 0 without one.
bool namesEveryDistance(const Settings &settings)
{
    // The count is tested first, so a negative one cannot reach the cast and turn into a huge
    // size. Extra distances are accepted: a count of 2 with three distances passes, a count of 3
    // with two does not. The record loop in buildHandle indexes the distances without a check of
    // its own and relies on this.
    return settings.m_iBoardDistanceNum >= 1 &&
           settings.m_vecBoardDistance.size() >= static_cast<size_t>(settings.m_iBoardDistanceNum);
}

// The size of the CEC buffer depends on the kind of calibration: two kinds take it from the
// settings, a repair from the caller's stored image. The casts rely on negativeBufferSize having
// found nothing.
uint32_t cecBufferSize(uint32_t calibType, const Settings &settings, const Zuvo_Calib_Output *pCalibBufs)
{
    switch (calibType) {
    case ZUVO_CALIB_PRECEC:
        return static_cast<uint32_t>(settings.m_iOTPPRECECBufferSize);
    case ZUVO_CALIB_CROSSTALK_CHECK:
        return static_cast<uint32_t>(settings.m_iOTPCECBufferSize);
    case ZUVO_CALIB_REPAIR:
        // No null test is needed here, because buildHandle refuses a repair without stored buffers
        // before anything is allocated.
        return pCalibBufs->uiCecBufSize;
    default:
        // Other kinds get an empty buffer. buildHandle still allocates it and still requires a
        // non-null pointer, since it reads null as a failed allocation.
        return 0;
    }
}

// The first of the four buffer sizes that is negative, or null; a negative size would become a
// request of about 4 GiB, which Linux grants.
const char *negativeBufferSize(const Settings &settings, int &value)
{
    // Each value sits beside its key in the settings file, so the error message can name the entry
    // to correct. With several negative sizes the first in this order is reported.
    const struct {
        const char *key;
        int value;
    } sizes[] = {{"OTP_Depth_Buffer_Size", settings.m_iOTPDepthBufferSize},
                 {"OTP_Offset_Buffer_Size", settings.m_iOTPOffsetBufferSize},
                 {"OTP_PRECEC_Buffer_Size", settings.m_iOTPPRECECBufferSize},
                 {"OTP_CEC_Buffer_Size", settings.m_iOTPCECBufferSize}};
    for (const auto &size : sizes)
        if (size.value < 0) {
            // Written only when a negative size is found; otherwise the caller's variable keeps
            // its value.
            value = size.value;
            return size.key;
        }
    return nullptr;
}

// Tries the open itself, so missing permission counts as well as a missing file. This lets create
// answer with a general failure for a path that cannot be opened and keep the settings error for
// contents that cannot be used.
bool canOpenForReading(const std::string &path)
{
    FILE *file = std::fopen(path.c_str(), "r");
    if (file == nullptr)
        return false;
    std::fclose(file);
    return true;
}

// The create call up to its result; whatever it has allocated stays reachable from pHandle,
// which the caller releases on failure.
int buildHandle(Zuvo_Calib_InputParams *pstInputParams, Zuvo_Calib_Output *pCalibBufs,
                Zuvo_Calib_Handle **ppHandle, Zuvo_Calib_Handle *&pHandle)
{
    // Priorities 4 and 6 are Android's info and error levels; LogPrint passes them on unless the
    // unit fixes a priority.
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo: version is Version:v2.4 for RQN-VEKA - 20211025", kCreate, 145);
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo: modify the precec memset size. when CEC->QFRP->CEC, no FPN data !",
             kCreate, 146);

    // Beyond the input record itself, the steps below dereference the PinID, the repair's
    // stored buffers and the address for the handle.
    if (pstInputParams == nullptr || ppHandle == nullptr || pstInputParams->PinID == nullptr ||
        (pstInputParams->uiCalibType == ZUVO_CALIB_REPAIR && pCalibBufs == nullptr)) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_Create:input params error!\n", kCreate, 150);
        return ZUVO_CALIB_ERR_FAIL;
    }

    // pHandle refers to the caller's own variable, so the block can be released by
    // Zuvo_Calib_Create from this assignment on, even if a later step throws.
    pHandle = static_cast<Zuvo_Calib_Handle *>(std::malloc(sizeof(Zuvo_Calib_Handle)));
    LogPrint(4, "[ %-24.24s - %-4d ] %s,%d,malloc pHandle address:%p!\n", kCreate, 155, kSource, 155,
             address(pHandle));
    if (pHandle == nullptr) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_Create:malloc calib handle buffer error!\n", kCreate, 158);
        return ZUVO_CALIB_ERR_FAIL;
    }
    // Makes each pointer in the handle null, which is what lets releasePartial run after a return
    // from any later step.
    std::memset(pHandle, 0, sizeof(Zuvo_Calib_Handle));

    Settings *settings = new (std::nothrow) Settings();
    if (settings != nullptr)
        settings->m_pHandle = pHandle;
    LogPrint(4, "[ %-24.24s - %-4d ] %s,%d,malloc pSetting address:%p!\n", kCreate, 166, kSource, 166,
             address(settings));
    if (settings == nullptr) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_Create:init setting buffer error!\n", kCreate, 175);
        // Freed here and set to null, so that releasePartial, which the caller runs on this result
        // too, does not free the block a second time. The note below therefore prints a null
        // address.
        std::free(pHandle);
        pHandle = nullptr;
        LogPrint(4, "[ %-24.24s - %-4d ] %s,%d,free pHandle address:%p!\n", kCreate, 177, kSource, 177,
                 address(pHandle));
        return ZUVO_CALIB_ERR_FAIL;
    }
    // Until this assignment releasePartial cannot reach the settings, so a return added above it
    // would have to delete them itself.
    pHandle->pSetting = settings;

    const char *settingFile = pstInputParams->szSettingFile;
    if (settingFile[0] == '\0') {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_Create:input setting file null!\n", kCreate, 196);
        return ZUVO_CALIB_ERR_FAIL;
    }
    // A path that fills the whole field has no terminator inside the record: it names no file.
    const size_t pathLength = strnlen(settingFile, ZUVO_SETTING_PATH_CAPACITY);
    // Copying by the bounded length gives a terminated string even where the field has no
    // terminator, so the error message below can print it.
    const std::string settingPath(settingFile, pathLength);
    if (pathLength == ZUVO_SETTING_PATH_CAPACITY || !canOpenForReading(settingPath)) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_Create:input setting file [%s] open error!\n", kCreate, 187,
                 settingPath.c_str());
        return ZUVO_CALIB_ERR_FAIL;
    }

    // The distances are checked only once reading has succeeded, and both cases give the same
    // result code.
    if (GetSetting(*settings, settingPath) < 0 || !namesEveryDistance(*settings)) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_Create:read setting file error!\n", kCreate, 206);
        return ZUVO_CALIB_ERR_READ_SETTING;
    }
    int negativeSize = 0;
    // All four sizes are checked, including those this kind of calibration does not use, and
    // before the casts to unsigned below.
    if (const char *key = negativeBufferSize(*settings, negativeSize)) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_Create:setting buffer size %s(%d) < 0!\n", kCreate, 209, key,
                 negativeSize);
        return ZUVO_CALIB_ERR_READ_SETTING;
    }

    // The host and the settings file must agree on the number of distances: 2 from the host
    // against 3 in the file ends the call. After this the settings' count serves for both.
    const int distanceNum = pstInputParams->ucDistanceNum;
    if (settings->m_iBoardDistanceNum != distanceNum) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_Create:input distance(%d) != distance in configure(%d)!\n",
                 kCreate, 216, distanceNum, settings->m_iBoardDistanceNum);
        return ZUVO_CALIB_ERR_FAIL;
    }

    // A reference into the handle, so each buffer stored through it can be released from there at
    // once.
    Zuvo_Calib_Output &own = pHandle->stOutput;
    own.uiDualOffsetBufSize = static_cast<uint32_t>(settings->m_zuvo_offset_calib == ZUVO_CALIB_CAMERA
                                                        ? settings->m_iOTPDepthBufferSize
                                                        : settings->m_iOTPOffsetBufferSize);
    // Cleared: the packs hand the host these buffers whole, bytes their images do not reach
    // included, and stale heap contents must not end up in a module.
    own.pDualOffsetBuffer = static_cast<unsigned char *>(std::calloc(1, own.uiDualOffsetBufSize));
    LogPrint(4, "[ %-24.24s - %-4d ] %s,%d,malloc pDualOffsetBuffer address:%p!\n", kCreate, 231, kSource, 231,
             address(own.pDualOffsetBuffer));
    if (own.pDualOffsetBuffer == nullptr) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_Create:malloc output buffer error!\n", kCreate, 234);
        return ZUVO_CALIB_ERR_FAIL;
    }

    const uint32_t calibType = pstInputParams->uiCalibType;
    const bool repair = calibType == ZUVO_CALIB_REPAIR;
    LogPrint(4, "[ %-24.24s - %-4d ] %s,%d,pstInputParams->uiCalibType = %d \n", kCreate, 240, kSource, 240,
             static_cast<int>(calibType));
    own.uiCecBufSize = cecBufferSize(calibType, *settings, pCalibBufs);
    // For a moment this size no longer describes the block allocated above; the repair branch
    // below replaces that block, and nothing may use the pair in between.
    if (repair)
        own.uiDualOffsetBufSize = pCalibBufs->uiDualOffsetBufSize;
    LogPrint(4, "[ %-24.24s - %-4d ] %s,%d,pHandle->stOutput.uiCecBufSize = %d \n", kCreate, 253, kSource, 253,
             static_cast<int>(own.uiCecBufSize));

    own.pCecBuffer = static_cast<unsigned char *>(std::calloc(1, own.uiCecBufSize));
    if (repair) {
        // A repair's offset buffer takes the stored image's size, not the settings'.
        std::free(own.pDualOffsetBuffer);
        // The result goes straight into the freed pointer's place. If the allocation fails, null
        // is stored there, and releasePartial does not free the old block again.
        own.pDualOffsetBuffer = static_cast<unsigned char *>(std::calloc(1, own.uiDualOffsetBufSize));
    }
    LogPrint(4, "[ %-24.24s - %-4d ] %s,%d,malloc pCecBuffer address:%p!\n", kCreate, 257, kSource, 257,
             address(own.pCecBuffer));
    if (own.pCecBuffer == nullptr || own.pDualOffsetBuffer == nullptr) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_Create:malloc output buffer error!\n", kCreate, 260);
        return ZUVO_CALIB_ERR_FAIL;
    }

    // The caller's stored image may be shorter than the settings' size: never read past it.
    if (pCalibBufs != nullptr && pCalibBufs->pDualOffsetBuffer != nullptr && pCalibBufs->uiDualOffsetBufSize != 0)
        std::memcpy(own.pDualOffsetBuffer, pCalibBufs->pDualOffsetBuffer,
                    std::min(own.uiDualOffsetBufSize, pCalibBufs->uiDualOffsetBufSize));

    // A repair implies that pCalibBufs is not null, by the argument check at the top.
    if (repair && pCalibBufs->pCecBuffer != nullptr && pCalibBufs->uiCecBufSize != 0) {
        LogPrint(4, "[ %-24.24s - %-4d ] pCalibBufs->.uiCecBufSize = %d \n", kCreate, 290,
                 static_cast<int>(own.uiCecBufSize));
        // The full size can be copied without a minimum, because for a repair uiCecBufSize was
        // taken from this same caller's record.
        std::memcpy(own.pCecBuffer, pCalibBufs->pCecBuffer, own.uiCecBufSize);
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_Create:ZUVO_CALIB_REPAIR create_buffer\n", kCreate, 292);
    }

    // Cleared on allocation: every record byte is 0 apart from what is stamped below.
    const size_t records = static_cast<size_t>(settings->m_iBoardDistanceNum);
    // One record for each distance, and at least one, since namesEveryDistance refuses a count
    // below 1; the access to record 0 further down depends on that.
    pHandle->pstOutputParams =
        static_cast<Zuvo_Calib_OutputParams *>(std::calloc(records, sizeof(Zuvo_Calib_OutputParams)));
    LogPrint(4, "[ %-24.24s - %-4d ] %s,%d,malloc pstOutputParams address:%p!\n", kCreate, 299, kSource, 299,
             address(pHandle->pstOutputParams));
    if (pHandle->pstOutputParams == nullptr) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_Create:malloc output params buffer error!\n", kCreate, 302);
        return ZUVO_CALIB_ERR_FAIL;
    }
    for (size_t j = 0; j < records; ++j) {
        Zuvo_Calib_OutputParams &record = pHandle->pstOutputParams[j];
        record.ucCalibVersion = static_cast<uint8_t>(settings->m_iCalibVersion);
        record.ucDistance = static_cast<uint8_t>(settings->m_vecBoardDistance[j]);
        // Sets the status of a new record apart from the zero that the cleared allocation left.
        record.ucStatus = 0xFF;
    }

    if (Zuvo_Calib_CreateImageBuf(pHandle) != 0) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_Create: CreateImageBuf malloc output buffer error!\n", kCreate,
                 319);
        return ZUVO_CALIB_ERR_FAIL;
    }
    // The settings get a second pointer to the same block. Ownership stays with the handle, whose
    // pointer is the one that gets freed.
    settings->m_pImageBuf = pHandle->pImageBuf;

    const char *tempShiftFile = pstInputParams->TemperatureShiftFile;
    // A null file name is replaced because %s must not be given a null pointer; PinID was checked
    // at the top.
    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_Create:TemperatureShiftFile = %s, PinID = %s! \n", kCreate, 329,
             tempShiftFile != nullptr ? tempShiftFile : "(null)", pstInputParams->PinID);
    std::ifstream file;
    // With a null name the stream simply stays closed, so the test below covers both a missing
    // name and a file that does not open.
    if (tempShiftFile != nullptr)
        file.open(tempShiftFile);
    if (!file.is_open()) {
        LogPrint(6,
                 "[ %-24.24s - %-4d ] [Error] Zuvo_Calib_Create: no TemperatureShiftFile.txt exist, Please Check "
                 "the file! \n",
                 kCreate, 386);
        // Although everything else is set up by now, this result makes the caller release all of
        // it, so there is no handle without a temperature-shift file.
        return ZUVO_CALIB_ERR_NO_TEMP_FILE;
    }
    // A reference to the array inside record 0, so the groups are filled in place and no copy back
    // is needed. Its type includes the length: a field with another number of groups would not
    // compile. Other records keep zeroed groups.
    Zuvo_Calib_TempShift(&groups)[zuvo::kTempShiftGroups] = pHandle->pstOutputParams[0].stTempShift;
    zuvo::readTemperatureShift(file, groups);
    file.close();
    // The selection works on the groups just read, so it has to come after the reading.
    zuvo::selectTemperatureShiftGroup(pstInputParams->PinID, groups);
    return ZUVO_CALIB_OK;
}

} // namespace

// Runs buildHandle and either hands over a complete handle or releases whatever was built.
// *ppHandle is written only on success, so after a failure the host's variable still holds its
// earlier value and must not be taken for a new handle.
extern "C" int Zuvo_Calib_Create(Zuvo_Calib_InputParams *pstInputParams, Zuvo_Calib_Output *pCalibBufs,
                                 Zuvo_Calib_Handle **ppHandle)
{
    // Starts as null so that a failure before the first allocation leaves releasePartial nothing
    // to do.
    Zuvo_Calib_Handle *pHandle = nullptr;
    int result;
    try {
        result = buildHandle(pstInputParams, pCalibBufs, ppHandle, pHandle);
    } catch (...) {
        // Only an exhausted heap can get here (strings, streams); nothing may reach the host.
        result = ZUVO_CALIB_ERR_FAIL;
    }
    if (result != ZUVO_CALIB_OK) {
        releasePartial(pHandle);
        return result;
    }
    *ppHandle = pHandle;
    return ZUVO_CALIB_OK;
}

// Releases the handle and what it owns except the image buffer. Zuvo_Calib_DeleteImageBuf needs a
// living handle, so the host has to call it before this. A null handle counts as success, and
// after the call the host's pointer is no longer valid.
extern "C" int Zuvo_Calib_Destory(Zuvo_Calib_Handle *pDepthCalib)
{
    if (pDepthCalib == nullptr)
        return ZUVO_CALIB_OK;

    // Here and below the address is logged before the release, while the pointer still has a valid
    // value.
    LogPrint(4, "[ %-24.24s - %-4d ] %s,%d,free pSetting address:%p!\n", kDestroy, 114, kSource, 114,
             address(pDepthCalib->pSetting));
    delete pDepthCalib->pSetting;
    pDepthCalib->pSetting = nullptr;

    Zuvo_Calib_Output &own = pDepthCalib->stOutput;
    LogPrint(4, "[ %-24.24s - %-4d ] %s,%d,free pDualOffsetBuffer address:%p!\n", kDestroy, 116, kSource, 116,
             address(own.pDualOffsetBuffer));
    std::free(own.pDualOffsetBuffer);
    own.pDualOffsetBuffer = nullptr;

    LogPrint(4, "[ %-24.24s - %-4d ] %s,%d,free pCecBuffer address:%p!\n", kDestroy, 118, kSource, 118,
             address(own.pCecBuffer));
    std::free(own.pCecBuffer);
    own.pCecBuffer = nullptr;

    LogPrint(4, "[ %-24.24s - %-4d ] %s,%d,free pstOutputParams address:%p!\n", kDestroy, 120, kSource, 120,
             address(pDepthCalib->pstOutputParams));
    std::free(pDepthCalib->pstOutputParams);
    pDepthCalib->pstOutputParams = nullptr;

    // The image buffer is the host's to release, through Zuvo_Calib_DeleteImageBuf.
    LogPrint(4, "[ %-24.24s - %-4d ] %s,%d,free pDepthCalib address:%p!\n", kDestroy, 122, kSource, 122,
             address(pDepthCalib));
    // Has to follow the other releases: own refers into this block, and the pointers freed above
    // are stored in it.
    std::free(pDepthCalib);

    LogPrint(4, "[ %-24.24s - %-4d ] Zuvo_Calib_Destory: Release memory OK!\n", kDestroy, 125);
    return ZUVO_CALIB_OK;
}

// Gives the handle a new image buffer, during create or on a later call. Pointers to an earlier
// buffer become invalid, and its pixels are not carried over.
int Zuvo_Calib_CreateImageBuf(Zuvo_Calib_Handle *pHandle)
{
    if (pHandle == nullptr) {
        LogPrint(6, "[ %-24.24s - %-4d ] CreateImageBuf:input param null!\n", "Zuvo_Calib_CreateImageBuf", 45);
        return ZUVO_CALIB_ERR_FAIL;
    }
    // A buffer already held would otherwise be lost: the handle is its only owner.
    std::free(pHandle->pImageBuf);
    pHandle->pImageBuf = nullptr;
    pHandle->uiImageBufWidth = kImageWidth;
    pHandle->uiImageBufHeight = kImageHeight;
    // The contents are not initialised. If this fails, the handle already has its width and height
    // but a null buffer, so the pointer tells whether there is an image, not the dimensions.
    pHandle->pImageBuf = static_cast<unsigned char *>(std::malloc(kImageBytes));
    if (pHandle->pImageBuf == nullptr) {
        LogPrint(6, "[ %-24.24s - %-4d ] Zuvo_Calib_Create:malloc output params buffer error!\n",
                 "Zuvo_Calib_CreateImageBuf", 64);
        return ZUVO_CALIB_ERR_FAIL;
    }
    return ZUVO_CALIB_OK;
}

// Leaves a state that CreateImageBuf can start from again. A second call does no harm, because the
// pointer is null by then and free accepts that.
int Zuvo_Calib_DeleteImageBuf(Zuvo_Calib_Handle *pHandle)
{
    if (pHandle == nullptr) {
        LogPrint(6, "[ %-24.24s - %-4d ] DeleteImageBuf:input param null!\n", "Zuvo_Calib_DeleteImageBuf", 75);
        return ZUVO_CALIB_ERR_FAIL;
    }
    pHandle->uiImageBufWidth = 0;
    pHandle->uiImageBufHeight = 0;
    std::free(pHandle->pImageBuf);
    pHandle->pImageBuf = nullptr;
    return ZUVO_CALIB_OK;
}

// Reads the number behind "temp_" in a file name: "temp_36.58.raw" gives 36.58. A null name, a
// missing marker and text that is no number all give 0, which callers cannot tell from a real
// temperature of 0.
float readTemp_inter(char *name)
{
    if (name == nullptr)
        return 0.0f;
    // The first marker in the name counts, also when it stands in a directory part of a path.
    const char *marker = std::strstr(name, "temp_");
    if (marker == nullptr)
        return 0.0f;
    // At most five characters after the marker count, as a text of their own.
    char digits[6] = {};
    const char *after = marker + std::strlen("temp_");
    // The length stops at the end of the name or at five characters, so the sixth byte stays 0 and
    // ends the text. "temp_25.raw" leaves "25.ra" here.
    std::memcpy(digits, after, strnlen(after, sizeof digits - 1));
    // strtod stops at the first character that does not belong to the number, so "25.ra" gives 25.
    const double value = std::strtod(digits, nullptr);
    LogPrint(4, "[ %-24.24s - %-4d ] current Temp = %f\n", "readTemp_inter", 439, value);
    return static_cast<float>(value);
}
