// The menu manager and the main page through the real main screen in the
// application root (menus_testing.h): MENU opens the main page on "Set Up"
// with the setup pages at their panes over both panels; highlights build the
// panes, OK and RIGHT move the focus right, LEFT walks back and closes; MENU,
// a ring-full event and the 15,000 ms time-out close everything; the same
// category keeps its pages, another rebuilds them on its remembered row;
// unknown ids are logged; the main page's remembered row and source rules;
// the hidden service sequence on the main page; the parental gate with its locks notice; the rating pages.
#include "tvapp/gui/menus/base/menu_system.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/gui_nvm_testing.h"
#include "tvapp/gui/app/guiapp_pending.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/dialogs/change_pin.h"
#include "tvapp/gui/dialogs/dynamic_ratings.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/factory/factory_menu.h"
#include "tvapp/gui/kit_resource.h"
#include "tvapp/gui/menus/categories/audio_menu.h"
#include "tvapp/gui/menus/audio/audio_settings_menu.h"
#include "tvapp/gui/menus/categories/channel_menu.h"
#include "tvapp/gui/menus/setup/choice_list_menus.h"
#include "tvapp/gui/menus/base/main_menu.h"
#include "tvapp/gui/menus/categories/input_choice_menus.h"
#include "tvapp/gui/channels/find_channel.h"
#include "tvapp/gui/menus/channel/channel_list_menus.h"
#include "tvapp/gui/menus/channel/favorite_menus.h"
#include "tvapp/gui/menus/channel/manual_scan_menu.h"
#include "tvapp/gui/menus/base/menu_pages.h"
#include "tvapp/gui/menus/base/menus_testing.h"
#include "tvapp/gui/menus/parental/parental_menu.h"
#include "tvapp/gui/menus/picture/picture_menu.h"
#include "tvapp/gui/menus/setup/setup_menus.h"
#include "tvapp/gui/menus/picture/picture_settings_menu.h"
#include "tvapp/gui/menus/parental/pin_menus.h"

// The heap refusing the objects of one class, for the tests of what a failed allocation leaves.
namespace {
const KitClass* g_refused_class = nullptr;
}  // namespace
VYR_STANDIN(XObject*, kit_new, (KitClass* cls, XObject* owner)) {
  if (cls && cls == g_refused_class) return nullptr;
  return VYR_REAL(kit_new)(cls, owner);
}

