// The video capture component `HwlVc` (component 20): the chip's two
// capture units, which take a digital video stream from an input source
// (the analogue video decoder, the component/VGA path, the HDMI receiver or
// an external bus) into buffers in video memory and hand the video to an
// overlay or the VBI output to a display.
//
// A handle points at the process's `VcInstance` of the unit: every open of
// a unit in one process returns the same record, and every process sees the
// unit's counts and sharing modes in the chip's shared record. Two locks
// guard the component: the named shared lock (all processes of the chip)
// over the shared record and the process lock over the instance records;
// the shared lock is always taken first.
//
// This header declares the component's entries that are built. Entries
// that board control calls and that are not built yet are declared in
// fw/hwl_pending.h (empty steps in fw/hwl_pending.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/capture/vc_state.h"
#include "tvapp/chiplib/fw/hwl_context.h"

// ---- Instances --------------------------------------------------------------------------

// Opens the capture types of `name` on its unit with a sharing mode; 0 and
// the handle, *existed 0 when this call initialised the unit and 1 when it
// was open already (in any process).
int HwlVc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* existed);
// Gives back one open of each type the instance holds; 16 while connected.
int HwlVc_Close(HWL_HANDLE handle);
// Connects the unit's video to an overlay (HWL_OVL 13) or its VBI output to
// a display (HWL_DISP 9), and undoes one connection.
int HwlVc_Connect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink);
int HwlVc_Disconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink);
// The unit (0 or 1).
int HwlVc_GetInstanceName(HWL_HANDLE handle, uint32_t* unit);
// The capture block's power handler (the framework's component table):
// request 1 switches the block on, 2 off; any other request answers 2.
int Vc_PMNotifier(HWL_HANDLE handle, uint32_t request);

// ---- Buffers, formats and rectangles ----------------------------------------------------

// Buffer kinds of the planar-buffer operations.
inline constexpr uint32_t HWL_VC_VIDEO_BUFFER = 1;
inline constexpr uint32_t HWL_VC_ONESHOT_BUFFER = 2;
inline constexpr uint32_t HWL_VC_ANC_BUFFER = 4;
// Data types of HwlVc_GetDataAlignment.
inline constexpr uint32_t HWL_VC_DATA_TYPE_VIDEO_BUFF = 1;
inline constexpr uint32_t HWL_VC_DATA_TYPE_VIDEO_PITCH = 3;
// Buffer switch modes.
inline constexpr uint32_t HWL_VC_BUFF_SINGLE = 1;
inline constexpr uint32_t HWL_VC_BUFF_DOUBLE = 2;
inline constexpr uint32_t HWL_VC_BUFF_TRIPLE = 3;
// Decimation ratios.
inline constexpr uint32_t HWL_VC_SCALE_1X = 1;
inline constexpr uint32_t HWL_VC_SCALE_2X = 2;
inline constexpr uint32_t HWL_VC_SCALE_4X = 4;

// The capture-mode record: each member applies only when its Flags bit is
// set (bit 0 Planar, bit 1 MultiBufferModeEn, bit 2 CaptureOptionEn, bit 3
// ConversionMode).
struct HwlVcCaptureMode {
  uint32_t Flags;
  uint32_t Planar;
  uint32_t MultiBufferModeEn;
  uint32_t CaptureOptionEn;
  uint32_t ConversionMode;  // 0 to 2
};
static_assert(sizeof(HwlVcCaptureMode) == 20);

// The ANC packets the kernel side saw: entry i holds bits 0-7, 8-15 and
// 16-31 of packet word i.
struct HwlVcAncInfo {
  uint32_t count;  // at most 8
  uint8_t low[8];
  uint8_t second[8];
  uint16_t high[8];
};
static_assert(sizeof(HwlVcAncInfo) == 36);
static_assert(offsetof(HwlVcAncInfo, high) == 20);

