// The programme guide's side of the SI table engine (si_guide.cpp): the
// guide slots' starts and stops, the walk over the EIT indexes, one EIT
// event in its parsed form, and the section handlers of the event and
// extended text tables. The entries the engine's core calls are in
// si_tables.h.
#pragma once

#include <cstdint>

#include "tvapp/TMW/PSIP/si_mss.h"
#include "tvapp/TMW/PSIP/si_table_state.h"

struct SiEngineInstance;
struct SiFilterBinding;

inline constexpr uint32_t SI_EIT_MAX_REGIONS = 8;
inline constexpr uint32_t SI_EIT_MAX_PAIRS = 16;

struct SiEitAc3 {
  uint8_t sample_rate_code;
  uint8_t bsid;
  uint8_t bit_rate_code;
  uint8_t surround_mode;
  uint8_t bsmod;
  uint8_t num_channels;
  uint32_t full_svc;
};

struct SiEitPair {
  uint32_t dimension;
  uint32_t value;  // rating_value & 0x0F
};

struct SiEitRegion {
  uint32_t region;
  uint32_t pairs;
  SiEitPair pair[SI_EIT_MAX_PAIRS];
};

// One event of an EIT section. The title (and the ratings' descriptions)
// lie in the scratch area given to the parse. Lists keep section order;
// the records built from them reverse it where the database expects.
struct SiEitEvent {
  uint32_t event_id;  // 14 bits
  uint32_t etm_location;
  uint32_t start_time;  // GPS seconds
  uint32_t length_in_seconds;
  const SiTextRecord* title;  // null when none
  uint32_t title_bytes;
  uint32_t ac3_present;
  SiEitAc3 ac3;                 // of the event's last AC-3 descriptor
  uint32_t caption_descriptor;  // a caption service descriptor was present
  uint32_t caption_count;
  SiCaptionService captions[SI_MAX_CAPTION_SERVICES];
  uint32_t advisory_descriptor;  // a content advisory descriptor was present
  uint32_t region_count;
  SiEitRegion regions[SI_EIT_MAX_REGIONS];
  uint32_t bytes;  // the event's bytes in the section
};

// Parses the event at `at` (the section's events end at `end`) with its
// title in `scratch`. SI_OK; SI_ERR_BUFFER_TOO_SMALL when the scratch area
// is short; SI_ERR_FAILED when the event runs past `end`.
uint32_t si_eit_event_parse(SiEngineInstance* instance, const uint8_t* at, const uint8_t* end, uint8_t* scratch,
                            uint32_t capacity, SiEitEvent* event);

// Slot starts: SI_ERR_NO_SLOT when the slot's filter runs. A version of
// SI_ANY_VERSION takes any version, a source id of 0 any source.
uint32_t si_eit_slot_start(SiEngineInstance* instance, uint16_t pid, uint16_t source_id, uint8_t version, uint32_t slot,
                           uint32_t eit_index);
uint32_t si_ett_slot_start(SiEngineInstance* instance, uint16_t pid, uint8_t version, uint32_t slot,
                           uint32_t eit_index);
uint32_t si_eit_slot_stop(SiEngineInstance* instance, uint32_t slot);
// Stops the slot's ETT and frees the texts it kept for their events.
uint32_t si_ett_slot_stop(SiEngineInstance* instance, uint32_t slot);
int32_t si_eit_slot_of(SiEngineInstance* instance, const SiFilterBinding* binding);
int32_t si_ett_slot_of(SiEngineInstance* instance, const SiFilterBinding* binding);
uint32_t si_current_ett_start(SiEngineInstance* instance, uint16_t pid, uint8_t version);
// The end of the programme on the air, or a jump of the system time: the
// current EIT and ETT are read again.
void si_current_event_refresh(SiEngineInstance* instance);

// Section handlers.
uint32_t si_eit_section(SiEngineInstance* instance, SiFilterBinding* binding, const uint8_t* section, uint32_t length,
                        uint32_t generation, uint32_t kind);
uint32_t si_ett_section(SiEngineInstance* instance, SiFilterBinding* binding, const uint8_t* section, uint32_t length,
                        uint32_t generation, uint32_t kind);
uint32_t si_current_eit_section(SiEngineInstance* instance, SiFilterBinding* binding, const uint8_t* section,
                                uint32_t length, uint32_t generation, uint32_t kind);
uint32_t si_channel_ett_section(SiEngineInstance* instance, SiFilterBinding* binding, const uint8_t* section,
                                uint32_t length, uint32_t generation, uint32_t kind);
uint32_t si_current_ett_section(SiEngineInstance* instance, SiFilterBinding* binding, const uint8_t* section,
                                uint32_t length, uint32_t generation, uint32_t kind);
uint32_t si_single_ett_section(SiEngineInstance* instance, SiFilterBinding* binding, const uint8_t* section,
                               uint32_t length, uint32_t generation, uint32_t kind);
