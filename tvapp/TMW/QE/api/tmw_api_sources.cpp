// The middleware API's sources and windows (see tmw_api_sources.h), the
// source switch that serves them, the scans, the reset, the factory and the
// console, and the zap timing trace.
#include "tvapp/TMW/QE/api/tmw_api_sources.h"

#include <cstdio>

#include "platform/board/board.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_media.h"
#include "tvapp/TMW/QE/agents/agent_pmcm.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_guards.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"

using tmwapi::bcm_failed;
using tmwapi::failed;

namespace {

// Settings items of this family.
constexpr uint32_t kItemSubwoofer = 2;
constexpr uint32_t kItemPipPosition = 12;
constexpr uint32_t kItemPipSize = 13;
constexpr uint32_t kItemPipSource = 61;

// Input-path codes of the source agent.
constexpr int32_t kInputExternal = 2;
constexpr int32_t kInputTuner = 5;
constexpr int32_t kInputMedia = 242;

// Destination words of a board path.
constexpr uint32_t kDestNone = 0;
constexpr uint32_t kDestPip = BCM_DEST_PIP_VIDEO;
constexpr uint32_t kDestMain = BCM_DEST_MAIN_VIDEO | BCM_DEST_AUDIO_I2S_0;

// Signal-monitor requests.
constexpr uint32_t kMonitorStart = 2;
constexpr uint32_t kMonitorPause = 0x20;
constexpr uint32_t kMonitorResume = 0x40;

// The acquisition flags word an external input starts with.
constexpr uint32_t kExternalAcqFlags = 0x360036;

// The source id the range test of TMW_SetSource always lets through.
constexpr int32_t kAlwaysAcceptedSource = 14;

int32_t board_path(int32_t path) { return source_agent_get_path(tmw_window_index(path)); }

bool is_media(int32_t source) {
  return source != -1 && (source == profile_agent_get_media_source() || source == profile_agent_get_aux_source());
}

bool path_shows_media(int32_t path) { return source_agent_get_path_source_info(path) == TMW_SOURCE_TYPE_MEDIA; }

struct SourceEvent {
  uint32_t window;
  int32_t source;
  uint32_t reason;
};
static_assert(sizeof(SourceEvent) == 12);

struct ChannelEvent {
  uint32_t window;
  int32_t major;
  int32_t minor;
  uint32_t reason;
};
static_assert(sizeof(ChannelEvent) == 16);

// Leaves a media source: the picture blanked, the photo and the imaging
// buffers released, the music stopped, the main destinations back.
void leave_media(int32_t path) {
  streaming_agent_mute_picture(path, path == APP_MAIN ? OUTPUT_PRIMARY : OUTPUT_SECONDARY, 1);
  ddm_agent_stop_render_photo();
  ddm_agent_reset_imaging();
  media_agent_mp3_stop();
  media_agent_mp3_is_playing();
  source_agent_set_destination(board_path(path), kDestMain);
}

void switch_to_media(int32_t path, int32_t source) {
  const int32_t bp = board_path(path);
  source_agent_set_input_record(path, -1, nullptr);
  source_agent_set_input_path(path, kInputMedia);
  source_agent_configure_path(path);
  source_agent_set_destination(bp, kDestNone);
  InputConfig config{};
  BCM_GetInputConfig(profile_agent_map_source(source), 0, &config);
  source_agent_set_input_record(path, source, &config);
  source_agent_set_destination(bp, kDestNone);
  if (path == APP_MAIN) {
    source_agent_set_destination(bp, kDestMain);
    source_agent_set_input_path(APP_MAIN, kInputExternal);
    BCM_ApplyPathProperties(static_cast<uint32_t>(bp));
  } else {
    source_agent_set_destination(bp, kDestPip);
    BCM_ApplyPathProperties(static_cast<uint32_t>(bp));
  }
  source_agent_configure_path(path);

  int32_t status = -1;
  ddm_agent_get_active_media_status(&status);
  int32_t media_id = 0;
  uint32_t board_status = 0;
  if (status != -1) {
    ddm_agent_get_active_media_id(&media_id);
    BCM_GetMediaStatus(static_cast<uint32_t>(media_id), &board_status);
  }
  BCM_MutePicture(0, 0, 0);
  const uint32_t window = static_cast<uint32_t>(tmw_window_index(path));
  if (status != -1 && (board_status != 2 || media_id == 0)) {
    const SourceEvent e{window, source, 5};
    tmw_post_event(window, TMW_EVENT_SOURCE_NOT_ACQUIRED, sizeof e, &e);
    return;
  }
  if (source == profile_agent_get_media_source()) {
    ddm_agent_set_render_path(path);
  } else {
    media_agent_mp3_stop_all();
  }
  if (path != APP_PIPPOP) {
    const int32_t e[2] = {static_cast<int32_t>(window), source};
    tmw_post_event(window, TMW_EVENT_SOURCE_ACQUIRED, sizeof e, e);
  }
}

void switch_to_external(int32_t path, int32_t source) {
  source_agent_set_input_path(path, kInputExternal);
  source_agent_configure_path(path);
  channel_agent_set_path_flags(path, 1, 1, 0);
  channel_agent_set_path_state(path, 3, kExternalAcqFlags);
  if (source == 4 || source == 5 || source == 6) {
    tmw_console("Adding Delay for SourceId = %d \n", static_cast<int>(source));
    VyrCore_Sleep(800);
  }
  streaming_agent_set_channel(path, -2, -2, nullptr);
  cc_agent_start(path);
  channel_agent_signal_monitor(path, kMonitorStart);
}

int32_t switch_to_tuner(int32_t path) {
  source_agent_set_input_path(path, kInputTuner);
  source_agent_configure_path(path);
  channel_agent_start(path);
  CmChannelKey channel{-2, -2};
  channel_agent_get_current_channel(path, &channel);
  int32_t mask = 0;
  channel_agent_get_favorite_mask(path, 0, channel.major, channel.minor, &mask);
  int32_t result = 0;
  if (mask != 1) {
    CmChannelKey found{};
    result = channel_agent_get_next_channel(path, 0, -1, -1, &found, 4, 0, 0);
  }
  channel_agent_set_path_flags(path, 1, 1, 0);
  if (result != 0) {
    channel_agent_set_path_state(path, 0, 0);
    const uint32_t window = static_cast<uint32_t>(tmw_window_index(path));
    const ChannelEvent e{window, channel.major, channel.minor, 2};
    tmw_post_event(window, TMW_EVENT_CHANNEL_NOT_ACQUIRED, sizeof e, &e);
  } else {
    channel_agent_set_path_state(path, 3, 0);
    channel_agent_get_current_channel(path, &channel);
    channel_agent_tune(path, channel.major, channel.minor, 0, 0);
  }
  tmw_set_time_source(1);
  return result;
}

// The source the second window is to show: the one it showed last when
// still allowed there, else the lowest allowed board source; -1 when the
// board's count cannot be read or no source is allowed.
int32_t choose_pip_source() {
  const int32_t bp = source_agent_get_path(APP_PIPPOP);
  const int32_t stored = tmwapi::item(kItemPipSource);
  uint32_t allowed = 0;
  BCM_IsSourceAllowed(bp, stored, &allowed);
  if (allowed) return stored;
  uint32_t count = 0;
  if (BCM_GetNumSources(&count) != 0) return -1;
  for (uint32_t s = 0; s < count; ++s) {
    allowed = 0;
    BCM_IsSourceAllowed(bp, static_cast<int32_t>(s), &allowed);
    if (allowed) return static_cast<int32_t>(s);
  }
  return -1;
}

// The frame's readiness and scan tests of the family's plain entries.
int32_t ready_and_idle() {
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (tmw_scan_running_on_tuner()) return TMW_SCAN_RUNNING;
  return TMW_OK;
}

// Getters with the guards R, N, S.
template <typename T>
int32_t ready_out_idle(const T* out) {
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (!out) return TMW_INVALID_ARGUMENT;
  if (tmw_scan_running_on_tuner()) return TMW_SCAN_RUNNING;
  return TMW_OK;
}

// TMW_GetDualWindow's answer, `tuner_shown` telling whether either path
// shows the tuner: 0 while not ready or while a scan runs on the tuner.
uint32_t dual_window(bool tuner_shown) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return 0;
  if (tuner_shown && tmw_scan_running()) return 0;
  uint32_t dual = 0;
  streaming_agent_get_dual_window(&dual);
  return dual;
}