int HwlVc_SetCaptureMode(HWL_HANDLE handle, const HwlVcCaptureMode* mode);
int HwlVc_GetDataAlignment(HWL_HANDLE handle, uint32_t component, uint32_t data_type, uint32_t* alignment);
int HwlVc_SetVideoBuffers(HWL_HANDLE handle, const uint32_t* addresses, uint32_t count, uint32_t pitch);
int HwlVc_GetVideoBuffers(HWL_HANDLE handle, uint32_t* addresses, uint32_t* count, uint32_t* pitch);
int HwlVc_SetPlanarBuffers(HWL_HANDLE handle, uint32_t kind, uint32_t plane1_offset, uint32_t plane2_offset,
                           uint32_t plane1_size, uint32_t plane2_size, uint32_t plane1_pitch, uint32_t plane2_pitch,
                           uint32_t count, uint32_t height);
int HwlVc_GetPlanarBuffers(HWL_HANDLE handle, uint32_t kind, uint32_t* plane1_offset, uint32_t* plane2_offset,
                           uint32_t* plane1_size, uint32_t* plane2_size, uint32_t* plane1_pitch,
                           uint32_t* plane2_pitch, uint32_t* count, uint32_t* height);
int HwlVc_SetVbiBuffers(HWL_HANDLE handle, const uint32_t* addresses, uint32_t count);
int HwlVc_GetVbiBuffers(HWL_HANDLE handle, uint32_t* addresses, uint32_t* count);
int HwlVc_SetANCBuffers(HWL_HANDLE handle, const uint32_t* addresses, uint32_t count, uint32_t value_a,
                        uint32_t value_b);
int HwlVc_GetANCBuffers(HWL_HANDLE handle, uint32_t* addresses, uint32_t* count);
int HwlVc_SetVideoBuffSwitchMode(HWL_HANDLE handle, uint32_t mode);
int HwlVc_GetVideoBuffSwitchMode(HWL_HANDLE handle, uint32_t* mode);
int HwlVc_SetVideoFormat(HWL_HANDLE handle, uint32_t format);
int HwlVc_GetVideoFormat(HWL_HANDLE handle, uint32_t* format);
int HwlVc_SetVbiFormat(HWL_HANDLE handle, uint32_t format);
int HwlVc_GetVbiFormat(HWL_HANDLE handle, uint32_t* format);
int HwlVc_SetStreamFormat(HWL_HANDLE handle, uint32_t format);
int HwlVc_GetStreamFormat(HWL_HANDLE handle, uint32_t* format);
int HwlVc_Set10to8BitConversion(HWL_HANDLE handle, uint32_t on);
int HwlVc_SetCapDownScaleRatio(HWL_HANDLE handle, uint32_t horizontal, uint32_t vertical);
int HwlVc_SetFieldPolarityInvert(HWL_HANDLE handle, uint32_t on);
int HwlVc_GetFieldPolarityInvert(HWL_HANDLE handle, uint32_t* on);
int HwlVc_SetVideoRectangle(HWL_HANDLE handle, HWL_RECT rect);
int HwlVc_GetVideoRectangle(HWL_HANDLE handle, HWL_RECT* rect);
int HwlVc_SetVbiRectangle(HWL_HANDLE handle, HWL_RECT rect);
int HwlVc_GetVbiRectangle(HWL_HANDLE handle, HWL_RECT* rect);
int HwlVc_SetANCWidth(HWL_HANDLE handle, const uint32_t* width);
int HwlVc_GetANCWidth(HWL_HANDLE handle, uint32_t* width);
int HwlVc_GetANCPitch(HWL_HANDLE handle, uint32_t* pitch);
int HwlVc_GetANCInfo(HWL_HANDLE handle, HwlVcAncInfo* info);
// *data receives the address of the instance's length word, followed by
// the gamut bytes.
int HwlVc_GetGamutData(HWL_HANDLE handle, uint32_t** data);
int HwlVc_GetCurrentVideoBuffer(HWL_HANDLE handle, uint32_t* address);
int HwlVc_GetCurrentVbiBuffer(HWL_HANDLE handle, uint32_t* address);
int HwlVc_GetCurrentLine(HWL_HANDLE handle, uint32_t* line);
int HwlVc_GetCurrentfield(HWL_HANDLE handle, uint32_t* field);
// offsets: {plane-1 offset, plane-2 offset}.
int HwlVc_SetOneShotBuffer(HWL_HANDLE handle, const uint32_t* offsets, uint32_t pitch);
int HwlVc_SetOneShotFrameType(HWL_HANDLE handle, uint32_t type);
int HwlVc_GetOneShotFrameType(HWL_HANDLE handle, uint32_t* type);
int HwlVc_OneShotTrigger(HWL_HANDLE handle, uint32_t flag);
int HwlVc_OneShotTriggerNow(HWL_HANDLE handle);
int HwlVc_GetOneShotTriggerStatus(HWL_HANDLE handle, uint32_t* status);

