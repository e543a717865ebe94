// The aspect pop-up and a centred question on the composition manager's
// screen (the widgets' screen board, widgets_testing.h): the panel's
// screenshot, the GUI surface scaled to 1920 x 1080, read back. The pop-up's
// pixels are its panel's and rows' colours blended at 240/255 over the
// opaque picture beneath; the question's buttons lie where its relayout put
// them, its help line under them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tvapp/gui/popups/aspect_popup.h"
#include "tvapp/gui/dialogs/source_keypad.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

#include "gui_dialog_skin.h"

namespace {

using widgettest::near;

constexpr uint32_t kRgb = 0xFFFFFF;
// What lies beneath; the panel's, the buttons' and the focused row's frames are found by what the skin's own
// pixels show where the looks lay them.
constexpr uint32_t kBeneath = 0x204060;

// `over` composed at the pop-up's opacity 240 over `under`.
uint32_t blended(uint32_t over, uint32_t under) { return widgettest::blended(over, under, 240); }

class DialogsOnScreen : public widgettest::WidgetScreen {
 protected:
};

TEST_F(DialogsOnScreen, TheAspectPopUpIsItsRowsColoursBlendedAt240OverThePicture) {
  kit_rectangle(root_, {0, 0, 960, 540}, 0xFF000000 | kBeneath);
  auto* p = make<AspectPopUp::AspectPopUp>(AspectPopUp::AspectPopUpClass, root_);
  kit_view_move_to(p, 50, 90);
  p->Refresh();
  kit_focus(p);
  ASSERT_EQ(p->focus, p->Rows[0]);
  const std::vector<uint32_t> shot = shoot("aspect.png");
  ASSERT_FALSE(shot.empty());
  struct Spot {
    const char* what;
    int32_t x, y;  // in the pop-up
    uint32_t colour;
  };
  const uint32_t focused = MenuItem::kRowFocusedColor & kRgb;
  // The panel's frame: the skin's pixels where the look lays it.
  ASSERT_EQ(p->look->PanelFrame->Bitmap, &kDialogPopupPanel);
  const uint32_t top_left = widgettest::frame_at(p->look->PanelFrame, 50 + 2, 90 + 2);
  const uint32_t bottom_right = widgettest::frame_at(p->look->PanelFrame, 50 + 177, 90 + 297);
  EXPECT_NE(top_left, 0u);
  EXPECT_NE(bottom_right, 0u);
  // The focused row's frame, probed two pixels in from its corners (their
  // rounding is not opaque): what its bitmap draws there, blended likewise.
  const Views::Frame* row_frame = p->Rows[0]->look->Frame;
  const KitRect rf = kit_view_screen(row_frame);
  const uint32_t near_corner = widgettest::frame_at(row_frame, rf.x1 + 2, rf.y1 + 2);
  const uint32_t far_corner = widgettest::frame_at(row_frame, rf.x2 - 3, rf.y2 - 3);
  ASSERT_NE(near_corner, 0u) << "an opaque pixel of the row's frame";
  ASSERT_NE(far_corner, 0u);
  EXPECT_EQ(row_frame->Bitmap, &kSkinRowFocusFrame) << "the focused row's frame";
  const Spot spots[] = {
      {"panel, top left", 2, 2, blended(top_left, kBeneath)},
      {"panel, bottom right", 177, 297, blended(bottom_right, kBeneath)},
      {"focused row's frame", rf.x1 + 2 - 50, rf.y1 + 2 - 90, blended(near_corner, kBeneath)},
      {"focused row's frame, far corner", rf.x2 - 3 - 50, rf.y2 - 3 - 90, blended(far_corner, kBeneath)},
      {"focused row's fill", 24, 24, blended(focused, kBeneath)},
  };
  for (const Spot& s : spots) {
    const uint32_t got = at(shot, 50 + s.x, 90 + s.y);
    EXPECT_TRUE(near(got, s.colour)) << s.what << ": " << std::hex << got << " for " << s.colour;
  }
  EXPECT_FALSE(near(at(shot, 50 + 24, 90 + 24), focused)) << "not drawn opaque";
  EXPECT_EQ(at(shot, 49, 89), kBeneath) << "outside the pop-up";
  EXPECT_EQ(at(shot, 50 + 180, 90 + 150), kBeneath) << "right of its 180 pixels";
}

TEST_F(DialogsOnScreen, ACentredQuestionShowsItsButtonsWhereItsRelayoutPutThem) {
  auto* d = make<VerifyPopup::VerifyDialog>(VerifyPopup::VerifyDialogClass, root_);
  d->SetTitle(kit_string_c("Reset"));
  d->SetLeftButtonText(kit_string_c("Keep the settings."));
  d->SetRightButtonText(kit_string_c("Reset the settings."));
  d->SetMessage(kit_string_c(
      "Every picture setting of every input goes back to its factory value: brightness, contrast, colour, tint, "
      "sharpness, noise reduction and colour temperature. Reset them all now?"));
  VerifyPopup::centre_on_canvas(d);
  kit_modal_begin(d);
  const int32_t grown = kit_view_height(d->QuestionView) - 63;
  ASSERT_GT(grown, 0) << "four lines are taller than the question view's 63";
  const KitRect l = d->LeftButton->bounds, r = d->RightButton->bounds;
  EXPECT_EQ(l.y1, VerifyPopup::kVerifyLeftButton.y1 + grown);
  EXPECT_EQ(d->bounds.x1, (960 - 380) / 2);
  EXPECT_EQ(d->bounds.y1, (540 - kit_view_height(d)) / 2) << "centred at its grown size";
  const std::vector<uint32_t> shot = shoot("question.png");
  ASSERT_FALSE(shot.empty());
  const int32_t x = d->bounds.x1, y = d->bounds.y1;
  // Each button's frame as the skin draws it where the look lays it: the focused one's and the other's, which differ.
  const SkinBin::Button* buttons[] = {d->LeftButton, d->RightButton};
  const GenBitmapResource* frames[] = {&kDialogButtonFrameFocused, &kDialogButtonFrame};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "the focused left button" : "the right button");
    ASSERT_EQ(buttons[i]->look->Frame->Bitmap, frames[i]);
    const KitRect f = kit_view_screen(buttons[i]->look->Frame);
    const KitRect b = buttons[i]->bounds;
    for (const auto& [px, py] : {std::pair{x + b.x1 + 1, y + b.y1 + 1}, std::pair{x + b.x2 - 2, y + b.y2 - 2}}) {
      const uint32_t skin = widgettest::frame_at(*frames[i], f, px, py);
      const uint32_t other = widgettest::frame_at(*frames[1 - i], f, px, py);
      EXPECT_NE(skin, 0u) << px << ", " << py;
      EXPECT_NE(skin, other) << "the focused and the plain frame differ at " << px << ", " << py;
      EXPECT_EQ(at(shot, px, py), skin) << px << ", " << py;
    }
  }
  // Behind each caption's line the button's colour: the focused one's and the other's, at the bar's left end (the
  // captions are centred).
  const std::pair<const SkinBin::Button*, uint32_t> bars[] = {{d->LeftButton, 0xFF00C2FF},
                                                              {d->RightButton, 0xFF6D6D6D}};
  for (const auto& [button, colour] : bars) {
    const KitRect bar = kit_view_screen(button->look->Background);
    ASSERT_GT(bar.x2 - bar.x1, 4);
    const uint32_t got = at(shot, bar.x1 + 2, (bar.y1 + bar.y2) / 2);
    EXPECT_TRUE(near(got, colour & kRgb)) << std::hex << got << " for " << colour;
  }
  // The right frame's corner pixel, where the button was before the question grew, and the left one's, below it.
  const uint32_t corner = widgettest::frame_at(kDialogButtonFrame, kit_view_screen(d->RightButton->look->Frame),
                                               x + r.x1 + 1, y + r.y1 + 1);
  EXPECT_NE(at(shot, x + r.x1 + 1, y + VerifyPopup::kVerifyRightButton.y1 + 1), corner)
      << "nothing left where the buttons were";
  EXPECT_NE(at(shot, x + l.x1 + 1, y + l.y2 + 2),
            widgettest::frame_at(kDialogButtonFrameFocused, kit_view_screen(d->LeftButton->look->Frame), x + l.x1 + 1,
                                 y + l.y2 - 2))
      << "below the buttons";
}