int32_t audio_focus_board_path() { return source_agent_get_path(streaming_agent_get_audio_focus()); }

// A property of the main path's board path, its failure reported and mapped.
int32_t main_path_property(uint32_t id, int32_t* value, int32_t line, const char* call_text) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = ready_out_idle(value)) return r;
  const int32_t r = BCM_GetPathProperty(static_cast<uint32_t>(source_agent_get_path(APP_MAIN)), id, value);
  return r != 0 ? bcm_failed(r, line, call_text) : TMW_OK;
}

// A picture switch that the streaming agent applies; its result is not
// looked at.
int32_t set_picture_switch(int32_t (*apply)(int32_t), uint32_t on) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = ready_and_idle()) return r;
  apply(static_cast<int32_t>(on));
  return TMW_OK;
}

}  // namespace

// ---- Shared helpers of the entry families --------------------------------------------------

namespace tmwapi {

int32_t item(uint32_t id) {
  int32_t value = 0;
  nvs_agent_get_item(tmw_module_handle(), id, &value);
  return value;
}

void set_item(uint32_t id, int32_t value) { nvs_agent_set_item(tmw_module_handle(), id, &value); }

}  // namespace tmwapi

namespace {

struct TraceState {
  int64_t reference_us = 0;
  int64_t previous_us = 0;
};
TraceState g_trace;

int64_t time_of_day_us() {
  hk_timeval tv{};
  board::gettimeofday(&tv);
  return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

}  // namespace

void tmw_timing_trace(const char* name, int32_t line, bool restart) {
  if (restart) g_trace.reference_us = time_of_day_us();
  const int64_t now = time_of_day_us();
  const int64_t in_hour_ms = now / 1000 % 3600000;
  // The first line of the run has no previous one: it counts from itself.
  const int64_t since_previous = g_trace.previous_us != 0 ? now - g_trace.previous_us : 0;
  const int64_t since_reference = now - g_trace.reference_us;
  tmw_console(">>>>%40s:%d, \t[%d:%02d.%03d s][%d.%03d ms][%d.%03d ms]\n", name, static_cast<int>(line),
              static_cast<int>(in_hour_ms / 60000), static_cast<int>(in_hour_ms / 1000 % 60),
              static_cast<int>(in_hour_ms % 1000), static_cast<int>(since_previous / 1000),
              static_cast<int>(since_previous % 1000), static_cast<int>(since_reference / 1000),
              static_cast<int>(since_reference % 1000));
  g_trace.previous_us = time_of_day_us();
}

// ---- The source switch ------------------------------------------------------------------------

namespace {

// Whether either path shows the tuner, by the paths' records.
bool tuner_shown(const PathSource* shown) {
  return shown[APP_MAIN].type == TMW_SOURCE_TUNER || shown[APP_PIPPOP].type == TMW_SOURCE_TUNER;
}

// The switch of the path to the source; `shown` holds both paths' records
// as the caller read them, and the steps take the path's source from there
// rather than asking the source agent again.
int32_t switch_source(int32_t path, int32_t source, const PathSource* shown) {
  const int32_t other = 1 - path;
  const uint32_t dual = dual_window(tuner_shown(shown));
  if (dual != 0) {
    channel_agent_signal_monitor(other, kMonitorPause);
    const int32_t type = source_agent_get_source_info(source);
    if (type == 4 || type == 6) {
      uint32_t flags = 0;
      channel_agent_get_path_state(other, &flags);
      if (source_agent_get_path_source_info(other) == 3 && (flags & 1) == 0) {
        int32_t other_source = -1, hybrid = 0;
        source_agent_get_current_source(other, &other_source, &hybrid);
        VyrCore_Sleep(200);
        BCM_SetFeCVBS(board_path(other), static_cast<uint32_t>(other_source));
      }
    }
  }
  const auto resume_other = [&] {
    if (dual != 0) channel_agent_signal_monitor(other, kMonitorResume);
  };

  qe_new_transaction_id(path);
  const int32_t current = shown[path].source;
  if (is_media(current)) leave_media(path);
  if (shown[path].tuner) {
    if (const int32_t r = tmw_stop_known_path(path, shown[path].type == TMW_SOURCE_TUNER)) {
      resume_other();
      return r;
    }
  }
  if (source == -1) {
    source_agent_set_input_record(path, -1, nullptr);
    source_agent_set_input_path(path, kInputExternal);
    source_agent_configure_path(path);
    source_agent_set_destination(board_path(path), kDestNone);
    qe_set_transaction_state(path, 0);
    resume_other();
    return TMW_OK;
  }
  qe_set_transaction_state(path, 1);

  int32_t result = TMW_OK;
  const bool media = is_media(source);
  if (media) {
    switch_to_media(path, source);
  } else {
    InputConfig config{};
    BCM_GetInputConfig(source, 0, &config);
    source_agent_set_input_record(path, source, &config);
    if (config.InputKind == BCM_INPUT_KIND_TUNER_1 || config.InputKind == BCM_INPUT_KIND_TUNER) {
      result = switch_to_tuner(path);
    } else {
      switch_to_external(path, source);
    }
  }
  resume_other();
  if (media) BCM_ApplyPathProperty(0, KOVA_PROP_VIDEO_VIEW_MODE);
  return result;
}

}  // namespace

int32_t tmw_switch_source(int32_t path, int32_t source) {
  PathSource shown[APP_PATHS]{};
  source_agent_get_path_sources(shown);
  return switch_source(path, source, shown);
}

// ---- Sources ------------------------------------------------------------------------------------

int32_t TMW_SetSource(int32_t window, int32_t source) {
  tmw_timing_trace("TMW_SetSource", 4917, true);
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = tmwapi::check_window(window, __LINE__, "window( PresWindow )")) return r;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // The paths' sources are read once, for the scan test, the entry's own
  // tests and the switch.
  PathSource shown[APP_PATHS]{};
  if (const int32_t r = source_agent_get_path_sources(shown)) {
    return failed(r, __LINE__, "source_agent_get_current_source( path , &currentSource , & lastHybridMode )");
  }
  if (tuner_shown(shown) && tmw_scan_running()) return TMW_SCAN_RUNNING;
  const int32_t path = tmw_window_to_path(window);
  if (path == APP_PIPPOP && !streaming_agent_is_pip_active()) return TMW_SECOND_WINDOW_NOT_SHOWN;
  uint32_t count = 0;
  BCM_GetNumSources(&count);
  if (source != kAlwaysAcceptedSource && source > static_cast<int32_t>(count)) return TMW_INVALID_ARGUMENT;
  if (shown[path].source == source) return TMW_OK;
  uint32_t allowed = 0;
  // The board's source first, then the path's board path (each compiler
  // evaluates arguments in its own order).
  const int32_t board_source = profile_agent_map_source(source);
  BCM_IsSourceAllowed(shown[path].boardPath, board_source, &allowed);
  if (!allowed) return TMW_SOURCE_NOT_ALLOWED;
  switch_source(path, source, shown);
  return TMW_OK;
}

