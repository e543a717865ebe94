// The numbered properties of board control: every picture and sound
// setting. Path properties (KOVA_PROP_*, ids 1 to 63) belong to a viewing
// path and are kept for the physical input it shows; system properties
// (KOVA_SYS_PROP_*, ids 0 to 49) belong to the set. Higher ids are refused
// with 2 everywhere. Every value is a signed 32-bit number.
#pragma once

#include <cstdint>

// ---- Path properties ---------------------------------------------------------------------

inline constexpr uint32_t KOVA_PROP_AUDIO_PRESET = 1;
inline constexpr uint32_t KOVA_PROP_AUDIO_VOLUME = 2;  // shared by all inputs
inline constexpr uint32_t KOVA_PROP_AUDIO_BASS = 3;
inline constexpr uint32_t KOVA_PROP_AUDIO_TREBLE = 4;
inline constexpr uint32_t KOVA_PROP_AUDIO_BALANCE = 5;  // shared
inline constexpr uint32_t KOVA_PROP_AUDIO_EQUALIZER_PRESET = 6;
inline constexpr uint32_t KOVA_PROP_AUDIO_BBE = 7;
inline constexpr uint32_t KOVA_PROP_AUDIO_TRUSURROUND = 8;
inline constexpr uint32_t KOVA_PROP_AUDIO_AUTOLEVEL = 9;  // shared
inline constexpr uint32_t KOVA_PROP_SPEAKER_STATE = 10;   // shared
inline constexpr uint32_t KOVA_PROP_AUDIO_EQUALIZER_PRESET_ONOFF = 11;
inline constexpr uint32_t KOVA_PROP_AUDIO_TRUSURROUND_ONOFF = 12;
inline constexpr uint32_t KOVA_PROP_AUDIO_EQUALIZER_SLOT_1 = 14;  // to slot 5, id 18: once for the set
inline constexpr uint32_t KOVA_PROP_AUDIO_EQUALIZER_SLOT_5 = 18;
inline constexpr uint32_t KOVA_PROP_AUDIO_TURBASS = 20;
inline constexpr uint32_t KOVA_PROP_AUDIO_DIALOG_CLARITY = 21;
inline constexpr uint32_t KOVA_PROP_AUDIO_TUREVOL = 22;
inline constexpr uint32_t KOVA_PROP_AUDIO_INPUT_GAIN = 23;
inline constexpr uint32_t KOVA_PROP_VIDEO_PRESET = 24;  // 0 to 5
inline constexpr uint32_t KOVA_PROP_VIDEO_BRIGHTNESS = 25;
inline constexpr uint32_t KOVA_PROP_VIDEO_CONTRAST = 26;
inline constexpr uint32_t KOVA_PROP_VIDEO_HUE = 27;
inline constexpr uint32_t KOVA_PROP_VIDEO_SATURATION = 28;
inline constexpr uint32_t KOVA_PROP_VIDEO_SHARPNESS = 29;
inline constexpr uint32_t KOVA_PROP_VIDEO_COLOR_TEMP_PRESET = 30;  // colour-temperature slot 0 to 2
inline constexpr uint32_t KOVA_PROP_VIDEO_NOISE_REDUCTION = 31;
inline constexpr uint32_t KOVA_PROP_VIDEO_EDGE_ENHANCEMENT = 32;
inline constexpr uint32_t KOVA_PROP_VIDEO_DYNAMIC_CONTRAST = 33;
inline constexpr uint32_t KOVA_PROP_VIDEO_FLESH_TONE = 34;
inline constexpr uint32_t KOVA_PROP_VIDEO_BACKLIGHT = 36;
inline constexpr uint32_t KOVA_PROP_VIDEO_FILMMODE = 37;
inline constexpr uint32_t KOVA_PROP_VIDEO_VIEW_MODE = 38;  // 6: the custom window
inline constexpr uint32_t KOVA_PROP_RESERVED_39 = 39;
inline constexpr uint32_t KOVA_PROP_VIDEO_HORIZONTAL_POSITION = 40;  // 40 to 43: per video mode
inline constexpr uint32_t KOVA_PROP_VIDEO_VERTICAL_POSITION = 41;
inline constexpr uint32_t KOVA_PROP_VIDEO_PHASE = 42;
inline constexpr uint32_t KOVA_PROP_VIDEO_CLOCK = 43;
inline constexpr uint32_t KOVA_PROP_VIDEO_COLOR_TEMP_GAIN = 44;    // red 16-23, green 8-15, blue 0-7
inline constexpr uint32_t KOVA_PROP_VIDEO_COLOR_TEMP_OFFSET = 45;  // as the gain
inline constexpr uint32_t KOVA_PROP_VIDEO_GAME_MODE = 52;
inline constexpr uint32_t KOVA_PROP_RESERVED_53 = 53;
inline constexpr uint32_t KOVA_PROP_RESERVED_55 = 55;
inline constexpr uint32_t KOVA_PROP_VIDEO_DYNAMIC_BACKLIGHT = 57;
inline constexpr uint32_t KOVA_PROP_VIDEO_OUTPUTMODE = 58;  // 1, 2 720x480; 3 1280x720; 4, 5 1920x1080
inline constexpr uint32_t KOVA_PROP_VIDEO_WINDOW_TOP = 59;  // 59 to 62: per output mode
inline constexpr uint32_t KOVA_PROP_VIDEO_WINDOW_LEFT = 60;
inline constexpr uint32_t KOVA_PROP_VIDEO_WINDOW_WIDTH = 61;   // 200 = no adjustment
inline constexpr uint32_t KOVA_PROP_VIDEO_WINDOW_HEIGHT = 62;  // 200 = no adjustment
inline constexpr uint32_t KOVA_PROP_VIDEO_SET_WINDOW = 63;     // 1 the preview window
inline constexpr uint32_t KOVA_PROP_LAST = 63;

