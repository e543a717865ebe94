// The event database: the programme guide of every virtual channel (the
// broadcast's events and their extended texts, the channel's own text, the
// analogue programmes of the line-21 data service), the caption services
// and content advisory of the programme on the air, and the queries the
// guide's screens ask. Up to four instances (index 1 to 4, handle
// index << 8 | 13), one per viewing path.
//
// Every record handed to a store belongs to the database from then on: it
// is kept or freed (VyrCore_MemFree). Answers of the queries are new heap
// blocks (VyrCore_MemAlloc) that the caller frees.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/TMW/ADCC/caption_records.h"  // EDM_CC_SERVICE, EDM_CC_SERVICES, EDM_XDS_PROGRAM
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/ace/ace_mss.h"
#include "tvapp/TMW/ace/tmw_system_time.h"

// ---- Result codes ---------------------------------------------------------------------

inline constexpr int32_t EDM_OK = 0;
inline constexpr int32_t EDM_ERR_LIST = 1;
inline constexpr int32_t EDM_ERR_XDS_RECORD = 2;
inline constexpr int32_t EDM_ERR_LEVEL = 3;
inline constexpr int32_t EDM_ERR_HANDLE = 4;
inline constexpr int32_t EDM_ERR_NOT_INITIALISED = 5;
inline constexpr int32_t EDM_ERR_NO_MEMORY = 6;
inline constexpr int32_t EDM_ERR_CHANNEL_UNKNOWN = 26;
inline constexpr int32_t EDM_ERR_CHANNEL_RECORD = 34;
inline constexpr int32_t EDM_ERR_LOCK_TIMEOUT = 43;
inline constexpr int32_t EDM_ERR_INDEX = 44;
inline constexpr int32_t EDM_ERR_THREAD = 59;
inline constexpr int32_t EDM_ERR_LOCK = 71;
inline constexpr int32_t EDM_ERR_MUTEX = 75;
inline constexpr int32_t EDM_ERR_NULL = 76;
inline constexpr int32_t EDM_ERR_NOTHING = 77;
inline constexpr int32_t EDM_ERR_TEMP_LIST = 78;
inline constexpr int32_t EDM_ERR_ALREADY = 80;

inline constexpr uint32_t EDM_MAX_INSTANCES = 4;
inline constexpr uint32_t EDM_LIMIT_BYTES = 3520000;
inline constexpr uint32_t EDM_EVENT_UPDATED = 51;  // the engine event of a guide change
inline constexpr uint32_t EDM_EPG_PAYLOAD = 56;

constexpr uint32_t edm_make_handle(uint32_t index) { return (index << 8) | 13; }

// ---- Stored records --------------------------------------------------------------------

// Module id of the event database in the middleware's module handles.
inline constexpr uint32_t EDM_MODULE_ID = 13;

// Flags of an event.
inline constexpr uint32_t EDM_EVENT_FLAG_AC3 = 1u << 0;
inline constexpr uint32_t EDM_EVENT_FLAG_CAPTIONS = 1u << 1;
inline constexpr uint32_t EDM_EVENT_FLAG_RATINGS = 1u << 2;

// Event keys of the line-21 programmes.
inline constexpr uint32_t EDM_XDS_KEY_CURRENT = 1;
inline constexpr uint32_t EDM_XDS_KEY_FUTURE = 2;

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
  uint32_t transaction;  // 0 from the broadcast's event tables and the line-21 data
  int32_t major;
  int32_t minor;
  uint32_t count;
  EDM_RATING* entries;
};
static_assert(sizeof(EDM_RATINGS) == 20 && offsetof(EDM_RATINGS, entries) == 16);

// One guide event: 88 bytes of fixed fields, then the caption entries, the
// rating entries and the title's text record; every pointer points inside
// the block.
struct EDM_EVENT {
  int32_t major;
  int32_t minor;
  uint32_t start_time;  // GPS seconds
  uint32_t duration;    // seconds
  uint32_t source_id;   // 16 bits; 0 for line-21 programme data
  uint32_t event_key;   // (window start & 0xFFFF0000) | event_id; 1 and 2 for line 21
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
  uint32_t programme_given_start;  // line 21: 1 when the start came with the programme, 0 the half-hour slot
};
static_assert(sizeof(EDM_EVENT) == 88 && offsetof(EDM_EVENT, start_time) == 8 && offsetof(EDM_EVENT, source_id) == 16 &&
              offsetof(EDM_EVENT, event_key) == 20 && offsetof(EDM_EVENT, flags) == 24 &&
              offsetof(EDM_EVENT, sample_rate_code) == 28 && offsetof(EDM_EVENT, full_svc) == 36 &&
              offsetof(EDM_EVENT, cc_count) == 40 && offsetof(EDM_EVENT, cc) == 44 &&
              offsetof(EDM_EVENT, ratings) == 48 && offsetof(EDM_EVENT, ratings.entries) == 64 &&
              offsetof(EDM_EVENT, zero) == 68 && offsetof(EDM_EVENT, title_present) == 76 &&
              offsetof(EDM_EVENT, title) == 80 && offsetof(EDM_EVENT, programme_given_start) == 84);

