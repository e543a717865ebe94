// The quick pop-ups opened by the main screen's keys (dialogs_testing.h):
// the base's key table and time-out, the aspect pop-up with and without a
// computer signal, the picture-preset pop-up, on the manual clock.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/popups/aspect_popup.h"
#include "tvapp/gui/popups/audio_popup.h"
#include "tvapp/gui/dialogs/dialogs_testing.h"
#include "tvapp/gui/popups/picture_preset_popup.h"
#include "tvapp/gui/dialogs/volume_mute.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/screen/active_app.h"

// The song's picture the music player asks the middleware to draw.
VYR_STANDIN(int32_t, TMW_RenderMp3Picture, (int32_t id, int32_t x, int32_t y, uint32_t width, uint32_t height)) {
  // The journal's words stand in parameter order (id, x, y, width, height); the music test below
  // compares all five by position.
  return steps::step("TMW_RenderMp3Picture", static_cast<uint32_t>(id), static_cast<uint32_t>(x),
                     static_cast<uint32_t>(y), width, height);
}

namespace {

using dialogstest::g_pas;

// The tests drive the application through key() and run_ms(), then check three places: the pop-up
// held in quickPopup, the middleware's state in g_pas and g_mw, and the calls in the step journal.
class QuickPopUpTest : public dialogstest::DialogBoard {
 protected:
  // Reads quickPopup anew on each call, so a test must fetch the pop-up again after a key that
  // closes or replaces it.
  template <typename T>
  T* popup(MainApp::ActiveApp* a, const KitClass& cls) {
    return kit_as<T>(a->quickPopup, cls);
  }
  AspectPopUp::AspectPopUp* aspect(MainApp::ActiveApp* a) {
    return popup<AspectPopUp::AspectPopUp>(a, AspectPopUp::AspectPopUpClass);
  }
  PicturePresetPopUp::PicturePresetPopUp* preset(MainApp::ActiveApp* a) {
    return popup<PicturePresetPopUp::PicturePresetPopUp>(a, PicturePresetPopUp::PicturePresetPopUpClass);
  }
  // The focused row's number (1 for the first), 0 for none.
  static int32_t focused_row(SkinBin::DialogBox* p) { return CyclingMenu::row_index(p, p->focus) + 1; }
};

TEST_F(QuickPopUpTest, ViewSixTimesWithAComputerSignalStepsOverModesThreeAndFour) {
  // The signal has to be set before VIEW, because the rows of modes 3 and 4 are already gone when
  // the pop-up is first looked at.
  g_pas.pcSignal = 1;
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyView);
  AspectPopUp::AspectPopUp* p = aspect(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->bounds.x1, 50);
  EXPECT_EQ(p->bounds.y1, 90);
  EXPECT_EQ(kit_view_width(p), 180);
  // Five rows of 40 with 10 above and below make 220; all seven rows would make 300.
  EXPECT_EQ(kit_view_height(p), 220) << "80 pixels shorter";
  EXPECT_EQ(p->Rows[3]->parent, nullptr) << "mode 3's row went";
  EXPECT_EQ(p->Rows[4]->parent, nullptr) << "mode 4's row went";
  // Remaining rows close up: the fourth one left starts at 10 + 40 * 3 = 130, the fifth at 170.
  EXPECT_EQ(p->Rows[5]->bounds.y1, 130) << "mode 5's row where mode 3's was";
  EXPECT_EQ(p->Rows[6]->bounds.y1, 170);
  EXPECT_EQ(focused_row(p), 1);
  EXPECT_EQ(steps::count("TMW_SetViewMode"), 0u) << "opening applies nothing";
  std::vector<int32_t> modes;
  for (int i = 0; i < 6; ++i) {
    key(kKeyView);
    int32_t read = -1;
    // The mode is read back through the middleware call after each press, so the list shows what
    // was applied and not just which row has the focus.
    TMW_GetPathProperty(0, AspectPopUp::kViewModeProperty, &read);
    modes.push_back(read);
  }
  // Starting from mode 0, each press applies the next mode that has a row: 2 is followed by 5, and
  // 6 wraps to 0.
  EXPECT_EQ(modes, (std::vector<int32_t>{1, 2, 5, 6, 0, 1}));
  // This is still the call made by the fourth press; the later steps to modes 0 and 1 added no
  // newer one.
  EXPECT_EQ(last_words("TMW_SetPathProperty"), (std::vector<uint32_t>{0, 38, 6})) << "mode 6 written directly";
  EXPECT_EQ(a->quickPopup, p) << "VIEW keeps it open";
  key(kKeyDown);  // from mode 1's row down twice: mode 2, then mode 5
  key(kKeyDown);
  // p->ViewMode follows the focused row, while g_pas.viewMode is the mode in force; the two differ
  // until OK.
  EXPECT_EQ(p->ViewMode, 5);
  EXPECT_EQ(p->focus, p->Rows[5]);
  EXPECT_EQ(g_pas.viewMode, 1) << "Up and Down apply nothing";
  key(kKeyEnter);
  EXPECT_EQ(g_pas.viewMode, 5) << "OK applies the row's mode";
  EXPECT_EQ(a->quickPopup, nullptr) << "and closes";
  EXPECT_FALSE(holds(a, p));
}