// ---- System properties ---------------------------------------------------------------------

inline constexpr uint32_t KOVA_SYS_PROP_SBM_SWITCH = 1;        // RAM only
inline constexpr uint32_t KOVA_SYS_PROP_ADC_CALIBRATION = 10;  // RAM only
inline constexpr uint32_t KOVA_SYS_PROP_DPMS_DELAY_MIN = 11;
inline constexpr uint32_t KOVA_SYS_PROP_DPMS_DELAY_MAX = 12;
inline constexpr uint32_t KOVA_SYS_PROP_RUN_IN_MODE = 13;
inline constexpr uint32_t KOVA_SYS_PROP_CLEAR_FACTORY_DATA = 14;
inline constexpr uint32_t KOVA_SYS_PROP_RESERVED_15 = 15;
inline constexpr uint32_t KOVA_SYS_PROP_PATTERN_GENERATOR = 16;  // RAM only
inline constexpr uint32_t KOVA_SYS_PROP_SBM_GATE_1 = 17;
inline constexpr uint32_t KOVA_SYS_PROP_SBM_GATE_2 = 18;
inline constexpr uint32_t KOVA_SYS_PROP_RESERVED_19 = 19;
inline constexpr uint32_t KOVA_SYS_PROP_AUDIO_CODEC_RESET = 20;
inline constexpr uint32_t KOVA_SYS_PROP_RESERVED_21 = 21;
inline constexpr uint32_t KOVA_SYS_PROP_RESERVED_24 = 24;  // 0 to 5, larger values stored as 0
inline constexpr uint32_t KOVA_SYS_PROP_DPMS_ENABLED = 47;
inline constexpr uint32_t KOVA_SYS_PROP_SBM_STATE = 48;
inline constexpr uint32_t KOVA_SYS_PROP_FACTORY_OUTPUT_LINE = 49;
inline constexpr uint32_t KOVA_SYS_PROP_COUNT = 50;

// The trace name of a path property ("KOVA_PROP_VIDEO_BRIGHTNESS"), or null
// for an id without one.
const char* bcm_PropName(uint32_t id);