namespace {

// A kit string's characters narrowed to bytes.
std::string narrow(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

using guidatatest::g_mw;
using screentest::g_answers;

class MenuManager : public menutest::MenuBoard {
 protected:
  MenuSystem::MenuSystem* open() {
    if (!begin()) return nullptr;
    return open_menu();
  }
  MenuSystem::MainMenuSTB* main_page() {
    return manager() ? static_cast<MenuSystem::MainMenuSTB*>(manager()->MainPage) : nullptr;
  }
  static bool is(const Core::View* v, const Menu::MenuKitClass& cls) { return v && v->header.cls == &cls; }
  static std::string name_of(const Menu::MenuClass* p) {
    std::string s;
    for (uint32_t i = 0; p && i < kit_string_length(p->Name); ++i) s += static_cast<char>(kit_string_at(p->Name, i));
    return s;
  }
  static kittest::Corners at(const Core::View* v) { return kittest::corners(v->bounds); }
  // The number of times the settings file was written.
  static int32_t writes() { return guiapptest::g_nvm.writes; }
};

TEST_F(MenuManager, MenuOpensTheMainPageOnSetUpWithTheSetupPagesAtTheirPanesOverBothPanels) {
  MenuSystem::MenuSystem* m = open();
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->header.cls->name, "MenuSystem::MenuSystem");
  EXPECT_NE(out_.find("Menu key received by MenuSystem\n"), std::string::npos) << out_;
  EXPECT_NE(out_.find("MenuSystem detected highlight on6\n"), std::string::npos) << out_;
  EXPECT_EQ(at(m), (kittest::Corners{0, 0, 960, 540}));
  // The panels: the outer one first, the inner one above it and below the pages.
  ASSERT_NE(m->Background, nullptr);
  EXPECT_EQ(m->first, m->Background);
  EXPECT_EQ(m->Background->next, m->InnerBackground);
  EXPECT_EQ(at(m->Background), (kittest::Corners{80, 45, 880, 485}));
  EXPECT_EQ(m->Background->Color, 0xF03B3B3Bu);
  EXPECT_EQ(m->Background->Opacity, 255);
  EXPECT_EQ(at(m->InnerBackground), (kittest::Corners{275, 85, 555, 445}));
  EXPECT_EQ(m->InnerBackground->Color, 0xF8141414u);
  EXPECT_EQ(m->InnerBackground->Opacity, 255);
  EXPECT_TRUE(m->Background->visible && m->InnerBackground->visible);
  // The main page on "Set Up", the setup category's pages in the panes.
  MenuSystem::MainMenuSTB* main = main_page();
  ASSERT_TRUE(is(main, MenuSystem::MainMenuSTBClass));
  EXPECT_EQ(name_of(main), "MainMenu");
  EXPECT_EQ(at(main), (kittest::Corners{110, 85, 310, 455}));
  EXPECT_EQ(main->IsSubMenu, 0);
  EXPECT_EQ(main->Opacity, 250);
  EXPECT_EQ(focused_row(main), main->Rows[MenuSystem::kSetUp]);
  EXPECT_EQ(main->Rows[MenuSystem::kSetUp]->look->Fill->visible, 1) << "the focused row's amber fill";
  ASSERT_TRUE(is(m->LeftPage, MenuSystem::SetupMenuClass));
  EXPECT_EQ(name_of(m->LeftPage), "SetupMenu");
  EXPECT_EQ(at(m->LeftPage), (kittest::Corners{265, 85, 565, 435}));
  ASSERT_TRUE(is(m->RightPage, MenuSystem::LanguageMenuClass));
  EXPECT_EQ(name_of(m->RightPage), "LanguageMenu");
  EXPECT_EQ(at(m->RightPage), (kittest::Corners{560, 85, 860, 435}));
  EXPECT_EQ(m->RightPage->OnValueChanged.method, MenuSystem::MenuSystem::OnChoiceChanged);
  EXPECT_EQ(m->LeftPage->OnTimeout.method, MenuSystem::MenuSystem::CloseAllSlot);
  EXPECT_EQ(m->RightPage->OnTimeout.method, MenuSystem::MenuSystem::CloseAllSlot);
  EXPECT_EQ(m->LeftPage->OnItemFocus.method, MenuSystem::MenuSystem::OnItemHighlight);
  EXPECT_EQ(m->LeftPage->OnItemSelect.method, MenuSystem::MenuSystem::OnItemAction);
  EXPECT_EQ(kit_tree_check(), "");
}

// MENU while the heap cannot make the main page: the menu stays closed, and the next MENU opens it.
TEST_F(MenuManager, AMainPageTheHeapCannotMakeLeavesTheMenuClosed) {
  ASSERT_NE(begin(), nullptr);
  g_refused_class = &MenuSystem::MainMenuSTBClass;
  MenuSystem::MenuSystem* m = open_menu();
  g_refused_class = nullptr;
  ASSERT_NE(m, nullptr) << "the manager stands";
  EXPECT_EQ(m->MainPage, nullptr);
  ASSERT_NE(open_menu(), nullptr);
  EXPECT_TRUE(is(main_page(), MenuSystem::MainMenuSTBClass));
}

TEST_F(MenuManager, TheMainPagesRowsLinesAndNavigator) {
  ASSERT_NE(open(), nullptr);
  MenuSystem::MainMenuSTB* main = main_page();
  struct Row {
    const char* caption;
    int32_t category;
    kittest::Corners bounds;
    uint8_t up, down;
  };
  const Row rows[] = {{"Set Up", 6, {5, 10, 160, 50}, 0, 1},      {"Audio", 5, {5, 60, 160, 100}, 1, 1},
                      {"Picture", 4, {5, 110, 160, 150}, 1, 1},   {"Channel", 3, {5, 160, 160, 200}, 1, 1},
                      {"Caption", 9, {5, 210, 160, 250}, 1, 1},   {"Parental", 7, {5, 260, 160, 300}, 1, 0},
                      {"MultiMedia", 2, {5, 310, 160, 350}, 1, 0}};
  for (int i = 0; i < MenuSystem::kMainRows; ++i) {
    SCOPED_TRACE(rows[i].caption);
    MenuItem::MainMenuItem* r = main->Rows[i];
    EXPECT_EQ(caption_of(r), rows[i].caption);
    EXPECT_EQ(r->CategoryId, rows[i].category);
    EXPECT_EQ(at(r), rows[i].bounds);
    EXPECT_EQ(r->UpArrow, rows[i].up);
    EXPECT_EQ(r->DownArrow, rows[i].down) << "Parental loses its down arrow while MultiMedia is off";
    EXPECT_EQ(r->RightArrow, 1);
    EXPECT_EQ(r->Navigator, main->Navigator);
  }
  // Each row's icons its own: the three of a row one emblem on three plates, no two rows' alike; the focused row
  // shows its focused icon, the others their normal one.
  auto pixels = [](const Resources::Bitmap* b) {
    std::string out(b ? KitResource_UnpackedSize(b->data) : 0, '\0');
    if (b &&
        KitResource_Unpack(b->data, reinterpret_cast<uint8_t*>(out.data()), static_cast<uint32_t>(out.size())) != 0)
      out.clear();
    return out;
  };

  std::set<std::string> seen;
  for (int i = 0; i < MenuSystem::kMainRows; ++i) {
    SCOPED_TRACE(rows[i].caption);
    MenuItem::MainMenuItem* r = main->Rows[i];
    for (const Resources::Bitmap* b : {r->IconNormal, r->IconFocused, r->IconSelected}) {
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->width, 39);
      EXPECT_EQ(b->height, 39);
      EXPECT_TRUE(seen.insert(pixels(b)).second) << "an icon like another row's or state's";
    }
    EXPECT_EQ(r->look->IconShown, i == MenuSystem::kSetUp ? r->IconFocused : r->IconNormal);
  }
  const int32_t ys[] = {55, 105, 155, 205, 255, 305};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(main->Lines[i]->bounds.y1, ys[i]);
    EXPECT_EQ(main->Lines[i]->bounds.x1, 10);
    EXPECT_EQ(main->Lines[i]->bounds.x2, 160);
    EXPECT_EQ(main->Lines[i]->Colour, i == 0 ? 0xFFAAAAAAu : 0xFAAAAAAAu);
  }
  // Children in their order: the shade, five lines, six rows, the sixth line, the last row, the navigator.
  EXPECT_EQ(main->first, main->look->Shade);
  EXPECT_EQ(main->Lines[5]->prev, main->Rows[MenuSystem::kParental]);
  EXPECT_EQ(main->Lines[5]->next, main->Rows[MenuSystem::kMultiMedia]);
  EXPECT_EQ(main->last, main->Navigator);
  EXPECT_TRUE(main->Navigator->visible) << "around the focused row";
  // A language change shows at once.
  kit_set_language(1);
  EXPECT_EQ(caption_of(main->Rows[MenuSystem::kSetUp]), "Install");
  EXPECT_EQ(caption_of(main->Rows[MenuSystem::kPicture]), "Image");
  EXPECT_EQ(caption_of(main->Rows[MenuSystem::kChannel]), "Manche");
  EXPECT_EQ(caption_of(main->Rows[MenuSystem::kAudio]), "Audio");
  kit_set_language(2);
  EXPECT_EQ(caption_of(main->Rows[MenuSystem::kSetUp]), "Instalar");
}

