// Sound application: the sound properties turned into settings of the
// audio mixer and post-processor from the tuning data (see bcm_sound.h).
#include <algorithm>
#include <cmath>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/hdmi/bcm_hdmi.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/BCM/audio/bcm_sound.h"
#include "tvapp/BCM/settings/bcm_storage.h"
#include "tvapp/BCM/picture/bcm_tuning_words.h"
#include "tvapp/BCM/audio/bcm_wm8593.h"
#include "tvapp/chiplib/audio/am.h"
#include "tvapp/chiplib/audio/apr.h"

using bcm_tuning::send;
using bcm_tuning::W;

namespace {

// Sections of the tuning data, as word numbers.
constexpr uint32_t kCurves = 55236 / 4;       // 4 x 107: volume, balance, bass, treble
constexpr uint32_t kEqualizer = 58708 / 4;    // 6 groups x 8 presets x 23 words
constexpr uint32_t kBbe = 63124 / 4;          // 16 x 4 words by input class
constexpr uint32_t kTruSurround = 63380 / 4;  // 6 groups x 16 classes x 8 words
constexpr uint32_t kDefinition = 66580 / 4;   // 6 groups x 16 classes x 6 words
constexpr uint32_t kPostLevel = 69104 / 4;    // 16 x 2 words
constexpr uint32_t kLineOut = 69232 / 4;      // 16 x 2 words
constexpr uint32_t kAadcLevel = 69360 / 4;    // 3 words
constexpr uint32_t kAdcLevel = 69372 / 4;     // 2 words

constexpr uint32_t kCurveVolume = 0, kCurveBalance = 1, kCurveBass = 2, kCurveTreble = 3;
constexpr uint32_t kMixerLeft = 4, kMixerRight = 8;  // the speaker channels of mixer 1

// A curve record is 107 words: a nonzero first word enables it, and the values for settings 0 to
// 100 fill words 6 to 106.
uint32_t curve_record(uint32_t curve) { return kCurves + 107 * curve; }
bool curve_enabled(uint32_t curve) { return W(curve_record(curve)) != 0; }
// Curve value of a setting; the setting is clamped to the curve's 101
// entries first, so a value out of range reads no neighbouring data.
int32_t curve_value(uint32_t curve, int64_t setting) {
  return W(curve_record(curve) + 6 + static_cast<uint32_t>(std::clamp<int64_t>(setting, 0, 100)));
}
int32_t clamp_setting(int32_t v) { return std::clamp(v, 0, 100); }

// The sound state, one copy for the set.
struct SoundState {
  // Kept as the clamped setting, not its curve value, so a later balance or tone change can work
  // from it again.
  int32_t volume = 0;
  // The curve's value before the volume's limit, so a tone cut at high volume comes back when the
  // volume drops.
  int8_t bass = 0;
  int8_t treble = 0;
  float left = 1.0f;
  float right = 1.0f;
  int32_t tone[kAprTlvWords] = {};
  // Set while both channels come out as 0, so that the unmute is sent once, on the way back.
  bool volume_muted = false;
};
SoundState g;

// The tone record goes out whole, so the attenuation is read from the post-processor first and put
// back in word 8.
void send_tone(int32_t bass, int32_t treble) {
  int32_t attenuation = 0;
  DTT_GetParameter(bcm_hwl_GetApr(), 3, 1, 2, 1, reinterpret_cast<uint32_t*>(&attenuation));
  g.tone[8] = attenuation;
  g.tone[0] = 1;
  g.tone[2] = g.tone[3] = treble;
  g.tone[4] = g.tone[5] = bass;
  HwlApr_SetTLV(bcm_hwl_GetApr(), g.tone);
}

// The sent tone value: limited by the row of the remembered volume from 49 up.
int32_t limited(int32_t v) { return g.volume >= 49 ? std::min(v, bcm_audio_ToneLimit(g.volume)) : v; }

// Balance scales the setting before the curve is looked up, not the curve's value: volume 50 with
// a left factor of 0.5 takes the left entry for 25.
void set_channel_volumes(bool speaker_muted) {
  const int32_t li = static_cast<int32_t>(std::floor(static_cast<float>(g.volume) * g.left));
  const int32_t ri = static_cast<int32_t>(std::floor(static_cast<float>(g.volume) * g.right));
  const int32_t lv = curve_value(kCurveVolume, li);
  const int32_t rv = curve_value(kCurveVolume, ri);
  HwlAm_SetVolume(bcm_hwl_GetMixer1(), kMixerLeft, static_cast<uint32_t>(lv));
  HwlAm_SetVolume(bcm_hwl_GetMixer1(), kMixerRight, static_cast<uint32_t>(rv));
  // Both sides must be 0: balance turned fully to one side sends no mute while the other still
  // sounds.
  if (lv == 0 && rv == 0) {
    g.volume_muted = true;
    // While the path's speaker is muted already, only the flag changes, so turning the volume up
    // can't lift that mute.
    if (!speaker_muted) {
      wm8593_MuteAll(0, 1);
      bcm_sbm_Request(SBM_REQ_AUDIO_MUTE, 1);
    }
  } else if (g.volume_muted) {
    g.volume_muted = false;
    if (!speaker_muted) {
      wm8593_MuteAll(0, 0);
      bcm_sbm_Request(SBM_REQ_AUDIO_MUTE, 0);
    }
  }
}

bool speaker_muted(uint32_t path) {
  uint32_t muted = 0;
  BCM_IsMuted(path, BCM_DEST_AUDIO_I2S_0, &muted);
  return muted != 0;
}

// The sections indexed with this have 16 classes, so a class outside 0 to 15 takes row 0; -1 is
// logged as 4294967295.
uint32_t class_or_zero(uint32_t path, const char* what) {
  const int32_t c = bcm_GetInputClass(path);
  if (c < 0 || c > 15) {
    bcm_dbg_Print(BCM_DBG_INFO, "%s h_idx out of range %lu !\n Set h_idx = 0\n", what,
                  static_cast<unsigned long>(static_cast<uint32_t>(c)));
    return 0;
  }
  return static_cast<uint32_t>(c);
}

int32_t stored(uint32_t path, uint32_t id) {
  int32_t v = 0;
  if (bcm_path_storage_Get(path, id, &v) != BCM_SUCCESS) return 0;
  return v;
}

}  // namespace

