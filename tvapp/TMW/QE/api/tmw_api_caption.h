// The middleware API's caption entries: the preferred basic (line-21) and
// advanced (digital) caption services, the decode mode, the service a
// window decodes now and what the broadcast announces about it, the caption
// display mode with its suspension, the style preferences and the style
// sample. Results are the API's (tmw_api.h).
#pragma once

#include <cstddef>
#include <cstdint>

// A caption service: Type 0 basic, 1 advanced, and its number.
struct TMW_CAPTION_SERVICE {
  uint32_t Type;
  uint32_t Number;
};
static_assert(sizeof(TMW_CAPTION_SERVICE) == 8);

// What the broadcast announces about a caption service.
struct TMW_CAPTION_SERVICE_INFO {
  uint32_t Type;
  uint32_t Number;   // basic: 1 field 1, 3 field 2
  char Language[4];  // three letters and a NUL
  uint32_t EasyReader;
  uint32_t WideAspectRatio;
};
static_assert(offsetof(TMW_CAPTION_SERVICE_INFO, Language) == 8);
static_assert(offsetof(TMW_CAPTION_SERVICE_INFO, EasyReader) == 12);
static_assert(sizeof(TMW_CAPTION_SERVICE_INFO) == 20);

// Decode modes (settings item 23).
using TMW_CAPTION_DECODE_MODE = uint32_t;

// Settings items of the captions.
inline constexpr uint32_t TMW_ITEM_CAPTION_DECODE_MODE = 23;
inline constexpr uint32_t TMW_ITEM_CAPTION_DISPLAY = 24;  // 0 off, 1 on, 2 on while muted
inline constexpr uint32_t TMW_ITEM_ANALOG_CAPTION_BACKGROUND = 38;
inline constexpr uint32_t TMW_ITEM_ANALOG_CAPTION_TEXT = 39;

int32_t TMW_SetBasicCaptionService(uint32_t service);  // 1..8
int32_t TMW_GetBasicCaptionService(uint32_t* service);
int32_t TMW_SetAdvancedCaptionService(uint32_t service);  // 1..6
int32_t TMW_GetAdvancedCaptionService(uint32_t* service);
int32_t TMW_SetCaptionDecodeMode(TMW_CAPTION_DECODE_MODE mode);  // 0..2
int32_t TMW_GetCaptionDecodeMode(TMW_CAPTION_DECODE_MODE* mode);

// Type 0 with numbers 1..4, type 1 with 1..6.
int32_t TMW_SetCaptionService(int32_t window, TMW_CAPTION_SERVICE service);
int32_t TMW_GetCaptionService(int32_t window, TMW_CAPTION_SERVICE* service);
int32_t TMW_GetCaptionServiceInfo(int32_t window, const TMW_CAPTION_SERVICE* service, TMW_CAPTION_SERVICE_INFO* info);
int32_t TMW_GetCurrentCaptionServiceInfo(int32_t window, TMW_CAPTION_SERVICE_INFO* info);

int32_t TMW_SetCaptionDisplay(int32_t window, uint32_t mode);  // 0..2
int32_t TMW_SaveCaptionDisplay(int32_t window, uint32_t mode);
int32_t TMW_GetCaptionDisplay(int32_t window, uint32_t* mode);
// 0 takes the main window's captions off the screen, non-zero brings them
// back (1 when the display mode is off).
int32_t TMW_SuspendCaptions(uint32_t show);

// Style preferences 0..10 (TextAlignment, FrameColor, FrameOpacity,
// TextSize, TextStyle, EdgeColor, EdgeType, TextColor, FGOpacity,
// BackgroundColor, BGOpacity).
int32_t TMW_SetCaptionPreference(uint32_t index, int32_t value);
int32_t TMW_GetCaptionPreference(uint32_t index, int32_t* value);
// Which 0 the text colour, 1 the background colour of basic captions.
int32_t TMW_SetAnalogCaptionColor(uint32_t which, int32_t value);
int32_t TMW_GetAnalogCaptionColor(uint32_t which, int32_t* value);
// Show 1 shows the style sample at a caption row below 15; any other value
// removes it.
int32_t TMW_ShowCaptionSample(uint32_t show, uint32_t row);