TEST_F(MenuManager, TheAudioCategorysRightPageSitsTenPixelsNearer) {
  MenuSystem::MenuSystem* m = open();
  ASSERT_NE(m, nullptr);
  const std::string out = press(kKeyDown);
  EXPECT_NE(out.find("MenuSystem detected highlight on5\n"), std::string::npos) << out;
  ASSERT_TRUE(is(m->LeftPage, MenuSystem::AudioMenuSTBClass));
  EXPECT_EQ(name_of(m->LeftPage), "AudioMenuSTB");
  ASSERT_TRUE(is(m->RightPage, MenuSystem::AudioSettingsMenuClass));
  EXPECT_EQ(at(m->RightPage), (kittest::Corners{550, 85, 850, 435})) << "the page is 300 x 350";
  press(kKeyDown);
  ASSERT_TRUE(is(m->RightPage, MenuSystem::PictureSettingsMenuClass));
  EXPECT_EQ(m->RightPage->bounds.x1, 560) << "the picture settings page sits 10 px higher instead";
  EXPECT_EQ(m->RightPage->bounds.y1, 75);
}

TEST_F(MenuManager, LeftWalksBackFromTheRightPaneToTheMainPageAndThenCloses) {
  MenuSystem::MenuSystem* m = open();
  ASSERT_NE(m, nullptr);
  MainApp::ActiveApp* a = app_->activeApp;
  press(kKeyRight);
  EXPECT_TRUE(m->LeftPage->focused) << "RIGHT on the main row moves the focus into the left pane";
  EXPECT_FALSE(main_page()->focused);
  EXPECT_EQ(main_page()->Rows[MenuSystem::kSetUp]->Selected, 1);
  EXPECT_EQ(main_page()->Rows[MenuSystem::kSetUp]->look->Fill->visible, 0) << "selected, not focused";
  press(kKeyEnter);
  EXPECT_TRUE(m->RightPage->focused) << "OK on the left page's row moves the focus into the right pane";
  std::string out = press(kKeyLeft);
  EXPECT_NE(out.find("Left key received by MenuSystem\n"), std::string::npos) << out;
  EXPECT_TRUE(m->LeftPage->focused);
  press(kKeyLeft);
  EXPECT_TRUE(main_page()->focused);
  EXPECT_EQ(focused_row(main_page()), main_page()->Rows[MenuSystem::kSetUp]);
  EXPECT_EQ(main_page()->Rows[MenuSystem::kSetUp]->Selected, 0);
  press(kKeyLeft);
  EXPECT_EQ(a->menuSystem, nullptr) << "closed: OnClosed, and the main screen removed the manager";
  EXPECT_FALSE(holds(a, m));
  EXPECT_EQ(app_->guiShown, 0);
}

TEST_F(MenuManager, MenuClosesFromEveryPane) {
  for (int depth = 0; depth < 3; ++depth) {
    SCOPED_TRACE(depth);
    MenuSystem::MenuSystem* m = depth == 0 ? open() : open_menu();
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < depth; ++i) press(kKeyRight);
    EXPECT_TRUE((depth == 0   ? static_cast<Core::View*>(m->MainPage)
                 : depth == 1 ? static_cast<Core::View*>(m->LeftPage)
                              : static_cast<Core::View*>(m->RightPage))
                    ->focused);
    press(kKeyMenu);
    EXPECT_EQ(manager(), nullptr);
  }
}

TEST_F(MenuManager, ARingFullEventClosesTheMenuAndItsDialogAndGoesOnToTheMainScreen) {
  MenuSystem::MenuSystem* m = open();
  ASSERT_NE(m, nullptr);
  auto* dialog = static_cast<Core::View*>(kit_new(&DynamicRatings::RatingDialogBoxClass, nullptr));
  kit_group_add(m, dialog);
  kit_modal_begin(dialog);
  const std::string out = guitest::printed([&] {
    dispatch(static_cast<Events::ChannelRingFullEvent*>(kit_new(&Events::ChannelRingFullEventClass, nullptr)));
  });
  EXPECT_NE(out.find("*** ChannelRingFullEvent received by MenuSystem, passing upwards to ActiveApp ***\n"),
            std::string::npos)
      << out;
  EXPECT_FALSE(holds(app_->activeApp, dialog)) << "the modal form ended";
  EXPECT_EQ(manager(), nullptr);
  EXPECT_NE(out.find("(APP:ActiveApp: channel ring full)"), std::string::npos) << "passed on: " << out;
  // The main screen shows the ring-full notice, the only modal view now.
  ASSERT_NE(app_->activeApp->notice, nullptr);
  EXPECT_EQ(kit_modal_top(), app_->activeApp->notice);
}

