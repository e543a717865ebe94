// The settings store on the kit alone (manual clock) and the test's
// settings file (gui_nvm_testing.h).
#include "tvapp/gui/app/persistent_data.h"

#include <gtest/gtest.h>

#include <string>

#include "tvapp/gui/app/gui_nvm_testing.h"
#include "tvapp/gui/app/gui_settings.h"
#include "tvapp/gui/kit/kit_testing.h"

namespace {

using guiapptest::g_nvm;
using guiapptest::NvmFile;

// An absent value shows as "<null>", so a comparison does not take it for an empty string.
std::u16string str(const Core::String* s) {
  return s == nullptr ? u"<null>" : std::u16string(kit_string_chars(s), kit_string_chars(s) + kit_string_length(s));
}
Core::String* u(const char16_t* text) {
  std::u16string t(text);
  return kit_string(reinterpret_cast<const uint16_t*>(t.data()), static_cast<uint32_t>(t.size()));
}

// Gives each test a rooted store over an empty settings file. SetUp does not call Start, so a test
// can first fill the file or make its reads fail.
class Store : public kittest::Kit {
 protected:
  void SetUp() override {
    kittest::Kit::SetUp();
    g_nvm = NvmFile{};
    store_ = static_cast<PersistentData::PersistentData*>(kit_new(&PersistentData::PersistentDataClass, nullptr));
    ASSERT_NE(store_, nullptr);
    // Without a root the collector could take the store, and the table with it, in the middle of a
    // test.
    ASSERT_EQ(kit_add_root(store_), 0);
  }
  void TearDown() override {
    // One test switches to language 1; the next must start from language 0 again, as the kLang
    // defaults depend on it.
    kit_set_language(0);
    // Comes before the count check, since the entries are freed only when the kit lets the store
    // and its table go.
    kittest::Kit::TearDown();
    EXPECT_EQ(HashTable_Count(), 0) << "the table's entries go with it";
  }
  // The stored keys and values in file order.
  static std::u16string defaults_text() {
    std::u16string all;
    for (uint32_t i = 0; i < kGuiDefaultSettings; ++i) {
      all += str(PersistentData::PersistentData::DefaultKey(i)) + u"=" +
             str(HashTable::HashTable::GetValue(PersistentData::PersistentData::DefaultKey(i))) + u";";
    }
    return all;
  }

