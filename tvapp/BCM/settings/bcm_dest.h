// Destinations and output paths: which viewing path (0 or 1) owns which
// destination (BCM_DEST_* of bcm_records.h), which path is the main video
// path and which has the audio focus, the mutes, the output configuration
// record, and the chip-component instances opened for tuning.
#pragma once

#include <cstdint>

#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/chiplib/fw/hwl_context.h"

// Path 0 gets MAIN_VIDEO and AUDIO_I2S_0, path 1 nothing; both focus
// paths are path 0. 0.
int32_t bcm_dest_Init();
// The path's mask := mask: 0, or 3 (nothing changes) when PIP and VCR
// would both be served or a flag is the other path's.
int32_t bcm_dest_SetDestination(uint32_t path, uint32_t mask);
// 0, or 3 when the path has no destination.
int32_t bcm_dest_GetDestination(uint32_t path, uint32_t* mask);
int32_t bcm_dest_MuteDestination(uint32_t path, uint32_t mask, uint32_t mute);  // 0
// 0 (the state is written only for a mask with AUDIO_I2S_0), or 3 for a
// mask with flag 0x40.
int32_t bcm_dest_IsMuted(uint32_t path, uint32_t mask, uint32_t* state);
uint32_t bcm_dest_GetMainVideoPath();
uint32_t bcm_dest_GetAudioFocusPath();
// Fills the record for every flag of the mask (a later flag overwrites
// the words of an earlier one). 0.
int32_t bcm_dest_GetOutputConfig(uint32_t mask, BcmOutputConfig* config);
// The output mode that the last output configuration read.
int32_t bcm_dest_GetOutputMode();

// The path whose sound is played.
extern uint32_t g_AudioFocusPath;

// The output register whose bits 0x600 gate the transmitter's output.
inline constexpr uint32_t kBcmOutputGateReg = 0x171C;
inline constexpr uint32_t kBcmOutputGateBits = 0x600;

// The chip-component instances opened for tuning.
HWL_HANDLE bcm_hwl_GetPathOverlay(uint32_t path);  // overlay 3 for the main video path, else 4
HWL_HANDLE bcm_hwl_GetOverlay1();
HWL_HANDLE bcm_hwl_GetLoopbackBuffer();
HWL_HANDLE bcm_hwl_GetDisplay();
HWL_HANDLE bcm_hwl_GetPathIc(uint32_t path);  // image correction 1 for the main video path, else 2
HWL_HANDLE bcm_hwl_GetAvdc3();
HWL_HANDLE bcm_hwl_GetAvdc2();
HWL_HANDLE bcm_hwl_GetVc();
HWL_HANDLE bcm_hwl_GetMixer1();
HWL_HANDLE bcm_hwl_GetMixer2();
HWL_HANDLE bcm_hwl_GetApr();
HWL_HANDLE bcm_hwl_GetAadc();
HWL_HANDLE bcm_hwl_GetAdc();