int32_t TMW_GetCurrentSource(int32_t window, int32_t* source) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = tmwapi::check_window(window, __LINE__, "window( PresWindow )")) return r;
  const int32_t path = tmw_window_to_path(window);
  if (path == APP_PIPPOP && !streaming_agent_is_pip_active()) return TMW_SECOND_WINDOW_NOT_SHOWN;
  if (!source) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  int32_t hybrid = 0;
  if (const int32_t r = source_agent_get_current_source(path, source, &hybrid)) {
    return failed(r, __LINE__, "source_agent_get_current_source( path , pSourceId , & lastHybridMode )");
  }
  return TMW_OK;
}

int32_t TMW_GetNumSources(uint32_t* count) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (!count) return TMW_INVALID_ARGUMENT;
  *count = static_cast<uint32_t>(profile_agent_get_num_sources());
  return TMW_OK;
}

int32_t TMW_GetSourceType(uint32_t source, uint32_t* type) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (!type || source >= static_cast<uint32_t>(profile_agent_get_num_sources())) return TMW_INVALID_ARGUMENT;
  *type = static_cast<uint32_t>(source_agent_get_source_info(static_cast<int32_t>(source)));
  return TMW_OK;
}

// ---- Dual window --------------------------------------------------------------------------------

int32_t TMW_GetDualWindow(uint32_t* mode) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = ready_out_idle(mode)) return r;
  streaming_agent_get_dual_window(mode);
  return TMW_OK;
}