// The extended text of an event (event key as its event's), or the
// channel's own text (key 0, channel_text 1); the text record follows.
struct EDM_EXTENDED_TEXT {
  int32_t major;
  int32_t minor;
  uint32_t source_id;  // 16 bits
  uint32_t event_key;
  uint32_t channel_text;
  ACE_MSS* text;
};
static_assert(sizeof(EDM_EXTENDED_TEXT) == 24 && offsetof(EDM_EXTENDED_TEXT, event_key) == 12 &&
              offsetof(EDM_EXTENDED_TEXT, channel_text) == 16 && offsetof(EDM_EXTENDED_TEXT, text) == 20);

// ---- Answers -------------------------------------------------------------------------------

struct EDM_INFO_CC_ENTRY {
  uint32_t digital;
  uint32_t service;  // digital: the service number; line 21: 1 field 1, 3 field 2
  char language[4];
  uint32_t easy_reader;
  uint32_t wide_aspect;
  uint32_t zero;
};

struct EDM_INFO_RATING_ENTRY {
  uint32_t region;
  uint32_t dimension;
  uint32_t value;
  uint32_t zero[2];
};

// One event of an answer; the records follow each other in one block, each
// record's size leading to the next.
struct EDM_EVENT_INFO {
  int32_t major;
  int32_t minor;
  uint16_t source_id;
  uint8_t reserved0[2];
  uint32_t event_key;
  struct tm start;
  uint32_t duration;
  uint16_t caption_count;
  uint8_t reserved1[2];
  EDM_INFO_CC_ENTRY* captions;
  char description_language[4];
  uint8_t zero0;
  uint8_t reserved2;
  uint16_t description_length;  // with the terminating zero
  char* description;
  uint16_t rating_count;
  uint8_t reserved3[2];
  EDM_INFO_RATING_ENTRY* ratings;
  uint8_t zero1;
  uint8_t title_length;  // with the terminating zero
  uint8_t reserved4[2];
  char* title;
  uint16_t size;
  uint8_t reserved5[2];
};

struct EDM_CHANNEL_INFO {
  int32_t major;
  int32_t minor;
  uint16_t source_id;
  char language[4];
  uint8_t zero;
  uint8_t reserved0;
  uint16_t length;
  uint8_t reserved1[2];
  char* text;
  uint16_t size;
  uint8_t reserved2[2];
};

struct EDM_SERVICE_LIST {
  int32_t major;
  int32_t minor;
  uint32_t source_id;
  uint32_t event_key;
  uint16_t count;
  uint8_t reserved0[2];
  void* entries;  // EDM_INFO_CC_ENTRY or EDM_INFO_RATING_ENTRY
  uint16_t size;  // 28 + the entries' bytes
  uint8_t reserved1[2];
};

static_assert(sizeof(EDM_INFO_CC_ENTRY) == 24 && offsetof(EDM_INFO_CC_ENTRY, language) == 8);
static_assert(sizeof(EDM_INFO_RATING_ENTRY) == 20);
static_assert(sizeof(EDM_EVENT_INFO) == 104 && offsetof(EDM_EVENT_INFO, event_key) == 12 &&
              offsetof(EDM_EVENT_INFO, start) == 16 && offsetof(EDM_EVENT_INFO, duration) == 60 &&
              offsetof(EDM_EVENT_INFO, caption_count) == 64 && offsetof(EDM_EVENT_INFO, captions) == 68 &&
              offsetof(EDM_EVENT_INFO, description_language) == 72 && offsetof(EDM_EVENT_INFO, zero0) == 76 &&
              offsetof(EDM_EVENT_INFO, description_length) == 78 && offsetof(EDM_EVENT_INFO, description) == 80 &&
              offsetof(EDM_EVENT_INFO, rating_count) == 84 && offsetof(EDM_EVENT_INFO, ratings) == 88 &&
              offsetof(EDM_EVENT_INFO, zero1) == 92 && offsetof(EDM_EVENT_INFO, title_length) == 93 &&
              offsetof(EDM_EVENT_INFO, title) == 96 && offsetof(EDM_EVENT_INFO, size) == 100);
static_assert(sizeof(EDM_CHANNEL_INFO) == 28 && offsetof(EDM_CHANNEL_INFO, language) == 10 &&
              offsetof(EDM_CHANNEL_INFO, zero) == 14 && offsetof(EDM_CHANNEL_INFO, length) == 16 &&
              offsetof(EDM_CHANNEL_INFO, text) == 20 && offsetof(EDM_CHANNEL_INFO, size) == 24);
static_assert(sizeof(EDM_SERVICE_LIST) == 28 && offsetof(EDM_SERVICE_LIST, count) == 16 &&
              offsetof(EDM_SERVICE_LIST, entries) == 20 && offsetof(EDM_SERVICE_LIST, size) == 24);

