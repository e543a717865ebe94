// A gallery of every menu row kind, each in its normal, selected and
// focused state, set up as the menu pages set their rows up, redrawn into
// the root canvas and shown by the composition manager. The focus walks
// over the focused row of each kind; on each screenshot the focused row
// shows its focused look (the main row's amber fill in its fill rectangle,
// none in the selected main row's; the rows' amber backgrounds inside their
// focus frames; the icons the state chooses), and tesseract reads every
// caption, the cut one ending in "...".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tvapp/gui/widgets/rows/skin_main_menu.h"
#include "tvapp/gui/widgets/rows/skin_menu_rows.h"
#include "tvapp/gui/widgets/rows/skin_slider_row.h"
#include "tvapp/gui/widgets/rows/skin_state_rows.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

constexpr uint32_t kRgb = 0xFFFFFF, kAmber = 0xFFC200;

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

enum Column { kNormal, kSelected, kFocused };

struct Gallery {
  SkinBin::MainMenuItem* main[3];
  SkinBin::SubMenuItem* sub[3];
  SkinBin::SubMenuItem* wrapped;
  SkinBin::CyclingMenuItem* cycling[3];
  SkinBin::SubMenuSwitchItem* onoff[3];
  SkinBin::SubMenuSwitchItem* cut;
  SkinBin::SubMenuStateItem* state[3];
  SkinBin::STBSubMenuSwitchItem* stb[3];
  SkinBin::SubMenuItemSlider* slider[3];
};

