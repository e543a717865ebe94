// The stand-ins the caption, rating, guide and media entries' tests stand on
// (tmw_api_guide_testing.h): the sources of the paths and the profile's media
// inputs, the event database's queries answering what a test scripted, and
// board control's, the channel agent's and the streaming agent's entries as
// recorded steps.
#include "tvapp/TMW/QE/testing/tmw_api_guide_testing.h"

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/chiplib/os/os_memory.h"

using steps::clear_outputs;
using steps::step;

namespace {

bool path_ok(int32_t path) { return path == 0 || path == 1; }

}  // namespace

// ---- Sources of the paths and the profile's media inputs -----------------------------------

VYR_STANDIN(int32_t, source_agent_get_current_source_type, (int32_t path)) {
  return path_ok(path) ? guidetest::scripted().sources[path].type : 0;
}
VYR_STANDIN(int32_t, source_agent_get_current_source, (int32_t path, int32_t* source_id, int32_t* hybrid)) {
  if (source_id) *source_id = path_ok(path) ? guidetest::scripted().sources[path].id : -1;
  if (hybrid) *hybrid = 0;
  return 0;
}
VYR_STANDIN(int32_t, source_agent_get_path, (int32_t window)) { return steps::step_or(3, "source_agent_get_path", window); }
VYR_STANDIN(int32_t, profile_agent_get_media_source, ()) { return guidetest::kMediaSource; }
VYR_STANDIN(int32_t, profile_agent_get_aux_source, ()) { return guidetest::kAuxSource; }

// ---- The event database's queries ------------------------------------------------------------

VYR_STANDIN(int32_t, edm_agent_get_events,
            (int32_t path, int32_t major, int32_t minor, uint32_t start, uint32_t span, uint32_t max_count,
             uint16_t* count, EDM_EVENT_INFO** first)) {
  step("edm_agent_get_events", path, major, minor, start, span, max_count);
  auto& g_events = guidetest::scripted().events;
  if (count) *count = g_events.count;
  if (first) {
    *first = g_events.chain;
  } else if (g_events.chain) {
    VyrCore_MemFree(g_events.chain);
  }
  const int32_t r = g_events.result;
  g_events = {};
  return r;
}

VYR_STANDIN(int32_t, edm_agent_get_current_cc_services,
            (int32_t path, int32_t major, int32_t minor, uint16_t* count, EDM_SERVICE_LIST** list)) {
  auto& g_services = guidetest::scripted().services;
  if (count) *count = g_services.count;
  if (list) {
    *list = g_services.list;
  } else if (g_services.list) {
    VyrCore_MemFree(g_services.list);
  }
  g_services = {};
  return step("edm_agent_get_current_cc_services", path, major, minor);
}

// ---- Board control ---------------------------------------------------------------------------

VYR_STANDIN(int32_t, BCM_Mount, (uint32_t id)) {
  if (guidetest::g_during_mount) guidetest::g_during_mount();
  return step("BCM_Mount", id);
}
VYR_STANDIN(int32_t, BCM_GetMediaStatus, (uint32_t id, uint32_t* status)) {
  clear_outputs(status);
  return step("BCM_GetMediaStatus", id, status);
}
VYR_STANDIN(int32_t, BCM_SetFrontPanelLock, (uint32_t value)) { return step("BCM_SetFrontPanelLock", value); }
VYR_STANDIN(int32_t, BCM_GetFrontPanelLock, (uint32_t* value)) {
  clear_outputs(value);
  return step("BCM_GetFrontPanelLock", value);
}
VYR_STANDIN(int32_t, BCM_SetVideoModeFlag, (uint32_t value)) { return step("BCM_SetVideoModeFlag", value); }
VYR_STANDIN(int32_t, BCM_SbmRequest131, ()) { return step("BCM_SbmRequest131"); }
VYR_STANDIN(int32_t, BCM_ApplyPathPropertiesAVOption, (uint32_t video, uint32_t audio)) {
  return step("BCM_ApplyPathPropertiesAVOption", video, audio);
}

// ---- Channel and streaming agents --------------------------------------------------------------

VYR_STANDIN(int32_t, channel_agent_set_channel_lock, (int32_t path, int32_t major, int32_t minor, int32_t lock)) {
  return step("channel_agent_set_channel_lock", path, major, minor, lock);
}
VYR_STANDIN(int32_t, channel_agent_get_channel_lock, (int32_t path, int32_t major, int32_t minor, int32_t* lock)) {
  return step("channel_agent_get_channel_lock", path, major, minor, lock);
}
VYR_STANDIN(int32_t, streaming_agent_mute_picture, (int32_t path, uint32_t output, int32_t mute)) {
  return step("streaming_agent_mute_picture", path, output, mute);
}
VYR_STANDIN(int32_t, streaming_agent_get_freeze, (int32_t* freeze)) {
  clear_outputs(freeze);
  return step("streaming_agent_get_freeze", freeze);
}
