// The scan dialogs and their result lists in the root on the kit's board
// (../screen/screen_testing.h: manual clock, the channel map in memory), the
// middleware's full-scan entries standing in (scan_testing.h): the start on
// focus with its arguments, progress into counts and rows, the end, the
// time-out only after the end, the type-129 event of an empty map, a start
// the middleware refuses, and the animation.
#include "tvapp/gui/scan/scan_channels.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/data/channel_events_testing.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/scan/scan_testing.h"
#include "tvapp/gui/screen/screen_testing.h"

namespace {

using guidatatest::scan_event;

// Narrows each kit character to one char, so comparisons with the result hold only for plain ASCII
// captions such as "Stop" or "Scanning..".
std::string str(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

class ScanDialogTest : public screentest::ScreenBoard {
 protected:
  void SetUp() override {
    screentest::ScreenBoard::SetUp();
    // The scripted answers are global. Without this reset a refused start set by one test would
    // also refuse the scan in the next.
    scantest::g_scan = {};
  }
  // The dialog made as its openers make it, added to the main screen and begun modal.
  // The root first: a pass collects what hangs nowhere.
  bool ready() {
    // A test may open several dialogs in a row; later calls reuse the root that the first one
    // started.
    if (app_) return true;
    if (!start()) return false;
    key(kKeyClear);  // CLEAR: the main screen is made on the first key
    return app_->activeApp != nullptr;
  }
  template <typename D>
  D* open(D* d) {
    // A null dialog, or a root that never started, comes back as null, so callers assert on the
    // result before they touch it.
    if (!d || !app_) return nullptr;
    EXPECT_NE(app_->activeApp, nullptr);
    kit_set_bounds(d, ScanChannels::kScanDialogBounds);
    kit_group_add(app_->activeApp, d);
    // Beginning the modal group gives the dialog the focus, and the focus gain starts the scan. A
    // test that needs another start answer must therefore script it before it opens the dialog.
    kit_modal_begin(d);
    kit_pass();
    guidatatest::g_mw.current[0][1] = 3;  // so the first channel's tuning shows
    // Drops what the middleware was asked up to here, so tunes() counts from the opened dialog on.
    // The step journal is not cleared here, so the scan start stays visible in it.
    guidatatest::g_mw.calls.clear();
    return d;
  }
  // The defaults give medium 0 and a cleared map; most tests need nothing else.
  ScanChannels::ScanChannelsSTB* stb(int32_t medium = 0, int32_t keep = 0) {
    if (!ready()) return nullptr;
    return open(ScanChannelsSTB_New(medium, keep));
  }
  std::string caption(ScanChannels::ScanDialog* d) { return str(d->ActionButton->Caption); }
  std::string count_text(ScanChannels::ScanDialog* d, ScanChannels::ScanText t) { return str(d->Texts[t]->String); }
  // Being in the main screen is not enough: the dialog must also be the top modal group, since
  // closing ends that group.
  bool open_now(const Core::View* d) { return holds(app_->activeApp, d) && kit_modal_top() == d; }
  // The channel the main window shows, as the in-memory middleware keeps it.
  static std::vector<int32_t> tuned() { return {guidatatest::g_mw.current[0][0], guidatatest::g_mw.current[0][1]}; }
  static int tunes() { return guidatatest::g_mw.calls["TMW_SetChannel"]; }
};

// The keep flag is normalised: exactly 1 adds to the map, and any other value, such as the 2 of
// the last case, reaches the middleware as 0.
TEST_F(ScanDialogTest, TheFocusStartsTheScanWithTheKeepMapFlagAsFourthArgument) {
  struct Case {
    int32_t medium, keep, want_keep;
  };
  for (const Case c : {Case{1, 1, 1}, Case{0, 0, 0}, Case{1, 2, 0}}) {
    SCOPED_TRACE(c.keep);
    ScanChannels::ScanChannelsSTB* d = stb(c.medium, c.keep);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(last_words("TMW_StartChannelScan"),
              (std::vector<uint32_t>{static_cast<uint32_t>(c.medium), 1, 1, static_cast<uint32_t>(c.want_keep)}));
    EXPECT_EQ(last_words("BCM_NotifyChannelStatus"), (std::vector<uint32_t>{2, 0, 0}));
    EXPECT_FALSE(d->InactivityTimer->enabled) << "no time-out while scanning";
    EXPECT_TRUE(d->Scanning);
    EXPECT_FALSE(d->Ended());
    // Ends this dialog's modal group and lets a pass run, so the next case opens its dialog on the
    // bare main screen and gets a focus gain of its own.
    kit_modal_end(d);
    kit_pass();
  }
}

TEST_F(ScanDialogTest, ProgressFillsCountsAndRowsAndARepeatedChannelReplacesItsRow) {
  ScanChannels::ScanChannelsSTB* d = stb();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->List->First, -1) << "an empty table";
  EXPECT_FALSE(kit_view_shown(d->List->Rows[0]));
  EXPECT_FALSE(d->ActionButton->RightArrow);
  // The last argument is the progress in percent, which the bar takes over unchanged.
  dispatch(scan_event({{10, 1}, {10, 2}}, 7, 1, 40));
  EXPECT_EQ(d->List->Table->Count, 2u);
  EXPECT_EQ(d->Bar->Value, 40);
  // The label is compared with the table's own digital counter, and the next check ties the two
  // counters to the row total, so the test does not depend on how the event's channels split into
  // digital and analogue.
  EXPECT_EQ(count_text(d, ScanChannels::kDigitalCount), std::to_string(d->List->Table->DigitalCount));
  EXPECT_EQ(d->List->Table->DigitalCount + d->List->Table->AnalogueCount, 2u);
  EXPECT_TRUE(d->ActionButton->RightArrow) << "the first channel found gives the button its right arrow";
  EXPECT_TRUE(kit_view_shown(d->List->Rows[1]));
  EXPECT_FALSE(kit_view_shown(d->List->Rows[2]));
  dispatch(scan_event({{10, 2}}, 7, 1, 60));
  EXPECT_EQ(d->List->Table->Count, 2u) << "10.2 again replaces its row";
  EXPECT_FALSE(kit_view_shown(d->List->Rows[2]));
  EXPECT_EQ(d->Bar->Value, 60);
  EXPECT_TRUE(d->ActionButton->RightArrow) << "and keeps it";
}

// With the list focused the event reaches the list before the dialog. Both have an interest in it,
// so this guards the rule that the channels enter the table one time only, whichever way the event
// comes.
TEST_F(ScanDialogTest, AnEventThroughTheFocusedListIsLoadedOnceAndCountedOnce) {
  ScanChannels::ScanChannelsSTB* d = stb();
  ASSERT_NE(d, nullptr);
  // One channel has to be found first: it gives the button its right arrow and the list a shown
  // row that can take the focus.
  dispatch(scan_event({{10, 1}}));
  key(kKeyRight);  // RIGHT: into the list
  ASSERT_EQ(d->focus, d->List);
  // One row from before plus two new ones makes the three expected below.
  dispatch(scan_event({{10, 3}, {10, 4}}));
  EXPECT_EQ(d->List->Table->Count, 3u);
  EXPECT_EQ(count_text(d, ScanChannels::kDigitalCount), std::to_string(d->List->Table->DigitalCount));
  EXPECT_EQ(d->List->Table->DigitalCount + d->List->Table->AnalogueCount, 3u) << "not loaded twice";
}

TEST_F(ScanDialogTest, AnEmptyScanFindsNoFirstChannelAndTheRootGetsTheType129Event) {
  guidatatest::set_map({});
  ScanChannels::ScanChannelsSTB* d = stb();
  ASSERT_NE(d, nullptr);
  // Starting the scan already sends a notice, so the count is taken after the opening and only the
  // growth by one is checked.
  const uint64_t notices = steps::count("BCM_NotifyChannelStatus");
  EXPECT_EQ(caption(d), "Stop");
  dispatch(static_cast<XObject*>(kit_new(&Events::FullScanAbortedEventClass, nullptr)));
  EXPECT_EQ(d->Bar->Value, 100);
  EXPECT_EQ(count_text(d, ScanChannels::kDigitalCount), "0");
  EXPECT_EQ(caption(d), "Close");
  EXPECT_TRUE(d->Ended());
  EXPECT_EQ(tunes(), 0);
  // The main screen takes status 129 as "no channel" and tells the standby controller (status 1).
  EXPECT_EQ(steps::count("BCM_NotifyChannelStatus"), notices + 1);
  EXPECT_EQ(last_words("BCM_NotifyChannelStatus")[0], 1u);
}

TEST_F(ScanDialogTest, TheEndTunesTheFirstChannelAndOnlyThenTheDialogTimesOut) {
  ScanChannels::ScanChannelsSTB* d = stb();
  ASSERT_NE(d, nullptr);
  dispatch(scan_event({{10, 1}, {10, 2}}));
  // Twice the 15-second time-out, so a timer left running during the scan would have closed the
  // dialog by now.
  run_ms(30000);
  EXPECT_TRUE(open_now(d)) << "never a time-out while scanning";
  dispatch(static_cast<XObject*>(kit_new(&Events::FullScanCompletedEventClass, nullptr)));
  EXPECT_EQ(tunes(), 1);
  EXPECT_EQ(tuned(), (std::vector<int32_t>{10, 1})) << "the map's first channel";
  EXPECT_EQ(caption(d), "Close");
  EXPECT_TRUE(d->InactivityTimer->enabled);
  // The two steps bracket the limit: 14800 ms is still short of 15 s, and 400 ms more makes 15200
  // ms, just past it.
  run_ms(14800);
  EXPECT_TRUE(open_now(d));
  run_ms(400);
  EXPECT_NE(kit_modal_top(), d) << "15 s after the end the dialog's modal group ended";
}

// The abort is a request. The scanning state lasts until the aborted event arrives, so the button
// must neither close the dialog nor mark the end by itself.
TEST_F(ScanDialogTest, TheButtonOnlyAsksForTheAbortAndLeftOnTheButtonClosesAfterTheEnd) {
  ScanChannels::ScanChannelsSTB* d = stb();
  ASSERT_NE(d, nullptr);
  key(kKeyEnter);  // OK on the button
  EXPECT_EQ(steps::count("TMW_AbortChannelScan"), 1u);
  EXPECT_TRUE(open_now(d));
  EXPECT_FALSE(d->Ended()) << "the dialog waits for the aborted event";
  key(kKeyLeft);
  EXPECT_TRUE(open_now(d)) << "LEFT does nothing while scanning";
  dispatch(static_cast<XObject*>(kit_new(&Events::FullScanAbortedEventClass, nullptr)));
  EXPECT_EQ(tunes(), 1) << "an aborted scan tunes too";
  EXPECT_EQ(tuned(), (std::vector<int32_t>{10, 1}));
  key(kKeyLeft);
  EXPECT_NE(kit_modal_top(), d) << "LEFT on the first child closes";
}

TEST_F(ScanDialogTest, AStartTheMiddlewareRefusesEndsTheScanningStateWithATimeOut) {
  // Any answer other than 0 is a refusal here. It is set before the dialog opens because the focus
  // gain asks for the start at once.
  scantest::g_scan.start = 4;
  // The dialog opens with keep 0, which would clear the map on an accepted start. The size noted
  // here shows that a refused start leaves the channels alone.
  const size_t channels = guidatatest::g_mw.channels.size();
  ScanChannels::ScanChannelsSTB* d = stb();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->Scanning);
  EXPECT_TRUE(d->Ended()) << "the button closes";
  EXPECT_EQ(caption(d), "Close");
  EXPECT_TRUE(d->InactivityTimer->enabled);
  EXPECT_EQ(tunes(), 0) << "nothing tuned";
  EXPECT_EQ(guidatatest::g_mw.channels.size(), channels) << "no channel lost";
  run_ms(15200);
  EXPECT_NE(kit_modal_top(), d);
}

