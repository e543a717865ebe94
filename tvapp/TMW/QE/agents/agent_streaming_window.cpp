// The streaming agent's windows: the window rectangles, dual view and the
// picture-in-picture layouts, scaling and the output path, the window
// swap, freeze, the picture settings and the computer and component
// inputs' adjustment.
#include "tvapp/TMW/QE/agents/agent_streaming.h"

#include <cstdio>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/picture/bcm_picture.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_pmcm.h"
#include "tvapp/TMW/QE/agents/agent_pod.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming_state.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"

using namespace streaming;

// ---- Windows, dual view and scaling ------------------------------------------------------------

namespace {

// The rectangle starts zeroed and the call's result is dropped, so a read that writes nothing
// gives a rectangle of zeros instead of stray stack contents.
HWL_RECT window_rect(int32_t path, uint32_t window) {
  HWL_RECT r{};
  AVSM_GetVideoOutputWindow(handle_of(path), window, &r);
  return r;
}

// Size 0 gives a fifth, size 2 a third, and size 1 or anything else a quarter. With a main width
// of 1920 that is 384, 640 or 480. Remainders are cut off, and since callers divide height and
// width separately, the shape is kept only to within that rounding.
uint16_t divided(uint16_t value, uint32_t size) {
  switch (size) {
    case 0: return static_cast<uint16_t>(value / 5);
    case 2: return static_cast<uint16_t>(value / 3);
    default: return static_cast<uint16_t>(value >> 2);
  }
}

// Moves the inset into a corner of the main window, kPipMargin in from both edges: 1 is top left,
// 2 bottom left, 3 bottom right, and any other value top right. The bottom and right positions are
// worked out from the inset's own height and width, so these must be final before the call. For a
// main window at left 0, 1920 wide, and a 480 wide inset, right is 1440 less the margin.
void place_pip(HWL_RECT& pip, const HWL_RECT& main, uint32_t corner) {
  const int32_t top = main.top + kPipMargin;
  const int32_t bottom = main.top + main.height - pip.height - kPipMargin;
  const int32_t left = main.left + kPipMargin;
  const int32_t right = main.left + main.width - pip.width - kPipMargin;
  switch (corner) {
    case 1:
      pip.top = static_cast<uint16_t>(top);
      pip.left = static_cast<uint16_t>(left);
      break;
    case 2:
      pip.top = static_cast<uint16_t>(bottom);
      pip.left = static_cast<uint16_t>(left);
      break;
    case 3:
      pip.top = static_cast<uint16_t>(bottom);
      pip.left = static_cast<uint16_t>(right);
      break;
    default:
      pip.top = static_cast<uint16_t>(top);
      pip.left = static_cast<uint16_t>(right);
      break;
  }
}

// A photo on the path scales as an image, a video as a video.
uint32_t scaling_code(int32_t path) {
  return is_media(path) ? AVSM_VIDEOOUTPUT_PRIMARY_IMAGESCALING : AVSM_VIDEOOUTPUT_PRIMARY_SCALING;
}

}  // namespace

int32_t streaming_agent_is_pip_active() { return static_cast<int32_t>(g_avsmCurrentState.pipActive); }
int32_t streaming_agent_get_dual_state() { return static_cast<int32_t>(g_avsmCurrentState.dualState); }

// A null pointer is accepted and simply skips the write.
int32_t streaming_agent_get_dual_window(uint32_t* mode) {
  if (mode) *mode = g_avsmCurrentState.dualWindowMode;
  return 0;
}

int32_t streaming_agent_set_dual_window_option(uint32_t mode) {
  // Modes run from 0 to 3; anything above falls back to 0. The value is kept in the shared state
  // because streaming_agent_set_scaling and streaming_agent_configure_output both decide by it
  // later.
  const uint32_t stored = mode <= 3 ? mode : 0;
  g_avsmCurrentState.dualWindowMode = stored;
  const int32_t r = AVSM_SetOutputOption(stored);
  // A refusal here is reported but not returned: the caller still gets 0, and the state already
  // holds the new mode.
  if (r != 0) qe_report_error(r, g_moduleHandle, kFile, __LINE__, "AVSM_SetOutputOption( mode )");
  return 0;
}

