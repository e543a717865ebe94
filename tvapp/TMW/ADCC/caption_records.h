// The caption records that the caption module and the event database share:
// a caption service, the caption services of the programme on the air (the
// PSIP service's descriptors, which the caption module takes) and the line-21
// programme record (which the caption module's XDS decoder fills and the
// event database stores).
#pragma once

#include <cstddef>
#include <cstdint>

// One caption service of an event or of the programme on the air.
struct EDM_CC_SERVICE {
  char language[4];  // three letters and a 0 byte
  uint32_t digital;  // 0 line 21, 1 a digital service
  uint32_t line21_field;
  uint8_t service_number;
  uint8_t reserved[3];
  uint32_t easy_reader;
  uint32_t wide_aspect;
};
static_assert(sizeof(EDM_CC_SERVICE) == 24 && offsetof(EDM_CC_SERVICE, digital) == 4 &&
              offsetof(EDM_CC_SERVICE, line21_field) == 8 && offsetof(EDM_CC_SERVICE, service_number) == 12 &&
              offsetof(EDM_CC_SERVICE, easy_reader) == 16 && offsetof(EDM_CC_SERVICE, wide_aspect) == 20);

// The caption services of the programme on the air: the engine's 784-byte
// record with room for 32 entries.
inline constexpr uint32_t EDM_CC_SERVICES_MAX = 32;
struct EDM_CC_SERVICES {
  uint32_t transaction;
  int32_t major;
  int32_t minor;
  uint32_t count;
  EDM_CC_SERVICE entries[EDM_CC_SERVICES_MAX];
};
static_assert(sizeof(EDM_CC_SERVICES) == 784 && offsetof(EDM_CC_SERVICES, entries) == 16);

// The line-21 programme record (the payload of engine event 5).
struct EDM_XDS_PROGRAM {
  uint32_t path_id;
  uint8_t start_minute;
  uint8_t start_hour;
  uint8_t start_day;
  uint8_t start_month;  // 0: no programme identification yet
  uint8_t length_minutes;
  uint8_t length_hours;
  char title[38];
  uint32_t rating;
  uint32_t captions;      // 1: caption services present
  uint32_t current;       // 1 the current programme, 0 the future one
  uint32_t time_valid;    // 1: a time of day and a programme identification came
  uint32_t length_valid;  // 1: the length fields hold the programme's length
  char description[8][36];
};
static_assert(sizeof(EDM_XDS_PROGRAM) == 356 && offsetof(EDM_XDS_PROGRAM, title) == 10 &&
              offsetof(EDM_XDS_PROGRAM, rating) == 48 && offsetof(EDM_XDS_PROGRAM, length_valid) == 64 &&
              offsetof(EDM_XDS_PROGRAM, description) == 68);