TEST_F(ScanDialogTest, ARefusedSecondStartWhileScanningKeepsScanning) {
  ScanChannels::ScanChannelsSTB* d = stb();
  ASSERT_NE(d, nullptr);
  // Set only after the opening, so the first start was accepted and Scanning is already 1 when the
  // second one is refused.
  scantest::g_scan.start = 6;  // busy: the scan this dialog started runs
  // Calls the focus slot straight from the class table, which repeats the focus gain without
  // having to open and end another modal group.
  auto f = kit_op(d, &KitClass::OnFocusChanged, nullptr);
  ASSERT_NE(f, nullptr);
  f(d, 1);  // a modal group on top of the dialog ended
  // The second start is really asked for; its refusal is ignored because a scan of this dialog
  // still runs.
  EXPECT_EQ(steps::count("TMW_StartChannelScan"), 2u);
  EXPECT_TRUE(d->Scanning);
  EXPECT_FALSE(d->Ended());
  EXPECT_FALSE(d->InactivityTimer->enabled);
}

// Each 700 ms tick adds a dot to the label. The end must stop the timer and also reset the frame,
// or a late tick would overwrite the final text.
TEST_F(ScanDialogTest, TheRunningLabelAnimatesEvery700MsUntilTheEnd) {
  ScanChannels::ScanChannelsSTB* d = stb();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(count_text(d, ScanChannels::kRunningLabel), "Scanning");
  run_ms(700);
  EXPECT_EQ(count_text(d, ScanChannels::kRunningLabel), "Scanning.");
  run_ms(700);
  EXPECT_EQ(count_text(d, ScanChannels::kRunningLabel), "Scanning..");
  dispatch(static_cast<XObject*>(kit_new(&Events::FullScanCompletedEventClass, nullptr)));
  EXPECT_FALSE(d->AnimationTimer->enabled);
  EXPECT_EQ(count_text(d, ScanChannels::kRunningLabel), "Scan finished");
  EXPECT_EQ(d->AnimationFrame, 0);
  // Two full periods, enough for a timer that was still running to show.
  run_ms(1400);
  EXPECT_EQ(count_text(d, ScanChannels::kRunningLabel), "Scan finished") << "the animation stays stopped";
}

