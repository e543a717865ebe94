// The programme guide dialog on the main screen: opened by the guide key,
// its header, information form and focus regions, and every way it closes
// (path property 63 read back, the event lists released).
#include "tvapp/gui/guide/epg_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_epg.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/guide/guide_board_testing.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/screen/active_app.h"

// The set's standby as the board answers it: recorded, the process stays.
VYR_STANDIN(int32_t, TMW_Standby, ()) {
  return steps::step("TMW_Standby");
}

namespace {

using guidetest::g_db;

// Each character is cut to one char, which is enough for the plain ASCII texts these tests
// compare.
std::string utf8(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

// The value starts at -1, so a read that leaves it alone cannot pass for the 0 of a closed guide
// or the 1 of an open one.
int32_t property63() {
  int32_t v = -1;
  EXPECT_EQ(TMW_GetPathProperty(0, 63, &v), 0);
  return v;
}

class GuideDialog : public guidetest::GuideBoard {
 protected:
  void SetUp() override {
    guidetest::GuideBoard::SetUp();
    // Thirty programmes of 600 seconds, back to back from 20:30, are more than the list's twelve
    // rows. Only the first has values other than zero in its last three fields, which is why P0
    // and P1 show different labels.
    for (int i = 0; i < 30; ++i)
      g_db.events.push_back({20 + (30 + 10 * i) / 60, (30 + 10 * i) % 60, 600, "P" + std::to_string(i),
                             "About P" + std::to_string(i), i == 0 ? 0x31101000u : 0u, i == 0 ? 0xF2u : 0u,
                             static_cast<uint16_t>(i == 0 ? 1 : 0)});
    // Two digital channels share major number 10 so that channel up has somewhere to go; the
    // third, with minor -2, is the analogue one, whose number is shown without a minor.
    guidatatest::set_map({{10, 1, "KOVA-1", 1, 0, 0, 0, 1}, {10, 2, "KOVA-2", 1, 0, 0, 0, 1}, {3, -2, "Local"}});
    guidatatest::g_mw.current[0][0] = 10;
    guidatatest::g_mw.current[0][1] = 1;
    ASSERT_NE(start(), nullptr);
    key(kKeyClear);  // the main screen is made on the first key
    app_a_ = app_->activeApp;
    ASSERT_NE(app_a_, nullptr);
  }
  Guide::EPGDialog* open() {
    key(kKeyGuide);
    return guide();
  }
  // Reads the main screen's pointer afresh on each call, so comparing its answer with a pointer
  // from an earlier open() tells whether that same guide is still up.
  Guide::EPGDialog* guide() { return kit_as<Guide::EPGDialog>(app_a_->programmeGuide, Guide::EPGDialogClass); }
  MainApp::ActiveApp* app_a_ = nullptr;
};

TEST_F(GuideDialog, TheGuideKeyOpensItWithTheChannelAndTheFirstProgramme) {
  Guide::EPGDialog* g = open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(kit_modal_top(), g);
  EXPECT_EQ(screentest::ScreenBoard::holds(app_a_, g), true);
  EXPECT_EQ(property63(), 1);
  EXPECT_EQ(g->bounds.x2, 960);
  EXPECT_EQ(g->bounds.y2, 540);
  EXPECT_EQ(utf8(g->NumberText->String), "10.1");
  EXPECT_EQ(utf8(g->NameText->String), "KOVA-1");
  EXPECT_EQ(utf8(g->VideoText->String), "HD1080i");
  EXPECT_EQ(utf8(g->AudioText->String), "Stereo");
  // Thirty events are stored, but SetRowCount stops at the rows the list has.
  EXPECT_EQ(g->List->RowCount, 12);
  EXPECT_TRUE(g->List->focused);
  EXPECT_EQ(utf8(g->Info->Title), "P0");
  EXPECT_EQ(utf8(g->Info->Description), "About P0");
  EXPECT_EQ(utf8(g->Info->Date), "Saturday, December 19, 2026");
  // The stored 600 seconds reach the list as 600 / 60 = 10 minutes, which turns a 20:30 start into
  // a 20:40 end.
  EXPECT_EQ(utf8(g->Info->TimeRange), "20:30 - 20:40");
  EXPECT_EQ(utf8(g->Info->Labels), "Digital, CC, TV-PG-DLV, English-C8+");
  key(kKeyDown);
  EXPECT_EQ(utf8(g->Info->Title), "P1");
  EXPECT_EQ(utf8(g->Info->Labels), "Digital");
  EXPECT_EQ(utf8(g->Info->TimeRange), "20:40 - 20:50");
}

// The table checks the bare arithmetic first: 10:45 + 15 carries into the hour, 22:00 + 120 lands
// exactly on midnight and must read 0:00, and a length of 0 gives the start back. One programme is
// then followed through the whole dialog.
TEST_F(GuideDialog, EndTimesCrossTheHourAndMidnight) {
  const struct {
    int32_t h, m, d, eh, em;
  } cases[] = {{23, 30, 90, 1, 0}, {10, 45, 15, 11, 0}, {10, 45, 30, 11, 15}, {9, 5, 0, 9, 5}, {22, 0, 120, 0, 0}};
  for (const auto& c : cases) {
    int32_t eh = -1, em = -1;
    Guide::guide_end_time(c.h, c.m, c.d, &eh, &em);
    EXPECT_EQ(eh, c.eh) << c.h << ":" << c.m << "+" << c.d;
    EXPECT_EQ(em, c.em);
  }
  // Clock and events are set before open(), because opening the guide is what loads the list.
  g_db.now = guidetest::at(23, 0);
  // The length is in seconds here: 90 * 60 = 5400, which the list turns back into 90 minutes.
  // 23:30 plus 90 minutes is 25:00, shown as 01:00.
  g_db.events = {{23, 30, 90 * 60, "Late"}};
  Guide::EPGDialog* g = open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(utf8(g->Info->TimeRange), "23:30 - 01:00");
  EXPECT_EQ(g->List->RowCount, 1);
}

// Every close: the guide gone, property 63 back to 0, no event list held.
TEST_F(GuideDialog, EveryClosePathResetsPropertySixtyThreeAndReleasesTheList) {
  enum Way { kGuideKey, kClearKey, kOkOnThePicture, kTimeOut, kStandby, kMenuKey };
  // Each round opens a new guide, so a way of closing that left the old one or its property behind
  // would also upset the round after it.
  for (Way way : {kGuideKey, kClearKey, kOkOnThePicture, kTimeOut, kStandby, kMenuKey}) {
    Guide::EPGDialog* g = open();
    ASSERT_NE(g, nullptr) << way;
    ASSERT_EQ(property63(), 1) << way;
    // The handle is kept in a local because the dialog, and the list with it, is gone by the time
    // the release is checked.
    const uint32_t handle = g->List->Handle;
    ASSERT_NE(handle, 0u);
    switch (way) {
      case kGuideKey: key(kKeyGuide); break;
      case kClearKey: key(kKeyClear); break;
      case kOkOnThePicture:
        // Enter counts as a close only on the picture window, so the focus has to leave the list
        // first.
        key(kKeyRight);
        ASSERT_TRUE(g->Micro->focused);
        key(kKeyEnter);
        break;
      case kTimeOut:
        // The two waits add up to 30 s, past the 20 s limit, so the guide can only still be open
        // if the key in between restarted the count. The last 5.2 s bring the time since that key
        // to 20.2 s.
        run_ms(15000);
        key(kKeyDown);  // a key restarts the 20 s
        run_ms(15000);
        ASSERT_EQ(guide(), g) << "still open 15 s after the key";
        run_ms(5200);
        break;
      case kStandby: dispatch(kit_new(&Events::StandbyEventClass, nullptr)); break;
      case kMenuKey: key(kKeyMenu); break;
    }
    kit_pass();
    EXPECT_EQ(app_a_->programmeGuide, nullptr) << way;
    EXPECT_EQ(property63(), 0) << way;
    uint16_t n = 0;
    // The middleware itself is asked about the old handle: it must refuse, which shows that the
    // events were given back and not merely forgotten by the list.
    EXPECT_NE(TMW_GetEpgEventCount(handle, &n), 0) << way << ": the list was released";
    // This key does two things: it closes the guide and is then acted on by the main screen, which
    // opens its menu.
    if (way == kMenuKey) {
      EXPECT_NE(app_a_->menuSystem, nullptr) << "the key went on to the main screen";
      key(kKeyClear);
    }
  }
}

TEST_F(GuideDialog, FocusMovesAmongTheThreeRegions) {
  Guide::EPGDialog* g = open();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Micro->Frame->Width, 2);
  EXPECT_EQ(g->Micro->Frame->Colour, Guide::kMicroBorder);
  key(kKeyDown);
  key(kKeyDown);
  // The window still begins at the first programme, so the third programme sits in row 2 - 0 = 2.
  ASSERT_TRUE(g->List->Rows[2]->focused);
  key(kKeyRight);
  EXPECT_TRUE(g->Micro->focused);
  EXPECT_EQ(g->Micro->Frame->Width, 3);
  EXPECT_EQ(g->Micro->Frame->Colour, Guide::kMicroBorderFocused);
  key(kKeyDown);
  EXPECT_TRUE(g->Info->focused);
  EXPECT_TRUE(g->Info->DescriptionForm->focused);
  EXPECT_EQ(g->Micro->Frame->Width, 2);
  // Left does not go straight back to the list here: the information form first uses it to move
  // from the description to the labels.
  key(kKeyLeft);
  EXPECT_TRUE(g->Info->LabelForm->focused) << "left inside the form";
  key(kKeyRight);
  EXPECT_TRUE(g->Info->DescriptionForm->focused);
  key(kKeyUp);
  EXPECT_TRUE(g->Micro->focused);
  key(kKeyLeft);
  EXPECT_TRUE(g->List->focused);
  // On losing the focus the list notes its selected row in FocusedRow, and on regaining it hands
  // the focus to that row.
  EXPECT_TRUE(g->List->Rows[2]->focused) << "the row that had the focus has it again";
  EXPECT_EQ(utf8(g->Info->Title), "P2");
  EXPECT_EQ(guide(), g) << "none of these closed it";
  EXPECT_EQ(property63(), 1);
}

TEST_F(GuideDialog, ChannelUpTunesAndTheStatusObserverReloads) {
  Guide::EPGDialog* g = open();
  ASSERT_NE(g, nullptr);
  // The count is taken before the key, so that any growth must come from the channel change and
  // not from the first load.
  const int queries = g_db.queries;
  key(kKeyChannelUp);  // channel up: the main screen's action
  EXPECT_EQ(guide(), g) << "the guide stays";
  EXPECT_EQ(guidatatest::g_mw.current[0][1], 2);
  // The tuning has already happened at this point; this event is the status report that the header
  // and list are checked against.
  channel_event(10, 2, 0);
  EXPECT_EQ(utf8(g->NumberText->String), "10.2");
  EXPECT_EQ(utf8(g->NameText->String), "KOVA-2");
  EXPECT_GT(g_db.queries, queries) << "the list loaded the new channel";
  // A larger query count alone could be a reload of the old channel; the minor number shows that
  // the new one was asked for.
  EXPECT_EQ(g_db.last_minor, 2);
  EXPECT_EQ(property63(), 1);
}

TEST_F(GuideDialog, AChannelWithoutEventsOrARefusedCallShowsTheNoInformationRow) {
  guidatatest::g_mw.current[0][0] = 3;
  guidatatest::g_mw.current[0][1] = -2;
  // Answer 0 is a query that is accepted but finds nothing, 5 one that is refused.
  // EPGProgramList::Load brings both down to a count of 0, a handle of 0 and a single row.
  for (int32_t answer : {0, 5}) {
    g_db.query_answer = answer;
    g_db.events.clear();
    Guide::EPGDialog* g = open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(utf8(g->NumberText->String), "3") << "an analogue number";
    EXPECT_EQ(g->List->RowCount, 1);
    EXPECT_EQ(utf8(g->List->Rows[0]->Caption), "No Information");
    EXPECT_EQ(g->List->Handle, 0u);
    EXPECT_EQ(utf8(g->Info->Labels), "") << "no digital indicator";
    EXPECT_EQ(utf8(g->Info->TimeRange), "");
    // The guide is closed so that the second round opens a new one and queries again with the
    // other answer.
    key(kKeyGuide);
    EXPECT_EQ(app_a_->programmeGuide, nullptr);
  }
}

TEST_F(GuideDialog, DigitsOpenTheChannelEntryAndStopTheTimer) {
  Guide::EPGDialog* g = open();
  ASSERT_NE(g, nullptr);
  key(kKeyDigit1);
  ASSERT_NE(g->Entry, nullptr);
  // The entry field stands at the top left corner of kDialogEntry, in the coordinates of the
  // full-screen dialog.
  EXPECT_EQ(g->Entry->bounds.x1, 50);
  EXPECT_EQ(g->Entry->bounds.y1, 460);
  // The guide's own timer rests while an entry is open, so the dialog cannot time out under a
  // half-typed number.
  EXPECT_EQ(g->InactivityTimer->enabled, 0);
  key(kKeyDot);
  // Four seconds are enough for the entry's time-out and far below the guide's 20 s.
  run_ms(4000);  // the entry's own time-out tunes and closes it; the guide stays
  EXPECT_EQ(g->Entry, nullptr);
  EXPECT_EQ(guide(), g);
  EXPECT_EQ(g->InactivityTimer->enabled, 1) << "counting again once the entry is done";
}

}  // namespace
