// Multiple-string text (ATSC A/65 structures built by hand): the language
// chosen, 8-bit and 16-bit segments, truncation by the buffer, and the
// English text of tmw_mss_to_string.
#include "tvapp/TMW/ace/ace_mss.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tvapp/TMW/ace/ace_heap_testing.h"
#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

// Builds a segment that points at the given text without copying it. With bytes left at 0 the
// length comes from strlen; 16-bit text needs an explicit count because its zero high bytes would
// end strlen early.
ACE_MSS_SEGMENT seg(uint8_t mode, const char* text, uint32_t bytes = 0) {
  ACE_MSS_SEGMENT s{};
  s.mode = mode;
  s.bytes = bytes ? bytes : static_cast<uint32_t>(std::strlen(text));
  s.data = reinterpret_cast<const uint8_t*>(text);
  return s;
}

// The language must have its terminator, as four bytes are copied. The segments are referenced, so
// the caller's array has to outlive the entry.
ACE_MSS_STRING entry(const char* language, const ACE_MSS_SEGMENT* segments, uint32_t count) {
  ACE_MSS_STRING s{};
  std::memcpy(s.language, language, 4);
  s.segments = count;
  s.segment = segments;
  return s;
}

ACE_MSS mss(const ACE_MSS_STRING* strings, uint32_t count) { return ACE_MSS{0, count, strings}; }

// Length, then a copy into a buffer of that length.
struct Text {
  // What Ace_MssGetLength reported, kept apart from length, which is what Ace_MssGetString left
  // behind.
  uint32_t needed = 0;
  std::string text;
  uint32_t length = 0;
  std::string language;
};
// Runs both functions on the same input. The parameter shorter reduces the size offered below the
// size needed; it must not exceed that size, as the subtraction is unsigned, and the text must fit
// the 64-byte buffer.
Text read(const ACE_MSS* m, const char* language, int shorter = 0) {
  Text t;
  EXPECT_EQ(Ace_MssGetLength(m, language, &t.needed), ACE_OK);
  char buffer[64];
  // Filled with a nonzero character, so a zero byte found afterwards was written by the copy.
  std::memset(buffer, '#', sizeof buffer);
  t.length = t.needed - static_cast<uint32_t>(shorter);
  char lang[4] = {'?', '?', '?', '?'};
  EXPECT_EQ(Ace_MssGetString(m, language, buffer, &t.length, lang), ACE_OK);
  EXPECT_NE(std::memchr(buffer, 0, sizeof buffer), nullptr);
  t.text = buffer;
  // The array starts without a terminator, so strnlen keeps the read within its four bytes.
  t.language.assign(lang, strnlen(lang, 4));
  return t;
}

TEST(AceMss, TheRequestedLanguageIsReadAndItsLaterEntriesJoinIt) {
  const ACE_MSS_SEGMENT good[] = {seg(0, "Good ")};
  const ACE_MSS_SEGMENT bon[] = {seg(0, "Bonjour")};
  const ACE_MSS_SEGMENT day[] = {seg(0xFF, "da"), seg(0, "y")};
  // The English entries are not neighbours, which shows that the copy skips the other languages
  // and carries on.
  const ACE_MSS_STRING strings[] = {entry("fra", bon, 1), entry("eng", good, 1), entry("spa", bon, 1),
                                    entry("eng", day, 2)};
  const ACE_MSS m = mss(strings, 4);
  Text t = read(&m, "eng");
  // "Good " has 5 bytes, "da" 2 and "y" 1, plus the terminator: 9. Mode 0xFF counts as 8-bit like
  // mode 0.
  EXPECT_EQ(t.needed, 9u);
  EXPECT_EQ(t.text, "Good day");
  EXPECT_EQ(t.length, 9u);
  EXPECT_EQ(t.language, "eng");
}