TEST_F(MenuManager, TheSameCategoryKeepsItsPagesAndAnotherOpensOnItsRememberedRow) {
  MenuSystem::MenuSystem* m = open();
  ASSERT_NE(m, nullptr);
  Menu::MenuClass* left = m->LeftPage;
  Menu::MenuClass* right = m->RightPage;
  press(kKeyRight);
  press(kKeyLeft);  // the main page again highlights "Set Up"
  EXPECT_EQ(m->LeftPage, left);
  EXPECT_EQ(m->RightPage, right);
  EXPECT_EQ(steps::count("MenuSystem::SetupMenu::Create"), 1u);
  // Audio: walk to its fourth row (a choice), leave, take another category and come back.
  press(kKeyDown);
  ASSERT_TRUE(is(m->LeftPage, MenuSystem::AudioMenuSTBClass));
  press(kKeyRight);
  for (int i = 0; i < 3; ++i) press(kKeyDown);
  ASSERT_TRUE(is(m->RightPage, MenuSystem::AnalogAudioMenuClass)) << "the highlighted row's page";
  press(kKeyLeft);
  EXPECT_EQ(stored("AudioMenuSTB_LastChoice"), "3");
  press(kKeyDown);
  ASSERT_TRUE(is(m->LeftPage, MenuSystem::PictureMenuSTBClass));
  press(kKeyRight);
  press(kKeyDown);
  press(kKeyLeft);
  EXPECT_EQ(stored("PictureMenuSTB_LastChoice"), "1") << "a key of its own";
  EXPECT_EQ(stored("AudioMenuSTB_LastChoice"), "3");
  press(kKeyUp);
  ASSERT_TRUE(is(m->LeftPage, MenuSystem::AudioMenuSTBClass));
  EXPECT_TRUE(is(m->RightPage, MenuSystem::AnalogAudioMenuClass)) << "the remembered row's page";
  EXPECT_EQ(m->RightPage->bounds.x1, 560);
  press(kKeyRight);
  EXPECT_EQ(caption_of(focused_row(m->LeftPage)), "Analog Audio");
}

TEST_F(MenuManager, UnknownIdsAreLoggedAndLeaveThePanes) {
  MenuSystem::MenuSystem* m = open();
  ASSERT_NE(m, nullptr);
  Menu::MenuClass* left = m->LeftPage;
  Menu::MenuClass* right = m->RightPage;
  // A row of an id no table knows, highlighted and activated on the left page.
  auto* odd = static_cast<MenuItem::SubMenuItem*>(kit_new(&MenuItem::SubMenuItemClass, nullptr));
  odd->PageId = 0x99;
  odd->SetNavRight(1);
  left->AddItem(odd);
  odd->OnActivate = kit_slot(left, Menu::Menu_NotifyOwner);
  odd->OnFocus = kit_slot(left, Menu::Menu_NotifyFocus);
  press(kKeyRight);
  std::string out = guitest::printed([&] {
    kit_focus(odd);
    kit_pass();
  });
  EXPECT_NE(out.find("MenuSystem detected highlight on153\n"), std::string::npos) << out;
  EXPECT_NE(out.find("UNHANDLED sub menu highlight triggered on153\n"), std::string::npos) << out;
  EXPECT_EQ(m->RightPage, right);
  out = press(kKeyEnter);
  EXPECT_NE(out.find("UNHANDLED sub menu action triggered on153\n"), std::string::npos) << out;
  EXPECT_TRUE(left->focused) << "the focus stays";
  auto* state = static_cast<MenuItem::SubMenuStateItem*>(kit_new(&MenuItem::SubMenuStateItemClass, nullptr));
  state->ChoiceId = 0x77;
  out = guitest::printed([&] { MenuSystem::MenuSystem::OpenChoicePage(m, state); });
  EXPECT_NE(out.find("UNHANDLED sub menu highlight triggered on119\n"), std::string::npos) << out;
  auto* main = static_cast<MenuItem::MainMenuItem*>(kit_new(&MenuItem::MainMenuItemClass, nullptr));
  main->CategoryId = 8;
  out = guitest::printed([&] { MenuSystem::MenuSystem::OpenCategory(m, main); });
  EXPECT_NE(out.find("UNHANDLED main menu highlight triggered on8\n"), std::string::npos) << out;
  EXPECT_EQ(m->LeftPage, left);
  EXPECT_EQ(m->RightPage, right);
}

TEST_F(MenuManager, TheFocusedPagesTimeOutClosesEverythingAndNavigationPostponesIt) {
  MenuSystem::MenuSystem* m = open();
  ASSERT_NE(m, nullptr);
  run_ms(14900);
  EXPECT_EQ(manager(), m);
  run_ms(200);
  EXPECT_EQ(manager(), nullptr) << "15,000 ms after the main page gained the focus";
  // In the left pane: Down postpones it, RIGHT does not.
  m = open_menu();
  ASSERT_NE(m, nullptr);
  press(kKeyRight);
  run_ms(10000);
  press(kKeyDown);
  run_ms(10000);
  EXPECT_EQ(manager(), m) << "postponed by Down";
  press(kKeyRight);  // a sub-menu row with its arrow: the right page takes the focus and starts its own time
  run_ms(14900);
  EXPECT_EQ(manager(), m);
  run_ms(200);
  EXPECT_EQ(manager(), nullptr);
}

TEST_F(MenuManager, TheMainPagesRowIsStoredOnlyOnAChangeAndReopens) {
  MenuSystem::MenuSystem* m = open();
  ASSERT_NE(m, nullptr);
  const int32_t before = writes();
  press(kKeyMenu);
  EXPECT_EQ(stored("MainMenu_LastChoice"), "(none)") << "closed on the row it opened on";
  EXPECT_EQ(writes(), before);
  open_menu();
  press(kKeyDown);
  press(kKeyDown);
  press(kKeyMenu);
  EXPECT_EQ(stored("MainMenu_LastChoice"), "2");
  const int32_t after = writes();
  m = open_menu();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(focused_row(main_page()), main_page()->Rows[MenuSystem::kPicture]);
  EXPECT_TRUE(is(m->LeftPage, MenuSystem::PictureMenuSTBClass));
  press(kKeyMenu);
  EXPECT_EQ(writes(), after) << "unchanged: not written again";
}