class MenuRowsOnScreen : public widgettest::WidgetScreen {
 protected:
  template <typename T>
  T* place(SkinBin::ButtonClassKitClass& cls, Column c, int32_t y, int32_t w, int32_t h, const char* caption) {
    T* r = make<T>(cls, form_);
    const int32_t x = 20 + 310 * c;
    kit_set_bounds(r, {x, y, x + w, y + h});
    r->FocusFrame = frame_;
    r->Navigator = nav_;
    r->SetCaption(kit_string_c(caption));
    // As the menu pages set their rows up: black on the amber focus, white otherwise.
    r->SetTextColorFocused(0xFF000000);
    r->SetTextColorNormal(0xFFFFFFFF);
    r->SetTextColorSelected(0xFFFFFFFF);
    if (c == kSelected) {
      r->Selected = 1;
      r->SetColorSelected(0xFF5D838D);
      r->SetFrameSelected(&kSkinStateFrame);
    }
    return r;
  }
  // A sub-menu kind's focused set: the amber background inside the sub-menu frame.
  static void sub_menu_focus(SkinBin::ButtonClass* r) {
    r->SetFrameFocused(&kSkinSubMenuFrame);
    r->SetColorFocused(0xFFFFC200);
  }
  void build(Gallery& g) {
    form_ = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
    kit_view_set_bounds(form_, {0, 0, 960, 540});
    frame_ = make<SkinBin::FocusFrame>(SkinBin::FocusFrameClass, form_);
    nav_ = make<SkinBin::Navigator>(SkinBin::NavigatorClass, form_);
    const char* mains[3] = {"Picture", "Audio", "Channel"};
    const char* subs[3] = {"Brightness", "Contrast", "Sharpness"};
    const char* cyclings[3] = {"Antenna", "Manual", "Auto"};
    const char* onoffs[3] = {"Sleep", "Mute", "Captions"};
    const char* states[3] = {"Language", "Tint", "Colour"};
    const char* stbs[3] = {"French", "Spanish", "English"};
    const char* sliders[3] = {"Volume", "Balance", "Treble"};
    for (int c = kNormal; c <= kFocused; ++c) {
      const auto col = static_cast<Column>(c);
      auto* m = place<SkinBin::MainMenuItem>(SkinBin::MainMenuItemClass, col, 10, 187, 40, mains[c]);
      m->SetFrameFocused(&kSkinMainMenuFrame);
      m->OnSetIconFocused(&kSkinMainIconFocused);
      m->OnSetIconNormal(&kSkinMainIconNormal);
      m->OnSetIconSelected(&kSkinMainIconSelected);
      g.main[c] = m;
      g.sub[c] = place<SkinBin::SubMenuItem>(SkinBin::SubMenuItemClass, col, 70, 230, 30, subs[c]);
      g.cycling[c] = place<SkinBin::CyclingMenuItem>(SkinBin::CyclingMenuItemClass, col, 120, 230, 30, cyclings[c]);
      g.onoff[c] = place<SkinBin::SubMenuSwitchItem>(SkinBin::SubMenuSwitchItemClass, col, 170, 180, 30, onoffs[c]);
      g.onoff[c]->OnSetOnIcon(&kSkinSwitchOn);
      g.onoff[c]->OnSetOnFocusedIcon(&kSkinSwitchOnFocused);
      g.onoff[c]->OnSetOffIcon(&kSkinSwitchOff);
      g.onoff[c]->OnSetOffFocusedIcon(&kSkinSwitchOffFocused);
      g.state[c] = place<SkinBin::SubMenuStateItem>(SkinBin::SubMenuStateItemClass, col, 220, 250, 30, states[c]);
      g.state[c]->SetCaptionInset(8);
      g.state[c]->OnSetStateText(kit_string_c("On"));
      g.stb[c] = place<SkinBin::STBSubMenuSwitchItem>(SkinBin::STBSubMenuSwitchItemClass, col, 270, 180, 30, stbs[c]);
      g.stb[c]->OnSetOnBitmap(&kSkinStbSwitchOn);
      g.stb[c]->OnSetOffBitmap(&kSkinStbSwitchOff);
      g.slider[c] = place<SkinBin::SubMenuItemSlider>(SkinBin::SubMenuItemSliderClass, col, 320, 250, 30, sliders[c]);
      g.slider[c]->OnSetMaxValue(50);
      g.slider[c]->OnSetValue(10 + 10 * c);
      for (SkinBin::ButtonClass* r :
           {static_cast<SkinBin::ButtonClass*>(g.sub[c]), static_cast<SkinBin::ButtonClass*>(g.cycling[c]),
            static_cast<SkinBin::ButtonClass*>(g.onoff[c]), static_cast<SkinBin::ButtonClass*>(g.state[c]),
            static_cast<SkinBin::ButtonClass*>(g.slider[c])}) {
        sub_menu_focus(r);
      }
      g.stb[c]->SetFrameFocused(&kSkinSubMenuFrame);
    }
    // A caption too wide for its row: wrapped on a sub-menu row tall enough for two lines, cut on an on/off row.
    g.wrapped =
        place<SkinBin::SubMenuItem>(SkinBin::SubMenuItemClass, kNormal, 380, 230, 70, "Closed Caption Display Mode");
    g.cut = place<SkinBin::SubMenuSwitchItem>(SkinBin::SubMenuSwitchItemClass, kSelected, 400, 180, 30,
                                              "Closed Caption Display");
    g.cut->Selected = 0;
    g.cut->OnSetOffIcon(&kSkinSwitchOff);
  }
  // A screenshot of the panel, its pixels at canvas coordinates.
  void shoot(const std::string& name) {
    flush();
    kit_view_invalidate(root_);
    flush();
    uint32_t w = 0, h = 0;
    ASSERT_EQ(graphicstest::screenshot(file(name)), 0);
    shot_ = graphicstest::read_picture(file(name), &w, &h);
    ASSERT_EQ(w, 1920u);
    width_ = w;
  }
  uint32_t screen(int32_t x, int32_t y) const { return shot_[static_cast<size_t>(2 * y) * width_ + 2 * x] & kRgb; }
  uint32_t screen_at(const Core::View* v, int32_t x, int32_t y) const {
    const KitRect s = kit_view_screen(v);
    return screen(s.x1 + x, s.y1 + y);
  }
  // Whether the screenshot shows, at the point (x, y) of `row`, what the
  // bitmap `b` laid over the view `part` of the row (a frame, cut in nine
  // parts, or an image at its own size) shows there: an opaque pixel of the
  // skin, whatever the skin draws.
  testing::AssertionResult shows(const Core::View* row, const Core::View* part, const GenBitmapResource& b, int32_t x,
                                 int32_t y) const {
    const KitRect s = kit_view_screen(row);
    const uint32_t skin = widgettest::frame_at(b, kit_view_screen(part), s.x1 + x, s.y1 + y);
    if (skin == 0) return testing::AssertionFailure() << "no opaque pixel of the bitmap at " << x << ", " << y;
    const uint32_t seen = screen(s.x1 + x, s.y1 + y);
    if (seen != skin) {
      return testing::AssertionFailure() << std::hex << seen << " instead of the skin's " << skin << " at " << std::dec
                                         << x << ", " << y;
    }
    return testing::AssertionSuccess();
  }
  // The same for a row's frame view, which must hold `b`.
  testing::AssertionResult frame_shows(const Views::Frame* frame, const Core::View* row, const GenBitmapResource& b,
                                       int32_t x, int32_t y) const {
    if (frame->Bitmap != &b) return testing::AssertionFailure() << "the frame holds another bitmap";
    return shows(row, frame, b, x, y);
  }