TEST_F(QuickPopUpTest, AViewModeOutOfRangeFocusesTheFirstRowAsModeZero) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  // 9 lies above the last mode and -1 below the first; 3 is within the range and fails only for
  // want of its row.
  for (int32_t read : {9, -1, 3}) {
    SCOPED_TRACE(read);
    g_pas.viewMode = read;
    g_pas.pcSignal = read == 3 ? 1 : 0;  // mode 3 has no row with a computer signal
    key(kKeyView);
    AspectPopUp::AspectPopUp* p = aspect(a);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ViewMode, 0);
    EXPECT_EQ(focused_row(p), 1);
    key(kKeyLeft);  // LEFT closes without applying
    EXPECT_EQ(a->quickPopup, nullptr);
  }
  // Falling back to the first row is a matter of focus: three rounds of opening and closing wrote
  // no mode.
  EXPECT_EQ(steps::count("TMW_SetViewMode"), 0u);
  // The counter-check: without a computer signal mode 4 has its row, so the focus goes there and
  // not to the first row.
  g_pas.viewMode = 4;
  g_pas.pcSignal = 0;
  key(kKeyView);
  EXPECT_EQ(focused_row(aspect(a)), 5) << "mode m on row m + 1";
}

TEST_F(QuickPopUpTest, UpOnTheFirstRowAndDownOnTheLastChangeNothing) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyView);
  AspectPopUp::AspectPopUp* p = aspect(a);
  ASSERT_NE(p, nullptr);
  // Up and Down stop at the ends, unlike VIEW, which wraps from the last mode to the first.
  key(kKeyUp);
  EXPECT_EQ(p->ViewMode, 0);
  EXPECT_EQ(focused_row(p), 1);
  // Six presses reach the seventh row; the other two must have no effect.
  for (int i = 0; i < 8; ++i) key(kKeyDown);
  EXPECT_EQ(p->ViewMode, 6);
  EXPECT_EQ(focused_row(p), 7);
  key(kKeyPicture);  // PICTURE: closes the aspect pop-up and opens the preset one
  g_pas.preset = 4;
  PicturePresetPopUp::PicturePresetPopUp* q = preset(a);
  ASSERT_NE(q, nullptr);
  // Six presses are enough to reach the last of the five rows from any of them, so the row focused
  // at opening does not matter.
  for (int i = 0; i < 6; ++i) key(kKeyDown);
  EXPECT_EQ(focused_row(q), 5);
  key(kKeyUp);
  EXPECT_EQ(focused_row(q), 4);
  EXPECT_EQ(steps::count("TMW_SetVideoPreset"), 0u);
}