// 7, 3, 5 and OK typed on the main page open the factory menu as CONNECT
// does: centred, modal, the menu closed. The digits open no channel entry.
TEST_F(MenuManager, SevenThreeFiveAndOkOnTheMainPageOpenTheFactoryMenu) {
  MenuSystem::MenuSystem* m = open();
  ASSERT_NE(m, nullptr);
  MainApp::ActiveApp* a = app_->activeApp;
  for (uint16_t d : {kKeyDigit7, kKeyDigit3, kKeyDigit5}) {
    SCOPED_TRACE(d);
    press(d);
    EXPECT_EQ(manager(), m);
    EXPECT_TRUE(main_page()->focused);
    EXPECT_EQ(focused_row(main_page()), main_page()->Rows[MenuSystem::kSetUp]);
    EXPECT_EQ(a->channelEntry, nullptr);
    EXPECT_EQ(a->factoryDialog, nullptr);
  }
  const std::string out = press(kKeyEnter);
  ASSERT_NE(a->factoryDialog, nullptr) << out;
  EXPECT_TRUE(kit_is(a->factoryDialog, &FactoryMenu::FactoryDialogClass));
  EXPECT_EQ(a->factoryDialog->bounds.x1, (960 - 530) / 2);
  EXPECT_EQ(a->factoryDialog->bounds.y1, (540 - 470) / 2);
  EXPECT_EQ(kit_modal_top(), a->factoryDialog);
  EXPECT_EQ(manager(), nullptr) << "the menu closed";
  EXPECT_EQ(a->channelEntry, nullptr);
}

// Any key out of turn starts the sequence over: the OK after it is the
// page's (the focus moves into the left pane) and opens nothing. A 7 out of
// turn is the first key again.
TEST_F(MenuManager, AKeyOutOfTurnStartsTheServiceSequenceOver) {
  ASSERT_NE(begin(), nullptr);
  MainApp::ActiveApp* a = app_->activeApp;
  const std::vector<std::vector<uint16_t>> broken = {
      {kKeyDigit7, kKeyDigit4, kKeyDigit3, kKeyDigit5},           // a digit not in the sequence
      {kKeyDigit7, kKeyDigit3, kKeyDigit3, kKeyDigit5},           // one of its digits twice
      {kKeyDigit7, kKeyDigit5, kKeyDigit3, kKeyDigit5},           // one too early
      {kKeyDigit7, kKeyDigit3, kKeyDown, kKeyUp, kKeyDigit5},     // the focus moved
      {kKeyDigit7, kKeyDigit3, kKeyDigit5, kKeyRight, kKeyLeft},  // into the left pane and back
      {kKeyDigit7, kKeyDigit3, kKeyMenu, kKeyMenu, kKeyDigit5},   // the menu closed and opened again
      {kKeyDigit7, kKeyDigit3, kKeyVolumeUp, kKeyDigit5},         // a key the main screen takes
  };
  for (size_t i = 0; i < broken.size(); ++i) {
    SCOPED_TRACE(i);
    MenuSystem::MenuSystem* m = open_menu();
    ASSERT_NE(m, nullptr);
    for (uint16_t code : broken[i]) press(code);
    ASSERT_NE(manager(), nullptr);
    ASSERT_TRUE(main_page()->focused);
    press(kKeyEnter);
    ASSERT_EQ(a->factoryDialog, nullptr);
    ASSERT_NE(manager(), nullptr);
    EXPECT_TRUE(manager()->LeftPage->focused) << "OK as the page takes it";
    press(kKeyMenu);
    ASSERT_EQ(manager(), nullptr);
  }
  ASSERT_NE(open_menu(), nullptr);
  for (uint16_t code : {kKeyDigit7, kKeyDigit7, kKeyDigit3, kKeyDigit5, kKeyEnter}) press(code);
  EXPECT_NE(a->factoryDialog, nullptr);
}

// The sequence's keys out of turn: its first two digits restart the main
// page's 15,000 ms time-out as every digit does there, its third does not.
// Off the main page the digits are what they were: a channel entry without
// the menu, nothing in the left pane; and with the main screen disabled the
// page passes it nothing.
TEST_F(MenuManager, TheServiceSequencesKeysElsewhereDoWhatTheyDid) {
  MenuSystem::MenuSystem* m = open();
  ASSERT_NE(m, nullptr);
  MainApp::ActiveApp* a = app_->activeApp;
  run_ms(10000);
  press(kKeyDigit3);  // restarts: the time-out is 25,000 ms after the opening
  run_ms(5000);
  press(kKeyDigit4);  // restarts: 30,000
  run_ms(5000);
  press(kKeyDigit5);  // out of turn: no restart
  run_ms(9900);
  EXPECT_EQ(manager(), m);
  run_ms(200);
  EXPECT_EQ(manager(), nullptr) << "15,000 ms after the 4";
  // The left pane takes the digits, OK its row's.
  m = open_menu();
  ASSERT_NE(m, nullptr);
  press(kKeyRight);
  for (uint16_t code : {kKeyDigit7, kKeyDigit3, kKeyDigit5, kKeyEnter}) press(code);
  ASSERT_EQ(a->factoryDialog, nullptr);
  EXPECT_EQ(a->channelEntry, nullptr);
  ASSERT_EQ(manager(), m);
  EXPECT_TRUE(m->RightPage->focused);
  press(kKeyMenu);
  // A disabled main screen gets none of the keys.
  m = open_menu();
  ASSERT_NE(m, nullptr);
  a->focusable = 0;
  for (uint16_t code : {kKeyDigit7, kKeyDigit3, kKeyDigit5, kKeyEnter}) press(code);
  a->focusable = 1;
  ASSERT_EQ(a->factoryDialog, nullptr);
  ASSERT_EQ(manager(), m);
  EXPECT_TRUE(m->LeftPage->focused);
  press(kKeyMenu);
  // Without the menu the first digit opens the channel entry.
  ASSERT_EQ(manager(), nullptr);
  press(kKeyDigit7);
  EXPECT_NE(a->channelEntry, nullptr);
  EXPECT_EQ(a->factoryDialog, nullptr);
}

