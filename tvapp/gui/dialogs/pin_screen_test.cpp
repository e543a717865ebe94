// The enter-PIN dialog as the programme manager shows it for a blocked
// programme (centred on the GUI surface, 260 x 322), redrawn into the root
// canvas and shown by the composition manager, read back from the set's
// screenshot (the panel shows the surface doubled): its bounds on the
// panel, the dialog's background colour, and the first cell after typing 1
// equal, pixel for pixel, to the cell after typing 7 (the mark, never the
// digit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tvapp/gui/dialogs/change_pin.h"
#include "tvapp/graphics/graphics_testing.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"
#include "widget_skin.h"

namespace {

constexpr uint32_t kRgb = 0xFFFFFF;
constexpr int32_t kRail = 3;  // the cell frame's rim, in canvas pixels

class PinOnScreen : public widgettest::WidgetScreen {
 protected:
  // The screenshot's pixels (1920 x 1080) after two frames.
  std::vector<uint32_t> shot(const std::string& name) {
    flush();
    kit_view_invalidate(root_);  // the first frames clear the ticker's band after the surfaces
    flush();
    uint32_t w = 0, h = 0;
    EXPECT_EQ(graphicstest::screenshot(file(name)), 0);
    std::vector<uint32_t> pixels = graphicstest::read_picture(file(name), &w, &h);
    EXPECT_EQ(w, 1920u);
    EXPECT_EQ(h, 1080u);
    return pixels;
  }
  // The panel's pixels of a surface rectangle, row by row.
  static std::vector<uint32_t> cut(const std::vector<uint32_t>& shot, const KitRect& r) {
    std::vector<uint32_t> out;
    for (int32_t y = 2 * r.y1; y < 2 * r.y2; ++y) {
      for (int32_t x = 2 * r.x1; x < 2 * r.x2; ++x) out.push_back(shot[static_cast<size_t>(y) * 1920 + x] & kRgb);
    }
    return out;
  }
};

TEST_F(PinOnScreen, TheBlockedProgrammesDialogCentredAndACellAfterOneEqualsTheCellAfterSeven) {
  auto* d = make<ChangePIN::EnterPIN>(ChangePIN::EnterPINClass, root_);
  ASSERT_NE(d, nullptr);
  kit_view_move_to(d, (960 - kit_view_width(d)) / 2, (540 - kit_view_height(d)) / 2);  // as the manager centres it
  kit_timer_enable(d->InactivityTimer, 0);
  ASSERT_EQ(kit_modal_begin(d), 0);
  EXPECT_EQ(widgettest::rect_text(kit_view_screen(d)), "(350, 109, 610, 431)");

  ASSERT_EQ(dispatch(11), 1);  // 1
  SkinBin::PINButton* first = d->Entry->Cells[0];
  ASSERT_EQ(d->focus, d->Entry);
  const KitRect cell = kit_view_screen(first);
  const std::vector<uint32_t> after_one = shot("pin_one.png");

  // The dialog's background where no other part of it draws: beside the prompt, below the title bar.
  const KitRect bg = kit_view_screen(d->look->Background);
  ASSERT_FALSE(kit_rect_empty(bg));
  const int32_t bx = bg.x1 + 4, by = (cell.y2 + bg.y2) / 2;
  EXPECT_EQ(after_one[static_cast<size_t>(2 * by) * 1920 + 2 * bx] & kRgb, ChangePIN::kPinDialogBackground & kRgb)
      << "at " << bx << ", " << by;

  d->Entry->Clear();
  ASSERT_EQ(dispatch(17), 1);  // 7
  const std::vector<uint32_t> after_seven = shot("pin_seven.png");
  const std::vector<uint32_t> one = cut(after_one, cell), seven = cut(after_seven, cell);
  ASSERT_EQ(one.size(), static_cast<size_t>(4 * 30 * 30));
  EXPECT_EQ(one, seven) << "the masking mark, whatever the digit";
  // The mark is drawn: the filled cell differs from an empty one.
  d->Entry->Clear();
  const std::vector<uint32_t> empty = cut(shot("pin_empty.png"), cell);
  EXPECT_NE(one, empty);
}

// A typed digit's mark: the points inside the cell's rail where the filled cell differs from the empty one
// (which had the focus frame and the navigator's arrow round it), light against the cell's ground (3:1 at least),
// in the middle of the cell on both axes (its box's centre within 2 canvas pixels of the cell's), a dot of some
// size; and the next cell's arrow, now lit, lies off the cell.
TEST_F(PinOnScreen, ATypedDigitsMarkIsLightAndCentredInItsCell) {
  auto* d = make<ChangePIN::EnterPIN>(ChangePIN::EnterPINClass, root_);
  ASSERT_NE(d, nullptr);
  kit_view_move_to(d, (960 - kit_view_width(d)) / 2, (540 - kit_view_height(d)) / 2);
  kit_timer_enable(d->InactivityTimer, 0);
  ASSERT_EQ(kit_modal_begin(d), 0);
  const KitRect cell = kit_view_screen(d->Entry->Cells[0]);
  const std::vector<uint32_t> empty = shot("pin_mark_empty.png");
  ASSERT_EQ(dispatch(15), 1);  // 5
  const std::vector<uint32_t> typed = shot("pin_mark.png");
  const uint32_t ground = empty[static_cast<size_t>(cell.y1 + cell.y2) * 1920 + (cell.x1 + cell.x2)] & kRgb;
  const KitRect inside{cell.x1 + kRail, cell.y1 + kRail, cell.x2 - kRail, cell.y2 - kRail};
  int32_t x1 = 1920, y1 = 1080, x2 = -1, y2 = -1;
  double most = 1;
  for (int32_t y = 2 * inside.y1; y < 2 * inside.y2; ++y)
    for (int32_t x = 2 * inside.x1; x < 2 * inside.x2; ++x) {
      const uint32_t was = empty[static_cast<size_t>(y) * 1920 + x] & kRgb;
      const uint32_t now = typed[static_cast<size_t>(y) * 1920 + x] & kRgb;
      if (was == now) continue;
      x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x + 1), y2 = std::max(y2, y + 1);
      most = std::max(most, widgettest::contrast(now, ground));
      EXPECT_GT(widgettest::luminance(now), widgettest::luminance(ground)) << "a light mark, at " << x << ", " << y;
    }
  ASSERT_GT(x2, x1) << "no mark in the cell";
  EXPECT_GE(most, 3.0) << "the mark against the cell's ground " << std::hex << ground;
  EXPECT_LE(std::abs((x1 + x2) - 2 * (cell.x1 + cell.x2)), 8) << "centred across: " << x1 << "-" << x2;
  EXPECT_LE(std::abs((y1 + y2) - 2 * (cell.y1 + cell.y2)), 8) << "centred down: " << y1 << "-" << y2;
  EXPECT_GE(x2 - x1, 10) << "a dot 5 canvas pixels across at least, a sixth of the cell";
  EXPECT_GE(y2 - y1, 10);
  // The cell's whole rail as it was: the arrow of the focused second cell stops short of it.
  const std::vector<uint32_t> rail_empty = cut(empty, {cell.x2 - kRail, cell.y1, cell.x2, cell.y2});
  const std::vector<uint32_t> rail_typed = cut(typed, {cell.x2 - kRail, cell.y1, cell.x2, cell.y2});
  EXPECT_EQ(rail_typed, rail_empty) << "the arrow over the first cell's right rail";
  if (std::getenv("VYR_KEEP_SHOTS"))
    graphicstest::run("cp " + file("pin_mark.png") + " " + std::getenv("VYR_KEEP_SHOTS"));
  kit_modal_end(d);
  flush();
}

