// Path and system property application and the operations beside it.
#include "tvapp/BCM/settings/bcm_property.h"

#include <initializer_list>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/hdmi/bcm_hdmitx.h"
#include "tvapp/BCM/media/bcm_monitor.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/picture/bcm_calibration.h"
#include "tvapp/BCM/picture/bcm_patterns.h"
#include "tvapp/BCM/picture/bcm_picture.h"
#include "tvapp/BCM/audio/bcm_sound.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/sources/bcm_sources.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/BCM/settings/bcm_storage.h"
#include "tvapp/BCM/sources/bcm_vga.h"
#include "tvapp/BCM/audio/bcm_wm8593.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"

// One value for the whole program, not one per path: the last path whose game mode was applied
// sets it.
int32_t g_bcmGameMode;

namespace {

// The result of the read is dropped. v starts at 0, so a read that fails without writing counts as
// 0.
int32_t stored(uint32_t path, uint32_t id) {
  int32_t v = 0;
  bcm_path_storage_Get(path, id, &v);
  return v;
}

void sound(uint32_t path, uint32_t control, int32_t v) { bcm_audio_apply_sound(path, control, v); }
void picture(uint32_t path, uint32_t control, int32_t v) { bcm_video_ApplyPictureValue(path, control, v); }

// Ids applied only on the main video path.
bool main_only(uint32_t id) {
  // Every other id may be applied on any path: 28 and 55 pass, while 29 and 57 are refused off the
  // main video path.
  return id == 12 || (id >= 14 && id <= 19) || (id >= 29 && id <= 54) || (id >= 56 && id <= 63);
}

// The stored window values (unsigned 16-bit) and the adjusted size of the
// path's current output mode.
struct Window {
  uint16_t top, left, width, height;
  uint32_t out_w, out_h;
};
// The casts keep the low 16 bits of each stored value. An output mode read as 0 gives the 1280 x
// 720 base of bcm_OutputSize.
Window stored_window(uint32_t path) {
  Window w;
  w.top = static_cast<uint16_t>(stored(path, KOVA_PROP_VIDEO_WINDOW_TOP));
  w.left = static_cast<uint16_t>(stored(path, KOVA_PROP_VIDEO_WINDOW_LEFT));
  w.width = static_cast<uint16_t>(stored(path, KOVA_PROP_VIDEO_WINDOW_WIDTH));
  w.height = static_cast<uint16_t>(stored(path, KOVA_PROP_VIDEO_WINDOW_HEIGHT));
  bcm_OutputSize(stored(path, KOVA_PROP_VIDEO_OUTPUTMODE), &w.out_w, &w.out_h);
  return w;
}
// A stored size is an offset with 200 as its zero point: on a base of 1280, 200 gives 1280, 190
// gives 1270 and 0 gives 1080. The sum is cut to 16 bits, so a very large stored value wraps.
uint16_t adjusted(uint32_t base, uint16_t value) { return static_cast<uint16_t>(base + value - 200); }

}  // namespace

// HWL_RECT is filled in the order top, left, height, width, so the height comes before the width.
// Top and left are used as stored, without the 200 offset.
void bcm_CustomWindow(uint32_t path, HWL_RECT* r) {
  const Window w = stored_window(path);
  *r = HWL_RECT{w.top, w.left, adjusted(w.out_h, w.height), adjusted(w.out_w, w.width)};
}

// Any v other than 1 gives the same rectangle as bcm_CustomWindow.
void bcm_SetWindowRect(uint32_t path, int32_t v, HWL_RECT* r) {
  const Window w = stored_window(path);
  const uint32_t W = adjusted(w.out_w, w.width), H = adjusted(w.out_h, w.height);
  if (v == 1) {  // the preview window: 80, 540, 180 x 320 of a 960 x 540 screen
    // Each product is formed before its division, so only the final fraction is lost. With a 1280
    // x 720 window at 0, 0 this gives top 106, left 720, height 240 and width 426. The window's
    // own top and left are added after scaling.
    r->top = static_cast<uint16_t>(80 * H / 540 + w.top);
    r->left = static_cast<uint16_t>(540 * W / 960 + w.left);
    r->height = static_cast<uint16_t>(180 * H / 540);
    r->width = static_cast<uint16_t>(320 * W / 960);
  } else {
    *r = HWL_RECT{w.top, w.left, static_cast<uint16_t>(H), static_cast<uint16_t>(W)};
  }
}

