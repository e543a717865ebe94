// The audio mixer (component 6): sums up to three stereo channel pairs into
// an output with a gain and a mute per channel. `HWL_AM_PRIMARY` mixes all
// three pairs (the host input from the stream interface through audio FIFO
// 3, the stream source, the secondary stream source); `HWL_AM_SECONDARY`
// only the stream pair.
//
// A level 0..maximum becomes the linear gain word level x 2^32 / maximum
// taken modulo 2^32: level 0 gives 1 (next to silence) and the maximum
// gives 0, which the hardware reads as unity.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/audio/audio_component.h"

// ---- Values -------------------------------------------------------------------------------------

inline constexpr uint32_t HWL_AM_HOST_CHANNEL = 3;               // pair 0
inline constexpr uint32_t HWL_AM_STREAM_CHANNEL = 12;            // pair 1
inline constexpr uint32_t HWL_AM_STREAM_SECONDARY_CHANNEL = 48;  // pair 2

inline constexpr int HWL_AM_ERROR_INVALID_STEP = HwlComponentResult(HWL_AM, 3);
inline constexpr int HWL_AM_ERROR_INVALID_CHANNEL = HwlComponentResult(HWL_AM, 4);
inline constexpr int HWL_AM_ERROR_INVALID_LEVEL = HwlComponentResult(HWL_AM, 5);
static_assert(HWL_AM_ERROR_INVALID_LEVEL == 0x06000005);

// Registers of the mixer.
inline constexpr uint32_t kAmRunReg = 0x2400;         // bit 3 pair 0 in use, bit 4 pair 1 (primary)
inline constexpr uint32_t kAmResolutionReg = 0x240C;  // 2 bits per FIFO; bit 12 host FIFO enable
inline constexpr uint32_t kAmGainLowReg[3] = {0x244C, 0x2454, 0x27C8};
inline constexpr uint32_t kAmGainHighReg[3] = {0x2450, 0x2458, 0x27CC};
inline constexpr uint32_t kAmGainCopyLowReg = 0x25F0;  // pair 1's second copy
inline constexpr uint32_t kAmGainCopyHighReg = 0x25F4;
inline constexpr uint32_t kAmPrimaryCoefReg = 0x245C;    // 0-23 coefficient; 25, 26 mute pairs 0, 1
inline constexpr uint32_t kAmSecondaryCoefReg = 0x25EC;  // 8-31 coefficient; 0 run; 3 mute pair 1
inline constexpr uint32_t kAmPair2MuteReg = 0x2768;      // bit 28
inline constexpr uint32_t kAmLinkSlots = 3;

// ---- Records --------------------------------------------------------------------------------------

// The shared record of an instance name (frame block; the kernel's clean-up
// lowers the open count and clears words 0-9 when it reaches 0).
struct AmSharedRecord {
  uint32_t name;  // 0 = free
  uint32_t sharing;
  uint32_t open_count;
  uint32_t link_type[kAmLinkSlots];  // 12 I2S output, 16 S/PDIF; 0 free
  HWL_HANDLE link_target[kAmLinkSlots];
  uint32_t link_count;
  uint32_t source_type;  // 5 or 7 while a stream source feeds the mixer
  uint32_t source_name;
  uint32_t host_link;  // 1 while the stream interface feeds pair 0
  int32_t stream_res;  // -1 until set
  int32_t host_res;    // -1 until set
  uint32_t maximum;
  uint32_t step;
  uint32_t third;
  uint32_t channels;  // the configured channel mask
  uint32_t level[6];
  uint32_t mute[3];
};
static_assert(sizeof(AmSharedRecord) == kHwlFramexAm.record_bytes);
static_assert(offsetof(AmSharedRecord, open_count) == 8 && offsetof(AmSharedRecord, link_count) == 36);
static_assert(offsetof(AmSharedRecord, maximum) == 60 && offsetof(AmSharedRecord, level) == 76);
static_assert(offsetof(AmSharedRecord, mute) == 100);

// The handle record (per process and name); HWL_HANDLE points to it.
struct AmHandle {
  HwlAudioHandleHead head;
  uint32_t type_word;  // 0x06000000
};
static_assert(sizeof(AmHandle) == 20);

struct AmProcessArea {
  AmHandle handle[2];
  uint32_t open_count;
  uint32_t mutex;
};
static_assert(sizeof(AmProcessArea) == kHwlAmProcess.bytes);

inline AmProcessArea* Am_ProcessArea(HwlProcessContext* context) {
  return HwlAudioProcessArea<AmProcessArea>(context, kHwlAmProcess);
}
inline AmSharedRecord* Am_SharedRecord(HWLFramex* frame, uint32_t name) {
  return HwlAudioSharedRecord<AmSharedRecord>(frame, kHwlFramexAm, name - 1);
}
constexpr uint32_t AmMutexKey(uint32_t chip) { return HwlAudioMutexKey(kHwlAmMutexByte, chip); }

// The gain word of a level (64-bit arithmetic; level 0 gives 1).
constexpr uint32_t AmGainWord(uint32_t level, uint32_t maximum) {
  if (level == 0 || maximum == 0) return 1;
  return static_cast<uint32_t>((static_cast<uint64_t>(level) << 32) / maximum);
}
static_assert(AmGainWord(1000, 1150) == 0xDE9BD37Au && AmGainWord(1150, 1150) == 0);

// ---- Entries -------------------------------------------------------------------------------------
//
// Every entry but Open checks its handle (non-null, type word 0x06000000,
// name 1 or 2) and answers 3 or 8 with a message. Messages go through
// module 6 at level 3 (the FIFO messages: module 5).

int HwlAm_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed);
int HwlAm_Close(HWL_HANDLE handle);
int HwlAm_Connect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE output);
int HwlAm_Disconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE output);
// The maximum and third value given are not used: they become 1150 and 1148.
int HwlAm_SetVolumeConfig(HWL_HANDLE handle, uint32_t maximum, uint32_t step, uint32_t third, uint32_t channels);
int HwlAm_GetVolumeConfig(HWL_HANDLE handle, uint32_t* maximum, uint32_t* step, uint32_t* third, uint32_t* channels);
int HwlAm_SetStreamPcmRes(HWL_HANDLE handle, uint32_t code);
int HwlAm_GetStreamPcmRes(HWL_HANDLE handle, uint32_t* code);
int HwlAm_SetHostPcmRes(HWL_HANDLE handle, uint32_t code);
int HwlAm_GetHostPcmRes(HWL_HANDLE handle, uint32_t* code);
int HwlAm_Start(HWL_HANDLE handle);
int HwlAm_Stop(HWL_HANDLE handle, uint32_t reset);
int HwlAm_SetVolume(HWL_HANDLE handle, uint32_t channels, uint32_t level);
int HwlAm_GetVolume(HWL_HANDLE handle, uint32_t levels[6], uint32_t mutes[3]);
int HwlAm_VolumeIncrement(HWL_HANDLE handle, uint32_t channels);
int HwlAm_VolumeDecrement(HWL_HANDLE handle, uint32_t channels);
int HwlAm_VolumeMute(HWL_HANDLE handle, uint32_t channels, uint32_t mute);
int Am_GetInstanceName(HWL_HANDLE handle, uint32_t* name);
// The source feeding the mixer: a compressed-audio decoder (5), an audio
// processor (7) or the stream interface (14) links (1) or unlinks (0).
int AmSetConnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE source, uint32_t connect);
