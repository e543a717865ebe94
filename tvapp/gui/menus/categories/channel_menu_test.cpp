// The Channel category's list, the additive-scan page and the manager's
// refresh of a list's row after a choice, in the real menu manager of the
// main screen (menus_testing.h), driven by the remote's keys; the tuner's
// medium stands in here, the settings file is the fixture's.
#include "tvapp/gui/menus/categories/channel_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/gui_nvm_testing.h"
#include "tvapp/gui/menus/categories/audio_menu.h"
#include "tvapp/gui/menus/channel/auto_scan_menu.h"
#include "tvapp/gui/menus/audio/audio_testing.h"
#include "tvapp/gui/menus/audio/equalizer_menu.h"
#include "tvapp/gui/menus/setup/choice_list_menus.h"
#include "tvapp/gui/menus/base/main_menu.h"
#include "tvapp/gui/menus/channel/manual_scan_menu.h"
#include "tvapp/gui/menus/categories/input_choice_menus.h"
#include "tvapp/gui/menus/channel/channel_list_menus.h"
#include "tvapp/gui/menus/channel/favorite_menus.h"
#include "tvapp/gui/menus/base/menu_pages.h"
#include "tvapp/gui/app/stand_in_view.h"
#include "tvapp/gui/menus/base/menus_testing.h"
#include "tvapp/gui/menus/parental/parental_menu.h"
#include "tvapp/gui/menus/picture/picture_menu.h"
#include "tvapp/gui/menus/setup/setup_menus.h"
#include "tvapp/gui/menus/picture/picture_testing.h"

namespace {

uint32_t g_medium = 0;
int32_t g_medium_answer = 0;

}  // namespace

VYR_STANDIN(int32_t, TMW_GetMedium, (uint32_t* medium)) {
  // Journalled ahead of the early return, so a failing read counts as a step too and a test can
  // tell that some list asked for the medium.
  steps::step("TMW_GetMedium");
  // A failing call leaves `*medium` unwritten, so the caller has to decide from the return value:
  // medium 1 with answer 4 must show "Antenna", not "Cable".
  if (g_medium_answer) return g_medium_answer;
  *medium = g_medium;
  return 0;
}

namespace {

// The names of the steps recorded since the last clear.
std::string recorded() {
  // Takes at most 16 entries, which is enough for its one use, naming the unexpected calls in a
  // failure message.
  steps::Entry e[16];
  std::string names;
  const size_t n = steps::entries(e, 16);
  for (size_t i = 0; i < n; ++i) names.append(e[i].name).append(" ");
  return names;
}

// Narrows each character to one `char`, so the comparison holds for the plain ASCII captions used
// here; a wider character would be cut down to its low byte.
std::string text_of(const Core::String* s) {
  std::string t;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) t += static_cast<char>(kit_string_at(s, i));
  return t;
}