namespace {

// The path's overlay and overlay 1 get the same rectangle, so the two stay aligned; set_window
// moves the path's overlay alone.
void custom_window(uint32_t path) {
  HWL_RECT r;
  bcm_CustomWindow(path, &r);
  HwlOvl_SetDstWindow(bcm_hwl_GetPathOverlay(path), &r, 0);
  HwlOvl_SetDstWindow(bcm_hwl_GetOverlay1(), &r, 0);
}

void set_window(uint32_t path, int32_t v) {
  HWL_RECT r;
  bcm_SetWindowRect(path, v, &r);
  HwlOvl_SetDstWindow(bcm_hwl_GetPathOverlay(path), &r, 0);
}

// The format must take exactly one long (%ld), since v is the only argument passed on.
void info(const char* format, long v) { bcm_dbg_Print(BCM_DBG_INFO, format, v); }

}  // namespace

// Modes other than 1, 2, 4 and 5, with 0 and negative values among them, give 1280 x 720, so both
// outputs are set on every call.
void bcm_OutputSize(int32_t mode, uint32_t* width, uint32_t* height) {
  switch (mode) {
    case 1:
    case 2:
      *width = 720;
      *height = 480;
      break;
    case 4:
    case 5:
      *width = 1920;
      *height = 1080;
      break;
    default:
      *width = 1280;
      *height = 720;
      break;
  }
}