// The blocked programme's dialog reads whole: its prompt wrapped inside its box and read by tesseract to its last
// word, its title and every text at least 3:1 against the dialog's ground.
TEST_F(PinOnScreen, TheBlockedProgrammesDialogShowsItsWholePromptAndALegibleTitle) {
  auto* d = make<ChangePIN::EnterPIN>(ChangePIN::EnterPINClass, root_);
  ASSERT_NE(d, nullptr);
  kit_view_move_to(d, (960 - kit_view_width(d)) / 2, (540 - kit_view_height(d)) / 2);
  kit_timer_enable(d->InactivityTimer, 0);
  ASSERT_EQ(kit_modal_begin(d), 0);
  const std::vector<uint32_t> pixels = shot("pin_texts.png");
  const KitRect prompt = kit_view_screen(d->Prompt);
  const std::string read = read_lines("pin_texts.png", prompt, 200);
  EXPECT_NE(read.find("Enter your 4-digit parental PIN."), std::string::npos) << read;
  const KitRect band = kit_text_band(d->Prompt);
  EXPECT_LE(band.y2 - band.y1, prompt.y2 - prompt.y1) << "the wrapped lines inside the prompt's box";
  uint32_t ground = 0, ink = 0;
  EXPECT_GE(widgettest::text_contrast(pixels, prompt, &ground, &ink), 3.0) << std::hex << ink << " on " << ground;
  const KitRect title = kit_view_screen(d->look->TitleText);
  EXPECT_GE(widgettest::text_contrast(pixels, title, &ground, &ink), 3.0) << std::hex << ink << " on " << ground;
  const std::string title_read = read_line("pin_texts.png", title);
  EXPECT_NE(title_read.find("Enter PIN"), std::string::npos) << title_read;
  const KitRect message = kit_view_screen(d->look->MessageText);
  EXPECT_GE(widgettest::text_contrast(pixels, message, &ground, &ink), 3.0) << std::hex << ink << " on " << ground;
}

