// The caption module's own records: the caption instance of a video path,
// the two-slot instance table behind the handles, the global caption
// preferences and the caption plane's aspect flag. The caption state
// (state/), the decoder (decode/) and the renderer read them here; the
// middleware sees adcc.h only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tvapp/TMW/ADCC/adcc.h"
#include "tvapp/TMW/ace/ace_types.h"

// ---- Results -----------------------------------------------------------------------------

inline constexpr int32_t ADCC_OK = 0;
inline constexpr int32_t ADCC_ERROR_NO_MEMORY = 2;  // also: the capture file cannot be opened
inline constexpr int32_t ADCC_ERROR_RANGE = 3;      // instance number, preference value, field
inline constexpr int32_t ADCC_ERROR_HANDLE = 4;
inline constexpr int32_t ADCC_ERROR_NO_INSTANCE = 5;  // also: no shared hardware context
inline constexpr int32_t ADCC_ERROR_ITEM = 7;         // preference item, render mode
inline constexpr int32_t ADCC_ERROR_SOURCE_KIND = 11;
inline constexpr int32_t ADCC_ERROR_SERVICE = 14;  // also: a null pointer
inline constexpr int32_t ADCC_ERROR_STATE = 15;

// ---- The instance ------------------------------------------------------------------------

inline constexpr uint32_t ADCC_INSTANCES = 2;
inline constexpr uint32_t ADCC_WINDOWS = 8;       // window ids 0-7 of a service
inline constexpr uint32_t ADCC_608_SERVICES = 9;  // 0-8: CC1-CC4 are 1-4, T1-T4 5-8
inline constexpr uint32_t ADCC_708_SERVICES = 7;  // 0-6
inline constexpr uint32_t ADCC_SOURCE_ANALOG_ONLY = 1;
inline constexpr uint32_t ADCC_SOURCE_DIGITAL_ONLY = 2;
inline constexpr uint32_t ADCC_ASPECT_4_3 = 0;  // video aspect codes
inline constexpr uint32_t ADCC_ASPECT_16_9 = 1;
inline constexpr uint32_t ADCC_ASPECT_UNKNOWN = 2;

constexpr uint32_t adcc_handle_of(uint32_t instance) { return ACE_MAKE_HANDLE(ACE_MODULE_ADCC, instance); }

struct AdccHwContext;      // the shared caption hardware context (the decoder's)
struct AdccDecodeState;    // the decoder's state of one instance
struct AdccStream;         // state/adccState.h
struct AdccRenderContext;  // the renderer's context of one instance
struct AdccWindow;         // state/adccState.h

// The caption instance of one video path, in the record's order. Flags are
// 0 or 1.
struct AdccInstance {
  uint32_t handle;           // instance * 256 + 9
  uint32_t stopped;          // decoding is stopped (1 at creation)
  uint32_t path_id;          // from the decode configuration; copied into engine events
  uint32_t analog_source;    // captions from the line-21 slicers, else from the picture user data
  uint32_t capture_port;     // capture-port selector of the decode configuration
  uint32_t caption_enabled;  // 0: no caption state or renderer, the caption entries do nothing
  uint32_t xds_enabled;
  uint32_t present_608;                 // line-21 data seen (1)
  uint32_t injection_608;               // digital line-21 pairs also go to the line-21 output (0)
  uint32_t render_on;                   // captions are drawn (0)
  uint32_t show_expletives;             // text with the expletive tag is drawn (1)
  uint32_t allowed_708;                 // automatic switching to the digital services (1 for a digital source)
  uint8_t selected_608;                 // 1-8 (1)
  uint8_t selected_708;                 // 1-6 (1)
  uint32_t source_kind;                 // ADCC_SOURCE_*; other values both
  uint8_t wide_608[ADCC_608_SERVICES];  // 1: the service is authored for a 16:9 picture
  uint8_t wide_708[ADCC_708_SERVICES];
  uint8_t current_wide;                  // the wide flag of the service shown
  uint32_t video_aspect;                 // ADCC_ASPECT_* (unknown at creation)
  uint32_t second_aspect;                // the same, from the second video property
  uint32_t window_events[ADCC_WINDOWS];  // one per window id, created by the decoder
  AdccHwContext* user_data_source;
  AdccDecodeState* decode;
  AdccStream* stream;  // none while closed, and for an instance without captions
  AdccRenderContext* render;
  uint32_t in_use_708;        // the decoder uses the digital services (1 for a digital source)
  EDM_XDS_PROGRAM program;    // the current line-21 programme (cleared at creation)
  FILE* capture_file;         // the open debug capture file, or none
  uint32_t input_enabled;     // caption data are accepted (1)
  AdccWindow* sample_window;  // the window of the style sample, or none
  uint32_t sample_shown;
  uint32_t sample_row;
};

// The instance of a handle: its slot's instance, or none (a handle that is
// not the caption module's, an instance of 2 or more, an empty slot).
AdccInstance* adcc_instance_of(uint32_t handle);
// The instance in slot 0 or 1, or none.
AdccInstance* adcc_instance_at(uint32_t slot);
// The instance shows the digital services: a digital source in 708 use.
inline bool adcc_uses_708(const AdccInstance* inst) { return !inst->analog_source && inst->in_use_708; }

// ---- Global preferences and the caption plane ---------------------------------------------

inline constexpr uint32_t ADCC_PREFERENCES = 15;
inline constexpr int32_t ADCC_AS_BROADCAST = -1;
enum : uint32_t {
  ADCC_PREF_JUSTIFICATION = 0,
  ADCC_PREF_FILL_COLOR = 1,  // 0xRRGGBB
  ADCC_PREF_FILL_OPACITY = 2,
  ADCC_PREF_BORDER_COLOR = 3,
  ADCC_PREF_BORDER_TYPE = 4,
  ADCC_PREF_PEN_SIZE = 5,
  ADCC_PREF_FONT_STYLE = 6,
  ADCC_PREF_TEXT_COLOR = 7,  // digital services
  ADCC_PREF_TEXT_OPACITY = 8,
  ADCC_PREF_BACKGROUND_COLOR = 9,  // digital services
  ADCC_PREF_BACKGROUND_OPACITY = 10,
  ADCC_PREF_EDGE_COLOR = 11,
  ADCC_PREF_EDGE_TYPE = 12,
  ADCC_PREF_LINE21_TEXT_COLOR = 13,
  ADCC_PREF_LINE21_BACKGROUND_COLOR = 14,
};

// The preference's value (-1: the broadcast's); read without a lock.
int32_t adcc_preference(uint32_t item);
// 1 while the caption plane is 16:9 (960 x 540), 0 for 4:3 (640 x 480).
uint32_t adcc_aspect_flag();
