// The main screen in the root on the kit's board (screen_testing.h): keys
// into their views at their places, the dual-window walk, freeze, channel
// and source events into the acquired status, surfing on the manual clock.
#include "tvapp/gui/screen/active_app.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/popups/aspect_popup.h"
#include "tvapp/gui/popups/audio_popup.h"
#include "tvapp/gui/popups/cc_popup.h"
#include "tvapp/gui/popups/favorites_popup.h"
#include "tvapp/gui/popups/input_popup.h"
#include "tvapp/gui/popups/sleep_popup.h"
#include "tvapp/gui/popups/picture_preset_popup.h"
#include "tvapp/gui/factory/factory_menu.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/guide/surf_guide.h"
#include "tvapp/gui/guide/surf_info_region.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/screen/program_manager.h"
#include "tvapp/gui/screen/screen_testing.h"
#include "tvapp/gui/dialogs/volume_mute.h"

namespace {

using guidatatest::g_mw;
using screentest::g_answers;

// Drives the main screen with remote keys and middleware events on the test board and checks what
// it holds afterwards: which view sits in which of its fields, where that view stands, which form
// is modal and what reached the acquired status. A test first calls open(), which starts the board
// with a settings text and presses one key to get the main screen, then presses further keys and
// reads the screen's fields. The closing checks run kit_pass() after a direct Close(), because the
// screen lets go of the view in that pass. The surfing tests reuse the same fixture with a
// settings text and an interval as parameters.
class MainScreenTest : public screentest::ScreenBoard {
 protected:
  // Returns null when the board does not start, so a test asserts the pointer before using it. A
  // caller with its own settings text has to repeat the SetupStep line, as the surfing parameters
  // do, since the argument replaces the default whole.
  MainApp::ActiveApp* open(const std::string& file = "[SetupStep]=<9>\n") {
    if (!start(file)) return nullptr;
    key(kKeyClear);  // CLEAR: the main screen is made on the first key
    return app_->activeApp;
  }
};

// The second MENU is handed straight to the main screen's HandleEvent. Sent through key() it would
// go to the focused menu, which closes on it, as the end of this test shows, and the main screen's
// own guard would not be reached.
TEST_F(MainScreenTest, MenuWhileTheMenuIsOpenIsConsumedWithoutASecondMenu) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->header.cls->name, "MainApp::ActiveApp");
  key(kKeyMenu);
  MenuSystem::MenuSystem* menu = a->menuSystem;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(a->focus, menu);
  EXPECT_EQ(menu->focused, 1) << "the menu (and its main page within it) has the focus";
  EXPECT_EQ(app_->guiShown, 1);
  // The event is filled in by hand: Code names the key and Down = 1 makes it a press.
  auto* k = static_cast<Events::KeyEvent*>(kit_new(&Events::KeyEventClass, nullptr));
  k->Code = kKeyMenu;
  k->Down = 1;
  EXPECT_EQ(MainApp::ActiveApp::HandleEvent(a, k), 1) << "consumed";
  // A pass before the comparison, so that a second menu opened by deferred work would show up too.
  kit_pass();
  EXPECT_EQ(a->menuSystem, menu) << "no second menu";
  EXPECT_TRUE(holds(a, menu));
  // The menu closes itself on MENU; the main screen forgets it.
  key(kKeyMenu);
  EXPECT_EQ(a->menuSystem, nullptr);
  EXPECT_EQ(app_->guiShown, 0);
}

