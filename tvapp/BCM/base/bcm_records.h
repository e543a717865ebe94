// Board records that other layers receive from board control: the media
// status record of a USB mount or removal (the payload of the media board
// event, handed on to the media manager), the audio and video signal
// records of an input (which the stream manager keeps per path and the
// middleware reads), an input's configuration and an output's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"  // HWL_RECT

// ---- Media status --------------------------------------------------------------------

inline constexpr int32_t BCM_MEDIA_TYPE_USB = 1;  // USB mass storage
inline constexpr int32_t BCM_MEDIA_STATUS_NOT_SUPPORTED = 0;
inline constexpr int32_t BCM_MEDIA_STATUS_MOUNTED = 3;
inline constexpr int32_t BCM_MEDIA_STATUS_REMOVED = 4;  // removed or unmounted

inline constexpr size_t BCM_MEDIA_MOUNT_POINT_BYTES = 80;

struct BcmMediaStatusInfo {
  int32_t mediaType;  // BCM_MEDIA_TYPE_*
  int32_t mediaId;
  int32_t status;                                // BCM_MEDIA_STATUS_*
  char mountPoint[BCM_MEDIA_MOUNT_POINT_BYTES];  // zero-filled text
};
static_assert(offsetof(BcmMediaStatusInfo, status) == 8);
static_assert(offsetof(BcmMediaStatusInfo, mountPoint) == 12);
static_assert(sizeof(BcmMediaStatusInfo) == 92);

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

// ---- Input and output configurations --------------------------------------------------

// What an input carries as picture: 88 bytes.
struct VideoSignalInfo {
  uint32_t Format;               // the chip library's video-format id
  uint32_t VgaMode;              // the decoder's VGA mode index (VGA input only)
  uint32_t FrameType;            // 3 interlaced, 5 progressive
  uint32_t FrameInverted;        // field polarity inverted
  HWL_RECT VideoWindow;          // active picture (height per field when interlaced)
  HWL_RECT AuxWindow;            // second window handed to the capture
  uint32_t VideoAspectRatio;     // 1 VGA, 2 4:3, 3 16:9
  uint8_t HorizontalDecimation;  // 0 none, 1 half width, 3 a quarter
  uint32_t Unsupported;          // 1 when the standard or mode is not supported
  uint32_t VideoMuted;
  uint32_t HdmiReport;  // 1 when filled from the HDMI receiver
  uint32_t reserved1;
  uint32_t FrameRateCode;
  uint32_t reserved2;
  uint32_t ColorSpaceFormat;  // 1 RGB, 2 high-definition YCbCr, 3 standard-definition YCbCr
  uint32_t PixelFormat;       // 1 4:2:2, 2 4:4:4
  uint32_t hSyncPolarity;
  uint32_t vSyncPolarity;
  uint32_t PixelRate;
  uint32_t IsHdmi;
};
static_assert(offsetof(VideoSignalInfo, VideoWindow) == 16 && offsetof(VideoSignalInfo, AuxWindow) == 24);
static_assert(offsetof(VideoSignalInfo, HorizontalDecimation) == 36);
static_assert(offsetof(VideoSignalInfo, Unsupported) == 40, "the unsupported-signal word");
static_assert(offsetof(VideoSignalInfo, HdmiReport) == 48 && offsetof(VideoSignalInfo, FrameRateCode) == 56);
static_assert(offsetof(VideoSignalInfo, PixelRate) == 80, "the rate word");
static_assert(sizeof(VideoSignalInfo) == 88);

