// The audio post-processing (component 3): the user side of the sound
// effects that the kernel's post-processing chain runs (tone and loudness,
// equaliser, subwoofer, level normalisation, the surround kit's TruVolume,
// Definition and virtualiser). It owns no registers: each instance keeps
// its state in a chip-wide record, checks requests against it and sends
// every change to the kernel as a component-3 message. An instance takes
// PCM from a stream-interface buffer (its source, linked by the stream
// interface through Apr_Connect) and delivers to another stream-interface
// buffer or to an audio processor (its sink); towards a processor the
// component asks the stream interface to link the source to it.
//
// Instances: HWL_APR_INST_SPEAKER (every effect), HWL_APR_INST_HEADPHONE
// (tone, loudness, normalisation) and HWL_APR_INST_PREPROC (the compressed
// path's pre-processing, no effects, a stream-interface sink only). Speaker
// and headphone on the same sink become a pair that runs the processor in
// four-channel mode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/audio/audio_component.h"

// ---- Values -------------------------------------------------------------------------------------

inline constexpr uint32_t HWL_APR_INST_SPEAKER = 1;
inline constexpr uint32_t HWL_APR_INST_HEADPHONE = 2;
inline constexpr uint32_t HWL_APR_INST_PREPROC = 3;

inline constexpr int HWL_APR_ERROR_INVALID_INSTANCE = HwlComponentResult(HWL_APR, 1);
static_assert(HWL_APR_ERROR_INVALID_INSTANCE == 0x03000001);
inline constexpr int HWL_APR_ERROR_NOT_STREAMING = 17;
inline constexpr int HWL_APR_ERROR_SI_INDEX = 4;  // a stream-interface buffer without an index
inline constexpr int HWL_APR_ERROR_NOT_FOUR_CHANNEL = 30;

// Effect bits of the enabled and configured masks.
inline constexpr uint32_t kAprTone = 0x01;
inline constexpr uint32_t kAprLoudness = 0x02;
inline constexpr uint32_t kAprVirtualiser = 0x04;
inline constexpr uint32_t kAprEqualiser = 0x08;
inline constexpr uint32_t kAprSubwoofer = 0x20;
inline constexpr uint32_t kAprNormalisation = 0x40;
inline constexpr uint32_t kAprTruVolume = 0x80;
inline constexpr uint32_t kAprDefinition = 0x100;

// Message types and parameter groups.
enum : uint32_t {
  kAprMsgInit = 1,
  kAprMsgClose = 2,
  kAprMsgStart = 3,
  kAprMsgStop = 4,
  kAprMsgSetEnabled = 5,
  kAprMsgSetParameters = 6,
  kAprMsgConnectSource = 7,
  kAprMsgConnectSink = 8,
};
constexpr uint32_t AprMessageWord(uint32_t name, uint32_t type, uint32_t group, uint32_t words) {
  return (words ? 0x80000000u : 0u) | HWL_APR << 21 | (name - 1) << 19 | group << 10 | type << 5 | words;
}
static_assert(AprMessageWord(1, kAprMsgInit, 0, 0) == 0x00600020 &&
              AprMessageWord(1, kAprMsgSetEnabled, 0, 1) == 0x806000A1);
static_assert(AprMessageWord(2, kAprMsgConnectSink, 0, 1) == 0x80680101 &&
              AprMessageWord(3, kAprMsgStop, 0, 0) == 0x00700080);

// Parameter records (signed 32-bit words).
inline constexpr uint32_t kAprTlvWords = 9;  // tone en, loudness en, treble L/R, bass L/R, loudness L/R, attenuation
inline constexpr uint32_t kAprToneBlockWords = 11;  // the same with one value per pair, bass and treble cut-off
inline constexpr uint32_t kAprEqualiserWords = 22;  // enable, five bands {type, Hz, Q, gain}, attenuation
inline constexpr uint32_t kAprSubwooferWords = 4;
inline constexpr uint32_t kAprNormalisationWords = 6;
inline constexpr uint32_t kAprTruVolumeWords = 10;
inline constexpr uint32_t kAprDefinitionWords = 5;
inline constexpr uint32_t kAprVirtualiserWords = 7;
inline constexpr int32_t kAprBandOff = 6;

// ---- Records --------------------------------------------------------------------------------------

// The shared record of an instance (frame block, 312 bytes at 0xA8 + 312 x
// name; the kernel's clean-up lowers the open count and, for a process
// that ended, clears the record).
struct AprSharedRecord {
  uint32_t name;  // 0 = free
  uint32_t sharing;
  uint32_t open_count;
  uint32_t source_component;  // 14 while a source buffer is linked
  uint32_t source_index;
  uint32_t sink_component;  // 7 audio processor, 14 stream interface, 0 none
  int32_t sink_instance;    // processor name or buffer index, -1 none
  uint32_t paired;
  uint32_t streaming;
  uint32_t source_linked;
  uint32_t sink_linked;
  uint32_t enabled;
  uint32_t configured;
  int32_t subwoofer[kAprSubwooferWords];
  int32_t normalisation[kAprNormalisationWords];
  int32_t tone[kAprToneBlockWords];
  int32_t equaliser[kAprEqualiserWords];
  int32_t virtualiser[kAprVirtualiserWords];
  int32_t definition[kAprDefinitionWords];
  int32_t truvolume[kAprTruVolumeWords];
};
static_assert(sizeof(AprSharedRecord) == kHwlFramexApr.record_bytes);
static_assert(offsetof(AprSharedRecord, paired) == 28 && offsetof(AprSharedRecord, configured) == 48);
static_assert(offsetof(AprSharedRecord, subwoofer) == 52 && offsetof(AprSharedRecord, normalisation) == 68);
static_assert(offsetof(AprSharedRecord, tone) == 92 && offsetof(AprSharedRecord, equaliser) == 136);
static_assert(offsetof(AprSharedRecord, virtualiser) == 224 && offsetof(AprSharedRecord, definition) == 252);
static_assert(offsetof(AprSharedRecord, truvolume) == 272);