int32_t streaming_agent_get_window_rect(int32_t path, uint32_t window, HWL_RECT* rect) {
  if (!valid_path(path)) return kBadPath;
  SA_TRY(AVSM_GetVideoOutputWindow(handle_of(path), window, rect));
  return 0;
}

int32_t streaming_agent_set_window_rect(int32_t path, uint32_t window, const HWL_RECT* rect) {
  if (!valid_path(path)) return kBadPath;
  SA_TRY(AVSM_SetVideoOutputWindow(handle_of(path), window, rect));
  return 0;
}

int32_t streaming_agent_get_destination_window(int32_t path, uint32_t window, HWL_RECT* rect) {
  if (!valid_path(path)) return kBadPath;
  SA_TRY(AVSM_GetDestnationWindow(handle_of(path), window, rect));
  return 0;
}

// Changes height and width and leaves the inset's top and left as they were read. An inset meant
// to sit in a corner has to be placed again afterwards, because the bottom and right positions
// depend on its size.
int32_t streaming_agent_set_pip_size(uint32_t size) {
  const HWL_RECT main = window_rect(APP_MAIN, AVSM_VIDEOOUTPUT_PRIMARY);
  HWL_RECT pip = window_rect(APP_PIPPOP, AVSM_VIDEOOUTPUT_PIP);
  pip.height = divided(main.height, size);
  pip.width = divided(main.width, size);
  AVSM_SetVideoOutputWindow(handle_of(APP_PIPPOP), AVSM_VIDEOOUTPUT_PIP, &pip);
  return 0;
}

// Keeps the inset's current size and moves it within the main window as it is now, so it has to be
// called again when either window changes size.
int32_t streaming_agent_set_pip_position(uint32_t corner) {
  const HWL_RECT main = window_rect(APP_MAIN, AVSM_VIDEOOUTPUT_PRIMARY);
  HWL_RECT pip = window_rect(APP_PIPPOP, AVSM_VIDEOOUTPUT_PIP);
  place_pip(pip, main, corner);
  AVSM_SetVideoOutputWindow(handle_of(APP_PIPPOP), AVSM_VIDEOOUTPUT_PIP, &pip);
  return 0;
}

int32_t streaming_agent_set_dual_window(uint32_t corner, uint32_t size) {
  const HWL_RECT main = window_rect(APP_MAIN, AVSM_VIDEOOUTPUT_PRIMARY);
  HWL_RECT pip = window_rect(APP_PIPPOP, AVSM_VIDEOOUTPUT_PIP);
  pip.height = divided(main.height, size);
  pip.width = divided(main.width, size);
  // Placement comes after sizing because place_pip reads the new height and width. Swapping the
  // two steps would place the inset by its old size.
  place_pip(pip, main, corner);
  AVSM_SetVideoOutputWindow(handle_of(APP_PIPPOP), AVSM_VIDEOOUTPUT_PIP, &pip);
  streaming_agent_configure_output(APP_PIPPOP);
  return 0;
}

// Puts two equal 16:9 windows side by side, centred vertically in the full rectangle. For 1920 by
// 1080 at 0,0 each is 960 wide and 960 * 9 / 16 = 540 high, with top at (1080 - 540) / 2 = 270;
// the second starts at left 960.
int32_t streaming_agent_layout_pop() {
  const HWL_RECT full = primaryWinRect;
  const uint16_t half = static_cast<uint16_t>(full.width / 2);
  const uint16_t height = static_cast<uint16_t>((half * 9) >> 4);
  const uint16_t top = static_cast<uint16_t>(full.top + (full.height - height) / 2);
  // The initialisers follow the member order top, left, height, width, not the more common left,
  // top, width, height.
  const HWL_RECT main{top, full.left, height, half};
  const HWL_RECT pip{top, static_cast<uint16_t>(full.left + half), height, half};
  AVSM_SetVideoOutputWindow(handle_of(APP_MAIN), AVSM_VIDEOOUTPUT_PRIMARY, &main);
  AVSM_SetVideoOutputWindow(handle_of(APP_PIPPOP), AVSM_VIDEOOUTPUT_PIP, &pip);
  // Set before the two configure calls, since streaming_agent_configure_output applies the
  // dual-window view modes only while this flag is on.
  g_avsmCurrentState.pipActive = 1;
  streaming_agent_configure_output(APP_MAIN);
  streaming_agent_configure_output(APP_PIPPOP);
  return 0;
}