// ---- Notifications and interrupts ------------------------------------------------------

// The receivers of the kernel side's notifications, registered with
// FwHki_CollectEnable with the instance as user data; each acts only on
// its own id with a payload and a stored callback.
void Vc_VidTrampoline(void* instance, uint32_t word, uint32_t* payload);       // 28
void Vc_VbiTrampoline(void* instance, uint32_t word, uint32_t* payload);       // 27
void Vc_CcTrampoline(void* instance, uint32_t word, uint32_t* payload);        // 31
void Vc_XdsTrampoline(void* instance, uint32_t word, uint32_t* payload);       // 34
void Vc_GemTrampoline(void* instance, uint32_t word, uint32_t* payload);       // 40
void Vc_TeletextTrampoline(void* instance, uint32_t word, uint32_t* payload);  // 54
void Vc_VpsTrampoline(void* instance, uint32_t word, uint32_t* payload);       // 60
void Vc_WssTrampoline(void* instance, uint32_t word, uint32_t* payload);       // 66
void Vc_FormatChangeTrampoline(void* instance, uint32_t word, uint32_t* payload);  // 12
void Vc_HvDelayTrampoline(void* instance, uint32_t word, uint32_t* payload);   // 71
// Mode detection (77, 78, 79) and VGA phase detection (86, 88-92, 94).
void Vc_modeDetectCallback(void* instance, uint32_t word, uint32_t* payload);
void Vc_vgaCallback(void* instance, uint32_t word, uint32_t* payload);
// Ends the instance's VGA phase-analysis thread, waiting for its
// acknowledgement; nothing when none runs.
void Vc_StopVgaTask(VcInstance* instance);

// The capture interrupt dispatchers of unit 0 and unit 1 (subscribed with
// the process context as their user data).
void Hwl_CallBackFunc0(void* context, uint32_t block, uint32_t status_reg, uint32_t bits, uint32_t flag);
void Hwl_CallBackFunc1(void* context, uint32_t block, uint32_t status_reg, uint32_t bits, uint32_t flag);

// An analogue video decoder feeding a capture instance: link and unlink;
// 3 for a null argument, else 0.
int Vc_LinkDecoder(HWL_HANDLE decoder, HWL_HANDLE capture);
int Vc_UnlinkDecoder(HWL_HANDLE capture);

// ---- Start, stop and interrupts ---------------------------------------------------------

// Capture flags of Start, Stop, Pause and Resume.
inline constexpr uint32_t HWL_VC_CAP_VIDEO = 1;
inline constexpr uint32_t HWL_VC_CAP_VBI = 2;
inline constexpr uint32_t HWL_VC_CAP_ANC = 4;
inline constexpr uint32_t HWL_VC_CAP_NULL_START = 8;
// Words of the start message.
inline constexpr uint32_t kVcStartWords = 57;

int HwlVc_Start(HWL_HANDLE handle, uint32_t flags);
int HwlVc_NullStart(HWL_HANDLE handle, uint32_t flags);
int HwlVc_Stop(HWL_HANDLE handle, uint32_t flags);
int HwlVc_Pause(HWL_HANDLE handle, uint32_t flags);
int HwlVc_Resume(HWL_HANDLE handle, uint32_t flags);
int HwlVc_SetCaptureType(HWL_HANDLE handle, uint32_t type);
int HwlVc_GetCaptureType(HWL_HANDLE handle, uint32_t* type);
int HwlVc_RegisterInterrupt(HWL_HANDLE handle, uint32_t kinds, VcInterruptCallback callback, void* cookie);
int HwlVc_UnregisterInterrupt(HWL_HANDLE handle, uint32_t kinds);
int HwlVc_SCHPhseControlEn(HWL_HANDLE handle, uint32_t value);
int HwlVc_SCHPhseControl(HWL_HANDLE handle, uint32_t value);
// Stops capture of the types (HWL_VC_VIDEO, _VBI, _ANC) as HwlVc_Stop does;
// 0, or the stop's failure.
int Vc_StopTypes(VcInstance* instance, uint32_t types);

