/* A factory host written in C: loads libZuvo_calibration.so at run time, creates a handle from
 * the bundled sample files, generates the offset OTP image and the OEM buffer, parses a
 * camera-parameter OTP image into text, and releases everything it was given. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zuvo_calib.h"

typedef int (*CreateFn)(Zuvo_Calib_InputParams *, Zuvo_Calib_Output *, Zuvo_Calib_Handle **);
typedef int (*ProcessFn)(Zuvo_Calib_Handle *, Zuvo_Calib_InputParams *);
typedef int (*CheckFn)(Zuvo_Calib_Handle *, Zuvo_Calib_Result *);
typedef int (*GenerateFn)(Zuvo_Calib_Handle *, Zuvo_Calib_Result *, Zuvo_Calib_Output *);
typedef int (*ParseFn)(Zuvo_Calib_Handle *, const char *, const char *);
typedef int (*HandleFn)(Zuvo_Calib_Handle *);

/* The image-buffer release is a C++ function: C reaches it by its mangled name. */
#define DELETE_IMAGE_BUF_SYMBOL "_Z25Zuvo_Calib_DeleteImageBufP17Zuvo_Calib_Handle"

/* The OEM buffer is 317,440 bytes whatever the settings say. */
#define OEM_BUFFER_SIZE 317440u
#define CAMERA_OTP_SIZE 456

typedef struct Api {
    CreateFn create;
    ProcessFn process;
    CheckFn check;
    GenerateFn generate;
    ParseFn parse;
    HandleFn destroy;
    HandleFn deleteImageBuf;
} Api;

static int failures;

static int expect(int condition, const char *what)
{
    if (!condition) {
        printf("  FAILED: %s\n", what);
        ++failures;
    }
    return condition;
}

/* dlsym hands back an object pointer; POSIX guarantees it converts to a function pointer. */
static void *resolve(void *library, const char *name)
{
    void *symbol = dlsym(library, name);
    if (symbol == NULL)
        printf("  FAILED: %s not exported (%s)\n", name, dlerror());
    return symbol;
}

static int loadApi(void *library, Api *api)
{
    void *p[7];
    const char *names[7] = {"Zuvo_Calib_Create",
                            "Zuvo_Calib_Process",
                            "Zuvo_Calib_CheckParams",
                            "Zuvo_Calib_GenerateOTPBuffer",
                            "Zuvo_Calib_ParseAndPrintCameraParams",
                            "Zuvo_Calib_Destory",
                            DELETE_IMAGE_BUF_SYMBOL};
    int ok = 1;
    for (int i = 0; i < 7; ++i) {
        p[i] = resolve(library, names[i]);
        ok = ok && p[i] != NULL;
    }
    if (!ok) {
        ++failures;
        return 0;
    }
    *(void **)&api->create = p[0];
    *(void **)&api->process = p[1];
    *(void **)&api->check = p[2];
    *(void **)&api->generate = p[3];
    *(void **)&api->parse = p[4];
    *(void **)&api->destroy = p[5];
    *(void **)&api->deleteImageBuf = p[6];
    return 1;
}

/* The one-byte OTP checksum: the byte sum modulo 255, plus 1. */
static uint8_t otpChecksum(const uint8_t *bytes, size_t n)
{
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += bytes[i];
    return (uint8_t)(sum % 255u + 1u);
}

static void putFloats(uint8_t *at, const float *values, int n)
{
    memcpy(at, values, sizeof(float) * (size_t)n); /* the image is little-endian, like the target */
}

/* A camera-parameter image with one distance block, as the library packs it: the 12-byte header
 * (with the CEC image size in bytes 3..10), the block at byte 12, the total checksum in byte
 * 455. Values are exact in binary so that their printed form is known; the two raw values in
 * bytes 87..94 (reserved in a packed image) carry marks to show that they are copied out. */
