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
// that board control calls and that are not built yet are empty steps in
// open/hwl_pending.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/capture/vc_scaler.h"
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
                           uint32_t* plane1_size, uint32_t* plane2_size, uint32_t* plane1_pitch, uint32_t* plane2_pitch,
                           uint32_t* count, uint32_t* height);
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
void Vc_VidTrampoline(void* instance, uint32_t word, uint32_t* payload);           // 28
void Vc_VbiTrampoline(void* instance, uint32_t word, uint32_t* payload);           // 27
void Vc_CcTrampoline(void* instance, uint32_t word, uint32_t* payload);            // 31
void Vc_XdsTrampoline(void* instance, uint32_t word, uint32_t* payload);           // 34
void Vc_GemTrampoline(void* instance, uint32_t word, uint32_t* payload);           // 40
void Vc_TeletextTrampoline(void* instance, uint32_t word, uint32_t* payload);      // 54
void Vc_VpsTrampoline(void* instance, uint32_t word, uint32_t* payload);           // 60
void Vc_WssTrampoline(void* instance, uint32_t word, uint32_t* payload);           // 66
void Vc_FormatChangeTrampoline(void* instance, uint32_t word, uint32_t* payload);  // 12
void Vc_HvDelayTrampoline(void* instance, uint32_t word, uint32_t* payload);       // 71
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

// ---- VBI slicers and their data ----------------------------------------------------------------

// A caption pair read from a CC or XDS ring.
struct VcCcData {
  uint16_t Data;  // first byte in bits 0-7, second in bits 8-15, parity bits included
  uint16_t Reserved;
  uint8_t FrameCount;  // the unit's frame counter, 0 to 127
  uint8_t Valid;       // always 1
  uint8_t Line;        // the captured VBI line of the pair
  uint8_t pad;
};
static_assert(sizeof(VcCcData) == 8 && offsetof(VcCcData, FrameCount) == 4 && offsetof(VcCcData, Line) == 6);

// Teletext, VPS and WSS entries as the ring holds them: zero, frame
// counter, line, then the sliced bytes.
#pragma pack(push, 1)
struct VcTeletextData {
  uint8_t Zero;
  uint8_t FrameCount;
  uint8_t Line;
  uint8_t Packet[45];
};
struct VcVpsData {
  uint8_t Zero;
  uint8_t FrameCount;
  uint8_t Line;
  uint8_t Bytes[15];
};
struct VcWssData {
  uint8_t Zero;
  uint8_t FrameCount;
  uint8_t Line;
  uint8_t Word[2];  // low byte first
};
#pragma pack(pop)
static_assert(sizeof(VcTeletextData) == 48 && sizeof(VcVpsData) == 18 && sizeof(VcWssData) == 5);

struct VcGemLine {
  uint32_t Line;     // in: lines 10-25 of the first field, 273-288 of the second
  uint32_t Type;     // out: 1 through the caption slicer, 2 GemStar data
  uint32_t Enabled;  // out
};
static_assert(sizeof(VcGemLine) == 12);

