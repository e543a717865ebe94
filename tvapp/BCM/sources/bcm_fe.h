// Board control's front-end control: the tuner-demodulator, the
// transport-stream input behind it, the two analogue video decoders
// (instance 2 the composite decoder for the tuner's analogue picture,
// composite, S-Video and SCART; instance 3 the component decoder for
// component and VGA) and the video capture. It opens and closes them, tunes
// the front end for digital or analogue reception, routes the decoders'
// connectors, answers lock and signal quality (the signal bar), and runs the
// automatic fine tuning (AFT) of analogue channels.
//
// The source manager (bcm_sources.h) is its only user for tuning and lock;
// it calls these operations under its path lock. The callbacks run on the
// chip library's front-end and decoder threads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

// ---- Demodulation codes -----------------------------------------------------------------

enum : uint32_t {
  BCM_DEMOD_NONE = 0,
  BCM_DEMOD_8VSB = 2,
  BCM_DEMOD_64QAM = 3,
  BCM_DEMOD_256QAM = 4,
  BCM_DEMOD_AUTO = 5,
  BCM_DEMOD_NTSC = 7,
  BCM_DEMOD_PAL_I = 11,
  BCM_DEMOD_COFDM = 30,
};

// The trace name of a code ("UNKNOWN_MODULATION" for codes without one).
const char* bcm_demod_Name(uint32_t demod);
// 2-5 and 30-33 are digital, 7-29 analogue; every other code neither.
constexpr bool bcm_demod_IsDigital(uint32_t d) { return (d >= 2 && d <= 5) || (d >= 30 && d <= 33); }
constexpr bool bcm_demod_IsAnalog(uint32_t d) { return d >= 7 && d <= 29; }

// ---- Settings and tables --------------------------------------------------------------------

inline constexpr uint32_t kBcmAftStepDownKhz = 1800;
inline constexpr uint32_t kBcmAftStepUpKhz = 1800;
inline constexpr uint32_t kBcmAftRangeKhz = 1750;
inline constexpr int32_t kBcmAftLowestOffsetHz = -1300000;
inline constexpr int32_t kBcmAftHighestOffsetHz = 700000;
inline constexpr int32_t kBcmAftToleranceHz = 62500;
inline constexpr uint32_t kBcmAftRecheckKhz = 1500000 / 1000;  // kept as 1500000, used in kHz
inline constexpr uint32_t kBcmAftSettleMs = 300;

// The composite decoder's standards set for the tuner's analogue picture.
inline constexpr uint32_t kBcmStandardNtsc = 768;
inline constexpr uint32_t kBcmStandardPalI = 779;

// Connectors.
enum : uint32_t {
  BCM_CVBS_COMPOSITE0 = 2,
  BCM_CVBS_COMPOSITE1 = 3,
  BCM_CVBS_SVIDEO0 = 9,
  BCM_CVBS_SVIDEO1 = 10,
  BCM_CVBS_SCART0 = 13,
  BCM_CVBS_TUNER = 14,
  BCM_CVBS_SCART1 = 27,
  BCM_YPBPR_COMPONENT0 = 11,
  BCM_YPBPR_COMPONENT1 = 23,
  BCM_YPBPR_COMPONENT2 = 24,
  BCM_YPBPR_VGA0 = 12,
  BCM_YPBPR_VGA1 = 25,
  BCM_YPBPR_VGA2 = 26,
};

// The signal quality record: six words, cleared by the board API.
struct BcmSignalQuality {
  uint32_t Sqi;  // signal quality indicator
  uint32_t Bar;  // 0-100, or the raw SNR for demodulations neither digital nor analogue
  uint32_t Word2;
  uint32_t Word3;
  uint32_t Word4;
  uint32_t Word5;  // word 3 of the demodulator's extended status
};
static_assert(sizeof(BcmSignalQuality) == 24);

// The composite decoder's comb-filter buffer as the board API hands it: the
// base address of the first of its three buffers (the second and third
// follow 810048 and 1620096 bytes on) and the size the caller gave.
struct BcmCombFilterBuffer {
  uint32_t Base;
  uint32_t Size;
};
static_assert(sizeof(BcmCombFilterBuffer) == 8);
static_assert(offsetof(BcmCombFilterBuffer, Size) == 4);

