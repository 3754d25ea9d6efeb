/* Compiles the public header as C: its layout assertions run here as in C++, and a C host
 * links every entry point the header declares. */
#include "zuvo_calib.h"

/* Taking each address makes the link fail when the library does not define one. */
static int (*const kCreate)(Zuvo_Calib_InputParams *, Zuvo_Calib_Output *, Zuvo_Calib_Handle **) = Zuvo_Calib_Create;
static int (*const kProcess)(Zuvo_Calib_Handle *, Zuvo_Calib_InputParams *) = Zuvo_Calib_Process;
static int (*const kCheck)(Zuvo_Calib_Handle *, Zuvo_Calib_Result *) = Zuvo_Calib_CheckParams;
static int (*const kGenerate)(Zuvo_Calib_Handle *, Zuvo_Calib_Result *, Zuvo_Calib_Output *) =
    Zuvo_Calib_GenerateOTPBuffer;
static int (*const kParse)(Zuvo_Calib_Handle *, const char *, const char *) = Zuvo_Calib_ParseAndPrintCameraParams;
static int (*const kDestroy)(Zuvo_Calib_Handle *) = Zuvo_Calib_Destory;

int main(void)
{
    Zuvo_Calib_Handle handle = {0};
    Zuvo_Calib_InputParams input;
    Settings *settings = handle.pSetting;
    (void)input;
    (void)settings;
    if (!kCreate || !kProcess || !kCheck || !kGenerate || !kParse || !kDestroy)
        return 1;
    /* A missing image file is refused. */
    if (kParse(0, "/nonexistent/zuvo_otp.bin", "/nonexistent/zuvo_otp.txt") != -1)
        return 1;
    if (sizeof(Zuvo_Calib_OTPBuffer) != 3698680)
        return 1;
    return sizeof(Zuvo_Calib_OutputParams) == 1232888 ? 0 : 1;
}
