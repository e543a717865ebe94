// Services that chip open and close call, and the chip components' entries
// that board control calls, that other units of the chip library build in
// their own files as they come. Until then each is an empty step, all of
// them here in hwl_pending.cpp: building a service means deleting its entry
// there (and its declaration here, when the service declares it in its own
// header) and implementing it in its own file.
//
// Every empty step records its name and argument words in the journal of
// empty steps (platform/steps/step_journal.h) and answers what a test has
// scripted for it, else 0; scripted outputs are written through its
// pointer arguments.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

struct HwlProcessContext;

// Audio FIFO defaults at the first open of the chip: 0, or non-zero.
int FwAfo_IntoFifo(HwlProcessContext* context);
// The default audio clocks at the first open of the chip (48 kHz, 256 fs).
int FwPll_SetDefaultAudioClocks(HwlProcessContext* context);

// Stops the throttling of a bus-master input's pipe: 0, or an error.
int FwThrottleProcedureStop(HwlProcessContext* context, void* pipe);

// ---- Records shared by the components ----------------------------------------------

// A video rectangle, passed by value in two words.
struct HWL_RECT {
  uint16_t top;
  uint16_t left;
  uint16_t height;
  uint16_t width;
};
static_assert(sizeof(HWL_RECT) == 8);

// Callbacks run on chip-library threads.
using HwlFeConfigCallback = void (*)(HWL_HANDLE fe, uint32_t event, void* user);
using HwlAvdcCallback = void (*)(void* cookie, uint32_t event_mask);
using HwlHdmiInfoCallback = void (*)(void* cookie, uint32_t event_type, void* report);

// ---- Front end and transport-stream input --------------------------------------------

int HwlFe_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists);
int HwlFe_Close(HWL_HANDLE fe);
int HwlFe_Init(HWL_HANDLE fe);
int HwlFe_Connect(HWL_HANDLE fe, uint32_t type, HWL_HANDLE target, uint32_t demodulation);
int HwlFe_Disconnect(HWL_HANDLE fe, uint32_t type, HWL_HANDLE target);
int HwlFe_Acquire(HWL_HANDLE fe, uint32_t frequency_khz);
int HwlFe_Start(HWL_HANDLE fe);
int HwlFe_Stop(HWL_HANDLE fe);
int HwlFe_GetStatus(HWL_HANDLE fe, uint32_t kind, void* record);
int HwlFe_GetExtendedStatus(HWL_HANDLE fe, uint32_t kind, uint32_t size, void* record);
int HwlFe_GetPowerResetControl(HWL_HANDLE fe, void* record);
int HwlFe_SetPowerResetControl(HWL_HANDLE fe, const void* record);
int HwlFe_SetCallbackFreq(HWL_HANDLE fe, uint32_t period);
int HwlFe_SetConfigCallback(HWL_HANDLE fe, uint32_t event_mask, HwlFeConfigCallback callback, void* user);
int HwlTspi_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists);
int HwlTspi_Close(HWL_HANDLE tspi);

// ---- Display --------------------------------------------------------------------------

int HwlDisp_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode);
int HwlDisp_SetGammaLUT(HWL_HANDLE disp, uint32_t kind, const void* table, uint32_t a, uint32_t b, uint32_t c,
                        uint32_t d, uint32_t e, uint32_t f);

// ---- Overlay and image correction --------------------------------------------------------

int DbgIc_DcGetHistogramAnalysis(HWL_HANDLE ic, void* analysis);
int HwlIc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists);
int HwlIc_Close(HWL_HANDLE ic);
int HwlIc_PcMutePicture(HWL_HANDLE ic, uint32_t on);
int HwlIc_PcSetPicture(HWL_HANDLE ic, const void* picture);
int HwlOvl_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode);
int HwlOvl_Enable(HWL_HANDLE ovl, uint32_t on);
int HwlOvl_GetDstWindow(HWL_HANDLE ovl, HWL_RECT* rect);
int HwlOvl_SetDstWindow(HWL_HANDLE ovl, const HWL_RECT* rect, uint32_t flags);
int HwlOvl_SetCropWindow(HWL_HANDLE ovl, uint32_t kind, HWL_RECT rect);
int HwlOvl_HEEReset(HWL_HANDLE ovl);
int HwlOvl_HEESetEnable(HWL_HANDLE ovl, uint32_t on);
int HwlOvl_HEESetMode(HWL_HANDLE ovl, uint32_t mode);
int HwlOvl_LBOpen(HWL_HANDLE ovl, HWL_HANDLE* loopback);
int HwlOvl_LBGetBuffer(HWL_HANDLE loopback, void* settings, uint32_t a, uint32_t b);
int HwlOvl_LBSetBuffer(HWL_HANDLE loopback, const void* settings);
int HwlOvl_ScalerCoeffUpdate(HWL_HANDLE ovl, uint32_t a, uint32_t b);
int HwlOvl_SendOption40(HWL_HANDLE ovl, uint32_t value);
int HwlOvl_SetScalerFilter(HWL_HANDLE ovl, uint32_t filter, uint32_t size, const void* data);

// ---- Audio ------------------------------------------------------------------------------

