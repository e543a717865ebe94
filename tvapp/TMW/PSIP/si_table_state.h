// What the SI table engine's table handlers keep in each instance: the
// table filter records of the PAT, the PMTs, the MGT, the VCTs, the rating
// region and system time tables, the cable emergency alert, the directed
// channel change and the partial-stream tables, with their collection
// states, the guide-table directory the MGT fills, and the content
// advisory and caption services announced for the current program.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/TMW/PSIP/si_filter.h"

struct SiEngineInstance;

// ---- Records announced for the current program ---------------------------------------------

struct SiRating {
  uint32_t region;
  uint32_t dimension;
  uint32_t value;
};
static_assert(sizeof(SiRating) == 12);
inline constexpr uint32_t SI_MAX_RATINGS = 16;

struct SiContentAdvisory {
  uint32_t count;
  SiRating entries[SI_MAX_RATINGS];
};

// The announced form: {transaction, major, minor, count, entries pointer},
// then the entries (SI_NOTIFY_RATINGS).
struct SiRatingsHeader {
  uint32_t transaction;
  int32_t major;
  int32_t minor;
  uint32_t count;
  SiRating* entries;
};
static_assert(sizeof(SiRatingsHeader) == 20);

struct SiCaptionService {
  char language[4];
  uint32_t digital;
  uint32_t line21_field;
  uint8_t service_number;
  uint8_t reserved[3];
  uint32_t easy_reader;
  uint32_t wide_aspect;
};
static_assert(sizeof(SiCaptionService) == 24 && offsetof(SiCaptionService, service_number) == 12);
inline constexpr uint32_t SI_MAX_CAPTION_SERVICES = 32;

struct SiCaptionServices {
  uint32_t count;
  SiCaptionService entries[SI_MAX_CAPTION_SERVICES];
};

// The announced form (SI_NOTIFY_CAPTION_SERVICES), always 784 bytes.
struct SiCaptionRecord {
  uint32_t transaction;
  int32_t major;
  int32_t minor;
  uint32_t count;
  SiCaptionService entries[SI_MAX_CAPTION_SERVICES];
};
static_assert(sizeof(SiCaptionRecord) == 784);

// ---- The guide-table directory of the MGT -----------------------------------------------------

struct SiGuideEntry {
  uint16_t pid;  // SI_NO_PID when not listed
  uint8_t version;
  uint8_t reserved;
  uint32_t state;  // 0 to be acquired, 2 acquired
};
static_assert(sizeof(SiGuideEntry) == 8);
inline constexpr uint32_t SI_GUIDE_TABLES = 128;

// ---- Rating region tables ------------------------------------------------------------------

enum : uint32_t { SI_RRT_IDLE = 0, SI_RRT_ACQUIRING = 1, SI_RRT_ACQUIRED = 2 };
struct SiRrtState {
  SiTableFilter filter;
  uint32_t seen;
  uint32_t state;
  uint8_t region;
  uint8_t version;  // SI_ANY_VERSION for any
  uint16_t crc;
};

// The announced rating region table (SI_NOTIFY_RRT): one block, every
// pointer inside it.
struct SiRrtHeader {
  uint32_t region;
  uint32_t version;
  void* name;  // SiTextRecord
  uint32_t dimensions;
  void* dimension;  // SiRrtDimension[dimensions]
};
struct SiRrtDimension {
  void* name;
  uint32_t graduated_scale;
  uint32_t values;
  void* value;  // SiRrtValue[values]
};
struct SiRrtValue {
  void* abbreviated;
  void* full;  // null when absent
  uint32_t blocked;
};
static_assert(sizeof(SiRrtHeader) == 20 && sizeof(SiRrtDimension) == 16 && sizeof(SiRrtValue) == 12);
inline constexpr uint32_t SI_RRT_WORK_AREA = 8192;

// ---- The cable emergency alert ---------------------------------------------------------------

struct SiAlertException {
  int32_t major;
  int32_t minor;
};
struct SiAlertRecord {
  uint16_t event_id;
  uint16_t reserved0;
  char* originator;
  char* event_code;
  void* nature_of_activation;  // SiTextRecord
  uint16_t time_remaining;
  uint16_t reserved1;
  uint32_t start_time;
  uint16_t duration;  // seconds, kept to 16 bits
  uint8_t priority;
  uint8_t reserved2;
  void* alert_text;  // SiTextRecord
  uint32_t zero_word;
  uint16_t zero_fields[2];
  int32_t details_major;
  int32_t details_minor;
  uint8_t exception_count;
  uint8_t reserved3[3];
  SiAlertException* exceptions;
  uint8_t zero_byte;
  uint8_t reserved4[3];
  uint32_t zero_word2;
};
static_assert(sizeof(SiAlertRecord) == 64 && offsetof(SiAlertRecord, details_major) == 40 &&
              offsetof(SiAlertRecord, exceptions) == 52);

// The one-part channel number of a 10-bit major number whose bits 4..9 are
// all set.
inline constexpr int32_t SI_ONE_PART_MINOR = -2;

// ---- The programme guide: event and extended text tables ---------------------------------

inline constexpr uint32_t SI_GUIDE_SLOTS = 4;
inline constexpr uint32_t SI_PENDING_TEXTS = 64;

