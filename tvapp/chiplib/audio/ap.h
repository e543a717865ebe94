// The audio processor (component 7): the chip's PCM output stage. It takes
// decoded or pass-through audio out of an audio FIFO, formats it for the
// output path its stream types choose and keeps it in step with the system
// time clock (the synchroniser: enable, threshold, PTS offset, status and
// the latched PTS-STC difference). Three instances: `HWL_AP_SPDIF` (PCM or
// compressed pass-through to the S/PDIF output), `HWL_AP_PRIMARY` (the main
// PCM path, the only one the stream interface may feed) and
// `HWL_AP_SECONDARY` (line out and headphone, no synchroniser entries).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/audio/audio_component.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/transport/tspf/hwl_tspf.h"

// ---- Values -------------------------------------------------------------------------------------

// Stream-type bits (input and output words of HwlAp_SetStreamType).
inline constexpr uint32_t HWL_STREAM_AUDIO_AC3 = 0x100;
inline constexpr uint32_t HWL_STREAM_AUDIO_MPEG = 0x200;
inline constexpr uint32_t HWL_STREAM_AUDIO_PCM_ALT = 0x800;  // read like PCM, with 0x2414 bits 2 and 8
// HWL_STREAM_TRANSPORT, HWL_STREAM_PROGRAM, HWL_STREAM_PES (transport/tspf/hwl_tspf.h)
// and HWL_STREAM_ES (audio/i2so.h).

// A stream type no row of the instance's table takes, or none set.
inline constexpr int HWL_AP_ERROR_STREAM_TYPE = 4;

// PCM resolution codes (1 and 2 pass through unchanged).
inline constexpr uint32_t HWL_DATA_RES_16 = 0;
inline constexpr uint32_t HWL_DATA_RES_16_UNPACKED = 3;

// Channel modes.
inline constexpr uint32_t HWL_AP_TWO_CHANNEL = 1;
inline constexpr uint32_t HWL_AP_FOUR_CHANNEL = 2;

// Link bits of the shared record.
inline constexpr uint32_t kApLinkAmPrimary = 0x01;
inline constexpr uint32_t kApLinkAmSecondary = 0x02;
inline constexpr uint32_t kApLinkI2soPrimary = 0x04;
inline constexpr uint32_t kApLinkI2soSecondary = 0x08;
inline constexpr uint32_t kApLinkSpdif = 0x10;
inline constexpr uint32_t kApLinkSi = 0x20;
inline constexpr uint32_t kApLinkI2soTertiary = 0x40;
inline constexpr uint32_t kApLinkBits = 7;

// Registers.
inline constexpr uint32_t kApPathReg = 0x2404;          // output selects, path bits
inline constexpr uint32_t kApControlReg = 0x240C;       // resolutions 0-5, run bits
inline constexpr uint32_t kApFormatReg = 0x2414;        // stream-format bits
inline constexpr uint32_t kApFsControlReg = 0x25D4;     // bit 6 set by a type change, bit 4 input is PES
inline constexpr uint32_t kApDisconnectReg = 0x2484;    // bit 7 lets Disconnect through while streaming
inline constexpr uint32_t kApChannelReg = 0x2768;       // bits 26-27 channel mode
inline constexpr uint32_t kApSecondaryOutReg = 0x265C;  // bit 18 selects output code 2 for SECONDARY

// Synchroniser registers.
inline constexpr uint32_t kApSyncReg = 0x24A8;        // enables, status, threshold flags, PTS-STC selector
inline constexpr uint32_t kApSyncConfigReg = 0x25C4;  // bit 31 SECONDARY threshold flag, bit 24 configured
inline constexpr uint32_t kApPtsStcHighReg = 0x24BC;
inline constexpr uint32_t kApSyncWindowReg = 0x2650;  // lower half 50 once configured

// ---- Records --------------------------------------------------------------------------------------

// The shared record of an instance name (frame block; the kernel's clean-up
// lowers the open count and clears words 0-6 when it reaches 0).
struct ApSharedRecord {
  uint32_t name;  // 0 = free
  uint32_t sharing;
  uint32_t open_count;
  uint32_t links;   // kApLink* bits
  uint32_t linked;  // 1 after a successful Connect
  uint32_t input_type;
  uint32_t output_type;
  uint32_t streaming;
  uint32_t standby;  // 1 while the block is powered down
};
static_assert(sizeof(ApSharedRecord) == kHwlFramexAp.record_bytes);
static_assert(offsetof(ApSharedRecord, open_count) == 8 && offsetof(ApSharedRecord, output_type) == 24);
static_assert(offsetof(ApSharedRecord, standby) == 32);