// The cell that takes the next digit stands in the skin's amber focus frame, 6 pixels round it, drawn over the
// cells (never under them): on the blocked programme's dialog and on the new-PIN dialog's first form, as each opens
// and after a digit moved the focus to the second cell, whose frame leaves the first one.
TEST_F(PinOnScreen, TheFocusedCellStandsInTheFocusFrameOnBothPinDialogs) {
  auto amber = [](uint32_t c) {
    const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    return r > 200 && g > 150 && g < 215 && b < 60;
  };
  // The amber pixels over the middle half of one side of `r` (0 left, 1 top, 2 right, 3 bottom), from 8 pixels
  // outside it to 2 inside.
  auto side = [&](const std::vector<uint32_t>& shot, const KitRect& r, int which) {
    const int32_t w4 = (r.x2 - r.x1) / 4, h4 = (r.y2 - r.y1) / 4;
    const KitRect bands[4] = {{r.x1 - 8, r.y1 + h4, r.x1 + 2, r.y2 - h4},
                              {r.x1 + w4, r.y1 - 8, r.x2 - w4, r.y1 + 2},
                              {r.x2 - 2, r.y1 + h4, r.x2 + 8, r.y2 - h4},
                              {r.x1 + w4, r.y2 - 2, r.x2 - w4, r.y2 + 8}};
    const KitRect& band = bands[which];
    int n = 0;
    for (int32_t y = band.y1; y < band.y2; ++y)
      for (int32_t x = band.x1; x < band.x2; ++x)
        n += amber(shot[static_cast<size_t>(2 * y) * 1920 + 2 * x] & kRgb) ? 1 : 0;
    return n;
  };
  auto framed = [&](const std::vector<uint32_t>& shot, const KitRect& r) {
    for (int s = 0; s < 4; ++s) {
      if (side(shot, r, s) < 4) return false;
    }
    return true;
  };
  for (bool blocked : {true, false}) {
    SCOPED_TRACE(blocked ? "enter PIN" : "new PIN");
    auto* d = make<ChangePIN::PinDialog>(blocked ? ChangePIN::EnterPINClass : ChangePIN::NewPINClass, root_);
    ASSERT_NE(d, nullptr);
    kit_view_move_to(d, (960 - kit_view_width(d)) / 2, (540 - kit_view_height(d)) / 2);
    kit_timer_enable(d->InactivityTimer, 0);
    ASSERT_EQ(kit_modal_begin(d), 0);
    PINEntry::PINEntry* entry =
        blocked ? static_cast<ChangePIN::EnterPIN*>(d)->Entry : static_cast<ChangePIN::NewPIN*>(d)->First;
    const KitRect first = kit_view_screen(entry->Cells[0]), second = kit_view_screen(entry->Cells[1]);
    const std::vector<uint32_t> opened = shot(blocked ? "enter_opened.png" : "new_opened.png");
    EXPECT_TRUE(framed(opened, first)) << "cell 1 framed as the dialog opens";
    EXPECT_EQ(side(opened, second, 1), 0) << "and cell 2 not";
    // The confirming form has not the focus: no frame, no lit arrow round its cells.
    auto lit_round = [&](const std::vector<uint32_t>& pixels, const PINEntry::PINEntry* form) {
      const KitRect r = kit_view_screen(form);
      int n = 0;
      for (int32_t y = r.y1 - 12; y < r.y2 + 12; ++y)
        for (int32_t x = r.x1 - 12; x < r.x2 + 12; ++x)
          n += amber(pixels[static_cast<size_t>(2 * y) * 1920 + 2 * x] & kRgb) ? 1 : 0;
      return n;
    };
    if (!blocked) {
      EXPECT_EQ(lit_round(opened, static_cast<ChangePIN::NewPIN*>(d)->Confirm), 0);
    }
    ASSERT_EQ(dispatch(14), 1);  // 4
    const std::vector<uint32_t> typed = shot(blocked ? "enter_typed.png" : "new_typed.png");
    EXPECT_TRUE(framed(typed, second)) << side(typed, second, 0) << " " << side(typed, second, 1) << " "
                                       << side(typed, second, 2) << " " << side(typed, second, 3);
    EXPECT_EQ(side(typed, first, 0) + side(typed, first, 1), 0) << "the frame left cell 1";
    if (!blocked) {
      EXPECT_EQ(lit_round(typed, static_cast<ChangePIN::NewPIN*>(d)->Confirm), 0);
    }
    kit_modal_end(d);
    flush();
  }
}

}  // namespace