TEST_F(ScanDialogTest, TheMenuScanShowsBothCountsAndItsOwnList) {
  ASSERT_TRUE(ready());
  // This constructor takes no keep-map flag, so the start's fourth word is expected to be 0.
  ScanChannels::ScanChannels* d = open(ScanChannels_New(1));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(kit_is(d->List, &ScanChannels::ChannelScanListClass));
  EXPECT_EQ(d->Texts[ScanChannels::kRunningLabel], nullptr);
  EXPECT_TRUE(kit_view_shown(d->Texts[ScanChannels::kAnalogueCount]));
  EXPECT_EQ(last_words("TMW_StartChannelScan"), (std::vector<uint32_t>{1, 1, 1, 0})) << "keeps 0: the map is cleared";
  dispatch(static_cast<XObject*>(kit_new(&Events::FullScanCompletedEventClass, nullptr)));
  EXPECT_EQ(tunes(), 1);
  EXPECT_EQ(tuned(), (std::vector<int32_t>{10, 1}));
}

// ---- the lists ----

class ScanListTest : public ScanDialogTest {};

// First is -1 exactly while the table is empty. Neither the keys nor Scroll may move it to 0,
// which would name a channel that does not exist.
TEST_F(ScanListTest, AnEmptyListShowsNoRowAndUpAndDownChangeNothing) {
  ScanChannels::ScanChannelsSTB* d = stb();
  ASSERT_NE(d, nullptr);
  ScanChannels::ScanListForm* l = d->List;
  EXPECT_EQ(l->First, -1);
  for (int32_t code : {4, 5}) {
    auto* k = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
    k->Code = static_cast<uint16_t>(code);
    k->Down = 1;
    // The slot is called directly because an empty list has no shown row to focus. The answer 1
    // means that the key is consumed even though nothing moves.
    EXPECT_EQ(kit_op(l, &KitClass::HandleEvent, nullptr)(l, k), 1);
  }
  EXPECT_EQ(l->First, -1);
  // The target 3 is cut to the last index, which is -1 for no channels, so the distance moved is
  // -1 - (-1) = 0.
  EXPECT_EQ(l->Scroll(0, 3), 0) << "mode 0 to 3 on an empty table stays at -1";
  EXPECT_EQ(l->First, -1);
}

