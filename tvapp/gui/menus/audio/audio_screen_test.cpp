// The audio pages on the composition manager's screen (the widgets' screen
// board, ../../widgets/base/widgets_testing.h): the panel's screenshot, the GUI
// surface scaled to 1920 x 1080, read back. The equalizer page's floater:
// each bar's level is the one frame of the level strip whose drawn column
// (its opaque pixels, the floater's panel through its clear ones) the
// screenshot shows where the bar lies. The Audio category's list with the surround effect on
// (the sound entries in memory, audio_testing.h): the equalizer row's caption
// and state drawn in grey, the rows around it in white.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tvapp/gui/dialogs/equalizer_floater.h"
#include "tvapp/gui/menus/categories/audio_menu.h"
#include "tvapp/gui/menus/audio/audio_testing.h"
#include "tvapp/gui/menus/audio/equalizer_menu.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

#include "gui_dialog_skin.h"

namespace {

constexpr uint32_t kBeneath = 0x204060;

bool near(uint32_t got, uint32_t want, int32_t tolerance = 6) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int32_t>((got >> shift) & 0xFF) - static_cast<int32_t>((want >> shift) & 0xFF)) >
        tolerance)
      return false;
  }
  return true;
}

class AudioOnScreen : public widgettest::WidgetScreen {
 protected:
  void SetUp() override {
    audiotest::g_audio = {};
    widgettest::WidgetScreen::SetUp();
  }
  // How many points of the canvas rectangle show `colour` (within 4 a channel).
  static int count(const std::vector<uint32_t>& shot, const KitRect& r, uint32_t colour) {
    int n = 0;
    for (int32_t y = r.y1; y < r.y2; ++y) {
      for (int32_t x = r.x1; x < r.x2; ++x) n += near(at(shot, x, y), colour, 4);
    }
    return n;
  }
};

TEST_F(AudioOnScreen, TheFloaterOfTheFirstPresetShowsBarsOfItsFiveLevels) {
  kit_rectangle(root_, {0, 0, 960, 540}, 0xFF000000 | kBeneath);
  auto* m = make<MenuSystem::MenuSystem>(MenuSystem::MenuSystemClass, nullptr);
  kit_group_add(root_, m);
  auto* p = make<MenuSystem::EqualizerMenu>(MenuSystem::EqualizerMenuClass, nullptr);
  p->SetName("EqualizerMenu");
  kit_view_move_to(p, MenuSystem::kRightPaneX, MenuSystem::kPaneY);
  kit_group_add(m, p);
  m->RightPage = p;
  kit_focus(p);
  if (p->GetFocusedItem() != p->Rows[1]) dispatch(5);  // DOWN from the first row
  ASSERT_EQ(p->GetFocusedItem(), p->Rows[1]);
  ASSERT_TRUE(p->Floater->visible);
  ASSERT_EQ(p->Floater->Bands, 0x54746u);
  const std::vector<uint32_t> shot = shoot("equalizer.png");
  ASSERT_FALSE(shot.empty());
  const KitRect floater = kit_view_screen(p->Floater);
  const KitRect row = kit_view_screen(p->Rows[1]);
  EXPECT_EQ(floater.x1, 560 + 170);
  EXPECT_EQ(floater.y1, row.y1 - 8);
  const Views::Frame* panel = p->Floater->look->Panel;
  ASSERT_EQ(panel->Bitmap, &kDialogEqFloaterPanel);
  const uint32_t skin = widgettest::frame_at(panel, floater.x1 + 5, floater.y1 + 40);
  EXPECT_NE(skin, 0u) << "an opaque pixel of the panel";
  EXPECT_TRUE(near(at(shot, floater.x1 + 5, floater.y1 + 40), skin))
      << std::hex << at(shot, floater.x1 + 5, floater.y1 + 40) << " for the skin's " << skin;
  // Whether the screenshot's column at `x` (from `top`) shows frame n of the strip's column 9: each of its opaque
  // pixels, and the panel where it is clear.
  auto shows_frame = [&](int32_t x, int32_t top, int32_t n) {
    for (int32_t y = 0; y < Equalizer::kBarHeight; ++y) {
      const uint32_t px = guitest::strip_pixel(kDialogEqLevels, n, 9, y);
      const uint32_t want = (px >> 24) == 0xFF ? px & 0xFFFFFF
                            : (px >> 24) == 0  ? widgettest::frame_at(panel, x, top + y)
                                               : 0;
      if (want != 0 && !near(at(shot, x, top + y), want)) return false;
    }
    return true;
  };
  // The frames tell every level apart: each differs from the next in the column read.
  for (int32_t n = 0; n + 1 < 16; ++n) {
    int32_t differ = 0;
    for (int32_t y = 0; y < Equalizer::kBarHeight; ++y)
      differ += guitest::strip_pixel(kDialogEqLevels, n, 9, y) != guitest::strip_pixel(kDialogEqLevels, n + 1, 9, y);
    EXPECT_GT(differ, 0) << "frames " << n << " and " << n + 1;
  }
  const int32_t expected[Equalizer::kBars] = {5, 4, 7, 4, 6};
  for (int32_t k = 0; k < Equalizer::kBars; ++k) {
    SCOPED_TRACE(k);
    const int32_t x = floater.x1 + 15 + 18 * k + 9;
    std::vector<int32_t> shown;
    for (int32_t n = 0; n < 16; ++n) {
      if (shows_frame(x, floater.y1 + 10, n)) shown.push_back(n);
    }
    EXPECT_EQ(shown, std::vector<int32_t>{expected[k]}) << "the level read from the pixels";
  }
}

}  // namespace