// Unlike the pop layout, both halves keep the full height, so a 1920 by 1080 area becomes two
// windows of 960 by 1080. pipActive is left as it was.
int32_t streaming_agent_layout_split() {
  const HWL_RECT full = primaryWinRect;
  const uint16_t half = static_cast<uint16_t>(full.width / 2);
  const HWL_RECT main{full.top, full.left, full.height, half};
  const HWL_RECT pip{full.top, static_cast<uint16_t>(full.left + half), full.height, half};
  AVSM_SetVideoOutputWindow(handle_of(APP_PIPPOP), AVSM_VIDEOOUTPUT_PIP, &pip);
  AVSM_SetVideoOutputWindow(handle_of(APP_MAIN), AVSM_VIDEOOUTPUT_PRIMARY, &main);
  streaming_agent_configure_output(APP_MAIN);
  streaming_agent_configure_output(APP_PIPPOP);
  return 0;
}

// Restores the main window alone; the inset's rectangle and the pipActive flag stay untouched.
int32_t streaming_agent_reset_windows() {
  SA_TRY(AVSM_SetVideoOutputWindow(handle_of(APP_MAIN), AVSM_VIDEOOUTPUT_PRIMARY, &primaryWinRect));
  return streaming_agent_configure_output(APP_MAIN);
}

// With store set, the view mode is saved first and then applied. Without it the change is
// temporary, because the next streaming_agent_configure_output reads the saved mode again.
int32_t streaming_agent_set_scaling(int32_t path, uint32_t view_mode, int32_t store) {
  if (!valid_path(path)) return kBadPath;
  if (store) {
    const int32_t r = BCM_SetPathProperty(bcm_path(path), KOVA_PROP_VIDEO_VIEW_MODE, static_cast<int32_t>(view_mode));
    if (r != 0) {
      qe_report_error(r, g_moduleHandle, kFile, __LINE__,
                      "BCM_SetPathProperty( bcmPath, KOVA_PROP_VIDEO_VIEW_MODE, viewMode )");
      return tmw_map_bcm_result(r);
    }
  }
  const uint32_t dual = g_avsmCurrentState.dualWindowMode;
  // Dual modes 2 and 3 dictate their own view mode, so the request is turned down with 15. This
  // comes after the save: a stored mode is kept and can be used once the dual mode changes.
  if (dual == 2 || dual == 3) return 15;
  uint32_t values[2] = {0, view_mode};
  SA_TRY(AVSM_Configure(handle_of(path), AVSM_VIDEOOUTPUT_CONFIGURE, scaling_code(path), values));
  BCM_ApplyPathProperty(0, KOVA_PROP_VIDEO_VIEW_MODE);
  return 0;
}

// Applies the path's saved view mode to the output again. The layout functions call it after
// moving windows.
int32_t streaming_agent_configure_output(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  const AvsmCurrentState& st = g_avsmCurrentState;
  int32_t view_mode = 0;
  const int32_t r = BCM_GetPathProperty(bcm_path(path), KOVA_PROP_VIDEO_VIEW_MODE, &view_mode);
  if (r != 0) {
    qe_report_error(r, g_moduleHandle, kFile, __LINE__,
                    "BCM_GetPathProperty( bcmPath, KOVA_PROP_VIDEO_VIEW_MODE, &viewMode )");
    return tmw_map_bcm_result(r);
  }
  // The override changes the local copy and is never saved, so the user's mode returns when the
  // inset goes away. Mode 2 forces 0 on both paths, mode 3 forces 1, and mode 1 forces 0 on the
  // inset alone. With a saved mode of 3 and dual mode 1, the main path keeps 3 and the inset gets
  // 0.
  if (st.pipActive) {
    if (st.dualWindowMode == 2) view_mode = 0;
    if (st.dualWindowMode == 3) view_mode = 1;
    if (st.dualWindowMode == 1 && path == APP_PIPPOP) view_mode = 0;
  }
  uint32_t values[2] = {0, static_cast<uint32_t>(view_mode)};
  const uint32_t handle = handle_of(path);
  SA_TRY(AVSM_Configure(handle, AVSM_VIDEOOUTPUT_CONFIGURE, scaling_code(path), values));
  BCM_ApplyPathProperty(0, KOVA_PROP_VIDEO_VIEW_MODE);
  // The recorder output is scaled separately and gets zeros whatever view mode the screen uses.
  if (destinations(path) & BCM_DEST_VCR_VIDEO) {
    uint32_t vcr[2] = {0, 0};
    SA_TRY(AVSM_Configure(handle, AVSM_VIDEOOUTPUT_CONFIGURE, AVSM_VIDEOOUTPUT_VCR_SCALING, vcr));
  }
  if (path == APP_PIPPOP) pmcm_agent_set_pip(1, 1);
  return 0;
}