// Fixture for the tests that drive the menu by keys. Each test calls open_channel, or begin and
// open_menu itself, with the settings it needs; the loops that need several settings files run
// TearDown and SetUp by hand between rounds.
class ChannelPages : public menutest::MenuBoard {
 protected:
  void SetUp() override {
    // These resets come before the base's SetUp, so nothing built from there on can see values
    // left by the previous test or loop round.
    g_medium = 0;
    g_medium_answer = 0;
    picturetest::g_picture = {};
    menutest::MenuBoard::SetUp();
  }
  // The menu on the Channel category (the TV in the main window), the list on the left.
  MenuSystem::ChannelMenu* open_channel(const std::string& file = "[SetupStep]=<9>\n") {
    // Returns null when the settings do not load, the menu does not open or the left pane is of
    // another class, so callers assert on the result before using it.
    if (!begin(file)) return nullptr;
    m_ = open_menu();
    if (!m_) return nullptr;
    // One DOWN for each category above this one: it relies on the menu opening on the first
    // category and on `kChannel` being the category's index.
    for (int i = 0; i < MenuSystem::kChannel; ++i) press(kKeyDown);
    return kit_as<MenuSystem::ChannelMenu>(m_->LeftPage, MenuSystem::ChannelMenuClass);
  }
  // Gives a readable marker instead of reading through null when the row is of a plain class, so a
  // wrong row kind appears as a text mismatch in the test's output.
  static std::string state(MenuSystem::ChannelMenu* list, int32_t row) {
    auto* s = kit_as<SkinBin::SubMenuStateItem>(list->Rows[static_cast<size_t>(row)], SkinBin::SubMenuStateItemClass);
    return s ? text_of(s->StateText) : "(no state row)";
  }
  // From the list's first row down to the additive-scan row, then into its page.
  MenuSystem::AdditiveScanMenu* enter_additive_scan() {
    // Expects the focus still on the category, as open_channel leaves it. RIGHT enters the list at
    // row 0 and DOWN goes to row 1, which alone brings its page up on the right; ENTER then moves
    // the focus into that page. If another page came up, ENTER is not pressed and the result is
    // null.
    press(kKeyRight);
    press(kKeyDown);
    auto* p = kit_as<MenuSystem::AdditiveScanMenu>(m_->RightPage, MenuSystem::AdditiveScanMenuClass);
    if (p) press(kKeyEnter);
    return p;
  }
  // Null until open_channel or the test itself opens the menu; enter_additive_scan and show_pane
  // read through it, so the menu has to be open before either is called.
  MenuSystem::MenuSystem* m_ = nullptr;
};

TEST_F(ChannelPages, TheListHasNineRowsWithTheirIdsAndArrows) {
  MenuSystem::ChannelMenu* list = open_channel();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->bounds.x1, 265);
  EXPECT_EQ(list->bounds.y1, 85);
  EXPECT_EQ(kit_view_width(list), 300);
  EXPECT_EQ(kit_view_height(list), 350);
  // `state` picks the class the row must have: a state item carries its id in `ChoiceId`, a plain
  // item in `PageId`. The same table therefore checks kind, id and caption.
  struct Row {
    bool state;
    int32_t id;
    const char* caption;
  };
  const Row rows[MenuSystem::kChannelRows] = {
      {true, 0x33, "Tuner Mode"},      {true, 0x43, "Additive Scan"},   {false, 0x53, "Auto Scan"},
      {false, 0x63, "Manual Scan"},    {false, 0x13, "Master List"},    {false, 0x83, "Channel Names"},
      {true, 0x93, "Favorite List 1"}, {true, 0xa3, "Favorite List 2"}, {true, 0xb3, "Favorite List 3"},
  };
  for (int32_t k = 0; k < MenuSystem::kChannelRows; ++k) {
    SCOPED_TRACE(k);
    SkinBin::ButtonClass* r = list->Rows[static_cast<size_t>(k)];
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->parent, list);
    EXPECT_EQ(r->bounds.x1, 12);
    EXPECT_EQ(r->bounds.x2, k >= MenuSystem::kChannelFavorite1 ? 288 : 287);
    // Rows are 30 high with no gap, in the list's own coordinates: row 0 spans 10 to 40 and row 8
    // spans 250 to 280, inside the list's height of 350.
    EXPECT_EQ(r->bounds.y1, 10 + 30 * k);
    EXPECT_EQ(r->bounds.y2, 40 + 30 * k);
    EXPECT_EQ(caption_of(r), rows[k].caption);
    if (rows[k].state) {
      auto* s = kit_as<MenuItem::SubMenuStateItem>(r, MenuItem::SubMenuStateItemClass);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->ChoiceId, rows[k].id);
    } else {
      auto* s = kit_as<MenuItem::SubMenuItem>(r, MenuItem::SubMenuItemClass);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->PageId, rows[k].id);
    }
    // Only the ends differ: row 0 has no up arrow and row 8 no down arrow, which agrees with the
    // focus not wrapping in the key checks below.
    EXPECT_EQ(r->UpArrow, k > 0 ? 1 : 0);
    EXPECT_EQ(r->DownArrow, k + 1 < MenuSystem::kChannelRows ? 1 : 0);
    EXPECT_EQ(r->Navigator, list->Navigator);
  }
  ASSERT_NE(list->Navigator, nullptr);
  EXPECT_FALSE(list->Navigator->visible);
  EXPECT_EQ(list->Navigator->bounds.y1, -2);
  EXPECT_EQ(list->Navigator->bounds.x2, 299);
  EXPECT_TRUE(kit_is(m_->RightPage, &MenuSystem::TunerMenuClass)) << "the category's first page";
  // Into the list: the first row has the focus; each row opens its page on the right.
  press(kKeyRight);
  EXPECT_EQ(focused_row(list), list->Rows[0]);
  const KitClass* pages[] = {&MenuSystem::AdditiveScanMenuClass,
                             &MenuSystem::AutoScanMenuClass,
                             &MenuSystem::ManualScanMenuClass,
                             &MenuSystem::MasterListMenuClass,
                             &MenuSystem::ChannelNameEditMenuClass,
                             &MenuSystem::FAV1MenuClass,
                             &MenuSystem::FAV2MenuClass,
                             &MenuSystem::FAV3MenuClass};
  // The table starts at row 1, because the tuner page was checked before the list was entered.
  // Eight DOWNs therefore end on row 8, and the one after the loop tests the lower edge.
  for (const KitClass* c : pages) {
    press(kKeyDown);
    EXPECT_TRUE(kit_is(m_->RightPage, c)) << c->name;
  }
  press(kKeyDown);
  EXPECT_EQ(focused_row(list), list->Rows[8]) << "no wrap";
  for (int i = 0; i < 8; ++i) press(kKeyUp);
  press(kKeyUp);
  EXPECT_EQ(focused_row(list), list->Rows[0]) << "no wrap at the top";
}

