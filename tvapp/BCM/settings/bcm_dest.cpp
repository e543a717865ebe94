// Destinations and output paths.
#include "tvapp/BCM/settings/bcm_dest.h"

#include <cstring>
#include <string>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/settings/bcm_dtt.h"
#include "tvapp/BCM/hdmi/bcm_hdmitx.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/sources/bcm_sources.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/BCM/settings/bcm_storage.h"
#include "tvapp/BCM/audio/bcm_wm8593.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

uint32_t g_AudioFocusPath;

namespace {

// One mask per path. For paths 0 and 1, bcm_dest_SetDestination keeps them free of shared flags
// and never lets PIP and VCR be on together.
uint32_t g_masks[2];
uint32_t g_main_video_path;
uint32_t g_speaker_mute;
// Refreshed only when bcm_dest_GetOutputConfig handles MAIN_VIDEO, and not reset by bcm_dest_Init,
// so it can lag behind the stored property.
int32_t g_output_mode;

// Indexed by bit number; bcm_dest_GetDestination walks bits 0 to 7, so all eight entries are
// needed.
constexpr const char* kFlagNames[8] = {"MAIN_VIDEO",  "PIP_VIDEO",   "VCR_VIDEO", "AUDIO_I2S_0",
                                       "AUDIO_I2S_1", "AUDIO_SPDIF", "NONE",      "NONE"};

// The & 1 keeps the index inside the table: path 2 lands on entry 0, path 3 on entry 1.
uint32_t& mask_of(uint32_t path) { return g_masks[path & 1]; }

}  // namespace

int32_t bcm_dest_Init() {
  // Written directly, without the conflict checks, input restore or audio apply of
  // bcm_dest_SetDestination.
  g_masks[0] = BCM_DEST_MAIN_VIDEO | BCM_DEST_AUDIO_I2S_0;
  g_masks[1] = 0;
  g_main_video_path = 0;
  g_AudioFocusPath = 0;
  g_speaker_mute = 0;
  bcm_dbg_Print(BCM_DBG_INFO, "bcm_dest_Init() is done");
  return BCM_SUCCESS;
}

int32_t bcm_dest_SetDestination(uint32_t path, uint32_t mask) {
  const uint32_t other = path == 0 ? 1 : 0;
  const uint32_t theirs = mask_of(other);
  // Only the last branch clears this, so each conflict above just logs its reason and shares one
  // exit, before any state has changed.
  bool refused = true;
  if ((mask & BCM_DEST_PIP_VIDEO) && (mask & BCM_DEST_VCR_VIDEO)) {
    bcm_dbg_Print(BCM_DBG_WARN, "Only one of PIP and VCR can be set.");
  } else if ((theirs & BCM_DEST_VCR_VIDEO) && (mask & BCM_DEST_PIP_VIDEO)) {
    bcm_dbg_Print(BCM_DBG_WARN, "VCR[path_%d] and PIP[path_%d] cannot be enabled", static_cast<int>(other),
                  static_cast<int>(path));
  } else if ((theirs & BCM_DEST_PIP_VIDEO) && (mask & BCM_DEST_VCR_VIDEO)) {
    bcm_dbg_Print(BCM_DBG_WARN, "PIP[path_%d] and VCR[path_%d] cannot be enabled", static_cast<int>(other),
                  static_cast<int>(path));
  } else if (theirs & mask) {
    // One shared flag refuses the whole request. Right after bcm_dest_Init, path 1 asking for
    // MAIN_VIDEO ends here; path 0 must first be set to a mask without it.
    bcm_dbg_Print(BCM_DBG_WARN, "Destination[0x%lx] is  used by PATH_%d", static_cast<unsigned long>(mask),
                  static_cast<int>(other));
  } else {
    refused = false;
  }
  if (refused) {
    bcm_dbg_Print(BCM_DBG_WARN, "Invalid Destination: 0x%lx", static_cast<unsigned long>(mask));
    return BCM_ERR_NOT_NOW;
  }
  bcm_dbg_Print(BCM_DBG_INFO, "bcm_dest_SetDestination: Path_%d - Destination: 0x%lx", static_cast<int>(path),
                static_cast<unsigned long>(mask));
  // Replaces the old mask rather than adding to it, so flags left out are released for the other
  // path.
  mask_of(path) = mask;
  // Giving up MAIN_VIDEO does not clear this: the last path that held it stays the main one until
  // another takes the flag.
  if (mask & BCM_DEST_MAIN_VIDEO) g_main_video_path = path;
  // AUDIO_I2S_1 alone does not move the focus.
  if (mask & (BCM_DEST_AUDIO_I2S_0 | BCM_DEST_AUDIO_SPDIF)) {
    if (g_AudioFocusPath == path) {
      bcm_dbg_Print(BCM_DBG_WARN, "bcm_dest_SetDestination: g_AudioFocusPath(%d) and Path(%d) are the same",
                    static_cast<int>(g_AudioFocusPath), static_cast<int>(path));
    } else {
      bcm_dbg_Print(BCM_DBG_INFO, "Changing audio focus from Path_%d to Path_%d", static_cast<int>(g_AudioFocusPath),
                    static_cast<int>(path));
      // The focus moves between the two calls: the input restore still sees the old focus path,
      // the audio apply already the new one.
      sources_RestoreAudioInput(path);
      g_AudioFocusPath = path;
      bcm_property_path_ApplyAudio(path);
    }
  }
  return BCM_SUCCESS;
}

