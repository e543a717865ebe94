// A dialog with its title, a two-line message, two buttons (one focused,
// framed, with the navigator), a slider and a progress bar over the menu
// system's two background panels, redrawn into the root canvas and shown
// by the composition manager: each skin bitmap's own pixels where its
// view's bounds put it on the set's screenshot, the panels' translucent
// fills as they were drawn (replacing, not blended) and composed over the
// video plane, and the title read back by tesseract.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tvapp/gui/widgets/looks/skin_backgrounds.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"
#include "tvapp/gui/widgets/looks/skin_slider.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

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

// What a screenshot shows for an arrow's opaque centre pixel, the arrow
// drawn at its place on the canvas; 0 when that pixel is not opaque.
struct ArrowProbe {
  int32_t x, y;
  uint32_t colour;
};
ArrowProbe arrow_at(const Views::Image* arrow, const GenBitmapResource& bitmap) {
  const KitRect at = kit_view_screen(arrow);
  const int32_t cx = bitmap.width / 2, cy = bitmap.height / 2;
  return {at.x1 + cx, at.y1 + cy, guitest::opaque(guitest::stored_pixel(bitmap, cx, cy))};
}

class WidgetsOnScreen : public widgettest::WidgetScreen {};

TEST_F(WidgetsOnScreen, ADialogOverTheMenuBackgrounds) {
  // The menu system's panels as its manager shows them.
  auto* outer = make<SkinBin::DialogBoxBG>(SkinBin::DialogBoxBGClass, root_);
  outer->Opacity = 255;
  outer->OnSetColor(0xF03B3B3B);
  kit_set_bounds(outer, {80, 45, 880, 485});
  auto* inner = make<SkinBin::InnerDialogBoxBG>(SkinBin::InnerDialogBoxBGClass, root_);
  inner->Opacity = 255;
  inner->OnSetColor(0xF8141414);
  kit_set_bounds(inner, {275, 85, 555, 445});

  auto* d = make<SkinBin::DialogBox>(SkinBin::DialogBoxClass, root_);
  kit_set_bounds(d, {420, 130, 830, 420});
  d->OnSetTitleColor(0xFFFFFFFF);
  d->SetTitle(kit_string_c("Channel Scan"));
  d->SetMessage(kit_string_c("Searching the antenna input.\nPlease wait."));
  auto* frame = make<SkinBin::FocusFrame>(SkinBin::FocusFrameClass, d);
  frame->Margin = 4;
  auto* nav = make<SkinBin::Navigator>(SkinBin::NavigatorClass, d);
  auto* slider = make<SkinBin::Slider>(SkinBin::SliderClass, d);
  kit_set_bounds(slider, {30, 70, 380, 100});
  slider->SetValue(60);
  slider->SetThumbVisible(1);
  auto* bar = make<SkinBin::ProgressBar>(SkinBin::ProgressBarClass, d);
  kit_set_bounds(bar, {40, 110, 370, 132});
  bar->SetValue(50);
  auto* start = make<SkinBin::Button>(SkinBin::ButtonTemplateClass, d);
  kit_set_bounds(start, {40, 150, 190, 190});
  start->SetCaption(kit_string_c("Start"));
  auto* cancel = make<SkinBin::Button>(SkinBin::ButtonTemplateClass, d);
  kit_set_bounds(cancel, {220, 150, 370, 190});
  cancel->SetCaption(kit_string_c("Cancel"));
  for (SkinBin::Button* b : {start, cancel}) {
    b->FocusFrame = frame;
    b->Navigator = nav;
    b->SetNavRight(b == start);
    b->SetNavLeft(b == cancel);
    b->SetNavUp(1);
  }
  kit_focus(start);
  ASSERT_EQ(kit_tree_check(), "");

  const std::vector<uint32_t> shot = shoot("widgets.png");
  ASSERT_EQ(shot.size(), 1920u * 1080u);
  auto screen = [&](int32_t x, int32_t y) { return at(shot, x, y); };
  auto canvas = [&](int32_t x, int32_t y) { return PortBoard::at(root_->canvas, x, y); };

  struct Spot {
    const char* what;
    int32_t x, y;
    uint32_t colour;
  };
  const KitRect f = kit_view_screen(frame->look->Frame), thumb = slider->SliderThumb->bounds;
  // clang-format off
  const Spot spots[] = {
      {"message backdrop", 420 + 30, 130 + 255, 0x000000},
  };
  // clang-format on
  for (const Spot& s : spots) EXPECT_EQ(screen(s.x, s.y), s.colour) << s.what << " at " << s.x << ", " << s.y;
  // The menu's outer and inner frames, the list panel's and the dialog's, each at its corners and on its sides:
  // the skin's own pixels there, and nothing of the frame one pixel outside it.
  struct FrameSpot {
    const char* what;
    const Views::Frame* frame;
    int32_t x, y;
  };
  const Views::Frame* outer_frame = outer->look->OuterFrame;
  const Views::Frame* inner_frame = outer->look->InnerFrame;
  const Views::Frame* list_frame = inner->look->Frame;
  const Views::Frame* dialog_frame = d->look->Frame;
  const Views::Frame* panel = d->look->PanelFrame;
  const Views::Frame* title_bar = d->look->TitleBarFrame;
  const Views::Frame* slider_track = slider->Bar->look->Track;
  const Views::Frame* slider_fill = slider->Bar->look->Fill;
  const Views::Frame* thumb_frame = slider->SliderThumb->look->Frame;
  const Views::Frame* bar_track = bar->look->Track;
  const Views::Frame* bar_fill = bar->look->Fill;
  // Each holds its look's bitmap.
  const std::pair<const Views::Frame*, const GenBitmapResource*> holds[] = {
      {panel, &kSkinDialogPanel},      {title_bar, &kSkinDialogTitleBar}, {slider_track, &kSkinSliderTrack},
      {slider_fill, &kSkinSliderFill}, {thumb_frame, &kSkinThumb},        {bar_track, &kSkinProgressTrack},
      {bar_fill, &kSkinProgressFill}};
  for (const auto& [view, bitmap] : holds) EXPECT_EQ(view->Bitmap, bitmap);
  // The progress bar's fill ends at half its run: its last column at 420 + 40 + 170, the track beyond it.
  EXPECT_EQ(kit_view_screen(bar_fill).x2, 420 + 40 + 171);
  const int32_t bar_middle = (kit_view_screen(bar_fill).y1 + kit_view_screen(bar_fill).y2) / 2;
  EXPECT_NE(widgettest::frame_at(bar_fill, 420 + 40 + 170, bar_middle),
            widgettest::frame_at(bar_track, 420 + 40 + 172, bar_middle))
      << "the fill stands out of its track";
  // clang-format off
  const FrameSpot frame_spots[] = {
      {"dialog panel", panel, 441, 151},             {"title bar", title_bar, 450, 160},
      {"slider's track", slider_track, 420 + 30 + 4 + 1, 130 + 70 + 4 + 1},
      {"slider's fill", slider_fill, 420 + 30 + 4 + 4 + 1, 130 + 70 + 4 + 5 + 1},
      {"thumb", thumb_frame, 420 + 30 + (thumb.x1 + thumb.x2) / 2, 130 + 70 + (thumb.y1 + thumb.y2) / 2},
      {"bar's track", bar_track, 420 + 40 + 1, 130 + 110 + 1},
      {"bar's fill", bar_fill, 420 + 40 + 4 + 1, 130 + 110 + 5 + 1},
      {"bar's fill end", bar_fill, 420 + 40 + 170, bar_middle},
      {"bar's track past the fill", bar_track, 420 + 40 + 172, bar_middle},
      {"outer frame", outer_frame, 81, 46},          {"outer frame's far corner", outer_frame, 878, 483},
      {"outer frame's left side", outer_frame, 82, 265},
      {"inner frame", inner_frame, 101, 66},         {"list panel's frame", list_frame, 276, 86},
      {"list panel's frame, bottom", list_frame, 553, 443},
      {"dialog frame", dialog_frame, 421, 131},      {"dialog frame's right side", dialog_frame, 828, 275},
      {"focus frame's top side", frame->look->Frame, (f.x1 + f.x2) / 2, f.y1 + 1},
      {"focus frame's left side", frame->look->Frame, f.x1 + 1, (f.y1 + f.y2) / 2},
      {"focus frame's far corner", frame->look->Frame, f.x2 - 3, f.y2 - 3},
  };
  // clang-format on
  for (const FrameSpot& s : frame_spots) {
    const uint32_t shown = widgettest::frame_at(s.frame, s.x, s.y);
    EXPECT_NE(shown, 0u) << s.what << ": an opaque pixel of the frame at " << s.x << ", " << s.y;
    EXPECT_EQ(screen(s.x, s.y), shown) << s.what << " at " << s.x << ", " << s.y;
  }
  EXPECT_EQ(kit_view_screen(outer_frame).x1, 80);
  EXPECT_EQ(kit_view_screen(outer_frame).y2, 485);
  EXPECT_EQ(canvas(79, 200), 0u) << "nothing of the outer frame left of it";
  // The focus frame lies round the focused button: nothing of it over its caption.
  const KitRect start_at = kit_view_screen(start);
  EXPECT_EQ(f.x1, start_at.x1 - 4) << "the frame's margin";
  EXPECT_EQ(widgettest::frame_at(frame->look->Frame, (start_at.x1 + start_at.x2) / 2, (start_at.y1 + start_at.y2) / 2),
            0u)
      << "the frame's centre is not drawn";
  // The navigator's arrows: the shown ones drawn where the look placed them, the hidden ones not.
  struct ArrowSpot {
    const char* what;
    const Views::Image* arrow;
    const GenBitmapResource& bitmap;
  };
  const ArrowSpot arrows[] = {{"up arrow", nav->look->UpArrow, kSkinNavUp},
                              {"right arrow", nav->look->RightArrow, kSkinNavRight},
                              {"left arrow", nav->look->LeftArrow, kSkinNavLeft},
                              {"down arrow", nav->look->DownArrow, kSkinNavDown}};
  for (const ArrowSpot& a : arrows) {
    const ArrowProbe p = arrow_at(a.arrow, a.bitmap);
    ASSERT_NE(p.colour, 0u) << a.what << ": an opaque pixel of its bitmap";
    if (a.arrow->visible) {
      EXPECT_EQ(screen(p.x, p.y), p.colour) << "the " << a.what << " at " << p.x << ", " << p.y;
    } else {
      EXPECT_NE(screen(p.x, p.y), p.colour) << "the hidden " << a.what;
    }
  }
  EXPECT_TRUE(nav->look->UpArrow->visible && nav->look->RightArrow->visible);
  EXPECT_FALSE(nav->look->DownArrow->visible || nav->look->LeftArrow->visible);

  // The panels' fills replace what is under them with their translucent
  // colour, which the composition lays over the video plane below.
  EXPECT_EQ(canvas(120, 85), 0xF03B3B3Bu) << "the outer fill";
  EXPECT_EQ(canvas(300, 110), 0xF8141414u) << "the list panel's fill above the outer one";
  EXPECT_EQ(canvas(420 + 200, 130 + 110 - 4), 0xF03B3B3Bu) << "the dialog's background";
  EXPECT_EQ(canvas(10, 10), 0u) << "transparent round the menu";
  // The composition lays each over the video plane (black round the
  // menu): a grey darker than the fill's own colour, lighter than black,
  // each keeping a part of its colour.
  const uint32_t under = screen(10, 10);
  EXPECT_EQ(under, 0u);
  auto translucent = [&](uint32_t at, uint32_t argb) {
    const uint32_t c = argb & 0xFF, g = at & 0xFF;
    return at == g * 0x010101u && g > 0 && g < c;
  };
  EXPECT_TRUE(translucent(screen(120, 85), 0xF03B3B3B)) << std::hex << screen(120, 85);
  EXPECT_TRUE(translucent(screen(300, 110), 0xF8141414)) << std::hex << screen(300, 110);
  EXPECT_EQ(screen(700, 440), screen(120, 85)) << "one fill, one colour";

  // The title, read off the screenshot: its line cut out (the panel is the
  // canvas doubled), grey and negated for the reader, read as one line.
  const KitRect title = kit_view_screen(d->look->TitleText);
  char crop[64];
  std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", static_cast<int>(2 * (title.x2 - title.x1)),
                static_cast<int>(2 * (title.y2 - title.y1)), static_cast<int>(2 * title.x1),
                static_cast<int>(2 * title.y1));
  ASSERT_TRUE(graphicstest::run(graphicstest::convert() + " " + file("widgets.png") + " -crop " + crop +
                                " -colorspace Gray -negate " + file("title.png")));
  const std::string text = run("tesseract " + file("title.png") + " - --psm 7 2>/dev/null");
  EXPECT_NE(text.find("Channel Scan"), std::string::npos) << text;
  // The message's two lines are read in the whole picture.
  const std::string all = run("tesseract " + file("widgets.png") + " - 2>/dev/null");
  EXPECT_NE(all.find("Please wait."), std::string::npos) << all;
}