TEST_F(ChannelPages, TheStateTextsFollowTheMediumTheFlagAndTheStoredListNames) {
  // `answer` is the return value of the medium call and `trace` says whether the error line must
  // appear on the console, which is expected just for a non-zero answer.
  struct Case {
    uint32_t medium;
    int32_t answer;
    const char* tuner;
    bool trace;
  };
  // Only a successful read of 1 gives "Cable". Medium 2 covers a value that is neither 0 nor 1,
  // and the last case has the cable value but a failed call, so the row must not trust it.
  for (const Case& c : {Case{1, 0, "Cable", false}, Case{0, 0, "Antenna", false}, Case{2, 0, "Antenna", false},
                        Case{1, 4, "Antenna", true}}) {
    // Gives each case its own number in a failure message: 10, 0, 20 and 14.
    SCOPED_TRACE(c.medium * 10 + c.answer);
    g_medium = c.medium;
    g_medium_answer = c.answer;
    // Only list 2 has a stored name, so one pass checks both paths: row 7 shows "Kids" while rows
    // 6 and 8 fall back to their defaults.
    const std::string file = "[SetupStep]=<9>\n[FAV 2]=<Kids>\n";
    ASSERT_TRUE(begin(file));
    m_ = open_menu();
    ASSERT_NE(m_, nullptr);
    std::string out;
    // The output of the key presses is collected because the list is built, and the medium read,
    // while the focus moves to the category; an error line would be printed then.
    for (int i = 0; i < MenuSystem::kChannel; ++i) out += press(kKeyDown);
    auto* list = kit_as<MenuSystem::ChannelMenu>(m_->LeftPage, MenuSystem::ChannelMenuClass);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(state(list, MenuSystem::kChannelTuner), c.tuner);
    EXPECT_EQ(out.find("\nTMW_GetMedium returned error\n") != std::string::npos, c.trace) << out;
    EXPECT_EQ(out.find("trace: \nTMW_GetMedium"), std::string::npos) << "the console line as it is, no trace prefix";
    EXPECT_EQ(state(list, MenuSystem::kChannelAdditiveScan), "Off") << "fresh settings";
    EXPECT_EQ(state(list, MenuSystem::kChannelFavorite1), "List") << "the list's default name";
    EXPECT_EQ(state(list, MenuSystem::kChannelFavorite2), "Kids") << "the stored name";
    EXPECT_EQ(state(list, MenuSystem::kChannelFavorite3), "News");
    // Starts the next case on a fresh fixture. SetUp also zeroes the medium and the answer, hence
    // their assignment at the top of each round, and the last SetUp leaves a live fixture for the
    // framework's own TearDown.
    TearDown();
    SetUp();
  }
}

