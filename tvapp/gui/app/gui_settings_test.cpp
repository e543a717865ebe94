// The settings table and its file on the test's settings file
// (gui_nvm_testing.h).
#include "tvapp/gui/app/gui_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tvapp/gui/app/gui_nvm_testing.h"

namespace {

using guiapptest::g_nvm;
using guiapptest::NvmFile;
using Pairs = std::vector<std::pair<std::string, std::string>>;

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nvm = NvmFile{};
    HashTable_Clear();
  }
  void TearDown() override { HashTable_Clear(); }

  static Pairs entries() {
    Pairs out;
    for (const HashTableEntry* e = HashTable_Head(); e != nullptr; e = e->next) out.emplace_back(e->key, e->value);
    return out;
  }
  static Pairs reload() {
    // The load appends without looking for equal keys, so entries left in the table would show up
    // twice in the result.
    HashTable_Clear();
    EXPECT_EQ(HashTable_Load(), 0);
    return entries();
  }
};

TEST_F(Settings, TwoEntriesAreEighteenBytesAndReadBackInOrder) {
  ASSERT_EQ(HashTable_Put("a", "1"), 0);
  ASSERT_EQ(HashTable_Put("bb", "22"), 0);
  EXPECT_EQ(HashTable_Save(), 0);
  // 8 bytes for the first line and 10 for the second, newlines included.
  EXPECT_EQ(g_nvm.bytes, std::string("[a]=<1>\n[bb]=<22>\n"));
  EXPECT_EQ(g_nvm.writes, 4) << "each line and its newline are two writes";
  EXPECT_EQ(g_nvm.flushes, 1);
  EXPECT_EQ(reload(), (Pairs{{"a", "1"}, {"bb", "22"}}));
}

// The parser rejects an empty key or value and the load stops there, so writing either entry would
// lose "c" behind it.
TEST_F(Settings, AnEmptyKeyOrValueIsNotWrittenAndLeavesNoGap) {
  HashTable_Put("a", "1");
  HashTable_Put("", "x");
  HashTable_Put("b", "");
  HashTable_Put("c", "3");
  EXPECT_EQ(HashTable_Save(), 0);
  EXPECT_EQ(g_nvm.bytes, std::string("[a]=<1>\n[c]=<3>\n"));
}

TEST_F(Settings, EmptyOrNewFilesReadNothing) {
  EXPECT_EQ(HashTable_Load(), kHashTableNothingRead) << "a new file reads as zeros";
  g_nvm.bytes = std::string(300, '\0');
  EXPECT_EQ(HashTable_Load(), kHashTableNothingRead);
  // A newline as the first byte is the end mark a shorter save leaves, so the valid line behind it
  // must stay unread.
  g_nvm.bytes = "\n[a]=<1>\n";
  EXPECT_EQ(HashTable_Load(), kHashTableNothingRead) << "an empty first line";
  EXPECT_EQ(HashTable_Count(), 0);
}

