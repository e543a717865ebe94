// The kit's texts: immutable UTF-16 strings (kit objects, freed by the
// collector), the stored string constants (a string table in the kit's
// compressed form, kit_resource.h) and the language-dependent ones, chosen
// by the global language index 0 to 2, and the trace output.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_object.h"
#include "tvapp/gui/kit_resource.h"

namespace Core {

struct String : XObject {
  uint32_t length;
  uint16_t chars[1];  // `length` characters and a terminating 0
};
extern KitClass StringClass;

}  // namespace Core

// A stored constant: string `index` of a stored table.
struct KitText {
  const KitStringTable* table;
  uint32_t index;
};
// A language-dependent stored constant: one text per language.
struct KitLangText {
  KitText text[3];
};

inline constexpr int32_t kKitLanguages = 3;

// A new string of `count` characters (null on no memory); `chars` may be null
// for a string of zeros the maker fills before anyone sees it.
Core::String* kit_string(const uint16_t* chars, uint32_t count);
// A zero-terminated 16-bit text.
Core::String* kit_string_z(const uint16_t* chars);
// Each byte widened to the character of the same value (ISO 8859-1).
Core::String* kit_string_bytes(const char* bytes, uint32_t count);
Core::String* kit_string_c(const char* text);
// The decimal text of `value`.
Core::String* kit_string_int(int32_t value);
Core::String* kit_string_concat(const Core::String* a, const Core::String* b);
uint32_t kit_string_length(const Core::String* s);              // 0 for null
uint16_t kit_string_at(const Core::String* s, uint32_t index);  // 0 past the end
// 1 when both hold the same characters (two nulls are equal, null and empty too).
int kit_string_equal(const Core::String* a, const Core::String* b);
// Zero-terminated characters (a static empty text for null).
const uint16_t* kit_string_chars(const Core::String* s);
// The text for a console line into `out` (`size` bytes with its zero, size above 0): printable ASCII as it is, any
// other character as '?', cut to fit.
void kit_string_printable(const Core::String* s, char* out, uint32_t size);

// A stored constant as a new string; the empty string when the table is
// corrupted or the index lies past it (reported once per table through the trace).
Core::String* kit_text(const KitText& text);
// The language-dependent constant in the present language.
Core::String* kit_lang_text(const KitLangText& text);
// The global language index, 0 to 2. Setting it runs ReInit on every live
// object (the views read their texts again); an index outside 0 to 2 is
// refused (-1) and changes nothing.
int32_t kit_language();
int kit_set_language(int32_t index);
// Frees the unpacked stored tables (the program's end, a test's tear-down).
void kit_texts_release();

// The trace output: "trace: " then the text (as UTF-8) and a newline; the
// second form adds a space and the decimal number.
void kit_trace(const Core::String* text);
void kit_trace_num(const Core::String* text, int32_t number);
void kit_trace_c(const char* text);
