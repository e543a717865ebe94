// The middleware's start, termination, standby and wake-up (see tmw_api.h).
#include <cstdio>

#include "platform/board/board.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_standby.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_epg.h"
#include "tvapp/TMW/QE/api/tmw_api_frame.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"
#include "tvapp/TMW/ace/ace_os.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"

namespace {

constexpr const char* kFile = "tmw_api";

int32_t g_initialized = 0;
uint32_t g_module_handle = 0;
TmwTraceTime g_trace_base = {0, 0};
int32_t g_front_panel_lock_permission = 0;

// The boot-stage line: the chip library's, then the middleware's own with
// the same two numbers.
void boot_stage(int stage, const char* format) {
  const long ms = VyrCore_PrintBootStage(0, stage);
  tmw_console(format, stage, ms);
  std::fflush(stdout);
}

void report(int32_t result, int32_t line, const char* text) {
  tmw_report_error(result, g_module_handle, kFile, line, text);
}

// An engine step of the start failed: reported, the mutex released,
// standard output flushed, and the error callback given the result.
int32_t engine_failed(int32_t result, int32_t line, const char* text) {
  report(result, line, text);
  tmw_api_unlock();
  std::fflush(stdout);
  tmw_call_error_callback(result);
  return result;
}

}  // namespace

void tmw_set_initialized() { g_initialized = 1; }
void tmw_set_module_handle(uint32_t handle) { g_module_handle = handle; }
int32_t tmw_is_initialized() { return g_initialized; }
uint32_t tmw_module_handle() { return g_module_handle; }

TmwTraceTime tmw_trace_base_time() { return g_trace_base; }
void tmw_set_trace_base_time(TmwTraceTime t) { g_trace_base = t; }

TmwTraceTime tmw_trace_time_add(TmwTraceTime t, int32_t seconds, int32_t microseconds) {
  t.seconds += seconds;
  t.microseconds += microseconds;
  while (t.microseconds < 0) {
    t.microseconds += 1000000;
    --t.seconds;
  }
  while (t.microseconds > 999999) {
    t.microseconds -= 1000000;
    ++t.seconds;
  }
  return t;
}

int32_t tmw_get_front_panel_lock_permission() { return g_front_panel_lock_permission; }
void tmw_clear_front_panel_lock_permission() { g_front_panel_lock_permission = 0; }
void tmw_HostSetFrontPanelLockPermission(int32_t permission) { g_front_panel_lock_permission = permission; }

// ---- TMW_Init -------------------------------------------------------------------------------------

int32_t TMW_Init() {
  Ace_Init();
  tmw_api_lock();
  boot_stage(32, "\n START TMW_Init  BOOTSTAGE%02d:%ldms\n");
  if (g_initialized == 1) tmw_call_error_callback(TMW_ERROR_STATE);
  g_module_handle = TMW_MODULE_HANDLE;
  tmw_register_module(0, 0);
  tmw_register_module(1, 0);
  for (uint32_t module = 2; module <= 16; ++module) tmw_register_module(module, 1);
  tmw_event_Init();
  BCM_SubscribeEvent(BCM_EVENT_KEY, tmw_bcm_key_callback, nullptr);
  for (uint32_t id : TMW_BOARD_EVENTS) BCM_SubscribeEvent(id, tmw_bcm_event_callback, nullptr);

  boot_stage(33, "\n Start BCM_Init BOOTSTAGE%02d:%ldms\n");
  int32_t r = BCM_Init();
  if (r != 0) {
    report(r, __LINE__, "BCM_Init()");
    tmw_api_unlock();
    return r;
  }
  boot_stage(36, "\n End BCM_Init BOOTSTAGE%02d:%ldms\n");

  if ((r = nvs_agent_init(g_module_handle)) != 0) return engine_failed(r, __LINE__, "nvs_agent_init( p_handle )");

  // The clock is set from the real-time clock: the traces' base moves with
  // it, so that they measure across the change.
  hk_timeval before{};
  board::gettimeofday(&before);
  tmw_time_init();
  hk_timeval after{};
  board::gettimeofday(&after);
  g_trace_base = tmw_trace_time_add(g_trace_base, static_cast<int32_t>(after.tv_sec - before.tv_sec), 0);

  if ((r = profile_agent_init(g_module_handle)) != 0) {
    return engine_failed(r, __LINE__, "profile_agent_init( p_handle )");
  }
  boot_stage(37, "\n Start  tmw_initialize  BOOTSTAGE%02d:%ldms\n");
  if ((r = tmw_initialize()) != 0) return engine_failed(r, __LINE__, "tmw_initialize()");
  boot_stage(38, "\n End  tmw_initialize  BOOTSTAGE%02d:%ldms\n");

  boot_stage(39, "\n Start BCM_Wakeup  BOOTSTAGE%02d:%ldms\n");
  g_initialized = 1;
  r = BCM_Wakeup();
  if (r != 0) {
    report(r, __LINE__, "BCM_Wakeup()");
    tmw_api_unlock();
    return r;
  }
  boot_stage(40, "\n End BCM_Wakeup  BOOTSTAGE%02d:%ldms\n");
  boot_stage(41, "\n END TMW_Init  BOOTSTAGE%02d:%ldms\n");
  tmw_api_unlock();
  return 0;
}