// Applies the value already in path storage; the caller passes none, so a new value must be stored
// first. Some cases call back into this method for related ids, and each such call reads its own
// stored value and passes the same checks again.
int32_t bcm_property_path_Apply(uint32_t path, uint32_t id) {
  if (id > KOVA_PROP_LAST) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_property_path_Apply: Invalid property");
    return BCM_ERR_INVALID;
  }
  int32_t v = 0;
  // The result is not checked: if the read fails and writes nothing, the property is applied as 0.
  bcm_path_storage_Get(path, id, &v);
  // Id 0 is refused only after the read, so that the warning can show its stored value.
  if (id == 0) {
    bcm_dbg_Print(BCM_DBG_WARN, "property_path_Apply (Path:%d, P:%d, V:%ld) - Out of Range", static_cast<int>(path),
                  static_cast<int>(id), static_cast<long>(v));
    return BCM_ERR_INVALID;
  }
  // This returns before any hardware call or trace. The group cases below ignore this result, so
  // on another path their main-only members are simply skipped.
  if (main_only(id) && path != bcm_dest_GetMainVideoPath()) return BCM_ERR_NOT_NOW;
  uint32_t dest = 0;
  // The destination bits are tested only when the lookup succeeded. The outcome changes the trace
  // text and nothing else.
  const bool pip = bcm_dest_GetDestination(path, &dest) == BCM_SUCCESS && (dest & BCM_DEST_PIP_VIDEO);
  bcm_dbg_Print(BCM_DBG_INFO, "Path[%d] is connected to %s", static_cast<int>(path), pip ? "PIP" : "MAIN");
  const long lv = static_cast<long>(v);
  const char* on = v == 1 ? "enabled" : "disabled";
  switch (id) {
    case KOVA_PROP_AUDIO_PRESET:
      bcm_dbg_Print(BCM_DBG_WARN, "KOVA_PROP_AUDIO_PRESET");
      bcm_audio_ApplyInputTuning(path);
      break;
    case KOVA_PROP_AUDIO_VOLUME:
      info("KOVA_PROP_AUDIO_VOLUME: (Value = %ld)", lv);
      sound(path, kSoundVolume, v);
      break;
    case KOVA_PROP_AUDIO_BASS:
      info("KOVA_PROP_AUDIO_BASS: (Value = %ld)", lv);
      sound(path, kSoundBass, v);
      break;
    case KOVA_PROP_AUDIO_TREBLE:
      info("KOVA_PROP_AUDIO_TREBLE: (Value = %ld)", lv);
      sound(path, kSoundTreble, v);
      break;
    case KOVA_PROP_AUDIO_BALANCE: sound(path, kSoundBalance, v); break;
    case KOVA_PROP_AUDIO_EQUALIZER_PRESET:
      info("KOVA_PROP_AUDIO_EQUALIZER_PRESET: (Value = %ld)", lv);
      sound(path, kSoundEqualizer, v);
      // A preset other than 0 holds bass and treble at their middle, 50, without touching the
      // stored values. Preset 0 applies the stored values again, so the user's own tone settings
      // come back.
      if (v != 0) {
        sound(path, kSoundBass, 50);
        sound(path, kSoundTreble, 50);
      } else {
        bcm_property_path_Apply(path, KOVA_PROP_AUDIO_BASS);
        bcm_property_path_Apply(path, KOVA_PROP_AUDIO_TREBLE);
      }
      break;
    case KOVA_PROP_AUDIO_BBE:
      bcm_dbg_Print(BCM_DBG_INFO, "KOVA_PROP_AUDIO_BBE: (%s)", on);
      sound(path, kSoundBbe, v);
      break;
    case KOVA_PROP_AUDIO_TRUSURROUND:
      bcm_dbg_Print(BCM_DBG_INFO, "KOVA_PROP_AUDIO_TRUSURROUND: (%s)", on);
      sound(path, kSoundTruSurround, v);
      // While on, equalizer 6 and middle bass and treble are forced. Turning it off applies the
      // stored equalizer preset, which in turn brings back the stored bass and treble when that
      // preset is 0.
      if (v != 0) {
        sound(path, kSoundEqualizer, 6);
        sound(path, kSoundBass, 50);
        sound(path, kSoundTreble, 50);
      } else {
        bcm_property_path_Apply(path, KOVA_PROP_AUDIO_EQUALIZER_PRESET);
      }
      break;
    case KOVA_PROP_AUDIO_AUTOLEVEL:
      info("KOVA_PROP_AUDIO_AUTOLEVEL: (Value = %ld)", lv);
      sound(path, kSoundAutoLevel, v);
      break;
    // The sense is inverted: a stored 0 passes 1 to wm8593_MuteAll, any other value passes 0. The
    // path plays no part in the call.
    case KOVA_PROP_SPEAKER_STATE: wm8593_MuteAll(0, v == 0 ? 1 : 0); break;
    case KOVA_PROP_AUDIO_EQUALIZER_PRESET_ONOFF:
      // Only 1 applies the stored preset, with its handling of bass and treble. Any other value
      // goes straight to the equalizer control and leaves those two alone.
      if (v == 1) bcm_property_path_Apply(path, KOVA_PROP_AUDIO_EQUALIZER_PRESET);
      else sound(path, kSoundEqualizer, v);
      bcm_dbg_Print(BCM_DBG_INFO, "Store KOVA_PROP_AUDIO_EQUALIZER_PRESET_ONOFF[p:%d]: %lu ", static_cast<int>(path),
                    static_cast<unsigned long>(static_cast<uint32_t>(v)));
      break;
    case KOVA_PROP_AUDIO_TRUSURROUND_ONOFF:
      // Value 1 runs the whole surround case above, equalizer and tone included; any other value
      // goes to the surround control and to bcm_srs_ApplyTruVolume.
      if (v == 1) {
        bcm_property_path_Apply(path, KOVA_PROP_AUDIO_TRUSURROUND);
      } else {
        sound(path, kSoundTruSurround, v);
        bcm_srs_ApplyTruVolume(path, v);
      }
      break;
    case 14:
    case 15:
    case 16:
    case 17:
    // These ids send no value of their own; a change to one of them takes effect by applying the
    // equalizer preset again.
    case 18: bcm_property_path_Apply(path, KOVA_PROP_AUDIO_EQUALIZER_PRESET); break;
    case KOVA_PROP_AUDIO_TURBASS:
    case KOVA_PROP_AUDIO_DIALOG_CLARITY:
    case KOVA_PROP_AUDIO_INPUT_GAIN:
      bcm_dbg_Print(BCM_DBG_INFO, "%s: (%d)", bcm_PropName(id), static_cast<int>(v));
      bcm_srs_ApplyLevel(path, id, v);
      break;
    case KOVA_PROP_AUDIO_TUREVOL:
      bcm_dbg_Print(BCM_DBG_INFO, "KOVA_PROP_AUDIO_TUREVOL: (%d)", static_cast<int>(v));
      bcm_srs_ApplyTruVolume(path, v);
      break;
    case KOVA_PROP_VIDEO_PRESET:
      bcm_dbg_Print(BCM_DBG_WARN, "KOVA_PROP_VIDEO_PRESET: %ld", lv);
      // Each id is applied from its own stored value, in this order. Off the main video path only
      // 27, 26, 28 and 25 get through, as the other six are main-only.
      for (uint32_t each : {27u, 26u, 28u, 25u, 36u, 30u, 29u, 33u, 34u, 57u}) bcm_property_path_Apply(path, each);
      break;
    case KOVA_PROP_VIDEO_BRIGHTNESS:
      info("VIDEO_BRIGHTNESS: %ld", lv);
      picture(path, kPictureBrightness, v);
      break;
    case KOVA_PROP_VIDEO_CONTRAST:
      info("VIDEO_CONTRAST: %ld", lv);
      picture(path, kPictureContrast, v);
      break;
    case KOVA_PROP_VIDEO_HUE:
      info("KOVA_PROP_VIDEO_HUE: %ld", lv);
      picture(path, kPictureHue, v);
      break;
    case KOVA_PROP_VIDEO_SATURATION:
      info("VIDEO_SATURATION: %ld", lv);
      picture(path, kPictureSaturation, v);
      break;
    case KOVA_PROP_VIDEO_SHARPNESS:
      info("VIDEO_SHARPNESS: %ld", lv);
      picture(path, kPictureSharpness, v);
      break;
    case KOVA_PROP_VIDEO_COLOR_TEMP_PRESET:
      // The preset goes first and the stored gain and offset follow, so that they are sent after
      // it and not before.
      bcm_video_ApplyColorTemp(path, 10, v);
      bcm_property_path_Apply(path, KOVA_PROP_VIDEO_COLOR_TEMP_GAIN);
      bcm_property_path_Apply(path, KOVA_PROP_VIDEO_COLOR_TEMP_OFFSET);
      break;
    case KOVA_PROP_VIDEO_NOISE_REDUCTION: bcm_video_ApplyNoiseReduction(path, v); break;
    case KOVA_PROP_VIDEO_EDGE_ENHANCEMENT: info("VIDEO_EDGE_ENHANCEMENT: %ld", lv); break;
    case KOVA_PROP_VIDEO_DYNAMIC_CONTRAST:
      info("VIDEO_DYNAMIC_CONTRAST: %ld", lv);
      bcm_video_apply_DContrast(path, v);
      break;
    case KOVA_PROP_VIDEO_FLESH_TONE:
      info("VIDEO_FLESH_TONE: %ld", lv);
      bcm_video_apply_DNC3(path, v);
      break;
    case KOVA_PROP_VIDEO_BACKLIGHT: picture(path, kPictureBacklight, v); break;
    case KOVA_PROP_VIDEO_FILMMODE: bcm_video_ApplyFilmMode(path, v); break;
    case KOVA_PROP_VIDEO_VIEW_MODE:
      // Only view mode 6 moves a window here; other modes return success with nothing done.
      if (v == 6) custom_window(path);
      break;
    case KOVA_PROP_RESERVED_39:
    case KOVA_PROP_RESERVED_53:
    case KOVA_PROP_RESERVED_55: break;
    case KOVA_PROP_VIDEO_HORIZONTAL_POSITION: info("KOVA_PROP_VIDEO_HORIZONTAL_POSITION: %ld", lv); break;
    case KOVA_PROP_VIDEO_VERTICAL_POSITION: info("KOVA_PROP_VIDEO_VERTICAL_POSITION: %ld", lv); break;
    case KOVA_PROP_VIDEO_PHASE: {
      const int32_t c = bcm_GetInputClass(path);
      // Phase applies to the component classes 5 to 7 and to VGA, 12. On other inputs the call
      // still returns success.
      if (c == 5 || c == 6 || c == 7 || c == 12) {
        info("KOVA_PROP_VIDEO_PHASE: %ld", lv);
        // Only the low 8 bits are passed: -1 becomes 255 and 256 becomes 0.
        VGA_SetPhaseAdjust(static_cast<uint32_t>(v) & 0xFF);
      }
      break;
    }
    case KOVA_PROP_VIDEO_CLOCK: {
      // Zeroed first, so VgaMode is 0 if no signal information is filled in.
      VideoSignalInfo s{};
      sources_GetCachedInputVideoSignalInfo(path, &s);
      info("KOVA_PROP_VIDEO_CLOCK: %ld", lv);
      bcm_vga_SetClock(s.VgaMode, v);
      break;
    }
    case KOVA_PROP_VIDEO_COLOR_TEMP_GAIN: bcm_video_ApplyColorTemp(path, 8, v); break;
    case KOVA_PROP_VIDEO_COLOR_TEMP_OFFSET: bcm_video_ApplyColorTemp(path, 9, v); break;
    case KOVA_PROP_VIDEO_GAME_MODE:
      // Stored before the call, because bcm_video_apply_LB is given the path but not the mode.
      g_bcmGameMode = v;
      bcm_video_apply_LB(path);
      break;
    case KOVA_PROP_VIDEO_DYNAMIC_BACKLIGHT:
      info("KOVA_PROP_VIDEO_DYNAMIC_BACKLIGHT: %ld", lv);
      bcm_superdcr_Enable(path, v);
      break;
    // These four ids are only traced; applying them changes nothing.
    case 59:
    case 60:
    case 61:
    case 62: bcm_dbg_Print(BCM_DBG_INFO, "%s: %ld", bcm_PropName(id), lv); break;
    case KOVA_PROP_VIDEO_SET_WINDOW:
      set_window(path, v);
      info("KOVA_PROP_VIDEO_SET_WINDOW: %ld", lv);
      break;
    default:  // 13, 19, 35, 46 to 51, 54, 56, 58
      bcm_dbg_Print(BCM_DBG_WARN, "[bcm_path_property_Set] Property:%d not supported! ", static_cast<int>(id));
      // A main-only id reaches this point on the main path alone: 19 returns BCM_ERR_NOT_NOW
      // elsewhere, while 13 returns BCM_ERR_INVALID on every path.
      return BCM_ERR_INVALID;
  }
  // Results of the nested calls and of the picture and sound calls are dropped, so success means
  // that the id was handled, not that each step worked.
  return BCM_SUCCESS;
}

