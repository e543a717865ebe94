// The secondary display's vertical-blanking data: the seven insertion
// queues (ring buffers in video memory that the kernel's VBI encoder
// handler reads each field), VBI pass-through of the capture source's
// lines, and the line buffer and TV-encoder set-ups behind both.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/display/base/hwl_disp.h"

// ---- Insertion queues -------------------------------------------------------------------------

inline constexpr uint32_t HWL_DISP_VBI_ALL = 127;
inline constexpr uint32_t kDispVbiQueues = 7;

// Queue flag bits (queue 4 is 0x20, queue 5 0x10).
inline constexpr uint32_t kDispVbiQueueFlag[kDispVbiQueues] = {0x01, 0x02, 0x04, 0x08, 0x20, 0x10, 0x40};
// The queue's record in the state (records in the order of queues 0, 1, 2, 3, 5, 4, 6).
inline constexpr uint32_t kDispVbiQueueSlot[kDispVbiQueues] = {0, 1, 2, 3, 5, 4, 6};

// Closed captions (byte pairs) for line 21 of field 1 and line 284.
int HwlDisp_SendCcField1(HWL_HANDLE handle, const uint8_t* data, uint32_t pairs);
int HwlDisp_SendCcField2(HWL_HANDLE handle, const uint8_t* data, uint32_t pairs);
// The closed-caption bytes of both fields that the encoder has not read yet
// (its read-position notices move them on).
int HwlDisp_GetCcUnread(HWL_HANDLE handle, uint32_t* bytes);
// Line 20 of 525-line output (4-byte words), line 23 of 625-line output (byte pairs).
int HwlDisp_SendLine20Data(HWL_HANDLE handle, const uint8_t* data, uint32_t words);
int HwlDisp_SendLine23Data(HWL_HANDLE handle, const uint8_t* data, uint32_t pairs);
// A data packet with the caller's header word.
int HwlDisp_SendVbiPacket(HWL_HANDLE handle, const uint8_t* data, uint32_t bytes, uint32_t header);
// 43-byte line packets for the lines named in bits 6-22 of the line word
// (bit 6 line 5 to bit 22 line 21; bit 31 set: field 2).
int HwlDisp_SendVbiLinePackets(HWL_HANDLE handle, const uint8_t* data, uint32_t bytes, uint32_t line_word);
// A 13-byte block, as given or with each byte's bits reversed.
int HwlDisp_SendVbiBlock(HWL_HANDLE handle, const uint8_t* data, uint32_t length);
int HwlDisp_SendVbiBlockReversed(HWL_HANDLE handle, const uint8_t* data, uint32_t length);

// ---- Pass-through ---------------------------------------------------------------------------------

int HwlDisp_SetVbiPassthru(HWL_HANDLE handle, uint32_t enable, uint32_t format);
int HwlDisp_GetVbiPassthru(HWL_HANDLE handle, uint32_t* state);
// Types 0, 2, 4 set the line geometry's first sample, samples and start
// (in samples); 6 its pitch (a multiple of 128). Types 1, 3, 5, 7 read them.
int HwlDisp_SetVbiSetting(HWL_HANDLE handle, uint32_t type, uint32_t value);
int HwlDisp_GetVbiSetting(HWL_HANDLE handle, uint32_t type, uint32_t* value);
// The pass-through window {field-1 first, last, field-2 first, last}.
int HwlDisp_SetVbiParams(HWL_HANDLE handle, const uint32_t* params);
int HwlDisp_GetVbiWindow(HWL_HANDLE handle, uint32_t* window);

// ---- Set-ups (the caller holds the display mutex) --------------------------------------------------

// The line buffer and encoder for queue 4 (flag 0x20), 5 (0x10) or 6 (0x40).
int Disp_SetupVbiDataInsertion(DispInstance* instance, uint32_t queue_flag);
// Clears the encoder's VBI data registers of queues 0 to 3 in the mask.
int Disp_ClearVbiEncoderData(DispInstance* instance, uint32_t mask);
int Disp_SetVbiPassThrough(DispInstance* instance, uint32_t enable, uint32_t format);
int Disp_ApplyVbiWindow(DispInstance* instance);
// Selector 1: the raw window; otherwise field 2 in field lines.
int Disp_ReadVbiWindow(DispInstance* instance, uint32_t* f1_first, uint32_t* f1_last, uint32_t* f2_first,
                       uint32_t* f2_last, uint32_t selector);

// ---- The line buffer and the pass-through windows --------------------------------------------------

struct DispVbiLineGeometry {
  int32_t Pitch;
  int32_t FirstSample;
  int32_t Samples;
  int32_t HStartSamples;
  int32_t WidthClocks;
  int32_t HStartClocks;
};
static_assert(sizeof(DispVbiLineGeometry) == 24);

