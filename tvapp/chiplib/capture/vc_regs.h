// The register layer of the video capture component: the register map of
// the chip's two capture units, the small read-modify-write routines the
// component's operations call, and the programming that carries decisions
// of its own (a unit's first programming, input sources, capture-port
// modes, colour conversion, the per-type programming at Start, the video
// buffer slots, the memory priority of the two units, the capture memory
// protection, interrupt kinds, the buffer switch check, the colour-
// conversion matrix, one-shot programming and the line measurement).
//
// Every routine takes the chip and the unit (0 or 1) and writes only the
// bits it names (read-modify-write). A unit other than 0 or 1 is refused
// without a write, with the answer each declaration gives. The routines
// take no lock: the component's operations call them under its shared and
// process locks.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/capture/vc_state.h"

// ---- Register map ---------------------------------------------------------------------

struct VcUnitRegs {
  uint32_t plane1[4];  // plane-1 address slots 0 to 3
  uint32_t plane2[4];  // plane-2 address slots 0 to 3
  uint32_t pitch;
  uint32_t video_v;  // video window: first line, last line
  uint32_t video_h;  // first pixel (bits 1-11), width (bits 17-31)
  uint32_t vbi_address[2];
  uint32_t vbi_v;
  uint32_t vbi_h;
  uint32_t input_control;
  uint32_t capture_start;  // bit 0 start request, bit 4 running
  uint32_t line_position;  // bits 16-27 line, bits 12-15 measurement mode
  uint32_t capture_control;
  uint32_t anc_address[2];  // the second and the first ANC buffer
  uint32_t anc_width;
  uint32_t multi_buffer_control;  // bit 8
  uint32_t one_shot_address;
  uint32_t capture_status;  // bits 0-1 slot, bit 6 field, bit 8 VBI buffer
  uint32_t memory_protection;
  uint32_t first_field_range;
  uint32_t anc_pitch;
  uint32_t input_source_select;
  uint32_t scaler_control;  // scaler and conversion control
  uint32_t conv_input_offset[3];
  uint32_t conv_matrix;          // the matrix's first register (E)
  uint32_t multi_buffer_enable;  // bit 0 multi-buffer mode, bit 29 one-shot single buffer
  uint32_t output_format;
};

// clang-format off
inline constexpr VcUnitRegs kVcRegs[kVcUnits] = {
    {{0x3B20, 0x3B24, 0x3B28, 0x3B2C}, {0x3C00, 0x3C04, 0x3C08, 0x3C0C}, 0x3B30, 0x3B34, 0x3B38, {0x3B3C, 0x3B40},
     0x3B44, 0x3B48, 0x3B4C, 0x3B50, 0x3B54, 0x3B58, {0x3B5C, 0x3B60}, 0x3B64, 0x3B68, 0x3B6C, 0x3B70, 0x3B74, 0x3B78,
     0x3B80, 0x3C10, 0x3C60, {0x3C64, 0x3C68, 0x3C6C}, 0x3C70, 0x3CD0, 0x3CE0},
    {{0x3B90, 0x3B94, 0x3B98, 0x3B9C}, {0x3D90, 0x3D94, 0x3D98, 0x3D9C}, 0x3BA0, 0x3BA4, 0x3BA8, {0x3BAC, 0x3BB0},
     0x3BB4, 0x3BB8, 0x3BBC, 0x3BC0, 0x3BC4, 0x3BC8, {0x3BCC, 0x3BD0}, 0x3BD4, 0x3BD8, 0x3BDC, 0x3BE0, 0x3BE4, 0x3BE8,
     0x3BF0, 0x3DA0, 0x3DF0, {0x3DF4, 0x3DF8, 0x3DFC}, 0x3E00, 0x3E60, 0x3E70},
};
// clang-format on

// Registers both units share.
inline constexpr uint32_t kVcPriorityReg = 0x3B00;  // bits 22-23
inline constexpr uint32_t kVcIntEnableReg = 0x3B08;
inline constexpr uint32_t kVcIntStatusReg = 0x3B0C;  // unit 0 bits 0-8, unit 1 bits 16-24
inline constexpr uint32_t kVcClockPllIndex = 18;     // unit 0 bits 0-3, unit 1 bits 8-11