TEST_F(MenuManager, AnHdmiSourceGreysMultiMediaAndChannelAndTheFocusStopsAtParental) {
  g_mw.source_types = {1, 4, 7};
  g_mw.source[0] = 1;  // HDMI in the main window
  MenuSystem::MenuSystem* m = open();
  ASSERT_NE(m, nullptr);
  MenuSystem::MainMenuSTB* main = main_page();
  for (int row : {MenuSystem::kChannel, MenuSystem::kMultiMedia}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(main->Rows[row]->Enabled, 0);
    EXPECT_EQ(main->Rows[row]->TextColorNormal, 0xFF777777u);
    EXPECT_EQ(main->Rows[row]->look->Caption->Colour, 0xFF777777u);
  }
  EXPECT_EQ(main->Rows[MenuSystem::kParental]->DownArrow, 0);
  const MenuSystem::MainRow walk[] = {MenuSystem::kAudio, MenuSystem::kPicture, MenuSystem::kCaption,
                                      MenuSystem::kParental, MenuSystem::kParental};
  for (MenuSystem::MainRow r : walk) {
    press(kKeyDown);
    EXPECT_EQ(focused_row(main), main->Rows[r]) << r;
  }
  press(kKeyMenu);
  // The TV enables "Channel" only; the USB photo source "MultiMedia" only.
  struct Case {
    int32_t source;
    uint8_t channel, multimedia;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{2, 0, 1}}) {
    SCOPED_TRACE(c.source);
    g_mw.source[0] = c.source;
    ASSERT_NE(open_menu(), nullptr);
    EXPECT_EQ(main_page()->Rows[MenuSystem::kChannel]->Enabled, c.channel);
    EXPECT_EQ(main_page()->Rows[MenuSystem::kMultiMedia]->Enabled, c.multimedia);
    EXPECT_EQ(main_page()->Rows[MenuSystem::kParental]->DownArrow, c.multimedia);
    press(kKeyMenu);
  }
}

TEST_F(MenuManager, ARememberedChannelRowOffTheTvOpensOnSetUp) {
  g_mw.source_types = {1, 4};
  ASSERT_NE(begin("[SetupStep]=<9>\n[MainMenu_LastChoice]=<3>\n"), nullptr);
  MenuSystem::MenuSystem* m = open_menu();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(focused_row(main_page()), main_page()->Rows[MenuSystem::kChannel]) << "on the TV";
  EXPECT_TRUE(is(m->LeftPage, MenuSystem::ChannelMenuClass));
  EXPECT_TRUE(is(m->RightPage, MenuSystem::TunerMenuClass));
  press(kKeyMenu);
  g_mw.source[0] = 1;
  m = open_menu();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(main_page()->LastMainMenuItem, nullptr) << "forgotten";
  EXPECT_EQ(focused_row(main_page()), main_page()->Rows[MenuSystem::kSetUp]);
  EXPECT_TRUE(is(m->LeftPage, MenuSystem::SetupMenuClass));
}

// The manual-scan page hosts the RF channel entry: four digits complete it
// with the typed RF channel, LEFT with nothing typed goes back to the left
// pane.
TEST_F(MenuManager, TheManualScanPageTakesAnRfChannelInItsEntry) {
  MenuSystem::MenuSystem* m = open();
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < 3; ++i) press(kKeyDown);  // Channel
  press(kKeyRight);
  for (int i = 0; i < 3; ++i) press(kKeyDown);  // the manual scan
  ASSERT_TRUE(is(m->RightPage, MenuSystem::ManualScanMenuClass));
  press(kKeyEnter);
  auto* entry = kit_as<FindChannel::ChannelEntryButton>(m->RightPage->focus, FindChannel::ChannelEntryButtonClass);
  ASSERT_NE(entry, nullptr) << "the entry has the page's focus: "
                            << (m->RightPage->focus ? m->RightPage->focus->header.cls->name : "none");
  for (uint16_t d : {kKeyDigit4, kKeyDigit5}) press(d);
  EXPECT_EQ(entry->Major, 45);
  EXPECT_FALSE(entry->Complete);
  for (uint16_t d : {kKeyDigit6, kKeyDigit7, kKeyDigit8}) press(d);
  EXPECT_TRUE(entry->Complete) << "the fourth digit completes it";
  EXPECT_EQ(entry->Major, 4567) << "a fifth digit is not taken";
  entry->ClearEntry();
  press(kKeyLeft);
  EXPECT_TRUE(m->LeftPage->focused) << "LEFT on the empty entry: back to the left pane";
}