  // How many pixels of the canvas rectangle `r` of view `v` are amber.
  int32_t amber_in(const Core::View* v, const KitRect& r) const {
    const KitRect s = kit_view_screen(v);
    int32_t n = 0;
    for (int32_t y = r.y1; y < r.y2; ++y) {
      for (int32_t x = r.x1; x < r.x2; ++x) n += screen(s.x1 + x, s.y1 + y) == kAmber;
    }
    return n;
  }
  // What tesseract reads of the canvas rectangle of `v` (the screenshot's pixels doubled), light text negated, read at
  // one and a half times the GUI's scale: the height at which tesseract reads the condensed faces' captions whole.
  std::string read(const std::string& shot, const Core::View* v, bool light_text, int psm = 7) {
    const KitRect r = kit_view_screen(v);
    char crop[64];
    std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", static_cast<int>(2 * (r.x2 - r.x1)),
                  static_cast<int>(2 * (r.y2 - r.y1)), static_cast<int>(2 * r.x1), static_cast<int>(2 * r.y1));
    const std::string out = file("caption.png");
    if (!graphicstest::run(graphicstest::convert() + " " + file(shot) + " -crop " + crop + " -colorspace Gray " +
                           (light_text ? "-negate " : "") +
                           "-threshold 35% -resize 75% -bordercolor white -border 20 " + out)) {
      return "";
    }
    return run("tesseract " + out + " - --psm " + std::to_string(psm) + " 2>/dev/null");
  }

  KeyRouters::KeyRoutingForm* form_ = nullptr;
  SkinBin::FocusFrame* frame_ = nullptr;
  SkinBin::Navigator* nav_ = nullptr;
  std::vector<uint32_t> shot_;
  uint32_t width_ = 0;
};

