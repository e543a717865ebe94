// The table handlers' entries that the engine's core calls: each table's
// set-up, start and stop, the PAT/VCT resolution, the guide's and the
// rating tables' resets, and the records the handlers keep, each built with
// its table (the engine's own tests keep them as recorded steps,
// si_tables_steps_testing.cpp).
#pragma once

#include <cstdint>

#include "tvapp/TMW/PSIP/si_table_state.h"

struct SiEngineInstance;
struct SiFilterBinding;
struct SiAudioEntry;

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

// ---- The table handlers (section handlers of their filter records) ---------------------------

uint32_t si_pat_handler(SiEngineInstance* instance, SiFilterBinding* binding, const uint8_t* section, uint32_t length,
                        uint32_t generation, uint32_t kind);
uint32_t si_pmt_handler(SiEngineInstance* instance, SiFilterBinding* binding, const uint8_t* section, uint32_t length,
                        uint32_t generation, uint32_t kind);
uint32_t si_mgt_handler(SiEngineInstance* instance, SiFilterBinding* binding, const uint8_t* section, uint32_t length,
                        uint32_t generation, uint32_t kind);
uint32_t si_vct_handler(SiEngineInstance* instance, SiFilterBinding* binding, const uint8_t* section, uint32_t length,
                        uint32_t generation, uint32_t kind);
uint32_t si_rrt_handler(SiEngineInstance* instance, SiFilterBinding* binding, const uint8_t* section, uint32_t length,
                        uint32_t generation, uint32_t kind);
uint32_t si_stt_handler(SiEngineInstance* instance, SiFilterBinding* binding, const uint8_t* section, uint32_t length,
                        uint32_t generation, uint32_t kind);
uint32_t si_eas_handler(SiEngineInstance* instance, SiFilterBinding* binding, const uint8_t* section, uint32_t length,
                        uint32_t generation, uint32_t kind);
uint32_t si_dcct_handler(SiEngineInstance* instance, SiFilterBinding* binding, const uint8_t* section, uint32_t length,
                         uint32_t generation, uint32_t kind);
uint32_t si_dit_handler(SiEngineInstance* instance, SiFilterBinding* binding, const uint8_t* section, uint32_t length,
                        uint32_t generation, uint32_t kind);
uint32_t si_sit_handler(SiEngineInstance* instance, SiFilterBinding* binding, const uint8_t* section, uint32_t length,
                        uint32_t generation, uint32_t kind);

// ---- PMT slots of a scan, the PMT's parts ----------------------------------------------------

uint32_t si_pmt_slot_start(SiEngineInstance* instance, uint16_t pid, uint16_t program_number, uint8_t version,
                           uint32_t slot, uint32_t pat_index);
uint32_t si_pmt_slot_next(SiEngineInstance* instance, uint32_t slot);
uint32_t si_pmt_slot_stop(SiEngineInstance* instance, uint32_t slot);
int32_t si_pmt_slot_of(SiEngineInstance* instance, const SiFilterBinding* binding);
uint32_t si_pmt_parse_es_descriptors(SiEngineInstance* instance, SiAudioEntry* audio, const uint8_t* descriptors,
                                     uint32_t length, uint32_t* ca, uint32_t* ac3_language_taken);
void si_program_record_free(void* record);
// A caption_service_descriptor's body into the record.
void si_caption_descriptor_read(SiCaptionServices* captions, const uint8_t* body, uint32_t length);

// The announcements of the current program's content advisory and caption
// services (null: none); each is made only when it changed.
void si_ratings_update(SiEngineInstance* instance, const SiContentAdvisory* advisory);
void si_caption_services_update(SiEngineInstance* instance, const SiCaptionServices* captions);
// Forgets what was announced (acquisition start and stop, channel change).
void si_announcements_reset(SiEngineInstance* instance);
// Forgets the PAT's and the VCT's collections and the remembered PMT
// (acquisition start).
void si_vct_reset(SiEngineInstance* instance);

// ---- VCT ----------------------------------------------------------------------------------------

// 1 when the current channel is carried here (setting it again with the
// program number the tables give), else 0 with its acquisitions stopped.
uint32_t si_vct_check_current(SiEngineInstance* instance);
// Restarts the running VCT filter for any version.
void si_vct_restart_any(SiEngineInstance* instance);

// ---- Rating region tables ----------------------------------------------------------------------

uint32_t si_rrt1_start(SiEngineInstance* instance, uint8_t region, uint8_t version);
uint32_t si_rrt2_start(SiEngineInstance* instance, uint8_t version);
uint32_t si_rrt1_stop(SiEngineInstance* instance);
uint32_t si_rrt2_stop(SiEngineInstance* instance);

// ---- The guide tables' side of the MGT and the PMT (si_guide.cpp) ------------------------------

void si_guide_clear_directory(SiEngineInstance* instance);
uint32_t si_channel_ett_start(SiEngineInstance* instance, uint16_t pid, uint8_t version);
// EIT-0 listed with another PID or version while the event acquisition runs.
void si_guide_eit0_changed(SiEngineInstance* instance, uint16_t pid, uint8_t version);
// The MGT's directory changed: the event tables refresh their acquisitions.
void si_guide_refresh(SiEngineInstance* instance);
// The current event's content advisory and caption services, or null.
const SiContentAdvisory* si_current_event_advisory(SiEngineInstance* instance);
const SiCaptionServices* si_current_event_captions(SiEngineInstance* instance);
