// The system information list in the main screen on the kit's board
// (factory_testing.h): the lines as built, a refresh on the tuner and off
// it, the status table, the input height limited and the output not, the
// same keys above and below the output section, the 1,000 ms refresh on
// the manual clock, the keys at the list's ends, the courier's split.
#include "tvapp/gui/factory/system_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/factory/factory_testing.h"
#include "tvapp/gui/kit/kit_testing.h"
#include "tvapp/gui/menupage/menu_items.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace {

using factorytest::g_fmw;
using SystemInfo::SystemInfoListSTB;

// A page hosting the list: it counts the key presses that reach it.
uint32_t g_page_keys = 0;
// The handler answers 1 to every event, so a key that climbs to the page ends here as handled.
// Only a key event with `Down` set is counted: a release, or an event that is not a key, leaves
// `g_page_keys` as it was.
KitClass kPageClass =
    widget_class<KitClass>("SystemInfoTest::Page", &Core::GroupClass, sizeof(Core::Group), [](KitClass& c) {
      c.HandleEvent = [](XObject*, XObject* event) -> int32_t {
        auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
        if (k && k->Down) ++g_page_keys;
        return 1;
      };
    });

class SystemInfoTest : public factorytest::FactoryBoard {
 protected:
  // Opens the board's screen and builds the list in `host`, or in the screen itself when none is
  // given. The answer is null when either step fails, so each test asserts on it before reading
  // the lines.
  SystemInfoListSTB* list(Core::Group* host = nullptr) {
    if (!open()) return nullptr;
    if (!host) host = screen_;
    auto* l = static_cast<SystemInfoListSTB*>(kit_new(&SystemInfo::SystemInfoListSTBClass, host));
    if (l) kit_view_move_to(l, 560, 130);
    return l;
  }
  // The separator is part of the label, so joining the two gives the text as shown: "Medium: " and
  // "Cable" make "Medium: Cable".
  static std::string line(SystemInfoListSTB* l, int32_t i) {
    return caption(l->Interface->Labels[i]) + caption(l->Interface->Values[i]);
  }
  static std::string value(SystemInfoListSTB* l, int32_t i) { return caption(l->Interface->Values[i]); }
  // Sets the numbers the fake middleware answers. Input and output are both 1200 lines high on
  // purpose: one refresh then shows the input cut to 1080 and the output left alone.
  void tuned() {
    g_fmw.physical = 2;
    g_fmw.channel.channel.type = 1;
    g_fmw.channel.frequency = 57000;
    g_fmw.video = {1920, 1200, 1, 6, 2, 0, 1, 0};
    g_fmw.audio.Type = 0;
    g_fmw.audio.SampleRate = 0;
    g_fmw.output = {1920, 1200, 2, 7, 2, 9};
  }
};

TEST_F(SystemInfoTest, TheLinesAsBuiltAndEightOnScreen) {
  SystemInfoListSTB* l = list();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(kit_view_width(l), 290);
  EXPECT_EQ(kit_view_height(l), 235);
  EXPECT_EQ(l->ItemCount, 19);
  EXPECT_EQ(l->Interface->Count, 19);
  // The position in this table is the line index the other tests use: 4 is the physical channel, 6
  // the signal quality, 9 and 10 the input, 13 and 14 the output, 18 the clock. The empty entries
  // 7, 11 and 15 are the gaps between the sections, and they count as lines when scrolling.
  const std::vector<std::string> built = {"Source Information", "Source Type: --",    "Signal Status: --", "Medium: --",
                                          "Physical Channel: ", "Frequency: ",        "Signal Quality: ",  "",
                                          "Input Video",        "Resolution: ",       "Scan: --",          "",
                                          "Output Video",       "Resolution: ",       "Scan: --",          "",
                                          "Software",           "Firmware Version: ", "Date and Time: --"};
  for (int32_t i = 0; i < 19; ++i) EXPECT_EQ(line(l, i), built[static_cast<size_t>(i)]) << i;
  for (int32_t i = 0; i < 8; ++i) {
    // The rows start at 15 and follow each other by 25, so the eighth starts at 15 + 25 * 7 = 190,
    // within the list's height of 235.
    EXPECT_EQ(l->Items[i]->bounds.y1, 15 + 25 * i);
    EXPECT_EQ(caption(l->Items[i]->Caption), built[static_cast<size_t>(i)]);
    EXPECT_EQ(l->Items[i]->ColorFocused, 0xFF00C2FFu);
    EXPECT_EQ(l->Items[i]->TextColorNormal, 0xFFDDDDDDu);
  }
  EXPECT_EQ(l->focus, l->Items[0]);
  // Valid indexes run from 0 to 18. One past the end and one before the start both have to give
  // null and not a courier with stray strings.
  EXPECT_EQ(l->Interface->LineData(19), nullptr);
  EXPECT_EQ(l->Interface->LineData(-1), nullptr);
  ASSERT_NE(l->Interface->LineData(18), nullptr);
}

