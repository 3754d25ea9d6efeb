// Calibration functions exported beside the C entry points, under their C++ names.
#ifndef ZUVO_CALIB_EXT_H
#define ZUVO_CALIB_EXT_H

#include <cstdio>
#include <vector>

#include "zuvo_calib.h"
#include "zuvo_export.h"
#include "zuvo_settings.h"

// Handle lifecycle.
ZUVO_EXPORT int Zuvo_Calib_CreateImageBuf(Zuvo_Calib_Handle *pHandle);
ZUVO_EXPORT int Zuvo_Calib_DeleteImageBuf(Zuvo_Calib_Handle *pHandle);
// The result is the float itself, so the signature has no separate status for a failed read. The
// name is a non-const char pointer, so a caller holding a const string or a literal has to pass a
// writable copy.
ZUVO_EXPORT float readTemp_inter(char *name);

// Result checks.
ZUVO_EXPORT int Zuvo_Calib_CheckCameraParams(Zuvo_Calib_Handle *pHandle);
// Thresholds come before standards, and both vectors have the same element type, so swapped
// arguments still compile. distanceNum is one byte: a count of 256 would arrive as 0. The vectors
// cross the library boundary by reference, so the caller must be built with a compatible standard
// library.
ZUVO_EXPORT int CheckCameraParams(Zuvo_Calib_Handle *pHandle, const std::vector<tagCameraParamsInfo> &thresholds,
                                  const std::vector<tagCameraParamsInfo> &standards,
                                  Zuvo_Calib_OutputParams *pstOutputParams, unsigned char distanceNum, int bDC);
ZUVO_EXPORT int Zuvo_Calib_CheckCrossTalk(Zuvo_Calib_Handle *pHandle);
ZUVO_EXPORT int Zuvo_Calib_CheckDepthParams(Zuvo_Calib_Handle *pHandle);

// Offset OTP image and OEM buffer.
ZUVO_EXPORT int Zuvo_Offset_PackCameraParams(Zuvo_Calib_Handle *pHandle, Zuvo_Calib_Output *pstOutput);
// The signature carries no capacity for pBuffer, so the caller has to know the size of the image
// and provide that much room beforehand. iTotalDistance holds 0..255, and a wider integer is cut
// to its low byte, 257 becoming 1.
ZUVO_EXPORT int Zuvo_Offset_PackageCameraParams(Zuvo_Calib_Handle *pHandle, char *pBuffer,
                                                Zuvo_Calib_OutputParams *pstOutputParams,
                                                unsigned char iTotalDistance);

// CEC and pre-CEC images (cv::Mat comes with zuvo_settings.h). The CEC functions let an
// exception of OpenCV's JPEG encoder pass.
ZUVO_EXPORT int Zuvo_CEC_PackCameraParams(Zuvo_Calib_Handle *pHandle, Zuvo_Calib_Output *pstOutput);
// The parameter list is the same as that of the Offset, PRECEC and Calib packagers, so the
// compiler can't notice when the wrong one is called.
ZUVO_EXPORT int Zuvo_CEC_PackageCameraParams(Zuvo_Calib_Handle *pHandle, char *pBuffer,
                                             Zuvo_Calib_OutputParams *pstOutputParams, unsigned char iTotalDistance);
ZUVO_EXPORT int Zuvo_PRECEC_PackCameraParams(Zuvo_Calib_Handle *pHandle, Zuvo_Calib_Output *pstOutput);
ZUVO_EXPORT int Zuvo_PRECEC_PackageCameraParams(Zuvo_Calib_Handle *pHandle, char *pBuffer,
                                                Zuvo_Calib_OutputParams *pstOutputParams,
                                                unsigned char iTotalDistance);
// Passing cv::Mat by value copies only its header; the pixels stay shared with the caller's image,
// so a write to them here would show there too.
ZUVO_EXPORT int encodeimage(cv::Mat image, std::vector<unsigned char> &out, int quality);
// Camera-parameter OTP image: packing, verifying and decoding, printing.
ZUVO_EXPORT int Zuvo_Calib_PackCameraParams(Zuvo_Calib_Handle *pHandle, Zuvo_Calib_Output *pstOutput);
ZUVO_EXPORT int Zuvo_Calib_PackageCameraParams(Zuvo_Calib_Handle *pHandle, char *pBuffer,
                                               Zuvo_Calib_OutputParams *pstOutputParams,
                                               unsigned char iTotalDistance);
ZUVO_EXPORT int Zuvo_Calib_ParseCameraParams(char *pOTPBuffer, int iBufSize, Zuvo_Calib_OTPBuffer *pstCameraParams);
ZUVO_EXPORT int DoCheckSum(char *pOTPBuffer, int iBufSize);
// iChartNum 100 decodes every block into consecutive records, 1..count one block into the first.
ZUVO_EXPORT int ParseCameraParams(char *pOTPBuffer, Zuvo_Calib_OutputParams *pstOutputParams, unsigned char iChartNum);
// No buffer length is passed, unlike in Zuvo_Calib_ParseCameraParams, so the caller must already
// know that the image is complete.
ZUVO_EXPORT int Zuvo_Calib_GetCameraParams(char *pOTPBuffer, Zuvo_Calib_OutputParams *pstOutputParams,
                                           unsigned char iChartNum);
// Both results are single bytes. A caller that wants every block from ParseCameraParams needs the
// block count first, to size its array of records.
ZUVO_EXPORT int Zuvo_Calib_ParseOTPHeader(char *pOTPBuffer, unsigned char *pucCalibVersion,
                                          unsigned char *pucDistanceNum);
// The stream must come from the same C runtime as the library's; on Windows a FILE made by another
// runtime can't be used here.
ZUVO_EXPORT int PrintParams(FILE *fp, Zuvo_Calib_OTPBuffer *pstCameraParams);
// The source comes first here but second in getOtpValue. The const on pSrc stops a const buffer
// from being passed as the destination, but two plain char pointers in the wrong order still
// compile.
ZUVO_EXPORT void setOtpValue(const char *pSrc, char *pDst, int iLen);
ZUVO_EXPORT void getOtpValue(char *pDst, const char *pSrc, int iLen);

#endif // ZUVO_CALIB_EXT_H