TEST_F(ChannelPages, ChoosingAdditiveScanOnStoresOneAndTheListRowFollowsWhileThePageStaysOpen) {
  MenuSystem::ChannelMenu* list = open_channel();
  ASSERT_NE(list, nullptr);
  MenuSystem::AdditiveScanMenu* p = enter_additive_scan();
  ASSERT_NE(p, nullptr);
  // The page's frame and rows.
  EXPECT_EQ(p->bounds.x1, 560);
  EXPECT_EQ(p->bounds.y1, 85);
  EXPECT_EQ(kit_view_width(p), 290);
  EXPECT_EQ(kit_view_height(p), 350);
  EXPECT_EQ(text_of(p->Title->String), "Additive Scan") << "the list row's caption";
  EXPECT_EQ(p->TitleLine->bounds.y1, 50);
  EXPECT_EQ(p->OnRow->bounds.y1, 68);
  EXPECT_EQ(p->OffRow->bounds.y1, 98);
  EXPECT_EQ(p->OffRow->bounds.x2, 265);
  EXPECT_EQ(caption_of(p->OnRow), "On");
  EXPECT_EQ(caption_of(p->OffRow), "Off");
  EXPECT_EQ(p->OnRow->UpArrow, 0);
  EXPECT_EQ(p->OffRow->DownArrow, 0);
  EXPECT_EQ(p->OnRow->RightArrow, 0);
  ASSERT_TRUE(p->focused);
  // Fresh settings: the off row is switched on.
  EXPECT_EQ(p->Marked, p->OffRow);
  EXPECT_TRUE(p->OffRow->On);
  EXPECT_FALSE(p->OnRow->On);
  // Showing the page must not write: the mark on the off row comes from the missing entry, not
  // from a stored 0.
  EXPECT_EQ(stored("AdditiveScan"), "(none)");
  // On: stored as 1, the list's row says so at once, the page stays open with the focus.
  ASSERT_EQ(focused_row(p), p->OnRow);
  press(kKeyEnter);
  EXPECT_EQ(stored("AdditiveScan"), "1");
  EXPECT_EQ(MenuSystem::AdditiveScanFlag(), 1);
  EXPECT_EQ(p->Marked, p->OnRow);
  EXPECT_TRUE(p->OnRow->On);
  EXPECT_FALSE(p->OffRow->On) << "one mark only";
  // `list` is the pointer taken before the page was entered, so the new text shows that the
  // existing row was refreshed in place rather than the list rebuilt.
  EXPECT_EQ(state(list, MenuSystem::kChannelAdditiveScan), "On");
  EXPECT_EQ(m_->RightPage, p);
  EXPECT_TRUE(p->focused);
  // On again keeps it on; Off stores 0.
  press(kKeyEnter);
  EXPECT_EQ(stored("AdditiveScan"), "1");
  EXPECT_EQ(state(list, MenuSystem::kChannelAdditiveScan), "On");
  press(kKeyDown);
  press(kKeyEnter);
  // Switching off writes "0" instead of removing the entry, so the stored value has gone from none
  // to 1 to 0, where the first and last both read as off.
  EXPECT_EQ(stored("AdditiveScan"), "0");
  EXPECT_EQ(p->Marked, p->OffRow);
  EXPECT_EQ(state(list, MenuSystem::kChannelAdditiveScan), "Off");
  // RIGHT on the page's rows does nothing; LEFT back to the list.
  press(kKeyRight);
  EXPECT_EQ(focused_row(p), p->OffRow);
  press(kKeyLeft);
  EXPECT_TRUE(list->focused);
}