int32_t bcm_dest_GetDestination(uint32_t path, uint32_t* out) {
  const uint32_t mask = mask_of(path);
  // Written even when the mask is 0 and the answer is an error.
  if (out) *out = mask;
  if (g_bcmDbg & BCM_DBG_INFO) {
    std::string names;
    // Each name gets a trailing plus: bits 0 and 3 print as "MAIN_VIDEO+AUDIO_I2S_0+".
    for (uint32_t bit = 0; bit < 8; ++bit)
      if (mask & (1u << bit)) names += std::string(kFlagNames[bit]) + "+";
    bcm_dbg_Print(BCM_DBG_INFO, "Path_%d : %s", static_cast<int>(path), names.c_str());
  }
  return mask == 0 ? BCM_ERR_NOT_NOW : BCM_SUCCESS;
}

// The path is ignored, so a mute holds for both paths.
int32_t bcm_dest_MuteDestination(uint32_t, uint32_t mask, uint32_t mute) {
  bcm_dbg_Print(BCM_DBG_INFO, "bcm_dest_MuteDestination: %s", mute ? "ON" : "OFF");
  // Runs for every mask, even 0; the speaker part below needs AUDIO_I2S_0.
  bcm_hdmitx_MuteOutput(mute == 0 ? 1 : 0);
  if (mask & BCM_DEST_AUDIO_I2S_0) {
    wm8593_MuteAll(0, mute);
    bcm_sbm_Request(SBM_REQ_AUDIO_MUTE, static_cast<uint8_t>(mute));
    g_speaker_mute = mute;
  }
  return BCM_SUCCESS;
}

int32_t bcm_dest_IsMuted(uint32_t, uint32_t mask, uint32_t* state) {
  if (mask & 0x40) return BCM_ERR_NOT_NOW;
  // Without AUDIO_I2S_0 the answer is still success but the state stays unwritten, so callers
  // should preset it.
  if ((mask & BCM_DEST_AUDIO_I2S_0) && state) *state = g_speaker_mute;
  return BCM_SUCCESS;
}

uint32_t bcm_dest_GetMainVideoPath() { return g_main_video_path; }
uint32_t bcm_dest_GetAudioFocusPath() { return g_AudioFocusPath; }
int32_t bcm_dest_GetOutputMode() { return g_output_mode; }