TEST_F(SystemInfoTest, ARefreshOnTheTunerFillsEveryLine) {
  tuned();
  SystemInfoListSTB* l = list();
  ASSERT_NE(l, nullptr);
  channel_event(10, 1, 0);  // acquired
  // What the refresh prints is caught as well, because the numbers it logs are checked further
  // down beside the lines.
  const std::string out = guitest::printed([&] { l->Refresh(); });
  l->Reload();
  EXPECT_EQ(line(l, 0), "Tuner Information");
  EXPECT_EQ(line(l, 1), "Source Type: TV");
  EXPECT_EQ(line(l, 2), "Tuner Status: Acquired");
  EXPECT_EQ(line(l, 3), "Medium: Antenna");
  EXPECT_EQ(line(l, 4), "Physical Channel: 2");
  EXPECT_EQ(line(l, 5), "Frequency: 57000");
  EXPECT_EQ(line(l, 6), "Signal Quality: 77");
  EXPECT_EQ(line(l, 9), "Resolution: 1920 x 1080") << "the input's height limited to 1080";
  EXPECT_EQ(line(l, 10), "Scan: Interlaced");
  EXPECT_EQ(line(l, 13), "Resolution: 1920 x 1200") << "the output's unlimited";
  EXPECT_EQ(line(l, 14), "Scan: Progressive");
  EXPECT_EQ(line(l, 17), "Firmware Version: 3QR.61.22.04");
  EXPECT_NE(out.find("here physical channel = 2"), std::string::npos);
  // The log already holds 1080 although the fake answers 1200, so the height is limited before it
  // is printed, not only when the line's text is made.
  EXPECT_NE(out.find("channel content: 1920 1080 1 6 -1..."), std::string::npos);
  EXPECT_EQ(caption(l->Items[4]->Caption), "Physical Channel: 2");
}

TEST_F(SystemInfoTest, AnotherSourceShowsItsHeadingChannelZeroAndNoFrequency) {
  tuned();
  // The source is changed while the fake still holds channel 2 and frequency 57000, so a value
  // that wrongly came from the tuner would show up in the lines below.
  guidatatest::g_mw.source[0] = 1;  // an HDMI input
  SystemInfoListSTB* l = list();
  ASSERT_NE(l, nullptr);
  l->Refresh();
  EXPECT_EQ(line(l, 0), "Source Information");
  EXPECT_EQ(line(l, 1), "Source Type: HDMI");
  EXPECT_EQ(caption(l->Interface->Labels[2]), "Signal Status: ");
  EXPECT_EQ(line(l, 4), "Physical Channel: 0");
  EXPECT_EQ(line(l, 5), "Frequency: N/A");
  EXPECT_EQ(steps::count("TMW_GetCurrentPhysicalChannel"), 0u);
}

TEST_F(SystemInfoTest, TheStatusWordChoosesItsText) {
  struct Case {
    int32_t status;
    std::string text;
  };
  // The whole word decides, not its low digit: 0x13 and 0x83 both end in 3 but only the first has
  // a text of its own, and 0x00 and 0x10 differ too. A word without a text gives "Unknown".
  const Case cases[] = {{0x82, "No Channel"},
                        {0x15, "No Channel"},
                        {0x06, "Unknown"},
                        {0x83, "Unknown"},
                        {0x00, "Acquired"},
                        {0x10, "Source Acquired"},
                        {0x13, "Source Not Supported"},
                        {0x25, "Unknown"}};
  SystemInfoListSTB* l = list();
  ASSERT_NE(l, nullptr);
  for (const Case& c : cases) {
    // The word is written straight into the shared status object, so any value can be tried
    // without a channel event that would produce it.
    Structures::AcquiredStatus::Shared()->MainStatus = c.status;
    const std::string out = guitest::printed([&] { l->Refresh(); });
    EXPECT_EQ(value(l, 2), c.text) << std::hex << c.status;
    // The log has the word in decimal, 130 for 0x82. The `std::hex` above affects only the message
    // of a failed check.
    EXPECT_NE(out.find("SystemInfo: status " + std::to_string(c.status)), std::string::npos);
  }
}