TEST_F(ScanListTest, TheWindowMovesByItsModesUpToTheLastChannelInTheFirstRow) {
  ScanChannels::ScanChannelsSTB* d = stb();
  ASSERT_NE(d, nullptr);
  std::vector<guidatatest::Key> keys;
  // Twelve different major numbers, so no channel replaces another and the table holds more than
  // the eight rows can show.
  for (int32_t m = 1; m <= 12; ++m) keys.push_back({m, 1});
  dispatch(scan_event(keys));
  ScanChannels::ScanListForm* l = d->List;
  ASSERT_EQ(l->Table->Count, 12u);
  struct Case {
    int32_t mode, value, first;
  };
  // clang-format off
  const Case cases[] = {{0, 5, 5}, {1, 3, 8}, {1, -20, 0}, {2, 0, 11}, {0, 40, 11}, {7, 3, 0}};
  // clang-format on
  for (const Case& c : cases) {
    // The cases build on each other, so their order matters: from 0 to 5, by 3 to 8, by -20 cut to
    // 0, to the last index 11, 40 cut to 11, and the unknown mode 7 back to 0.
    SCOPED_TRACE(c.mode * 100 + c.value);
    const int32_t old = l->First;
    EXPECT_EQ(l->Scroll(c.mode, c.value), c.first - old);
    EXPECT_EQ(l->First, c.first);
  }
  l->Scroll(2, 0);
  // Scroll only changes First; the rows follow at Reload. With First at 11 of 12 channels, the
  // second row would need index 12 and stays hidden.
  l->Reload();
  EXPECT_TRUE(kit_view_shown(l->Rows[0])) << "only the last channel, in the first row";
  EXPECT_FALSE(kit_view_shown(l->Rows[1]));
}