int32_t TMW_SetDualWindow(uint32_t mode) {
  AceMutexGuard lock(tmw_api_mutex());
  uint32_t old_mode = 0;
  streaming_agent_get_dual_window(&old_mode);
  if (const int32_t r = ready_and_idle()) return r;
  if (path_shows_media(APP_MAIN)) return TMW_NOT_AVAILABLE;
  int32_t main_source = -1, hybrid = 0;
  if (const int32_t r = source_agent_get_current_source(APP_MAIN, &main_source, &hybrid)) {
    return failed(r, __LINE__, "source_agent_get_current_source( APP_MAIN, &currentMainSource , & lastHybridMode )");
  }
  const int32_t pip_possible = streaming_agent_check_pip_signal();
  if (!pip_possible && old_mode == 0) return TMW_NOT_AVAILABLE;
  const int32_t open = streaming_agent_get_dual_state();
  int32_t pip_current = -1;
  if (const int32_t r = source_agent_get_current_source(APP_PIPPOP, &pip_current, &hybrid)) {
    return failed(r, __LINE__, "source_agent_get_current_source( APP_PIPPOP , &currentSource , & lastHybridMode )");
  }
  if (mode == 0 && !open) return TMW_OK;
  pmcm_agent_set_pip(1, 0);
  const bool was_side_by_side = old_mode == 2 || old_mode == 3;
  if (mode != 0) {
    const int32_t pip_source = choose_pip_source();
    if (pip_source < 0) return TMW_ERROR;
    streaming_agent_set_dual_window_option(mode);
    if (was_side_by_side) streaming_agent_reset_windows();
    if (mode == 1) {
      const int32_t position = tmwapi::item(kItemPipPosition);
      streaming_agent_set_dual_window(static_cast<uint32_t>(position),
                                      static_cast<uint32_t>(tmwapi::item(kItemPipSize)));
      pmcm_agent_set_pip_position(1, static_cast<uint32_t>(position));
    } else if (mode == 2) {
      streaming_agent_set_pop_layout();
    } else if (mode == 3) {
      streaming_agent_set_split_layout();
    }
    const int32_t bp = source_agent_get_path(APP_PIPPOP);
    uint32_t destinations = 0;
    source_agent_get_audio_destination(bp, &destinations);
    source_agent_set_destination(bp, destinations | kDestPip);
    if (old_mode == 0) tmw_switch_source(APP_PIPPOP, pip_source);
    pmcm_agent_set_pip(1, mode == 1 || mode == 2 ? 1 : 0);
    return TMW_OK;
  }
  streaming_agent_set_dual_window_option(0);
  BCM_StopAnalogDecoder(tmwapi::item(kItemPipSource));
  tmw_switch_source(APP_PIPPOP, -1);
  if (was_side_by_side) streaming_agent_reset_windows();
  if (!pip_possible) {
    tmw_switch_source(APP_MAIN, 1);
    tmw_switch_source(APP_MAIN, main_source);
  }
  return TMW_OK;
}

