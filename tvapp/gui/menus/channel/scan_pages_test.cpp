// The manual and automatic scan pages through the real menu manager of the main screen (menus_testing.h), the
// channel map in memory and the single-channel scan standing in (../../channels/channels_testing.h), the scan's result
// coming as the event bridge makes it (../../data/channel_events_testing.h), on the manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/channels/channels_testing.h"
#include "tvapp/gui/data/channel_events_testing.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/dialogs/change_pin.h"
#include "tvapp/gui/menus/channel/auto_scan_menu.h"
#include "tvapp/gui/menus/categories/channel_menu.h"
#include "tvapp/gui/menus/channel/channel_pages_testing.h"
#include "tvapp/gui/menus/base/main_menu.h"
#include "tvapp/gui/menus/channel/manual_scan_menu.h"
#include "tvapp/gui/menus/base/menus_testing.h"
#include "tvapp/gui/scan/scan_channels.h"
#include "tvapp/gui/widgets/base/navigator.h"

namespace {

constexpr uint16_t digit(int d) { return static_cast<uint16_t>(10 + d); }

using channelstest::str;
using guidatatest::scan_event;

class ScanPages : public menutest::ChannelPagesBoard {
 protected:
  MenuSystem::ManualScanMenu* manual() {
    return kit_as<MenuSystem::ManualScanMenu>(channel_page(MenuSystem::kChannelManualScan),
                                              MenuSystem::ManualScanMenuClass);
  }
  static uint32_t caption_colour(SkinBin::Button* b) { return b && b->look ? b->look->Caption->Colour : 0; }
  static const std::vector<uint32_t>& scanned() { return channelstest::g_answers.scanned; }
};

// ---- the manual scan page ----

TEST_F(ScanPages, TheManualScanPageShowsItsControlsAndOpensOnTheEntryWithTheTuner) {
  guidatatest::g_mw.dual = 1;
  MenuSystem::ManualScanMenu* p = manual();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(str(p->Title->String), "Find Channel");
  EXPECT_EQ(str(p->Hint->String), "Enter the RF Channel Number");
  EXPECT_EQ(caption_of(p->SeekButton), "Seek");
  EXPECT_EQ(str(p->EntryButton->HelpText), "Press Select to scan the channel entered");
  EXPECT_EQ(str(p->SeekButton->HelpText), "Press Select to finish");
  EXPECT_EQ(p->bounds.x2 - p->bounds.x1, 290);
  EXPECT_EQ(p->bounds.y2 - p->bounds.y1, 370);
  EXPECT_TRUE(p->EntryButton->focused) << "the entry has the focus";
  EXPECT_EQ(caption_of(p->EntryButton), "_") << "the placeholder after nothing typed";
  EXPECT_TRUE(p->EntryButton->Selected);
  EXPECT_TRUE(p->SeekButton->Selected) << "both keep their selected look";
  EXPECT_EQ(p->FoundList->Owner, p);
  EXPECT_EQ(p->FoundList->RowCount, 7);
  EXPECT_EQ(p->FoundList->Table->Count, 0u);
  // The arrows: the entry down and left, Seek up and left.
  EXPECT_EQ(std::vector<int>({p->EntryButton->UpArrow, p->EntryButton->DownArrow, p->EntryButton->LeftArrow,
                              p->EntryButton->RightArrow}),
            std::vector<int>({0, 1, 1, 0}));
  EXPECT_EQ(std::vector<int>({p->SeekButton->UpArrow, p->SeekButton->DownArrow, p->SeekButton->LeftArrow,
                              p->SeekButton->RightArrow}),
            std::vector<int>({1, 0, 1, 0}));
  EXPECT_EQ(guidatatest::g_mw.dual, 0u) << "the second window off";
  EXPECT_EQ(guidatatest::g_mw.source[0], 0) << "the main window shows the tuner";
  // No dot: the entry takes one number only.
  press(digit(4));
  press(kKeyDot);
  press(digit(5));
  EXPECT_EQ(caption_of(p->EntryButton), "45_");
  EXPECT_EQ(p->EntryButton->Major, 45);
  kit_set_language(2);
  EXPECT_EQ(str(p->Title->String), "Buscar canal");
  EXPECT_EQ(caption_of(p->SeekButton), "Seek") << "in every language";
}

// 2, DOWN, OK scans RF channel 2. Until the result comes the page is locked: Seek's caption is grey, UP, DOWN and OK
// do nothing and the menu does not time out. The result fills the found list, gives both buttons their right arrow
// and unlocks the page; RIGHT enters the list, LEFT returns to Seek, and the time-out runs again.
TEST_F(ScanPages, ASeekScansTheTypedChannelLockedUntilItsResultFillsTheFoundList) {
  MenuSystem::ManualScanMenu* p = manual();
  ASSERT_NE(p, nullptr);
  press(digit(2));
  press(kKeyDown);
  ASSERT_TRUE(p->SeekButton->focused);
  EXPECT_EQ(caption_colour(p->SeekButton), MenuSystem::kSeekCaptionNormal);
  press(kKeyEnter);
  ASSERT_EQ(scanned(), std::vector<uint32_t>{2});
  EXPECT_EQ(p->Scanning, 1);
  EXPECT_EQ(caption_colour(p->SeekButton), MenuSystem::kSeekCaptionScanning) << "grey on the focused Seek";
  EXPECT_FALSE(p->InactivityTimer->enabled);
  EXPECT_FALSE(p->EntryButton->LeftArrow);
  EXPECT_FALSE(p->EntryButton->DownArrow);
  for (uint16_t k : {kKeyUp, kKeyDown, kKeyEnter, digit(7), kKeyMenu}) press(k);
  EXPECT_TRUE(p->SeekButton->focused) << "nothing moves while scanning";
  EXPECT_EQ(scanned().size(), 1u) << "OK does not scan again";
  EXPECT_EQ(p->EntryButton->Major, 2) << "the locked entry took no digit";
  run_ms(30000);
  ASSERT_NE(manager(), nullptr) << "no time-out during a scan";
  press(kKeyUp);
  EXPECT_TRUE(p->SeekButton->focused);

  dispatch(scan_event({{10, 1}, {10, 2}, {10, 3}, {10, 4}}, 7, 1, 100));
  EXPECT_EQ(p->Scanning, 0);
  ASSERT_EQ(p->FoundList->Table->Count, 4u);
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(p->FoundList->Table->Channels[k]->Major, 10);
    EXPECT_EQ(p->FoundList->Table->Channels[k]->Minor, static_cast<int32_t>(k + 1));
  }
  EXPECT_TRUE(kit_view_shown(p->FoundList->Rows[3]));
  EXPECT_FALSE(kit_view_shown(p->FoundList->Rows[4]));
  EXPECT_EQ(caption_colour(p->SeekButton), MenuSystem::kSeekCaptionNormal) << "no longer grey";
  EXPECT_TRUE(p->EntryButton->RightArrow);
  EXPECT_TRUE(p->SeekButton->RightArrow);
  EXPECT_TRUE(p->EntryButton->LeftArrow);
  EXPECT_TRUE(p->EntryButton->DownArrow);
  EXPECT_FALSE(p->EntryButton->ReadOnly);
  EXPECT_TRUE(p->InactivityTimer->enabled) << "the time-out runs again";
  press(kKeyRight);
  EXPECT_TRUE(p->FoundList->focused) << "RIGHT into the list";
  press(kKeyDown);
  EXPECT_TRUE(p->FoundList->focused) << "DOWN walks the list";
  press(kKeyLeft);
  EXPECT_TRUE(p->SeekButton->focused) << "LEFT back to the button it came from";
  press(kKeyUp);
  EXPECT_TRUE(p->EntryButton->focused);
  press(kKeyRight);
  EXPECT_TRUE(p->FoundList->focused);
  press(kKeyLeft);
  EXPECT_TRUE(p->EntryButton->focused) << "and from the entry back to the entry";
  run_ms(14900);
  EXPECT_NE(manager(), nullptr);
  run_ms(200);
  EXPECT_EQ(manager(), nullptr) << "15,000 ms after the last key";
}

