// The middleware API's audio services of the tuner: the sound mode of an
// analogue channel (0 mono, 1 stereo, 2 second audio programme), the
// preferred audio language, and the audio programmes of a digital channel
// with their descriptions. Results as in tmw_api.h; further: 9 the channel
// is digital where an analogue one is needed, 10 the reverse.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t TMW_CHANNEL_IS_DIGITAL = 9;
inline constexpr int32_t TMW_CHANNEL_IS_ANALOG = 10;

inline constexpr size_t TMW_AUDIO_DESCRIPTION_BYTES = 64;

// One audio programme of the digital channel on air.
struct TMW_AUDIO_SERVICE_INFO {
  char Description[TMW_AUDIO_DESCRIPTION_BYTES];  // NUL-terminated, empty without a description
  uint32_t Type;                                  // 1 to 3 (the broadcast's 0 given as 2)
  char Language[4];
};
static_assert(offsetof(TMW_AUDIO_SERVICE_INFO, Type) == 64 && sizeof(TMW_AUDIO_SERVICE_INFO) == 72);

// The audio programme heard on a window. Language and Type stand in the
// opposite order from TMW_AUDIO_SERVICE_INFO.
struct TMW_CURRENT_AUDIO_SERVICE_INFO {
  char Description[TMW_AUDIO_DESCRIPTION_BYTES];
  char Language[4];
  uint32_t Type;
  uint32_t ChannelInfo;
  uint32_t SampleRate;  // analogue: 0 48 kHz, 1 44.1 kHz, 2 32 kHz, 3 other or no audio focus
};
static_assert(offsetof(TMW_CURRENT_AUDIO_SERVICE_INFO, Type) == 68 &&
              offsetof(TMW_CURRENT_AUDIO_SERVICE_INFO, SampleRate) == 76 &&
              sizeof(TMW_CURRENT_AUDIO_SERVICE_INFO) == 80);

int32_t TMW_SetBtscMode(uint32_t mode);
int32_t TMW_GetBtscMode(uint32_t* mode);
int32_t TMW_SetAudioDecodeMode(int32_t window, uint32_t mode);
int32_t TMW_GetAudioDecodeMode(int32_t window, uint32_t* mode);
int32_t TMW_GetBtscStatus(int32_t window, int32_t* stereo_present, int32_t* sap_present);
// Language: a buffer of at least 4 bytes; its fourth byte is made NUL.
int32_t TMW_SetAudioLanguage(char* language);
int32_t TMW_GetAudioLanguage(char* language);
int32_t TMW_SelectAudioService(int32_t window, uint32_t index);
int32_t TMW_GetCurrentAudioService(int32_t window, uint32_t* index);
int32_t TMW_GetNumAudioServices(int32_t window, uint32_t* count);
int32_t TMW_GetAudioServiceInfo(int32_t window, uint32_t index, TMW_AUDIO_SERVICE_INFO* info);
int32_t TMW_GetCurrentAudioServiceInfo(int32_t window, TMW_CURRENT_AUDIO_SERVICE_INFO* info);