// Input kinds (the first word of an input configuration). The middleware
// also knows kind 1, a second kind of tuner input.
inline constexpr uint32_t BCM_INPUT_KIND_TUNER_1 = 1;
inline constexpr uint32_t BCM_INPUT_KIND_TUNER = 2;
inline constexpr uint32_t BCM_INPUT_KIND_COMPOSITE = 3;
inline constexpr uint32_t BCM_INPUT_KIND_SVIDEO = 4;
inline constexpr uint32_t BCM_INPUT_KIND_COMPONENT = 5;
inline constexpr uint32_t BCM_INPUT_KIND_HDMI = 6;
inline constexpr uint32_t BCM_INPUT_KIND_VGA = 7;
inline constexpr uint32_t BCM_INPUT_KIND_SCART = 8;
inline constexpr uint32_t BCM_INPUT_KIND_USB = 9;

// The capture port block of an input.
struct BcmUdvPortConfig {
  uint32_t CapturePort;
  uint32_t PortBus;
  uint32_t CaptureWord2;
  uint32_t StreamFormat;
  uint32_t DeSyncAvailable;
  uint32_t ClockId;
  uint32_t DataFormat;
  uint32_t VBIFormat;
};
static_assert(sizeof(BcmUdvPortConfig) == 32);

struct BcmI2sPortConfig {
  uint32_t PortId;    // BCM_I2S_PORT_B
  uint32_t PortMode;  // BCM_I2S_PORT_MODE_MASTER or 1
  uint32_t I2sPortWord2;
};
static_assert(sizeof(BcmI2sPortConfig) == 12);

// How an input is set up and what it carries: 224 bytes. Words 0 to 11 are
// what the middleware reads as the input type and its port words: word 1
// the port kind (1 for the tuner), words 2 to 11 the tuner's digital
// reception settings.
inline constexpr uint32_t BCM_INPUT_PORT_WORDS = 11;
struct InputConfig {
  uint32_t InputKind;  // BCM_INPUT_KIND_*
  uint32_t InputPortConfig[BCM_INPUT_PORT_WORDS];
  BcmUdvPortConfig UdvPortConfig;
  BcmI2sPortConfig I2sPortConfig;
  struct VideoSignalInfo VideoSignalInfo;  // the default video signal information
  struct AudioSignalInfo AudioSignalInfo;  // the default audio signal information
};
static_assert(offsetof(InputConfig, UdvPortConfig) == 48 && offsetof(InputConfig, I2sPortConfig) == 80);
static_assert(offsetof(InputConfig, VideoSignalInfo) == 92 && offsetof(InputConfig, AudioSignalInfo) == 180);
static_assert(sizeof(InputConfig) == 224, "14 groups of 16 bytes");

// Destination flags of a board path.
inline constexpr uint32_t BCM_DEST_MAIN_VIDEO = 0x01;
inline constexpr uint32_t BCM_DEST_PIP_VIDEO = 0x02;
inline constexpr uint32_t BCM_DEST_VCR_VIDEO = 0x04;
inline constexpr uint32_t BCM_DEST_AUDIO_I2S_0 = 0x08;  // the speakers
inline constexpr uint32_t BCM_DEST_AUDIO_I2S_1 = 0x10;
inline constexpr uint32_t BCM_DEST_AUDIO_SPDIF = 0x20;

// The output configuration record of a destination mask: 55 words.
inline constexpr uint32_t BCM_OUTPUT_PANEL_WORDS = 44;
inline constexpr uint32_t BCM_OUTPUT_AUDIO_WORDS = 7;
struct BcmOutputConfig {
  uint32_t OutputKind;  // 1 or 9 for the main video, 2 for the others
  uint32_t TimingNumber;
  uint32_t AspectRatio;  // 2 4:3, 3 16:9
  uint32_t VideoValid;   // 1 when the video part is filled
  uint32_t Panel[BCM_OUTPUT_PANEL_WORDS];
  // The audio part; its first word is the rate word the middleware hands
  // to the stream manager.
  uint32_t Audio[BCM_OUTPUT_AUDIO_WORDS];
};
static_assert(offsetof(BcmOutputConfig, Audio) == 192, "the rate word");
static_assert(sizeof(BcmOutputConfig) == 220);
