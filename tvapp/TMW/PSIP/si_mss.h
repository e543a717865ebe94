// The engine's form of every PSIP text: an ATSC multiple string structure
// parsed into one contiguous record (header, string entries, each string's
// segment entries followed by its segments' texts, decompressed), whose
// pointers all point inside the record. The record has the layout the
// middleware's text helpers read (ace/ace_mss.h).
#pragma once

#include <cstdint>

#include "tvapp/TMW/ace/ace_mss.h"

using SiTextRecord = ACE_MSS;
using SiTextString = ACE_MSS_STRING;
using SiTextSegment = ACE_MSS_SEGMENT;

inline constexpr uint32_t SI_DECOMPRESS_BUFFER = 4096;

// Parses a multiple_string_structure() of `count` bytes into `out` of
// *capacity bytes, using `decompress` (SI_DECOMPRESS_BUFFER bytes) for the
// compressed segments. On success *capacity and the header's first word
// hold the bytes used. SI_ERR_BUFFER_TOO_SMALL when the record does not
// fit; SI_ERR_FAILED for an unknown compression or when a count of the
// structure reaches past `count` (nothing outside is read); the decoder's
// error for a compressed segment it cannot expand. A failed record must not
// be used.
uint32_t si_mss_parse_into(uint8_t* decompress, const uint8_t* bytes, uint32_t count, SiTextRecord* out,
                           uint32_t* capacity);

// Copies a parsed record into `destination` of `capacity` bytes, rebuilding
// every pointer; the copy's header word holds the bytes used.
uint32_t si_mss_copy(const SiTextRecord* source, SiTextRecord* destination, uint32_t capacity);