TEST_F(ChannelPages, AStoredValueOtherThanOneReadsOffOnTheListAndThePage) {
  // Another number, a text that is no number and a negative value must all read as off; "1" is the
  // control that shows the entry is read at all.
  for (const char* value : {"2", "x", "-1", "1"}) {
    SCOPED_TRACE(value);
    MenuSystem::ChannelMenu* list = open_channel(std::string("[SetupStep]=<9>\n[AdditiveScan]=<") + value + ">\n");
    ASSERT_NE(list, nullptr);
    const bool on = std::string(value) == "1";
    EXPECT_EQ(state(list, MenuSystem::kChannelAdditiveScan), on ? "On" : "Off");
    EXPECT_EQ(MenuSystem::AdditiveScanFlag(), on ? 1 : 0);
    MenuSystem::AdditiveScanMenu* p = enter_additive_scan();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Marked, on ? p->OnRow : p->OffRow);
    TearDown();
    SetUp();
  }
}

TEST_F(ChannelPages, WithoutARootTheFlagReadsOffAndAChoiceIsNotStored) {
  // Built directly, without begin(), so no application root exists and the page has no settings
  // store to reach.
  auto* p = static_cast<MenuSystem::AdditiveScanMenu*>(kit_new(&MenuSystem::AdditiveScanMenuClass, nullptr));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(MainApp::Root::Get(), nullptr);
  // No manager shows this page, so the call that sets the mark is made by hand; without a store
  // the flag reads 0 and the off row gets it.
  p->UpdateFocusedItem();
  EXPECT_EQ(p->Marked, p->OffRow);
  // Compared as a difference, so writes counted earlier do not matter.
  const int32_t writes = guiapptest::g_nvm.writes;
  // Raises the row's activation itself, since there is no open menu to carry an ENTER key to it.
  kit_raise(p->OnRow->OnActivate, p->OnRow);
  EXPECT_EQ(p->Marked, p->OnRow) << "the rows still switch";
  EXPECT_TRUE(p->OnRow->On);
  EXPECT_EQ(guiapptest::g_nvm.writes, writes) << "nothing stored";
}

// ---- The manager's refresh table ----

// What shows that a list's row was refreshed: a stand-in list records its
// operation; the real lists show the value read again.
struct TableCase {
  // The class of the choice page that signals, and below it the class of the list that must be in
  // the left pane for the signal to have an effect.
  const KitClass* page;
  const Menu::MenuKitClass* pane;
  const char* step;  // the stand-in list's operation, or null for a real list
};

// Calls the manager's OnChoiceChanged directly with a chosen pair of left pane and page, so a pair
// can be tested without walking there by keys.
class ChoiceTable : public ChannelPages {
 protected:
  // The manager with `pane` as its left page (made as the manager makes it), null on failure.
  Menu::MenuClass* show_pane(const Menu::MenuKitClass* pane) {
    // The old pane leaves the group before the new one is made, and `LeftPage` is cleared at once,
    // so a failed creation leaves null there and not a pointer to a removed pane.
    if (m_->LeftPage) {
      kit_group_remove(m_->LeftPage);
      m_->LeftPage = nullptr;
    }
    Menu::MenuClass* p = MenuPages_New(const_cast<Menu::MenuKitClass*>(pane));
    if (!p) return nullptr;
    // The parental list is the one handed the settings store from outside, and it gets it before
    // it is added and updated.
    if (kit_is(p, &MenuSystem::ParentalMenuClass)) MenuSystem_ParentalMenu_SetStore(p, app_->settings);
    kit_group_add(m_, p);
    p->UpdateFocusedItem();
    m_->LeftPage = p;
    return p;
  }
  // The page is never added to a group: what the manager does with it is tested by its class
  // alone, not by its place on the screen.
  static XObject* page_of(const KitClass* cls) { return kit_new(const_cast<KitClass*>(cls), nullptr); }
};

