// The kit's strings, stored texts, language index and trace output.
#include "tvapp/gui/kit/kit_string.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hwaccess/uapi/vyr_print_args.h"
#include "tvapp/gui/gui_console.h"

namespace Core {
// Builds collected UTF-16 strings, serves stored texts from a cache of unpacked tables, and prints
// trace lines. Every maker ends in kit_string, which sets the length and the terminator. A stored
// text is copied out of its table's block into a new string, so strings don't depend on the cache
// after kit_texts_release. The language index is shared by all language-dependent lookups.
KitClass StringClass = widget_class<KitClass>("Core::String", &XObjectClass, sizeof(String));
}  // namespace Core

namespace {

int32_t g_language = 0;
// Each stored table unpacked once, on its first use; null for a corrupted one.
std::vector<std::pair<const KitStringTable*, uint16_t*>> g_tables;
constexpr uint16_t kEmpty[1] = {0};

const uint16_t* stored(const KitText& text) {
  if (!text.table) return nullptr;
  for (auto& [table, block] : g_tables) {
    if (table == text.table) return block ? KitStrings_At(table, block, text.index) : nullptr;
  }
  uint16_t* block = KitStrings_Unpack(text.table);
  if (!block) kit_trace_c("stored string table corrupted");
  // A null block is cached too, so a corrupted table is neither unpacked nor reported again. The
  // key is the table's address, which must stay valid while the entry exists.
  g_tables.emplace_back(text.table, block);
  return block ? KitStrings_At(text.table, block, text.index) : nullptr;
}

std::string utf8(const Core::String* s) {
  std::string out;
  const uint32_t n = kit_string_length(s);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t c = s->chars[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Two bytes carry 5 and 6 bits: 0xFC gives 0xC3 0xBC.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

Core::String* kit_string(const uint16_t* chars, uint32_t count) {
  // Keeps the byte count far from 32-bit overflow. Two strings within this limit can't wrap the
  // sum in kit_string_concat either, so a joined text that is too long ends here as null.
  if (count > 0xFFFFFu) return nullptr;
  // Only the characters are asked for as extra space; the terminator fits because the struct
  // already holds one element of chars.
  auto* s = static_cast<Core::String*>(kit_new_sized(&Core::StringClass, nullptr, count * 2));
  if (!s) return nullptr;
  s->length = count;
  if (chars && count) std::memcpy(s->chars, chars, count * 2);
  s->chars[count] = 0;
  return s;
}

// Null gives the empty string, which kit_text relies on when stored finds no text.
Core::String* kit_string_z(const uint16_t* chars) {
  uint32_t n = 0;
  while (chars && chars[n]) ++n;
  return kit_string(chars, n);
}

Core::String* kit_string_bytes(const char* bytes, uint32_t count) {
  Core::String* s = kit_string(nullptr, bytes ? count : 0);
  if (!s) return nullptr;
  // The cast stops sign extension where char is signed: byte 0xFC becomes 0x00FC, not 0xFFFC.
  for (uint32_t i = 0; i < s->length; ++i) s->chars[i] = static_cast<uint8_t>(bytes[i]);
  return s;
}

Core::String* kit_string_c(const char* text) {
  return kit_string_bytes(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

Core::String* kit_string_int(int32_t value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%ld", vyr::L(value));
  return kit_string_c(digits);
}

Core::String* kit_string_concat(const Core::String* a, const Core::String* b) {
  const uint32_t na = kit_string_length(a), nb = kit_string_length(b);
  Core::String* s = kit_string(nullptr, na + nb);
  if (!s) return nullptr;
  if (na) std::memcpy(s->chars, a->chars, na * 2);
  if (nb) std::memcpy(s->chars + na, b->chars, nb * 2);
  return s;
}

uint32_t kit_string_length(const Core::String* s) { return s ? s->length : 0; }

uint16_t kit_string_at(const Core::String* s, uint32_t index) { return s && index < s->length ? s->chars[index] : 0; }

void kit_string_printable(const Core::String* s, char* out, uint32_t size) {
  if (!out || size == 0) return;
  const uint32_t n = kit_string_length(s);
  uint32_t i = 0;
  // Stops one short of the size to leave room for the zero.
  for (; i < n && i + 1 < size; ++i) {
    const uint16_t c = s->chars[i];
    out[i] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  out[i] = 0;
}

int kit_string_equal(const Core::String* a, const Core::String* b) {
  const uint32_t n = kit_string_length(a);
  if (n != kit_string_length(b)) return 0;
  // The zero-length test comes first because either pointer may be null then.
  return n == 0 || std::memcmp(a->chars, b->chars, n * 2) == 0;
}

const uint16_t* kit_string_chars(const Core::String* s) { return s ? s->chars : kEmpty; }

Core::String* kit_text(const KitText& text) { return kit_string_z(stored(text)); }

Core::String* kit_lang_text(const KitLangText& text) { return kit_text(text.text[g_language]); }

int32_t kit_language() { return g_language; }

int kit_set_language(int32_t index) {
  if (index < 0 || index >= kKitLanguages) return -1;
  // Set before the ReInit run, so texts read again there come in the new language. Setting the
  // present language runs it as well.
  g_language = index;
  kit_reinit_all();
  return 0;
}

void kit_texts_release() {
  for (auto& entry : g_tables) KitStrings_Free(entry.second);
  g_tables.clear();
  g_language = 0;
}

void kit_trace(const Core::String* text) { gui_console("trace: %s\n", utf8(text).c_str()); }

void kit_trace_num(const Core::String* text, int32_t number) {
  gui_console("trace: %s %ld\n", utf8(text).c_str(), vyr::L(number));
}

void kit_trace_c(const char* text) { gui_console("trace: %s\n", text ? text : ""); }
