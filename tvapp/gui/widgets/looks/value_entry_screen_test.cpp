// The key pad after typing "AbC" beside a spinner showing 07, redrawn into
// the root canvas and shown by the composition manager: the focused key's
// frame on its cell, a plain key's and Done's selected frame, the spinner's
// frame, each the skin's own pixels where their bounds put them on the set's
// screenshot, and the edit field and the spinner's value read back by
// tesseract.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/looks/key_pad.h"
#include "tvapp/gui/widgets/looks/skin_spinner.h"
#include "tvapp/gui/widgets/looks/value_entry_testing.h"
#include "widget_value_skin.h"

namespace {

constexpr uint32_t kRgb = 0xFFFFFF;

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

class ValueEntryOnScreen : public valuetest::ValueEntryScreen {
 protected:
  // The view's canvas rectangle cut out of the screenshot (the panel is the
  // canvas doubled), turned grey and then into dark text on white by
  // `filter`, read as one line.
  std::string read(const Core::View* view, const std::string& name, const std::string& filter) {
    const KitRect r = kit_view_screen(view);
    char crop[64];
    std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", static_cast<int>(2 * (r.x2 - r.x1)),
                  static_cast<int>(2 * (r.y2 - r.y1)), static_cast<int>(2 * r.x1), static_cast<int>(2 * r.y1));
    const std::string out = file(name + ".png");
    EXPECT_TRUE(graphicstest::run(graphicstest::convert() + " " + file("value_entry.png") + " -crop " + crop +
                                  " -colorspace Gray " + filter + " -bordercolor white -border 20 " + out));
    return run("tesseract " + out + " - --psm 7 2>/dev/null");
  }
};

TEST_F(ValueEntryOnScreen, TheKeyPadAndASpinner) {
  auto* pad = make<KeyPad::KeyPad>(KeyPad::KeyPadClass, root_);
  kit_set_bounds(pad, {40, 30, 390, 500});
  ASSERT_EQ(kit_modal_begin(pad), 0);
  auto* spinner = make<SkinBin::NumberSpinner>(SkinBin::NumberSpinnerClass, form_);
  spinner->SetMaxValue(12);
  spinner->SetMinValue(1);
  spinner->Wrap = 1;
  kit_set_bounds(spinner, {600, 100, 760, 140});
  spinner->SetValue(7);
  ASSERT_EQ(valuetest::text(spinner->look->Text->String), "07");

  // "AbC" typed as the remote types it: the cursor to each key, then OK.
  auto press = [&](uint16_t code, int times) {
    for (int i = 0; i < times; ++i) ASSERT_EQ(dispatch(code), 1);
  };
  press(kKeyUp, 6);    // Done to G
  press(kKeyLeft, 6);  // G to A
  press(kKeyEnter, 1);
  press(kKeyDown, 5);   // A down to "0" (row 1, column 0)
  press(kKeyRight, 2);  // to the page key
  press(kKeyEnter, 1);
  press(kKeyUp, 5);  // up to c (row 6, column 2), then left to b
  press(kKeyLeft, 1);
  press(kKeyEnter, 1);
  press(kKeyDown, 5);
  press(kKeyRight, 1);  // from "-" back on the page key
  press(kKeyEnter, 1);
  press(kKeyUp, 5);  // up to C
  press(kKeyEnter, 1);
  ASSERT_EQ(valuetest::text(pad->EditText), "AbC");
  SkinBin::Button* c = pad->Key(6, 2);
  ASSERT_EQ(pad->focus, c);
  ASSERT_EQ(kit_tree_check(), "");

  const std::vector<uint32_t> shot = shoot("value_entry.png");
  ASSERT_EQ(shot.size(), 1920u * 1080u);
  auto screen = [&](int32_t x, int32_t y) { return at(shot, x, y); };

  struct Spot {
    const char* what;
    const Core::View* view;
    int32_t dx, dy;
    uint32_t colour;
  };
  SkinBin::Button* a = pad->Key(6, 0);
  SkinBin::Button* dash = pad->Key(1, 1);
  // clang-format off
  // A key's fill is its frame's small centre; the fill spots lie beside the 16-pixel condensed face's label.
  const Spot spots[] = {
      {"the focused key's fill", c, 14, 14, 0xFFC200},
      {"a key's fill", dash, 12, 16, 0x6D6D6D},
      {"the edit field's black box", pad->EditBackground, 1, 1, 0x000000},
  };
  // clang-format on
  for (const Spot& s : spots) {
    const KitRect r = kit_view_screen(s.view);
    EXPECT_EQ(screen(r.x1 + s.dx, r.y1 + s.dy), s.colour) << s.what << " at " << r.x1 + s.dx << ", " << r.y1 + s.dy;
  }
  // The frames: each view holds its state's bitmap and shows the skin's own pixels, at its edges and far corner.
  struct FrameSpot {
    const char* what;
    const Core::View* view;
    const Views::Frame* frame;
    const GenBitmapResource* bitmap;
    int32_t dx, dy;
  };
  // clang-format off
  const FrameSpot frame_spots[] = {
      {"the focused key's frame", c, c->look->Frame, &kSkinKeyFrameFocused, 1, 1},
      {"the focused key's frame, far corner", c, c->look->Frame, &kSkinKeyFrameFocused, 28, 28},
      {"a key's frame", a, a->look->Frame, &kSkinKeyFrame, 1, 1},
      {"Done's selected frame", pad->DoneKey(), pad->DoneKey()->look->Frame, &kSkinKeyFrameDone, 1, 1},
      {"Done's selected frame, far corner", pad->DoneKey(), pad->DoneKey()->look->Frame, &kSkinKeyFrameDone, 68, 28},
      {"the spinner's frame", spinner, spinner->look->Frame, &kSkinSpinnerFrame, 2, 2},
      {"the spinner's frame, far corner", spinner, spinner->look->Frame, &kSkinSpinnerFrame, 157, 37},
  };
  // clang-format on
  for (const FrameSpot& s : frame_spots) {
    const KitRect r = kit_view_screen(s.view);
    EXPECT_EQ(s.frame->Bitmap, s.bitmap) << s.what;
    const uint32_t drawn = widgettest::frame_at(s.frame, r.x1 + s.dx, r.y1 + s.dy);
    EXPECT_NE(drawn, 0u) << s.what << ": an opaque pixel of the frame";
    EXPECT_EQ(screen(r.x1 + s.dx, r.y1 + s.dy), drawn) << s.what << " at " << r.x1 + s.dx << ", " << r.y1 + s.dy;
  }
  // The focused key's edge tells it from a plain key's, and Done's selected edge from both.
  const KitRect cr = kit_view_screen(c), ar = kit_view_screen(a), dr = kit_view_screen(pad->DoneKey());
  EXPECT_NE(screen(cr.x1 + 1, cr.y1 + 1), screen(ar.x1 + 1, ar.y1 + 1));
  EXPECT_NE(screen(dr.x1 + 1, dr.y1 + 1), screen(ar.x1 + 1, ar.y1 + 1));
  EXPECT_NE(screen(dr.x1 + 1, dr.y1 + 1), screen(cr.x1 + 1, cr.y1 + 1));

  const std::string typed = read(pad->EditField, "edit", "-negate");
  EXPECT_NE(typed.find("AbC"), std::string::npos) << typed;
  const std::string value = read(spinner->look->Text, "spinner", "-threshold 30%");
  EXPECT_NE(value.find("07"), std::string::npos) << value;
}

}  // namespace