int32_t TMW_SetPip(uint32_t on) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = ready_and_idle()) return r;
  if (!streaming_agent_check_pip_signal()) return TMW_NOT_AVAILABLE;
  int32_t pip_current = -1, hybrid = 0;
  if (const int32_t r = source_agent_get_current_source(APP_PIPPOP, &pip_current, &hybrid)) {
    return failed(r, __LINE__, "source_agent_get_current_source( APP_PIPPOP , &currentSource , & lastHybridMode )");
  }
  if (on != 1) {
    if (!streaming_agent_is_pip_active()) return TMW_OK;
    pmcm_agent_set_pip(1, static_cast<int32_t>(on));
  } else {
    if (streaming_agent_is_pip_active()) return TMW_OK;
    if (path_shows_media(APP_MAIN)) return TMW_NOT_AVAILABLE;
  }
  int32_t source = -1;
  if (on != 0) {
    source = choose_pip_source();
    if (source < 0) return TMW_ERROR;
    source_agent_set_destination(source_agent_get_path(APP_PIPPOP), kDestPip);
  }
  tmw_switch_source(APP_PIPPOP, source);
  if (on == 1) pmcm_agent_set_pip(1, 1);
  return TMW_OK;
}

// ---- Sound and picture extras --------------------------------------------------------------

