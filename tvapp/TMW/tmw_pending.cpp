// Empty steps of the middleware until their services are built (see
// tmw_pending.h).
#include "tvapp/TMW/tmw_pending.h"

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/PSIP/si_oob.h"
#include "tvapp/TMW/QE/tmw_api_types.h"
#include "tvapp/media/ddm/ddm_agent.h"

using steps::clear_buffer;
using steps::clear_outputs;
using steps::step;

// ---- API entries of the families built later -------------------------------------------------

int32_t tmw_switch_source(int32_t path, int32_t source) { return step("tmw_switch_source", path, source); }
int32_t TMW_SetSource(int32_t window, int32_t source) { return step("TMW_SetSource", window, source); }
int32_t TMW_SetPip(uint32_t on) { return step("TMW_SetPip", on); }
int32_t TMW_IsPipActive(uint32_t* active) {
  clear_outputs(active);
  return step("TMW_IsPipActive", active);
}
int32_t TMW_SwapWindows() { return step("TMW_SwapWindows"); }
int32_t TMW_SetPipPosition(uint32_t position) { return step("TMW_SetPipPosition", position); }
int32_t TMW_GetAudioSwap(uint32_t* value) {
  clear_outputs(value);
  return step("TMW_GetAudioSwap", value);
}
int32_t TMW_SetAudioSwap(uint32_t value) { return step("TMW_SetAudioSwap", value); }
int32_t TMW_SetSubwoofer(uint32_t on) { return step("TMW_SetSubwoofer", on); }
int32_t TMW_ShowCaptionSample(uint32_t show, uint32_t row) { return step("TMW_ShowCaptionSample", show, row); }
int32_t TMW_GetCurrentEventInfo(TMW_EVENT_INFO** info) {
  clear_outputs(info);
  return step("TMW_GetCurrentEventInfo", info);
}
int32_t TMW_SetPreferredViewMode(int32_t window, uint32_t mode) {
  return step("TMW_SetPreferredViewMode", window, mode);
}
int32_t TMW_SetViewMode(int32_t window, uint32_t mode) { return step("TMW_SetViewMode", window, mode); }
int32_t TMW_setDPMS(uint32_t on) { return step("TMW_setDPMS", on); }
int32_t TMW_GetMp3Info(int32_t id, DdmMp3Record* record) {
  clear_outputs(record);
  return step("TMW_GetMp3Info", id, record);
}
int32_t TMW_GetPhotoInfo(int32_t id, DdmPhotoRecord* record) {
  clear_outputs(record);
  return step("TMW_GetPhotoInfo", id, record);
}
int32_t TMW_ShuffleMp3s() { return step("TMW_ShuffleMp3s"); }
int32_t TMW_GetNextMp3(int32_t id, int32_t* next, uint32_t repeat, uint32_t shuffle, uint32_t direction,
                       uint32_t wrap) {
  return step("TMW_GetNextMp3", id, next, repeat, shuffle, direction, wrap);
}
int32_t TMW_SetPhotoOrder(uint32_t order) { return step("TMW_SetPhotoOrder", order); }
int32_t TMW_GetZoomPanSettings(int32_t id, uint8_t* zoom, int16_t* pan_x, int16_t* pan_y) {
  clear_outputs(zoom, pan_x, pan_y);
  return step("TMW_GetZoomPanSettings", id, zoom, pan_x, pan_y);
}
int32_t TMW_SetMp3Order(uint32_t order) { return step("TMW_SetMp3Order", order); }
int32_t TMW_SetMusicMode(uint32_t flag) { return step("TMW_SetMusicMode", flag); }
int32_t TMW_StartUpdate(int32_t start) { return step("TMW_StartUpdate", start); }
int32_t TMW_GetUpdateStatus(uint32_t* state, uint32_t* progress) {
  return step("TMW_GetUpdateStatus", state, progress);
}
int32_t TMW_AbortUpdate() { return step("TMW_AbortUpdate"); }

// ---- The out-of-band table source and the CableCARD manager's hook (PSIP/si_oob.h) ---------

uint32_t si_oob_open(uint32_t psip, SiOobTableHook table, SiOobTableHook status, SiOobTableHook error,
                     uint32_t* source) {
  clear_outputs(source);
  return static_cast<uint32_t>(step("si_oob_open", psip, table, status, error, source));
}
uint32_t si_oob_close(uint32_t source) { return static_cast<uint32_t>(step("si_oob_close", source)); }
uint32_t si_oob_reset(uint32_t source) { return static_cast<uint32_t>(step("si_oob_reset", source)); }
uint32_t si_oob_enable(uint32_t source, uint32_t enable) {
  return static_cast<uint32_t>(step("si_oob_enable", source, enable));
}
uint32_t si_oob_stop(uint32_t source) { return static_cast<uint32_t>(step("si_oob_stop", source)); }
uint32_t si_oob_table_received(uint32_t source, uint32_t table, uint32_t size, uint32_t data) {
  return static_cast<uint32_t>(step("si_oob_table_received", source, table, size, data));
}
uint32_t si_oob_set_current_channel(uint32_t source, uint32_t transaction, int32_t major, int32_t minor,
                                    uint16_t program_number, uint16_t source_id) {
  return static_cast<uint32_t>(
      step("si_oob_set_current_channel", source, transaction, major, minor, program_number, source_id));
}
uint32_t si_oob_get_ratings(uint32_t source, void** record) {
  clear_outputs(record);
  return static_cast<uint32_t>(step("si_oob_get_ratings", source, record));
}
uint32_t si_oob_get_cc_services(uint32_t source, uint16_t source_id, void** record) {
  clear_outputs(record);
  return static_cast<uint32_t>(step("si_oob_get_cc_services", source, source_id, record));
}
uint32_t si_oob_get_system_time(uint32_t source, void** record) {
  clear_outputs(record);
  return static_cast<uint32_t>(step("si_oob_get_system_time", source, record));
}
uint32_t si_oob_register_callback(uint32_t source, uint32_t kind, SiNotifyCallback callback, void* user) {
  return static_cast<uint32_t>(step("si_oob_register_callback", source, kind, callback, user));
}
// The maps' words are the caller's, zeroed by it: nothing is written.
uint32_t si_oob_frequency_map(uint32_t source, uint32_t* frequencies) {
  return static_cast<uint32_t>(step("si_oob_frequency_map", source, static_cast<const uint32_t*>(frequencies)));
}
uint32_t si_oob_modulation_map(uint32_t source, uint32_t* modulations) {
  return static_cast<uint32_t>(step("si_oob_modulation_map", source, static_cast<const uint32_t*>(modulations)));
}
int32_t PODM_NotifySiTable(uint32_t handle, uint32_t table, uint32_t size, void* data) {
  return step("PODM_NotifySiTable", handle, table, size, static_cast<const void*>(data));
}
