// Strings, stored texts, the language index and the trace output.
#include <string>
#include <vector>

#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/kit/kit_testing.h"

namespace {

using kittest::Kit;

using Table = kittest::StoredTexts;

// Checks the string makers, stored texts, language choice and trace lines through their public
// functions. str copies a kit string into a std::u16string by its length, so comparisons also
// catch a wrong length, and a null string compares as empty. Trace tests capture the console
// output and compare it whole.
std::u16string str(const Core::String* s) {
  return std::u16string(kit_string_chars(s), kit_string_chars(s) + kit_string_length(s));
}

using Strings = Kit;

TEST_F(Strings, MadeFromBytesNumbersAndTextsTheyHoldTheirCharacters) {
  // The literal is split because a hex escape takes every hex digit after it, and the final e
  // would be read as part of \xDF.
  Core::String* s = kit_string_bytes(
      "Gr\xFC\xDF"
      "e",
      5);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(kit_string_length(s), 5u);
  EXPECT_EQ(kit_string_at(s, 2), 0xFC) << "bytes are ISO 8859-1";
  EXPECT_EQ(kit_string_at(s, 5), 0) << "past the end";
  // Reads the stored terminator itself; kit_string_at would answer 0 here from its bounds check
  // alone.
  EXPECT_EQ(kit_string_chars(s)[5], 0) << "terminated";
  struct {
    int32_t value;
    const char16_t* text;
  } numbers[] = {{0, u"0"}, {-12, u"-12"}, {2147483647, u"2147483647"}};
  for (const auto& n : numbers) EXPECT_EQ(str(kit_string_int(n.value)), n.text) << n.value;
  EXPECT_EQ(str(kit_string_concat(kit_string_c("Channel "), kit_string_int(5))), u"Channel 5");
  EXPECT_TRUE(kit_string_equal(kit_string_c("a"), kit_string_c("a")));
  EXPECT_FALSE(kit_string_equal(kit_string_c("a"), kit_string_c("ab")));
  EXPECT_TRUE(kit_string_equal(nullptr, kit_string_c("")));
  EXPECT_EQ(kit_string_length(nullptr), 0u);
  // Nothing marks these strings, so one collection frees them all and s must not be used
  // afterwards.
  kit_collect();
  EXPECT_EQ(kit_object_count(), 0u) << "strings are collected like any object";
}

// A text for a console line: printable ASCII kept, any other character (a line feed, a byte past 0x7E) a '?', cut to
// the buffer with its zero; nothing for a null string.
TEST_F(Strings, APrintableCopyMarksOtherCharactersAndFitsItsBuffer) {
  char out[8];
  kit_string_printable(kit_string_bytes("a\nb\xFC"
                                        "c",
                                        5),
                       out, sizeof out);
  EXPECT_STREQ(out, "a?b?c");
  // Ten characters into eight bytes: seven are kept and the last byte holds the zero.
  kit_string_printable(kit_string_c("Brightness"), out, sizeof out);
  EXPECT_STREQ(out, "Brightn");
  kit_string_printable(nullptr, out, sizeof out);
  EXPECT_STREQ(out, "");
}

TEST_F(Strings, LanguageConstantsFollowTheGlobalIndex) {
  // Entries 0 to 2 are one text in the three languages; entry 3 is a plain constant that ignores
  // the index.
  const Table t({u"Menu", u"Men\u00FA", u"Menu FR", u"Exit"});
  const KitLangText menu{{{&t.table, 0}, {&t.table, 1}, {&t.table, 2}}};
  EXPECT_EQ(str(kit_text({&t.table, 3})), u"Exit");
  EXPECT_EQ(str(kit_lang_text(menu)), u"Menu");
  ASSERT_EQ(kit_set_language(1), 0);
  EXPECT_EQ(kit_language(), 1);
  EXPECT_EQ(str(kit_lang_text(menu)), u"Men\u00FA");
  // 3 is the first index past the languages, -1 the first below them.
  EXPECT_EQ(kit_set_language(3), -1);
  EXPECT_EQ(kit_set_language(-1), -1);
  EXPECT_EQ(kit_language(), 1) << "a refused index changes nothing";
  EXPECT_EQ(str(kit_text({&t.table, 9})), u"") << "past the table";
}

TEST_F(Strings, ACorruptedTableGivesEmptyTextsAndATrace) {
  Table t({u"Hello"});
  // Must happen before the first lookup, since the table is unpacked only then.
  t.packed[8] += 2;  // the header claims more than the payload unpacks to
  std::string out = guitest::printed([&] { EXPECT_EQ(str(kit_text({&t.table, 0})), u""); });
  EXPECT_EQ(out, "trace: stored string table corrupted\n");
  // The second lookup finds the cached null block, so the text is still empty but nothing is
  // printed.
  out = guitest::printed([&] { EXPECT_EQ(str(kit_text({&t.table, 0})), u""); });
  EXPECT_EQ(out, "") << "reported once";
}

TEST_F(Strings, TraceLinesCarryTheTextAsUtf8) {
  const std::string out = guitest::printed([] {
    kit_trace(kit_string_c("settings loaded"));
    kit_trace_num(kit_string_bytes("Gr\xFC\xDF"
                                   "e",
                                   5),
                  42);
    // A null text still prints the prefix, its space and the newline.
    kit_trace(nullptr);
  });
  EXPECT_EQ(out,
            "trace: settings loaded\ntrace: Gr\xC3\xBC\xC3\x9F"
            "e 42\ntrace: \n");
}

}  // namespace