struct DispVbiLineWindow {
  uint32_t LineBufferOn;
  uint32_t SampleMode;
  uint32_t cleared;
  int32_t Pitch;
  uint32_t reserved;
  int32_t Samples;
  int32_t FirstSample;
  int32_t LastSample;
  uint32_t zero;
  int32_t LinesPerField;
  int32_t HStart;
  int32_t HEnd;
  int32_t FirstLine;
  int32_t LastLine;
  uint32_t LongFilter;
  uint32_t RoundPhase;
  uint8_t FieldMode;
};
static_assert(sizeof(DispVbiLineWindow) == 17 * 4);

// The set-up record: one window per display.
struct DispVbiWindowRecord {
  DispVbiLineWindow display[2];
};

struct DispVbiLineBuffer {
  uint32_t SampleMode;
  uint32_t LineBufferOn;
  int32_t FetchStart;
  int32_t FetchEnd;
  int32_t LineCount;
  int32_t HStart;
  int32_t FirstLine;
  int32_t HEnd;
  int32_t LastLine;
  uint32_t zero[2];
  uint32_t Phase;
  int32_t Offset;
  uint32_t Rate;
  uint32_t Rate2;
  uint32_t Phase2;
  int32_t Offset2;
  uint32_t zero2;
  uint32_t PitchUnits;
  uint32_t RoundPhase;
  uint32_t LongFilter;
};
static_assert(sizeof(DispVbiLineBuffer) == 21 * 4);

struct DispVbiPassLines {
  uint32_t FetchH0;
  uint32_t FetchH1;
  uint32_t FetchH2;
  uint32_t Field1First;
  uint32_t Field1Last;
  uint32_t Field2First;
  uint32_t Field2Last;
  uint32_t WindowHStart;
  uint32_t WindowHEnd;
  uint32_t PassParam;
  uint32_t PassSelect;
  uint32_t zero;
  uint32_t PassOn;
  uint32_t WindowFlag;
  uint32_t zero2;
};
static_assert(sizeof(DispVbiPassLines) == 15 * 4);

void Disp_GetVbiLineGeometry(uint32_t mode, DispVbiLineGeometry* geometry);
void Disp_SetupVbiLineWindow525(DispVbiWindowRecord* window, uint32_t format, DispVbiLineGeometry* geometry,
                                uint32_t mode);
void Disp_SetupVbiLineWindow625(DispVbiWindowRecord* window, uint32_t format, DispVbiLineGeometry* geometry,
                                uint32_t mode);
void Disp_SetupVbiLineBuffer(uint32_t display, const DispVbiWindowRecord* window);
// The words the last set-up computed for a display (1 or 2).
const DispVbiLineBuffer* Disp_StoredVbiLineBuffer(uint32_t display);
int Disp_ProgramVbiLineBuffer(uint32_t display, const DispVbiWindowRecord* window);
int Disp_GetVbiPassThroughLines(uint32_t mode, DispVbiPassLines* lines, const DispVbiLineGeometry* geometry);
int Disp_SetupVbiPassThrough(uint32_t ignored, uint32_t display, const DispVbiPassLines* lines);
int Disp_ProgramVbiPassWindow(uint32_t mode, uint32_t display, uint32_t f1_first, uint32_t f1_last, uint32_t f2_first,
                              uint32_t f2_last);
int Disp_ReadVbiPassWindow(uint32_t mode, uint32_t display, uint32_t* f1_first, uint32_t* f1_last, uint32_t* f2_first,
                           uint32_t* f2_last, uint32_t selector);
int Disp_StartVbiPassThrough(uint32_t display);
int Disp_StopVbiPassThrough(uint32_t display);
int Disp_UpdateVbiWindowFlag(uint32_t is525, uint32_t display);
constexpr uint32_t Disp_VbiField2ToFieldLine(uint32_t is525, uint32_t line) { return line - (is525 ? 263 : 313); }
constexpr uint32_t Disp_VbiFieldLineToField2(uint32_t is525, uint32_t line) { return line + (is525 ? 263 : 313); }
// The resampler's start: phase fraction and tap offset.
void Disp_VbiResamplerPhase(int32_t position, uint32_t rate, uint32_t granularity, uint32_t round, uint32_t taps,
                            uint32_t* fraction, int32_t* offset);
// Bits 0-1 of base + 0x68 from word 0 (display 1) or 21 (display 2) of
// the record; the getter answers -1 for a bad display.
int Disp_SetVbiLineBufferMode(uint32_t display, const uint32_t* record);
int Disp_GetVbiLineBufferMode(uint32_t display);
