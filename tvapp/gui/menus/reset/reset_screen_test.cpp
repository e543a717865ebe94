// The screen saver and the reset-all confirmation on the composition
// manager's screen (the widgets' screen board, ../../widgets/base/widgets_testing.h):
// the panel's screenshot, the GUI surface scaled to 1920 x 1080, read back.
// The screen saver's backdrop comes from the colour entry's pieces (the
// board has no application root, so the test gives the window the colour
// its focus gain reads from the entry); every pixel but the logo's is it, and
// the logo's are the skin's composed over it.
#include <gtest/gtest.h>

#include <vector>

#include "tvapp/gui/dialogs/screen_saver.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/menus/reset/reset_handles.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

#include "gui_dialog_skin.h"

namespace {

constexpr uint32_t kBackdrop = 0xD41900;

class ResetsOnScreen : public widgettest::WidgetScreen {};

TEST_F(ResetsOnScreen, TheScreenSaverIsItsBackdropEverywhereButTheLogo) {
  auto* w = make<ScreenSaver::ScreenSaverWindow>(ScreenSaver::ScreenSaverWindowClass, root_);
  ASSERT_NE(w, nullptr);
  w->Backdrop->Colour = ScreenSaver::colour_entry_backdrop(kit_string_c("10212025000"), w->Backdrop->Colour);
  kit_modal_begin(w);
  const std::vector<uint32_t> shot = shoot("screen_saver.png");
  ASSERT_FALSE(shot.empty());
  const KitRect logo = w->Logo->bounds;
  ASSERT_EQ(logo.x1, 110);
  ASSERT_EQ(logo.y1, 100);
  ASSERT_EQ(w->Logo->Opacity, 255) << "the fade starts from the opaque logo";
  ASSERT_EQ(logo.x2 - logo.x1, kDialogScreenSaverLogo.width);
  ASSERT_EQ(logo.y2 - logo.y1, kDialogScreenSaverLogo.height);
  // The logo's pixels (BGRA, row by row) as the skin draws them, each composed over the backdrop.
  std::vector<uint8_t> drawn(KitResource_UnpackedSize(kDialogScreenSaverLogo.data));
  ASSERT_GE(drawn.size(), 4u * kDialogScreenSaverLogo.width * kDialogScreenSaverLogo.height);
  ASSERT_EQ(KitResource_Unpack(kDialogScreenSaverLogo.data, drawn.data(), static_cast<uint32_t>(drawn.size())), 0);
  auto logo_at = [&](int32_t x, int32_t y) {
    const uint8_t* p =
        drawn.data() + 4 * (static_cast<size_t>(y - logo.y1) * kDialogScreenSaverLogo.width + (x - logo.x1));
    return widgettest::blended(static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0], kBackdrop, p[3]);
  };
  int32_t off_backdrop = 0, off_logo = 0, drawn_logo = 0;
  for (int32_t y = 0; y < 540; ++y) {
    for (int32_t x = 0; x < 960; ++x) {
      const bool in_logo = x >= logo.x1 && x < logo.x2 && y >= logo.y1 && y < logo.y2;
      const uint32_t c = at(shot, x, y);
      if (in_logo) {
        const uint32_t want = logo_at(x, y);
        drawn_logo += want != kBackdrop;
        if (!widgettest::near(c, want) && ++off_logo == 1)
          ADD_FAILURE() << x << "," << y << " " << std::hex << c << " for " << want;
        continue;
      }
      // The host's screen path shows canvas point (0, 0) black whatever the GUI
      // draws there (a plain full-canvas rectangle too): not the window's pixel.
      if (x == 0 && y == 0) continue;
      if (c != kBackdrop && ++off_backdrop == 1) ADD_FAILURE() << x << "," << y << " " << std::hex << c;
    }
  }
  EXPECT_EQ(off_backdrop, 0) << "every pixel outside the logo is RGB (212, 25, 0)";
  EXPECT_EQ(off_logo, 0) << "the logo's own pixels over the backdrop";
  EXPECT_GT(drawn_logo, (logo.x2 - logo.x1) * (logo.y2 - logo.y1) / 2) << "most of the logo differs from the backdrop";
  EXPECT_TRUE(dumped("ScreenSaver::ScreenSaverWindow (0, 0, 960, 540) focus modal")) << kit_dump();
}

TEST_F(ResetsOnScreen, TheResetAllConfirmationStandsCentredOverTheMenu) {
  auto* m = make<MenuSystem::MenuSystem>(MenuSystem::MenuSystemClass, root_);
  ASSERT_NE(m, nullptr);
  VerifyPopup::Handle* h = VerifyPopup_StartNew(&VerifyPopup::ResetAllHandleClass, m);
  ASSERT_NE(h, nullptr);
  auto* d = kit_as<VerifyPopup::VerifyDialog>(kit_modal_top(), VerifyPopup::VerifyDialogClass);
  ASSERT_NE(d, nullptr) << "no root, no PIN: the confirmation at once";
  ASSERT_EQ(d->parent, m);
  const int32_t x = (960 - kit_view_width(d)) / 2, y = (540 - kit_view_height(d)) / 2;
  EXPECT_EQ(d->bounds.x1, x);
  EXPECT_EQ(d->bounds.y1, y);
  const std::vector<uint32_t> shot = shoot("reset_all.png");
  ASSERT_FALSE(shot.empty());
  // The left button's frame focused, the right one's not, each as the skin draws it where the look lays it.
  const std::pair<const SkinBin::Button*, const GenBitmapResource*> buttons[] = {
      {d->LeftButton, &kDialogButtonFrameFocused}, {d->RightButton, &kDialogButtonFrame}};
  for (const auto& [b, frame] : buttons) {
    SCOPED_TRACE(b == d->LeftButton ? "the left button focused" : "the right button");
    ASSERT_EQ(b->look->Frame->Bitmap, frame);
    const KitRect f = kit_view_screen(b->look->Frame);
    const KitRect r = b->bounds;
    for (const auto& [px, py] : {std::pair{x + r.x1 + 1, y + r.y1 + 1}, std::pair{x + r.x2 - 2, y + r.y2 - 2}}) {
      const uint32_t skin = widgettest::frame_at(*frame, f, px, py);
      EXPECT_NE(skin, 0u) << px << ", " << py;
      EXPECT_EQ(at(shot, px, py), skin) << px << ", " << py;
    }
  }
  // The same distance from the canvas's left and right edges to the dialog's frame.
  EXPECT_EQ(x, 960 - d->bounds.x2);
  const std::string dump = kit_dump();
  EXPECT_NE(dump.find("Reset every setting to its factory value and start the setup again?"), std::string::npos)
      << dump;
  EXPECT_NE(dump.find("\"Please Confirm\""), std::string::npos) << dump;
}

}  // namespace