// Input control bits.
inline constexpr uint32_t kVcIcPort16 = 1u << 1;
inline constexpr uint32_t kVcIcBusShift = 2;
inline constexpr uint32_t kVcIcBusMask = 3u << 2;
inline constexpr uint32_t kVcIcByteSwap = 1u << 6;
inline constexpr uint32_t kVcIcHSyncPol = 1u << 8;
inline constexpr uint32_t kVcIcVSyncPol = 1u << 9;
inline constexpr uint32_t kVcIcPolSet = 1u << 10;
inline constexpr uint32_t kVcIcDataEnable = 1u << 11;
inline constexpr uint32_t kVcIc444 = 1u << 16;
inline constexpr uint32_t kVcIcRgb = 1u << 17;
inline constexpr uint32_t kVcIcFieldInvert = 1u << 24;
inline constexpr uint32_t kVcIcVbi10To8Off = 1u << 26;
inline constexpr uint32_t kVcIcAnc10To8Off = 1u << 27;
inline constexpr uint32_t kVcIcSourceShift = 28;
inline constexpr uint32_t kVcIcSourceMask = 3u << 28;

// Capture control bits.
inline constexpr uint32_t kVcCcVideoOn = 1u << 0;
inline constexpr uint32_t kVcCcType1 = 1u << 1;
inline constexpr uint32_t kVcCcTypeShift = 4;
inline constexpr uint32_t kVcCcTypeMask = 3u << 4;
inline constexpr uint32_t kVcCcOneShotFrame = 1u << 6;
inline constexpr uint32_t kVcCcSwitchShift = 7;
inline constexpr uint32_t kVcCcSwitchMask = 3u << 7;
inline constexpr uint32_t kVcCcOption = 1u << 11;
inline constexpr uint32_t kVcCcAncOn = 1u << 12;
inline constexpr uint32_t kVcCcVbiOn = 1u << 13;
inline constexpr uint32_t kVcCcType5 = 1u << 16;
inline constexpr uint32_t kVcCcOneShotArm = 1u << 18;
inline constexpr uint32_t kVcCcStreamShift = 23;
inline constexpr uint32_t kVcCcStreamMask = 3u << 23;
inline constexpr uint32_t kVcCcPlanar = 1u << 28;
inline constexpr uint32_t kVcCcVideoFormat = 1u << 29;
// The value of a unit's first programming: capture type field 1, bit 16,
// stream format field 1.
inline constexpr uint32_t kVcCcFirstValue = 0x810010;

// Capture start bits.
inline constexpr uint32_t kVcStartStrobe = 1u << 0;
inline constexpr uint32_t kVcStartRunning = 1u << 4;

// ---- Register routines ------------------------------------------------------------------

// Raw access within the chip's register aperture.
uint32_t VcRead(uint32_t chip, uint32_t offset);
void VcWrite(uint32_t chip, uint32_t offset, uint32_t value);
void VcModify(uint32_t chip, uint32_t offset, uint32_t clear, uint32_t set);

