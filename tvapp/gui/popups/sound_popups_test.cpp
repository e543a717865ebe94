// The sound pop-up and the volume bar through the main screen's keys
// (dialogs_testing.h): rows of an analogue and a digital channel, the
// widening for long captions, the AUDIO key's window rule, the acquisition
// status refresh; the bar's volume and mute keys, its ends, its hide timer
// on the manual clock, the speakers off and a middleware that refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/popups/audio_popup.h"
#include "tvapp/gui/dialogs/dialogs_testing.h"
#include "tvapp/gui/dialogs/volume_mute.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/screen/active_app.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

namespace {

using dialogstest::g_pas;
using guidatatest::g_mw;

// Shortens the shared helper's name; rectangles are compared in its printed form, "(x1, y1, x2,
// y2)".
std::string text_of(const KitRect& r) { return widgettest::rect_text(r); }

// Reads the caption one character at a time and narrows each to a char, which is exact for the
// ASCII captions these tests compare. An empty caption gives "".
std::string caption_of(const MenuItem::CyclingMenuItem* r) {
  std::string s;
  for (uint32_t i = 0; i < kit_string_length(r->Caption); ++i) s += static_cast<char>(kit_string_at(r->Caption, i));
  return s;
}

// Fixture with two channels on major number 10 and window 0 tuned to the analogue 10.1. The tests
// set the middleware's state in g_mw and g_pas, send keys, and then read both the views and that
// same state, so a value in g_pas after a key is what the GUI wrote.
class SoundTest : public dialogstest::DialogBoard {
 protected:
  void SetUp() override {
    dialogstest::DialogBoard::SetUp();
    // 10.1 analogue, 10.2 digital
    guidatatest::set_map({{10, 1, "KOVA-1"}, {10, 2, "KOVA-2"}});
    // Index 1 is the second entry of the map just set, 10.2, so the map has to be in place first.
    g_mw.channels[1].type = 1;
    // The first index is the window, the second picks the major (0) or the minor (1) number:
    // window 0 is on 10.1.
    g_mw.current[0][0] = 10;
    g_mw.current[0][1] = 1;
  }
  // The checked cast makes a quick pop-up of another kind come back as null, so a test stops at
  // its ASSERT_NE instead of reading foreign fields.
  AudioPopup::AudioPopup* sound(MainApp::ActiveApp* a) {
    return kit_as<AudioPopup::AudioPopup>(a->quickPopup, AudioPopup::AudioPopupClass);
  }
  VolumeMute::VolumeMute* bar(MainApp::ActiveApp* a) {
    return kit_as<VolumeMute::VolumeMute>(a->volumeBar, VolumeMute::VolumeMuteClass);
  }
  // Puts window 0 on 10.2 and replaces the whole service list. This changes the middleware's side
  // alone: a pop-up that is already open keeps its rows until a channel event arrives. An empty
  // list stands for a digital channel without audio services.
  void digital(const std::vector<dialogstest::AudioService>& services) {
    g_mw.current[0][1] = 2;
    g_pas.services = services;
  }
};

// The first AUDIO opens the pop-up and changes no mode; the following ones step and apply at once.
// From mode 2 the three steps give 0, 1 and 2. Up then moves the focus to row 1 without applying
// it, and OK writes that row and closes.
TEST_F(SoundTest, AnAnalogueChannelOffersTheThreeSoundModesAndAudioStepsThem) {
  // A start other than 0 shows that the focused row comes from the mode read and is not simply the
  // first one.
  g_pas.decodeMode = 2;
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyAudio);
  AudioPopup::AudioPopup* p = sound(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Kind, AudioPopup::kKindAnalogue);
  EXPECT_EQ(p->Window, 0);
  // Both sides are 140: a 120 wide row with 10 at the left and right, and three rows of 40 with 10
  // above and below.
  EXPECT_EQ(text_of(p->bounds), "(50, 90, 190, 230)");
  ASSERT_EQ(CyclingMenu::row_count(p), 3);
  EXPECT_EQ(kit_view_width(CyclingMenu::row_at(p, 0)), 120);
  EXPECT_EQ(p->focus, CyclingMenu::row_at(p, 2)) << "the mode in force";
  EXPECT_EQ(caption_of(CyclingMenu::row_at(p, 1)), "Stereo");
  std::vector<uint32_t> modes;
  for (int i = 0; i < 3; ++i) {
    key(kKeyAudio);
    modes.push_back(g_pas.decodeMode);
  }
  EXPECT_EQ(modes, (std::vector<uint32_t>{0, 1, 2})) << "wrapping to the first";
  key(kKeyUp);
  key(kKeyEnter);
  // The words are the window and then the mode: window 0, mode 1.
  EXPECT_EQ(last_words("TMW_SetAudioDecodeMode"), (std::vector<uint32_t>{0, 1})) << "OK on the focused row";
  EXPECT_EQ(a->quickPopup, nullptr);
}

