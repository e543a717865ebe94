// The table handlers' entries that the engine's core calls, as empty
// steps: the engine's own tests run the core without the tables, and see
// each table start and stop in the step journal.
#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/TMW/PSIP/si_tables.h"

using steps::clear_outputs;
using steps::step;

// Passes each call on to step() as the entry's own name followed by its arguments in parameter
// order, so a journal line reads like the call that the core made. Control ends there: no entry
// calls another or touches a filter, and the order in the journal is purely the caller's. Entries
// returning uint32_t hand back step()'s answer, void ones drop it, and those returning a pointer
// give null. Out-parameters are cleared before the step is recorded. The name strings must match
// the function names, because tests look the steps up by them.
void si_mgt_init(SiEngineInstance* instance) { step("si_mgt_init", instance); }
void si_tvct_init(SiEngineInstance* instance) { step("si_tvct_init", instance); }
void si_cvct_init(SiEngineInstance* instance) { step("si_cvct_init", instance); }
void si_pat_init(SiEngineInstance* instance) { step("si_pat_init", instance); }
void si_pmt_monitor_init(SiEngineInstance* instance) { step("si_pmt_monitor_init", instance); }
void si_pmt_slots_init(SiEngineInstance* instance) { step("si_pmt_slots_init", instance); }
void si_stt_init(SiEngineInstance* instance) { step("si_stt_init", instance); }
void si_eas_init(SiEngineInstance* instance) { step("si_eas_init", instance); }
void si_dcct_init(SiEngineInstance* instance) { step("si_dcct_init", instance); }
void si_rrt_init(SiEngineInstance* instance) { step("si_rrt_init", instance); }
void si_sit_init(SiEngineInstance* instance) { step("si_sit_init", instance); }
void si_dit_init(SiEngineInstance* instance) { step("si_dit_init", instance); }
// Takes no version, like si_stt_start, so its journal line holds the instance alone; the
// single-table starts that follow add the version as a second word.
uint32_t si_dit_start(SiEngineInstance* instance) { return step("si_dit_start", instance); }
uint32_t si_stt_start(SiEngineInstance* instance) { return step("si_stt_start", instance); }
uint32_t si_eas_start(SiEngineInstance* instance, uint8_t version) { return step("si_eas_start", instance, version); }
uint32_t si_pat_start(SiEngineInstance* instance, uint8_t version) { return step("si_pat_start", instance, version); }
uint32_t si_mgt_start(SiEngineInstance* instance, uint8_t version) { return step("si_mgt_start", instance, version); }
uint32_t si_tvct_start(SiEngineInstance* instance, uint8_t version) { return step("si_tvct_start", instance, version); }
uint32_t si_cvct_start(SiEngineInstance* instance, uint8_t version) { return step("si_cvct_start", instance, version); }
uint32_t si_sit_start(SiEngineInstance* instance, uint8_t version) { return step("si_sit_start", instance, version); }
// The pid goes before the version, both here and in the journal: a call with 0x31 and 0x20 is
// recorded as instance, 0x31, 0x20. Integer arguments convert silently, so a swapped pair would
// compile and show only in the recorded words.
uint32_t si_pmt_monitor_start(SiEngineInstance* instance, uint16_t pid, uint8_t version) {
  return step("si_pmt_monitor_start", instance, pid, version);
}
// A stop returns the step's answer just as a start does, so a test can script what the core is
// told when it stops a table.
uint32_t si_mgt_stop(SiEngineInstance* instance) { return step("si_mgt_stop", instance); }
uint32_t si_tvct_stop(SiEngineInstance* instance) { return step("si_tvct_stop", instance); }
uint32_t si_cvct_stop(SiEngineInstance* instance) { return step("si_cvct_stop", instance); }
uint32_t si_pat_stop(SiEngineInstance* instance) { return step("si_pat_stop", instance); }
uint32_t si_pmt_monitor_stop(SiEngineInstance* instance) { return step("si_pmt_monitor_stop", instance); }
// One call is one journal line, however many slots the caller has in mind; the journal cannot show
// which slots were running.
uint32_t si_pmt_slots_stop_all(SiEngineInstance* instance) { return step("si_pmt_slots_stop_all", instance); }
uint32_t si_stt_stop(SiEngineInstance* instance) { return step("si_stt_stop", instance); }
uint32_t si_dcct_stop(SiEngineInstance* instance) { return step("si_dcct_stop", instance); }
uint32_t si_eas_stop(SiEngineInstance* instance) { return step("si_eas_stop", instance); }
uint32_t si_rrt_stop_all(SiEngineInstance* instance) { return step("si_rrt_stop_all", instance); }
uint32_t si_sit_stop(SiEngineInstance* instance) { return step("si_sit_stop", instance); }
uint32_t si_dit_stop(SiEngineInstance* instance) { return step("si_dit_stop", instance); }
// The answer of step() is dropped here, so a value scripted for this name cannot reach the caller.
void si_resolve_pat_vct(SiEngineInstance* instance) { step("si_resolve_pat_vct", instance); }
void si_pmt_monitor_refresh(SiEngineInstance* instance) { step("si_pmt_monitor_refresh", instance); }
void si_rrt_reset_states(SiEngineInstance* instance) { step("si_rrt_reset_states", instance); }
void si_rrt_reset(SiEngineInstance* instance) { step("si_rrt_reset", instance); }
// Neither region nor version is an argument, so the journal shows only that the first start was
// asked for, not what it would select.
uint32_t si_rrt_start_first(SiEngineInstance* instance) { return step("si_rrt_start_first", instance); }
// Only the answer goes back to the caller. This body sets no field of the instance, so a test that
// needs a confirmed channel has to arrange that state itself.
uint32_t si_vct_find_current(SiEngineInstance* instance) { return step("si_vct_find_current", instance); }
// Only size is an output. The program pointer is const input, so it is recorded but not cleared.
void* si_program_info_copy(SiEngineInstance* instance, const void* program, uint32_t transaction, uint32_t* size) {
  // Clearing comes before the step, so a value stored during the step would survive; in the
  // reverse order it would be wiped.
  clear_outputs(size);
  step("si_program_info_copy", instance, program, transaction, size);
  // The return type is a pointer, so the step's numeric answer has no way out. Null together with
  // a cleared size tells the caller consistently that there is no copy.
  return nullptr;
}
// Both outputs are cleared whatever the answer is, so a caller that reads or frees the record
// afterwards does not meet a stale pointer.
uint32_t si_get_program_info(SiEngineInstance* instance, void** record, uint32_t* size) {
  clear_outputs(record, size);
  // The words recorded for record and size are the addresses the caller passed, not the values
  // stored behind them.
  return step("si_get_program_info", instance, record, size);
}
// Has the same arguments and clearing as si_get_program_info; in the journal only the name tells
// the queries apart.
uint32_t si_get_ratings(SiEngineInstance* instance, void** record, uint32_t* size) {
  clear_outputs(record, size);
  return step("si_get_ratings", instance, record, size);
}
uint32_t si_get_caption_services(SiEngineInstance* instance, void** record, uint32_t* size) {
  clear_outputs(record, size);
  return step("si_get_caption_services", instance, record, size);
}
// The tables' own resets forget state that only the tables keep; without
// the tables there is nothing to forget, and the core's journal of starts
// and stops stays as the tables see it.
void si_vct_reset(SiEngineInstance*) {}
// Calling step() here would add a line to the journal of any run in which the core resets the
// announcements.
void si_announcements_reset(SiEngineInstance*) {}