int32_t bcm_dest_GetOutputConfig(uint32_t mask, BcmOutputConfig* config) {
  if (!config) return BCM_SUCCESS;
  for (uint32_t bit = 0; bit < 8; ++bit) {
    const uint32_t flag = 1u << bit;
    if (!(mask & flag)) continue;
    switch (flag) {
      case BCM_DEST_MAIN_VIDEO: {
        config->AspectRatio = 3;
        int32_t mode = 0;
        // Read from path 0 whichever path is the main one; mode stays 0, and so takes the default
        // timing, if nothing is written.
        bcm_path_storage_Get(0, KOVA_PROP_VIDEO_OUTPUTMODE, &mode);
        g_output_mode = mode;
        config->OutputKind = mode == 1 ? 1 : 9;
        switch (mode) {
          case 1: config->TimingNumber = 13; break;
          case 2: config->TimingNumber = 11; break;
          case 3: config->TimingNumber = 6; break;
          case 4: config->TimingNumber = 4; break;
          default: config->TimingNumber = 1; break;
        }
        // Kind 9 means any mode but 1. Mode 2, for example, gives kind 9 and timing 11, sets the
        // gate bits and passes 0 as the mode line.
        if (config->OutputKind == 9)
          VyrCore_WriteReg32(0, kBcmOutputGateReg, VyrCore_ReadReg32(0, kBcmOutputGateReg) | kBcmOutputGateBits);
        // Gives 1 only for modes outside 1 to 4, the ones that fall to timing 1.
        bcm_panel_SetModeLine(config->TimingNumber == 1 && config->OutputKind == 9 ? 1 : 0);
        // Called after kind, timing and aspect are set, so they are in the record it receives.
        bcm_panel_FillOutputConfig(config);
        config->VideoValid = 1;
        break;
      }
      case BCM_DEST_PIP_VIDEO:
      case BCM_DEST_VCR_VIDEO:
        config->OutputKind = 2;
        config->TimingNumber = 13;
        config->AspectRatio = 2;
        config->VideoValid = 1;
        if (flag == BCM_DEST_VCR_VIDEO) config->Panel[38 - 4] = 0;
        break;
      case BCM_DEST_AUDIO_I2S_0:
      case BCM_DEST_AUDIO_I2S_1:
      case BCM_DEST_AUDIO_SPDIF: {
        const float step = 0.001f;
        uint32_t step_bits;
        // The audio words are integers, so the float's bit pattern is copied, not its value:
        // 0.001f becomes 0x3A83126F, where a cast would give 0.
        std::memcpy(&step_bits, &step, sizeof step_bits);
        uint32_t* a = config->Audio;
        a[0] = 1;
        a[1] = step_bits;
        a[2] = 1;
        a[3] = 48000;
        a[4] = 16;
        a[5] = flag == BCM_DEST_AUDIO_I2S_1 ? 1 : 0;
        // For AUDIO_I2S_1 this word keeps what the record already held.
        if (flag != BCM_DEST_AUDIO_I2S_1) a[6] = 0;
        break;
      }
      default: break;
    }
  }
  return BCM_SUCCESS;
}

// ---- Instances opened for tuning ---------------------------------------------------------

HWL_HANDLE bcm_hwl_GetPathOverlay(uint32_t path) {
  // Depends on the current main video path: once MAIN_VIDEO moves to path 1, path 1 gets overlay 3
  // and path 0 overlay 4. Ask again after a destination change instead of keeping the handle.
  return bcm_dtt_GetHandle(path == g_main_video_path ? kDttOvl3 : kDttOvl4);
}
// Like the other getters here, gives null until bcm_dtt_init has opened the instances.
HWL_HANDLE bcm_hwl_GetOverlay1() { return bcm_dtt_GetHandle(kDttOvl1); }
HWL_HANDLE bcm_hwl_GetLoopbackBuffer() { return bcm_dtt_GetHandle(kDttLoopback); }
HWL_HANDLE bcm_hwl_GetDisplay() { return bcm_dtt_GetHandle(kDttDisp1); }
HWL_HANDLE bcm_hwl_GetPathIc(uint32_t path) { return bcm_dtt_GetHandle(path == g_main_video_path ? kDttIc1 : kDttIc2); }
HWL_HANDLE bcm_hwl_GetAvdc3() { return bcm_dtt_GetHandle(kDttAvdc3); }
HWL_HANDLE bcm_hwl_GetAvdc2() { return bcm_dtt_GetHandle(kDttAvdc2); }
HWL_HANDLE bcm_hwl_GetVc() { return bcm_dtt_GetHandle(kDttVc17); }
HWL_HANDLE bcm_hwl_GetMixer1() { return bcm_dtt_GetHandle(kDttAm1); }
HWL_HANDLE bcm_hwl_GetMixer2() { return bcm_dtt_GetHandle(kDttAm2); }
HWL_HANDLE bcm_hwl_GetApr() { return bcm_dtt_GetHandle(kDttApr1); }
HWL_HANDLE bcm_hwl_GetAadc() { return bcm_dtt_GetHandle(kDttAadc1); }
HWL_HANDLE bcm_hwl_GetAdc() { return bcm_dtt_GetHandle(kDttAdc1); }