int HwlAm_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode);
int HwlApr_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode);
int HwlAdc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode);
int HwlAadc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode);
int HwlSPDIF_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode);
int HwlAm_SetVolume(HWL_HANDLE am, uint32_t channels, uint32_t level);
int HwlApr_GetSrsTruVolume(HWL_HANDLE apr, void* record);
int HwlApr_SetSrsTruVolume(HWL_HANDLE apr, const void* record);
int HwlApr_GetSrsVirtualization(HWL_HANDLE apr, void* record);
int HwlApr_SetSrsVirtualization(HWL_HANDLE apr, const void* record);
int HwlApr_SetSrsDefinition(HWL_HANDLE apr, const void* record);
int HwlApr_SetBBE(HWL_HANDLE apr, const void* record);
int HwlApr_SetEqualizer(HWL_HANDLE apr, const void* record);
int HwlApr_SetNormalization(HWL_HANDLE apr, const void* record);
int HwlApr_SetTLV(HWL_HANDLE apr, const void* record);
int HwlI2SO_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists);
int HwlI2SO_Close(HWL_HANDLE i2so);

// ---- Sound demodulator engine: BTSC pilot and SAP detection ------------------------------

struct AdecEngine;
// Programs the BTSC stereo/SAP decoder for the record's output mode.
void Adec_BtscApplyOutputMode(AdecEngine* engine);

// ---- Video capture, analogue video decoding and HDMI input ---------------------------------

int HwlAvdc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists);
int HwlAvdc_Close(HWL_HANDLE avdc);
int HwlAvdc_Start(HWL_HANDLE avdc);
int HwlAvdc_Stop(HWL_HANDLE avdc);
int HwlAvdc_GetAgcMode(HWL_HANDLE avdc, uint32_t* mode);
int HwlAvdc_SetAgcMode(HWL_HANDLE avdc, uint32_t mode);
int HwlAvdc_MonitorControl(HWL_HANDLE avdc, uint32_t control);
int HwlAvdc_GetCombFilter(HWL_HANDLE avdc, uint32_t* value);
int HwlAvdc_GetCombBuffer(HWL_HANDLE avdc, uint32_t* a, uint32_t* b, uint32_t* c);
int HwlAvdc_SetCombBuffer(HWL_HANDLE avdc, uint32_t a, uint32_t b, uint32_t c);
int HwlAvdc_GetSignalStatusExt(HWL_HANDLE avdc, uint32_t kind, uint32_t* status);
int HwlAvdc_GetStandardEx(HWL_HANDLE avdc, uint32_t* standard);
int HwlAvdc_SetStandardEx(HWL_HANDLE avdc, uint32_t standard);
int HwlAvdc_SetStandardHtotal(HWL_HANDLE avdc, const uint32_t* record);
int HwlAvdc_InstallCallback(HWL_HANDLE avdc, HwlAvdcCallback callback, void* cookie);
int HwlAvdc_CallbackEvents(HWL_HANDLE avdc, uint32_t event_mask, uint32_t a, uint32_t b);
int HwlAvdc_SetBlueSwitchMode(HWL_HANDLE avdc, uint32_t a, uint32_t b, uint32_t c, uint32_t colour);
int HwlAvdc_SetConfig(HWL_HANDLE avdc, uint32_t item, uint32_t value);
int HwlAvdc_SetConnector(HWL_HANDLE avdc, uint32_t connector);
int HwlAvdc_SetupConnector(HWL_HANDLE avdc, const void* setup);
int HwlAvdc_SetLowPowerState(HWL_HANDLE avdc, uint32_t state);
int HwlHdmi_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists);
int HwlHdmi_Close(HWL_HANDLE hdmi);
int HwlHdmi_Start(HWL_HANDLE hdmi);
int HwlHdmi_Stop(HWL_HANDLE hdmi);
int HwlHdmi_SetPort(HWL_HANDLE hdmi, uint32_t port);
int HwlHdmi_EnableOutput(HWL_HANDLE hdmi, uint32_t outputs, uint32_t enable);
int HwlHdmi_InfoNotify(HWL_HANDLE hdmi, HwlHdmiInfoCallback callback, void* cookie, uint32_t event_mask,
                       int32_t selector);
int HwlHdmi_Unmute(HWL_HANDLE hdmi, uint32_t value);
int Hdmi_UpdateInfo(HWL_HANDLE hdmi, uint32_t kind, void* report);
int HwlVc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists);
int HwlVc_Close(HWL_HANDLE vc);
int HwlVc_Start(HWL_HANDLE vc, uint32_t mode);
int HwlVc_Stop(HWL_HANDLE vc, uint32_t mode);
int HwlVc_Pause(HWL_HANDLE vc, uint32_t mode);
int HwlVc_Resume(HWL_HANDLE vc, uint32_t mode);
int HwlVc_GetVideoBuffers(HWL_HANDLE vc, uint32_t* offsets, uint32_t* count, uint32_t* stride);
int HwlVc_SetVideoRectangle(HWL_HANDLE vc, HWL_RECT rect);
int HwlVc_GetVideoRectangle(HWL_HANDLE vc, HWL_RECT* rect);
int HwlVc_SetVGAPhaseDetectMode(HWL_HANDLE vc, uint32_t mode, uint32_t a);
int HwlVc_SetPhaseAdjust(HWL_HANDLE vc, uint32_t phase, uint32_t apply);