TEST_F(QuickPopUpTest, KeysThatOpenSomethingElseCloseThePopUpAndTheVolumeKeysPassWithItOpen) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyView);
  AspectPopUp::AspectPopUp* p = aspect(a);
  ASSERT_NE(p, nullptr);
  // VOL+, MUTE, LAST and FREEZE reach the main screen with the pop-up open.
  key(kKeyVolumeUp);
  EXPECT_NE(a->volumeBar, nullptr) << "VOL+ showed the volume bar";
  key(kKeyMute);
  EXPECT_EQ(g_pas.mute, 1u) << "MUTE muted";
  key(kKeyLast);
  EXPECT_EQ(guidatatest::calls("TMW_SetChannel"), 1) << "LAST recalled a channel";
  key(kKeyFreeze);
  EXPECT_EQ(last_words("TMW_SetFreeze"), std::vector<uint32_t>{1}) << "FREEZE froze";
  EXPECT_EQ(a->quickPopup, p);
  EXPECT_TRUE(holds(a, p));
  // The keys above acted on the main screen, yet the next Up or Down must still reach the pop-up,
  // so the focus may not have moved to the volume bar.
  EXPECT_EQ(kit_focused(app_), p->focus) << "its row keeps the focus";
  key(kKeyRight);  // RIGHT is consumed
  EXPECT_EQ(a->quickPopup, p);
  key(kKeyMenu);  // MENU closes it and opens the menu
  EXPECT_EQ(a->quickPopup, nullptr);
  EXPECT_FALSE(holds(a, p));
  EXPECT_NE(a->menuSystem, nullptr);
  // The counts are unsigned, so a sum of zero means that neither call was made.
  EXPECT_EQ(steps::count("TMW_SetViewMode") + steps::count("TMW_SetPathProperty"), 0u);
}

TEST_F(QuickPopUpTest, APopUpLeftAloneClosesAfterFiveSecondsAndEveryKeyRestartsThem) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  for (uint16_t opening : {kKeyView, kKeyPicture}) {
    SCOPED_TRACE(opening);
    // Clearing the journal for each round makes the counts below cover this opening alone.
    steps::clear();
    key(opening);
    // Held as a plain view because the loop opens two different pop-up classes.
    Core::View* p = a->quickPopup;
    ASSERT_NE(p, nullptr);
    run_ms(3000);
    key(kKeyDown);
    // By now 7,900 ms have passed since opening, well over the limit; the pop-up is still there
    // because Down at 3,000 ms restarted the count. The last 100 ms complete 5,000.
    run_ms(4900);
    EXPECT_EQ(a->quickPopup, p) << "5,000 ms from the last key";
    run_ms(100);
    EXPECT_EQ(a->quickPopup, nullptr);
    EXPECT_FALSE(holds(a, p));
    EXPECT_EQ(
        steps::count("TMW_SetViewMode") + steps::count("TMW_SetPathProperty") + steps::count("TMW_SetVideoPreset"), 0u)
        << "nothing applied";
  }
}

TEST_F(QuickPopUpTest, PictureWhileThePresetPopUpIsOpenAppliesTheNextPresetAndAudioOpensTheSoundPopUp) {
  g_pas.preset = 3;
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyPicture);
  PicturePresetPopUp::PicturePresetPopUp* p = preset(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(kit_view_height(p), 220);
  // Preset n stands on row n + 1, so preset 3 focuses row 4.
  EXPECT_EQ(focused_row(p), 4);
  std::vector<int32_t> presets;
  for (int i = 0; i < 3; ++i) {
    key(kKeyPicture);
    presets.push_back(g_pas.preset);
  }
  // Five presets, 0 to 4: from 3 the presses apply 4, wrap to 0 and go on to 1.
  EXPECT_EQ(presets, (std::vector<int32_t>{4, 0, 1})) << "stepping on, wrapping";
  EXPECT_EQ(preset(a), p) << "no second pop-up";
  EXPECT_EQ(steps::count("PicturePresetPopUp::PicturePresetPopUp::Create"), 0u);
  key(kKeyAudio);
  // AUDIO replaces the pop-up: the preset one is no longer held and quickPopup now carries the
  // sound pop-up.
  EXPECT_FALSE(holds(a, p));
  EXPECT_NE(popup<AudioPopup::AudioPopup>(a, AudioPopup::AudioPopupClass), nullptr);
}