// Covers the upper limit and the empty list of a digital channel. Ten services are cut to eight
// rows, with the focus on the service in force; no service gives one row that explains itself and
// does nothing on OK.
TEST_F(SoundTest, TenAudioProgrammesGiveEightRowsAndNoneGivesTheNoChoiceRow) {
  std::vector<dialogstest::AudioService> ten;
  // Without a service name the caption keeps both separating spaces, hence the two blanks after
  // the colon in the expected text.
  for (int i = 0; i < 10; ++i) ten.push_back({"", i % 2 ? "spa" : "eng"});
  digital(ten);
  g_pas.currentService = 1;
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyAudio);
  AudioPopup::AudioPopup* p = sound(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Kind, AudioPopup::kKindDigital);
  ASSERT_EQ(CyclingMenu::row_count(p), 8);
  // Eight rows of 40 and the 20 of the margins make 340.
  EXPECT_EQ(kit_view_height(p), 8 * 40 + 20);
  for (int32_t i = 0; i < 8; ++i) {
    const std::string c = caption_of(CyclingMenu::row_at(p, i));
    EXPECT_NE(c, "No Audio Choice") << i;
    EXPECT_EQ(c, "Audio " + std::to_string(i + 1) + ":  " + (i % 2 ? "Spanish" : "English")) << i;
  }
  EXPECT_EQ(p->focus, CyclingMenu::row_at(p, 1));
  // The focus was on service 1, so the step selects service 2 for window 0.
  key(kKeyAudio);
  EXPECT_EQ(last_words("TMW_SelectAudioService"), (std::vector<uint32_t>{0, 2}));
  // Left dismisses the pop-up, so the AUDIO below builds a new one from the emptied list instead
  // of stepping the old one. The pointer is fetched again for the same reason.
  key(kKeyLeft);
  digital({});
  key(kKeyAudio);
  p = sound(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Kind, AudioPopup::kKindNoServices);
  ASSERT_EQ(CyclingMenu::row_count(p), 1);
  EXPECT_EQ(caption_of(CyclingMenu::row_at(p, 0)), "No Audio Choice");
  EXPECT_EQ(kit_view_width(p), 190);
  EXPECT_EQ(kit_view_height(p), 60);
  // The step above already recorded a TMW_SelectAudioService; without clearing the journal the
  // count below could not be 0.
  steps::clear();
  key(kKeyEnter);
  EXPECT_EQ(steps::count("TMW_SelectAudioService") + steps::count("TMW_SetAudioDecodeMode"), 0u);
}

// The longest caption sets the width for the whole list: the rows of 17 and 16 characters become
// 230 wide as well, because the first one has 20.
TEST_F(SoundTest, ALongestCaptionOfTwentyCharactersWidensTheRowsTo230InA250WidePopUp) {
  // "Audio 1: " (9) + "Commentary" (10) + " " (1) with no language name: 20.
  digital({{"Commentary", "zzz"}, {"", "eng"}, {"Unknown", "fre"}});  // 20, 17 and 16 characters
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyAudio);
  AudioPopup::AudioPopup* p = sound(a);
  ASSERT_NE(p, nullptr);
  // "zzz" has no language name, so the caption ends in the separating space, which counts towards
  // the 20.
  EXPECT_EQ(caption_of(CyclingMenu::row_at(p, 0)), "Audio 1: Commentary ");
  EXPECT_EQ(caption_of(CyclingMenu::row_at(p, 1)), "Audio 2:  English");
  EXPECT_EQ(caption_of(CyclingMenu::row_at(p, 2)), "Audio 3:  French") << "the fixed text left out";
  // The 230 of the rows and 10 on either side.
  EXPECT_EQ(kit_view_width(p), 250);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(kit_view_width(CyclingMenu::row_at(p, i)), 230) << i;
}