// The picture is frozen before the entry opens, so the unfreeze on closing can be seen as
// g_answers.freeze going from 1 back to 0.
TEST_F(MainScreenTest, ADigitDuringChannelEntryOpensNoSecondEntryAndClosingItUnfreezes) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyFreeze);  // FREEZE
  EXPECT_EQ(g_answers.freeze, 1);
  EXPECT_EQ(a->frozen, 1);
  key(kKeyDigit2);
  // Kept so that later lines can compare addresses: the same pointer after the second digit means
  // the entry was reused and not replaced by a new one.
  Core::View* entry = a->channelEntry;
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->bounds.x1, 50);
  EXPECT_EQ(entry->bounds.y1, 460);
  EXPECT_EQ(entry->bounds.x2, 190);
  EXPECT_EQ(entry->bounds.y2, 520);
  auto* e = kit_as<ChannelEntry::ChannelEntry>(entry, ChannelEntry::ChannelEntryClass);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(kit_string_length(e->Field->Entry()), 1u) << "handed the digit";
  EXPECT_EQ(kit_string_at(e->Field->Entry(), 0), '2');
  EXPECT_EQ(e->Navigator, a->navigator);
  key(kKeyDigit3);
  EXPECT_EQ(a->channelEntry, entry);
  EXPECT_EQ(kit_string_length(e->Field->Entry()), 2u) << "the second digit went to the open entry";
  key(kKeyLeft);  // Left erases the last digit; the entry stays
  // Two erasures take "23" to "2" and then to nothing, so the OK below meets an empty field.
  key(kKeyLeft);
  EXPECT_EQ(a->channelEntry, entry);
  EXPECT_EQ(kit_string_length(e->Field->Entry()), 0u);
  key(kKeyEnter);  // OK with nothing typed: closes and tunes nothing
  kit_pass();
  EXPECT_EQ(a->channelEntry, nullptr);
  EXPECT_FALSE(holds(a, entry));
  EXPECT_EQ(g_answers.freeze, 0) << "closing the entry unfreezes";
  EXPECT_EQ(a->frozen, 0);
}

TEST_F(MainScreenTest, FavTwoOverThePicturePopUpReplacesItWithTheFavouritesOfListTwo) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyPicture);
  // Kept for the holds() check further down; after FAV 2 the pointer is compared and not
  // dereferenced.
  Core::View* picture = a->quickPopup;
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(kit_is(picture, &PicturePresetPopUp::PicturePresetPopUpClass));
  key(kKeyFav2);
  auto* fav = kit_as<FavoritesPopUp::FavoritesPopUp>(a->quickPopup, FavoritesPopUp::FavoritesPopUpClass);
  ASSERT_NE(fav, nullptr);
  EXPECT_EQ(fav->ListNumber, 2);
  EXPECT_EQ(fav->List->ListNumber, 2);
  EXPECT_FALSE(holds(a, picture)) << "the picture pop-up went";
  // The focus must run down the whole chain from the root through the pop-up and its list to a
  // row, else the arrow keys would not reach the list.
  EXPECT_EQ(kit_focused(app_), fav->List->focus) << "the favourites list's row";
}

TEST_F(MainScreenTest, PopUpsOpenAtTheirCorners) {
  // One key with the pop-up class, top left corner and width it must give. Height is not part of
  // the case.
  struct Case {
    uint16_t key;
    KitClass* cls;
    int32_t x, y;
    int32_t width;  // the stand-ins' 300, the pop-ups' own
  };
  const Case cases[] = {{kKeyCaption, &CCPopUp::CCPopUpClass, 50, 90, 190},
                        {kKeyView, &AspectPopUp::AspectPopUpClass, 50, 90, 180},
                        {kKeySleep, &SleepPopup::SleepPopupClass, 50, 90, 190},  // room for its arrows
                        {kKeyInput, &InputPopUp::InputPopUpClass, 50, 50, 180},
                        {kKeyPicture, &PicturePresetPopUp::PicturePresetPopUpClass, 50, 90, 180},
                        {kKeyAudio, &AudioPopup::AudioPopupClass, 50, 90, 140},  // an analogue channel's sound modes
                        {kKeyFav1, &FavoritesPopUp::FavoritesPopUpClass, 50, 90, 240}};
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  // Nothing is closed between the cases, so from the second key on this also checks that a pop-up
  // key replaces the pop-up already open.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    key(c.key);
    Core::View* p = a->quickPopup;
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(kit_is(p, c.cls)) << p->header.cls->name;
    EXPECT_EQ(p->bounds.x1, c.x);
    EXPECT_EQ(p->bounds.y1, c.y);
    EXPECT_EQ(kit_view_width(p), c.width) << "the pop-up keeps its size";
  }
  // Looks at the last pop-up of the loop, the favourites: it has no owner although the main screen
  // refers to it through quickPopup.
  EXPECT_EQ(a->quickPopup->header.owner, nullptr);
  // INPUT again, because the loop went on to other pop-ups after its own INPUT case.
  key(kKeyInput);
  auto* input = kit_as<InputPopUp::InputPopUp>(a->quickPopup, InputPopUp::InputPopUpClass);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->OwnerView, a) << "the input pop-up reaches the settings through the main screen";
  EXPECT_EQ(input->SecondWindow, 0);
}