// Picks one of the tuning data's 6 groups. A nonzero headphone status wins over the panel, whose
// types pair up five apart: 6 with 11, up to 9 with 14.
uint32_t bcm_audio_Group() {
  uint32_t headphone = 0;
  bcm_headphone_GetStatus(&headphone);
  if (headphone != 0) return 5;
  switch (bcm_panel_GetType()) {
    case 6:
    case 11: return 1;
    case 7:
    case 12: return 2;
    case 8:
    case 13: return 3;
    case 9:
    case 14: return 4;
    default: return 0;
  }
}

// Louder volumes get lower limits, the index of the first entry not above the volume: 70 passes
// eight entries and stops at 66, so its limit is 8.
int32_t bcm_audio_ToneLimit(int32_t volume) {
  // The first volume of each limit from 15 down to 0.
  static constexpr int32_t kFrom[16] = {98, 95, 91, 87, 84, 81, 77, 74, 66, 63, 60, 57, 56, 53, 49, 0};
  const int32_t v = clamp_setting(volume);
  for (int32_t limit = 0; limit < 16; ++limit)
    if (v >= kFrom[limit]) return limit;
  return 15;
}

// Acts only for the path with audio focus, and returns 0 whether the control was applied or
// ignored.
int32_t bcm_audio_apply_sound(uint32_t path, uint32_t control, int32_t value) {
  if (control > 7) {
    bcm_dbg_Print(BCM_DBG_WARN, "[bcm_audio_apply_sound] Property:%ld not supported.", static_cast<long>(control));
    return 0;
  }
  if (path != bcm_dest_GetAudioFocusPath()) return 0;
  if (control <= 2 && !curve_enabled(control == 0 ? kCurveVolume : control == 1 ? kCurveBalance : kCurveBass)) return 0;
  HWL_HANDLE apr = bcm_hwl_GetApr();
  switch (control) {
    case kSoundVolume: {
      const bool muted = speaker_muted(path);
      // Must come before the tone is sent, since limited() reads g.volume: at 60 the limit is 10,
      // so a bass of 12 goes out as 10 and one of -5 unchanged.
      g.volume = clamp_setting(value);
      send_tone(limited(g.bass), limited(g.treble));
      set_channel_volumes(muted);
      break;
    }
    case kSoundBalance: {
      const uint32_t r = curve_record(kCurveBalance);
      const int32_t lo = W(r + 1), centre = W(r + 2), hi = W(r + 3);
      // The setting on the record's own scale (the menu's -50 to 50 on a
      // record of -50, 0, 50): clamped to its range, not to 0 to 100.
      const int32_t b = lo < hi ? std::clamp(value, lo, hi) : clamp_setting(value);
      // A side whose span is zero stays at the centre.
      g.left = g.right = 1.0f;
      if (b < centre && centre != lo) {
        g.right = static_cast<float>(static_cast<double>(b - lo) / static_cast<double>(centre - lo));
      } else if (b > centre && hi != centre) {
        g.left = static_cast<float>(static_cast<double>(hi - b) / static_cast<double>(hi - centre));
      }
      // With lo below hi the factors already lie within 0 to 1. The fallback scale needs this: a
      // record of 60, 50, 40 and a value of 20 give right (20 - 60) / (50 - 60) = 4, cut to 1.
      g.left = std::clamp(g.left, 0.0f, 1.0f);
      g.right = std::clamp(g.right, 0.0f, 1.0f);
      set_channel_volumes(speaker_muted(path));
      break;
    }
    case kSoundBass:
    case kSoundTreble: {
      const bool bass = control == kSoundBass;
      const auto v = static_cast<int8_t>(curve_value(bass ? kCurveBass : kCurveTreble, value));
      (bass ? g.bass : g.treble) = v;
      send_tone(limited(g.bass), limited(g.treble));
      bcm_dbg_Print(BCM_DBG_INFO, "the attenuation is %ld\n", static_cast<long>(g.tone[8]));
      break;
    }
    case kSoundAutoLevel: {
      // Any nonzero value turns this on, while BBE and surround take only 1; the other words go
      // out when it is off too.
      const int32_t record[kAprNormalisationWords] = {value != 0 ? 1 : 0, -14, 500, 50, 500, -14};
      HwlApr_SetNormalization(apr, record);
      break;
    }
    case kSoundBbe: {
      const uint32_t r = kBbe + 4 * class_or_zero(path, "BBE");
      if (W(r) == 0) break;
      const int32_t on = value == 1 ? 1 : 0;
      bcm_dbg_Print(BCM_DBG_INFO, "KOVA_PROP_AUDIO_BBE: (%s)", on ? "enabled" : "disabled");
      const int32_t record[4] = {on, 1, W(r + 2), W(r + 3)};
      if (HwlApr_SetBBE(apr, record) == 0) bcm_dbg_Print(BCM_DBG_INFO, "AUDIO BBE SET SUCCESSFULLY\n");
      break;
    }
    case kSoundTruSurround: {
      const int32_t on = value == 1 ? 1 : 0;
      const uint32_t c = class_or_zero(path, "SRS");
      const uint32_t group = bcm_audio_Group();
      const uint32_t r = kTruSurround + 8 * (16 * group + c);
      if (W(r) != 0) {
        bcm_dbg_Print(BCM_DBG_INFO, "KOVA_PROP_AUDIO_TRUSURROUND: (%s)", on ? "enabled" : "disabled");
        const int32_t record[kAprVirtualiserWords] = {on, W(r + 2), W(r + 3), W(r + 4), W(r + 5), W(r + 6), W(r + 7)};
        if (HwlApr_SetSrsVirtualization(apr, record) == 0) bcm_dbg_Print(BCM_DBG_INFO, "AUDIO SRS SET SUCCESSFULLY \n");
      }
      bcm_dbg_Print(BCM_DBG_INFO, "INCLUDE_SRS_DEFINITION: (%s)", on ? "enabled" : "disabled");
      // The definition has its own flag, so it may be sent where the virtualiser is not.
      const uint32_t d = kDefinition + 6 * (16 * group + c);
      if (W(d) != 0) {
        // The order is not the section's: word 3 goes last, after 4 and 5.
        const int32_t record[kAprDefinitionWords] = {on, W(d + 2), W(d + 4), W(d + 5), W(d + 3)};
        if (HwlApr_SetSrsDefinition(apr, record) == 0) bcm_dbg_Print(BCM_DBG_INFO, "AUDIO SRS HD SET SUCCESSFULLY \n");
      }
      break;
    }
    case kSoundEqualizer: {
      const auto e = static_cast<uint32_t>(std::clamp(value, 0, 7));
      if (W(kEqualizer + 23 * e) == 0) break;
      const uint32_t group = bcm_audio_Group();
      uint32_t preset = e;
      // On these two groups preset 7 replaces the asked one while both stored properties are 0,
      // and a failed read counts as 0. Group 3 then reads row 8 * 3 + 7 = 31.
      if ((group == 3 || group == 4) && stored(path, KOVA_PROP_AUDIO_TRUSURROUND) == 0 &&
          stored(path, KOVA_PROP_AUDIO_EQUALIZER_PRESET) == 0)
        preset = 7;
      const uint32_t r = kEqualizer + 23 * (8 * group + preset);
      int32_t record[kAprEqualiserWords];
      // Skips the row's flag word; a row has 22 words after it, so a longer record would run into
      // the next preset.
      for (uint32_t i = 0; i < kAprEqualiserWords; ++i) record[i] = W(r + 1 + i);
      HwlApr_SetEqualizer(apr, record);
      break;
    }
    default: break;
  }
  return 0;
}