// Like the path version, this works from the stored value, but here a failed read ends the call
// with the storage error.
int32_t bcm_property_system_Apply(uint32_t id) {
  if (id >= KOVA_SYS_PROP_COUNT) {
    bcm_dbg_Print(BCM_DBG_WARN, "bcm_property_system_Apply: Property:%d invalid", static_cast<int>(id));
    return BCM_ERR_INVALID;
  }
  int32_t v = 0;
  int32_t r = bcm_storage_system_Get(id, &v);
  if (r != BCM_SUCCESS) return r;
  switch (id) {
    // The request is sent for a stored 0 as well, with argument 0.
    case KOVA_SYS_PROP_SBM_SWITCH: r = bcm_sbm_Request(SBM_REQ_SWITCH, v != 0 ? 1 : 0); break;
    case KOVA_SYS_PROP_ADC_CALIBRATION: r = bcm_cal_AutoCalibrate(); break;
    case KOVA_SYS_PROP_RUN_IN_MODE:
      if (v) bcm_sbm_RunInStart();
      else bcm_sbm_RunInStop();
      break;
    case KOVA_SYS_PROP_CLEAR_FACTORY_DATA: bcm_storage_ClearFactory(); break;
    case KOVA_SYS_PROP_PATTERN_GENERATOR: bcm_factory_PatternGenerate(v); break;
    case KOVA_SYS_PROP_SBM_GATE_1:
    case KOVA_SYS_PROP_SBM_GATE_2: {
      // A change to either gate reads both again, and the request carries 1 only when both are
      // non-zero: 1 and 0 send 0. Starting from 0 makes a gate that cannot be read count as
      // closed.
      int32_t a = 0, b = 0;
      bcm_storage_system_Get(KOVA_SYS_PROP_SBM_GATE_1, &a);
      bcm_storage_system_Get(KOVA_SYS_PROP_SBM_GATE_2, &b);
      r = bcm_sbm_Request(SBM_REQ_GATE, a != 0 && b != 0 ? 1 : 0);
      break;
    }
    case KOVA_SYS_PROP_AUDIO_CODEC_RESET:
      // The line-out is applied after the mute cycle, and for the main video path, as a system
      // property has no path of its own.
      wm8593_MuteCycle();
      bcm_audio_ApplyLineOut(bcm_dest_GetMainVideoPath());
      break;
    case KOVA_SYS_PROP_RESERVED_21:  // the codec driver's hook has nothing to do
    case KOVA_SYS_PROP_RESERVED_15:
    case KOVA_SYS_PROP_RESERVED_19:
    case KOVA_SYS_PROP_DPMS_ENABLED:
    case KOVA_SYS_PROP_SBM_STATE: break;
    default:
      bcm_dbg_Print(BCM_DBG_WARN, "property_system_Apply: Property[%d] not supported!", static_cast<int>(id));
      return BCM_ERR_INVALID;
  }
  // These two act as one-shot commands: the stored value returns to 0 even when the request
  // failed, and r still reports that failure.
  if (id == KOVA_SYS_PROP_SBM_SWITCH || id == KOVA_SYS_PROP_ADC_CALIBRATION) bcm_storage_system_Set(id, 0);
  return r;
}