// The mode is read from the middleware's record after each press, so the test sees what was really
// set and not what the screen believes. The fourth press must wrap from 3 to 0.
TEST_F(MainScreenTest, PipFourTimesWalksOneTwoThreeAndBackToZero) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  std::vector<uint32_t> modes;
  for (int i = 0; i < 4; ++i) {
    key(kKeyPip);
    modes.push_back(g_mw.dual);
  }
  EXPECT_EQ(modes, (std::vector<uint32_t>{1, 2, 3, 0}));
  EXPECT_EQ(a->notice, nullptr) << "every mode was taken";
  EXPECT_EQ(app_->tvWindow, 0);
}

// Opens three forms in turn and checks that the newest is the modal one. The programme guide is
// left open when CONNECT is pressed, so the factory dialog has to come up over it.
TEST_F(MainScreenTest, TheBannerKeysOpenTheSurfGuideOnTvAndTheGuideIsModal) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyInfo);  // INFO
  ASSERT_NE(a->banner, nullptr);
  EXPECT_TRUE(kit_is(a->banner, &Guide::SurfGuideMainClass));
  EXPECT_EQ(a->banner->bounds.x1, 117);
  EXPECT_EQ(a->banner->bounds.y1, 426);
  EXPECT_EQ(kit_modal_top(), a->banner);
  // Closed by a direct call and not by a key; the main screen's fields are checked after the pass
  // that follows.
  static_cast<Guide::SurfGuideMain*>(a->banner)->Close();
  kit_pass();
  EXPECT_EQ(a->banner, nullptr);
  EXPECT_EQ(a->first, nullptr) << "the info region and time banner went with it";
  key(kKeyGuide);  // GUIDE
  ASSERT_NE(a->programmeGuide, nullptr);
  EXPECT_EQ(kit_modal_top(), a->programmeGuide);
  key(kKeyConnect);  // CONNECT
  ASSERT_NE(a->factoryDialog, nullptr);
  EXPECT_TRUE(kit_is(a->factoryDialog, &FactoryMenu::FactoryDialogClass));
  // Centred on a 960 by 540 screen: a dialog of 530 by 470 starts at x 215 and y 35.
  EXPECT_EQ(a->factoryDialog->bounds.x1, (960 - 530) / 2);
  EXPECT_EQ(a->factoryDialog->bounds.y1, (540 - 470) / 2);
  EXPECT_EQ(kit_modal_top(), a->factoryDialog);
}