// Slicer switches: (handle, enable, ring address in video memory, ring
// length in bytes). A second enable while a ring is on answers 27.
int HwlVc_ccSlicerEn(HWL_HANDLE handle, uint32_t enable, uint32_t address, uint32_t length);
int HwlVc_xdsSlicerEn(HWL_HANDLE handle, uint32_t enable, uint32_t address, uint32_t length);
int HwlVc_TeletextSlicerEn(HWL_HANDLE handle, uint32_t enable, uint32_t address, uint32_t length);
int HwlVc_VpsSlicerEn(HWL_HANDLE handle, uint32_t enable, uint32_t address, uint32_t length);
int HwlVc_WssSlicerEn(HWL_HANDLE handle, uint32_t enable, uint32_t address, uint32_t length);
// Readers: up to `count` records; *read the number copied; 6 while the
// slicer is off, 0x1400000A (with the records) after a drop.
int HwlVc_GetCCData(HWL_HANDLE handle, VcCcData* records, uint32_t count, uint16_t* read);
int HwlVc_GetXDSData(HWL_HANDLE handle, VcCcData* records, uint32_t count, uint16_t* read);
int HwlVc_GetTeletextData(HWL_HANDLE handle, VcTeletextData* records, uint32_t count, uint16_t* read);
int HwlVc_GetVpsData(HWL_HANDLE handle, VcVpsData* records, uint32_t count, uint16_t* read);
int HwlVc_GetWssData(HWL_HANDLE handle, VcWssData* records, uint32_t count, uint16_t* read);
int HwlVc_TeletextSetParam(HWL_HANDLE handle, uint32_t type, uint32_t value);
int HwlVc_TeletextGetParam(HWL_HANDLE handle, uint32_t type, uint32_t* value);
int HwlVc_VpsSetParam(HWL_HANDLE handle, uint32_t type, uint32_t value);
int HwlVc_VpsGetParam(HWL_HANDLE handle, uint32_t type, uint32_t* value);
int HwlVc_WssSetParam(HWL_HANDLE handle, uint32_t type, uint32_t value);
int HwlVc_WssGetParam(HWL_HANDLE handle, uint32_t type, uint32_t* value);
int HwlVc_SetCcXdsWindow(HWL_HANDLE handle, HwlVcWindow window);
int HwlVc_GetCcXdsWindow(HWL_HANDLE handle, HwlVcWindow* window);
int HwlVc_SetGemBuffers(HWL_HANDLE handle, const uint32_t* addresses, uint32_t count);
int HwlVc_GetGemBuffers(HWL_HANDLE handle, uint32_t* addresses, uint32_t* count);
int HwlVc_gemSlicerEn(HWL_HANDLE handle, uint32_t enable);
int HwlVc_gemLineSlicerEn(HWL_HANDLE handle, uint32_t enable);
int HwlVc_SetGemLine(HWL_HANDLE handle, uint32_t line, uint32_t type, uint32_t enable);
int HwlVc_ClearGemLine(HWL_HANDLE handle);
int HwlVc_GetGemLine(HWL_HANDLE handle, VcGemLine* line);
// Data callbacks: (cookie, word, payload) on the collecting thread.
int HwlVc_ccCallbackEnable(HWL_HANDLE handle, VcDataCallback function, void* cookie);
int HwlVc_ccCallbackDisable(HWL_HANDLE handle);
int HwlVc_xdsCallbackEnable(HWL_HANDLE handle, VcDataCallback function, void* cookie);
int HwlVc_xdsCallbackDisable(HWL_HANDLE handle);
int HwlVc_gemCallbackEnable(HWL_HANDLE handle, VcDataCallback function, void* cookie);
int HwlVc_gemCallbackDisable(HWL_HANDLE handle);
int HwlVc_TeletextCallbackEnable(HWL_HANDLE handle, VcDataCallback function, void* cookie);
int HwlVc_TeletextCallbackDisable(HWL_HANDLE handle);
int HwlVc_VpsCallbackEnable(HWL_HANDLE handle, VcDataCallback function, void* cookie);
int HwlVc_VpsCallbackDisable(HWL_HANDLE handle);
int HwlVc_WssCallbackEnable(HWL_HANDLE handle, VcDataCallback function, void* cookie);
int HwlVc_WssCallbackDisable(HWL_HANDLE handle);

// ---- Callbacks, format reports and buffer hand-off ------------------------------------------

// Video and VBI completion: (cookie, the buffer's video-memory address, payload).
int HwlVc_vidCallbackEnable(HWL_HANDLE handle, VcDataCallback function, void* cookie);
int HwlVc_vidCallbackDisable(HWL_HANDLE handle);
int HwlVc_vbiCallbackEnable(HWL_HANDLE handle, VcDataCallback function, void* cookie);
int HwlVc_vbiCallbackDisable(HWL_HANDLE handle);
int HwlVc_vgaCallbackEnable(HWL_HANDLE handle, VcVgaCallback function, void* cookie);
int HwlVc_vgaCallbackDisable(HWL_HANDLE handle);
int HwlVc_EnableFmtChangeReport(HWL_HANDLE handle, VcFormatCallback function, void* cookie);
int HwlVc_DisableFmtChangeReport(HWL_HANDLE handle);
// The receiver of the held-buffer notification (15).
void Vc_CaptureBufferTrampoline(void* instance, uint32_t word, uint32_t* payload);
int HwlVc_CaptureVideoBuffer(HWL_HANDLE handle, VcBufferCallback function, void* cookie);
int HwlVc_ReleaseVideoBuffer(HWL_HANDLE handle, uint32_t address);
int HwlVc_HoldReleaseVideoBuffer(HWL_HANDLE handle, uint32_t hold, uint32_t address);
int Vc_Reconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE old_overlay, HWL_HANDLE new_overlay);
// The register's value itself (27 for a bad unit): callers take it as data.
uint32_t HwlVc_GetStatus(HWL_HANDLE handle, uint32_t offset);
int HwlVc_WriteReg(HWL_HANDLE handle, uint32_t offset, uint32_t value);