// AUDIO serves the window that is heard, and opens only if that window shows the tuner. The audio
// swap moves the sound to the second window, which makes the same key work for window 1.
TEST_F(SoundTest, AudioOpensNothingWhenTheHeardWindowIsNotTheTunersOne) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  // The tuner in the second window, audio swap off: the main window is heard.
  g_mw.source[0] = 1;
  // Source 0 is the tuner, so now window 1 has it and window 0 shows input 1.
  g_mw.source[1] = 0;
  g_mw.dual = 1;
  key(kKeyAudio);
  EXPECT_EQ(a->quickPopup, nullptr);
  // The refusal comes before the middleware is asked for a mode.
  EXPECT_EQ(steps::count("TMW_GetAudioDecodeMode"), 0u);
  // Swapped, the second window is heard: its pop-up opens for window 1.
  screentest::g_answers.audio_swap = 1;
  // Window 1 needs a channel of its own. The analogue 10.1 leads to the decode mode being read,
  // and the word of that call shows for which window.
  g_mw.current[1][0] = 10;
  g_mw.current[1][1] = 1;
  key(kKeyAudio);
  AudioPopup::AudioPopup* p = sound(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Window, 1);
  EXPECT_EQ(last_words("TMW_GetAudioDecodeMode"), std::vector<uint32_t>{1});
}

// The event carries the channel and a status. Status 129 leaves the rows as they are even though
// the middleware already has new services; status 0 makes the open pop-up read them.
TEST_F(SoundTest, AnAcquisitionThatIsNoFailureRebuildsTheRows) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyAudio);
  AudioPopup::AudioPopup* p = sound(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Kind, AudioPopup::kKindAnalogue);
  digital({{"", "eng"}, {"", "fra"}});
  channel_event(10, 2, 129);  // no channel: nothing changes
  EXPECT_EQ(p->Kind, AudioPopup::kKindAnalogue);
  channel_event(10, 2, 0);
  // The same object: the rows are replaced inside the open pop-up, which is not closed and opened
  // again.
  EXPECT_EQ(sound(a), p);
  EXPECT_EQ(p->Kind, AudioPopup::kKindDigital);
  EXPECT_EQ(CyclingMenu::row_count(p), 2);
  // "fra" here and "fre" in the caption test above are both codes for French and give the same
  // name.
  EXPECT_EQ(caption_of(CyclingMenu::row_at(p, 1)), "Audio 2:  French");
}

// Follows one volume through the keys: 30, muted, lowered to 29 while still muted, unmuted at 29
// by the first Volume Up, and raised to 30 by the second.
TEST_F(SoundTest, VolumeDownWhileMutedLowersAndStaysMutedThenVolumeUpUnmutesWithoutRaising) {
  g_pas.volume = 30;
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyMute);
  VolumeMute::VolumeMute* v = bar(a);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(text_of(v->bounds), "(50, 460, 910, 525)");
  EXPECT_EQ(g_pas.mute, 1u);
  EXPECT_TRUE(kit_view_shown(v->MuteBox) && kit_view_shown(v->MuteIcon));
  EXPECT_FALSE(kit_view_shown(v->Slider));
  EXPECT_NE(kit_focused(app_), v) << "the bar never takes the focus";
  key(kKeyVolumeDown);
  EXPECT_EQ(g_pas.volume, 29);
  EXPECT_EQ(g_pas.mute, 1u) << "still muted";
  // A state apart from plain muted: the slider is visible although the sound is still off.
  EXPECT_EQ(v->MuteState, VolumeMute::kMutedLowering);
  EXPECT_TRUE(kit_view_shown(v->Slider)) << "the slider shows the lowered volume";
  EXPECT_EQ(v->Slider->Value, 29);
  key(kKeyVolumeUp);
  EXPECT_EQ(g_pas.mute, 0u);
  EXPECT_EQ(g_pas.volume, 29) << "unmuted, not raised";
  key(kKeyVolumeUp);
  EXPECT_EQ(g_pas.volume, 30);
  // MUTE twice: the mute box, then the strip at the old volume.
  key(kKeyMute);
  EXPECT_TRUE(kit_view_shown(v->MuteBox));
  key(kKeyMute);
  EXPECT_FALSE(kit_view_shown(v->MuteBox));
  EXPECT_TRUE(kit_view_shown(v->VolumeBox) && kit_view_shown(v->Slider));
  EXPECT_EQ(v->Slider->Value, 30);
  EXPECT_EQ(g_pas.volume, 30);
}