  PersistentData::PersistentData* store_ = nullptr;
};

TEST_F(Store, AnEmptyFileGivesTheDefaultsSavedAtOnce) {
  EXPECT_EQ(store_->autoSave, 1);
  EXPECT_EQ(store_->Start(), 0) << "the defaults' save";
  EXPECT_EQ(HashTable_Count(), 51);
  EXPECT_EQ(g_nvm.flushes, 1) << "one save, not one per default";
  EXPECT_EQ(store_->autoSave, 1);
  const HashTableEntry* last = HashTable_Head();
  while (last->next != nullptr) last = last->next;
  EXPECT_STREQ(last->prev->value, "1") << "the two closing integer entries";
  EXPECT_STREQ(last->value, "0");
  const std::u16string english = defaults_text();
  // The same store again loads what the first one wrote.
  HashTable_Clear();
  // The answer 1 means loaded, where the first Start gave 0 for defaults written and saved. The
  // flush count staying at 1 confirms that the second Start wrote nothing.
  EXPECT_EQ(store_->Start(), 1);
  EXPECT_EQ(defaults_text(), english);
  EXPECT_EQ(g_nvm.flushes, 1);
}

// A file of zero bytes counts as holding no settings, not as a failed read, so the defaults are
// saved at once and Start returns 0.
TEST_F(Store, AnAllZeroFileGivesTheDefaults) {
  g_nvm.bytes = std::string(2000, '\0');
  EXPECT_EQ(store_->Start(), 0);
  EXPECT_EQ(HashTable_Count(), 51);
}

TEST_F(Store, TheDefaultsShareTheirValuesAndFollowTheLanguage) {
  // With one valid entry Start loads instead of saving the defaults, so the write count is still 0
  // when WriteDefaults is checked on its own.
  g_nvm.bytes = "[a]=<1>\n";
  ASSERT_EQ(store_->Start(), 1);
  HashTable_Clear();
  store_->WriteDefaults();
  EXPECT_EQ(g_nvm.writes, 0) << "the defaults are not saved one by one";
  // Entries are numbered from 1 here and DefaultKey from 0: value(1) reads index 0.
  auto value = [](uint32_t entry) {
    return str(HashTable::HashTable::GetValue(PersistentData::PersistentData::DefaultKey(entry - 1)));
  };
  for (uint32_t e : {3u, 7u, 41u, 43u}) EXPECT_EQ(value(e), value(1)) << e;
  for (uint32_t e : {46u, 47u}) EXPECT_EQ(value(e), value(2)) << e;
  for (uint32_t e = 19; e <= 35; ++e) EXPECT_EQ(value(e), value(18)) << e;
  for (uint32_t e : {42u, 44u, 45u, 48u, 49u}) EXPECT_EQ(value(e), value(18)) << e;
  EXPECT_EQ(value(37), value(36));
  EXPECT_NE(value(1), value(2));
  EXPECT_NE(value(1), value(18));
  EXPECT_NE(value(36), value(18));
  // Entry 8 is the first of the input names, the defaults that have a text for each language.
  const std::u16string english = value(8);
  ASSERT_EQ(kit_set_language(1), 0);
  // Changing the language alone leaves the stored name as it was; ResetAll writes the defaults
  // again with the new language's text.
  store_->ResetAll();
  EXPECT_NE(value(8), english) << "the language's text at the time of the call";
  EXPECT_EQ(HashTable_Count(), 51);
}

// The "odd" value holds a bracket, a line break and text shaped like an entry of the file. It must
// come back whole, without adding a key "z". The "wide" value is cut at the character above 255.
TEST_F(Store, ValuesRoundTripThroughTheFile) {
  ASSERT_EQ(store_->Start(), 0);
  struct Case {
    const char16_t* key;
    const char16_t* value;
    const char16_t* read;
  } cases[] = {
      {u"odd", u"x]y\n[z]=<1>", u"x]y\n[z]=<1>"},
      {u"latin", u"Gr\u00FC\u00DFe", u"Gr\u00FC\u00DFe"},
      {u"wide", u"ab\u4E2Dcd", u"ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(store_->SetValue(u(c.key), u(c.value)), 0);
  EXPECT_EQ(store_->SetIntValue(u(u"neg"), -5), 0);
  HashTable_Clear();
  ASSERT_TRUE(PersistentData::PersistentData::Load(store_));
  for (const Case& c : cases) EXPECT_EQ(str(PersistentData::PersistentData::GetValue(store_, u(c.key))), c.read);
  EXPECT_EQ(PersistentData::PersistentData::GetIntValue(store_, u(u"neg")), -5);
  EXPECT_EQ(HashTable_Find("z"), nullptr) << "no line forged";
  // The defaults plus "odd", "latin", "wide" and "neg".
  EXPECT_EQ(HashTable_Count(), 51 + 4);
}

TEST_F(Store, NoSaveStoresOnlyInMemory) {
  ASSERT_EQ(store_->Start(), 0);
  // Start has already written the defaults, so the count is compared with this value and not with
  // 0.
  const int32_t writes = g_nvm.writes;
  PersistentData::PersistentData::SetValueNoSave(store_, u(u"src"), u(u"3"));
  EXPECT_EQ(g_nvm.writes, writes);
  EXPECT_EQ(PersistentData::PersistentData::GetIntValue(store_, u(u"src")), 3);
  EXPECT_EQ(store_->Save(), 0);
  EXPECT_GT(g_nvm.writes, writes);
}

// The sum "1a" gives is 10 + 49 = 59. The smallest integer is spelled as a subtraction because
// 2147483648 does not fit an int literal before the minus is applied.
TEST_F(Store, IntegersParseDigitByDigit) {
  struct Case {
    const char16_t* text;
    int32_t value;
  } cases[] = {{u"42", 42}, {u"", 0}, {u"-5", -5}, {u"1a", 59}, {u"-2147483648", -2147483647 - 1}};
  for (const Case& c : cases) EXPECT_EQ(PersistentData::PersistentData::ParseInt(u(c.text)), c.value) << c.value;
  EXPECT_EQ(PersistentData::PersistentData::ParseInt(nullptr), 0);
  EXPECT_EQ(PersistentData::PersistentData::GetIntValue(store_, u(u"absent")), 0);
}

// Follows loadPending through a whole standby: the failed read sets it, both SetValue and ResetAll
// then leave the file alone, and the wake-up's load clears it so that saving works again.
TEST_F(Store, AStandbyBootKeepsTheStoredSettingsAfterWakeUp) {
  g_nvm.bytes = "[Mine]=<kept>\n";
  g_nvm.read_answer = 4;  // the middleware refuses the file in standby
  EXPECT_EQ(store_->Start(), kHashTableReadFailed);
  EXPECT_EQ(HashTable_Count(), 51) << "the defaults stand in for now";
  store_->SetValue(u(u"during"), u(u"standby"));
  EXPECT_EQ(g_nvm.writes, 0) << "nothing written over the unread file";
  EXPECT_EQ(store_->ResetAll(), kHashTableWriteFailed);
  EXPECT_EQ(g_nvm.bytes, "[Mine]=<kept>\n");
  g_nvm.read_answer = 0;
  EXPECT_EQ(store_->OnWakeUp(), 1);
  EXPECT_EQ(str(PersistentData::PersistentData::GetValue(store_, u(u"Mine"))), u"kept");
  EXPECT_EQ(HashTable_Count(), 1);
  EXPECT_EQ(store_->OnWakeUp(), 1) << "a second wake-up loads nothing again";
  EXPECT_EQ(HashTable_Count(), 1);
  store_->SetValue(u(u"after"), u(u"1"));
  EXPECT_EQ(g_nvm.bytes, "[Mine]=<kept>\n[after]=<1>\n");
}

// The file turns out empty once it can be read, so OnWakeUp returns 0 for saved defaults, not 1.
// The single flush is the wake-up's; the failed Start wrote nothing.
TEST_F(Store, AWakeUpOnAnEmptyFileWritesTheDefaults) {
  g_nvm.read_answer = 4;
  EXPECT_EQ(store_->Start(), kHashTableReadFailed);
  g_nvm.read_answer = 0;
  EXPECT_EQ(store_->OnWakeUp(), 0);
  EXPECT_EQ(HashTable_Count(), 51);
  EXPECT_EQ(g_nvm.flushes, 1);
}

// Checks PersistentData::Mark: only the store is a root, so the table object survives the first
// collection through the store's mark. With the root removed, the second collection takes both.
TEST_F(Store, TheCollectorKeepsTheTableWithItsStore) {
  ASSERT_EQ(store_->Start(), 0);
  kit_collect();
  EXPECT_TRUE(kit_alive(store_->table));
  EXPECT_EQ(HashTable_Count(), 51);
  kit_remove_root(store_);
  kit_collect();
  EXPECT_EQ(HashTable_Count(), 0) << "the table's done frees the entries";
}

}  // namespace
