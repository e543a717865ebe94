// The line-21 decoder and the XDS decoder as the caption decoder calls
// them: the pair router with its caption channels (cc608_route.cpp) and
// the XDS packet decoder (xds.cpp); their records are in cc608.h. Each is
// called with the decodeLock held.
#pragma once

#include <cstdint>

struct AdccInstance;

// One line-21 byte pair of field 1 or 2 (parity bits included).
int32_t adcc_line21_decode(AdccInstance* instance, uint32_t field, uint32_t byte1, uint32_t byte2);
// Resets the whole line-21 decoder: presence, both fields, the eight
// service records and a full XDS reset.
int32_t adcc_line21_reset(AdccInstance* instance);
// Erases the captions of the selected line-21 service.
int32_t adcc_line21_erase_selected(AdccInstance* instance);
// Sets up the line-21 and XDS decoders (at the decode state's creation).
int32_t adcc_xds_install(AdccInstance* instance);
// Full reset of the XDS decoder (nothing when no XDS control code came
// since the previous one).
int32_t adcc_xds_reset(AdccInstance* instance);
// The rating time-out: a held content advisory older than 10 s is
// cleared and engine event 1 posted with rating 0.
int32_t adcc_xds_check_rating(AdccInstance* instance, uint32_t now_ms);
// Copies the current programme record into the instance's record.
int32_t adcc_xds_get_program(AdccInstance* instance);