TEST_F(Settings, TheLoadEndsAtTheFirstLineThatDoesNotParse) {
  struct Case {
    const char* file;
    Pairs loaded;
  };
  // The key opens at the first "[" and closes at the last unescaped "]"; the value ends at the
  // last ">". So "junk" and "tail" are ignored, and "[k[1]]=<v<w>>" gives "k[1]" and "v<w>". A
  // line without its newline does not count. Every case loads at least one line, which is why the
  // result is 0 even where a bad line ended the load.
  const Case cases[] = {
      {"[a]=<1>\n[b]<2>\n[c]=<3>\n", {{"a", "1"}}},
      {"junk[a]=<1>tail\n", {{"a", "1"}}},
      {"[a]=<1>\nno bracket\n[c]=<3>\n", {{"a", "1"}}},
      {"[a]=<1>\n[]=<2>\n", {{"a", "1"}}},
      {"[a]=<1>\n[b]=<>\n", {{"a", "1"}}},
      {"[a]=<1>\n[b]=<2", {{"a", "1"}}},
      {"[k[1]]=<v<w>>\n", {{"k[1]", "v<w>"}}},
      {"[a]=<1>\n[a]=<2>\n", {{"a", "1"}, {"a", "2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    HashTable_Clear();
    g_nvm.bytes = c.file;
    EXPECT_EQ(HashTable_Load(), 0);
    EXPECT_EQ(entries(), c.loaded);
  }
  // Uses the entries the last case left in the table, so the case with two equal keys has to stay
  // last.
  char value[kHashTableTextSize];
  ASSERT_EQ(HashTable_Get("a", value), 0);
  EXPECT_STREQ(value, "1") << "the first of two equal keys";
}

TEST_F(Settings, AnyValueReadsBackAndForgesNoLine) {
  // Stored as one line with the value x\]y\n[z\]=<1>, where \n is two characters. The escaped
  // brackets let the parser's backward search pass them and stop at the key's own "]".
  HashTable_Put("first", "x]y\n[z]=<1>");
  HashTable_Put("neg", "-5");
  // The value holds a backslash followed by the letter n, which must not come back as a newline,
  // and ends in a backslash, which must not swallow the closing ">".
  HashTable_Put("slash", "a\\]\\n\\");
  HashTable_Put("last", "9");
  EXPECT_EQ(HashTable_Save(), 0);
  EXPECT_EQ(reload(), (Pairs{{"first", "x]y\n[z]=<1>"}, {"neg", "-5"}, {"slash", "a\\]\\n\\"}, {"last", "9"}}));
  EXPECT_EQ(HashTable_Find("z"), nullptr);
}

// Both texts double to 510 bytes, so the line is 1 + 510 + 3 + 510 + 1 + 1 = 1026 bytes, the
// longest there can be, and still fits one 1040-byte read. The entry after it shows that the load
// steps on by the escaped length.
TEST_F(Settings, LongestKeyAndValueReadBackWhenEveryByteIsEscaped) {
  const std::string key(255, '\n');
  const std::string value(255, ']');
  HashTable_Put(key.c_str(), value.c_str());
  HashTable_Put("after", "1");
  EXPECT_EQ(HashTable_Save(), 0);
  EXPECT_EQ(reload(), (Pairs{{key, value}, {"after", "1"}}));
}

TEST_F(Settings, TextsAreCutTo255Characters) {
  const std::string text(300, 'k');
  HashTable_Put(text.c_str(), text.c_str());
  EXPECT_EQ(std::strlen(HashTable_Head()->key), 255u);
  EXPECT_EQ(std::strlen(HashTable_Head()->value), 255u);
  // Put cuts a long text, but the parser refuses one: the 256th character fails the line, and as
  // it is the first line, nothing is read.
  g_nvm.bytes = "[" + std::string(256, 'k') + "]=<1>\n";
  HashTable_Clear();
  EXPECT_EQ(HashTable_Load(), kHashTableNothingRead) << "a stored key past the field ends the load";
}

TEST_F(Settings, AShorterSaveLeavesNoOldLinesBehind) {
  HashTable_Put("a", "1");
  HashTable_Put("b", "2");
  HashTable_Put("c", "3");
  EXPECT_EQ(HashTable_Save(), 0);
  HashTable_Remove("a");
  EXPECT_EQ(HashTable_Save(), 0);
  // The first save holds 24 bytes and the second 16. Byte 16 is the "[" of the old third line, so
  // it becomes the newline that ends the load.
  EXPECT_EQ(g_nvm.bytes.substr(0, 17), std::string("[b]=<2>\n[c]=<3>\n\n"));
  EXPECT_EQ(reload(), (Pairs{{"b", "2"}, {"c", "3"}})) << "the old third line starts where the new text ends";
}

// A file of garbage up to the file's size, rewritten (the defaults a start
// takes when nothing reads), keeps none of its tail: the file ends with the
// save's lines and the empty line after them.
TEST_F(Settings, ASaveOverALongerFileCutsTheFileAfterIt) {
  std::string garbage(kGuiSettingsFileSize, '\0');
  // The bytes run from "A" to "u", so the garbage holds neither a 0 nor a newline.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>('A' + i * 7 % 53);
  // The second file has zeros from byte 100 to 999 and garbage again behind them, so only a real
  // cut removes its tail.
  for (const std::string& old : {garbage, garbage.substr(0, 100) + std::string(900, '\0') + garbage.substr(0, 50)}) {
    SCOPED_TRACE(old.size());
    g_nvm.bytes = old;
    HashTable_Clear();
    HashTable_Put("a", "1");
    HashTable_Put("b", "2");
    ASSERT_EQ(HashTable_Save(), 0);
    const std::string lines = "[a]=<1>\n[b]=<2>\n";
    EXPECT_EQ(g_nvm.bytes, old[lines.size()] != 0 ? lines + "\n" : lines);
    EXPECT_EQ(reload(), (Pairs{{"a", "1"}, {"b", "2"}}));
  }
}

// Settings that would not fit the file are not saved at all, with a line:
// the file keeps the last save whole, never a line cut off; what fits again
// saves again.
TEST_F(Settings, ASaveThatWouldNotFitIsRefusedWholeAndSaysSo) {
  const std::string value(255, 'v');
  char key[16];
  for (int i = 0; i < 120; ++i) {
    std::snprintf(key, sizeof key, "k%03d", i);
    HashTable_Put(key, value.c_str());
  }
  // 120 lines of 265 bytes make 31800, well inside the file.
  ASSERT_EQ(HashTable_Save(), 0);
  const std::string stored = g_nvm.bytes;
  ASSERT_GT(stored.size(), 31000u);
  for (int i = 120; i < 260; ++i) {
    std::snprintf(key, sizeof key, "k%03d", i);
    HashTable_Put(key, value.c_str());
  }
  // The save measures everything before its first write, so a refused one must leave this count
  // unchanged.
  const int32_t writes = g_nvm.writes;
  testing::internal::CaptureStdout();
  EXPECT_EQ(HashTable_Save(), kHashTableWriteFailed);
  const std::string said = testing::internal::GetCapturedStdout();
  const size_t line = std::string("[k000]=<>\n").size() + value.size();
  // 260 lines of 265 bytes make 68900, more than the 65536 the file may hold.
  EXPECT_EQ(said, "GUI settings: " + std::to_string(260 * line) +
                      " bytes of settings do not fit the settings file's 65536: nothing saved\n");
  EXPECT_EQ(g_nvm.writes, writes) << "nothing written";
  EXPECT_EQ(g_nvm.bytes, stored);
  // Reloading also drops the 140 unsaved entries from the table, so the five added next bring it
  // to 125 entries, or 33125 bytes.
  EXPECT_EQ(reload().size(), 120u);
  for (int i = 120; i < 125; ++i) {
    std::snprintf(key, sizeof key, "k%03d", i);
    HashTable_Put(key, value.c_str());
  }
  EXPECT_EQ(HashTable_Save(), 0);
  EXPECT_EQ(reload().size(), 125u);
}

TEST_F(Settings, FailedWritesAndReadsAreReported) {
  HashTable_Put("a", "1");
  HashTable_Put("b", "2");
  // The first line and its newline get through and the write of the second line fails, so the file
  // is left with one whole line.
  g_nvm.fail_write_at = 2;
  EXPECT_EQ(HashTable_Save(), kHashTableWriteFailed);
  EXPECT_EQ(g_nvm.flushes, 0) << "no flush after a failed write";
  EXPECT_EQ(g_nvm.bytes, std::string("[a]=<1>\n"));
  EXPECT_EQ(HashTable_Count(), 2) << "the entries stay in memory";
  // Any answer other than 0 fails the load, even though the file still holds a readable line.
  g_nvm.read_answer = 4;
  HashTable_Clear();
  EXPECT_EQ(HashTable_Load(), kHashTableReadFailed);
}

TEST_F(Settings, ListOperations) {
  EXPECT_EQ(HashTable_IsEmpty(), 1);
  HashTable_Put("a", "1");
  HashTable_Put("b", "2");
  HashTable_Put("c", "3");
  // Putting a key that is there replaces its value in place, so the count stays 3 and the order is
  // kept.
  EXPECT_EQ(HashTable_Put("b", "22"), 0);
  EXPECT_EQ(HashTable_Count(), 3);
  EXPECT_EQ(HashTable_Contains("b"), 0);
  EXPECT_EQ(HashTable_Contains("B"), -1) << "keys compare case-sensitively";
  EXPECT_EQ(HashTable_Remove("a"), 0);
  EXPECT_EQ(HashTable_Remove("a"), -1);
  EXPECT_EQ(HashTable_Remove("c"), 0);
  EXPECT_EQ(entries(), (Pairs{{"b", "22"}}));
  // With the head and the tail removed, the middle entry must have lost both links to the freed
  // ones.
  EXPECT_EQ(HashTable_Head()->prev, nullptr);
  EXPECT_EQ(HashTable_Head()->next, nullptr);
  char value[kHashTableTextSize];
  EXPECT_EQ(HashTable_Get("x", value), -1);
  testing::internal::CaptureStdout();
  HashTable_Dump();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "-------------Item Number is 1\n-------------key =  b\n-------------value =  22\n");
}

}  // namespace