TEST(AceMss, AStringLackingTheLanguageYieldsItsFirstLanguagesText) {
  const ACE_MSS_SEGMENT bon[] = {seg(0, "Bonjour")};
  const ACE_MSS_SEGMENT hola[] = {seg(0, "Hola")};
  const ACE_MSS_STRING strings[] = {entry("fra", bon, 1), entry("spa", hola, 1)};
  const ACE_MSS m = mss(strings, 2);
  // No entry is "deu", so the first entry's "fra" is taken and the "spa" entry stays out: 7
  // characters and the terminator make 8.
  Text t = read(&m, "deu");
  EXPECT_EQ(t.text, "Bonjour");
  EXPECT_EQ(t.length, 8u);
  EXPECT_EQ(t.language, "fra");
}

TEST(AceMss, SixteenBitSegmentsKeepOnlyCharactersWithAHighByteOfZero) {
  static const char wide[] = {0x00, 0x41, 0x4E, 0x2D};  // U+0041, U+4E2D
  const ACE_MSS_SEGMENT segments[] = {seg(0x3F, wide, 4)};
  const ACE_MSS_STRING strings[] = {entry("eng", segments, 1)};
  const ACE_MSS m = mss(strings, 1);
  Text t = read(&m, "eng");
  // The pair 00 41 counts as one character and 4E 2D is dropped, leaving "A" and the terminator.
  EXPECT_EQ(t.needed, 2u);
  EXPECT_EQ(t.text, "A");
  EXPECT_EQ(t.length, 2u);
}

TEST(AceMss, OtherModesContributeNothing) {
  // Mode 0x3E lies right beside the 16-bit mode 0x3F, so a loose comparison would show up here.
  const ACE_MSS_SEGMENT segments[] = {seg(0, "ab"), seg(0x01, "zz"), seg(0x3E, "zz"), seg(0, "c")};
  const ACE_MSS_STRING strings[] = {entry("eng", segments, 4)};
  const ACE_MSS m = mss(strings, 1);
  Text t = read(&m, "eng");
  // Three characters and the terminator; the four bytes in the unknown modes are not counted.
  EXPECT_EQ(t.needed, 4u);
  EXPECT_EQ(t.text, "abc");
}

TEST(AceMss, ABufferOneShortTruncatesByOneTerminatedWithTheLengthUnchanged) {
  const ACE_MSS_SEGMENT segments[] = {seg(0, "Hel"), seg(0, "lo")};
  const ACE_MSS_STRING strings[] = {entry("eng", segments, 2)};
  const ACE_MSS m = mss(strings, 1);
  // The text needs 6 bytes and is offered 5. "Hel" fits whole, and of "lo" one character is left
  // room for.
  Text t = read(&m, "eng", 1);
  EXPECT_EQ(t.needed, 6u);
  EXPECT_EQ(t.text, "Hell");
  EXPECT_EQ(t.length, 5u);
  // A buffer of one byte holds the terminator only.
  char one = '#';
  uint32_t length = 1;
  char lang[4];
  // With size 1 the first segment does not fit and 1 - 1 - 0 = 0 bytes of it are copied, so the
  // terminator goes to the first byte.
  EXPECT_EQ(Ace_MssGetString(&m, "eng", &one, &length, lang), ACE_OK);
  EXPECT_EQ(one, '\0');
  EXPECT_EQ(length, 1u);
}

TEST(AceMss, ASixteenBitTextCutShortEndsWhereItStopped) {
  static const char wide[] = {0x00, 'W', 0x00, 'i', 0x00, 'd', 0x00, 'e'};
  const ACE_MSS_SEGMENT segments[] = {seg(0x3F, wide, 8)};
  const ACE_MSS_STRING strings[] = {entry("eng", segments, 1)};
  const ACE_MSS m = mss(strings, 1);
  Text t = read(&m, "eng", 2);  // needs 5, has 3
  EXPECT_EQ(t.text, "Wi");
  // The 16-bit case reports where it stopped, 2, whereas the 8-bit case above leaves the offered
  // size in place.
  EXPECT_EQ(t.length, 2u);
}

