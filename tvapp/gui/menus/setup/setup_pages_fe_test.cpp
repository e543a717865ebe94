// The Setup and Caption category pages, the choice-list setting pages and the
// value texts of the Channel, picture and audio lists on the real middleware
// (../../app/gui_fe_testing.h): the root with the main screen on a finished
// setup and the menu manager in it; the manager opens the categories and
// their choice pages. The kit has no canvas here, so OK is the row's
// activation as the row raises it, and a page's arrow keys are handed to the
// page. What a page writes is read back from the middleware's own getters.
// A few middleware entries pass through stand-ins that record the call and
// can answer a scripted status (a scan running: 6) before the middleware.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_fe_testing.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/factory/factory_common.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/menus/categories/audio_menu.h"
#include "tvapp/gui/menus/categories/channel_menu.h"
#include "tvapp/gui/menus/setup/choice_list_menus.h"
#include "tvapp/gui/menus/base/main_menu.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/menus/base/menus_fe_testing.h"
#include "tvapp/gui/menus/picture/picture_menu.h"
#include "tvapp/gui/menus/setup/setup_menus.h"
#include "tvapp/gui/screen/active_app.h"
#include "tvapp/gui/widgets/rows/skin_state_rows.h"

// The caption display's entries: the call recorded, a scripted status answered first.
VYR_STANDIN(int32_t, TMW_SetCaptionDisplay, (int32_t window, uint32_t mode)) {
  const int32_t scripted = steps::step("TMW_SetCaptionDisplay", static_cast<uint32_t>(window), mode);
  return scripted != 0 ? scripted : VYR_REAL(TMW_SetCaptionDisplay)(window, mode);
}
VYR_STANDIN(int32_t, TMW_GetCaptionDisplay, (int32_t window, uint32_t* mode)) {
  const int32_t scripted = steps::step("TMW_GetCaptionDisplay", static_cast<uint32_t>(window));
  return scripted != 0 ? scripted : VYR_REAL(TMW_GetCaptionDisplay)(window, mode);
}
// A scripted status here also leaves a value in the answer that is no block
// state at all, as a refused read leaves whatever its caller had there.
VYR_STANDIN(int32_t, TMW_GetUnratedBlock, (int32_t* block)) {
  const int32_t scripted = steps::step("TMW_GetUnratedBlock");
  if (scripted != 0) {
    if (block) *block = 0x55;
    return scripted;
  }
  return VYR_REAL(TMW_GetUnratedBlock)(block);
}
VYR_STANDIN(int32_t, TMW_SetUnratedBlock, (int32_t block)) {
  const int32_t scripted = steps::step("TMW_SetUnratedBlock", static_cast<uint32_t>(block));
  return scripted != 0 ? scripted : VYR_REAL(TMW_SetUnratedBlock)(block);
}