int32_t TMW_SetSubwoofer(uint32_t on) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = ready_and_idle()) return r;
  streaming_agent_set_subwoofer(static_cast<int32_t>(on));
  tmwapi::set_item(kItemSubwoofer, static_cast<int32_t>(on));
  return TMW_OK;
}

int32_t TMW_GetSubwoofer(uint32_t* on) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = ready_out_idle(on)) return r;
  *on = static_cast<uint32_t>(tmwapi::item(kItemSubwoofer));
  return TMW_OK;
}

int32_t TMW_SetEqualizerPreset(uint32_t preset) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = ready_and_idle()) return r;
  if (const int32_t r = streaming_agent_set_equalizer_preset(preset)) {
    return failed(r, __LINE__, "streaming_agent_set_equalizer_preset(EqualizerPreset)");
  }
  const uint32_t bp = static_cast<uint32_t>(audio_focus_board_path());
  const int32_t main_type = source_agent_get_path_source_info(APP_MAIN);
  const bool media = main_type == TMW_SOURCE_TYPE_MEDIA || main_type == TMW_SOURCE_TYPE_AUX_MEDIA;
  if (streaming_agent_get_sound_preset() != 0) {
    if (media) {
      if (const int32_t r = BCM_SetPathProperty(bp, KOVA_PROP_AUDIO_EQUALIZER_PRESET, static_cast<int32_t>(preset))) {
        return tmw_map_bcm_result(static_cast<uint32_t>(r));
      }
    }
    return TMW_OK;
  }
  int32_t bass = 0, treble = 0;
  if (const int32_t r = BCM_GetPathProperty(bp, KOVA_PROP_AUDIO_BASS, &bass)) {
    return tmw_map_bcm_result(static_cast<uint32_t>(r));
  }
  if (const int32_t r = BCM_GetPathProperty(bp, KOVA_PROP_AUDIO_TREBLE, &treble)) {
    return tmw_map_bcm_result(static_cast<uint32_t>(r));
  }
  if (!media) {
    if (const int32_t r = streaming_agent_set_bass(bass)) return tmw_map_result(static_cast<uint32_t>(r));
    if (const int32_t r = streaming_agent_set_treble(treble)) return tmw_map_result(static_cast<uint32_t>(r));
  } else {
    if (const int32_t r = BCM_SetPathProperty(bp, KOVA_PROP_AUDIO_BASS, bass)) {
      return tmw_map_bcm_result(static_cast<uint32_t>(r));
    }
    if (const int32_t r = BCM_SetPathProperty(bp, KOVA_PROP_AUDIO_TREBLE, treble)) {
      return tmw_map_bcm_result(static_cast<uint32_t>(r));
    }
  }
  return TMW_OK;
}

