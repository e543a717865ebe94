// The setup's step dialogs on the screen (the kit's shown board: the root's
// canvas through the composition manager to the panel's screenshot): after
// DOWN the focused row stands in the skin's amber focus frame, read from the
// screenshot's pixels round the row, and the row it left has none; the
// frame is drawn over the opaque rows, never under them.
#include "tvapp/gui/screen/out_of_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tvapp/graphics/graphics_testing.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/kit/kit_testing.h"

namespace {

using Rows = std::pair<Core::View*, Core::View*>;  // the row focused first, the row DOWN focuses

struct Page {
  const char* name;
  KitClass* cls;
  Rows (*rows)(Core::View* dialog);
  bool scrolls;  // the zone list: DOWN moves the zones under its top row, which keeps the frame
};

Rows language_rows(Core::View* d) {
  auto* l = static_cast<OutOfBox::LanguageDialog*>(d);
  return {l->Languages[0], l->Languages[1]};
}
Rows zone_rows(Core::View* d) {
  OutOfBox::TimeZoneList* l = static_cast<OutOfBox::TimeZoneDialog*>(d)->List;
  return {l->Rows[0], l->Rows[1]};
}
Rows choice_rows(Core::View* d) {
  OutOfBox::ChoiceForm* f = static_cast<OutOfBox::ChoiceDialog*>(d)->Form;
  return {f->First, f->Second};
}
Rows result_rows(Core::View* d) {
  auto* r = static_cast<OutOfBox::ResultDialog*>(d);
  return {r->Buttons[0], r->Buttons[1]};
}

const Page kPages[] = {
    {"language", &OutOfBox::LanguageDialogClass, language_rows, false},
    {"zone", &OutOfBox::TimeZoneDialogClass, zone_rows, true},
    {"daylight", &OutOfBox::DaylightSavingDialogClass, choice_rows, false},
    {"input", &OutOfBox::RFInputSourceDialogClass, choice_rows, false},
    {"stopped", &OutOfBox::ScanStoppedDialogClass, result_rows, false},
    {"none", &OutOfBox::NoChannelsFoundDialogClass, result_rows, false},
};

bool amber(uint32_t c) {
  const int r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  return r > 200 && g > 150 && g < 215 && b < 60;
}

// The amber points inside `r` (the skin's focus frame and the navigator's arrows are amber).
int amber_in(const std::vector<uint32_t>& shot, const KitRect& r) {
  int n = 0;
  for (int32_t y = std::max(0, r.y1); y < std::min(540, r.y2); ++y)
    for (int32_t x = std::max(0, r.x1); x < std::min(960, r.x2); ++x)
      n += amber(shot[static_cast<size_t>(2 * y) * 1920 + 2 * x] & 0xFFFFFF) ? 1 : 0;
  return n;
}

class WizardOnScreen : public kittest::KitShown {
 protected:
  void TearDown() override {
    kit_set_language(0);
    kittest::KitShown::TearDown();
  }
  std::vector<uint32_t> shoot(const std::string& name) {
    flush();
    kit_view_invalidate(root_);
    flush();
    uint32_t w = 0, h = 0;
    EXPECT_EQ(graphicstest::screenshot(file(name)), 0);
    std::vector<uint32_t> shot = graphicstest::read_picture(file(name), &w, &h);
    EXPECT_EQ(w, 1920u);
    EXPECT_EQ(h, 1080u);
    return shot;
  }
  static uint32_t at(const std::vector<uint32_t>& shot, int32_t x, int32_t y) {
    return shot[static_cast<size_t>(2 * y) * 1920 + 2 * x] & 0xFFFFFF;
  }
  // The amber pixels in the band from 8 pixels outside to 2 inside one side of `r` (0 left, 1 top, 2 right,
  // 3 bottom), over the side's middle half.
  static int side(const std::vector<uint32_t>& shot, const KitRect& r, int which) {
    KitRect band{};
    const int32_t w4 = (r.x2 - r.x1) / 4, h4 = (r.y2 - r.y1) / 4;
    switch (which) {
      case 0: band = {r.x1 - 8, r.y1 + h4, r.x1 + 2, r.y2 - h4}; break;
      case 1: band = {r.x1 + w4, r.y1 - 8, r.x2 - w4, r.y1 + 2}; break;
      case 2: band = {r.x2 - 2, r.y1 + h4, r.x2 + 8, r.y2 - h4}; break;
      default: band = {r.x1 + w4, r.y2 - 2, r.x2 - w4, r.y2 + 8}; break;
    }
    int n = 0;
    for (int32_t y = band.y1; y < band.y2; ++y)
      for (int32_t x = band.x1; x < band.x2; ++x) n += amber(at(shot, x, y)) ? 1 : 0;
    return n;
  }
  static bool framed(const std::vector<uint32_t>& shot, const KitRect& r) {
    for (int s = 0; s < 4; ++s) {
      if (side(shot, r, s) < 4) return false;
    }
    return true;
  }
  int32_t key(uint16_t code) {
    auto* k = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
    k->Code = code;
    k->Down = 1;
    const int32_t r = kit_dispatch(k);
    flush();
    return r;
  }
};

TEST_F(WizardOnScreen, AfterDownTheFocusedRowStandsInTheFocusFrameOnEveryPage) {
  for (const Page& page : kPages) {
    SCOPED_TRACE(page.name);
    auto* d = static_cast<OutOfBox::OutOfBoxDialog*>(kit_new(page.cls, root_));
    ASSERT_NE(d, nullptr);
    kit_view_move_to(d, 220, 105);  // where the wizard places its steps
    kit_timer_enable(d->InactivityTimer, 0);
    ASSERT_EQ(kit_modal_begin(d), 0);
    flush();
    const Rows rows = page.rows(d);
    ASSERT_NE(rows.first, nullptr);
    ASSERT_NE(rows.second, nullptr);
    const KitRect first = kit_view_screen(rows.first), second = kit_view_screen(rows.second);
    const std::vector<uint32_t> before = shoot(std::string(page.name) + "-first.png");
    EXPECT_TRUE(framed(before, first)) << "the first row framed as the page opens";
    key(kKeyDown);
    const std::vector<uint32_t> after = shoot(std::string(page.name) + "-down.png");
    if (page.scrolls) {
      EXPECT_EQ(static_cast<OutOfBox::TimeZoneDialog*>(static_cast<Core::View*>(d))->List->Current, 1);
      EXPECT_TRUE(framed(after, first)) << "the top row, now the second zone, framed";
      EXPECT_EQ(side(after, second, 3), 0) << "no frame under the second row";
    } else {
      EXPECT_TRUE(framed(after, second)) << "the second row framed after DOWN: " << side(after, second, 0) << " "
                                         << side(after, second, 1) << " " << side(after, second, 2) << " "
                                         << side(after, second, 3);
      EXPECT_EQ(side(after, first, 1), 0) << "no frame over the first row's top";
      EXPECT_EQ(side(after, first, 0), 0) << "nor beside it";
    }
    if (page.rows == choice_rows) {
      // The form holds its navigator: the up arrow beside the second button's right end whole, not cut in half.
      OutOfBox::ChoiceForm* f = static_cast<OutOfBox::ChoiceDialog*>(static_cast<Core::View*>(d))->Form;
      ASSERT_NE(f->Navigator, nullptr);
      EXPECT_LE(f->Navigator->bounds.x2, kit_view_width(f)) << "the navigator beyond the form's edge";
      const KitRect arrow = kit_view_screen(f->Navigator->look->UpArrow);
      EXPECT_GT(amber_in(after, arrow), (arrow.x2 - arrow.x1) * (arrow.y2 - arrow.y1) / 4) << "the whole up arrow";
    }
    if (std::getenv("VYR_KEEP_SHOTS")) {
      graphicstest::run("cp " + file(std::string(page.name) + "-down.png") + " " + std::getenv("VYR_KEEP_SHOTS"));
    }
    kit_modal_end(d);
    flush();
  }
}

TEST_F(WizardOnScreen, TheTimeZonePageMarksOneFocusAndKeepsItsArrowsInsideTheDialog) {
  auto* d = static_cast<OutOfBox::TimeZoneDialog*>(kit_new(&OutOfBox::TimeZoneDialogClass, root_));
  ASSERT_NE(d, nullptr);
  kit_view_move_to(d, 220, 105);
  kit_timer_enable(d->InactivityTimer, 0);
  ASSERT_EQ(kit_modal_begin(d), 0);
  flush();
  const KitRect dialog = kit_view_screen(d), list = kit_view_screen(d->List);
  const KitRect first = kit_view_screen(d->List->Rows[0]), back = kit_view_screen(d->Back);
  ASSERT_TRUE(framed(shoot("zone-open.png"), first)) << "the first zone framed as the page opens";
  // LEFT to Back: the list keeps no mark of its own, neither frame nor arrows.
  key(kKeyLeft);
  ASSERT_TRUE(d->Back->focused);
  const std::vector<uint32_t> left = shoot("zone-left.png");
  EXPECT_FALSE(framed(left, first)) << "the first zone still framed after LEFT to Back";
  EXPECT_EQ(amber_in(left, {list.x1 - 20, list.y1, list.x2 + 20, list.y2}), 0)
      << "the list's frame or arrows after LEFT to Back";
  int cyan = 0;
  for (int32_t y = back.y1; y < back.y2; ++y)
    for (int32_t x = back.x1; x < back.x2; ++x)
      cyan += (left[static_cast<size_t>(2 * y) * 1920 + 2 * x] & 0xFFFFFF) == 0x00C2FF;
  EXPECT_GT(cyan, 200) << "the focused Back button's face";
  // RIGHT back to the list and DOWN to Eastern (the sixth zone): the arrows stay inside the dialog's body,
  // off its title bar and its help bar.
  key(kKeyRight);
  for (int i = 0; i < 5; ++i) key(kKeyDown);
  ASSERT_EQ(d->List->Current, 5);
  const std::vector<uint32_t> eastern = shoot("zone-eastern.png");
  EXPECT_TRUE(framed(eastern, first)) << "Eastern framed";
  EXPECT_EQ(amber_in(eastern, {dialog.x1, dialog.y1, dialog.x2, dialog.y1 + 40}), 0) << "amber on the title bar";
  EXPECT_EQ(amber_in(eastern, {dialog.x1, dialog.y2 - 40, dialog.x2, dialog.y2}), 0) << "amber on the help bar";
  if (std::getenv("VYR_KEEP_SHOTS")) {
    for (const char* n : {"zone-open.png", "zone-left.png", "zone-eastern.png"})
      graphicstest::run("cp " + file(n) + " " + std::getenv("VYR_KEEP_SHOTS"));
  }
  kit_modal_end(d);
  flush();
}

}  // namespace
