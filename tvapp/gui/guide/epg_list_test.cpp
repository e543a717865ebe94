// The programme list on the middleware's guide entries: rows, paging, the
// arrows, the no-information row and the start times.
#include "tvapp/gui/guide/epg_list.h"

#include <gtest/gtest.h>

#include <string>

#include "tvapp/TMW/QE/api/tmw_api_epg.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/guide/guide_board_testing.h"

namespace {

using guidetest::g_db;

// Narrows every character to one byte, so it compares correctly only for plain ASCII texts.
std::string utf8(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

int g_selections = 0, g_moves = 0;
void on_selection(XObject*, XObject*) { ++g_selections; }
void on_moved(XObject*, XObject*) { ++g_moves; }

// `n` events of ten minutes each from 20:30 on, titled "P0", "P1", ...
void ten_minute_events(int n) {
  // Counts the minutes from 20:00 and splits them into hour and minute: event 3 starts at minute
  // 60, so at 21:00. The 600 is the length in seconds.
  for (int i = 0; i < n; ++i)
    g_db.events.push_back({20 + (30 + 10 * i) / 60, (30 + 10 * i) % 60, 600, "P" + std::to_string(i), "D"});
}

// Puts the list, with the focus, on the running main screen and counts two of its signals. A test
// fills g_db first and then calls load(), because the events are queried there; press() then works
// on the loaded rows.
class ProgrammeList : public guidetest::GuideBoard {
 protected:
  void SetUp() override {
    guidetest::GuideBoard::SetUp();
    ASSERT_NE(start(), nullptr);
    g_selections = g_moves = 0;
    list_ = static_cast<Guide::EPGProgramList*>(kit_new(&Guide::EPGProgramListClass, nullptr));
    ASSERT_NE(list_, nullptr);
    kit_group_add(app_, list_);
    kit_focus(list_);
    list_->OnSelectionChanged = kit_slot(app_, on_selection);
    list_->OnMoved = kit_slot(app_, on_moved);
    channel_ = static_cast<Structures::TMW_VIRTUAL_CHANNEL*>(kit_new(&Structures::TMW_VIRTUAL_CHANNELClass, list_));
    channel_->Major = 10;
    channel_->Minor = 1;
  }
  // The list on the channel, then one pass (the posted selection change).
  void load() {
    // An earlier load in the same test may have left fewer rows shown, so all twelve are asked for
    // again before the channel is set.
    list_->ShowAllRows();
    list_->SetChannel(channel_);
    kit_pass();
  }
  // A key to the list as the dialog hands it on.
  void press(uint16_t code) {
    auto* k = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
    k->Code = code;
    k->Down = 1;
    // Only the key-down is sent. The pass after it delivers the posted selection change, so the
    // counters are up to date when press() returns.
    kit_dispatch(k);
    kit_pass();
  }
  Guide::EPGProgramList* list_ = nullptr;
  Structures::TMW_VIRTUAL_CHANNEL* channel_ = nullptr;
};

TEST_F(ProgrammeList, ThirtyEventsShowTwelveRowsAndPageByTwelve) {
  ten_minute_events(30);
  load();
  EXPECT_EQ(g_db.last_max, Guide::kAllEvents) << "every event from now on";
  EXPECT_EQ(list_->RowCount, 12);
  EXPECT_EQ(list_->Source->Count, 30);
  for (int i = 0; i < 12; ++i) {
    EXPECT_TRUE(kit_view_shown(list_->Rows[i])) << i;
    EXPECT_EQ(utf8(list_->Rows[i]->Caption), "P" + std::to_string(i));
  }
  EXPECT_EQ(g_selections, 1) << "the load posts the selection change";
  EXPECT_EQ(utf8(list_->Title), "P0");
  EXPECT_EQ(list_->Rows[0]->DownArrow, 1);
  EXPECT_EQ(list_->Rows[0]->UpArrow, 0);
  EXPECT_TRUE(list_->Rows[0]->focused);

  press(kKeyNext);  // page down
  EXPECT_EQ(list_->Selection, 12);
  EXPECT_EQ(list_->TopItem, 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(utf8(list_->Rows[i]->Caption), "P" + std::to_string(12 + i));
  EXPECT_EQ(utf8(list_->Title), "P12");
  EXPECT_EQ(g_moves, 1);
  EXPECT_EQ(list_->Rows[0]->UpArrow, 1);
  EXPECT_EQ(list_->Rows[0]->DownArrow, 1);
  // The top row stops at 30 - 12 = 18 while the selection goes on to 24, which then stands in the
  // row with index 6.
  press(kKeyNext);
  EXPECT_EQ(list_->Selection, 24);
  EXPECT_EQ(list_->TopItem, 18) << "the last page ends with the last entry";
  EXPECT_EQ(utf8(list_->SelectedRow()->Caption), "P24");
  press(kKeyPrev);  // page up
  EXPECT_EQ(list_->Selection, 12);
  press(kKeyUp);
  EXPECT_EQ(list_->Selection, 11);
  EXPECT_EQ(utf8(list_->Title), "P11");
  EXPECT_EQ(g_moves, 4);
}

TEST_F(ProgrammeList, FiveEventsHideTheOtherRowsAndTheLastDoesNotMove) {
  ten_minute_events(5);
  load();
  EXPECT_EQ(list_->RowCount, 5);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(kit_view_shown(list_->Rows[i]) != 0, i < 5) << i;
    EXPECT_EQ(list_->Rows[i]->Enabled != 0, i < 5) << i;
  }
  for (int i = 0; i < 4; ++i) press(kKeyDown);
  EXPECT_EQ(list_->Selection, 4);
  EXPECT_EQ(list_->Rows[4]->DownArrow, 0);
  EXPECT_EQ(list_->Rows[4]->UpArrow, 1);
  // Down on the last entry must not post a selection change, so the count is taken before the key
  // and compared after it.
  const int selections = g_selections;
  press(kKeyDown);
  EXPECT_EQ(list_->Selection, 4) << "Down on the last entry";
  EXPECT_EQ(g_selections, selections) << "nothing posted";
  EXPECT_EQ(g_moves, 5) << "the moved signal still goes out";
}

TEST_F(ProgrammeList, NoEventsOrARefusedCallShowOneNoInformationRow) {
  // 0 accepts the query over an empty event table, 5 refuses it; both must end in the same single
  // row with no handle.
  for (int32_t answer : {0, 5}) {
    g_db.query_answer = answer;
    channel_ = static_cast<Structures::TMW_VIRTUAL_CHANNEL*>(kit_new(&Structures::TMW_VIRTUAL_CHANNELClass, list_));
    channel_->Major = 10;
    channel_->Minor = 3;
    load();
    EXPECT_EQ(list_->RowCount, 1) << answer;
    EXPECT_EQ(list_->Handle, 0u) << "no list held";
    EXPECT_EQ(utf8(list_->Rows[0]->Caption), "No Information");
    EXPECT_EQ(utf8(list_->Rows[0]->StartText->String), "");
    EXPECT_FALSE(kit_view_shown(list_->Rows[1]));
    press(kKeyDown);
    EXPECT_EQ(list_->Selection, 0);
  }
}

TEST_F(ProgrammeList, StartTimesAreZeroPaddedOnTheTwentyFourHourClock) {
  g_db.now = guidetest::at(9, 0);
  g_db.events = {{9, 5, 1800, "Morning"}, {21, 40, 1800, ""}};
  load();
  EXPECT_EQ(utf8(list_->Rows[0]->StartText->String), "09:05");
  EXPECT_EQ(utf8(list_->Rows[1]->StartText->String), "21:40");
  EXPECT_EQ(utf8(list_->Rows[1]->Caption), "No Information") << "an empty title";
  // The selected first row's 1800 seconds, in minutes.
  EXPECT_EQ(list_->Duration, 30);
}

TEST_F(ProgrammeList, AReloadAndTheReleaseLeaveNoListBehind) {
  ten_minute_events(3);
  load();
  const uint32_t first = list_->Handle;
  ASSERT_NE(first, 0u);
  // Load() is called directly, since SetChannel() with the channel already listed would not load
  // again.
  list_->Load();
  uint16_t n = 0;
  // The count call serves as a probe: a non-zero result means the middleware no longer knows the
  // handle.
  EXPECT_NE(TMW_GetEpgEventCount(first, &n), 0) << "the old list was released";
  // Kept in a local because Release() sets the field to 0.
  const uint32_t second = list_->Handle;
  list_->Release();
  EXPECT_NE(TMW_GetEpgEventCount(second, &n), 0);
  EXPECT_EQ(list_->Handle, 0u);
}

TEST_F(ProgrammeList, ScrollOfTheListDataSource) {
  auto* s = static_cast<Guide::ListDataSource*>(kit_new(&Guide::ListDataSourceClass, list_));
  s->Count = 2;
  // From position 0 a move by 5 is held at the last entry, 1. The result is the distance moved,
  // which the next call shows: from 1 back to 0 gives -1.
  EXPECT_EQ(ListDataSource_Scroll(s, 5, 1), 1);
  EXPECT_EQ(ListDataSource_Scroll(s, -1, 0), -1);
  EXPECT_EQ(ListDataSource_GetEvent(s, 0)->Duration, 0) << "no list: a failed read's courier";
  s->Count = 0;
  EXPECT_EQ(ListDataSource_GetEvent(s, 0), nullptr);
  // An empty list has position -1, so this scroll from 0 returns -1.
  EXPECT_EQ(ListDataSource_Scroll(s, 0, 5), -1);
}

}  // namespace