TEST(AceMss, MissingPartsAndNullPointers) {
  // A starting value other than 0 shows that the function really writes the 0 expected below.
  uint32_t length = 99;
  char buffer[4] = {'#', '#', '#', '#'};
  char lang[4];
  EXPECT_EQ(Ace_MssGetLength(nullptr, "eng", &length), ACE_OK);
  EXPECT_EQ(length, 0u);
  const ACE_MSS empty = mss(nullptr, 0);
  length = 4;
  // An empty structure is no error: the buffer becomes an empty string and the length drops from 4
  // to 0.
  EXPECT_EQ(Ace_MssGetString(&empty, "eng", buffer, &length, lang), ACE_OK);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(length, 0u);

  // The pointers are checked before the structure is looked at, so a null one is reported even
  // when there is no text to copy.
  EXPECT_EQ(Ace_MssGetLength(&empty, nullptr, &length), ACE_ERROR_NULL_POINTER);
  EXPECT_EQ(Ace_MssGetLength(&empty, "eng", nullptr), ACE_ERROR_NULL_POINTER);
  EXPECT_EQ(Ace_MssGetString(&empty, nullptr, buffer, &length, lang), ACE_ERROR_NULL_POINTER);
  EXPECT_EQ(Ace_MssGetString(&empty, "eng", nullptr, &length, lang), ACE_ERROR_NULL_POINTER);
  EXPECT_EQ(Ace_MssGetString(&empty, "eng", buffer, nullptr, lang), ACE_ERROR_NULL_POINTER);
  EXPECT_EQ(Ace_MssGetString(&empty, "eng", buffer, &length, nullptr), ACE_ERROR_NULL_POINTER);
}

TEST(AceMss, TheLastEnglishEntryWinsAndTheEarlierTextsAreFreed) {
  const ACE_MSS_SEGMENT first[] = {seg(0, "First")};
  const ACE_MSS_SEGMENT bon[] = {seg(0, "Bonjour")};
  static const char wide[] = {0x00, 'X'};
  // The 16-bit segment between the two 8-bit ones must leave no trace, neither its character nor a
  // gap.
  const ACE_MSS_SEGMENT last[] = {seg(0, "La"), seg(0x3F, wide, 2), seg(0xFF, "st")};
  // Three English entries make the function replace its text twice, so both earlier blocks have to
  // be returned.
  const ACE_MSS_STRING strings[] = {entry("eng", first, 1), entry("fra", bon, 1), entry("eng", first, 1),
                                    entry("eng", last, 3)};
  const ACE_MSS m = mss(strings, 4);
  // Counts are compared with this starting value, because other code may hold blocks of its own.
  const size_t before = acetest::heap_live_count();
  char* text = nullptr;
  ASSERT_EQ(tmw_mss_to_string(&m, &text), ACE_OK);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Last");                         // 8-bit segments only
  EXPECT_EQ(acetest::heap_live_count(), before + 1);  // the result, and nothing else
  EXPECT_TRUE(acetest::heap_live(text));
  EXPECT_EQ(VyrCore_MemFree(text), 0);

  const ACE_MSS_STRING french[] = {entry("fra", bon, 1)};
  const ACE_MSS none = mss(french, 1);
  // The cast gives both list elements the same type; a bare nullptr would keep the compiler from
  // deducing the list's element type.
  for (const ACE_MSS* source : {&none, static_cast<const ACE_MSS*>(nullptr)}) {
    text = nullptr;
    ASSERT_EQ(tmw_mss_to_string(source, &text), ACE_OK);
    // With no English entry, or no structure at all, the result is an empty text in a block of its
    // own, which the test frees like any other.
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(VyrCore_MemFree(text), 0);
  }
  // Back at the starting count, so neither the replaced texts nor the empty ones were left
  // allocated.
  EXPECT_EQ(acetest::heap_live_count(), before);
  EXPECT_EQ(tmw_mss_to_string(&m, nullptr), ACE_ERROR_NULL_POINTER);
}

}  // namespace