// The volume bar over the surf guide stands just above it (its own place lies over the guide's channel cell), above
// the guide's information too when that is shown, and back at its place once the guide has gone.
TEST_F(MainScreenTest, TheVolumeBarStandsAboveTheSurfGuideAndItsInformation) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  // Compares all four edges, so a bar that was moved and a bar that was resized both count as not
  // at its place.
  auto at_its_place = [](const Core::View* v) {
    const KitRect& r = VolumeMute::kBarBounds;
    return v->bounds.x1 == r.x1 && v->bounds.y1 == r.y1 && v->bounds.x2 == r.x2 && v->bounds.y2 == r.y2;
  };
  key(kKeyVolumeUp);
  ASSERT_NE(a->volumeBar, nullptr);
  EXPECT_TRUE(at_its_place(a->volumeBar));
  key(kKeyInfo);
  auto* guide = kit_as<Guide::SurfGuideMain>(a->banner, Guide::SurfGuideMainClass);
  ASSERT_NE(guide, nullptr);
  key(kKeyVolumeUp);
  ASSERT_NE(a->volumeBar, nullptr);
  // The bar's bottom edge may touch the guide's top edge but not pass it. The height check after
  // it shows that the bar was moved up and not squeezed.
  EXPECT_LE(a->volumeBar->bounds.y2, guide->bounds.y1) << "the bar over the guide";
  EXPECT_EQ(kit_view_height(a->volumeBar), VolumeMute::kBarBounds.y2 - VolumeMute::kBarBounds.y1);
  key(kKeyEnter);  // the guide's information
  ASSERT_NE(guide->InfoRegion, nullptr);
  ASSERT_TRUE(guide->InfoRegion->visible);
  key(kKeyVolumeDown);
  EXPECT_LE(a->volumeBar->bounds.y2, guide->InfoRegion->bounds.y1) << "the bar over the guide's information";
  // No volume key follows the close: the bar has to go back to its place by itself, while it is
  // still up.
  guide->Close();
  kit_pass();
  ASSERT_EQ(a->banner, nullptr);
  ASSERT_NE(a->volumeBar, nullptr);
  EXPECT_TRUE(at_its_place(a->volumeBar)) << "back at its place";
}

// The event carries -1 for both channel numbers and status 2, yet 129 is what must be stored, in
// Status and in MainStatus alike.
TEST_F(MainScreenTest, ANoChannelEventIsStoredAs129AndTellsBoardControl) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  const std::string printed = guitest::printed([&] { channel_event(-1, -1, 2); });
  Structures::AcquiredStatus* s = Structures::AcquiredStatus::Shared();
  EXPECT_EQ(s->Status, 129);
  EXPECT_EQ(s->MainStatus, 129);
  EXPECT_EQ(s->Major, -1);
  EXPECT_EQ(s->Minor, -1);
  EXPECT_EQ(last_words("BCM_NotifyChannelStatus"), (std::vector<uint32_t>{1, 0, 0}));
  EXPECT_NE(printed.find("*********  Display message No Channel  *******"), std::string::npos) << printed;
  // Empties the journal, so the count of 0 below speaks of the second event alone: a channel that
  // was found sends no notification.
  steps::clear();
  channel_event(10, 2, 0);
  EXPECT_EQ(s->Status, 0);
  EXPECT_EQ(s->Major, 10);
  EXPECT_EQ(s->Minor, 2);
  EXPECT_EQ(steps::count("BCM_NotifyChannelStatus"), 0u);
  source_event(1, 16, 1);
  EXPECT_EQ(s->Source, 1);
  EXPECT_EQ(s->PipStatus, 16);
}

// The parameter pairs a settings text with the surf interval, in milliseconds, that this text must
// lead to.
class SurfingTest : public MainScreenTest, public ::testing::WithParamInterface<std::pair<const char*, uint64_t>> {};

TEST_P(SurfingTest, SurfingTunesEveryIntervalAndIgnoresEveryKeyButSurf) {
  MainApp::ActiveApp* a = open(GetParam().first);
  ASSERT_NE(a, nullptr);
  const uint64_t interval = GetParam().second;
  key(kKeySurf);
  EXPECT_EQ(a->surfing, 1);
  EXPECT_EQ(g_mw.current[0][1], 2) << "the first step at once";
  // The two runs bracket the step. With 10000 ms the channel is still 2 after 9900 ms and becomes
  // 3 when the last 100 ms have passed.
  run_ms(interval - 100);
  EXPECT_EQ(g_mw.current[0][1], 2);
  run_ms(100);
  EXPECT_EQ(g_mw.current[0][1], 3) << interval << " ms later";
  // Had CH- been taken, the number would have left 3; had MENU been taken, menuSystem would be
  // set. Surfing then goes on to 4.
  key(kKeyChannelDown);  // CH- ignored
  key(kKeyMenu);         // MENU ignored
  EXPECT_EQ(g_mw.current[0][1], 3);
  EXPECT_EQ(a->menuSystem, nullptr);
  run_ms(interval);
  EXPECT_EQ(g_mw.current[0][1], 4);
  key(kKeySurf);
  EXPECT_EQ(a->surfing, 0);
  // Two whole intervals, so a timer left running would have moved the channel on from 4.
  run_ms(2 * interval);
  EXPECT_EQ(g_mw.current[0][1], 4) << "surfing stopped";
}

