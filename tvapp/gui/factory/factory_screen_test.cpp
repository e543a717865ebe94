// The factory menu on the composition manager's screen (the widgets' screen
// board, ../widgets/base/widgets_testing.h): the panel's screenshot, the GUI
// surface scaled to 1920 x 1080, read back. Page 1 with the row's exit
// button focused at (355, 465) and the next button beside it; page 2 with
// its sliders' fills as long as their values and the three buttons from x 35
// of the row; the texts in the view dump. The middleware's version and
// property reads stand in here.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/testing/standin.h"
#include "tvapp/gui/factory/factory_menu.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

#include "gui_dialog_skin.h"

namespace {

std::map<uint32_t, int32_t> g_properties;

}  // namespace

VYR_STANDIN(int32_t, TMW_GetFirmwareVersion, (char* text)) {
  std::strcpy(text, "Version: 1.0.7.T02.05\nS/N: 3QR.61.22.04");
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetProperty, (uint32_t property, int32_t* value)) {
  *value = g_properties.count(property) ? g_properties[property] : 0;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetProperty, (uint32_t, int32_t)) { return 0; }
VYR_STANDIN(int32_t, TMW_GetChannelMapType, (uint32_t* type)) {
  *type = 0;
  return 0;
}

namespace {

constexpr uint32_t kRgb = 0xFFFFFF;
// The buttons' frames are found by what the skin's own pixels show where the looks lay them, the sliders' bars by
// their own pixels.
constexpr uint32_t kBeneath = 0x204060;

// What the frame of button `b`, drawn from `bitmap`, shows at canvas point (x, y): the skin's opaque pixel there.
uint32_t frame_of(const SkinBin::Button* b, const GenBitmapResource& bitmap, int32_t x, int32_t y) {
  return b && b->look ? widgettest::frame_at(bitmap, kit_view_screen(b->look->Frame), x, y) : 0;
}

class FactoryOnScreen : public widgettest::WidgetScreen {
 protected:
  void SetUp() override {
    widgettest::WidgetScreen::SetUp();
    g_properties.clear();
  }
  FactoryMenu::FactoryDialog* menu() {
    kit_rectangle(root_, {0, 0, 960, 540}, 0xFF000000 | kBeneath);
    auto* d = make<FactoryMenu::FactoryDialog>(FactoryMenu::FactoryDialogClass, root_);
    if (d) kit_modal_begin(d);
    return d;
  }
};

TEST_F(FactoryOnScreen, PageOneShowsTheVersionAndTheRowWhereTheLayoutPutsIt) {
  FactoryMenu::FactoryDialog* d = menu();
  ASSERT_NE(d, nullptr);
  const std::vector<uint32_t> shot = shoot("factory_page1.png");
  ASSERT_FALSE(shot.empty());
  // The focused exit button at (355, 465)-(465, 495), the next one beside it: each frame's pixels as the skin draws
  // it, the focused one's and the plain one's differing.
  SkinBin::Button* exit = d->Row->ExitButton;
  SkinBin::Button* next = d->Row->NextButton;
  ASSERT_EQ(exit->look->Frame->Bitmap, &kDialogButtonFrameFocused);
  ASSERT_EQ(next->look->Frame->Bitmap, &kDialogButtonFrame);
  EXPECT_EQ(kittest::corners(kit_view_screen(exit)), (kittest::Corners{355, 465, 465, 495}));
  for (const auto& [x, y] : {std::pair{356, 466}, std::pair{463, 493}}) {
    EXPECT_NE(frame_of(exit, kDialogButtonFrameFocused, x, y), 0u);
    EXPECT_NE(frame_of(exit, kDialogButtonFrameFocused, x, y), frame_of(exit, kDialogButtonFrame, x, y));
    EXPECT_EQ(at(shot, x, y), frame_of(exit, kDialogButtonFrameFocused, x, y)) << x << ", " << y;
  }
  for (const auto& [x, y] : {std::pair{466, 466}, std::pair{573, 493}}) {
    EXPECT_NE(frame_of(next, kDialogButtonFrame, x, y), 0u);
    EXPECT_EQ(at(shot, x, y), frame_of(next, kDialogButtonFrame, x, y)) << "the next button at " << x << ", " << y;
  }
  // Where the previous button would be and right of the next one, the plain frame's corner pixel is not shown.
  const uint32_t corner = frame_of(next, kDialogButtonFrame, 466, 466);
  EXPECT_FALSE(kit_view_shown(d->Row->PreviousButton)) << "the previous button is hidden";
  EXPECT_NE(at(shot, 286, 466), corner) << "the previous button is hidden";
  EXPECT_NE(at(shot, 576, 466), corner) << "nothing right of the next button";
  // The reset button of the page at (130, 170) of the dialog.
  auto* p1 = kit_as<FactoryMenu::FactoryMenuPage01>(d->Page, FactoryMenu::FactoryMenuPage01Class);
  ASSERT_NE(p1, nullptr);
  for (const auto& [x, y] : {std::pair{215 + 131, 35 + 171}, std::pair{215 + 368, 35 + 198}}) {
    EXPECT_NE(frame_of(p1->ResetButton, kDialogButtonFrame, x, y), 0u);
    EXPECT_EQ(at(shot, x, y), frame_of(p1->ResetButton, kDialogButtonFrame, x, y)) << x << ", " << y;
  }
  // The texts.
  EXPECT_TRUE(dumped("Views::Text (70, 130, 430, 165) \"S/N: 3QR.61.22.04\"")) << kit_dump();
  EXPECT_NE(kit_dump().find("\"Exit\""), std::string::npos);
  EXPECT_NE(kit_dump().find("\"Next\""), std::string::npos);
  EXPECT_NE(kit_dump().find("\"Reset All\""), std::string::npos);
  EXPECT_NE(kit_dump().find("\"Factory Menu - 1/3 - Version\""), std::string::npos);
}

TEST_F(FactoryOnScreen, PageTwoShowsItsSlidersAndThreeButtons) {
  g_properties = {{7, 1023}, {8, 512}, {9, 0}, {4, 256}};
  FactoryMenu::FactoryDialog* d = menu();
  ASSERT_NE(d, nullptr);
  d->Row->SetPage(1);
  FactoryMenu::FactoryDialog_OnPageChanged(d, d->Row);
  auto* p2 = kit_as<FactoryMenu::FactoryMenuPage02>(d->Page, FactoryMenu::FactoryMenuPage02Class);
  ASSERT_NE(p2, nullptr);
  const std::vector<uint32_t> shot = shoot("factory_page2.png");
  ASSERT_FALSE(shot.empty());
  // The row: previous, exit (focused), next from x 35.
  const std::tuple<SkinBin::Button*, const GenBitmapResource*, int32_t, const char*> row[] = {
      {d->Row->PreviousButton, &kDialogButtonFrame, 215 + 50 + 36, "the previous button at x 35"},
      {d->Row->ExitButton, &kDialogButtonFrameFocused, 215 + 50 + 146, "the exit button"},
      {d->Row->NextButton, &kDialogButtonFrame, 215 + 50 + 256, "the next button"}};
  for (const auto& [b, frame, x, what] : row) {
    EXPECT_NE(frame_of(b, *frame, x, 466), 0u) << what;
    EXPECT_EQ(at(shot, x, 466), frame_of(b, *frame, x, 466)) << what;
  }
  // The upper group's sliders: the first full, the second half, the third empty.
  const KitRect s1 = kit_view_screen(p2->Correction->Upper->Sliders[0]);
  const KitRect s2 = kit_view_screen(p2->Correction->Upper->Sliders[1]);
  const KitRect s3 = kit_view_screen(p2->Correction->Upper->Sliders[2]);
  const int32_t y1 = (s1.y1 + s1.y2) / 2, y2 = (s2.y1 + s2.y2) / 2, y3 = (s3.y1 + s3.y2) / 2;
  // What the slider's fill or track (as the skin draws it) shows at canvas point (x, y), when it is opaque there.
  auto fill = [&](int i, int32_t x, int32_t y) {
    return widgettest::frame_at(p2->Correction->Upper->Sliders[i]->Bar->look->Fill, x, y);
  };
  auto track = [&](int i, int32_t x, int32_t y) {
    return widgettest::frame_at(p2->Correction->Upper->Sliders[i]->Bar->look->Track, x, y);
  };
  ASSERT_NE(fill(0, s1.x2 - 12, y1), 0u);
  EXPECT_EQ(at(shot, s1.x2 - 12, y1), fill(0, s1.x2 - 12, y1)) << "1023 fills the slider";
  ASSERT_NE(fill(1, s2.x1 + 12, y2), 0u);
  EXPECT_EQ(at(shot, s2.x1 + 12, y2), fill(1, s2.x1 + 12, y2)) << "512 fills its start";
  EXPECT_EQ(fill(1, s2.x2 - 12, y2), 0u) << "and not its end";
  ASSERT_NE(track(1, s2.x2 - 12, y2), 0u);
  EXPECT_EQ(at(shot, s2.x2 - 12, y2), track(1, s2.x2 - 12, y2)) << "its track there";
  EXPECT_EQ(fill(2, s3.x1 + 30, y3), 0u) << "0 fills nothing";
  ASSERT_NE(track(2, s3.x1 + 30, y3), 0u);
  EXPECT_EQ(at(shot, s3.x1 + 30, y3), track(2, s3.x1 + 30, y3));
  EXPECT_NE(at(shot, s2.x1 + 12, y2), at(shot, s2.x2 - 12, y2)) << "the fill stands out of its track";
  EXPECT_NE(kit_dump().find("\"1023\""), std::string::npos);
  EXPECT_NE(kit_dump().find("\"512\""), std::string::npos);
  EXPECT_NE(kit_dump().find("\"256\""), std::string::npos);
  EXPECT_NE(kit_dump().find("\"Factory Menu - 2/3 - ADC Correction\""), std::string::npos);
  EXPECT_NE(kit_dump().find("\"Auto Calibrate\""), std::string::npos);
}

}  // namespace