// A channel the middleware refuses (RF 70 on antenna: 2): the console line with the result, the entry emptied, the
// page idle. A scan that finds nothing ends without right arrows, also after one that found channels.
TEST_F(ScanPages, ARefusedChannelClearsTheEntryAndAnEmptyResultSetsNoRightArrow) {
  MenuSystem::ManualScanMenu* p = manual();
  ASSERT_NE(p, nullptr);
  channelstest::g_answers.scan_answer = 2;
  press(digit(7));
  press(digit(0));
  press(kKeyDown);
  const std::string out = press(kKeyEnter);
  ASSERT_EQ(scanned(), std::vector<uint32_t>{70});
  EXPECT_NE(out.find("single scan error: 2\n"), std::string::npos) << out;
  EXPECT_EQ(p->Scanning, 0);
  EXPECT_EQ(p->EntryButton->Major, 0);
  EXPECT_EQ(p->EntryButton->TypedCount, 0);
  EXPECT_EQ(caption_colour(p->SeekButton), MenuSystem::kSeekCaptionNormal);
  EXPECT_TRUE(p->SeekButton->focused);
  press(kKeyEnter);
  EXPECT_EQ(scanned(), (std::vector<uint32_t>{70, 0})) << "an empty entry scans channel 0";

  channelstest::g_answers.scan_answer = 0;
  press(kKeyEnter);
  dispatch(scan_event({{10, 1}}, 7, 1, 100));
  ASSERT_EQ(p->FoundList->Table->Count, 1u);
  EXPECT_TRUE(p->SeekButton->RightArrow);
  press(kKeyEnter);
  EXPECT_EQ(p->FoundList->Table->Count, 0u) << "the next Seek clears the list";
  dispatch(scan_event({}, 7, 1, 100));
  EXPECT_EQ(p->Scanning, 0);
  EXPECT_EQ(p->FoundList->Table->Count, 0u);
  EXPECT_FALSE(p->SeekButton->RightArrow) << "nothing found: no right arrow";
  EXPECT_FALSE(p->EntryButton->RightArrow);
  press(kKeyRight);
  EXPECT_TRUE(p->SeekButton->focused) << "RIGHT does nothing";
  // An abort ends a scan too.
  press(kKeyEnter);
  ASSERT_EQ(p->Scanning, 1);
  dispatch(kit_new(&Events::SingleScanAbortedEventClass, nullptr));
  EXPECT_EQ(p->Scanning, 0);
  EXPECT_EQ(caption_colour(p->SeekButton), MenuSystem::kSeekCaptionNormal);
}