TEST_F(SystemInfoTest, WithoutAPictureTheInputIsNotReadAndFailuresShowNotAvailable) {
  tuned();
  SystemInfoListSTB* l = list();
  ASSERT_NE(l, nullptr);
  Structures::AcquiredStatus::Shared()->MainStatus = 2;
  g_fmw.output_answer = 4;
  g_fmw.medium = 1;
  // A failed quality read shows "0", unlike the failed output read, which shows "N/A".
  g_fmw.quality_answer = 3;
  l->Refresh();
  EXPECT_EQ(steps::count("TMW_GetVideoProperties"), 0u);
  EXPECT_EQ(line(l, 9), "Resolution: N/A");
  EXPECT_EQ(line(l, 10), "Scan: N/A");
  EXPECT_EQ(line(l, 13), "Resolution: N/A");
  EXPECT_EQ(line(l, 3), "Medium: Cable");
  EXPECT_EQ(line(l, 6), "Signal Quality: 0");
  // A medium that has no name is shown as its number.
  g_fmw.medium = 7;
  l->Refresh();
  EXPECT_EQ(line(l, 3), "Medium: 7");
  // The fake still holds 7, but once the read itself fails the line goes to "Antenna" and does not
  // keep the number of the refresh before.
  g_fmw.medium_answer = 4;
  l->Refresh();
  EXPECT_EQ(line(l, 3), "Medium: Antenna");
}

TEST_F(SystemInfoTest, TheTimerReadsTheQualityAndTheClockEverySecond) {
  tuned();
  // Successive reads take successive numbers: the refresh gets 10 and the first timer pass 20.
  g_fmw.qualities = {10, 20, 30};
  SystemInfoListSTB* l = list();
  ASSERT_NE(l, nullptr);
  l->Refresh();
  l->Reload();
  EXPECT_EQ(value(l, 6), "10");
  // The journal is emptied here so that the counts below cover the timer's pass alone and not the
  // full refresh before it.
  steps::clear();
  run_ms(1000);
  EXPECT_EQ(steps::count("TMW_GetSignalQuality"), 1u);
  EXPECT_EQ(value(l, 6), "20");
  EXPECT_EQ(caption(l->Items[6]->Caption), "Signal Quality: 20") << "the rows reloaded";
  // Only the length is compared, as the digits depend on the clock: a date and time in this form
  // has 19 characters, while the "--" of an unread line has two.
  EXPECT_EQ(value(l, 18).size(), std::string("01/01/1900 00:00:00").size());
  EXPECT_EQ(steps::count("TMW_GetVideoOutputProperties"), 0u) << "only the two lines";
  // The failure must show as "0". Keeping the 20 of the pass before, or taking the 30 that is
  // still waiting, would be wrong.
  g_fmw.quality_answer = 3;
  run_ms(1000);
  EXPECT_EQ(value(l, 6), "0") << "a failed read with none before it in the pass";
}