// The mute view follows the middleware's mute, whatever the bar shows.
TEST_F(SoundTest, TheMuteViewShowsTheMiddlewaresMute) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  // The key is needed just to create the bar; UpdateMuteView is then called directly.
  key(kKeyVolumeUp);
  VolumeMute::VolumeMute* v = bar(a);
  ASSERT_NE(v, nullptr);
  // The order 1, 0, 1 covers the change in both directions.
  for (const uint32_t mute : {1u, 0u, 1u}) {
    SCOPED_TRACE(testing::Message() << "mute " << mute);
    // Set behind the bar's back, without the MUTE key, so the view can learn it only by asking the
    // middleware.
    g_pas.mute = mute;
    EXPECT_EQ(v->UpdateMuteView(), static_cast<int32_t>(mute));
    EXPECT_EQ(kit_view_shown(v->MuteBox), mute == 1);
    EXPECT_EQ(kit_view_shown(v->MuteIcon), mute == 1);
    EXPECT_EQ(kit_view_shown(v->VolumeBox), mute == 0);
    EXPECT_EQ(kit_view_shown(v->Slider), mute == 0);
  }
}

// At each end a further key leaves the volume unchanged but still shows the bar and restarts its
// hide timer.
TEST_F(SoundTest, TheVolumeHoldsAtItsEndsAndTheBarHidesFiveSecondsAfterTheLastKey) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  for (int32_t end : {100, 0}) {
    SCOPED_TRACE(end);
    g_pas.volume = end;
    key(end == 100 ? 46 : 47);
    VolumeMute::VolumeMute* v = bar(a);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(g_pas.volume, end);
    EXPECT_EQ(v->Volume, end);
    EXPECT_TRUE(kit_view_shown(v->Slider));
    // The second key comes 3,000 ms after the first. At 4,900 ms after it, 7,900 ms have passed
    // since the first, so a bar that is still there proves the restart; 100 ms more complete the
    // 5,000.
    run_ms(3000);
    key(end == 100 ? 46 : 47);
    run_ms(4900);
    EXPECT_EQ(bar(a), v) << "5,000 ms after the last key";
    run_ms(100);
    EXPECT_EQ(a->volumeBar, nullptr);
    // The pointer is merely looked up among the screen's views, to show that the bar was removed
    // and not just hidden.
    EXPECT_FALSE(holds(a, v));
  }
  key(kKeyVolumeUp);
  ASSERT_NE(bar(a), nullptr);
  key(kKeyClear);  // CLEAR closes it at once
  EXPECT_EQ(a->volumeBar, nullptr);
}

TEST_F(SoundTest, SpeakersOffShowTheMuteBoxAndChangeNothing) {
  g_pas.speakers = 0;
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  for (uint16_t k : {kKeyVolumeUp, kKeyVolumeDown, kKeyMute}) {
    key(k);
    VolumeMute::VolumeMute* v = bar(a);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(kit_view_shown(v->MuteBox)) << k;
    EXPECT_TRUE(kit_string_equal(v->LabelText, kit_string_c("Speakers Off"))) << k;
  }
  // Both counts are unsigned, so a sum of 0 means that neither call was made.
  EXPECT_EQ(steps::count("TMW_SetVolume") + steps::count("TMW_SetMute"), 0u);
}

// With the middleware refusing, the volume cannot be read and counts as 0. Volume Up makes it 1
// and the slider shows that, while the middleware keeps its 30.
TEST_F(SoundTest, ARefusingMiddlewareLeavesTheBarAtItsFallbackAndPrintsTheFailure) {
  g_pas.soundAnswer = 4;  // in standby
  g_pas.volume = 30;
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  // The key is sent inside the capture because the failure is printed while the key is handled.
  const std::string out = guitest::printed([&] { key(kKeyVolumeUp); });
  VolumeMute::VolumeMute* v = bar(a);
  ASSERT_NE(v, nullptr);
  EXPECT_NE(out.find("\n******** TMW_SetVolume failed with result code 4\n"), std::string::npos) << out;
  EXPECT_EQ(v->Slider->Value, 1) << "the fallback 0 and its step, shown anyway";
  EXPECT_EQ(g_pas.volume, 30) << "nothing written";
  EXPECT_EQ(g_pas.mute, 0u);
}

}  // namespace