// ---- TMW_Terminate ----------------------------------------------------------------------------------

int32_t TMW_Terminate() {
  tmw_api_lock();
  if (g_initialized != 1) tmw_call_error_callback(TMW_ERROR_STATE);
  BCM_UnsubscribeEvent(BCM_EVENT_KEY, tmw_bcm_key_callback);
  // Events 2, 14, 18 and 20 stay subscribed.
  for (uint32_t id : {5u, 6u, 7u, 8u, 12u, 13u, 19u, 21u}) BCM_UnsubscribeEvent(id, tmw_bcm_event_callback);
  const int32_t r = tmw_terminate();
  if (r != 0) {
    report(r, __LINE__, "tmw_terminate()");
    tmw_api_unlock();
    std::fflush(stdout);
    tmw_call_error_callback(r);
    tmw_api_lock();
    tmw_terminate_stub(g_module_handle);
    tmw_free_app_resources(g_module_handle, 0, nullptr, 0);
  } else {
    tmw_terminate_stub(g_module_handle);
    tmw_free_app_resources(g_module_handle, 0, kFile, __LINE__);
  }
  BCM_Terminate();
  tmw_api_unlock();
  return r;
}

// ---- Standby and wake-up --------------------------------------------------------------------------

int32_t TMW_Standby() {
  AceMutexGuard lock(tmw_api_mutex());
  if (g_initialized != 1) tmw_call_error_callback(TMW_ERROR_STATE);
  int32_t standby = 0;
  standby_agent_is_standby(&standby);
  if (standby) return TMW_NOT_READY;
  bcm_panel_SetPower(0);
  TMW_SetVideoMute(0, 1);
  BCM_SetDisplayBacklight(0);
  standby_agent_standby();
  const int32_t r = BCM_Standby();
  if (r != 0) {
    report(r, __LINE__, "BCM_Standby()");
    return r;
  }
  return 0;
}

void tmw_enter_standby(uint32_t reason) {
  tmw_set_key_mode(0);
  BCM_SetPowerOffReason(reason == 4 ? 1 : 0);
  tmw_post_event(0, TMW_EVENT_STANDBY, sizeof reason, &reason);
}

void tmw_wakeup(uint32_t reason) {
  if (tmw_is_ready()) return;
  tmw_wakeup_agents();
  BCM_SetDisplayPower(1);
  tmw_post_event(0, TMW_EVENT_WAKEUP, sizeof reason, &reason);
}

int32_t tmw_wakeup_agents() {
  if (g_initialized != 1) tmw_call_error_callback(TMW_ERROR_STATE);
  int32_t lock_mode = 0;
  nvs_agent_get_item(g_module_handle, 41, &lock_mode);
  if (lock_mode == 1) {
    lock_mode = 2;
    nvs_agent_set_item(g_module_handle, 41, &lock_mode);
    channel_agent_update_blocking(APP_MAIN, 1);
  }
  tmw_clear_front_panel_lock_permission();
  int32_t standby = 0;
  standby_agent_is_standby(&standby);
  if (!standby) return 5;
  // The main picture stays blank until its path has a picture again: what TMW_SetVideoMute (window 0, on) does, asked
  // of the streaming agent itself, since the API call answers "not ready" until the standby agent has woken.
  streaming_agent_mute_video(tmw_window_to_path(0), OUTPUT_PRIMARY | OUTPUT_SECONDARY, 1);
  standby_agent_standby();
  BcmOutputConfig output{};
  BCM_GetOutputConfig(1, &output);
  cc_agent_set_aspect_ratio(output.AspectRatio == 3 ? 3 : 2);
  tmw_set_key_mode(1);
  return 0;
}

void tmw_HostReset() {
  g_initialized = 0;
  g_module_handle = 0;
  g_trace_base = {0, 0};
  g_front_panel_lock_permission = 0;
  tmw_frame_HostReset();
  tmw_callback_HostReset();
  tmw_time_HostReset();
  tmw_epg_HostReset();
  tmw_media_HostReset();
  tmw_sound_HostReset();
}