// The order matters where steps overlap: ids 33, 34 and 57 are applied with the preset and again
// after the overlay, AVDC and ADC settings. Results are ignored and success is always returned.
int32_t bcm_property_path_ApplyVideo(uint32_t path) {
  bcm_property_path_Apply(path, KOVA_PROP_VIDEO_PRESET);
  if (path == bcm_dest_GetMainVideoPath()) {
    bcm_video_ApplyOvlClassA(path);
    bcm_video_ApplyOvlClassB(path);
    bcm_video_ApplyOvlClassC(path);
  }
  bcm_video_ApplyAvdcSettings(path);
  bcm_video_ApplyAdcSettings(path);
  // Off the main video path only 55 passes the main-only check; the other nine return
  // BCM_ERR_NOT_NOW.
  for (uint32_t id : {33u, 34u, 52u, 31u, 37u, 38u, 40u, 41u, 55u, 57u}) bcm_property_path_Apply(path, id);
  bcm_video_apply_LB(path);
  return BCM_SUCCESS;
}

int32_t bcm_property_path_ApplyAudio(uint32_t path) {
  // None of these ids is main-only, so the list itself is tried in full on any path.
  for (uint32_t id : {1u, 2u, 5u, 7u, 8u, 9u, 10u, 22u}) bcm_property_path_Apply(path, id);
  return BCM_SUCCESS;
}

