// Audio routing: the chip's audio multiplexers, arbitrated between the audio
// components. No component programs the 21 multiplexer fields itself: each
// asks for the route between two components (`Ar_Attach` ...), which claims
// the route's multiplexers in order and undoes them when one is refused. A
// multiplexer is held by one route; three can be shared by routes that want
// the same setting, and SEC_MIXER_OUTPUT_SEL by two routes on value 0. The
// claims live in the frame block, so every process of the chip sees them,
// and each accepted claim and release is mirrored as a reservation of kind
// 0 (id 0x02000000 | multiplexer) in the kernel's registry, whose clean-up
// gives back what a process that ended still held.
//
// Routing also keeps the clock-source select of the chip's two audio paths
// (register 0x25D4): the first source started on a free path drives its
// clock until it stops, then the lowest source still running takes over; a
// path held on its fixed clock stays on its idle value.
//
// Routing takes no lock: its callers call it under their own component
// locks.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/audio/audio_component.h"

// ---- The multiplexers (the code is also the claim bit) ----------------------------------------

enum ArMux : uint32_t {
  PRIMARY_SPDIF_IN = 0x1,                    // 0x2400 bits 1-0
  AR_MIXER_INPUT_SEL = 0x2,                  // 0x2404 bits 25-24, shareable
  AR_MIXER_OUTPUT_SEL = 0x4,                 // 0x2404 bits 23-22, shareable
  SEC_MIXER_INPUT_SEL = 0x8,                 // 0x25EC bit 4
  SEC_MIXER_OUTPUT_SEL = 0x10,               // 0x25EC bits 7-6, a second user on 0
  SEC_I2STX_IN_SEL = 0x40,                   // 0x265C bit 18
  SEC_SPDIF_IN_SEL = 0x80,                   // 0x265C bit 17
  PRIMARY_PAR_TO_MIXER = 0x100,              // 0x26D4 bit 25, shareable
  SEC_MIXER_INPUT_SEL_A = 0x200,             // 0x26D4 bit 27
  AR_J1_PRIM_LOOPBACK_SEL = 0x400,           // 0x276C bit 13
  AR_AUDIO_IN_FIFO2_DATA_SEL = 0x800,        // 0x276C bit 14
  AR_AUDIO_IN_FIFO1_DATA_SEL = 0x1000,       // 0x276C bit 5
  AR_HDMI_SPDIF_BYPASS_EN = 0x2000,          // 0x276C bit 30
  AR_MISC_FIFO1_LOOPBACK_SEL = 0x4000,       // 0x276C bit 28
  AR_MISC_FIFO2_LOOPBACK_SEL = 0x8000,       // 0x276C bit 27
  AR_MISC_RX_SEL = 0x10000,                  // 0x276C bits 25-24
  AR_MISC_TX1_SEL = 0x20000,                 // 0x2768 bits 31-30
  AR_MUXED_I2SRX_BYPASS_EN = 0x40000,        // 0x276C bit 31
  AR_I2STX1_LOOPBACK_SEL = 0x80000,          // 0x2444 bit 14
  AR_I2STX2_LOOPBACK_SEL = 0x100000,         // 0x2448 bit 14
  AR_J1_PRIM_LOOPBACK_FIFO1_SEL = 0x200000,  // 0x276C bit 29
};
// Not a multiplexer: the claim bit of SEC_MIXER_OUTPUT_SEL's second user.
inline constexpr uint32_t kArSecMixerOutputSecondUser = 0x20;
// The kernel reservation of a multiplexer: kind 0, component 2 (the top
// byte of the id), the multiplexer below.
inline constexpr uint32_t kArResourceKind = 0;
inline constexpr uint32_t kArResourceComponent = 2;

// ---- The paths' clock sources --------------------------------------------------------------------

inline constexpr uint32_t kArPathClockReg = 0x25D4;      // path 0: bits 9-7, path 1: bits 11-10
inline constexpr uint32_t kArDecoderFormatReg = 0x240C;  // bit 19: the decoder's value on path 0 is 2
inline constexpr uint32_t kArPath1DecoderReg = 0x2638;   // bit 11: the decoder's value on path 1 is 1
// Source bits of a path.
inline constexpr uint32_t kArSourceDecoder = 0x1;  // the compressed-audio decoder, either instance
inline constexpr uint32_t kArSourceAp1 = 0x2;      // HWL_AP_SPDIF
inline constexpr uint32_t kArSourceAp2 = 0x4;      // HWL_AP_PRIMARY
inline constexpr uint32_t kArSourceAp3 = 0x8;      // HWL_AP_SECONDARY