TEST_F(ChoiceTable, EveryChoicePageClassRefreshesItsListsRowAndNothingElse) {
  // clang-format off
  const TableCase cases[] = {
      {&MenuSystem::LanguageMenuClass, &MenuSystem::SetupMenuClass, nullptr},
      {&MenuSystem::AspectRatioMenuClass, &MenuSystem::PictureMenuSTBClass, nullptr},
      {&MenuSystem::DynamicContrastMenuClass, &MenuSystem::PictureMenuSTBClass, nullptr},
      {&MenuSystem::FleshToneMenuClass, &MenuSystem::PictureMenuSTBClass, nullptr},
      {&MenuSystem::BlueStretchMenuClass, &MenuSystem::PictureMenuSTBClass, nullptr},
      {&MenuSystem::GameModeMenuClass, &MenuSystem::PictureMenuSTBClass, nullptr},
      {&MenuSystem::DigitalAudioMenuClass, &MenuSystem::AudioMenuSTBClass, nullptr},
      {&MenuSystem::AnalogAudioMenuClass, &MenuSystem::AudioMenuSTBClass, nullptr},
      {&MenuSystem::LevelSetMenuClass, &MenuSystem::AudioMenuSTBClass, nullptr},
      {&MenuSystem::AdvancedAudioMenuClass, &MenuSystem::AudioMenuSTBClass, nullptr},
      {&MenuSystem::SRSMenuClass, &MenuSystem::AudioMenuSTBClass, nullptr},
      {&MenuSystem::TruVolumeMenuClass, &MenuSystem::AudioMenuSTBClass, nullptr},
      {&MenuSystem::EqualizerMenuClass, &MenuSystem::AudioMenuSTBClass, nullptr},
      {&MenuSystem::OpticalOutMenuClass, &MenuSystem::AudioMenuSTBClass, nullptr},
      {&MenuSystem::TunerMenuClass, &MenuSystem::ChannelMenuClass, nullptr},
      {&MenuSystem::AdditiveScanMenuClass, &MenuSystem::ChannelMenuClass, nullptr},
      {&MenuSystem::FAV1MenuClass, &MenuSystem::ChannelMenuClass, nullptr},
      {&MenuSystem::FAV2MenuClass, &MenuSystem::ChannelMenuClass, nullptr},
      {&MenuSystem::FAV3MenuClass, &MenuSystem::ChannelMenuClass, nullptr},
      {&MenuSystem::CCModeMenuClass, &MenuSystem::CaptionMenuClass, nullptr},
      {&MenuSystem::AnalogCaptionMenuClass, &MenuSystem::CaptionMenuClass, nullptr},
      {&MenuSystem::DTVCaptionMenuClass, &MenuSystem::CaptionMenuClass, nullptr},
      {&MenuSystem::CCPreferenceMenuClass, &MenuSystem::CaptionMenuClass, nullptr},
      {&MenuSystem::UnratedShowMenuClass, &MenuSystem::ParentalMenuClass, nullptr},
  };
  // clang-format on
  ASSERT_EQ(std::size(cases), 24u);
  ASSERT_TRUE(begin());
  m_ = open_menu();
  ASSERT_NE(m_, nullptr);
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.page->name);
    Menu::MenuClass* pane = show_pane(c.pane);
    ASSERT_NE(pane, nullptr);
    XObject* page = page_of(c.page);
    ASSERT_NE(page, nullptr);
    // Building the pane can itself journal calls, as the Channel list does when it reads the
    // medium, so the journal is emptied just before the signal.
    steps::clear();
    const std::string out = guitest::printed([&] { MenuSystem::MenuSystem::OnChoiceChanged(m_, page); });
    if (c.step) {
      EXPECT_EQ(steps::count(c.step), 1u);
      EXPECT_EQ(steps::count(std::string(StandIn_Name(pane)).append("::RefreshItems").c_str()), 0u)
          << "only the page's row";
    }
    // A page of this class while every other list is shown changes nothing there.
    for (const Menu::MenuKitClass* other : {&MenuSystem::SetupMenuClass, &MenuSystem::AudioMenuSTBClass,
                                            &MenuSystem::CaptionMenuClass, &MenuSystem::ChannelMenuClass}) {
      // The page's own list is left out, because there a refresh is the expected result.
      if (other == c.pane) continue;
      ASSERT_NE(show_pane(other), nullptr);
      steps::clear();
      MenuSystem::MenuSystem::OnChoiceChanged(m_, page);
      // A refresh that asks the middleware leaves its call in the journal, such as TMW_GetMedium
      // for the tuner row, so an empty journal means the signal led to no such call.
      EXPECT_EQ(steps::count(), 0u) << other->name << ": " << recorded();
    }
    kit_pass();  // the pages made for the case go
  }
}

