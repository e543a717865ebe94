// Services that the middleware calls and that are built with their own
// parts as they come. Until then each is an empty step, all of them kept
// together here so that none is scattered or forgotten: building a service
// means moving its entry from here into its own file. Each step records its
// call in the journal of empty steps (platform/steps/step_journal.h), clears
// the out-records it is given and answers (and fills) what a test scripts,
// else 0. The steps are declared in the headers their owners build
// (PSIP/si_oob.h: the CableCARD's out-of-band table source).

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/TMW/PSIP/si_oob.h"

using steps::clear_buffer;
using steps::clear_outputs;
using steps::step;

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