// The handle record (per process and name); HWL_HANDLE points to it. The
// type word is the fifth word, where the stream interface looks for it.
struct ApHandle {
  HwlAudioHandleHead head;
  uint32_t type_word;  // 0x07000000
};
static_assert(sizeof(ApHandle) == 20 && offsetof(ApHandle, type_word) == 16);

struct ApProcessArea {
  ApHandle handle[3];
  uint32_t open_count;
  uint32_t mutex;
};
static_assert(sizeof(ApProcessArea) == kHwlApProcess.bytes);

inline ApProcessArea* Ap_ProcessArea(HwlProcessContext* context) {
  return HwlAudioProcessArea<ApProcessArea>(context, kHwlApProcess);
}
inline ApSharedRecord* Ap_SharedRecord(HWLFramex* frame, uint32_t name) {
  return HwlAudioSharedRecord<ApSharedRecord>(frame, kHwlFramexAp, name - 1);
}
constexpr uint32_t ApMutexKey(uint32_t chip) { return HwlAudioMutexKey(kHwlApMutexByte, chip); }

// Messages to the kernel side (component 7, no reply awaited).
constexpr uint32_t ApMessage(uint32_t command, uint32_t low) { return HWL_AP << 21 | command << 5 | low; }
inline constexpr uint32_t kApMsgPayload = 0x80000000u;
static_assert(ApMessage(17, 2) == 0x00E00222 && (kApMsgPayload | ApMessage(29, 1)) == 0x80E003A1);

// ---- Entries -------------------------------------------------------------------------------------
//
// Every entry but Open checks its handle (non-null, type word 0x07000000,
// name 1 to 3) and answers 3 or 8 with a message. Messages go through
// module 7 at level 3 unless noted.

int HwlAp_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed);
int HwlAp_Close(HWL_HANDLE handle);
// Links to a mixer (6), an I2S output (12), the stream interface (14) or
// the S/PDIF output (16), and removes such a link.
int HwlAp_Connect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE target);
int HwlAp_Disconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE target);
int HwlAp_SetStreamType(HWL_HANDLE handle, uint32_t input, uint32_t output);
// `a` and `b` are always 0.
int HwlAp_GetStreamType(HWL_HANDLE handle, uint32_t* a, uint32_t* b, uint32_t* input, uint32_t* output);
int HwlAp_SetPcmRes(HWL_HANDLE handle, uint32_t code);
int HwlAp_GetPcmRes(HWL_HANDLE handle, uint32_t* code);
int HwlAp_Start(HWL_HANDLE handle);
int HwlAp_Stop(HWL_HANDLE handle);
int Ap_GetInstanceName(HWL_HANDLE handle, uint32_t* name);
// Two-channel (1) or four-channel (2) operation of the processor; 21 for
// four channels while 0x2404 bit 16 is set, 7 for another mode.
int Ap_SetChannelMode(uint32_t chip, uint32_t mode);
int Ap_GetChannelMode(uint32_t chip, uint32_t* mode);
// The stream interface links (1) or unlinks (0) a buffer to the instance:
// the instance's audio FIFO is taken or given back.
int ApSetConnect(HWL_HANDLE handle, uint32_t component, uint32_t connect);
// Block power on suspend (1) and resume (2).
int Ap_PMNotifier(HWL_HANDLE handle, uint32_t event);

// The synchroniser (not offered on HWL_AP_SECONDARY: 21).
int HwlAp_SetSyncControl(HWL_HANDLE handle, uint32_t enable);
int HwlAp_GetSyncControl(HWL_HANDLE handle, uint32_t* enabled);
// Bit 0 of the word is a flag, bits 1-31 the threshold.
int HwlAp_SetSyncThreshold(HWL_HANDLE handle, uint32_t word);
int HwlAp_GetSyncThreshold(HWL_HANDLE handle, uint32_t* word);
// A signed count of 90 kHz ticks.
int HwlAp_SetPtsOffset(HWL_HANDLE handle, int32_t offset);
int HwlAp_GetPtsOffset(HWL_HANDLE handle, int32_t* offset);
int HwlAp_GetSyncStatus(HWL_HANDLE handle, uint32_t* status);
// The latched signed 64-bit difference as two words, low word first.
int HwlAp_GetPtsStcDelta(HWL_HANDLE handle, uint32_t delta[2]);
// SPDIF and PRIMARY only (8 for SECONDARY).
int HwlAp_GetPesHeaderFlags(HWL_HANDLE handle, uint32_t* flags);

// The synchroniser's switch of an instance (every instance, SECONDARY too):
// the configuration registers, then the message; answers the send result.
int ApSetSyncControl(HwlProcessContext* context, uint32_t name, uint32_t enable);