// ---- Input class and colour group -----------------------------------------------------------

namespace {

// Tells video timings from the rest on HDMI; a false result becomes input class 11.
bool hdmi_video_timing(const VideoSignalInfo& s, bool progressive) {
  const uint32_t w = s.VideoWindow.width, h = s.VideoWindow.height;
  // Interlaced sizes are per field, so 1920 x 1080 interlaced arrives as height 540. The colour
  // space is not looked at here.
  if (!progressive) return (w == 720 && (h == 240 || h == 288)) || (w == 1920 && (h == 540 || h == 544));
  // The 480-line sizes also need FrameRateCode 9; 1280 x 720 and 1920 x 1080 pass at any rate. All
  // of them fail when ColorSpaceFormat is 1.
  const bool size = (w == 1280 && h == 720) || (w == 1920 && h == 1080) ||
                    ((w == 720 || w == 640 || w == 1440) && h == 480 && s.FrameRateCode == 9);
  return size && s.ColorSpaceFormat != 1;
}

}  // namespace

// Returns 0 to 13 from the input's kind, refined by the line count, or -1 for an unlisted kind.
// The picture tuning, the phase property and bcm_GetColorGroup depend on these numbers, so they
// must stay in step.
int32_t bcm_GetInputClass(uint32_t path) {
  int32_t source = 0;
  uint32_t index = 0;
  sources_GetSource(path, &source, &index);
  InputConfig config{};
  sources_GetInputConfig(source, &config);
  VideoSignalInfo s{};
  sources_GetCachedInputVideoSignalInfo(path, &s);
  // If either dimension is 0, the whole record is replaced by the one in the input's
  // configuration, so frame type and size come from the same source.
  if (s.VideoWindow.width == 0 || s.VideoWindow.height == 0) s = config.VideoSignalInfo;
  const bool progressive = s.FrameType == 5;
  // With frame type 3 the height counts one field and is doubled: 540 becomes 1080, and 240
  // becomes 480, which stays below the 700-line limit.
  const uint32_t frame_height = s.FrameType == 3 ? 2u * s.VideoWindow.height : s.VideoWindow.height;
  // True for 720 progressive and 1080 interlaced, false for 1080 progressive. Component input thus
  // gives class 6 for the first two and 7 for the last.
  const bool hd_interlaced_or_mid = frame_height >= 700 && (frame_height <= 1000 || !progressive);
  switch (config.InputKind) {
    case BCM_INPUT_KIND_TUNER: {
      uint32_t digital = 0;
      bcm_is_digital_modulation(path, &digital);
      // An analogue channel is class 0 whatever its size; only digital ones are split at 700
      // lines.
      if (!digital) return 0;
      return frame_height < 700 ? 1 : 2;
    }
    case BCM_INPUT_KIND_COMPOSITE: return 3;
    case BCM_INPUT_KIND_SVIDEO: return 4;
    case BCM_INPUT_KIND_COMPONENT:
      if (frame_height < 700) return 5;
      return hd_interlaced_or_mid ? 6 : 7;
    case BCM_INPUT_KIND_HDMI:
      // Tested before the line count, so a computer-like size such as 1024 x 768 never reaches
      // classes 8 to 10.
      if (!hdmi_video_timing(s, progressive)) return 11;
      if (frame_height < 700) return 8;
      return hd_interlaced_or_mid ? 9 : 10;
    case BCM_INPUT_KIND_VGA: return 12;
    case BCM_INPUT_KIND_USB: return 13;
    default: return -1;
  }
}

