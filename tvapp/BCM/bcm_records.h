// Board records that other layers receive from board control: the media
// status record of a USB mount or removal (the payload of the media board
// event, handed on to the media manager), the output configuration and the
// audio signal record of an input (which the stream manager keeps per path
// and the middleware reads).
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Media status --------------------------------------------------------------------

inline constexpr int32_t BCM_MEDIA_TYPE_USB = 1;  // USB mass storage
inline constexpr int32_t BCM_MEDIA_STATUS_NOT_SUPPORTED = 0;
inline constexpr int32_t BCM_MEDIA_STATUS_MOUNTED = 3;
inline constexpr int32_t BCM_MEDIA_STATUS_REMOVED = 4;  // removed or unmounted

inline constexpr size_t BCM_MEDIA_MOUNT_POINT_BYTES = 80;

struct BcmMediaStatusInfo {
  int32_t mediaType;  // BCM_MEDIA_TYPE_*
  int32_t mediaId;
  int32_t status;     // BCM_MEDIA_STATUS_*
  char mountPoint[BCM_MEDIA_MOUNT_POINT_BYTES];  // zero-filled text
};
static_assert(offsetof(BcmMediaStatusInfo, status) == 8);
static_assert(offsetof(BcmMediaStatusInfo, mountPoint) == 12);
static_assert(sizeof(BcmMediaStatusInfo) == 92);

// ---- Output configuration ----------------------------------------------------------------

// What an output shows (BCM_GetOutputConfig): 55 words. Words 4 to 47 are
// the panel block, which the panel fills (bcm_panel_FillOutputConfig).
struct BcmOutputConfig {
  uint32_t kind;         // 1 for output mode 1, else 9 (main video); 2 for the second and monitor outputs
  uint32_t timing;       // the timing number of the output mode
  uint32_t word2;
  uint32_t video_valid;  // 1: the video words are valid
  uint32_t panel[44];    // the panel's timing, LVDS format and options
  uint32_t audio[7];     // the audio words
};
static_assert(offsetof(BcmOutputConfig, panel) == 16);
static_assert(offsetof(BcmOutputConfig, audio) == 48 * 4);
static_assert(sizeof(BcmOutputConfig) == 55 * 4);

// ---- Audio signal information ----------------------------------------------------------

inline constexpr uint32_t BCM_I2S_PORT_B = 2;
inline constexpr uint32_t BCM_I2S_PORT_MODE_MASTER = 0;

// What an input carries as sound: eleven words.
struct AudioSignalInfo {
  uint32_t PortId;             // BCM_I2S_PORT_B
  uint32_t PortMode;           // 1 the analogue audio path, BCM_I2S_PORT_MODE_MASTER for HDMI audio
  uint32_t I2sPortWord2;       // 0
  uint32_t SamplingFrequency;  // Hz
  uint32_t AudioWord4;         // 64
  uint32_t AudioWord5;         // 1
  uint32_t reserved[3];
  uint32_t AnalogAudio;    // 1 analogue path, 0 HDMI audio
  uint32_t HdmiAudioFlag;  // 1 when the HDMI receiver's audio report word is 1
};
static_assert(offsetof(AudioSignalInfo, SamplingFrequency) == 12, "the sample rate is the fourth word");
static_assert(offsetof(AudioSignalInfo, AnalogAudio) == 36);
static_assert(offsetof(AudioSignalInfo, HdmiAudioFlag) == 40, "the eleventh word");
static_assert(sizeof(AudioSignalInfo) == 44);
