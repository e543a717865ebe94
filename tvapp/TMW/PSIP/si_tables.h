// The table handlers' entries that the engine's core calls: each table's
// set-up, start and stop, the PAT/VCT resolution, the guide's and the
// rating tables' resets, and the records the handlers keep. They are built
// with their tables; until then they are the middleware's empty steps
// (tmw_pending.cpp).
#pragma once

#include <cstdint>

struct SiEngineInstance;

// Set-up of each table's filter record and state, in the engine's order.
void si_mgt_init(SiEngineInstance* instance);
void si_tvct_init(SiEngineInstance* instance);
void si_cvct_init(SiEngineInstance* instance);
void si_pat_init(SiEngineInstance* instance);
void si_pmt_monitor_init(SiEngineInstance* instance);
void si_pmt_slots_init(SiEngineInstance* instance);
void si_stt_init(SiEngineInstance* instance);
void si_eas_init(SiEngineInstance* instance);
void si_dcct_init(SiEngineInstance* instance);
void si_eit_slots_init(SiEngineInstance* instance);
void si_current_eit_init(SiEngineInstance* instance);
void si_second_eit_init(SiEngineInstance* instance);
void si_rrt_init(SiEngineInstance* instance);
void si_ett_slots_init(SiEngineInstance* instance);
void si_channel_ett_init(SiEngineInstance* instance);
void si_current_ett_init(SiEngineInstance* instance);
void si_single_ett_init(SiEngineInstance* instance);
void si_sit_init(SiEngineInstance* instance);
void si_dit_init(SiEngineInstance* instance);

// Starts: a version of SI_ANY_VERSION asks for any version.
uint32_t si_dit_start(SiEngineInstance* instance);
uint32_t si_eas_start(SiEngineInstance* instance, uint8_t version);
uint32_t si_stt_start(SiEngineInstance* instance);
uint32_t si_pat_start(SiEngineInstance* instance, uint8_t version);
uint32_t si_mgt_start(SiEngineInstance* instance, uint8_t version);
uint32_t si_tvct_start(SiEngineInstance* instance, uint8_t version);
uint32_t si_cvct_start(SiEngineInstance* instance, uint8_t version);
uint32_t si_pmt_monitor_start(SiEngineInstance* instance, uint16_t pid, uint8_t version);
uint32_t si_sit_start(SiEngineInstance* instance, uint8_t version);
uint32_t si_current_eit_start(SiEngineInstance* instance, uint16_t pid, uint16_t source_id, uint8_t version);

// Stops.
uint32_t si_mgt_stop(SiEngineInstance* instance);
uint32_t si_tvct_stop(SiEngineInstance* instance);
uint32_t si_cvct_stop(SiEngineInstance* instance);
uint32_t si_pat_stop(SiEngineInstance* instance);
uint32_t si_pmt_monitor_stop(SiEngineInstance* instance);
uint32_t si_pmt_slots_stop_all(SiEngineInstance* instance);
uint32_t si_stt_stop(SiEngineInstance* instance);
uint32_t si_dcct_stop(SiEngineInstance* instance);
uint32_t si_eas_stop(SiEngineInstance* instance);
uint32_t si_rrt_stop_all(SiEngineInstance* instance);
uint32_t si_sit_stop(SiEngineInstance* instance);
uint32_t si_dit_stop(SiEngineInstance* instance);
uint32_t si_eit_slots_stop(SiEngineInstance* instance);
uint32_t si_ett_slots_stop(SiEngineInstance* instance);
uint32_t si_channel_ett_stop(SiEngineInstance* instance);
uint32_t si_current_eit_stop(SiEngineInstance* instance);
uint32_t si_current_ett_stop(SiEngineInstance* instance);
uint32_t si_second_eit_stop(SiEngineInstance* instance);
uint32_t si_single_ett_stop(SiEngineInstance* instance);

// The PAT/VCT resolution (also the resolution timer's callback) and the
// PMT refresh timer's callback.
void si_resolve_pat_vct(SiEngineInstance* instance);
void si_pmt_monitor_refresh(SiEngineInstance* instance);

// Resets at an acquisition start: the guide tables' entries and the rating
// tables' states; the rating tables' re-read.
void si_guide_reset_entries(SiEngineInstance* instance);
void si_rrt_reset_states(SiEngineInstance* instance);
void si_rrt_reset(SiEngineInstance* instance);
uint32_t si_rrt_start_first(SiEngineInstance* instance);

// The current channel against the VCT: 1 when it is found there.
uint32_t si_vct_find_current(SiEngineInstance* instance);
// The guide's records of the current channel.
void si_current_event_free(SiEngineInstance* instance);
void si_guide_clear_entries(SiEngineInstance* instance);
void si_guide_next_table(SiEngineInstance* instance, uint32_t slot);
// The program of the PMT list copied for a notification (its first word
// the transaction id), or null.
void* si_program_info_copy(SiEngineInstance* instance, const void* program, uint32_t transaction, uint32_t* size);

// The records the engine's queries answer (record null and size 0 when
// there is none).
uint32_t si_get_program_info(SiEngineInstance* instance, void** record, uint32_t* size);
uint32_t si_get_ratings(SiEngineInstance* instance, void** record, uint32_t* size);
uint32_t si_get_caption_services(SiEngineInstance* instance, void** record, uint32_t* size);
uint32_t si_current_event_copy(SiEngineInstance* instance, void** record, uint32_t* size);