// ---- Open and close -----------------------------------------------------------------------

// Opens the front end (name 0), the transport-stream input (1), the two
// decoders with their callbacks, connectors and monitors, and the capture
// (545), on board control's chip context. Chip-library results are not
// looked at. 0.
int32_t bcm_fe_open();
// Untunes, then closes all of them. 0.
int32_t bcm_fe_close();

HWL_HANDLE bcm_GetFrontEnd();
HWL_HANDLE bcm_GetTspi();
HWL_HANDLE bcm_GetCvbsDecoder();
HWL_HANDLE bcm_GetYPbPrDecoder();
HWL_HANDLE bcm_GetCapture();
void bcm_SetCapture(HWL_HANDLE capture);

// ---- Tuning -------------------------------------------------------------------------------

// Tunes frequency (kHz, 0 for none) with the demodulation code: the
// front end's acquire result (0 when nothing was acquired).
int32_t fe_SetFrequency(uint32_t frequency_khz, uint32_t demod);
void fe_GetFrequency(uint32_t* frequency_khz, uint32_t* demod);
// Stops and disconnects the front end and stops the composite decoder. 0.
int32_t fe_Stop();
void fe_SetAcquiredFrequency(uint32_t frequency_khz);
uint32_t fe_GetAcquiredFrequency();

// ---- Decoders -----------------------------------------------------------------------------

int32_t bcm_avdc_StopYPbPr();
// Stops the composite decoder alone (the front end keeps running). 0.
int32_t bcm_avdc_StopCvbs();
int32_t bcm_avdc_SetCvbsConnector(uint32_t connector);
int32_t bcm_avdc_SetYPbPrConnector(uint32_t connector);
int32_t bcm_avdc_GetCvbsStandard(uint32_t* standard);
int32_t bcm_avdc_GetYPbPrStandard(uint32_t* standard);
// 1 when the component decoder has a signal.
int32_t bcm_avdc_GetYPbPrLockStatus();
int32_t bcm_avdc_SetCombBuffer(uint32_t base, uint32_t size);
// Asks the composite decoder for its three buffer addresses (kept) and
// answers the size kept by the last set; `base`, when given, gets the first
// address the decoder reported. 0.
int32_t bcm_avdc_GetCombBuffer(uint32_t* size, uint32_t* base = nullptr);

// ---- Lock and quality ---------------------------------------------------------------------

// 1 locked, 0 not.
int32_t fe_GetLockStatus();
// The front end's last lock report.
int32_t fe_IsLocked();
// The AGC's power estimate in dBm. 0.
int32_t fe_GetAgcPower(int32_t* dbm);
// 0, or 15 when the front end is not active.
int32_t bcm_fe_GetSignalQuality(BcmSignalQuality* q);

// ---- Automatic fine tuning ---------------------------------------------------------------

void bcm_aft_SetEnable(uint32_t path, uint32_t enable);
uint32_t bcm_aft_IsEnabled();
void bcm_aft_Restart(uint32_t path);
void bcm_aft_Suspend();
void bcm_aft_Resume();
int32_t bcm_aft_GetOffset();
int32_t bcm_aft_SetFrequency(uint32_t frequency_khz);
// Searches the analogue channel around `nominal` (kHz): 1 locked with the
// corrected frequency, 0 not (corrected 0).
int32_t bcm_aft_Run(uint32_t path, uint32_t nominal, uint32_t* corrected);

// ---- Callbacks ----------------------------------------------------------------------------

void fe_Callback(HWL_HANDLE fe, uint32_t event, void* user);
void bcm_avdc_YPbPrCallback(HWL_HANDLE avdc, uint32_t event, void* user);
void bcm_avdc_CvbsCallback(HWL_HANDLE avdc, uint32_t event, void* user);

// Host: forgets every handle and flag, as a new start of the program (tests).
void bcm_fe_HostForget();