#define CAMERA_OTP_HEADER 12
static void buildCameraImage(uint8_t image[CAMERA_OTP_SIZE])
{
    static const float cam0[4] = {520.5f, 521.25f, 320.75f, 240.125f};
    static const float cam1[4] = {1480.5f, 1479.25f, 960.5f, 540.75f};
    static const float dist0[5] = {-0.5f, 0.25f, 0.125f, -0.0625f, 0.03125f};
    static const float dist1[5] = {0.5f, -0.25f, -0.125f, 0.0625f, -0.03125f};
    static const float extrinsic[6] = {0.015625f, -0.03125f, 0.0625f, -25.5f, 0.25f, 1.75f};
    static const uint8_t cecSize[8] = {0x80, 0x02, 0, 0, 0xE0, 0x01, 0, 0}; /* 640 x 480 */
    static const uint8_t rawValues[8] = {0x51, 0x65, 0x34, 0x01,  /* 20211025 */
                                         0xF9, 0xFF, 0xFF, 0xFF}; /* -7 */
    memset(image, 0, CAMERA_OTP_SIZE);
    image[0] = 7; /* version */
    image[1] = 1; /* one distance block */
    image[2] = 0; /* module check passed */
    memcpy(image + 3, cecSize, sizeof cecSize);
    uint8_t *block = image + CAMERA_OTP_HEADER;
    block[0] = 50; /* distance */
    putFloats(block + 1, cam0, 4);
    putFloats(block + 1 + 16, dist0, 5);
    memcpy(image + 87, rawValues, sizeof rawValues);
    block[85] = otpChecksum(image, CAMERA_OTP_HEADER + 85); /* header, distance and camera 0 */
    putFloats(block + 86, cam1, 4);
    putFloats(block + 86 + 16, dist1, 5);
    block[170] = otpChecksum(block + 86, 84);
    putFloats(block + 171, extrinsic, 6);
    block[195] = otpChecksum(block + 171, 24);
    image[455] = otpChecksum(image, 455);
}

static int writeFile(const char *path, const uint8_t *data, size_t n)
{
    FILE *f = fopen(path, "wb");
    if (f == NULL)
        return 0;
    const size_t written = fwrite(data, 1, n, f);
    return fclose(f) == 0 && written == n;
}

/* Whole file as a NUL-terminated string, or NULL. */
static char *readText(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (f == NULL)
        return NULL;
    char *text = malloc(4096);
    if (text != NULL)
        text[fread(text, 1, 4095, f)] = '\0';
    fclose(f);
    return text;
}

static int parseStep(const Api *api, Zuvo_Calib_Handle *handle, const char *outDir)
{
    char imagePath[1024];
    char textPath[1024];
    snprintf(imagePath, sizeof imagePath, "%s/camera_otp.bin", outDir);
    snprintf(textPath, sizeof textPath, "%s/camera_otp.txt", outDir);
    uint8_t image[CAMERA_OTP_SIZE];
    buildCameraImage(image);
    remove(textPath);
    if (!expect(writeFile(imagePath, image, sizeof image), "camera-parameter image written"))
        return 0;

    const int parsed = api->parse(handle, imagePath, textPath);
    printf("[parse] Zuvo_Calib_ParseAndPrintCameraParams: %d\n", parsed);
    if (!expect(parsed == ZUVO_CALIB_OK, "camera-parameter image parsed"))
        return 0;

    const char *expected = "\n7\t1\t0\t50\t20211025\t-7\t"
                           "520.50000\t521.25000\t320.75000\t240.12500\t"
                           "1480.50000\t1479.25000\t960.50000\t540.75000\t"
                           "0.01562\t-0.03125\t0.06250\t-25.50000\t0.25000\t1.75000\t"
                           "-0.50000\t0.25000\t0.12500\t-0.06250\t0.03125\t"
                           "0.50000\t-0.25000\t-0.12500\t0.06250\t-0.03125\t";
    char *text = readText(textPath);
    const int same = text != NULL && strcmp(text, expected) == 0;
    printf("[parse] %s: %s\n", textPath, same ? "one line, as expected" : "DIFFERS");
    if (!same)
        printf("  got:      [%s]\n  expected: [%s]\n", text ? text : "(no file)", expected);
    free(text);
    return expect(same, "text of the parsed image");
}