TEST_F(MenuManager, ThePageTablesSpecialPages) {
  MenuSystem::MenuSystem* m = open();
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < 3; ++i) press(kKeyDown);  // Channel
  ASSERT_TRUE(is(m->LeftPage, MenuSystem::ChannelMenuClass));
  press(kKeyRight);
  for (int i = 0; i < 4; ++i) press(kKeyDown);  // the master list: the wider page
  ASSERT_TRUE(is(m->RightPage, MenuSystem::MasterListMenuClass));
  EXPECT_EQ(m->RightPage->bounds.x1, 550);
  EXPECT_EQ(m->RightPage->OnValueChanged.method, nullptr) << "a page of a sub-menu row";
  press(kKeyUp);  // the manual scan, just above: its back slot gives the focus to the left pane
  ASSERT_TRUE(is(m->RightPage, MenuSystem::ManualScanMenuClass));
  auto* scan = static_cast<MenuSystem::ManualScanMenu*>(m->RightPage);
  EXPECT_EQ(scan->OnBack.method, MenuSystem::MenuSystem::FocusLeftPane);
  press(kKeyEnter);
  EXPECT_TRUE(scan->focused);
  kit_raise(scan->OnBack, scan);
  kit_pass();
  EXPECT_TRUE(m->LeftPage->focused);
  for (int i = 0; i < 3; ++i) press(kKeyDown);  // the first favourite list: a choice page moved nearer
  ASSERT_TRUE(is(m->RightPage, MenuSystem::FAV1MenuClass));
  EXPECT_EQ(m->RightPage->bounds.x1, 550);
  EXPECT_EQ(m->RightPage->OnValueChanged.method, MenuSystem::MenuSystem::OnChoiceChanged);
  // Hiding and showing the frame.
  MenuSystem::MenuSystem::ShowFrame(m, 0);
  for (Core::View* v : {static_cast<Core::View*>(m->MainPage), static_cast<Core::View*>(m->LeftPage),
                        static_cast<Core::View*>(m->RightPage), static_cast<Core::View*>(m->Background),
                        static_cast<Core::View*>(m->InnerBackground)})
    EXPECT_FALSE(v->visible);
  MenuSystem::MenuSystem::ShowFrame(m, 1);
  EXPECT_TRUE(m->MainPage->visible && m->Background->visible);
  // The dialogs' modal-end callback removes a form from the manager, and nothing else.
  auto* form = static_cast<Core::View*>(kit_new(&DynamicRatings::RatingDialogBoxClass, nullptr));
  auto* view = static_cast<Core::View*>(kit_new(&Core::GroupClass, nullptr));
  kit_group_add(m, form);
  kit_group_add(m, view);
  MenuSystem::MenuSystem::RemoveDialog(m, view);
  EXPECT_TRUE(holds(m, view)) << "not a form";
  MenuSystem::MenuSystem::RemoveDialog(m, form);
  EXPECT_FALSE(holds(m, form));
}

class ParentalGate : public MenuManager {
 protected:
  // The menu open, the focus on "Parental" (the TV in the main window).
  MenuSystem::MenuSystem* to_parental() {
    MenuSystem::MenuSystem* m = open();
    if (!m) return nullptr;
    for (int i = 0; i < 5; ++i) press(kKeyDown);
    return m;
  }
};

TEST_F(ParentalGate, WithTheLocksOnTheParentalPageFollowsThePin) {
  MenuSystem::MenuSystem* m = to_parental();
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(is(m->LeftPage, MenuSystem::NewPINMenuClass));
  EXPECT_EQ(name_of(m->LeftPage), "NewPINMenu");
  EXPECT_EQ(m->LeftPage->bounds.x1, 265);
  EXPECT_EQ(m->RightPage, nullptr) << "no right page behind the PIN";
  auto* pin = static_cast<MenuSystem::NewPINMenu*>(m->LeftPage);
  EXPECT_EQ(pin->TwoStep, 1) << "no PIN stored";
  EXPECT_EQ(pin->OnBack.method, MenuSystem::MenuSystem::FocusMainPage);
  ChangePIN::PinData* record = pin->PinRecord;
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Store, app_->settings);
  EXPECT_EQ(record->OnAccepted.method, MenuSystem::MenuSystem::CheckLocks);
  press(kKeyRight);
  EXPECT_TRUE(pin->focused);
  MenuSystem_NewPINMenu_Accept(pin);
  kit_pass();
  EXPECT_EQ(steps::count("TMW_GetLockMode"), 1u);
  EXPECT_EQ(kit_modal_top(), nullptr) << "no notice with the locks on";
  ASSERT_TRUE(is(m->LeftPage, MenuSystem::ParentalMenuClass));
  EXPECT_EQ(name_of(m->LeftPage), "ParentalMenu");
  EXPECT_EQ(m->LeftPage->bounds.x1, 265);
  EXPECT_TRUE(m->LeftPage->focused);
  EXPECT_EQ(static_cast<MenuSystem::ParentalMenu*>(m->LeftPage)->Store, app_->settings);
  EXPECT_EQ(m->LeftPage->OnTimeout.method, MenuSystem::MenuSystem::CloseAllSlot);
  EXPECT_TRUE(is(m->RightPage, MenuSystem::ChangePINMenuClass)) << "its focused row opened the right pane";
  // The category again asks for the PIN again.
  press(kKeyLeft);
  press(kKeyUp);
  press(kKeyDown);
  EXPECT_TRUE(is(m->LeftPage, MenuSystem::NewPINMenuClass));
}