// A text announced by an event of the slot's EIT, or arrived before its event.
struct SiEttPending {
  uint32_t event_id;
  void* record;   // the extended-text record (EDM_EXTENDED_TEXT) kept for its event, or null
  uint32_t size;  // bytes of the record
  uint32_t text_received;
  uint32_t event_seen;
};
static_assert(sizeof(SiEttPending) == 20);

// An EIT slot and its ETT slot, working on one EIT index.
struct SiGuideSlot {
  SiTableFilter eit;  // extra: the EIT index
  SiSectionSet sections;
  uint8_t version;    // the set was started for it, SI_ANY_VERSION when none
  uint8_t flags;      // bit 0: the set was started
  SiTableFilter ett;  // extra: the EIT index
  uint32_t pending_count;
  SiEttPending pending[SI_PENDING_TEXTS];
  // The event key of each entry's event once its event was seen (its text
  // takes it), 0 before.
  uint32_t pending_key[SI_PENDING_TEXTS];
};

// The programme on the air, as the engine keeps it (one block, its
// pointers inside it; PSIP_GetCurrentEventInformation answers a copy).
struct SiCurrentEvent {
  int32_t major;
  int32_t minor;
  uint32_t start_time;
  uint32_t duration;
  uint32_t ac3_present;
  uint8_t sample_rate_code;
  uint8_t bsid;
  uint8_t bit_rate_code;
  uint8_t surround_mode;
  uint8_t bsmod;
  uint8_t num_channels;
  uint8_t reserved[2];
  uint32_t full_svc;
  uint32_t captions_present;
  uint32_t rating_count;
  SiRating* ratings;
  void* title;  // SiTextRecord, or null
  void* text;   // SiTextRecord, or null (the current ETT)
};
static_assert(sizeof(SiCurrentEvent) == 52 && offsetof(SiCurrentEvent, full_svc) == 28 &&
              offsetof(SiCurrentEvent, ratings) == 40 && offsetof(SiCurrentEvent, text) == 48);

struct SiGuideState {
  SiGuideSlot slots[SI_GUIDE_SLOTS];
  // The current EIT (EIT-0) and its section set; the PID and version it
  // was started with.
  SiTableFilter current_eit;
  SiSectionSet current_sections;
  uint8_t current_version;
  uint8_t current_flags;
  uint16_t current_eit_pid;
  uint8_t current_eit_version;
  SiTableFilter second_eit;
  SiTableFilter channel_ett;
  uint16_t channel_ett_pid;
  uint8_t channel_ett_version;
  SiTableFilter current_ett;
  uint16_t current_ett_pid;
  uint8_t current_ett_version;
  SiTableFilter single_ett;
  // The programme on the air.
  uint32_t current_etm_id;
  uint8_t current_etm_location;
  uint32_t next_start;  // earliest later start seen in EIT-0, 0xFFFFFFFF when none
  int32_t trigger_armed;
  SiContentAdvisory current_advisory;
  int32_t advisory_present;
  SiCaptionServices current_captions;
  int32_t captions_present;
  SiCurrentEvent* current;
  uint32_t current_size;
};

// ---- All of it, in the instance -------------------------------------------------------------

inline constexpr uint32_t SI_PMT_SLOTS = 8;

struct SiTableState {
  // PAT and its collection.
  SiTableFilter pat;
  uint8_t pat_version;  // being collected, SI_ANY_VERSION at a start
  int32_t pat_collecting;
  SiSectionSet pat_sections;

  // PMT: the current-program monitor and the scan's slots.
  SiTableFilter monitor;
  int32_t pmt_seen;
  uint8_t pmt_version;
  uint16_t pmt_crc;
  SiTableFilter slots[SI_PMT_SLOTS];

  // Content advisory and caption services of the current program.
  SiContentAdvisory advisory;         // of the PMT being read
  SiContentAdvisory advisory_stored;  // last announced
  int32_t advisory_stored_valid;
  int32_t advisory_posted;
  SiCaptionServices captions;
  SiCaptionServices captions_stored;
  int32_t captions_stored_valid;
  int32_t captions_posted;

  // MGT and the guide-table directory.
  SiTableFilter mgt;
  SiGuideEntry eit[SI_GUIDE_TABLES];
  SiGuideEntry ett[SI_GUIDE_TABLES];
  uint16_t channel_ett_pid;
  uint8_t channel_ett_version;

  // VCTs and their collection.
  SiTableFilter tvct;
  SiTableFilter cvct;
  int32_t tvct_on;
  int32_t cvct_on;
  uint8_t vct_version;
  int32_t vct_collecting;
  SiSectionSet vct_sections;

  // Rating region tables: [0] region 5 or above, [1] Canada.
  SiRrtState rrt[2];

  // System time table, cable emergency alert, directed channel change.
  SiTableFilter stt;
  SiTableFilter eas;
  int32_t eas_on;
  SiTableFilter dcct;

  // Partial-stream tables.
  SiTableFilter dit;
  SiTableFilter sit;
  SiCaptionServices sit_captions;
  int32_t sit_captions_found;
  SiContentAdvisory sit_ratings;
  int32_t sit_ratings_found;

  // The programme guide.
  SiGuideState guide;
};

// The VCT dump switch (the stream manager's debug command sets it): when
// not 0 every VCT section is printed.
extern uint32_t g_si_vct_dump;