// Group 0 holds analogue and standard-definition classes, 1 the high-definition ones, 2 VGA and
// HDMI without a video timing. USB, class 13, has no group and gives -1, as does an unknown class,
// so callers must check before using the result as an index.
int32_t bcm_GetColorGroup(int32_t c) {
  switch (c) {
    case 0:
    case 1:
    case 3:
    case 4:
    case 5:
    case 8: return 0;
    case 2:
    case 6:
    case 7:
    case 9:
    case 10: return 1;
    case 11:
    case 12: return 2;
    default: return -1;
  }
}

// ---- HDMI transmitter output format --------------------------------------------------------

void bcm_hdmitx_SendOutputFormat() {
  int32_t mode = 3;
  // The fallback is set again after a failure, in case the failed read changed mode. Mode 3 is one
  // of those bcm_OutputSize maps to 1280 x 720.
  if (bcm_path_storage_Get(0, KOVA_PROP_VIDEO_OUTPUTMODE, &mode) != BCM_SUCCESS) mode = 3;
  bcm_sbm_Request(SBM_REQ_HDMI_OUT_FORMAT, static_cast<uint8_t>(mode));
}

void bcm_hdmitx_Disable() {
  // The bits are set by read and write back, which keeps the register's other bits; the gate is
  // set before the output is switched off.
  VyrCore_WriteReg32(0, kBcmOutputGateReg, VyrCore_ReadReg32(0, kBcmOutputGateReg) | kBcmOutputGateBits);
  bcm_hdmitx_EnableOutput(0);
}