// Capture type 1 to 5 (5 reports the extended type: *ext = 1; types 1-4
// *ext = 0); other types change nothing. Bad unit: 0.
int VcSetCaptureType(uint32_t chip, uint32_t unit, uint32_t type, uint32_t* ext);
// The type the unit reports, given the instance's extended flag; 27 for
// field 3 or a bad unit.
int VcGetCaptureType(uint32_t chip, uint32_t unit, uint32_t ext, uint32_t* type);
// The types the capture control has on (HWL_VC_VIDEO, _VBI, _ANC); bad unit 0.
uint32_t VcGetEnabledTypes(uint32_t chip, uint32_t unit);
// Switches the types on, then the running bit; bad unit 0.
int VcSwitchTypesOn(uint32_t chip, uint32_t unit, uint32_t types);
// Switches the types off one write each, then the running bit when none is
// left on; bad unit 0.
int VcSwitchTypesOff(uint32_t chip, uint32_t unit, uint32_t types);
// Decimation ratios: a non-zero ratio writes its half into its field; bad unit 0.
int VcSetDownScaleRatio(uint32_t chip, uint32_t unit, uint32_t horizontal, uint32_t vertical);
// Buffer switch modes 1 (single), 2 (double), 3 (triple); others 27; bad unit 0.
int VcSetBufferSwitchMode(uint32_t chip, uint32_t unit, uint32_t mode);
int VcGetBufferSwitchMode(uint32_t chip, uint32_t unit, uint32_t* mode);
// Planar buffers (bit 28) and the capture option (bit 11); bad unit 27.
int VcSetPlanarAndOption(uint32_t chip, uint32_t unit, uint32_t planar, uint32_t option);
// Multi-buffer mode; 18 while the unit runs; bad unit 27.
int VcSetMultiBufferModeEn(uint32_t chip, uint32_t unit, uint32_t on);
// Video format 11 or 12; others 27; bad unit 0.
int VcSetVideoFormat(uint32_t chip, uint32_t unit, uint32_t format);
int VcGetVideoFormat(uint32_t chip, uint32_t unit, uint32_t* format);
// Stream format 1 to 4; others 27; bad unit 0 (getter 27).
int VcSetStreamFormat(uint32_t chip, uint32_t unit, uint32_t format);
int VcGetStreamFormat(uint32_t chip, uint32_t unit, uint32_t* format);
// One-shot frame type 1 to 3; others 27; bad unit 0 (getter 27).
int VcSetOneShotFrameType(uint32_t chip, uint32_t unit, uint32_t type);
int VcGetOneShotFrameType(uint32_t chip, uint32_t unit, uint32_t* type);
// Field polarity inversion 0 or 1; others 27; bad unit 27.
int VcSetFieldPolarityInvert(uint32_t chip, uint32_t unit, uint32_t on);
int VcGetFieldPolarityInvert(uint32_t chip, uint32_t unit, uint32_t* on);
// Input control fields as the port setters give them: port width (bit 1),
// bus used (bits 2-3), byte swap (bit 6), data enable (bit 11), 4:4:4
// pixels (bit 16). Setters: bad unit 7; getters: bad unit 27.
int VcSetPortWidth16(uint32_t chip, uint32_t unit, uint32_t on);
int VcGetPortWidth16(uint32_t chip, uint32_t unit, uint32_t* on);
int VcSetBusUsed(uint32_t chip, uint32_t unit, uint32_t field);
int VcGetBusUsed(uint32_t chip, uint32_t unit, uint32_t* field);
int VcSetByteSwap(uint32_t chip, uint32_t unit, uint32_t on);
int VcGetByteSwap(uint32_t chip, uint32_t unit, uint32_t* on);
int VcSetDataEnable(uint32_t chip, uint32_t unit, uint32_t on);
int VcGetDataEnable(uint32_t chip, uint32_t unit, uint32_t* on);
int VcSet444(uint32_t chip, uint32_t unit, uint32_t on);
int VcGet444(uint32_t chip, uint32_t unit, uint32_t* on);
// Input colour space: 1 RGB, 0 YUV; with its two level-3 lines; bad unit 7.
int VcSetVideoInColorSpace(uint32_t chip, uint32_t unit, uint32_t rgb);
// 1 when the input is RGB, else 0; bad unit 27.
int VcGetVideoInColorSpace(uint32_t chip, uint32_t unit, uint32_t* rgb);
// Sync polarities (bit 8 horizontal, bit 9 vertical, bit 10 set); bad unit 21, getter 27.
int VcSetSyncPolarity(uint32_t chip, uint32_t unit, uint32_t horizontal, uint32_t vertical);
int VcGetSyncPolarity(uint32_t chip, uint32_t unit, uint32_t* horizontal, uint32_t* vertical);
// The polarities the input shows: 0 or 1, or 255 while undetected; bad unit 27.
int VcGetDetectedSyncPolarity(uint32_t chip, uint32_t unit, uint32_t* horizontal, uint32_t* vertical);
// Input source 1 to 6 (others 7, nothing written); bad unit 27.
int VcSetCapPortInpSrc(uint32_t chip, uint32_t unit, uint32_t source);
// The source read back: 2 to 6 (1 and 3 both read 3); bad unit 27.
int VcGetInputSource(uint32_t chip, uint32_t unit, uint32_t* source);
// Capture-port mode, then the sync polarities of the video-format index;
// 0 also for a mode outside the table; bad unit 7.
int VcSetCapturePortMode(uint32_t chip, uint32_t unit, uint32_t mode, uint32_t format_index);
// The bus-used bits 2-3 of input control, in place (0, 4, 8, 12); bad unit 27.
int VcGetBusSelect(uint32_t chip, uint32_t unit, uint32_t* bits);
// The unit's capture clock select (a nibble of clock register 18); bad unit 7 (getter 0).
int VcSetCapClk(uint32_t chip, uint32_t unit, uint32_t value);
int VcGetCapClk(uint32_t chip, uint32_t unit, uint32_t* value);
// The video window from a rectangle, and back; bad unit: nothing (getter 0).
void VcSetVideoRectangle(uint32_t chip, uint32_t unit, HWL_RECT rect);
int VcGetVideoRectangle(uint32_t chip, uint32_t unit, HWL_RECT* rect);
// The VBI window; bad unit: nothing.
void VcSetVbiRectangle(uint32_t chip, uint32_t unit, HWL_RECT rect);
void VcGetVbiRectangle(uint32_t chip, uint32_t unit, HWL_RECT* rect);
// ANC buffers of the instance (at least 2, else 27); bad unit 27.
int VcSetAncBuffers(uint32_t chip, uint32_t unit, const VcInstance* instance);
int VcSetAncWidth(uint32_t chip, uint32_t unit, uint32_t width);
int VcGetAncWidth(uint32_t chip, uint32_t unit, uint32_t* width);
// The ANC pitch; 896 for a bad unit.
uint32_t VcGetAncPitch(uint32_t chip, uint32_t unit);
// The first two VBI buffers of the instance; bad unit: nothing.
void VcSetVbiBuffers(uint32_t chip, uint32_t unit, const VcInstance* instance);
// The slot being written as a one-hot value 1, 2, 4, 8; bad unit 27.
int VcGetCurrentVideoBuffer(uint32_t chip, uint32_t unit, uint32_t* slot_bit);
// The VBI buffer being written; bad unit 27.
int VcGetCurrentVbiBuffer(uint32_t chip, uint32_t unit, uint32_t* address);
int VcGetCurrentLine(uint32_t chip, uint32_t unit, uint32_t* line);
int VcGetCurrentField(uint32_t chip, uint32_t unit, uint32_t* field);
// The one-shot address; bad unit: nothing (reader 10, status 27). Status:
// 4 while a one-shot is pending, 1 when done.
void VcSetOneShotAddress(uint32_t chip, uint32_t unit, uint32_t address);
int VcGetOneShotAddress(uint32_t chip, uint32_t unit, uint32_t* address);
int VcGetOneShotStatus(uint32_t chip, uint32_t unit, uint32_t* status);
// First-field detection range (stream format 3 only, else 0x14000003;
// positions above 0x3FFF answer 10); bad unit 27.
int VcSetFirstFieldRange(uint32_t chip, uint32_t unit, uint32_t start, uint32_t end, uint32_t enable);
int VcGetFirstFieldRange(uint32_t chip, uint32_t unit, uint32_t* start, uint32_t* end, uint32_t* enable);
// 18 while the unit runs, else 0; bad unit 27.
int VcCheckRunning(uint32_t chip, uint32_t unit);
// The running bit as 0 or 1; bad unit 0.
int VcSetRunningBit(uint32_t chip, uint32_t unit, uint32_t on);
// Clears the running bit; bad unit: nothing.
void VcClearRunning(uint32_t chip, uint32_t unit);
// The start-request bit; 0 for a bad unit.
uint32_t VcGetStartStrobe(uint32_t chip, uint32_t unit);
// The memory priority between the units, 0 to 2 (above: 27); bad unit 27.
int VcSetCapPortsPriority(uint32_t chip, uint32_t unit, uint32_t priority);
int VcGetCapPortsPriority(uint32_t chip, uint32_t unit, uint32_t* priority);
// Any register offset; the read answers 27 for a bad unit, the write 0.
int VcReadRegister(uint32_t chip, uint32_t unit, uint32_t offset, uint32_t* value);
int VcWriteRegister(uint32_t chip, uint32_t unit, uint32_t offset, uint32_t value);
// A horizontal scaler mode of 0 clears the scaler and conversion control; bad unit 21.
int VcSetScalerOff(uint32_t chip, uint32_t unit, uint32_t mode);
// 1 when either scaler stage is on; bad unit 21.
int VcGetScalerState(uint32_t chip, uint32_t unit, uint32_t* on);
// The 10-to-8-bit bits of a type as the per-type programming left them:
// VBI and ANC 1 while their conversion is on (bit 26 / 27 clear), video 1
// while any of bits 8-11 is set; another type 7; bad unit 21.
int VcGet10To8(uint32_t chip, uint32_t unit, uint32_t type, uint32_t* on);
// Starts a one-shot: arm bit, running, then running and start request; bad unit 27.
int VcStartOneShot(uint32_t chip, uint32_t unit);
// 0 when both flags are non-zero, else 3.
int VcCheckFlags(uint32_t first, uint32_t second);
// Answers 21 whatever it is given.
int VcNotSupported(uint32_t chip, uint32_t unit);

