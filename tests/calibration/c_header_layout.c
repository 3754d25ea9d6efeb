/* Compiles the public header as C: its layout assertions run here as in C++. */
#include "zuvo_calib.h"

int main(void)
{
    Zuvo_Calib_Handle handle = {0};
    Zuvo_Calib_InputParams input;
    Settings *settings = handle.pSetting;
    (void)input;
    (void)settings;
    return sizeof(Zuvo_Calib_OutputParams) == 1232888 ? 0 : 1;
}
