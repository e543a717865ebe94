// Length and copy of ATSC multiple-string text.
#include "tvapp/TMW/ace/ace_mss.h"

#include <cstring>

#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

bool is_8bit(uint8_t mode) { return mode == ACE_MSS_MODE_8BIT || mode == ACE_MSS_MODE_8BIT_ALT; }

bool has_strings(const ACE_MSS* mss) { return mss && mss->strings > 0 && mss->string; }

// Compares up to four characters, so the terminator counts too and "en" does not match "eng".
bool same_language(const char* entry, const char* wanted) { return std::strncmp(entry, wanted, 4) == 0; }

// The entry the text starts at: the first of the wanted language, else the
// first entry (whose language is then the one taken).
uint32_t chosen_entry(const ACE_MSS* mss, const char* language) {
  for (uint32_t i = 0; i < mss->strings; ++i) {
    if (same_language(mss->string[i].language, language)) return i;
  }
  // Entry 0 exists because the callers check has_strings first.
  return 0;
}

// The segments of an entry, or none when the entry has no segment list.
uint32_t segment_count(const ACE_MSS_STRING& s) { return s.segment ? s.segments : 0; }

uint32_t segment_bytes(const ACE_MSS_SEGMENT& seg) { return seg.data ? seg.bytes : 0; }

void copy_bytes(char* to, const uint8_t* from, uint32_t n) {
  // The source may be null when n is 0, and memcpy must not get a null pointer even for no bytes.
  if (n) std::memcpy(to, from, n);
}

}  // namespace

// Follows the same choice of entries and segments as Ace_MssGetString, so a buffer of the reported
// length holds the whole text. A change to one selection has to be made in both.
int Ace_MssGetLength(const ACE_MSS* mss, const char* language, uint32_t* length) {
  if (!language || !length) return ACE_ERROR_NULL_POINTER;
  *length = 0;
  if (!has_strings(mss)) return ACE_OK;
  const uint32_t first = chosen_entry(mss, language);
  const char* lang = mss->string[first].language;
  uint32_t total = 0;
  // Entries before the chosen one cannot match when the language was found, and later entries in
  // the same language add to the text.
  for (uint32_t i = first; i < mss->strings; ++i) {
    const ACE_MSS_STRING& s = mss->string[i];
    if (!same_language(s.language, lang)) continue;
    for (uint32_t k = 0; k < segment_count(s); ++k) {
      const ACE_MSS_SEGMENT& seg = s.segment[k];
      const uint32_t bytes = segment_bytes(seg);
      if (is_8bit(seg.mode)) {
        total += bytes;
      } else if (seg.mode == ACE_MSS_MODE_16BIT) {
        // Steps through whole pairs, so an odd last byte is ignored: 5 bytes are read as two
        // characters.
        for (uint32_t b = 0; b + 1 < bytes; b += 2) {
          if (seg.data[b] == 0) ++total;
        }
      }
    }
  }
  *length = total + 1;
  return ACE_OK;
}

int Ace_MssGetString(const ACE_MSS* mss, const char* language, char* buffer, uint32_t* length, char* out_language) {
  if (!language || !buffer || !length || !out_language) return ACE_ERROR_NULL_POINTER;
  // The caller's *length is the buffer size on entry and the result on return, so the size is kept
  // aside.
  const uint32_t size = *length;
  // With no text, the function returns here before out_language is written.
  if (!has_strings(mss)) {
    if (size > 0) buffer[0] = '\0';
    *length = 0;
    return ACE_OK;
  }
  const uint32_t first = chosen_entry(mss, language);
  const char* lang = mss->string[first].language;
  std::memcpy(out_language, lang, 3);
  // Terminated by hand, so the caller gets a proper string whatever the entry's fourth byte holds.
  out_language[3] = '\0';
  if (size == 0) return ACE_OK;  // no room for even the terminator

  // From here on pos stays below size, so there is room for a terminator at buffer[pos] wherever
  // the copy stops.
  uint32_t pos = 0;
  for (uint32_t i = first; i < mss->strings; ++i) {
    const ACE_MSS_STRING& s = mss->string[i];
    if (!same_language(s.language, lang)) continue;
    for (uint32_t k = 0; k < segment_count(s); ++k) {
      const ACE_MSS_SEGMENT& seg = s.segment[k];
      const uint32_t bytes = segment_bytes(seg);
      if (is_8bit(seg.mode)) {
        // The strict comparison reserves the terminator's byte. For "Hel" and "lo" with size 5, 3
        // < 5 copies the first segment whole; 3 + 2 is not below 5, so 5 - 1 - 3 = 1 byte of the
        // second follows and the text is "Hell".
        if (pos + bytes < size) {
          copy_bytes(buffer + pos, seg.data, bytes);
          pos += bytes;
        } else {
          // What fits, then the terminator in the buffer's last byte; the
          // length stays as given.
          copy_bytes(buffer + pos, seg.data, size - 1 - pos);
          buffer[size - 1] = '\0';
          return ACE_OK;
        }
      } else if (seg.mode == ACE_MSS_MODE_16BIT) {
        for (uint32_t b = 0; b + 1 < bytes; b += 2) {
          if (seg.data[b] != 0) continue;
          // Stops when the next character would take the terminator's place. "Wide" with size 3
          // stores W and i, then stops at pos 2 with "Wi" and *length 2.
          if (pos + 1 >= size) {
            buffer[pos] = '\0';
            *length = pos;
            return ACE_OK;
          }
          buffer[pos++] = static_cast<char>(seg.data[b + 1]);
        }
      }
    }
  }
  buffer[pos] = '\0';
  *length = pos + 1;
  return ACE_OK;
}

int tmw_mss_to_string(const ACE_MSS* mss, char** out) {
  if (!out) return ACE_ERROR_NULL_POINTER;
  *out = nullptr;
  char* text = nullptr;
  // Testing has_strings in the condition lets a null or empty structure skip the loop and reach
  // the empty text below.
  for (uint32_t i = 0; has_strings(mss) && i < mss->strings; ++i) {
    const ACE_MSS_STRING& s = mss->string[i];
    // Unlike the two functions above, this takes English alone and does not fall back to the first
    // entry's language.
    if (!same_language(s.language, "eng")) continue;
    // One pass measures and a second copies. Both must skip the same segments, otherwise the block
    // would not fit the text.
    uint32_t total = 0;
    for (uint32_t k = 0; k < segment_count(s); ++k) {
      if (is_8bit(s.segment[k].mode)) total += segment_bytes(s.segment[k]);
    }
    char* next = static_cast<char*>(VyrCore_MemAlloc(total + 1));
    if (!next) {
      // The text of an earlier entry would be lost here, so it is freed; *out is still null.
      if (text) VyrCore_MemFree(text);
      return ACE_ERROR_NO_MEMORY;
    }
    uint32_t pos = 0;
    for (uint32_t k = 0; k < segment_count(s); ++k) {
      const ACE_MSS_SEGMENT& seg = s.segment[k];
      if (!is_8bit(seg.mode)) continue;
      copy_bytes(next + pos, seg.data, segment_bytes(seg));
      pos += segment_bytes(seg);
    }
    next[pos] = '\0';
    // The last English entry wins: the text of an earlier one goes.
    if (text) VyrCore_MemFree(text);
    text = next;
  }
  if (!text) {
    // Success thus hands the caller a block to free even when there is no English text.
    text = static_cast<char*>(VyrCore_MemAlloc(1));
    if (!text) return ACE_ERROR_NO_MEMORY;
    text[0] = '\0';
  }
  *out = text;
  return ACE_OK;
}