TEST_F(SystemInfoTest, UpAndDownScrollByOneAndStillReachThePage) {
  // The list in a page that counts the keys reaching it; the keys as the
  // focused line hands them on: to the list, which hands them to its owner.
  ASSERT_NE(open(), nullptr);
  auto* page = static_cast<Core::Group*>(kit_new(&kPageClass, screen_));
  ASSERT_NE(page, nullptr);
  auto* l = static_cast<SystemInfoListSTB*>(kit_new(&SystemInfo::SystemInfoListSTBClass, page));
  ASSERT_NE(l, nullptr);
  g_page_keys = 0;
  uint32_t pressed = 0;
  // Sends one key press to the first row, which holds the focus throughout because the table moves
  // under the rows and not the focus over them. Each press has to raise the page's count by
  // exactly one, including a press at either end that scrolls nothing.
  auto press = [&](uint16_t code) {
    auto* k = static_cast<Core::KeyEvent*>(kit_new(&Events::KeyEventClass, nullptr));
    k->Code = code;
    k->Down = 1;
    EXPECT_EQ(kit_handle(l->Items[0], k), 1) << code;
    EXPECT_EQ(g_page_keys, ++pressed) << "key " << code << " reaches the page";
    kit_pass();
  };
  press(kKeyUp);
  EXPECT_EQ(l->TopItem, 0) << "at the first line Up does not move";
  press(kKeyDown);
  EXPECT_EQ(l->TopItem, 1);
  EXPECT_EQ(caption(l->Items[0]->Caption), "Source Type: --");
  for (int i = 0; i < 30; ++i) press(kKeyDown);
  EXPECT_EQ(l->TopItem, 18) << "the last line at the top";
  EXPECT_EQ(caption(l->Items[0]->Caption), "Date and Time: --");
  EXPECT_EQ(l->Items[1]->Caption, nullptr);
  press(kKeyDown);
  EXPECT_EQ(l->TopItem, 18);
  press(kKeyUp);
  EXPECT_EQ(l->TopItem, 17);
  EXPECT_EQ(l->Interface->Scroll(0, 9), -17) << "another origin goes to line 0";
  // Origin 2 counts from the last line, so the target is 18 - 3 = 15. The first visible line was 0
  // after the call above, which makes the move 15.
  EXPECT_EQ(l->Interface->Scroll(-3, 2), 15);
}

TEST_F(SystemInfoTest, ALineSplitsAtItsSeparator) {
  SystemInfoListSTB* l = list();
  ASSERT_NE(l, nullptr);
  // The text has two separators. The split is at the first, so the second stays inside the value.
  l->Items[0]->SetCaption(kit_string_c("Medium: Cable: 1"));
  SystemInfo::SystemInfoCourier* c = SystemInfo::SystemInfoItemSTB_TakeCourier(l->Items[0]);
  EXPECT_EQ(caption(c->Label), "Medium: ");
  EXPECT_EQ(caption(c->Value), "Cable: 1");
  l->Items[0]->SetCaption(kit_string_c("Software"));
  c = SystemInfo::SystemInfoItemSTB_TakeCourier(l->Items[0]);
  EXPECT_EQ(caption(c->Label), "Software");
  EXPECT_EQ(caption(c->Value), "");
}

}  // namespace

namespace {

// The system information page of the menu (page 0x96, a stand-in page until
// the setup pages come) hosts the list: built with 19 lines and refreshed,
// and refreshed again when the main window's acquisition status changes.
TEST_F(SystemInfoTest, TheMenusSystemInformationPageHostsTheListAndRefreshesItOnAStatusChange) {
  tuned();
  ASSERT_NE(open(), nullptr);
  key(kKeyMenu);  // MENU
  MenuSystem::MenuSystem* m = screen_->menuSystem;
  ASSERT_NE(m, nullptr);
  auto* row = static_cast<MenuItem::SubMenuItem*>(kit_new(&MenuItem::SubMenuItemClass, nullptr));
  // The row is attached to no menu; it only carries the page number that `OpenPage` reads.
  row->PageId = 0x96;
  MenuSystem::MenuSystem::OpenPage(m, row);
  ASSERT_NE(m->RightPage, nullptr);
  SystemInfoListSTB* l = nullptr;
  // The page holds its children as a linked list of views, so the list is found by its class and
  // does not depend on where the page puts it.
  for (Core::View* v = m->RightPage->first; v; v = v->next)
    if (kit_is(v, &SystemInfo::SystemInfoListSTBClass)) l = static_cast<SystemInfoListSTB*>(v);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->ItemCount, 19);
  EXPECT_EQ(line(l, 4), "Physical Channel: 2") << "refreshed when built";
  g_fmw.physical = 5;
  channel_event(10, 2, 0);
  EXPECT_EQ(line(l, 4), "Physical Channel: 5") << "refreshed on the status change";
  EXPECT_EQ(caption(l->Items[4]->Caption), "Physical Channel: 5") << "and reloaded";
}

}  // namespace