int32_t TMW_GetEqualizerPreset(int32_t* preset) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = ready_out_idle(preset)) return r;
  BCM_GetPathProperty(static_cast<uint32_t>(audio_focus_board_path()), KOVA_PROP_AUDIO_EQUALIZER_PRESET, preset);
  return TMW_OK;
}

int32_t TMW_SetAdvancedAudio(uint32_t mode) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = ready_and_idle()) return r;
  VyrCore_Sleep(200);
  const int32_t r = streaming_agent_set_advanced_audio(mode);
  if (r == 7) return TMW_INVALID_ARGUMENT;
  if (r == 114) return TMW_NOT_AVAILABLE;
  return TMW_OK;
}

int32_t TMW_GetAdvancedAudio(uint32_t* mode) {
  AceMutexGuard lock(tmw_api_mutex());
  if (const int32_t r = ready_out_idle(mode)) return r;
  const uint32_t bp = static_cast<uint32_t>(audio_focus_board_path());
  int32_t trusurround = 0, bbe = 0;
  if (const int32_t r = BCM_GetPathProperty(bp, KOVA_PROP_AUDIO_TRUSURROUND, &trusurround)) {
    return bcm_failed(r, __LINE__, "BCM_GetPathProperty(path, KOVA_PROP_AUDIO_TRUSURROUND, &TruSurround)");
  }
  if (const int32_t r = BCM_GetPathProperty(bp, KOVA_PROP_AUDIO_BBE, &bbe)) {
    return bcm_failed(r, __LINE__, "BCM_GetPathProperty(path, KOVA_PROP_AUDIO_BBE, &Bbe)");
  }
  if (bbe == 0) {
    *mode = trusurround != 0 ? 1 : 0;
  } else {
    *mode = trusurround == 0 ? 2 : 0;
  }
  return TMW_OK;
}

int32_t TMW_SetDynamicContrast(uint32_t on) { return set_picture_switch(streaming_agent_set_dynamic_contrast, on); }

int32_t TMW_GetDynamicContrast(int32_t* value) {
  return main_path_property(
      KOVA_PROP_VIDEO_DYNAMIC_CONTRAST, value, __LINE__,
      "BCM_GetPathProperty(source_agent_get_path(APP_MAIN), KOVA_PROP_VIDEO_DYNAMIC_CONTRAST, DynamicContrast)");
}

int32_t TMW_SetBlueStretch(uint32_t on) { return set_picture_switch(streaming_agent_set_blue_stretch, on); }

int32_t TMW_GetBlueStretch(int32_t* value) {
  return main_path_property(
      KOVA_PROP_VIDEO_FLESH_TONE, value, __LINE__,
      "BCM_GetPathProperty(source_agent_get_path(APP_MAIN), KOVA_PROP_VIDEO_FLESH_TONE, BlueStretch)");
}

int32_t TMW_SetFleshToneCorrection(uint32_t on) { return set_picture_switch(streaming_agent_set_flesh_tone, on); }

int32_t TMW_GetFleshToneCorrection(int32_t* value) {
  return main_path_property(
      KOVA_PROP_VIDEO_FLESH_TONE, value, __LINE__,
      "BCM_GetPathProperty(source_agent_get_path(APP_MAIN), KOVA_PROP_VIDEO_FLESH_TONE, FleshTone)");
}