// ---- Capture-port settings --------------------------------------------------------------

inline constexpr uint32_t HWL_VC_CAP_VIDEO_SRC_SEL_INTERNAL = 1;
inline constexpr uint32_t HWL_VC_CAP_PORT_WIDTH8 = 1;
inline constexpr uint32_t HWL_VC_CAP_PORT_WIDTH16 = 2;
inline constexpr uint32_t HWL_VC_CAP_VIDEO_FORMAT422 = 1;
inline constexpr uint32_t HWL_VC_CAP_VIDEO_FORMAT444 = 2;
inline constexpr uint32_t HWL_VC_CAP_VIDEO_COLOR_YUV = 0;
inline constexpr uint32_t HWL_VC_CAP_VIDEO_COLOR_RGB = 1;
// Rows of the capture ADC's dither table (four words each).
inline constexpr uint32_t kVcDitherLutBytes = 68 * 16;

int HwlVc_SetCapPortInpSrc(HWL_HANDLE handle, uint32_t source);
int HwlVc_GetCapPortInpSrc(HWL_HANDLE handle, uint32_t* source);
int HwlVc_SetCapturePortMode(HWL_HANDLE handle, uint32_t mode);
int HwlVc_SetCapturePortModeEx(HWL_HANDLE handle, uint32_t mode, uint32_t format_index);
int HwlVc_GetCapturePortMode(HWL_HANDLE handle, uint32_t* mode, uint32_t* format_index);
int HwlVc_GetPortMode(HWL_HANDLE handle, uint32_t* mode);
int HwlVc_SetCapPortWidth(HWL_HANDLE handle, uint32_t width);
int HwlVc_GetCapPortWidth(HWL_HANDLE handle, uint32_t* width);
int HwlVc_SetCapBusUsed(HWL_HANDLE handle, uint32_t bus);
int HwlVc_GetCapBusUsed(HWL_HANDLE handle, uint32_t* bus);
int HwlVc_SetCapClk(HWL_HANDLE handle, uint32_t clock);
int HwlVc_GetCapClk(HWL_HANDLE handle, uint32_t* clock);
int HwlVc_SetCaptureHVSyncPolarity(HWL_HANDLE handle, uint32_t horizontal, uint32_t vertical);
int HwlVc_GetCaptureHVSyncPolarity(HWL_HANDLE handle, uint32_t* horizontal, uint32_t* vertical);
int HwlVc_CapDeAvailable(HWL_HANDLE handle, uint32_t flag);
int HwlVc_GetCapDeAvailable(HWL_HANDLE handle, uint32_t* flag);
int HwlVc_SetPixelColorFormat(HWL_HANDLE handle, uint32_t format);
int HwlVc_GetPixelColorFormat(HWL_HANDLE handle, uint32_t* format);
int HwlVc_SetInputColorSpace(HWL_HANDLE handle, uint32_t space);
int HwlVc_GetInputColorSpace(HWL_HANDLE handle, uint32_t* space);
int HwlVc_SetDDRFlipBytes(HWL_HANDLE handle, uint32_t flag);
int HwlVc_GetDDRFlipBytes(HWL_HANDLE handle, uint32_t* flag);
int HwlVc_SetAspectRatio(HWL_HANDLE handle, uint32_t code);
int HwlVc_GetCapturePortAsapectRatio(HWL_HANDLE handle, uint32_t* code);
int HwlVc_SetColorConvTransferCharacteristics(HWL_HANDLE handle, uint32_t space);
int HwlVc_GetColorConvTransferCharacteristics(HWL_HANDLE handle, uint32_t* space);
int HwlVc_GetCapturePortDataBus(HwlProcessContext* context, uint32_t name, uint32_t* bus);
int HwlVcAdc_SetDitherLut(HWL_HANDLE handle, const uint32_t* table);