TEST_F(DialogsOnScreen, TheSourceAlertShowsItsTitleMessageAndText) {
  auto* d = make<SourceLabeling::AlertDialog>(SourceLabeling::AlertDialogClass, root_);
  ASSERT_NE(d, nullptr);
  kit_view_move_to(d, 300, 150);
  kit_modal_begin(d);
  ASSERT_FALSE(shoot("alert.png").empty());
  ASSERT_NE(d->look, nullptr);
  EXPECT_EQ(read_lines("alert.png", kit_view_screen(d->look->TitleText)), "Alert");
  EXPECT_EQ(read_lines("alert.png", kit_view_screen(d->look->MessageText)), "Press Select to continue");
  EXPECT_EQ(read_lines("alert.png", kit_view_screen(d->Text)),
            "There must be at least one active input source for each presentation window.");
}

TEST_F(DialogsOnScreen, TheSourceKeyPadIsTitledSetCustomLabel) {
  auto* k = make<SourceLabeling::SourceKeyPad>(SourceLabeling::SourceKeyPadClass, root_);
  ASSERT_NE(k, nullptr);
  kit_view_move_to(k, 325, 50);
  kit_modal_begin(k);
  ASSERT_FALSE(shoot("keypad.png").empty());
  ASSERT_NE(k->look, nullptr);
  EXPECT_EQ(read_lines("keypad.png", kit_view_screen(k->look->TitleText)), "Set Custom Label");
  EXPECT_EQ(read_lines("keypad.png", kit_view_screen(k->Label)), "Label");
}

}  // namespace
