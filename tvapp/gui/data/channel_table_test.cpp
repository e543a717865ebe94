// The channel table on the kit alone, over a channel map in memory
// (gui_data_testing.h): scan loads in key order with their counters, the
// channel-map and list loads, the table's limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/gui/data/channel_events_testing.h"
#include "tvapp/gui/data/channel_table.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/kit/kit_testing.h"

namespace {

using guidatatest::Channel;
using guidatatest::g_mw;
using guidatatest::Key;
using guidatatest::scan_event;
using guidatatest::set_map;
using Structures::ChannelData;
using Structures::TMW_Channels;

// Runs each load on a real table and then reads the table's fields directly. What the middleware
// answers is set beforehand through set_map and g_mw, and scan_event builds the events from lists
// of keys. The table lives through a whole test, so a second load in the same test also checks
// what the first one left behind. Names are compared as UTF-16 copies, which end at the first zero
// unit.
std::u16string str(const Core::String* s) {
  return std::u16string(reinterpret_cast<const char16_t*>(kit_string_chars(s)));
}

// Gives each test an empty table on a started kit, with the middleware's state back at its
// defaults.
class ChannelTable : public kittest::Kit {
 protected:
  void SetUp() override {
    kittest::Kit::SetUp();
    // g_mw is global: without this, call counts and failures set by one test would reach the next.
    g_mw = {};
    table_ = static_cast<TMW_Channels*>(kit_new(&Structures::TMW_ChannelsClass, nullptr));
    ASSERT_NE(table_, nullptr);
    // As a root the table survives a collection, and its Mark keeps the records and names alive
    // with it.
    ASSERT_EQ(kit_add_root(table_), 0);
  }
  // Takes the keys in table order, so one comparison checks the order, the number and the absence
  // of null slots below Count.
  std::vector<Key> keys() const {
    std::vector<Key> out;
    for (uint32_t i = 0; i < table_->Count; ++i)
      out.push_back({table_->Channels[i]->Major, table_->Channels[i]->Minor});
    return out;
  }
  TMW_Channels* table_ = nullptr;
};

TEST_F(ChannelTable, ScanLoadsSortByKeyAndAReloadedChannelReplacesItsRecordLeavingTheCounters) {
  set_map({{2, 3, "KTWO"}});
  for (Key k : {Key{5, 1}, Key{2, 1}, Key{2, 3}}) {
    EXPECT_EQ(Structures::TMW_Channels::LoadFromScanEvent(table_, scan_event({k})), table_);
  }
  EXPECT_EQ(keys(), (std::vector<Key>{{2, 1}, {2, 3}, {5, 1}}));
  EXPECT_EQ(table_->DigitalCount, 3u);
  EXPECT_EQ(table_->Channels[1]->SortKey, 2 * 65536 + 3);
  ChannelData* first = table_->Channels[1];

  // 2.3 again (its name known now): the record is replaced, nothing is counted twice.
  set_map({{2, 3, "KTWO-HD", 1, 1}});
  // The numbers 9, 61 and 80 come out as ScanWord0, the signal strength and the percentage.
  Structures::TMW_Channels::LoadFromScanEvent(table_, scan_event({{2, 3}}, 9, 61, 80));
  EXPECT_EQ(keys(), (std::vector<Key>{{2, 1}, {2, 3}, {5, 1}}));
  EXPECT_EQ(table_->Count, 3u);
  EXPECT_NE(table_->Channels[1], first);
  EXPECT_EQ(str(table_->Channels[1]->Name), u"KTWO-HD");
  EXPECT_EQ(table_->Channels[1]->ScanFlag, 1);
  EXPECT_EQ(table_->Channels[1]->ScanWord0, 9.0);
  EXPECT_EQ(table_->Channels[1]->SignalStrength, 61u) << "the strength a scan row's meter shows";
  EXPECT_EQ(table_->Percent, 80u);
  EXPECT_EQ(table_->DigitalCount, 3u) << "a replaced record leaves every counter as it was";
  EXPECT_EQ(table_->AnalogueCount, 0u);
  // A strength of 61 would count for a new channel, but here it comes with a replacement.
  EXPECT_EQ(table_->Word1Count, 0u);
}

// An event holds at most its 100 channels, whatever count it gives.
TEST_F(ChannelTable, AScanEventIsReadNoFurtherThanItsHundredChannels) {
  std::vector<Key> hundred;
  // The keys run from 2.1 to 11.10 with no duplicate; a repeated key would replace a record and
  // bring Count below 100.
  for (int32_t i = 0; i < static_cast<int32_t>(Events::kScanChannels); ++i) hundred.push_back({i / 10 + 2, i % 10 + 1});
  for (const uint32_t count : {Events::kScanChannels, Events::kScanChannels + 1, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    Structures::TMW_Channels::Clear(table_, 0);
    Events::ChannelScanProgressEvent* e = scan_event(hundred);
    ASSERT_EQ(e->ChannelCount, Events::kScanChannels);
    // The count is raised after the event is built, so it promises more channels than the array
    // has.
    e->ChannelCount = count;
    Structures::TMW_Channels::LoadFromScanEvent(table_, e);
    EXPECT_EQ(table_->Count, Events::kScanChannels);
  }
}

// The strengths 59 and 60 lie on either side of the limit, and 0xFFFFFFFF would fall below it if
// it were compared as signed.
TEST_F(ChannelTable, TheCountersTakeTheKindOfEachChannelAndTheSixtiethScanWord) {
  struct Case {
    Key key;
    uint32_t word1;
    uint32_t analogue, digital, word1_count;
  };
  // clang-format off
  const Case cases[] = {
      {{4, 0}, 59, 1, 0, 0},           // minor 0: analogue
      {{6, -2}, 60, 1, 0, 1},          // the map's one-part number: analogue
      {{7, 1}, 0xFFFFFFFFu, 0, 1, 1},  // the strength taken as unsigned
      {{8, 2}, 12, 0, 1, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.major);
    // Emptying the table for each case makes every counter 0 or 1, so the expected digital count
    // also serves as the record's Digital flag.
    Structures::TMW_Channels::Clear(table_, 0);
    Structures::TMW_Channels::LoadFromScanEvent(table_, scan_event({c.key}, 1, c.word1));
    EXPECT_EQ(table_->AnalogueCount, c.analogue);
    EXPECT_EQ(table_->DigitalCount, c.digital);
    EXPECT_EQ(table_->Word1Count, c.word1_count);
    EXPECT_EQ(table_->Channels[0]->Digital, c.digital);
    EXPECT_EQ(table_->Channels[0]->SignalStrength, c.word1);
  }
}

// Only 3.1 is in the map: 1.1 comes before any information was read, and 3.2 comes after it.
TEST_F(ChannelTable, AChannelWithoutInformationTakesTheNameOfTheOneReadBeforeInTheSameEvent) {
  set_map({{3, 1, "THREE", 1, 1}});
  Structures::TMW_Channels::LoadFromScanEvent(table_, scan_event({{1, 1}, {3, 1}, {3, 2}}));
  ASSERT_EQ(table_->Count, 3u);
  EXPECT_EQ(str(table_->Channels[0]->Name), u"---") << "the first keeps the default";
  EXPECT_EQ(table_->Channels[0]->ScanFlag, 0);
  EXPECT_EQ(str(table_->Channels[2]->Name), u"THREE");
  EXPECT_EQ(table_->Channels[2]->ScanFlag, 1);

  // An event of another class changes nothing.
  XObject* other = kit_new(&Events::FullScanCompletedEventClass, nullptr);
  EXPECT_EQ(Structures::TMW_Channels::LoadFromScanEvent(table_, other), table_);
  EXPECT_EQ(table_->Count, 3u);
  // 40 is the percentage of the first event; the load returns on a foreign class before it writes
  // Percent.
  EXPECT_EQ(table_->Percent, 40u);
}

// The hidden 2.2 is active and the kept 2.1 is not, which shows that this walk goes by the hidden
// mark and not by the active flag.
TEST_F(ChannelTable, TheChannelMapLoadLeavesOutHiddenChannelsAndCarriesInformationOver) {
  std::vector<Channel> map = {{2, 1, "TWO", 0, 0, 0x1FE}, {2, 2, "HIDDEN", 1, 0, 0, 1}, {9, 1, "NINE", 1, 0, 0x01}};
  set_map(map);
  Structures::TMW_Channels::LoadFromChannelMap(table_);
  EXPECT_EQ(keys(), (std::vector<Key>{{2, 1}, {9, 1}}));
  EXPECT_EQ(str(table_->Channels[0]->Name), u"TWO");
  EXPECT_EQ(table_->Channels[0]->Active, 0);
  EXPECT_EQ(table_->Channels[0]->Locked, 0xFE) << "the low byte of the lock word";
  EXPECT_EQ(table_->Channels[1]->Active, 1);
  EXPECT_EQ(table_->Channels[1]->Locked, 1);
  EXPECT_EQ(table_->Channels[1]->InList, 0);
}

TEST_F(ChannelTable, AChannelMapRecordWithoutInformationKeepsTheValuesOfTheOneBefore) {
  set_map({{1, 1, "ONE", 0, 0, 0x07}, {2, 1, "TWO", 1, 0, 0x33}, {3, 1, "THREE", 1, 0, 0x44}});
  // The information fails for the first and the third channel, leaving the second as the one
  // source to carry over.
  g_mw.info_fails = {1, 3};
  Structures::TMW_Channels::LoadFromChannelMap(table_);
  ASSERT_EQ(table_->Count, 3u);
  EXPECT_EQ(str(table_->Channels[0]->Name), u"---") << "the first: the defaults";
  EXPECT_EQ(table_->Channels[0]->Active, 0);
  EXPECT_EQ(table_->Channels[0]->Locked, 1);
  EXPECT_EQ(str(table_->Channels[2]->Name), u"TWO");
  EXPECT_EQ(table_->Channels[2]->Active, 1);
  EXPECT_EQ(table_->Channels[2]->Locked, 0x33);
  EXPECT_EQ(table_->Channels[2]->Major, 3);
}

// 1.1 is in list 2 alone and 3.1 in lists 1 and 2, so loading list 2 and then list 1 must change
// the flag of the first record and keep that of the second.
TEST_F(ChannelTable, TheListLoadTakesActiveChannelsWithTheirMembership) {
  Channel a{1, 1, "A"}, b{1, 2, "B", 0}, c{3, 1, "C"};
  a.lists = {2};
  c.lists = {1, 2};
  set_map({a, b, c});
  // Leaves a record and a digital count of 1 behind, so the checks below show that the list load
  // drops both.
  Structures::TMW_Channels::LoadFromScanEvent(table_, scan_event({{7, 7}}));
  EXPECT_EQ(Structures::TMW_Channels::LoadForList(table_, 2), 1);
  EXPECT_EQ(keys(), (std::vector<Key>{{1, 1}, {3, 1}})) << "the inactive 1.2 is left out";
  EXPECT_EQ(table_->Channels[0]->InList, 1);
  EXPECT_EQ(table_->Channels[1]->InList, 1);
  EXPECT_EQ(table_->DigitalCount, 0u);
  Structures::TMW_Channels::LoadForList(table_, 1);
  EXPECT_EQ(table_->Channels[0]->InList, 0);
  EXPECT_EQ(table_->Channels[1]->InList, 1);
  EXPECT_EQ(str(table_->Channels[1]->Name), u"C");

  EXPECT_EQ(Structures::TMW_Channels::Clear(table_, 5), 1);
  EXPECT_EQ(table_->Count, 0u);
  // Clear has to null the slots too, or Mark would go on keeping the dropped records alive.
  EXPECT_EQ(table_->Channels[0], nullptr);
}

// The map runs from 1.1 to 42.100, which is 104 channels more than fit; index 4095 is 41.96.
TEST_F(ChannelTable, TheLoadsStopAtTheTablesFourThousandAndNinetySixRecords) {
  std::vector<Channel> map;
  for (int32_t i = 0; i < 4200; ++i) map.push_back({1 + i / 100, 1 + i % 100, "X"});
  set_map(map);
  Structures::TMW_Channels::LoadFromChannelMap(table_);
  EXPECT_EQ(table_->Count, Structures::kChannelTableSize);
  EXPECT_EQ(table_->Channels[4095]->Major, 1 + 4095 / 100);
  Structures::TMW_Channels::LoadForList(table_, 0);
  EXPECT_EQ(table_->Count, Structures::kChannelTableSize);
  // Each load tests for a full table before it asks for the next channel; one more question per
  // load would give 8,194.
  EXPECT_EQ(g_mw.calls["TMW_GetNextChannel"], 2 * 4096) << "no walk beyond the limit";

  // Scan loads of 4,200 channels: a full table takes no further channel
  // and does not count it; a channel it holds is still replaced.
  Structures::TMW_Channels::Clear(table_, 0);
  // An event holds 100 channels, hence one event per major number. The table fills up at 41.96,
  // and the rest of 41 and all of 42 are refused.
  for (int32_t major = 1; major <= 42; ++major) {
    std::vector<Key> keys;
    for (int32_t minor = 1; minor <= 100; ++minor) keys.push_back({major, minor});
    Structures::TMW_Channels::LoadFromScanEvent(table_, scan_event(keys));
  }
  EXPECT_EQ(table_->Count, Structures::kChannelTableSize);
  EXPECT_EQ(table_->DigitalCount, Structures::kChannelTableSize);
  EXPECT_EQ(table_->Channels[4095]->SortKey, 41 * 65536 + 96);
  ChannelData* held = table_->Channels[0];
  // 0.5 has key 5 and would go to index 0, ahead of 1.1 at 65,537. The same event then replaces
  // 1.1, so a refusal does not end the load.
  Structures::TMW_Channels::LoadFromScanEvent(table_, scan_event({{0, 5}, {1, 1}}));
  EXPECT_EQ(table_->Count, Structures::kChannelTableSize);
  EXPECT_EQ(table_->Channels[0]->SortKey, 65537) << "0.5 was not let in";
  EXPECT_NE(table_->Channels[0], held) << "1.1 replaced";
  EXPECT_EQ(table_->DigitalCount, Structures::kChannelTableSize);
}

TEST_F(ChannelTable, TheNoChannelRecordFollowsTheLanguage) {
  EXPECT_EQ(table_->NoChannel.Major, -1);
  EXPECT_EQ(table_->NoChannel.Minor, -1);
  EXPECT_EQ(str(table_->NoChannel.Name), u"No Channel");
  ASSERT_EQ(kit_set_language(2), 0);
  EXPECT_EQ(str(table_->NoChannel.Name), u"Aucune cha\u00EEne");
  // The name fetched for the new language hangs on the embedded record, so it outlives the
  // collection through the table's Mark.
  kit_collect();
  EXPECT_EQ(str(table_->NoChannel.Name), u"Aucune cha\u00EEne") << "marked with the table";
  // Puts back the language that the first name check of this test relies on.
  kit_set_language(0);
}

}  // namespace