int32_t streaming_agent_get_scaling(int32_t path, uint32_t* mode) {
  if (!valid_path(path)) return kBadPath;
  AVSM_GetScalingMode(handle_of(path), mode);
  return 0;
}

int32_t streaming_agent_set_scaling_param(int32_t path, uint32_t* values) {
  if (!valid_path(path)) return kBadPath;
  SA_TRY(
      AVSM_Configure(handle_of(path), AVSM_VIDEOOUTPUT_CONFIGURE, AVSM_VIDEOOUTPUT_PRIMARY_SET_SCALING_PARAM, values));
  return 0;
}

int32_t streaming_agent_clear_scaling(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  uint32_t zeros[4] = {0, 0, 0, 0};
  SA_TRY(AVSM_Configure(handle_of(path), AVSM_VIDEOOUTPUT_CONFIGURE, AVSM_VIDEOOUTPUT_CLEAR_SCALING, zeros));
  return 0;
}

int32_t streaming_agent_set_mfd(int32_t enable) {
  // The switch travels in the lowest bit of the command code, hence the null value block. Any
  // nonzero enable is reduced to 1 so that it cannot disturb the other bits.
  SA_TRY(AVSM_Configure(handle_of(APP_MAIN), AVSM_VIDEOOUTPUT_CONFIGURE,
                        AVSM_VIDEOOUTPUT_PRIMARY_MFD | (enable ? 1u : 0u), nullptr));
  return 0;
}

// Exchanges the main and inset pictures by swapping the scalers, then the tables that tie paths to
// handles and slots, and then moves the sound. The audio outputs of each path go through the mute
// call before anything is exchanged.
int32_t streaming_agent_swap_windows() {
  AvsmCurrentState& st = g_avsmCurrentState;
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    streaming_agent_mute_audio(path, STREAMING_OUTPUT_PRIMARY | STREAMING_OUTPUT_SECONDARY, 0, 1);
  }
  SA_TRY(AVSM_SwapVideoScalers(handle_of(APP_MAIN), handle_of(APP_PIPPOP)));
  auto swap = [](auto& pair) {
    const auto first = pair[0];
    pair[0] = pair[1];
    pair[1] = first;
  };
  // These tables have to change together and after the scaler swap, which still needs the old
  // handles. From here on handle_of gives each path the other's former handle, and the audio and
  // memory calls below rely on that.
  swap(slotOfPath);
  swap(st.curhandles);
  swap(st.vcbus);
  swap(st.windowWords);
  const uint32_t window = g_slots[0].window;
  g_slots[0].window = g_slots[1].window;
  g_slots[1].window = window;

  // The old focus handle is released before it is overwritten, as it is the sole record here of
  // which sink was connected. Zero means there is nothing to disconnect.
  if (st.audioFocusHandle) {
    SA_TRY(AVSM_AudioSink(st.audioFocusHandle, AVSM_AUDIOSINK_DISCONNECT_LINEOUT, 0, 0));
    SA_TRY(AVSM_AudioSink(st.audioFocusHandle, AVSM_AUDIOSINK_DISCONNECT_TV, 0, kTvRate));
  }
  // Looked up after the swap, so the sound follows the path in focus to its new handle.
  st.audioFocusHandle = handle_of(focus_settings_path());
  SA_TRY(AVSM_AudioSink(st.audioFocusHandle, AVSM_AUDIOSINK_CONNECT_TV, 1, kTvRate));
  SA_TRY(AVSM_AudioSink(st.audioFocusHandle, AVSM_AUDIOSINK_CONNECT_LINEOUT, 0, 0));
  AVSM_ClearVCMemory(handle_of(APP_MAIN));
  AVSM_ClearVCMemory(handle_of(APP_PIPPOP));
  BCM_ApplyPathProperties(0);
  BCM_ApplyPathProperties(1);
  return 0;
}