TEST_F(ScanListTest, DownWalksTheRowsAndScrollsAtTheLastRow) {
  ScanChannels::ScanChannelsSTB* d = stb();
  ASSERT_NE(d, nullptr);
  std::vector<guidatatest::Key> keys;
  for (int32_t m = 1; m <= 10; ++m) keys.push_back({m, 1});
  dispatch(scan_event(keys));
  key(kKeyRight);
  ScanChannels::ScanListForm* l = d->List;
  ASSERT_EQ(d->focus, l);
  // Ten channels on eight rows: seven presses walk the focus from row 0 to row 7, and the other
  // two scroll the window to First 2, where row 7 shows index 9, the tenth channel.
  for (int32_t i = 0; i < 9; ++i) key(kKeyDown);
  EXPECT_EQ(l->FocusedRow(), 7) << "the last row";
  EXPECT_EQ(l->First, 2) << "the window scrolled twice";
  EXPECT_FALSE(l->Rows[7]->DownArrow) << "nothing below the tenth channel";
  key(kKeyDown);
  EXPECT_EQ(l->First, 2);
  // UP moves the focus inside the window first; the window scrolls back only from the first row.
  key(kKeyUp);
  EXPECT_EQ(l->FocusedRow(), 6);
}

TEST_F(ScanListTest, ClearingTheManualScanListHidesEveryRowAndZeroesTheCounts) {
  ASSERT_TRUE(ready());
  // This list is made straight under the main screen, without a dialog, so events are handed to
  // its slot by the test.
  auto* l = static_cast<ScanChannels::FindChannelList*>(kit_new(&ScanChannels::FindChannelListClass, app_->activeApp));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->RowCount, 7);
  auto f = kit_op(l, &KitClass::HandleEvent, nullptr);
  f(l, scan_event({{10, 1}, {10, 2}}));
  EXPECT_EQ(l->Table->Count, 2u);
  EXPECT_TRUE(kit_view_shown(l->Rows[0]));
  l->Clear();
  EXPECT_EQ(l->Table->Count, 0u);
  EXPECT_EQ(l->Table->DigitalCount + l->Table->AnalogueCount, 0u);
  for (int32_t k = 0; k < l->RowCount; ++k) EXPECT_FALSE(kit_view_shown(l->Rows[static_cast<size_t>(k)]));
}

}  // namespace
