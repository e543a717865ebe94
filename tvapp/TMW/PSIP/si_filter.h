// How the SI table engine receives its tables: the table filter record
// (one per table the engine may receive, inside the engine instance), the
// glue that turns it into a demultiplexer table filter and calls the
// table's section handler, the version-filter convention, the starting,
// stopping and currency check of a record, and the 256-bit section-number
// sets of multi-section tables.
#pragma once

#include <cstddef>
#include <cstdint>

struct SiEngineInstance;
struct DmxTidFilter;       // the demultiplexer's table filter
struct DmxSectionMessage;  // a section as the demultiplexer delivers it
struct SiFilterBinding;

// What became of a section the glue was given, as a handler reports it
// (handled, or refused with a reason).
enum SiSectionFate : uint32_t {
  SI_SECTION_HANDLED = 0,
  SI_SECTION_STALE = 1,       // from an earlier start of the record
  SI_SECTION_CLOSED = 2,      // the record's filter is no longer allocated
  SI_SECTION_NO_HANDLER = 3,  // the record has no section handler
  SI_SECTION_MALFORMED = 4,   // the handler found the section unusable
  SI_SECTION_NOT_WANTED = 5,  // the handler does not take this section (kind, version, number ...)
};

// handler(instance, binding, section, length, generation, kind flag).
using SiSectionHandler = uint32_t (*)(SiEngineInstance* instance, SiFilterBinding* binding, const uint8_t* section,
                                      uint32_t length, uint32_t generation, uint32_t kind);

struct SiFilterBinding {
  uint32_t allocated;  // 1 while a demultiplexer table filter exists
  SiEngineInstance* instance;
  DmxTidFilter* filter;
  SiSectionHandler handler;
};
static_assert(sizeof(SiFilterBinding) == 16);

inline constexpr uint16_t SI_NO_PID = 0x1FFF;
inline constexpr uint8_t SI_ANY_VERSION = 0x20;

struct SiTableFilter {
  SiFilterBinding* active;  // null while the record is not running, else &binding
  SiFilterBinding binding;
  SiSectionHandler handler;
  uint16_t pid;
  uint8_t table_id;
  uint8_t mask[7];  // section bytes 1..7
  uint8_t match[7];
  uint8_t not_match[7];
  uint32_t extra;  // the PMT slots' PAT entry index
};
static_assert(sizeof(SiTableFilter) == 52 && offsetof(SiTableFilter, binding) == 4 &&
              offsetof(SiTableFilter, handler) == 20 && offsetof(SiTableFilter, pid) == 24 &&
              offsetof(SiTableFilter, table_id) == 26 && offsetof(SiTableFilter, mask) == 27 &&
              offsetof(SiTableFilter, match) == 34 && offsetof(SiTableFilter, not_match) == 41 &&
              offsetof(SiTableFilter, extra) == 48);

// ---- Version-filter convention (section byte 5, index 4 of the arrays) ----------------------

// Any version (SI_ANY_VERSION) or another version than v (0..31).
void si_version_filter_set(SiTableFilter* record, uint8_t version);
// Exactly version v.
void si_version_filter_exact(SiTableFilter* record, uint8_t version);
// The version the record excludes, SI_ANY_VERSION when none.
uint8_t si_version_filter_get(const SiTableFilter* record);
// Section byte 1: section_syntax_indicator = 1.
void si_filter_syntax_set(SiTableFilter* record);
// Clears the record and names its PID, table id and section handler; no
// other byte is filtered until a setter above asks for it.
void si_record_prepare(SiTableFilter* record, uint16_t pid, uint8_t table_id, SiSectionHandler handler);
// The length field of a section header (bytes 1 and 2) under the mask.
inline uint32_t si_section_length_field(const uint8_t* section, uint32_t mask) {
  return ((uint32_t{section[1]} << 8) | section[2]) & mask;
}

// ---- Glue to the demultiplexer (results are always 0) ---------------------------------------

uint32_t si_filter_open(SiEngineInstance* instance, uint16_t pid, uint8_t table_id, const uint8_t* mask, uint8_t* match,
                        uint8_t* not_match, SiSectionHandler handler, SiFilterBinding* binding);
uint32_t si_filter_is_current(SiEngineInstance* instance, SiFilterBinding* binding, uint32_t generation,
                              uint32_t* flag);
uint32_t si_filter_close(SiEngineInstance* instance, SiFilterBinding* binding);
void si_filter_dispatch(uint32_t handle, DmxTidFilter* filter, DmxSectionMessage* message);

// A section's fate as the glue saw it: the binding, the section's table id
// and length, and what became of it. For tests; null switches it off.
using SiFateObserver = void (*)(const SiFilterBinding* binding, uint8_t table_id, uint32_t length, uint32_t fate);
void si_filter_HostSetFateObserver(SiFateObserver observer);

// The scrambling detection of the instance's demultiplexer.
struct SiScrambleRequest {
  uint16_t video_pid;
  uint16_t audio_pid;
  uint16_t stream_kind;
  uint16_t reserved;
  uint32_t sequence;
  uint32_t timeout_ms;
  void* callback;  // the demultiplexer's scrambling callback; the instance is its context
};
static_assert(sizeof(SiScrambleRequest) == 20);
uint32_t si_scramble_init(SiEngineInstance* instance);
uint32_t si_scramble_term(SiEngineInstance* instance);
uint32_t si_scramble_stop(SiEngineInstance* instance);
uint32_t si_scramble_start(SiEngineInstance* instance, const SiScrambleRequest* request);

// ---- Records ---------------------------------------------------------------------------------

uint32_t si_table_start(SiEngineInstance* instance, SiTableFilter* record);
uint32_t si_table_stop(SiEngineInstance* instance, SiTableFilter* record);
uint32_t si_section_is_current(SiEngineInstance* instance, SiFilterBinding* binding, uint32_t generation,
                               uint32_t* flag);
// True when the section of `generation` is no longer the binding's current one.
bool si_section_stale(SiEngineInstance* instance, SiFilterBinding* binding, uint32_t generation);

// ---- Section-number sets -----------------------------------------------------------------------

struct SiSectionSet {
  uint32_t words[8];
};
void si_section_set_init(SiSectionSet* set, uint32_t last_section_number);
void si_section_set_mark(SiSectionSet* set, uint32_t section_number);
uint32_t si_section_set_test(const SiSectionSet* set, uint32_t section_number);
uint32_t si_section_set_complete(const SiSectionSet* set);