// ---- Programming with decisions of its own ---------------------------------------------------

// A unit's first programming at its first open anywhere: its registers,
// and the instance's defaults (VcFirstProgrammingDefaults).
void VcFirstProgramming(uint32_t chip, uint32_t unit, uint32_t port_owner, uint32_t bus_select, uint32_t bus_mode,
                        VcInstance* instance);
// The instance's part of the first programming: transfer characteristics
// 6, aspect ratio 2, mode detection armed, conversion mode 0, no VGA
// analysis task, the VGA phase defaults, no plane, one-shot or reserved sizes.
void VcFirstProgrammingDefaults(VcInstance* instance);
// Colour-conversion mode for input space `in` and output space `out`; 7 for
// a pair the unit cannot convert (nothing written); bad unit 21.
int VcSetColorConvMode(uint32_t chip, uint32_t unit, uint32_t in, uint32_t out);
// The per-type programming at Start (type 1, 2 or 4); bad unit 21.
int VcProgramType(uint32_t chip, uint32_t unit, uint32_t type, uint32_t source, uint32_t conversion_mode,
                  uint32_t convert_10_to_8);
// The video buffer slots and the pitch from the instance's buffers plus an
// offset (plane 2: its own offset), for the unit's capture type; 27 for a
// bad capture type or unit.
int VcProgramVideoBuffers(uint32_t chip, uint32_t unit, VcInstance* instance, uint32_t offset, uint32_t plane2_offset);
// The memory priority of the two units from their windows, at the start of
// `unit`: 0 while the other unit is idle, else 1 or 2 for the unit with the
// larger volume per field (0 when equal).
void VcUpdateCapturePriority(uint32_t chip, uint32_t unit);
// The capture memory protection from the instance's buffers; bad unit 27.
int VcUpdateMemoryProtection(uint32_t chip, uint32_t unit, const VcInstance* instance);
// The status bits of the interrupt kinds for a capture type (unit 1: plus 16).
uint32_t VcInterruptBits(uint32_t unit, uint32_t kinds, uint32_t capture_type);
// The callback slot of an interrupt kind, or -1.
int VcInterruptSlot(uint32_t kind);
// Subscribes the unit's dispatcher to the kinds' status bits (cookie: the
// process context), or removes the subscription; no bits: no call, 0; a
// bad unit 0.
int VcRegisterInterrupt(HwlProcessContext* context, uint32_t unit, uint32_t kinds, uint32_t capture_type);
int VcUnregisterInterrupt(HwlProcessContext* context, uint32_t unit, uint32_t kinds, uint32_t capture_type);
// The buffer switch check of Start: 0, 0x14000004 or 7.
int VcCheckBufferSwitch(uint32_t mode, uint32_t buffers, uint32_t capture_type);
// The colour-conversion matrix: coefficients c0-c8 and output offsets
// o0-o2 in floating point, input offsets i0-i2 and limits l0-l5 as
// integers; bad unit 21.
int VcSetColorConvMatrix(uint32_t chip, uint32_t unit, const float* coefficients, const float* output_offsets,
                         const uint32_t* input_offsets, const uint32_t* limits);
// The value times 2^f, rounded half away from zero, in the low n + f + 1 bits.
uint32_t Vc_FloatToFixed(float value, uint32_t integer_bits, uint32_t fraction_bits);
// One-shot programming with multi-buffer mode on.
void VcProgramOneShotMultiBuffer(uint32_t chip, uint32_t unit, uint32_t plane1, uint32_t plane2, uint32_t count);
// The line measurement: {first reading bits 0-11, first reading bits
// 16-27, second reading bits 16-27}; 27 on a time-out, on readings whose
// bits 0-11 differ by 3 or more, or for a bad unit.
int VcMeasureLine(uint32_t chip, uint32_t unit, uint32_t result[3]);