// Without a SurfInterval line the interval is 10000 ms; the value 5 gives 5000 ms, so the setting
// counts in seconds.
INSTANTIATE_TEST_SUITE_P(Intervals, SurfingTest,
                         ::testing::Values(std::make_pair("[SetupStep]=<9>\n", uint64_t{10000}),
                                           std::make_pair("[SetupStep]=<9>\n[SurfInterval]=<5>\n", uint64_t{5000})));

}  // namespace

namespace {

// The form on top takes the keys: over the channel banner GUIDE opens the guide and the DOWN after it stays in the
// guide; over the surf guide GUIDE is the surf guide's (its information, then its close), and the main screen opens
// the programme guide only once the surf guide has gone. The main screen's trace names every key it acts on.
TEST_F(MainScreenTest, GuideAndTheDownAfterItGoToTheFormOnTop) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  // Presses the key as well as answering: each call is one real key press, and the result tells
  // whether the main screen's trace line for that code was printed during it. The order of the
  // calls below is therefore the order of the keys.
  auto main_took = [&](uint16_t code) {
    const std::string line = "(APP:ActiveApp: key " + std::to_string(code) + ")";
    return guitest::printed([&] { key(code); }).find(line) != std::string::npos;
  };
  key(kKeyChannelUp);  // CH+: the banner of the tuned channel
  // CH+ alone is not enough here: the channel event that follows supplies the tuned channel whose
  // banner is then checked.
  channel_event(10, 2, 0);
  ASSERT_NE(a->programManager, nullptr);
  ASSERT_NE(a->programManager->Banner, nullptr);
  EXPECT_TRUE(main_took(66));
  ASSERT_NE(a->programmeGuide, nullptr);
  EXPECT_EQ(kit_modal_top(), a->programmeGuide);
  // The same DOWN opens the surf guide further down, when no form is on top; here it has to stay
  // in the programme guide and leave banner null.
  EXPECT_FALSE(main_took(5));
  EXPECT_EQ(a->banner, nullptr) << "no surf guide";
  EXPECT_EQ(kit_modal_top(), a->programmeGuide);
  EXPECT_FALSE(main_took(66)) << "the guide's own key closes it";
  EXPECT_EQ(a->programmeGuide, nullptr);

  EXPECT_TRUE(main_took(5));  // DOWN: the surf guide
  auto* surf = kit_as<Guide::SurfGuideMain>(a->banner, Guide::SurfGuideMainClass);
  ASSERT_NE(surf, nullptr);
  // The information region exists before it is shown, so its visible flag is what tells the two
  // states apart.
  ASSERT_NE(surf->InfoRegion, nullptr);
  // Three GUIDE presses in a row: the first shows the surf guide's information, the second closes
  // the surf guide, and the third reaches the main screen, which opens the programme guide.
  EXPECT_FALSE(main_took(66));
  EXPECT_EQ(surf->InfoRegion->visible, 1);
  EXPECT_EQ(a->programmeGuide, nullptr);
  EXPECT_FALSE(main_took(66));
  EXPECT_EQ(a->banner, nullptr) << "the surf guide closed on its own key";
  EXPECT_EQ(a->programmeGuide, nullptr);
  EXPECT_TRUE(main_took(66));
  EXPECT_NE(a->programmeGuide, nullptr);
}

}  // namespace