TEST_F(MenuRowsOnScreen, EveryRowKindInEveryState) {
  Gallery g{};
  build(g);
  // The selected rows show their selected look from a focus change, as a page's rows do.
  for (int k = 0; k < 7; ++k) {
    SkinBin::ButtonClass* selected[] = {g.main[kSelected],  g.sub[kSelected], g.cycling[kSelected], g.onoff[kSelected],
                                        g.state[kSelected], g.stb[kSelected], g.slider[kSelected]};
    kit_focus(selected[k]);
  }
  kit_focus(g.main[kFocused]);
  ASSERT_EQ(kit_tree_check(), "");
  ASSERT_NO_FATAL_FAILURE(shoot("rows_main.png"));

  // The main rows: amber in the focused row's fill rectangle, none in the selected one's.
  const KitRect fill{56, 11, 176, 29};
  const int32_t fill_area = (fill.x2 - fill.x1) * (fill.y2 - fill.y1);
  EXPECT_GT(amber_in(g.main[kFocused], fill), fill_area / 2) << "the focused row's fill";
  for (const auto& [x, y] : {std::pair{56, 11}, std::pair{175, 11}, std::pair{56, 28}, std::pair{175, 28}}) {
    EXPECT_EQ(screen_at(g.main[kFocused], x, y), kAmber) << "the fill's corner " << x << ", " << y;
  }
  EXPECT_EQ(amber_in(g.main[kSelected], fill), 0) << "no amber in the selected row";
  EXPECT_EQ(amber_in(g.main[kNormal], {0, 0, 187, 40}), 0);
  EXPECT_TRUE(frame_shows(g.main[kFocused]->look->Frame, g.main[kFocused], kSkinMainMenuFrame, 46, 1))
      << "the frame right of the icon";
  EXPECT_TRUE(frame_shows(g.main[kSelected]->look->Frame, g.main[kSelected], kSkinStateFrame, 1, 1))
      << "the selected frame round the whole row";
  EXPECT_TRUE(frame_shows(g.main[kSelected]->look->Frame, g.main[kSelected], kSkinStateFrame, 185, 38));
  EXPECT_TRUE(shows(g.main[kFocused], g.main[kFocused]->look->Icon, kSkinMainIconFocused, 20, 20));
  EXPECT_TRUE(shows(g.main[kNormal], g.main[kNormal]->look->Icon, kSkinMainIconNormal, 20, 20));
  EXPECT_TRUE(shows(g.main[kSelected], g.main[kSelected]->look->Icon, kSkinMainIconSelected, 20, 20));
  // The unfocused rows' own looks.
  EXPECT_TRUE(shows(g.onoff[kNormal], g.onoff[kNormal]->look->Icon, kSkinSwitchOff, 136 + 2, 4 + 11));
  EXPECT_TRUE(shows(g.stb[kNormal], g.stb[kNormal]->look->Image, kSkinStbSwitchOff, 8 + 7, 8 + 7));
  EXPECT_TRUE(frame_shows(g.sub[kSelected]->look->Frame, g.sub[kSelected], kSkinStateFrame, 1, 1));
  EXPECT_EQ(screen_at(g.sub[kSelected], 230 - 13, 12), 0x5D838Du) << "the selected background";
  EXPECT_TRUE(frame_shows(g.state[kSelected]->look->Frame, g.state[kSelected], kSkinStateFrame, 1, 1))
      << "the selected frame";

  // Every caption read off the screenshot.
  struct Caption {
    const Core::View* row;
    const char* text;
    bool light;
  };
  std::vector<Caption> captions;
  const char* words[7][3] = {{"Picture", "Audio", "Channel"}, {"Brightness", "Contrast", "Sharpness"},
                             {"Antenna", "Manual", "Auto"},   {"Sleep", "Mute", "Captions"},
                             {"Language", "Tint", "Colour"},  {"French", "Spanish", "English"},
                             {"Volume", "Balance", "Treble"}};
  for (int c = kNormal; c <= kFocused; ++c) {
    const Core::View* rows[7] = {g.main[c], g.sub[c], g.cycling[c], g.onoff[c], g.state[c], g.stb[c], g.slider[c]};
    for (int k = 0; k < 7; ++k) {
      if (c == kFocused && k == 0) continue;  // read on its amber below
      captions.push_back({rows[k], words[k][c], true});
    }
  }
  for (const Caption& cap : captions) {
    const std::string text = read("rows_main.png", cap.row, cap.light);
    EXPECT_NE(text.find(cap.text), std::string::npos) << cap.text << ": " << text;
  }
  const std::string focused_main = read("rows_main.png", g.main[kFocused]->look->Caption, false);
  EXPECT_NE(focused_main.find("Channel"), std::string::npos) << focused_main;
  const std::string wrapped = read("rows_main.png", g.wrapped, true, 6);
  EXPECT_NE(wrapped.find("Closed Caption"), std::string::npos) << wrapped;
  EXPECT_NE(wrapped.find("Display"), std::string::npos) << wrapped;
  EXPECT_NE(wrapped.find('\n'), wrapped.rfind('\n')) << "on two lines: " << wrapped;
  const std::string cut = read("rows_main.png", g.cut->look->Caption, true);
  EXPECT_NE(cut.find("Closed"), std::string::npos) << cut;
  const size_t end = cut.find_last_not_of(" \n\f");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(cut.substr(end - 2, 3), "...") << "the cut caption ends in the dots: " << cut;

  // The focus walks over the focused row of each other kind: the amber
  // background inside the sub-menu frame, the focused caption read on it.
  struct Focused {
    SkinBin::ButtonClass* r;
    const SkinBin::KOVA_Button* look;
    const char* word;
  };
  const Focused focused[] = {{g.sub[kFocused], g.sub[kFocused]->look, "Sharpness"},
                             {g.cycling[kFocused], g.cycling[kFocused]->look, "Auto"},
                             {g.onoff[kFocused], g.onoff[kFocused]->look, "Captions"},
                             {g.state[kFocused], g.state[kFocused]->look, "Colour"},
                             {g.slider[kFocused], g.slider[kFocused]->look, "Treble"}};
  for (const auto& [r, look, word] : focused) {
    kit_focus(r);
    ASSERT_NO_FATAL_FAILURE(shoot("rows_focus.png"));
    EXPECT_TRUE(frame_shows(look->Frame, r, kSkinSubMenuFrame, 1, 1)) << r->header.cls->name;
    const int32_t w = kit_view_width(r), h = kit_view_height(r);
    const KitRect inner{11, 11, w - 11, h - 11};
    // The on/off and state rows draw their frame's centre over the background.
    const bool centre = r == g.onoff[kFocused] || r == g.state[kFocused];
    if (centre) {
      // No amber background under the frame's centre (left of the on/off row's switch, whose focused look may be
      // amber itself).
      KitRect left = inner;
      if (r == g.onoff[kFocused]) left.x2 = std::min(left.x2, g.onoff[kFocused]->look->Icon->bounds.x1);
      EXPECT_EQ(amber_in(r, left), 0) << r->header.cls->name;
      EXPECT_TRUE(frame_shows(look->Frame, r, kSkinSubMenuFrame, 130, 12))
          << r->header.cls->name << ": the frame's centre";
    } else {
      EXPECT_GT(amber_in(r, inner), (inner.x2 - inner.x1) * (inner.y2 - inner.y1) / 4)
          << r->header.cls->name << ": the amber background inside the frame";
    }
    if (r == g.onoff[kFocused]) {
      EXPECT_TRUE(shows(r, g.onoff[kFocused]->look->Icon, kSkinSwitchOffFocused, 136 + 2, 4 + 11));
    }
    EXPECT_NE(screen_at(g.main[kFocused], 60, 12), kAmber) << "the main row lost its fill with the focus";
    // Read in the caption's own view, as the main row's: the row's other pieces (the slider row's bar, the frame's
    // rounded corners) are no text, and tesseract takes them for letters.
    const std::string text = read("rows_focus.png", look->Caption, false);
    EXPECT_NE(text.find(word), std::string::npos) << word << " on its focused look: " << text;
  }
  kit_focus(g.stb[kFocused]);
  ASSERT_NO_FATAL_FAILURE(shoot("rows_focus.png"));
  EXPECT_TRUE(frame_shows(g.stb[kFocused]->look->Frame, g.stb[kFocused], kSkinSubMenuFrame, 1, 1));
  EXPECT_TRUE(frame_shows(g.stb[kFocused]->look->Frame, g.stb[kFocused], kSkinSubMenuFrame, 180 - 13, 12))
      << "the frame drawn with its centre";
  EXPECT_TRUE(shows(g.stb[kFocused], g.stb[kFocused]->look->Image, kSkinStbSwitchOff, 8 + 7, 8 + 7));
}

}  // namespace