// The handle record (per process and name); HWL_HANDLE points to it and
// its first word is the type word.
struct AprHandle {
  uint32_t type_word;  // 0x03000000
  uint32_t name;
  uint32_t open_count;
  uint32_t mutex;
  AprSharedRecord* record;
  AprSharedRecord* table;  // the record of instance 1
  HwlProcessContext* context;
  HWL_HANDLE source;  // the source stream-interface handle
  HWL_HANDLE sink;
};
static_assert(sizeof(AprHandle) == 36 && offsetof(AprHandle, source) == 28);

struct AprProcessArea {
  AprHandle handle[3];
  uint32_t open_count;
  uint32_t mutex;
};
static_assert(sizeof(AprProcessArea) == kHwlAprProcess.bytes);

inline AprProcessArea* Apr_ProcessArea(HwlProcessContext* context) {
  return HwlAudioProcessArea<AprProcessArea>(context, kHwlAprProcess);
}
inline AprSharedRecord* Apr_SharedRecord(HWLFramex* frame, uint32_t name) {
  return HwlAudioSharedRecord<AprSharedRecord>(frame, kHwlFramexApr, name - 1);
}
constexpr uint32_t AprMutexKey(uint32_t chip) { return HwlAudioMutexKey(kHwlAprMutexByte, chip); }

// ---- Entries -------------------------------------------------------------------------------------
//
// Every entry first checks its handle: a null handle or another type word
// prints "AprGetContexts: Invalid handle\n"; then (as for a name outside 1
// to 3) the entry prints its own message and answers 3. Prints go through
// module 3 at level 3.

int HwlApr_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed);
int HwlApr_Close(HWL_HANDLE handle);
// The sink: an audio processor (7) or a stream-interface buffer (14).
int HwlApr_Connect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink);
int HwlApr_Disconnect(HWL_HANDLE handle, uint32_t component, HWL_HANDLE sink);
// The source buffer, linked (1) or unlinked (0) by the stream interface.
int Apr_Connect(HWL_HANDLE handle, HWL_HANDLE source, uint32_t component, uint32_t connect);
int HwlApr_Start(HWL_HANDLE handle);
int HwlApr_Stop(HWL_HANDLE handle);
int HwlApr_SetEnabled(HWL_HANDLE handle, uint32_t mask);
int HwlApr_GetEnabled(HWL_HANDLE handle, uint32_t* mask);

// The effects. Each setter checks its record, sends it as the instance's
// parameter group and, once the kernel took it, stores it, sets or clears
// the effect's enabled bit by the record's enable word and marks the
// effect configured; a refused or failed setter keeps the stored values.
// The BBE setter, not built yet (an empty step in open/hwl_pending.cpp):
// record {on, 1, level 1, level 2}.
int HwlApr_SetBBE(HWL_HANDLE handle, const int32_t* record);
int HwlApr_SetTLV(HWL_HANDLE handle, const int32_t* record);
int HwlApr_GetTLV(HWL_HANDLE handle, int32_t* record);
int HwlApr_SetToneCutoffFreq(HWL_HANDLE handle, int32_t bass_hz, int32_t treble_hz);
int HwlApr_GetToneCutoffFreq(HWL_HANDLE handle, int32_t* bass_hz, int32_t* treble_hz);
int HwlApr_SetEqualizer(HWL_HANDLE handle, const int32_t* record);
int HwlApr_GetEqualizer(HWL_HANDLE handle, int32_t* record);
int HwlApr_SetSubwoofer(HWL_HANDLE handle, const int32_t* record);
int HwlApr_GetSubwoofer(HWL_HANDLE handle, int32_t* record);
int HwlApr_SetNormalization(HWL_HANDLE handle, const int32_t* record);
int HwlApr_GetNormalization(HWL_HANDLE handle, int32_t* record);
int HwlApr_SetSrsTruVolume(HWL_HANDLE handle, const int32_t* record);
int HwlApr_GetSrsTruVolume(HWL_HANDLE handle, int32_t* record);
int HwlApr_SetSrsDefinition(HWL_HANDLE handle, const int32_t* record);
int HwlApr_GetSrsDefinition(HWL_HANDLE handle, int32_t* record);
int HwlApr_SetSrsVirtualization(HWL_HANDLE handle, const int32_t* record);
int HwlApr_GetSrsVirtualization(HWL_HANDLE handle, int32_t* record);

// ---- Inside the component ---------------------------------------------------------------------------

using AprView = HwlAudioView<AprHandle, AprProcessArea, AprSharedRecord>;
// The handle check; prints `text` (the entry's invalid-handle message)
// and answers 3 when the handle is not valid.
int AprGetContexts(HWL_HANDLE handle, const char* text, AprView* out);
// Sends one message of the instance: start waits up to 1000 ms for the
// kernel's answer (written to *answer), the others are posted. A type the
// kernel does not know, or set-parameters of a group it does not have,
// answers 7 without sending.
int AprSend(HwlProcessContext* context, uint32_t name, uint32_t type, uint32_t group, const int32_t* payload,
            uint32_t words, uint32_t* answer);
// Loads the effects' defaults into a record made by a first open.
void AprLoadDefaults(AprSharedRecord* record);