// A dialog's title on the skin's title bar, in the dialog's default grey and in the title colours the dialogs give
// it: at least 3:1 against the bar behind it, computed from the screenshot's pixels, and read by tesseract.
TEST_F(WidgetsOnScreen, EveryTitleColourReadsOnTheTitleBar) {
  const struct {
    uint32_t colour;  // 0: the dialog's default
    double least;
  } cases[] = {{0, 3.0}, {0xFF00CCFF, 4.5}, {0xFF00C2FF, 4.5}, {0xFFDDDDDD, 4.5}, {0xFFFFFFFF, 4.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    auto* d = make<SkinBin::DialogBox>(SkinBin::DialogBoxClass, root_);
    ASSERT_NE(d, nullptr);
    kit_set_bounds(d, {300, 150, 660, 390});
    if (c.colour) d->OnSetTitleColor(c.colour);
    d->SetTitle(kit_string_c("Channel Scan"));
    const std::vector<uint32_t> shot = shoot("title.png");
    const KitRect title = kit_text_band(d->look->TitleText);
    const KitRect on = kit_rect_move(title, kit_view_screen(d->look->TitleText).x1 - d->look->TitleText->bounds.x1,
                                     kit_view_screen(d->look->TitleText).y1 - d->look->TitleText->bounds.y1);
    ASSERT_FALSE(kit_rect_empty(on));
    // Within the bar's light top and dark bottom edges.
    const KitRect bar = kit_view_screen(d->look->TitleBarFrame);
    const KitRect inside = kit_rect_intersect(on, {bar.x1 + 2, bar.y1 + 2, bar.x2 - 2, bar.y2 - 2});
    uint32_t ground = 0, ink = 0;
    EXPECT_GE(widgettest::text_contrast(shot, inside, &ground, &ink), c.least) << std::hex << ink << " on " << ground;
    const std::string read = read_line("title.png", on);
    EXPECT_NE(read.find("Channel Scan"), std::string::npos) << read;
    kit_group_remove(d);
  }
}

}  // namespace