// ---- Mode detection and VGA input controls ------------------------------------------------------

inline constexpr uint32_t HWL_VC_VGA_DET_INTERNAL = 1;
inline constexpr uint32_t kVcVgaPhaseConfigBytes = 25;
// One entry of the user mode table.
inline constexpr uint32_t kVcVgaLutEntryBytes = 44;

int HwlVc_SetModeDetection(HWL_HANDLE handle, uint32_t enable);
int HwlVc_ModeDetectionOff(HWL_HANDLE handle);
// Replays the last report to the callback, arms detection, restarts phase detection.
int HwlVc_ModeDetectionOn(HWL_HANDLE handle);
int HwlVc_IsModeDetectionEnabled(HWL_HANDLE handle, uint32_t* enabled);
// The last mode report, 48 bytes.
int HwlVc_GetModeReport(HWL_HANDLE handle, void* report);
int DbgVc_SetModeDetectionThreshold(HWL_HANDLE handle, uint32_t threshold);
int DbgVc_GetModeDetectionThreshold(HWL_HANDLE handle, uint32_t* threshold);
int HwlVc_ModeDetectCallbackEnable(HWL_HANDLE handle, VcModeDetectCallback function, void* cookie);
int HwlVc_ModeDetectCallbackDisable(HWL_HANDLE handle);
// Moves the table (length / 44 entries) into video memory for the unit's mode detector.
int HwlVc_ModeDetectLoadVgaLUT(HWL_HANDLE handle, const void* table, uint32_t length, uint32_t unused);
int HwlVc_SetSyncPolarityForMode(HWL_HANDLE handle, uint32_t mode);
// 255: no polarity known.
int HwlVc_GetInputVideoSrcHVSyncPolarity(HWL_HANDLE handle, uint32_t* horizontal, uint32_t* vertical);
int HwlVc_SetActiveWindow(HWL_HANDLE handle, HWL_RECT window);
int HwlVc_GetVgaActiveWindow(HWL_HANDLE handle, HWL_RECT* window);
int HwlVc_SetVGAPhaseDetectMode(HWL_HANDLE handle, uint32_t mode, uint32_t value);
int HwlVc_GetVGAPhaseDetectMode(HWL_HANDLE handle, uint32_t* mode, uint32_t* value);
int HwlVc_VGAPhaseDetectControl(HWL_HANDLE handle, uint32_t flag);
int HwlVc_SetPhaseAdjust(HWL_HANDLE handle, uint32_t phase, uint32_t apply);
int DbgVc_SetPhaseAdjust(HWL_HANDLE handle, uint32_t phase, uint32_t apply);
int HwlVc_SetVgaPhaseConfig(HWL_HANDLE handle, const void* config, uint32_t apply);
int DbgVc_PhaseDetectStart(HWL_HANDLE handle, uint32_t flag);
int DbgVc_PhaseDetectStop(HWL_HANDLE handle, uint32_t flag);

// ---- Capture timing, scaler and picture measurement ------------------------------------------

// The three values of an H/V delay report.
struct VcHvDelay {
  uint16_t Value0;
  uint16_t Value1;
  uint16_t Value2;
};
static_assert(sizeof(VcHvDelay) == 6);

struct VcColorConvMode {
  uint32_t Reserved;  // neither read nor written
  uint32_t SourceSpace;
  uint32_t OutputSpace;
};
static_assert(sizeof(VcColorConvMode) == 12);