TEST_F(AudioOnScreen, WithTheSurroundOnTheAudioListDrawsTheEqualizerRowInGrey) {
  audiotest::g_audio.advancedMode = 1;
  kit_rectangle(root_, {0, 0, 960, 540}, 0xFF000000 | kBeneath);
  auto* m = make<MenuSystem::MenuSystem>(MenuSystem::MenuSystemClass, nullptr);
  kit_group_add(root_, m);
  auto* l = make<MenuSystem::AudioMenuSTB>(MenuSystem::AudioMenuSTBClass, nullptr);
  l->SetName("AudioMenuSTB");
  kit_view_move_to(l, MenuSystem::kLeftPaneX, MenuSystem::kPaneY);
  kit_group_add(m, l);
  m->LeftPage = l;
  l->UpdateFocusedItem();
  kit_focus(l);
  ASSERT_EQ(l->GetFocusedItem(), l->Rows[0]);
  const std::vector<uint32_t> shot = shoot("audio_list.png");
  ASSERT_FALSE(shot.empty());
  // The texts' colours composed at the page's opacity 250 (what lies beneath adds at most 1 a channel).
  const uint32_t grey = widgettest::blended(0x777777, 0, 250), white = widgettest::blended(0xFFFFFF, 0, 250);
  auto row = [&](int32_t i) { return static_cast<SkinBin::SubMenuStateItem*>(l->Rows[i]); };
  const KitRect eq = kit_view_screen(row(MenuSystem::kAudioListEqualizer));
  EXPECT_EQ(kittest::corners(eq), (kittest::Corners{265 + 12, 85 + 220, 265 + 287, 85 + 250}));
  for (Views::Text* t :
       {row(MenuSystem::kAudioListEqualizer)->look->Caption, row(MenuSystem::kAudioListEqualizer)->look->StateText}) {
    const KitRect r = kit_view_screen(t);
    EXPECT_GT(count(shot, r, grey), 20) << "grey text in " << widgettest::rect_text(r);
    EXPECT_EQ(count(shot, r, white), 0) << "no white text in " << widgettest::rect_text(r);
  }
  for (int32_t i : {MenuSystem::kAudioListSurround, MenuSystem::kAudioListTruVolume}) {
    SCOPED_TRACE(i);
    const KitRect r = kit_view_screen(row(i)->look->Caption);
    EXPECT_GT(count(shot, r, white), 20) << "white text in " << widgettest::rect_text(r);
  }
  // The caption where it draws its text (its box runs on to the value's column, whose first letter a margin would
  // take; the list's frame beside its start may read as a stroke of its own).
  Views::Text* truvolume = row(MenuSystem::kAudioListTruVolume)->look->Caption;
  const std::string read = read_line("audio_list.png", kit_text_extent(truvolume, kit_view_screen(truvolume)));
  EXPECT_EQ(words(read), "TruVolume");
}

TEST_F(AudioOnScreen, TheAudioListShowsAC3OnTheOpticalRowForModeOneAndPCMForZero) {
  for (uint32_t mode : {1u, 0u}) {
    SCOPED_TRACE(mode);
    audiotest::g_audio = {};
    audiotest::g_audio.spdifMode = mode;
    auto* m = make<MenuSystem::MenuSystem>(MenuSystem::MenuSystemClass, nullptr);
    kit_group_add(root_, m);
    auto* l = make<MenuSystem::AudioMenuSTB>(MenuSystem::AudioMenuSTBClass, nullptr);
    l->SetName("AudioMenuSTB");
    kit_view_move_to(l, MenuSystem::kLeftPaneX, MenuSystem::kPaneY);
    kit_group_add(m, l);
    m->LeftPage = l;
    l->UpdateFocusedItem();
    kit_focus(l);
    const std::string png = mode ? "optical_ac3.png" : "optical_pcm.png";
    ASSERT_FALSE(shoot(png).empty());
    auto* row = static_cast<SkinBin::SubMenuStateItem*>(l->Rows[MenuSystem::kAudioListOpticalOut]);
    // The state text's first word (the row's arrow follows it).
    const std::string state = read_line(png, kit_view_screen(row->look->StateText));
    EXPECT_EQ(state.substr(0, state.find_first_of(" \n")), mode ? "AC3" : "PCM") << state;
    kit_group_remove(m);
  }
}
