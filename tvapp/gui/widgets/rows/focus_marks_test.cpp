// The focus mark of every control kind that shows its caption on a bar
// inside a nine-part frame: drawn into a canvas, focused, with the 33 x 33
// sub-menu frame, an amber bar and a black caption, every pixel inside the
// caption's drawn box is the bar, the caption or a blend of the two: the
// frame's edges never run under or through the caption, and the frame still
// shows around it (the skin's own pixels there).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "tvapp/gui/kit/kit_canvas.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_button0.h"
#include "tvapp/gui/widgets/looks/skin_entry_button.h"
#include "tvapp/gui/widgets/rows/skin_main_menu.h"
#include "tvapp/gui/widgets/rows/skin_menu_rows.h"
#include "tvapp/gui/widgets/looks/skin_pin_button.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

constexpr uint32_t kBar = 0xFFFFC200, kInk = 0xFF000000;

// Whether `p` lies on the line from `a` to `b`, channel by channel (the
// face's edges blend the caption's colour into the bar's).
bool between(uint32_t p, uint32_t a, uint32_t b) {
  int32_t t_num = 0, t_den = 0;
  for (int shift : {0, 8, 16}) {
    const int32_t d = static_cast<int32_t>((b >> shift) & 0xFF) - static_cast<int32_t>((a >> shift) & 0xFF);
    if (std::abs(d) > std::abs(t_den)) {
      t_den = d;
      t_num = static_cast<int32_t>((p >> shift) & 0xFF) - static_cast<int32_t>((a >> shift) & 0xFF);
    }
  }
  for (int shift : {0, 8, 16}) {
    const int32_t ac = static_cast<int32_t>((a >> shift) & 0xFF), bc = static_cast<int32_t>((b >> shift) & 0xFF);
    const int32_t want = ac + (bc - ac) * t_num / (t_den ? t_den : 1);
    if (std::abs(static_cast<int32_t>((p >> shift) & 0xFF) - want) > 6) return false;
  }
  return t_num * t_den >= 0 && std::abs(t_num) <= std::abs(t_den);
}

// A control made focused-looking on the form, and its caption view.
struct Made {
  Core::View* control;
  Views::Text* caption;
};

struct Kind {
  const char* name;
  std::function<Made(Core::Group*, const KitRect&)> make;
  uint32_t bar = kBar;  // the entry button and the PIN cell keep their own dark background
};

// The first family's set as the pages give it: the sub-menu frame, amber, black.
template <typename T>
Made skinned(T* b, const KitRect& at, const char* caption) {
  b->SetFrameNormal(&kSkinSubMenuFrame);
  b->SetFrameFocused(&kSkinSubMenuFrame);
  b->SetColorFocused(kBar);
  b->SetTextColorFocused(kInk);
  b->SetCaption(kit_string_c(caption));
  kit_set_bounds(b, at);
  return {b, b->look->Caption};
}

// The second family's plain buttons take the same set through their own operations.
template <typename T>
Made plain(T* b, const KitRect& at, const char* caption) {
  b->OnSetFrameNormal(&kSkinSubMenuFrame);
  b->OnSetFrameFocused(&kSkinSubMenuFrame);
  b->OnSetColorFocused(kBar);
  b->OnSetTextColorFocused(kInk);
  b->OnSetCaption(kit_string_c(caption));
  kit_set_bounds(b, at);
  return {b, b->look->Caption};
}

class FocusMarks : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    form_ = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
    kit_view_set_bounds(form_, {0, 0, 960, 540});
  }
  KeyRouters::KeyRoutingForm* form_ = nullptr;
};