struct VcActiveArea {
  uint16_t Left;
  uint16_t Right;
  uint16_t Top;
  uint16_t Bottom;
};
static_assert(sizeof(VcActiveArea) == 8);

// A component above Threshold counts as picture (its low byte is also the
// clamping-line threshold); a test window of WindowWidth x WindowHeight
// pixels is picture with at least MinCount such pixels.
struct VcActiveParams {
  uint32_t Threshold;
  uint32_t WindowWidth;
  uint32_t WindowHeight;
  uint32_t MinCount;
};
static_assert(sizeof(VcActiveParams) == 16);

// The payload of the scaler coefficient message: ratio (20 fraction bits),
// scaler type, output pixels, the luma and the chroma filter.
struct VcScalerCoeffBlock {
  uint32_t Ratio;
  uint32_t ScalerType;
  uint32_t OutputPixels;
  VcScalerBlock Luma;
  VcScalerBlock Chroma;
};
static_assert(sizeof(VcScalerCoeffBlock) == 692 && offsetof(VcScalerCoeffBlock, Chroma) == 352);

int HwlVC_SetFirstFieldDetectRange(HWL_HANDLE handle, uint32_t start, uint32_t end, uint32_t enable);
int HwlVc_GetFirstFieldDetectRange(HWL_HANDLE handle, uint32_t* start, uint32_t* end, uint32_t* enable);
// The first-field range (start, end) an H/V delay report gives.
void Vc_FirstFieldRangeFromHvDelay(const VcHvDelay& delay, uint16_t* start, uint16_t* end);
int HwlVc_AutoSetFirstFieldDetectRange(HWL_HANDLE handle, VcHvDelay* record, uint32_t unused1, uint32_t unused2);
int HwlVc_SetHvDelayFill(HWL_HANDLE handle, uint32_t flag);
int HwlVc_HVDelayCallbackEnable(HWL_HANDLE handle, VcHvDelayCallback function, void* cookie);
int HwlVc_HVDelayCallabckDisable(HWL_HANDLE handle);
// Waits up to 60 ms for a report: 27 and 0xFFFF three times without one.
int HwlVc_GetZvHVDelay(HWL_HANDLE handle, VcHvDelay* out, void* cookie);
void Vc_hvDelayCallback(void* handle, void* cookie, uint32_t value0, uint32_t value1, uint32_t value2);
int HwlVc_SetCapPortsPriorityEn(HWL_HANDLE handle, uint32_t value);
int HwlVc_SetCapPortsPriority(HWL_HANDLE handle, uint32_t priority);
int HwlVc_GetCapPortsPriority(HWL_HANDLE handle, uint32_t* priority);
int HwlVc_SetHScalerMode(HWL_HANDLE handle, const uint32_t* mode);
int HwlVc_GetHScalerMode(HWL_HANDLE handle, uint32_t* mode);
int HwlVc_SetColorConvMode(HWL_HANDLE handle, const VcColorConvMode* mode);
int HwlVc_GetColorConvMode(HWL_HANDLE handle, VcColorConvMode* mode);
// coefficients[9], output_offsets[3], input_offsets[3], limits[6].
int HwlVc_SetColorConvMatrix(HWL_HANDLE handle, const float* coefficients, const float* output_offsets,
                             const uint32_t* input_offsets, const uint32_t* limits);
// Null filters take the defaults for the ratio (17 x 10 taps each).
int HwlVc_SetScalerRatioCoeff(HWL_HANDLE handle, uint32_t scaler_type, uint32_t ratio, uint32_t output_pixels,
                              const int16_t* luma, const int16_t* chroma);
int DbgVc_GetCaptureState(HWL_HANDLE handle, uint32_t* state);
int HwlVc_ValidateHandle(HWL_HANDLE handle);
// The active area of a 32-bit picture at a video-memory address, sized as
// the unit's capture window; params null: {10, 3, 2, 3}.
int HwlVc_GetActivePixels(HWL_HANDLE handle, uint32_t address, VcActiveArea* out, const VcActiveParams* params);