// LEFT on the empty entry and on Seek gives the focus back to the category list; the time-out then does not close
// the menu under the user on the left page.
TEST_F(ScanPages, LeftGivesTheFocusBackAndTheTimeOutStaysWithThePage) {
  MenuSystem::ManualScanMenu* p = manual();
  ASSERT_NE(p, nullptr);
  MenuSystem::MenuSystem* m = manager();
  std::string out = press(kKeyLeft);
  EXPECT_NE(out.find("*** DoneSlot signaled ***\n"), std::string::npos) << out;
  EXPECT_TRUE(m->LeftPage->focused);
  EXPECT_FALSE(p->InactivityTimer->enabled);
  press(kKeyRight);
  ASSERT_TRUE(p->focused);
  EXPECT_TRUE(p->EntryButton->focused) << "each focus gain on the entry";
  press(kKeyDown);
  press(kKeyLeft);
  EXPECT_TRUE(m->LeftPage->focused) << "from Seek too";
  EXPECT_FALSE(p->InactivityTimer->enabled) << "LEFT left no timer running";
  run_ms(10000);
  press(digit(1));
  run_ms(10000);
  EXPECT_NE(manager(), nullptr) << "no time-out of the page that lost the focus";
}

// ---- the automatic scan page ----

TEST_F(ScanPages, StartScanOpensTheScanDialogAtOnceWithoutAPinAndThePinDialogFirstWithOne) {
  for (const char* pin : {"", "[PINString]=<0042>\n"}) {
    SCOPED_TRACE(pin);
    auto* p = kit_as<MenuSystem::AutoScanMenu>(
        channel_page(MenuSystem::kChannelAutoScan, std::string("[SetupStep]=<9>\n") + pin),
        MenuSystem::AutoScanMenuClass);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(str(p->Title->String), "Auto Channel Scan");
    EXPECT_EQ(caption_of(p->StartButton), "Start Scan");
    EXPECT_NE(str(p->Warning->String).find("Are you sure you want to scan?"), std::string::npos);
    ASSERT_TRUE(p->StartButton->focused);
    press(kKeyUp);
    press(kKeyDown);
    EXPECT_TRUE(p->StartButton->focused) << "one button: UP and DOWN move nothing";
    ASSERT_NE(p->Navigator->look, nullptr);
    EXPECT_EQ(std::vector<int>({p->StartButton->UpArrow, p->StartButton->DownArrow, p->StartButton->LeftArrow,
                                p->StartButton->RightArrow}),
              std::vector<int>({0, 0, 1, 0}))
        << "its navigator shows only the left arrow";
    EXPECT_TRUE(kit_view_shown(p->Navigator));
    press(kKeyEnter);
    if (*pin) {
      ASSERT_NE(kit_as<ChangePIN::PinDialog>(kit_modal_top(), ChangePIN::PinDialogClass), nullptr) << "the PIN first";
      for (int d : {0, 0, 4, 2}) press(digit(d));
    }
    Core::View* scan = kit_modal_top();
    ASSERT_TRUE(kit_is(scan, &ScanChannels::ScanChannelsSTBClass));
    EXPECT_EQ(scan->bounds.x1, 205);
    EXPECT_EQ(scan->bounds.y1, 70);
    EXPECT_EQ(scan->parent, manager());
    TearDown();
    SetUp();
  }
}

TEST_F(ScanPages, TheAutoScanPagesTextsFollowTheLanguage) {
  auto* p = kit_as<MenuSystem::AutoScanMenu>(channel_page(MenuSystem::kChannelAutoScan), MenuSystem::AutoScanMenuClass);
  ASSERT_NE(p, nullptr);
  kit_set_language(1);
  EXPECT_EQ(str(p->Title->String), "Recherche automatique");
  kit_set_language(2);
  EXPECT_EQ(caption_of(p->StartButton), "Iniciar");
}

}  // namespace
