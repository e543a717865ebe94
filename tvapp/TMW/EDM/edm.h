// The event database's records and the entries the PSIP service stores
// the programme guide through. Every store takes ownership of the record it
// is given: the database keeps it or frees it (VyrCore_MemFree). Each
// record is one heap block whose pointers point inside it.
//
// Until the database is built its entries are recording stand-ins
// (edm_pending.cpp): they record the call with the record's key words in
// the journal of empty steps and free the record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/TMW/ace/ace_mss.h"

// Module id of the event database in the middleware's module handles.
inline constexpr uint32_t EDM_MODULE_ID = 13;

// Flags of an event.
inline constexpr uint32_t EDM_EVENT_FLAG_AC3 = 1u << 0;
inline constexpr uint32_t EDM_EVENT_FLAG_CAPTIONS = 1u << 1;
inline constexpr uint32_t EDM_EVENT_FLAG_RATINGS = 1u << 2;

// One caption service of an event or of the programme on the air.
struct EDM_CC_SERVICE {
  char language[4];  // three letters and a 0 byte
  uint32_t digital;
  uint32_t line21_field;
  uint8_t service_number;
  uint8_t reserved[3];
  uint32_t easy_reader;
  uint32_t wide_aspect;
};
static_assert(sizeof(EDM_CC_SERVICE) == 24 && offsetof(EDM_CC_SERVICE, service_number) == 12 &&
              offsetof(EDM_CC_SERVICE, easy_reader) == 16);

struct EDM_RATING {
  uint32_t region;
  uint32_t dimension;
  uint32_t value;
};
static_assert(sizeof(EDM_RATING) == 12);

// The content advisory of an event, or of the programme on the air
// (EDM_UpdateCurrentEventRatings: the header, then the entries; size
// 20 + 12 x count).
struct EDM_RATINGS {
  uint32_t transaction;  // 0 from the broadcast's event tables
  int32_t major;
  int32_t minor;
  uint32_t count;
  EDM_RATING* entries;
};
static_assert(sizeof(EDM_RATINGS) == 20);

// One guide event: 88 bytes of fixed fields, then the caption entries, the
// rating entries and the title's text record.
struct EDM_EVENT {
  int32_t major;
  int32_t minor;
  uint32_t start_time;  // GPS seconds
  uint32_t duration;    // seconds
  uint32_t source_id;   // 16 bits; 0 for line-21 programme data
  uint32_t event_key;   // (window start & 0xFFFF0000) | event_id
  uint32_t flags;       // EDM_EVENT_FLAG_*
  uint8_t sample_rate_code;
  uint8_t bsid;
  uint8_t bit_rate_code;
  uint8_t surround_mode;
  uint8_t bsmod;
  uint8_t num_channels;
  uint8_t reserved0[2];
  uint32_t full_svc;
  uint32_t cc_count;
  EDM_CC_SERVICE* cc;
  EDM_RATINGS ratings;
  uint32_t zero[2];
  uint8_t title_present;
  uint8_t reserved1[3];
  ACE_MSS* title;
  uint32_t programme_given_start;  // line-21 programme data only
};
static_assert(offsetof(EDM_EVENT, flags) == 24 && offsetof(EDM_EVENT, full_svc) == 36 &&
              offsetof(EDM_EVENT, cc) == 44 && offsetof(EDM_EVENT, ratings) == 48 &&
              offsetof(EDM_EVENT, title_present) == 76 && offsetof(EDM_EVENT, title) == 80 &&
              sizeof(EDM_EVENT) == 88);

// The extended text of an event (event key as its event's), or the
// channel's own text (key 0, channel_text 1); the text record follows.
struct EDM_EXTENDED_TEXT {
  int32_t major;
  int32_t minor;
  uint32_t source_id;
  uint32_t event_key;
  uint32_t channel_text;
  ACE_MSS* text;
};
static_assert(sizeof(EDM_EXTENDED_TEXT) == 24 && offsetof(EDM_EXTENDED_TEXT, text) == 20);

// The caption services of the programme on the air: the engine's 784-byte
// record with room for 32 entries.
struct EDM_CC_SERVICES {
  uint32_t transaction;
  int32_t major;
  int32_t minor;
  uint32_t count;
  EDM_CC_SERVICE entries[32];
};
static_assert(sizeof(EDM_CC_SERVICES) == 784);

// The stores of the PSIP service (handle: the path's event database, index
// << 8 | 13). 0, or the handle check's result.
int32_t EDM_StoreEventInfo(uint32_t handle, uint32_t size, EDM_EVENT* event);
int32_t EDM_StoreExtendedInfo(uint32_t handle, uint32_t size, EDM_EXTENDED_TEXT* text);
int32_t EDM_UpdateCcServices(uint32_t handle, EDM_CC_SERVICES* services, uint32_t size);
int32_t EDM_UpdateCurrentEventRatings(uint32_t handle, EDM_RATINGS* ratings, uint32_t size);
// Drops every channel's events and texts and empties the pending queue.
int32_t EDM_ClearDatabase_SingleInstance(uint32_t handle);