// Returns 1 when the main signal passes for use with an inset. Component, HDMI and VGA at 1920 by
// 1080 or above are refused outright; other signals pass if the resolution is standard or the rate
// is within the limit. HDMI at 1080 lines gives 0, while the same size from another source type
// goes on to the second test.
int32_t streaming_agent_check_pip_signal() {
  AvsmVideoSignalInfo signal{};
  AVSM_GetVideoSignalInfo(handle_of(APP_MAIN), &signal);
  const int32_t type = source_type(APP_MAIN);
  if (signal.width >= 1920 && signal.height >= 1080 &&
      (type == kTypeComponent || type == kTypeHdmi || type == kTypeVga)) {
    return 0;
  }
  // The conditional covers the whole "or" expression, so either test alone gives 1.
  return AVSM_IsStandardResolution(&signal) == 1 || signal.rate <= 66708480u ? 1 : 0;
}

int32_t streaming_agent_set_freeze(int32_t freeze) {
  SA_TRY(AVSM_SetVideoFreeze(handle_of(APP_MAIN), freeze));
  return 0;
}

int32_t streaming_agent_get_freeze(int32_t* freeze) {
  SA_TRY(AVSM_GetVideoFreeze(handle_of(APP_MAIN), freeze));
  return 0;
}

int32_t streaming_agent_set_dynamic_contrast(int32_t on) {
  SA_TRY(AVSM_SetDNC3(handle_of(APP_MAIN), AVSM_DNC3_DC, on ? AVSM_DNC3_ON : AVSM_DNC3_OFF, nullptr));
  return 0;
}

int32_t streaming_agent_set_flesh_tone(int32_t on) {
  const uint32_t feature = AVSM_DNC3_FLESH_TONE;
  // Flesh tone and blue stretch share the same control; the feature word passed by address tells
  // them apart. Dynamic contrast has a control of its own and passes null.
  SA_TRY(AVSM_SetDNC3(handle_of(APP_MAIN), AVSM_DNC3_CM, on ? AVSM_DNC3_ON : AVSM_DNC3_OFF, &feature));
  return 0;
}

int32_t streaming_agent_set_blue_stretch(int32_t on) {
  const uint32_t feature = AVSM_DNC3_BLUE_STRETCH;
  SA_TRY(AVSM_SetDNC3(handle_of(APP_MAIN), AVSM_DNC3_CM, on ? AVSM_DNC3_ON : AVSM_DNC3_OFF, &feature));
  return 0;
}

// ---- Computer and component inputs --------------------------------------------------------------