// The next record of an answer block.
inline const EDM_EVENT_INFO* edm_next_info(const EDM_EVENT_INFO* info) {
  return reinterpret_cast<const EDM_EVENT_INFO*>(reinterpret_cast<const uint8_t*>(info) + info->size);
}

// ---- Life cycle and level ----------------------------------------------------------------

int32_t EDM_Initialize(uint32_t index, uint32_t* handle);
int32_t EDM_Terminate(uint32_t handle);
int32_t EDM_Standby(uint32_t handle, int32_t enable);
// 1 collects the guide, 0 stops and drops it (shared by every instance).
int32_t EDM_SetCurrentLevel(uint32_t handle, uint32_t level);
int32_t EDM_GetCurrentLevel(uint32_t handle, uint32_t* level);

// ---- Stores ------------------------------------------------------------------------------

int32_t EDM_StoreEventInfo(uint32_t handle, uint32_t size, EDM_EVENT* event);
int32_t EDM_StoreExtendedInfo(uint32_t handle, uint32_t size, EDM_EXTENDED_TEXT* text);
int32_t EDM_UpdateCcServices(uint32_t handle, EDM_CC_SERVICES* services, uint32_t size);
int32_t EDM_UpdateCurrentEventRatings(uint32_t handle, EDM_RATINGS* ratings, uint32_t size);
// The line-21 programme of an analogue channel (the record stays the caller's).
int32_t EDM_UpdateXDSInfo(uint32_t handle, const CmChannelKey* channel, const EDM_XDS_PROGRAM* program);
int32_t EDM_UpdateXDSRatings(uint32_t handle, const CmChannelKey* channel, uint32_t advisory);
int32_t EDM_ClearDatabase_SingleInstance(uint32_t handle);
int32_t EDM_ClearDatabase_AllInstances(uint32_t handle);

// ---- Queries -----------------------------------------------------------------------------

int32_t EDM_GetEvents(uint32_t handle, const CmChannelKey* channel, uint32_t start, uint32_t length, uint32_t max_count,
                      uint16_t* count, EDM_EVENT_INFO** first);
int32_t EDM_GetCurrentEvent(uint32_t handle, const CmChannelKey* channel, uint16_t* count, EDM_EVENT_INFO** first);
int32_t EDM_GetNextEvent(uint32_t handle, const EDM_EVENT_INFO* from, uint16_t* count, EDM_EVENT_INFO** next);
int32_t EDM_GetPreviousEvent(uint32_t handle, const EDM_EVENT_INFO* from, uint16_t* count, EDM_EVENT_INFO** previous);
int32_t EDM_GetCurrentVirtualChannel(uint32_t handle, uint16_t* count, EDM_CHANNEL_INFO** info);
int32_t EDM_GetVirtualChannel(uint32_t handle, const CmChannelKey* channel, uint16_t* count, EDM_CHANNEL_INFO** info);
int32_t EDM_GetNextVirtualChannel(uint32_t handle, const CmChannelKey* channel, uint16_t* count,
                                  EDM_CHANNEL_INFO** info);
int32_t EDM_GetPreviousVirtualChannel(uint32_t handle, const CmChannelKey* channel, uint16_t* count,
                                      EDM_CHANNEL_INFO** info);
int32_t EDM_GetMinorChannels(uint32_t handle, CmChannelKey* channel, uint16_t* count, EDM_CHANNEL_INFO** info);
// Copies at most `capacity` caption entries of the programme on the air
// into `entries`.
int32_t EDM_GetCcServices(uint32_t handle, const CmChannelKey* channel, EDM_CC_SERVICE* entries, uint32_t capacity,
                          uint32_t* count);
int32_t EDM_GetCurrentCcServices(uint32_t handle, const CmChannelKey* channel, uint16_t* count,
                                 EDM_SERVICE_LIST** services);
int32_t EDM_GetCurrentRatings(uint32_t handle, const CmChannelKey* channel, uint16_t* count,
                              EDM_SERVICE_LIST** ratings);
// The database's own records of the event found (they stay its own).
int32_t EDM_GetEventSequenceNumber(uint32_t handle, const CmChannelKey* channel, uint32_t length, uint32_t* found,
                                   EDM_EVENT** event, EDM_EXTENDED_TEXT** text);

// Channel navigation from fixed starts: the next major number (from minor
// 1000), the previous one (from minor 0), the map's first and last channel.
int32_t edm_get_next_major_channel(uint32_t handle, CmChannelKey channel, uint16_t* count, EDM_CHANNEL_INFO** info);
int32_t edm_get_previous_major_channel(uint32_t handle, CmChannelKey channel, uint16_t* count, EDM_CHANNEL_INFO** info);
int32_t edm_get_first_channel(uint32_t handle, uint16_t* count, EDM_CHANNEL_INFO** info);
int32_t edm_get_last_channel(uint32_t handle, uint16_t* count, EDM_CHANNEL_INFO** info);
// The middleware's time-request flag.
int32_t edm_get_time_request();