TEST_F(ChoiceTable, TheRealListsShowTheValueReadAgain) {
  ASSERT_TRUE(begin());
  m_ = open_menu();
  ASSERT_NE(m_, nullptr);
  // The Channel list: each of its pages refreshes its own row only.
  auto* list = kit_as<MenuSystem::ChannelMenu>(show_pane(&MenuSystem::ChannelMenuClass), MenuSystem::ChannelMenuClass);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(state(list, MenuSystem::kChannelTuner), "Antenna");
  // All five sources change here while the list still shows the old values. Each signal in the
  // walk can then reveal one row, and a refresh that touched too many would show at once.
  g_medium = 1;
  app_->settings->SetValue(kit_string_c("AdditiveScan"), kit_string_c("1"));
  app_->settings->SetValue(kit_string_c("FAV 1"), kit_string_c("News"));
  app_->settings->SetValue(kit_string_c("FAV 2"), kit_string_c("Kids"));
  app_->settings->SetValue(kit_string_c("FAV 3"), kit_string_c("Films"));
  struct Step {
    const KitClass* page;
    std::vector<std::string> states;  // rows 0, 1, 6, 7, 8 afterwards
  };
  // The expected states build up from line to line. The first page belongs to the parental list
  // and changes nothing; each later one alters a single column, for example FAV2 turns "Sports"
  // into "Kids" while list 1 still reads "List".
  const Step walk[] = {
      {&MenuSystem::UnratedShowMenuClass, {"Antenna", "Off", "List", "Sports", "News"}},
      {&MenuSystem::TunerMenuClass, {"Cable", "Off", "List", "Sports", "News"}},
      {&MenuSystem::AdditiveScanMenuClass, {"Cable", "On", "List", "Sports", "News"}},
      {&MenuSystem::FAV2MenuClass, {"Cable", "On", "List", "Kids", "News"}},
      {&MenuSystem::FAV1MenuClass, {"Cable", "On", "News", "Kids", "News"}},
      {&MenuSystem::FAV3MenuClass, {"Cable", "On", "News", "Kids", "Films"}},
  };
  for (const Step& s : walk) {
    SCOPED_TRACE(s.page->name);
    MenuSystem::MenuSystem::OnChoiceChanged(m_, page_of(s.page));
    const std::vector<std::string> shown = {
        state(list, MenuSystem::kChannelTuner), state(list, MenuSystem::kChannelAdditiveScan),
        state(list, MenuSystem::kChannelFavorite1), state(list, MenuSystem::kChannelFavorite2),
        state(list, MenuSystem::kChannelFavorite3)};
    EXPECT_EQ(shown, s.states);
  }
  // A page of a class derived from a table's class is one of it: the first class it is an instance of decides.
  app_->settings->SetValue(kit_string_c("FAV 2"), kit_string_c("Music"));
  // Adds no fields and overrides nothing, so only its place in the class chain is tested. It is
  // static because a page refers to its class and nothing in this test body releases the page made
  // from it.
  static Menu::MenuKitClass derived = widget_class<Menu::MenuKitClass>(
      "test::OwnFavouritePage", &MenuSystem::FAV2MenuClass, sizeof(MenuSystem::FAV2Menu), [](Menu::MenuKitClass&) {});
  MenuSystem::MenuSystem::OnChoiceChanged(m_, page_of(&derived));
  EXPECT_EQ(state(list, MenuSystem::kChannelFavorite2), "Music");
  EXPECT_EQ(state(list, MenuSystem::kChannelFavorite1), "News");
  // A page of no class in the table, and none at all, change nothing.
  g_medium = 0;
  // The medium is back at 0 by now, so a stray read would turn the row from "Cable" to "Antenna".
  MenuSystem::MenuSystem::OnChoiceChanged(m_, page("NotAChoice"));
  MenuSystem::MenuSystem::OnChoiceChanged(m_, nullptr);
  EXPECT_EQ(state(list, MenuSystem::kChannelTuner), "Cable") << "not read again";

  // The audio list: the levelling and analogue pages refresh their own rows from the middleware.
  audiotest::g_audio.levelling = 0;
  audiotest::g_audio.btscMode = 0;
  auto* audio =
      kit_as<MenuSystem::AudioMenuSTB>(show_pane(&MenuSystem::AudioMenuSTBClass), MenuSystem::AudioMenuSTBClass);
  ASSERT_NE(audio, nullptr);
  ASSERT_EQ(state_of(audio->Rows[MenuSystem::kAudioListLevelSet]), "Off");
  const std::string analog = state_of(audio->Rows[MenuSystem::kAudioListAnalogAudio]);
  // Both values change before the first signal, so the levelling page's refresh would give itself
  // away if it also updated the analogue row.
  audiotest::g_audio.levelling = 1;
  audiotest::g_audio.btscMode = 2;
  MenuSystem::MenuSystem::OnChoiceChanged(m_, page_of(&MenuSystem::LevelSetMenuClass));
  EXPECT_EQ(state_of(audio->Rows[MenuSystem::kAudioListLevelSet]), "On");
  EXPECT_EQ(state_of(audio->Rows[MenuSystem::kAudioListAnalogAudio]), analog) << "only the page's row";
  MenuSystem::MenuSystem::OnChoiceChanged(m_, page_of(&MenuSystem::AnalogAudioMenuClass));
  EXPECT_EQ(state_of(audio->Rows[MenuSystem::kAudioListAnalogAudio]), "SAP");

  // The picture list: the dynamic-contrast page refreshes its row from the middleware.
  auto* picture =
      kit_as<MenuSystem::PictureMenuSTB>(show_pane(&MenuSystem::PictureMenuSTBClass), MenuSystem::PictureMenuSTBClass);
  ASSERT_NE(picture, nullptr);
  // The cast is unchecked, so this may be used only for rows that are state items.
  auto pstate = [&](int32_t row) {
    return text_of(static_cast<SkinBin::SubMenuStateItem*>(picture->Rows[row])->StateText);
  };
  ASSERT_EQ(pstate(MenuSystem::kListDynamicContrast), "Off");
  picturetest::g_picture.onOff[0] = 1;
  picturetest::g_picture.onOff[1] = 1;
  MenuSystem::MenuSystem::OnChoiceChanged(m_, page_of(&MenuSystem::DynamicContrastMenuClass));
  EXPECT_EQ(pstate(MenuSystem::kListDynamicContrast), "On");
  EXPECT_EQ(pstate(MenuSystem::kListFleshTone), "Off") << "only the page's row";
  // The flesh-tone source is already 1 and its row still stale, so a refresh wrongly caused by
  // this page would turn the row "On".
  MenuSystem::MenuSystem::OnChoiceChanged(m_, page_of(&MenuSystem::AdditiveScanMenuClass));
  EXPECT_EQ(pstate(MenuSystem::kListFleshTone), "Off") << "another category's page";
  MenuSystem::MenuSystem::OnChoiceChanged(m_, page_of(&MenuSystem::FleshToneMenuClass));
  EXPECT_EQ(pstate(MenuSystem::kListFleshTone), "On");

  // The parental list: the unrated-show page refreshes its row (the block read again).
  Menu::MenuClass* parental = show_pane(&MenuSystem::ParentalMenuClass);
  ASSERT_NE(parental, nullptr);
  // Here the console line printed by the unrated-content call is the evidence that the block was
  // read, not the row's text.
  const std::string out = guitest::printed(
      [&] { MenuSystem::MenuSystem::OnChoiceChanged(m_, page_of(&MenuSystem::UnratedShowMenuClass)); });
  EXPECT_NE(out.find("TMW_GetUnratedContent returned"), std::string::npos) << out;
  // The same list stays in the left pane and only the page differs, so the missing line shows that
  // the page's class decides.
  const std::string none = guitest::printed(
      [&] { MenuSystem::MenuSystem::OnChoiceChanged(m_, page_of(&MenuSystem::AdditiveScanMenuClass)); });
  EXPECT_EQ(none.find("TMW_GetUnratedContent"), std::string::npos) << none;
}

}  // namespace