namespace {

// True means a value was read. Callers below treat a failed read as a setting that has yet to be
// stored.
bool property(int32_t path, uint32_t id, int32_t* value) { return BCM_GetPathProperty(bcm_path(path), id, value) == 0; }

void store_property(int32_t path, uint32_t id, int32_t value) { BCM_SetPathProperty(bcm_path(path), id, value); }

// Reads the stored clock and phase and writes them back, so the board applies them.
void restore_clock_and_phase(int32_t path) {
  int32_t value = 0;
  // A value that cannot be read is skipped, so the zero in the local is not written over the
  // setting.
  if (property(path, KOVA_PROP_VIDEO_CLOCK, &value)) store_property(path, KOVA_PROP_VIDEO_CLOCK, value);
  if (property(path, KOVA_PROP_VIDEO_PHASE, &value)) store_property(path, KOVA_PROP_VIDEO_PHASE, value);
}

// Measures clock, phase and position afresh and stores the results for the path. Component inputs
// differ from computer inputs just in the sync call used.
void adjust(int32_t path, bool component) {
  const uint32_t handle = handle_of(path);
  AvsmVideoSignalInfo signal{};
  AVSM_GetVideoSignalInfo(handle, &signal);
  // This copy must be taken before the automatic steps, which receive the signal structure by
  // pointer. It is the reference for the position offsets at the end.
  const AvsmVideoSignalInfo before = signal;
  int32_t clock = 0;
  AVSM_AutoClock(handle, &clock, &signal);
  store_property(path, KOVA_PROP_VIDEO_CLOCK, clock);
  int32_t phase = 0;
  AVSM_AutoPhase(handle, &phase);
  store_property(path, KOVA_PROP_VIDEO_PHASE, phase);
  if (component) {
    AVSM_YUVAutoSync(handle, &signal);
  } else {
    AVSM_AutoSync(handle, &signal);
  }
  const AvsmCaptureRect& was = before.capture[AVSM_CAPTURE_POSITION];
  const AvsmCaptureRect& now = signal.capture[AVSM_CAPTURE_POSITION];
  // Positions are stored as differences, and the two axes have opposite signs. A top going from 20
  // to 23 stores 3, and a left going from 100 to 96 stores 4. The casts to signed keep a negative
  // difference negative.
  store_property(path, KOVA_PROP_VIDEO_VERTICAL_POSITION,
                 static_cast<int32_t>(now.top) - static_cast<int32_t>(was.top));
  store_property(path, KOVA_PROP_VIDEO_HORIZONTAL_POSITION,
                 static_cast<int32_t>(was.left) - static_cast<int32_t>(now.left));
}

}  // namespace

void streaming_agent_auto_sync_vga(int32_t path) {
  if (valid_path(path)) adjust(path, false);
}

// Does the full measurement when no horizontal position can be read or the debug switch forces it;
// otherwise it reuses the stored values. The horizontal position serves as the marker because
// adjust writes it last.
void streaming_agent_YUV_auto_sync(int32_t path) {
  if (!valid_path(path)) return;
  int32_t horizontal = 0;
  if (!property(path, KOVA_PROP_VIDEO_HORIZONTAL_POSITION, &horizontal) || avsm_dbg_ppauto_forced()) {
    tmw_console("####streaming_agent_YUV_auto_sync");
    adjust(path, true);
    return;
  }
  restore_clock_and_phase(path);
  AVSM_ClearVCMemory(handle_of(path));
  streaming_agent_apply_vga_offset(path);
}

void streaming_agent_restore_vga_adjust(int32_t path) {
  if (!valid_path(path)) return;
  int32_t horizontal = 0;
  // No readable position is taken to mean the input was never adjusted, so it is measured now
  // instead of restored.
  if (!property(path, KOVA_PROP_VIDEO_HORIZONTAL_POSITION, &horizontal)) {
    streaming_agent_auto_sync_vga(path);
    return;
  }
  restore_clock_and_phase(path);
  streaming_agent_apply_vga_offset(path);
  AVSM_ClearVCMemory(handle_of(APP_MAIN));
}

int32_t streaming_agent_apply_vga_offset(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  return AVSM_ApplyVgaAutoSyncOffset(handle_of(path));
}

// Runs the phase search without storing what it finds, unlike adjust, which saves the phase as a
// path property.
int32_t streaming_agent_auto_phase(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  int32_t phase = 0;
  return AVSM_AutoPhase(handle_of(path), &phase);
}

int32_t streaming_agent_get_signal_flag(int32_t path, int32_t* flag) {
  if (!valid_path(path)) return kBadPath;
  if (!flag) return 14;
  *flag = 0;
  // Sources that are not analog succeed with the flag at 0 and the signal is not read.
  if (!is_analog_source(path)) return 0;
  AvsmVideoSignalInfo signal{};
  const int32_t r = AVSM_GetVideoSignalInfo(handle_of(path), &signal);
  // The flag is raised only for a successful read with mode 1. A failed read also leaves it 0, so
  // the caller has to look at the result to tell the two apart.
  if (r == 0 && signal.mode == 1) *flag = 1;
  return r;
}
