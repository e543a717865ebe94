// What the module's entry files share: the module
// mutex held for a scope, the instance a handle names, the path flags, and
// the format-change reports' own operations.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/chiplib/os/os_sync.h"

// The flags of a path's pathState beside the format-change blank
// (AVSM_PATH_FORMAT_BLANK, 0x04): a signal record stored, an HDMI sound
// change waiting, and the capture's detection restarted and to re-read
// board control's record.
inline constexpr uint32_t AVSM_PATH_SIGNAL_STORED = 0x01;
inline constexpr uint32_t AVSM_PATH_AUDIO_WAITING = 0x02;
inline constexpr uint32_t AVSM_PATH_DETECTING = 0x08;
inline constexpr uint32_t AVSM_PATH_REREAD_SIGNAL = 0x10;

// The instance of a handle, or null when the low byte is not the module's,
// the instance byte is above 3 or the module does not exist yet.
inline AVSM_INSTANCE_CONTEXT* avsm_entry_instance(uint32_t handle) {
  if (!avsm_is_module_handle(handle) || !gpAVSM) return nullptr;
  const uint32_t instance = avsm_instance_of(handle);
  return instance < AVSM_INSTANCES ? &gpAVSM->instanceContext[instance] : nullptr;
}

// The instance's video output copies and sound playback copies, of the
// graph its type names (null for another type).
inline AVSM_VIDEO_OUTPUT_GRAPH** avsm_entry_displays(AVSM_INSTANCE_CONTEXT* ctx) {
  if (ctx->graphType == AVSM_GRAPH_ANALOG) return ctx->graph.analog.videoDisplay;
  if (ctx->graphType == AVSM_GRAPH_DIGITAL) return ctx->graph.digital.videoDisplay;
  return nullptr;
}
inline AVSM_AUDIO_OUTPUT_GRAPH** avsm_entry_playbacks(AVSM_INSTANCE_CONTEXT* ctx) {
  if (ctx->graphType == AVSM_GRAPH_ANALOG) return ctx->graph.analog.pcmPlayback;
  if (ctx->graphType == AVSM_GRAPH_DIGITAL) return ctx->graph.digital.pcmPlayback;
  return nullptr;
}

// ---- Format-change reports ----------------------------------------------------------------------

// The capture's mode-detection report as the chip library gives it (twelve
// words): its kind (0x400 detected, 0x401 detection restarted, 0 lost), the
// mode code, the active area's edges, the refresh rate, the pixel rate and
// the flags (bit 0 vertical, bit 1 horizontal sync polarity, bit 2 interlaced).
struct AvsmModeReport {
  uint32_t kind;
  uint32_t mode;
  uint16_t left, right, top, bottom;
  float refresh_hz;
  uint32_t pixel_rate;
  uint32_t flags;
};
AvsmModeReport avsm_mode_report(const uint32_t* report);
// The capture's report for the path in the cookie (enabled by the video sink
// for component and VGA inputs).
void VideoCaptureModeDetectCallback(void* cookie, uint32_t* report, uint32_t a, uint32_t b);
// 1 for a computer (graphics) mode code.
int32_t avsm_is_graphics_mode(uint32_t code);
// 1 when two signal records agree (the refresh codes by family: {1, 2}, {4,
// 5}, {7, 8, 9}; the pixel rate not compared).
int32_t avsm_signal_info_equal(const VideoSignalInfo* a, const VideoSignalInfo* b);

// ---- Console tools ------------------------------------------------------------------------------

// The kernel-trace sink: the block written to the file and flushed; the
// bytes written so far, or 1 when the write failed.
uint32_t HKDTraceLogging(FILE* file, const uint8_t* buffer, uint32_t length);
// The VCT trace word of the console's "pvct" (the PSIP engine's VCT sections printed while non-zero).
uint32_t avsm_dbg_vct_trace();
// A video buffer at an offset in video memory as an uncompressed 24-bit
// bitmap file, bottom row first, each row padded to 4 bytes: formats 1 and
// 6 four bytes a pixel (the first three taken), 11 Y0 U Y1 V, 12 U Y0 V Y1,
// 99 U Y V, converted with the ITU-R BT.601 equations; 0 the headers only.
void avsm_DumpBufToBitmap(uint32_t offset, uint32_t width, uint32_t height, uint32_t pitch, const char* filename,
                          uint32_t format);
// 255 at or above 255, 0 at or below 0, else the value rounded.
uint8_t avsm_clamp_byte(double value);