namespace {

using factory::utf8;

std::string caption_of(const Core::View* row) {
  auto* b = kit_as<SkinBin::ButtonClass>(const_cast<Core::View*>(row), SkinBin::ButtonClassClass);
  return b ? utf8(b->Caption) : "(none)";
}
std::string state_of(const Core::View* row) {
  auto* r = kit_as<SkinBin::SubMenuStateItem>(const_cast<Core::View*>(row), SkinBin::SubMenuStateItemClass);
  return r ? utf8(r->StateText) : "(none)";
}
// The rows of a choice page whose switch shows on, by caption.
std::string on_rows(const MenuSystem::ChoiceListPage* p) {
  std::string s;
  for (int32_t i = 0; i < p->Count; ++i) {
    if (p->Rows[i] && p->Rows[i]->On) s += (s.empty() ? "" : ",") + caption_of(p->Rows[i]);
  }
  return s;
}

class SetupPagesOnTheMiddleware : public menutest::MenusOnTheMiddleware {
 protected:
  void SetUp() override {
    menutest::MenusOnTheMiddleware::SetUp();
    steps::clear();
  }
  void TearDown() override {
    kit_set_language(0);
    menutest::MenusOnTheMiddleware::TearDown();
  }
  // The root on `file` with the main screen and the menu manager in it.
  MenuSystem::MenuSystem* start(const std::string& file = "[SetupStep]=<9>\n") {
    if (!start_screen(file)) return nullptr;
    m_ = static_cast<MenuSystem::MenuSystem*>(kit_new(&MenuSystem::MenuSystemClass, nullptr));
    if (m_) kit_group_add(root_->activeApp, m_);
    return m_;
  }
  // A key handed to `page` as the kit hands it to the focused page.
  static void page_key(Menu::MenuClass* page, uint16_t code) {
    auto* k = static_cast<Events::KeyEvent*>(kit_new(&Events::KeyEventClass, nullptr));
    k->Code = code;
    k->Down = 1;
    kit_handle(page, k);
  }
  // Category `id` opened as its main-page row opens it: its list left, its first choice page right.
  void open_category(int32_t id) {
    auto* row = static_cast<MenuItem::MainMenuItem*>(kit_new(&MenuItem::MainMenuItemClass, nullptr));
    ASSERT_NE(row, nullptr);
    row->CategoryId = id;
    MenuSystem::MenuSystem::OpenCategory(m_, row);
    kit_pass();
  }
  // The choice page of state row `choice` in the right pane, as highlighting the row opens it (a page of
  // that id already there stays).
  MenuSystem::ChoiceListPage* open_choice(int32_t choice) {
    auto* row = static_cast<MenuItem::SubMenuStateItem*>(kit_new(&MenuItem::SubMenuStateItemClass, nullptr));
    if (!row) return nullptr;
    row->ChoiceId = choice;
    out_ = guitest::printed([&] { MenuSystem::MenuSystem::OpenChoicePage(m_, row); });
    return static_cast<MenuSystem::ChoiceListPage*>(m_->RightPage);
  }
  // OK on row `i` of the right page, with what it printed.
  std::string choose(MenuSystem::ChoiceListPage* p, int32_t i) {
    return guitest::printed([&] {
      kit_raise(p->Rows[i]->OnActivate, p->Rows[i]);
      kit_pass();
    });
  }
  std::string stored(const char* key) const {
    Core::String* v = PersistentData::PersistentData::GetValue(root_->settings, kit_string_c(key));
    return v ? utf8(v) : "(none)";
  }
  template <typename Page>
  Page* left(const Menu::MenuKitClass& cls) const {
    return kit_as<Page>(m_->LeftPage, cls);
  }
  MenuSystem::MenuSystem* m_ = nullptr;
  std::string out_;
};

// ---- Set Up and the language page ----

TEST_F(SetupPagesOnTheMiddleware, TheLanguagePageOpensOnTheStoredLanguageAndEnglishWithoutOne) {
  struct Case {
    const char* file;
    const char* on;
    const char* row;  // the setup page's language row
  };
  const Case cases[] = {{"[SetupStep]=<9>\n", "English", "English"},
                        {"[SetupStep]=<9>\n[Language]=<2>\n", "French", "French"},
                        {"[SetupStep]=<9>\n[Language]=<7>\n", "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    kit_set_language(0);  // the root applies a stored 2 at its start: the texts read in English
    ASSERT_NE(start(c.file), nullptr);
    kit_set_language(0);
    open_category(6);
    auto* setup = left<MenuSystem::SetupMenu>(MenuSystem::SetupMenuClass);
    ASSERT_NE(setup, nullptr);
    auto* p = kit_as<MenuSystem::ChoiceListPage>(m_->RightPage, MenuSystem::LanguageMenuClass);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(on_rows(p), c.on);
    EXPECT_EQ(state_of(setup->Rows[MenuSystem::kSetupLanguage]), c.row) << "7 leaves the row as it was";
    EXPECT_EQ(p->SelectedRow == nullptr, std::string(c.on).empty());
    kit_remove_root(root_);
    kit_pass();
  }
}

TEST_F(SetupPagesOnTheMiddleware, ChoosingSpanishStoresThreeAndSwitchesEveryTextOnScreenAtOnce) {
  ASSERT_NE(start(), nullptr);
  open_category(6);
  auto* setup = left<MenuSystem::SetupMenu>(MenuSystem::SetupMenuClass);
  auto* p = kit_as<MenuSystem::ChoiceListPage>(m_->RightPage, MenuSystem::LanguageMenuClass);
  ASSERT_NE(setup, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(caption_of(setup->Rows[MenuSystem::kSetupLanguage]), "Language");
  EXPECT_EQ(utf8(p->Title->String), "Menu Language Setting");
  EXPECT_EQ(state_of(setup->Rows[MenuSystem::kSetupLanguage]), "English");
  choose(p, 2);
  EXPECT_EQ(stored("Language"), "3");
  EXPECT_EQ(kit_language(), 2);
  EXPECT_EQ(on_rows(p), "Español") << "one row on, its caption in Spanish";
  EXPECT_EQ(utf8(p->Title->String), "Idioma de los menús");
  EXPECT_EQ(caption_of(p->Rows[0]), "Inglés");
  EXPECT_EQ(caption_of(setup->Rows[MenuSystem::kSetupLanguage]), "Idioma") << "the left pane too";
  EXPECT_EQ(caption_of(setup->Rows[MenuSystem::kSetupResetAll]), "Restablecer todo");
  EXPECT_EQ(state_of(setup->Rows[MenuSystem::kSetupLanguage]), "Español")
      << "the language row follows at once, in the language now shown";
  // Read in English, the stored 3 is "Spanish".
  kit_set_language(0);
  setup->RefreshLanguage();
  EXPECT_EQ(state_of(setup->Rows[MenuSystem::kSetupLanguage]), "Spanish");
  // OK on the row already on keeps it on and stores the same value again.
  choose(p, 2);
  EXPECT_EQ(on_rows(p), "Español");
  EXPECT_EQ(stored("Language"), "3");
  choose(p, 0);
  EXPECT_EQ(on_rows(p), "English");
  EXPECT_EQ(stored("Language"), "1");
  EXPECT_EQ(kit_language(), 0);
}

TEST_F(SetupPagesOnTheMiddleware, ScaleWindowIsOfferedOnlyWhilePropertyThirtyEightReadsSix) {
  ASSERT_NE(start(), nullptr);
  root_->pictureInWindow0 = 1;
  ASSERT_EQ(TMW_SetPathProperty(0, MenuSystem::kScaleWindowProperty, 6), 0);
  int32_t property = 0;
  ASSERT_EQ(TMW_GetPathProperty(0, MenuSystem::kScaleWindowProperty, &property), 0);
  ASSERT_EQ(property, 6);
  open_category(6);
  auto* setup = left<MenuSystem::SetupMenu>(MenuSystem::SetupMenuClass);
  ASSERT_NE(setup, nullptr);
  SkinBin::ButtonClass* scale = setup->Rows[MenuSystem::kSetupScaleWindow];
  EXPECT_EQ(caption_of(scale), "Scale Window");
  EXPECT_EQ(scale->Enabled, 1);
  // Another view mode: grey, skipped by UP and DOWN.
  ASSERT_EQ(TMW_SetPathProperty(0, MenuSystem::kScaleWindowProperty, 2), 0);
  open_category(9);
  open_category(6);
  setup = left<MenuSystem::SetupMenu>(MenuSystem::SetupMenuClass);
  ASSERT_NE(setup, nullptr);
  scale = setup->Rows[MenuSystem::kSetupScaleWindow];
  EXPECT_EQ(scale->Enabled, 0);
  EXPECT_EQ(scale->TextColorNormal, MenuSystem::kDisabledTextColor);
  kit_group_focus(setup, setup->Rows[MenuSystem::kSetupInputLabels]);
  page_key(setup, kKeyDown);
  EXPECT_EQ(setup->GetFocusedItem(), setup->Rows[MenuSystem::kSetupScreenSaver]) << "DOWN skips Scale Window";
  page_key(setup, kKeyUp);
  EXPECT_EQ(setup->GetFocusedItem(), setup->Rows[MenuSystem::kSetupInputLabels]) << "UP too";
  // A page remembered on "Scale Window" forgets it.
  setup->LastSubMenuItem = scale;
  setup->UpdateFocusedItem();
  EXPECT_EQ(setup->LastSubMenuItem, nullptr);
  // Six with no picture and a tuner source: not offered either.
  ASSERT_EQ(TMW_SetPathProperty(0, MenuSystem::kScaleWindowProperty, 6), 0);
  root_->pictureInWindow0 = 0;
  open_category(9);
  open_category(6);
  setup = left<MenuSystem::SetupMenu>(MenuSystem::SetupMenuClass);
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->Rows[MenuSystem::kSetupScaleWindow]->Enabled, 0);
}

// ---- Caption and its choice pages ----

TEST_F(SetupPagesOnTheMiddleware, TextOneWritesBasicServiceFiveAndTheCaptionRowReadsItBack) {
  ASSERT_NE(start(), nullptr);
  ASSERT_EQ(TMW_SetBasicCaptionService(1), 0);
  open_category(9);
  auto* caption = left<MenuSystem::CaptionMenu>(MenuSystem::CaptionMenuClass);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(state_of(caption->Rows[MenuSystem::kCaptionBasic]), "CC 1");
  MenuSystem::ChoiceListPage* p = open_choice(0x0226);
  ASSERT_TRUE(kit_is(p, &MenuSystem::AnalogCaptionMenuClass));
  EXPECT_EQ(on_rows(p), "CC 1");
  const std::string out = choose(p, 4);
  EXPECT_NE(out.find("Save CC Basic Selection setting5\n"), std::string::npos) << out;
  uint32_t service = 0;
  ASSERT_EQ(TMW_GetBasicCaptionService(&service), 0);
  EXPECT_EQ(service, 5u) << "CEA-608's Text1";
  EXPECT_EQ(on_rows(p), "Text 1");
  EXPECT_EQ(state_of(caption->Rows[MenuSystem::kCaptionBasic]), "Text 1") << "the category row read back";
  // The last row shows its down arrow too; the others but the first their up arrow.
  EXPECT_EQ(p->Rows[7]->DownArrow, 1);
  EXPECT_EQ(p->Rows[0]->UpArrow, 0);
  EXPECT_EQ(p->Rows[7]->UpArrow, 1);
}

TEST_F(SetupPagesOnTheMiddleware, OnWhenMutedSetsDisplayTwoAndAScanReadsOff) {
  ASSERT_NE(start(), nullptr);
  ASSERT_EQ(TMW_SetCaptionDisplay(0, 1), 0);
  open_category(9);
  auto* caption = left<MenuSystem::CaptionMenu>(MenuSystem::CaptionMenuClass);
  auto* p = kit_as<MenuSystem::ChoiceListPage>(m_->RightPage, MenuSystem::CCModeMenuClass);
  ASSERT_NE(caption, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(state_of(caption->Rows[MenuSystem::kCaptionMode]), "On");
  EXPECT_EQ(on_rows(p), "On");
  EXPECT_EQ(p->CurrentMode, 1);
  EXPECT_EQ(p->Rows[1]->DownArrow, 0) << "the middle row has no down arrow";
  steps::clear();
  choose(p, 2);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("TMW_SetCaptionDisplay", &e));
  EXPECT_EQ(steps::count("TMW_SetCaptionDisplay"), 1u);
  EXPECT_EQ(e.words[0], 0u);
  EXPECT_EQ(e.words[1], 2u);
  uint32_t mode = 0;
  ASSERT_EQ(TMW_GetCaptionDisplay(0, &mode), 0);
  EXPECT_EQ(mode, 2u);
  EXPECT_EQ(p->CurrentMode, 2);
  EXPECT_EQ(on_rows(p), "On When Muted");
  EXPECT_EQ(state_of(caption->Rows[MenuSystem::kCaptionMode]), "On W. M.");
  // During a scan (6) the display reads as off: the category row and the page.
  steps::answer("TMW_GetCaptionDisplay", 6);
  caption->RefreshCCMode();
  EXPECT_EQ(state_of(caption->Rows[MenuSystem::kCaptionMode]), "Off");
  open_choice(0x0226);
  p = open_choice(0x0126);
  ASSERT_TRUE(kit_is(p, &MenuSystem::CCModeMenuClass));
  EXPECT_EQ(on_rows(p), "Off");
  EXPECT_EQ(p->CurrentMode, 0);
}

TEST_F(SetupPagesOnTheMiddleware, TheDecodeModeReadsAutomatiqInFrenchAndTheAdvancedServiceItsName) {
  ASSERT_NE(start(), nullptr);
  ASSERT_EQ(TMW_SetCaptionDecodeMode(2), 0);
  ASSERT_EQ(TMW_SetAdvancedCaptionService(3), 0);
  open_category(9);
  auto* caption = left<MenuSystem::CaptionMenu>(MenuSystem::CaptionMenuClass);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(state_of(caption->Rows[MenuSystem::kCaptionPreference]), "Automatic");
  EXPECT_EQ(state_of(caption->Rows[MenuSystem::kCaptionAdvanced]), "Adv. CS3");
  kit_set_language(1);
  EXPECT_EQ(state_of(caption->Rows[MenuSystem::kCaptionPreference]), "Automatiq") << "its ReInit reads again";
  EXPECT_EQ(caption_of(caption->Rows[MenuSystem::kCaptionMode]), "Mode ST");
  kit_set_language(2);
  EXPECT_EQ(state_of(caption->Rows[MenuSystem::kCaptionPreference]), "Automático");
  kit_set_language(0);
  // The preference page: "Basic" writes 0 and prints its line; the row follows.
  MenuSystem::ChoiceListPage* p = open_choice(0x0526);
  ASSERT_TRUE(kit_is(p, &MenuSystem::CCPreferenceMenuClass));
  EXPECT_EQ(on_rows(p), "Automatic");
  const std::string out = choose(p, 0);
  EXPECT_NE(out.find("Save CC Preference setting0\n"), std::string::npos) << out;
  TMW_CAPTION_DECODE_MODE mode = 9;
  ASSERT_EQ(TMW_GetCaptionDecodeMode(&mode), 0);
  EXPECT_EQ(mode, 0u);
  EXPECT_EQ(state_of(caption->Rows[MenuSystem::kCaptionPreference]), "Basic");
  // The advanced page: "Advanced CS6" writes 6.
  p = open_choice(0x0326);
  ASSERT_TRUE(kit_is(p, &MenuSystem::DTVCaptionMenuClass));
  EXPECT_EQ(on_rows(p), "Advanced CS3");
  const std::string adv = choose(p, 5);
  EXPECT_NE(adv.find("Save CC Advanced Selection setting6\n"), std::string::npos) << adv;
  uint32_t service = 0;
  ASSERT_EQ(TMW_GetAdvancedCaptionService(&service), 0);
  EXPECT_EQ(service, 6u);
  EXPECT_EQ(state_of(caption->Rows[MenuSystem::kCaptionAdvanced]), "Adv. CS6");
  // A service the middleware refuses (7) leaves the row as it was.
  EXPECT_NE(TMW_SetAdvancedCaptionService(7), 0);
  caption->RefreshAdvancedCC();
  EXPECT_EQ(state_of(caption->Rows[MenuSystem::kCaptionAdvanced]), "Adv. CS6");
}

// The unrated page took the middleware's answer unchecked: a refused read
// showed whatever the answer held. It reads into a 0 and keeps 0 on a refusal.
TEST_F(SetupPagesOnTheMiddleware, UnratedOnWritesZeroOffWritesOneAndARefusedReadShowsOn) {
  ASSERT_NE(start(), nullptr);
  ASSERT_EQ(TMW_SetUnratedBlock(1), 0);
  MenuSystem::ChoiceListPage* p = open_choice(0x0117);
  ASSERT_TRUE(kit_is(p, &MenuSystem::UnratedShowMenuClass));
  EXPECT_NE(out_.find("TMW_GetUnratedContent returned true\n"), std::string::npos) << out_;
  EXPECT_EQ(on_rows(p), "   Off");
  EXPECT_EQ(p->ChoiceBlocked, 0);
  steps::clear();
  std::string out = choose(p, 0);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("TMW_SetUnratedBlock", &e));
  EXPECT_EQ(e.words[0], 0u) << "\"   On\" writes 0";
  EXPECT_NE(out.find("TMW_SetUnratedContent return code =0\n"), std::string::npos) << out;
  int32_t block = -1;
  ASSERT_EQ(TMW_GetUnratedBlock(&block), 0);
  EXPECT_EQ(block, 0);
  EXPECT_EQ(on_rows(p), "   On");
  EXPECT_EQ(p->ChoiceBlocked, 1);
  out = choose(p, 1);
  ASSERT_TRUE(steps::last("TMW_SetUnratedBlock", &e));
  EXPECT_EQ(e.words[0], 1u) << "\"   Off\" writes 1";
  ASSERT_EQ(TMW_GetUnratedBlock(&block), 0);
  EXPECT_NE(block, 0);
  EXPECT_EQ(on_rows(p), "   Off");
  // A refused write (a scan: 6) prints its code; the row is switched on all the same.
  steps::answer_once("TMW_SetUnratedBlock", 6);
  out = choose(p, 0);
  EXPECT_NE(out.find("TMW_SetUnratedContent return code =6\n"), std::string::npos) << out;
  EXPECT_EQ(on_rows(p), "   On");
  // A refused read that leaves 0x55 behind shows unrated programmes on.
  steps::answer("TMW_GetUnratedBlock", 4);
  open_choice(0x0126);
  p = open_choice(0x0117);
  ASSERT_TRUE(kit_is(p, &MenuSystem::UnratedShowMenuClass));
  EXPECT_NE(out_.find("TMW_GetUnratedContent returned false\n"), std::string::npos) << out_;
  EXPECT_EQ(on_rows(p), "   On");
  EXPECT_EQ(p->ChoiceBlocked, 1);
}

// ---- The Channel, picture and audio lists' value texts ----

TEST_F(SetupPagesOnTheMiddleware, AnEmptyFavouriteTwoReadsSportsInEachLanguageAndAStoredNameIsShownAsItIs) {
  ASSERT_NE(start("[SetupStep]=<9>\n[FAV 3]=<Films>\n"), nullptr);
  open_category(3);
  auto* channel = left<MenuSystem::ChannelMenu>(MenuSystem::ChannelMenuClass);
  ASSERT_NE(channel, nullptr);
  const char* const expected[3][3] = {
      {"List", "Sports", "Films"}, {"Liste", "Sports", "Films"}, {"Lista", "Deportes", "Films"}};
  for (int32_t language = 0; language < 3; ++language) {
    SCOPED_TRACE(language);
    kit_set_language(language);
    MenuSystem::ChannelMenu::RefreshFavoriteName1(channel);
    MenuSystem::ChannelMenu::RefreshFavoriteName2(channel);
    MenuSystem::ChannelMenu::RefreshFavoriteName3(channel);
    for (int32_t list = 0; list < 3; ++list)
      EXPECT_EQ(state_of(channel->Rows[static_cast<size_t>(MenuSystem::kChannelFavorite1 + list)]),
                expected[language][list]);
  }
}

TEST_F(SetupPagesOnTheMiddleware, WithoutARootTheGameModeRowReadsOffAndTheTruVolumeFlagKeepsTheLowByte) {
  // A picture list outside any root: game mode "Off".
  auto* picture = static_cast<MenuSystem::PictureMenuSTB*>(kit_new(&MenuSystem::PictureMenuSTBClass, nullptr));
  ASSERT_NE(picture, nullptr);
  kit_add_root(picture);
  picture->UpdateGameModeItem();
  EXPECT_EQ(state_of(picture->Rows[MenuSystem::kListGameMode]), "Off");
  kit_remove_root(picture);
  // The audio list: path property 22 as the middleware holds it.
  ASSERT_NE(start(), nullptr);
  open_category(5);
  auto* audio = left<MenuSystem::AudioMenuSTB>(MenuSystem::AudioMenuSTBClass);
  ASSERT_NE(audio, nullptr);
  struct Case {
    int32_t value;
    uint8_t flag;
    const char* state;
  };
  const Case cases[] = {{1, 1, "On"}, {0, 0, "Off"}, {0x101, 1, "On"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_EQ(TMW_SetPathProperty(0, MenuSystem::kTruVolumeProperty, c.value), 0);
    int32_t back = -1;
    ASSERT_EQ(TMW_GetPathProperty(0, MenuSystem::kTruVolumeProperty, &back), 0);
    ASSERT_EQ(back, c.value);
    MenuSystem_AudioMenuSTB_ShowTruVolumeState(audio);
    EXPECT_EQ(audio->TruVolume, c.flag);
    EXPECT_EQ(state_of(audio->Rows[MenuSystem::kAudioListTruVolume]), c.state);
  }
}

}  // namespace