int32_t bcm_audio_ApplyInputTuning(uint32_t path) {
  // Taken raw, not through class_or_zero: with a class of -1 nothing is sent, instead of the
  // levels of class 0.
  const int32_t c = bcm_GetInputClass(path);
  if (c == 0 && W(kAadcLevel) != 0) send(bcm_hwl_GetAadc(), 2, 1, 1, {W(kAadcLevel + 1), W(kAadcLevel + 2)});
  if ((c == 1 || c == 2) && W(kAdcLevel) != 0) send(bcm_hwl_GetAdc(), 5, 1, 1, {W(kAdcLevel + 1)});
  if (c == -1) return 0;
  const uint32_t ci = bcm_tuning::class_index(c, 15);
  const uint32_t r = kPostLevel + 2 * ci;
  // A zero flag sends nothing, so the level set for an earlier input stays.
  if (W(r) != 0) send(bcm_hwl_GetApr(), 3, 1, 2, {W(r + 1)});
  const uint32_t l = kLineOut + 2 * ci;
  if (W(l) != 0) send(bcm_hwl_GetMixer2(), 6, 2, 1, {W(l + 1)});
  return 0;
}

// The line-out step of bcm_audio_ApplyInputTuning alone, for sending that level again without
// touching the converters or the post-processor.
int32_t bcm_audio_ApplyLineOut(uint32_t path) {
  const int32_t c = bcm_GetInputClass(path);
  if (c == -1) return 0;
  const uint32_t l = kLineOut + 2 * bcm_tuning::class_index(c, 15);
  if (W(l) == 0) return 0;
  bcm_dbg_Raw("[BCM]: fix audio lineout to %d\n", static_cast<int>(W(l + 1)));
  send(bcm_hwl_GetMixer2(), 6, 2, 1, {W(l + 1)});
  return 0;
}

// Resets only the remembered state and sends nothing. The mute flag goes too, so a mute sent for
// volume 0 is not lifted by the next audible volume.
void bcm_sound_HostForget() { g = SoundState{}; }
