// The settings object: its defaults and value semantics.
#include "zuvo_settings.h"

Settings::Settings()
    : m_iBsDetectCircle(0), m_zuvo_offset_calib(ZUVO_CALIB_CAMERA), m_iCECConfEdgeThreshold(0),
      m_iCECImageHeight(0), m_iCECImageWidth(0), m_iCECBlockNum(0), m_iCECAreaMin(0), m_iCECAreaMax(0),
      m_iCECLengthMin(0), m_iCECLengthMax(0), m_iCECPixelNum(0), m_iCECLockupTableSize(0),
      m_fCECCheckThreshold(0.0f), m_iCECCheckFlag(0), m_iCECCheckUp(0), m_iCECCheckDown(0), m_iCECCheckLeft(0),
      m_iCECCheckRight(0), m_iCECCatTreePositionError(0), m_ptPositionCheckCenter(0, 0), m_groundTruthNum(0),
      m_grayThrestholdNum(0), m_RoiNum(0), m_iReserved{0, 0, 0, 0, 0}, m_pHandle(nullptr), m_bValidInput(true),
      m_fFrontAngleThreshold(0.12f), m_fZRotateThreshold(0.12f), m_iBinaryMethod(4), m_iBinaryThreshold(5),
      m_iDebugLevel(0), m_iCalibChartVersion(3), m_iCalibChartPattern(0), m_iCalibVersion(1),
      m_iBoardDistanceNum(1), m_iOTPDepthBufferSize(0), m_iOTPOffsetBufferSize(0), m_iOTPPRECECBufferSize(0),
      m_iOTPCECBufferSize(0), m_iOTPFPNBufferSize(0), m_pImageBuf(nullptr), m_iDepthCheckThesholdnum(12),
      m_fUniformityThreshold(0.1f), m_fUniformityCenterBrightnessThreshold(20.0f), m_fDepthCheckDistance(0.0f),
      m_stDepthCheckParams{}
{
}

Settings::Settings(const Settings &other) = default;
Settings &Settings::operator=(const Settings &other) = default;
Settings::~Settings() = default;
