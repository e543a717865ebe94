// The audio/video stream manager's entries that the middleware calls
// besides its streaming agent: the output configurations, the audio signal
// and stream status of an instance, its video properties, the BTSC mode and
// the video-memory window, and the two start-up entries. Every entry but
// AVSM_GetVideoMemory and the start-up entries takes the
// instance's handle (module 7 in the low byte) first and answers 0, or 4 for
// a handle that is not an open instance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/BCM/bcm_records.h"

// ---- Start-up ----------------------------------------------------------------------

// Creates the stream manager's memory pool and buffers (the middleware
// passes 1). 0.
int32_t AVSM_InitMemory(uint32_t flag);
// Keeps the output's rate word (the audio part's first word of the output
// configuration) and the timing factor derived from it.
int32_t AVSM_SetRateParameter(uint32_t rate);

// ---- Configurations ----------------------------------------------------------------

// First code of AVSM_Configure: what is configured.
inline constexpr uint32_t AVSM_VIDEOOUTPUT_CONFIGURE = 0;
inline constexpr uint32_t AVSM_AUDIOOUTPUT_CONFIGURE = 1;
// Audio output configurations: the two S/PDIF output formats.
inline constexpr uint32_t AVSM_AUDIOOUTPUT_SPDIF_COMPRESSED = 115;  // compressed pass-through
inline constexpr uint32_t AVSM_AUDIOOUTPUT_SPDIF_PCM = 116;

// Configures one output of the instance: `what` is one of the two codes
// above, `code` the configuration, `values` the caller's configuration words
// (read from the second word on) or null. Unknown codes do nothing. 0 or 4.
int32_t AVSM_Configure(uint32_t handle, uint32_t what, uint32_t code, uint32_t* values);

// ---- Sound ---------------------------------------------------------------------------

// BTSC modes.
inline constexpr uint32_t AVSM_BTSC_MONO = 1;
inline constexpr uint32_t AVSM_BTSC_STEREO = 2;
inline constexpr uint32_t AVSM_BTSC_SAP = 4;  // second audio programme

int32_t AVSM_SetBtscMode(uint32_t handle, uint32_t mode);

// The audio signal record of an analogue instance (a digital instance
// leaves *info untouched). 0, 4, or 14 for a null record.
int32_t AVSM_GetAudioSignalInfo(uint32_t handle, AudioSignalInfo* info);

// The digital audio's stream status: coding, channel mode and a third code
// (an analogue instance reports 2, 0, 0).
int32_t AVSM_GetAudioStreamStatus(uint32_t handle, uint32_t* coding, uint32_t* channel_mode, uint32_t* third);

// ---- Video ---------------------------------------------------------------------------

// The instance's video property record, fourteen words: what the video
// decoder's last resolution change reported (also the payload of the
// stream manager's "video property updated" engine event).
struct AvsmVideoProperties {
  uint32_t transaction_id;
  uint32_t display_format;    // the display format chosen for the decoded picture
  uint32_t video_resolution;  // the display's resolution word
  uint32_t aspect_code;       // the decoder's aspect code
  uint32_t display_aspect;    // the display's aspect ratio
  uint32_t interlaced;        // 1 for an interlaced picture
  uint32_t frame_rate_code;   // the decoder's
  uint32_t width;             // a reported 704 counts as 720
  uint32_t height;
  int32_t channel_major;
  int32_t channel_minor;
  uint32_t buffer_mismatch;  // the decoder's buffers were set up for the other size class
  uint32_t signal_changed;   // meaningful in the event payload only
  uint32_t reserved;         // 0
};
static_assert(offsetof(AvsmVideoProperties, interlaced) == 20);
static_assert(offsetof(AvsmVideoProperties, width) == 28);
static_assert(offsetof(AvsmVideoProperties, channel_major) == 36);
static_assert(offsetof(AvsmVideoProperties, signal_changed) == 48);
static_assert(sizeof(AvsmVideoProperties) == 56);

int32_t AVSM_GetVideoProperties(uint32_t handle, AvsmVideoProperties* properties);

// Reserves the stream manager's 32 MB video-memory window (0x2000000
// bytes, 4096-byte aligned; every call hands out the same block) and answers
// its process address and its size. 0.
inline constexpr uint32_t AVSM_VIDEO_MEMORY_BYTES = 0x2000000;
int32_t AVSM_GetVideoMemory(void** address, uint32_t* size);