TEST_F(ParentalGate, WithTheLocksOffTheNoticeComesFirstAndAFailedQueryCountsAsOn) {
  struct Case {
    uint32_t mode;
    int32_t status;
    bool notice;
  };
  for (const Case& c : {Case{0, 0, true}, Case{1, 0, true}, Case{0, 4, false}}) {
    SCOPED_TRACE(c.mode * 10 + c.status);
    g_answers.lock_mode = c.mode;
    g_answers.lock_mode_status = c.status;
    MenuSystem::MenuSystem* m = manager() ? manager() : to_parental();
    if (!is(m->LeftPage, MenuSystem::NewPINMenuClass)) {
      press(kKeyMenu);
      m = open_menu();
      for (int i = 0; i < 5; ++i) press(kKeyDown);
    }
    ASSERT_TRUE(is(m->LeftPage, MenuSystem::NewPINMenuClass));
    const std::string out = guitest::printed([&] {
      MenuSystem_NewPINMenu_Accept(m->LeftPage);
      kit_pass();
    });
    Core::View* notice = kit_modal_top();
    if (!c.notice) {
      EXPECT_EQ(notice, nullptr);
      EXPECT_TRUE(is(m->LeftPage, MenuSystem::ParentalMenuClass));
      continue;
    }
    ASSERT_NE(notice, nullptr);
    auto* dialog = kit_as<VerifyPopup::VerifyDialog>(notice, VerifyPopup::VerifyDialogClass);
    ASSERT_NE(dialog, nullptr) << "the confirmation dialog";
    EXPECT_EQ(notice->parent, m);
    EXPECT_EQ(dialog->Mode, 1) << "a notice";
    EXPECT_EQ(notice->bounds.x1, (960 - kit_view_width(notice)) / 2);
    EXPECT_EQ(notice->bounds.y1, (540 - kit_view_height(notice)) / 2);
    EXPECT_EQ(narrow(dialog->Title), "Locks Are OFF");
    EXPECT_EQ(narrow(dialog->Question),
              "Ratings and Channel locks are OFF. Changes to any Ratings or Channel Locks will not take effect until "
              "the TV has been turned OFF and then ON again.");
    EXPECT_EQ(narrow(dialog->LeftHelpText), "Press Select to continue");
    EXPECT_TRUE(is(m->LeftPage, MenuSystem::NewPINMenuClass)) << "the parental page waits for the notice";
    dialog->Close();
    kit_pass();
    EXPECT_FALSE(holds(m, notice)) << "removed";
    EXPECT_TRUE(is(m->LeftPage, MenuSystem::ParentalMenuClass));
    EXPECT_TRUE(m->LeftPage->focused);
  }
}

TEST_F(ParentalGate, TheRatingRegionPageAndTheRatingDialog) {
  MenuSystem::MenuSystem* m = to_parental();
  ASSERT_NE(m, nullptr);
  MenuSystem_NewPINMenu_Accept(m->LeftPage);
  kit_pass();
  ASSERT_TRUE(is(m->LeftPage, MenuSystem::ParentalMenuClass));
  auto* parental = static_cast<MenuSystem::ParentalMenu*>(m->LeftPage);
  for (int i = 0; i < 8; ++i) press(kKeyDown);  // no region table: the region row is hidden and takes no focus
  EXPECT_FALSE(parental->RegionRow->visible);
  EXPECT_EQ(focused_row(parental), parental->Rows[7]) << "the walk ends on RESET LOCKS";
  // A region row with a received table of three dimensions opens the rating page.
  auto* region_record = static_cast<DynamicRatings::RatingData*>(kit_new(&DynamicRatings::RatingDataClass, nullptr));
  region_record->Position = DynamicRatings::kRegion;
  region_record->Name = kit_string_c("Region Five");
  region_record->Count = 3;
  auto* region = static_cast<DynamicRatings::RatingMenuItem*>(kit_new(&DynamicRatings::RatingMenuItemClass, nullptr));
  kit_add_root(region);
  region->SetData(region_record);
  region->PageId = DynamicRatings::kRegionPageId;
  MenuSystem::MenuSystem::OpenPage(m, region);
  ASSERT_TRUE(is(m->RightPage, DynamicRatings::RatingMenuClass));
  auto* ratings = static_cast<DynamicRatings::RatingMenu*>(m->RightPage);
  EXPECT_EQ(ratings->Count, 3);
  EXPECT_EQ(name_of(m->RightPage), "DynamicRatingsMenu");
  EXPECT_EQ(m->RightPage->OnItemSelect.method, MenuSystem::MenuSystem::OnItemAction);
  EXPECT_EQ(m->RightPage->OnItemFocus.method, MenuSystem::MenuSystem::OnItemHighlight);
  EXPECT_EQ(m->RightPage->OnTimeout.method, MenuSystem::MenuSystem::CloseAllSlot);
  EXPECT_EQ(m->RightPage->bounds.x1, 560);
  MenuSystem::MenuSystem::OpenPage(m, region);
  EXPECT_EQ(m->RightPage, ratings) << "already the rating page";
  // OK on a dimension row: its rating dialog, a modal form in the manager, removed when it ends.
  kit_focus(m->RightPage);
  run_ms(10000);
  press(kKeyDown);
  EXPECT_EQ(ratings->Cursor, 1);
  run_ms(10000);
  EXPECT_NE(manager(), nullptr) << "Down restarted the rating page's time-out";
  press(kKeyEnter);
  Core::View* dialog = kit_modal_top();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(kit_is(dialog, &DynamicRatings::RatingDialogBoxClass));
  EXPECT_EQ(dialog->parent, m);
  EXPECT_EQ(dialog->closed.method, MenuSystem::MenuSystem::RemoveForm);
  kit_modal_end(dialog);
  kit_pass();
  EXPECT_FALSE(holds(m, dialog));
  kit_focus(m->LeftPage);
  // The change-PIN page has its PIN record and goes back to the left pane.
  MenuSystem::MenuSystem::OpenPage(m, static_cast<MenuItem::SubMenuItem*>(parental->Rows[0]));
  ASSERT_TRUE(is(m->RightPage, MenuSystem::ChangePINMenuClass));
  auto* change = static_cast<MenuSystem::ChangePINMenu*>(m->RightPage);
  ASSERT_NE(change->PinRecord, nullptr);
  EXPECT_EQ(change->PinRecord->Store, app_->settings);
  EXPECT_EQ(change->OnBack.method, MenuSystem::MenuSystem::FocusLeftPane);
  kit_remove_root(region);
}

}  // namespace
