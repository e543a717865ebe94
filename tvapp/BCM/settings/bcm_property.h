// Path and system property application: makes the hardware follow a
// stored property (picture and sound controls, chip-library calls, board
// parts), re-applies a path's video or audio list, and the operations that
// sit beside the dispatcher: the input class and colour group that select
// source-dependent tuning data, the destination-window query, the output-
// format steps of the HDMI transmitter, the channel-status notice and the
// name tables of the traces.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

// Sound controls of the sound application.
enum : uint32_t {
  kSoundVolume = 0,
  kSoundBalance = 1,
  kSoundBass = 2,
  kSoundTreble = 3,
  kSoundAutoLevel = 4,
  kSoundBbe = 5,
  kSoundTruSurround = 6,
  kSoundEqualizer = 7,
};
// Picture controls of the picture value application.
enum : uint32_t {
  kPictureHue = 0,
  kPictureContrast = 1,
  kPictureSaturation = 2,
  kPictureBrightness = 3,
  kPictureBacklight = 4,
  kPictureSharpness = 5,
};

// Applies one stored path property: 0, 2 (invalid or not supported), 3
// (the id is applied on the main video path only).
int32_t bcm_property_path_Apply(uint32_t path, uint32_t id);
// Applies one stored system property: 0, 2, the store's error, or for
// ids 1, 17 and 18 the standby link's answer (1 acknowledged, 0 not).
int32_t bcm_property_system_Apply(uint32_t id);
// Re-apply every video or every audio property of a path. 0.
int32_t bcm_property_path_ApplyVideo(uint32_t path);
int32_t bcm_property_path_ApplyAudio(uint32_t path);

// The input class of the path's signal (0 to 13, or -1) and its colour
// group (0 standard, 1 high definition, 2 computer, -1 none).
int32_t bcm_GetInputClass(uint32_t path);
int32_t bcm_GetColorGroup(int32_t input_class);

// The game-mode word that the game-mode property sets and the loop-back
// format reads.
extern int32_t g_bcmGameMode;

// The output size of an output mode (1, 2 720x480; 3 1280x720; 4, 5
// 1920x1080; any other 1280x720).
void bcm_OutputSize(int32_t mode, uint32_t* width, uint32_t* height);

// The custom window (view mode 6) and the window of the set-window
// property (1 the preview window) from the path's stored window values and
// output mode, as they are set on the overlays.
void bcm_CustomWindow(uint32_t path, HWL_RECT* rect);
void bcm_SetWindowRect(uint32_t path, int32_t value, HWL_RECT* rect);

// The HDMI transmitter's output-format steps.
void bcm_hdmitx_SendOutputFormat();
void bcm_hdmitx_Disable();
void bcm_hdmitx_Restart();

// Names for traces ("Unknown" / "UNKNOWN_MODULATION" past the tables).
const char* bcm_SourceName(int32_t source);
const char* bcm_InputName(int32_t input);
const char* bcm_ModulationName(int32_t modulation);
