// ATSC multiple-string text as the PSIP engine delivers it, already
// decoded: a list of string entries, one per language, each a list of
// segments. The helpers measure and copy the text of one language.
#pragma once

#include <cstddef>
#include <cstdint>

// Segment modes: 8-bit characters, and 16-bit characters stored high byte
// first (of which only those with a high byte of 0 are kept).
inline constexpr uint8_t ACE_MSS_MODE_8BIT = 0x00;
inline constexpr uint8_t ACE_MSS_MODE_8BIT_ALT = 0xFF;
inline constexpr uint8_t ACE_MSS_MODE_16BIT = 0x3F;

struct ACE_MSS_SEGMENT {
  uint8_t mode;
  uint8_t reserved[3];
  uint32_t bytes;  // number of bytes at `data`
  const uint8_t* data;
};

struct ACE_MSS_STRING {
  char language[4];   // ISO 639 code, three letters and the terminator
  uint32_t segments;  // number of segments at `segment`
  const ACE_MSS_SEGMENT* segment;
};

struct ACE_MSS {
  uint32_t unused;
  uint32_t strings;  // number of entries at `string`
  const ACE_MSS_STRING* string;
};

static_assert(sizeof(ACE_MSS_SEGMENT) == 12 && offsetof(ACE_MSS_SEGMENT, bytes) == 4 &&
              offsetof(ACE_MSS_SEGMENT, data) == 8);
static_assert(sizeof(ACE_MSS_STRING) == 12 && offsetof(ACE_MSS_STRING, segments) == 4 &&
              offsetof(ACE_MSS_STRING, segment) == 8);
static_assert(sizeof(ACE_MSS) == 12 && offsetof(ACE_MSS, strings) == 4 && offsetof(ACE_MSS, string) == 8);

// The bytes the text of `language` needs, terminator included, in *length
// (0 for a missing or empty structure). When no entry has the language,
// the first entry's language is taken. 0, or 14 for a null language or
// out-pointer.
int Ace_MssGetLength(const ACE_MSS* mss, const char* language, uint32_t* length);

// Copies the text of `language` (or of the first entry's language) into
// `buffer` of *length bytes and the language taken into `out_language` (4
// bytes). At the end *length is the number of characters plus 1; a text cut
// short by the buffer is terminated in its last byte with *length
// unchanged (8-bit segments), or where it stopped, with *length that
// position (16-bit segments). 0, or 14 when any pointer but `mss` is null.
int Ace_MssGetString(const ACE_MSS* mss, const char* language, char* buffer, uint32_t* length, char* out_language);

// The English ("eng") text of the last English entry, 8-bit segments only,
// in a new VyrCore_MemAlloc block that the caller frees with VyrCore_MemFree;
// an empty text when there is none. 0; 14 for a null out-pointer, 6 when no
// memory is left (*out null).
int tmw_mss_to_string(const ACE_MSS* mss, char** out);