// Mode 1 only clears the gate bits that bcm_hdmitx_Disable sets. All other modes, and a failed
// read that leaves 0, go through bcm_hdmitx_Setup instead.
void bcm_hdmitx_Restart() {
  int32_t mode = 0;
  bcm_path_storage_Get(0, KOVA_PROP_VIDEO_OUTPUTMODE, &mode);
  if (mode == 1) {
    VyrCore_WriteReg32(0, kBcmOutputGateReg, VyrCore_ReadReg32(0, kBcmOutputGateReg) & ~kBcmOutputGateBits);
  } else {
    bcm_hdmitx_Setup();
  }
}

// ---- Names ------------------------------------------------------------------------------------

namespace {
// clang-format off
constexpr const char* kSourceNames[19] = {
    "Tuner",       "SVideo/Composite[0]", "SVideo/Composite[1]", "Component[0]", "DVI/HDMI[0]",
    "DVI/HDMI[1]", "DVI/HDMI[2]",         "VGA",                 "USB",          "Unknown",
    "Unknown",     "Unknown",             "SCART[0]",            "SCART[1]",     "PG",
    "DVI/HDMI[3]", "Component[1]",        "Unknown",             "Unknown"};
// clang-format on
// clang-format off
constexpr const char* kInputNames[19] = {
    "Unknown", "Tuner",   "SVideo[0]", "SVideo[1]", "Composite[0]", "Composite[1]", "Component[0]",
    "Component[1]", "HDMI[0]", "HDMI[1]", "HDMI[2]", "HDMI[3]", "VGA", "USB", "PatternGen", "Unknown",
    "Unknown", "SCART[0]", "SCART[1]"};
// clang-format on
constexpr const char* kModulationNames[12] = {"NONE",
                                              "UNKNOWN_MODULATION",
                                              "8VSB",
                                              "64QAM",
                                              "256QAM",
                                              "AUTO",
                                              "UNKNOWN_MODULATION",
                                              "NTSC",
                                              "UNKNOWN_MODULATION",
                                              "UNKNOWN_MODULATION",
                                              "UNKNOWN_MODULATION",
                                              "PAL_I"};
}  // namespace

// Sources and inputs are numbered differently, so the two tables cannot be swapped: 0 is "Tuner"
// as a source but "Unknown" as an input, where the tuner is 1.
const char* bcm_SourceName(int32_t source) { return source >= 0 && source < 19 ? kSourceNames[source] : "Unknown"; }
const char* bcm_InputName(int32_t input) { return input >= 0 && input < 19 ? kInputNames[input] : "Unknown"; }
const char* bcm_ModulationName(int32_t modulation) {
  // Value 30 lies beyond the 12-entry table, so it is matched before the range check, which would
  // report it as unknown.
  if (modulation == 30) return "COFDM";
  return modulation >= 0 && modulation < 12 ? kModulationNames[modulation] : "UNKNOWN_MODULATION";
}