TEST_F(QuickPopUpTest, AnUnreadablePresetFocusesTheFourthRowAndOkAppliesTheFocusedOne) {
  // Makes the preset's read fail, so the focused row below cannot come from a preset value.
  g_pas.presetAnswer = 4;
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyPicture);
  PicturePresetPopUp::PicturePresetPopUp* p = preset(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(focused_row(p), 4);
  // Up moves the focus from row 4 to row 3 and OK takes the preset from there, which shows that
  // the failed read does not block applying.
  key(kKeyUp);
  key(kKeyEnter);
  EXPECT_EQ(last_words("TMW_SetVideoPreset"), (std::vector<uint32_t>{0, 2})) << "row 3 is preset 2";
  EXPECT_EQ(a->quickPopup, nullptr);
}

TEST_F(QuickPopUpTest, ViewInTheDualWindowModesTwoAndThreeOpensNothing) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  for (uint32_t mode : {2u, 3u}) {
    // The mode changes while the application is running, so the screen has to look at it on each
    // VIEW press, not once at opening.
    guidatatest::g_mw.dual = mode;
    key(kKeyView);
    EXPECT_EQ(a->quickPopup, nullptr) << mode;
  }
  // Mode 1 does open the pop-up, which shows that the refusals above came from the mode and not
  // from the key.
  guidatatest::g_mw.dual = 1;
  key(kKeyView);
  ASSERT_NE(aspect(a), nullptr);
  guidatatest::g_mw.dual = 2;
  key(kKeyView);
  EXPECT_NE(aspect(a), nullptr) << "an open pop-up handles VIEW itself";
  // VIEW stepped from mode 0 to 1 although dual-window mode 2 is in force: the mode bars opening,
  // not stepping.
  EXPECT_EQ(g_pas.viewMode, 1);
}