// ---- The state in the frame block ----------------------------------------------------------------

struct ArPathState {
  uint32_t runningSources;  // source bits
  uint32_t selectedSource;  // one source bit, 0 for none
  uint32_t fixedClock;      // non-zero: the path is held on its fixed clock
};
struct ArRouteState {
  uint32_t claimedMuxes;      // multiplexer codes, and 0x20 for SEC_MIXER_OUTPUT_SEL's second user
  uint32_t mixerInputUsers;   // AR_MIXER_INPUT_SEL
  uint32_t mixerOutputUsers;  // AR_MIXER_OUTPUT_SEL
  uint32_t parToMixerUsers;   // PRIMARY_PAR_TO_MIXER
  ArPathState paths[2];
};
static_assert(sizeof(ArRouteState) == kHwlFramexArRoute.record_bytes);
static_assert(offsetof(ArRouteState, claimedMuxes) == 0, "the flag word the kernel's clean-up clears");
static_assert(offsetof(ArRouteState, paths) == 16);

inline ArRouteState* Ar_State(HWLFramex* frame) {
  return HwlAudioSharedRecord<ArRouteState>(frame, kHwlFramexArRoute, 0);
}

// ---- Entries -----------------------------------------------------------------------------------------
//
// Results: 0; 2 HWL_ERROR_INVALID_TYPE; 7 HWL_ERROR_INVALID_PARAMETER; 8
// HWL_ERROR_INVALID_NAME; 13 HWL_ERROR_CORE_DRIVER (the kernel refused the
// reservation or its release); 15 HWL_ERROR_NOT_CONNECTED; 19
// HWL_ERROR_ALREADY_CONNECTED. Refusals print through module 0 at level 3.

// Claims (claim non-zero) or releases one multiplexer. The field is written
// when the multiplexer goes from free to claimed and keeps its value after
// the release. Only an accepted claim or release is mirrored in the kernel;
// when the kernel refuses, the claim or release is undone and 13 answered.
int Ar_SetMuxes(HwlProcessContext* context, uint32_t mux, uint32_t value, uint32_t claim);
// Sets up (connect non-zero) or tears down the route between two
// components, step by step; a refused step undoes the steps before it.
// `option` picks the capture FIFO of a route into the stream interface.
int Ar_Connect(HwlProcessContext* context, uint32_t source_type, HWL_HANDLE source, uint32_t destination_type,
               HWL_HANDLE destination, uint32_t connect, uint32_t option);
int Ar_Attach(HwlProcessContext* context, uint32_t source_type, HWL_HANDLE source, uint32_t destination_type,
              HWL_HANDLE destination);
int Ar_AttachEx(HwlProcessContext* context, uint32_t source_type, HWL_HANDLE source, uint32_t destination_type,
                HWL_HANDLE destination, uint32_t option);
int Ar_Detach(HwlProcessContext* context, uint32_t source_type, HWL_HANDLE source, uint32_t destination_type,
              HWL_HANDLE destination);
int Ar_DetachEx(HwlProcessContext* context, uint32_t source_type, HWL_HANDLE source, uint32_t destination_type,
                HWL_HANDLE destination, uint32_t option);

// Adds (start non-zero) or removes a source (HWL_ADC, or HWL_AP by its
// name) on an audio path and reprograms the path's clock select.
int Ar_Start(HwlProcessContext* context, uint32_t source_type, HWL_HANDLE source, uint32_t path, uint32_t start);
int Ar_StartPath(HwlProcessContext* context, uint32_t source_type, HWL_HANDLE source, uint32_t path);
int Ar_StopPath(HwlProcessContext* context, uint32_t source_type, HWL_HANDLE source, uint32_t path);
// The clock-select bookkeeping behind Ar_Start; 0.
int Ar_SelectPathSource(HwlProcessContext* context, uint32_t path, uint32_t bit, uint32_t start);
// Holds (fixed non-zero: the path's field goes to its idle value) or frees
// a path's clock; freeing changes no register. 0; 7 for a path above 1.
int Ar_SetAudioPllSource(HwlProcessContext* context, uint32_t path, uint32_t fixed);
