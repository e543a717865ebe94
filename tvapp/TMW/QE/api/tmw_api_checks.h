// The scan and source tests that the entries of the middleware API share
// (the caller holds the API mutex).
#pragma once

#include <cstdint>

#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/QE/api/tmw_api.h"

// The channel agent's state of the tuner path: 0 idle, 1 a full scan, 2 a
// single-channel scan.
inline uint32_t tmw_scan_state() {
  uint32_t state = 0;
  channel_agent_get_scan_status(&state);
  return state;
}

// True while the channel agent runs a full or a single-channel scan.
inline bool tmw_scan_running() {
  const uint32_t state = tmw_scan_state();
  return state == 1 || state == 2;
}

// The either-path form: a scan counts only while path 0 or path 1 shows the
// tuner (the scan state is not asked otherwise).
inline bool tmw_scan_running_on_tuner() {
  return (tmw_is_tuner_path(APP_MAIN) || tmw_is_tuner_path(APP_PIPPOP)) && tmw_scan_running();
}

// The scan guard: 6 while a scan runs, else 0.
inline int32_t tmw_check_scan() { return tmw_scan_running() ? TMW_SCAN_RUNNING : TMW_OK; }

// The scan guard in its either-path form: 6 only when path 0 or path 1
// shows the tuner and a scan runs.
inline int32_t tmw_check_scan_either_path() { return tmw_scan_running_on_tuner() ? TMW_SCAN_RUNNING : TMW_OK; }

// 6 when the path shows the tuner and a scan runs.
inline int32_t tmw_check_scan_on_path(int32_t path) { return tmw_is_tuner_path(path) ? tmw_check_scan() : TMW_OK; }

// The source test of the caption entries: the tuner passes after the scan
// guard, composite, S-Video and component inputs pass, anything else is 3.
inline int32_t tmw_check_caption_source(int32_t path) {
  const int32_t type = source_agent_get_source_type(path);
  if (type == TMW_SOURCE_TUNER) return tmw_check_scan();
  if (type >= 2 && type <= 4) return TMW_OK;
  return TMW_NOT_AVAILABLE;
}