TEST_F(QuickPopUpTest, TheCustomModeOverMusicBlanksThePictureAndAsksTheBrowsersPlayerForItsTrack) {
  guidatatest::g_mw.source_types = {1, 5, 8};
  // source[0] is an index: 2 selects the third entry of source_types, type 8.
  guidatatest::g_mw.source[0] = 2;  // the USB music source in the main window
  // Starting at mode 5 puts the custom mode, 6, one VIEW press away.
  g_pas.viewMode = 5;
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  // The browser must be open before the mode changes, since its player is the one asked for the
  // current song.
  a->OpenMediaBrowser(2);
  ASSERT_NE(a->mediaBrowser, nullptr);
  key(kKeyView);
  AspectPopUp::AspectPopUp* p = aspect(a);
  ASSERT_NE(p, nullptr);
  key(kKeyView);  // mode 6
  EXPECT_EQ(g_pas.viewMode, 6);
  EXPECT_EQ(last_words("TMW_SetPictureMute"), (std::vector<uint32_t>{0, 1}));
  auto* player = kit_as<MultiMedia::MusicPlayer>(MultiMedia_MediaBrowser_GetMusicPlayer(a->mediaBrowser),
                                                 MultiMedia::MusicPlayerClass);
  ASSERT_NE(player, nullptr) << "the music browser's player";
  EXPECT_EQ(steps::count("TMW_RenderMp3Picture"), 0u) << "no song loaded: no picture";
  // With a current song (on a shown player) its picture is drawn again at the player's window.
  player->CurrentSong = 2;
  kit_view_show(player, 1);
  // From mode 6 this takes six presses: 0, 1, 2, 3, 4, 5. The bound of 10 ends the loop if mode 5
  // is not reached, and the assertion after it then reports that.
  for (int i = 0; i < 10 && g_pas.viewMode != 5; ++i) key(kKeyView);
  ASSERT_EQ(g_pas.viewMode, 5);
  // Drops the calls of the steps up to mode 5, so that what follows belongs to the change from 5
  // to 6.
  steps::clear();
  key(kKeyView);  // mode 6
  const KitRect window = player->Placeholder->bounds;
  // The placeholder's bounds are relative to the player, hence the sums. The words expected are
  // song 2, the vertical sum, the horizontal sum, then the 120 by 120 size.
  EXPECT_EQ(last_words("TMW_RenderMp3Picture"),
            (std::vector<uint32_t>{2, static_cast<uint32_t>(player->bounds.y1 + window.y1),
                                   static_cast<uint32_t>(player->bounds.x1 + window.x1), 120, 120}));
  steps::clear();
  key(kKeyView);  // mode 0: no blanking, and the song's picture is not drawn again
  EXPECT_EQ(steps::count("TMW_SetPictureMute"), 0u);
  // Mode 0 goes through TMW_SetViewMode, where mode 6 is written as a path property.
  EXPECT_EQ(last_words("TMW_SetViewMode"), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(steps::count("TMW_RenderMp3Picture"), 0u) << "only the custom mode over music draws it";
  // Without a current song the custom mode blanks the picture and draws none.
  player->CurrentSong = -1;
  // From mode 0 five presses lead back to 5, ready for another change into the custom mode.
  for (int i = 0; i < 10 && g_pas.viewMode != 5; ++i) key(kKeyView);
  ASSERT_EQ(g_pas.viewMode, 5);
  steps::clear();
  key(kKeyView);  // mode 6
  EXPECT_EQ(last_words("TMW_SetPictureMute"), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(steps::count("TMW_RenderMp3Picture"), 0u);
}

TEST_F(QuickPopUpTest, TheRowsCarryTheRowLookAndTheirArrows) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyView);
  AspectPopUp::AspectPopUp* p = aspect(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Opacity, 240);
  EXPECT_EQ(p->BackgroundColor, CyclingMenu::kPopupBackground);
  // Comparing the three flags as one array shows all their values in a single failure message.
  EXPECT_EQ((std::array<uint8_t, 3>{p->TitleVisible, p->MessageVisible, p->FrameVisible}),
            (std::array<uint8_t, 3>{0, 0, 0}))
      << "no title, message or frame: the rows on the panel alone";
  for (int32_t k = 0; k < AspectPopUp::kRows; ++k) {
    SCOPED_TRACE(k);
    MenuItem::CyclingMenuItem* r = p->Rows[k];
    EXPECT_EQ(r->bounds.x1, 10);
    // Rows follow each other without gaps: row 0 starts at 10 and row 6 at 250, ending at 290.
    EXPECT_EQ(r->bounds.y1, 10 + 40 * k);
    EXPECT_EQ(kit_view_width(r), 160);
    EXPECT_EQ(kit_view_height(r), 40);
    EXPECT_EQ(r->ColorFocused, MenuItem::kRowFocusedColor);
    EXPECT_EQ(r->LeftArrow, 1);
    EXPECT_EQ(r->RightArrow, 0);
    // An arrow shows only where a key can move: no Down on the last row and no Up on the first.
    // Left shows on each row because LEFT closes the pop-up.
    EXPECT_EQ(r->DownArrow, k < AspectPopUp::kRows - 1 ? 1 : 0);
    EXPECT_EQ(r->UpArrow, k > 0 ? 1 : 0);
    // The rows share the pop-up's one navigator; it is not made per row.
    EXPECT_EQ(r->Navigator, p->Navigator);
    EXPECT_EQ(r->FirstRow, k == 0 ? 1 : 0);
  }
  EXPECT_TRUE(kit_view_shown(p->Navigator)) << "around the focused row";
}

}  // namespace