static void usage(const char *program)
{
    printf("usage: %s LIBRARY SETTINGS TEMPERATURE_SHIFT OUT_DIR [DISTANCES [PINID]]\n"
           "Loads LIBRARY with dlopen and runs creation, generation, the camera-parameter parse\n"
           "and destruction; writes its files to OUT_DIR (which must exist). DISTANCES is the\n"
           "number of chart distances in SETTINGS (default 2), PINID the module's (default\n"
           "sunny_lumentum). Exit status 0 when every step succeeds.\n",
           program);
}

int main(int argc, char **argv)
{
    if (argc < 5 || argc > 7) {
        usage(argv[0]);
        return 2;
    }
    const char *libraryPath = argv[1];
    const int distances = argc > 5 ? atoi(argv[5]) : 2;
    char pinId[64];
    snprintf(pinId, sizeof pinId, "%s", argc > 6 ? argv[6] : "sunny_lumentum");
    if (distances < 1 || distances > 255 || strlen(argv[2]) >= ZUVO_SETTING_PATH_CAPACITY) {
        usage(argv[0]);
        return 2;
    }

    void *library = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        printf("  FAILED: dlopen %s: %s\n", libraryPath, dlerror());
        return 1;
    }
    Api api;
    if (!loadApi(library, &api)) {
        dlclose(library);
        return 1;
    }

    /* The records are large: the heap, zeroed. */
    Zuvo_Calib_InputParams *input = calloc(1, sizeof *input);
    Zuvo_Calib_Result *result = calloc(1, sizeof *result);
    unsigned char *oem = calloc(OEM_BUFFER_SIZE, 1);
    unsigned char *offset = NULL;
    Zuvo_Calib_Handle *handle = NULL;
    if (!expect(input != NULL && result != NULL && oem != NULL, "host records allocated"))
        goto done;
    input->uiCalibType = ZUVO_CALIB_OFFSET;
    input->ucDistanceNum = (uint8_t)distances;
    snprintf(input->szSettingFile, sizeof input->szSettingFile, "%s", argv[2]);
    input->TemperatureShiftFile = argv[3];
    input->PinID = pinId;

    const int created = api.create(input, NULL, &handle);
    printf("[create] Zuvo_Calib_Create: %d\n", created);
    if (!expect(created == ZUVO_CALIB_OK && handle != NULL, "handle created"))
        goto done;
    expect(handle->pImageBuf != NULL, "image buffer allocated for the host");

    /* The calibration stages would fill the records here; this host leaves them as created, so
     * the camera-parameter check marks them failed while the packing still succeeds. */
    const uint32_t offsetSize = handle->stOutput.uiDualOffsetBufSize;
    offset = calloc(offsetSize ? offsetSize : 1, 1);
    if (!expect(offset != NULL, "offset buffer allocated"))
        goto done;
    Zuvo_Calib_Output output;
    memset(&output, 0, sizeof output);
    output.uiDualOffsetBufSize = offsetSize;
    output.pDualOffsetBuffer = offset;
    output.uiCecBufSize = OEM_BUFFER_SIZE;
    output.pCecBuffer = oem;
    const int generated = api.generate(handle, result, &output);
    printf("[generate] Zuvo_Calib_GenerateOTPBuffer: %d (offset image %u bytes, record status 0x%02X)\n",
           generated, (unsigned)offsetSize, handle->pstOutputParams[0].ucStatus);
    expect(generated == ZUVO_CALIB_OK, "offset OTP image and OEM buffer generated");
    expect(offsetSize > 0 && memcmp(offset, handle->stOutput.pDualOffsetBuffer, offsetSize) == 0,
           "caller's offset buffer holds the handle's image");

    parseStep(&api, handle, argv[4]);

done:
    if (handle != NULL) {
        expect(api.deleteImageBuf(handle) == ZUVO_CALIB_OK, "image buffer released");
        expect(api.destroy(handle) == ZUVO_CALIB_OK, "handle destroyed");
    }
    free(offset);
    free(oem);
    free(result);
    free(input);
    dlclose(library);
    printf("%s\n", failures == 0 ? "C host run OK" : "C host run FAILED");
    return failures == 0 ? 0 : 1;
}