TEST_F(FocusMarks, TheFocusedCaptionLiesOnItsBarAndTheFrameShowsAroundIt) {
  const Kind kinds[] = {
      {"SkinBin::Button",
       [](Core::Group* f, const KitRect& at) {
         return skinned(make<SkinBin::Button>(SkinBin::ButtonTemplateClass, f), at, "Stop Scan");
       }},
      {"SkinBin::SubMenuItem",
       [](Core::Group* f, const KitRect& at) {
         return skinned(make<SkinBin::SubMenuItem>(SkinBin::SubMenuItemClass, f), at, "Manual Scan");
       }},
      {"SkinBin::CyclingMenuItem",
       [](Core::Group* f, const KitRect& at) {
         return skinned(make<SkinBin::CyclingMenuItem>(SkinBin::CyclingMenuItemClass, f), at, "Advanced");
       }},
      {"SkinBin::EntryButton",
       [](Core::Group* f, const KitRect& at) {
         return skinned(make<SkinBin::EntryButton>(SkinBin::EntryButtonClass, f), at, "Garden Hour");
       },
       0xFF3B3B3B},
      {"SkinBin::PINButton",
       [](Core::Group* f, const KitRect& at) {
         return skinned(make<SkinBin::PINButton>(SkinBin::PINButtonClass, f), at, "7");
       },
       SkinBin::kPINCellBackground},
      {"SkinBin::MainMenuItem",
       [](Core::Group* f, const KitRect& at) {
         auto* r = make<SkinBin::MainMenuItem>(SkinBin::MainMenuItemClass, f);
         r->OnSetIconFocused(&kSkinMainIconFocused);
         return skinned(r, at, "Set Up");
       }},
      {"SkinBin::Button0",
       [](Core::Group* f, const KitRect& at) {
         return plain(make<SkinBin::Button0>(SkinBin::Button0Class, f), at, "Clear");
       }},
      {"SkinBin::ButtonLock",
       [](Core::Group* f, const KitRect& at) {
         return plain(make<SkinBin::ButtonLock>(SkinBin::ButtonLockClass, f), at, "Lock All");
       }},
  };
  for (const Kind& kind : kinds) {
    for (const int32_t h : {30, 40}) {
      SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(h) + " high");
      const Made m = kind.make(form_, {100, 100, 260, 100 + h});
      kit_focus(m.control);
      ASSERT_EQ(m.caption->Colour, kInk);
      Graphics::Canvas* canvas = kit_canvas(160, h);
      ASSERT_NE(canvas, nullptr);
      kit_canvas_draw_view(canvas, m.control);
      const KitRect ink =
          kit_rect_intersect(kit_text_extent(m.caption, m.caption->bounds), {0, 0, kit_view_width(m.control), h});
      ASSERT_FALSE(kit_rect_empty(ink));
      int32_t strays = 0, inked = 0, bar = 0;
      std::string first;
      for (int32_t y = ink.y1; y < ink.y2; ++y) {
        for (int32_t x = ink.x1; x < ink.x2; ++x) {
          const uint32_t p = guitest::PortBoard::at(canvas->Bitmap, x, y) | 0xFF000000;
          if (p == kind.bar) ++bar;
          if (widgettest::near(p, kInk, 40)) ++inked;
          if (!between(p, kind.bar, kInk) && strays++ == 0) {
            char at[64];
            std::snprintf(at, sizeof at, "%08X at (%d, %d)", p, x, y);
            first = at;
          }
        }
      }
      EXPECT_EQ(strays, 0) << "pixels in the caption's box neither bar nor caption, the first " << first;
      EXPECT_GT(inked, 0) << "the caption is drawn";
      EXPECT_GT(bar, 0) << "on the bar";
      // Room between the caption and the frame's bevel: the bar reaches 2 pixels above and below the caption's line
      // (within the frame's 2-pixel rim).
      for (const int32_t y : {ink.y1 - 2, ink.y2 + 1}) {
        if (y < 2 || y >= h - 2) continue;
        const uint32_t p = guitest::PortBoard::at(canvas->Bitmap, (ink.x1 + ink.x2) / 2, y) | 0xFF000000;
        EXPECT_EQ(p, kind.bar) << std::hex << p << std::dec << " at the caption's middle, row " << y;
      }
      // The frame's own pixels where the kit lays it over the control: near its top right corner, on its bottom
      // edge below the caption, and on its left and right edges beside the caption's line (a whole frame).
      const KitRect whole{0, 0, 160, h};
      // (The main menu row's frame begins right of its icon.)
      const int32_t left = kind.name == std::string("SkinBin::MainMenuItem") ? 158 : 1;
      for (const auto& [x, y] :
           {std::pair{158, 1}, std::pair{80, h - 1}, std::pair{left, h / 2}, std::pair{158, h / 2}}) {
        const uint32_t frame = widgettest::frame_at(kSkinSubMenuFrame, whole, x, y);
        EXPECT_NE(frame, 0u) << "an opaque pixel of the frame at " << x << ", " << y;
        EXPECT_TRUE(widgettest::near(guitest::PortBoard::at(canvas->Bitmap, x, y), frame))
            << std::hex << guitest::PortBoard::at(canvas->Bitmap, x, y) << " instead of the frame's " << frame << " at "
            << std::dec << x << ", " << y;
      }
      kit_group_remove(m.control);
    }
  }
}

}  // namespace