// The event tables' entries (built in si_guide.cpp).
void si_eit_slots_init(SiEngineInstance* instance) { step("si_eit_slots_init", instance); }
void si_current_eit_init(SiEngineInstance* instance) { step("si_current_eit_init", instance); }
void si_second_eit_init(SiEngineInstance* instance) { step("si_second_eit_init", instance); }
void si_ett_slots_init(SiEngineInstance* instance) { step("si_ett_slots_init", instance); }
void si_channel_ett_init(SiEngineInstance* instance) { step("si_channel_ett_init", instance); }
void si_current_ett_init(SiEngineInstance* instance) { step("si_current_ett_init", instance); }
void si_single_ett_init(SiEngineInstance* instance) { step("si_single_ett_init", instance); }
// The source id sits between pid and version, so 0x1D00, 5, 3 means pid 0x1D00, source 5, version
// 3. si_channel_ett_start has no source id and goes straight from pid to version.
uint32_t si_current_eit_start(SiEngineInstance* instance, uint16_t pid, uint16_t source_id, uint8_t version) {
  return step("si_current_eit_start", instance, pid, source_id, version);
}
uint32_t si_eit_slots_stop(SiEngineInstance* instance) { return step("si_eit_slots_stop", instance); }
uint32_t si_ett_slots_stop(SiEngineInstance* instance) { return step("si_ett_slots_stop", instance); }
uint32_t si_channel_ett_stop(SiEngineInstance* instance) { return step("si_channel_ett_stop", instance); }
uint32_t si_current_eit_stop(SiEngineInstance* instance) { return step("si_current_eit_stop", instance); }
uint32_t si_current_ett_stop(SiEngineInstance* instance) { return step("si_current_ett_stop", instance); }
uint32_t si_second_eit_stop(SiEngineInstance* instance) { return step("si_second_eit_stop", instance); }
uint32_t si_single_ett_stop(SiEngineInstance* instance) { return step("si_single_ett_stop", instance); }
// Recorded under a different name from si_guide_clear_entries, so a test can tell which of the two
// the core chose.
void si_guide_reset_entries(SiEngineInstance* instance) { step("si_guide_reset_entries", instance); }
// Releases nothing: whatever event the instance refers to is still there after the call.
void si_current_event_free(SiEngineInstance* instance) { step("si_current_event_free", instance); }
void si_guide_clear_entries(SiEngineInstance* instance) { step("si_guide_clear_entries", instance); }
// The slot is recorded as given, with no range check, so an odd slot number from the core shows up
// in the journal.
void si_guide_next_table(SiEngineInstance* instance, uint32_t slot) { step("si_guide_next_table", instance, slot); }
uint32_t si_channel_ett_start(SiEngineInstance* instance, uint16_t pid, uint8_t version) {
  return step("si_channel_ett_start", instance, pid, version);
}
// Returns nothing, so the caller cannot learn of a failure; the pid and version in the journal are
// the whole result.
void si_guide_eit0_changed(SiEngineInstance* instance, uint16_t pid, uint8_t version) {
  step("si_guide_eit0_changed", instance, pid, version);
}
void si_guide_refresh(SiEngineInstance* instance) { step("si_guide_refresh", instance); }
// The answer is null whatever state the instance is in, so against this step the core runs only
// its path for an event without an advisory.
const SiContentAdvisory* si_current_event_advisory(SiEngineInstance* instance) {
  step("si_current_event_advisory", instance);
  return nullptr;
}
const SiCaptionServices* si_current_event_captions(SiEngineInstance* instance) {
  step("si_current_event_captions", instance);
  return nullptr;
}
// With record cleared to null there is no copy for the caller to own or release, even when a test
// scripts a different answer.
uint32_t si_current_event_copy(SiEngineInstance* instance, void** record, uint32_t* size) {
  clear_outputs(record, size);
  return step("si_current_event_copy", instance, record, size);
}
