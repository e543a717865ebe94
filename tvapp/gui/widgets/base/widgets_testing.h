// Test support of the widget core: the kit's board fixture
// (kittest::KitBoard) whose root is a test root that records every event
// that reaches it as the step "MainApp::Root::HandleEvent" and answers a
// standby event with the middleware's standby request, as the application
// root does (the widgets only see that events climb to a root); keys
// dispatched from the root as the GUI loop dispatches them, widgets made on
// an owner, and the lines of the view dump. On the shown board
// (kittest::KitShown) also the panel's screenshot, its pixels by canvas
// point and the text tesseract reads in it, with the colour checks the
// screen tests share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/kit/kit_testing.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/text_contrast_testing.h"

namespace widgettest {

extern KitClass TestRootClass;

// What a nine-part frame of `bitmap` over the canvas rectangle `r` shows at
// canvas point (x, y): the skin's pixel there (0xRRGGBB), whatever the skin
// draws, when it is opaque; 0 when it is not (a probe is meant for an
// opaque pixel of the frame).
inline uint32_t frame_at(const GenBitmapResource& bitmap, const KitRect& r, int32_t x, int32_t y) {
  return guitest::opaque(guitest::frame_pixel(bitmap, r.x1, r.y1, r.x2, r.y2, x, y));
}
// The same for a frame view, at its place on the canvas.
inline uint32_t frame_at(const Views::Frame* f, int32_t x, int32_t y) {
  return f && f->Bitmap ? frame_at(*f->Bitmap, kit_view_screen(f), x, y) : 0;
}
// A stored bitmap laid at its own size with its top-left corner at canvas
// point (x0, y0), as `at(x, y)` (0xRRGGBB or 0xAARRGGBB) shows the canvas:
// how many of its opaque pixels there are and how many the canvas does not
// show as drawn (the others compose with what lies below).
struct ImageSeen {
  int32_t opaque = 0, differing = 0;
};
template <typename At>
ImageSeen image_seen(const GenBitmapResource& bitmap, int32_t x0, int32_t y0, At at) {
  ImageSeen seen;
  const size_t w = static_cast<size_t>(bitmap.width), h = static_cast<size_t>(bitmap.height);
  std::vector<uint8_t> pixels(KitResource_UnpackedSize(bitmap.data));
  if (pixels.size() < 4 * w * h || KitResource_Unpack(bitmap.data, pixels.data(), static_cast<uint32_t>(pixels.size())))
    return seen;
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      const uint8_t* q = pixels.data() + 4 * (y * w + x);
      if (q[3] != 0xFF) continue;
      ++seen.opaque;
      const uint32_t p =
          static_cast<uint32_t>(q[2]) << 16 | static_cast<uint32_t>(q[1]) << 8 | q[0];  // stored B, G, R, A
      if ((at(x0 + static_cast<int32_t>(x), y0 + static_cast<int32_t>(y)) & 0xFFFFFF) != p) ++seen.differing;
    }
  }
  return seen;
}

template <typename Base>
class WidgetTest : public Base {
 protected:
  KitClass* root_class() override { return &TestRootClass; }
  void SetUp() override {
    Base::SetUp();
    steps::clear();
  }
  template <typename T, typename C>
  static T* make(C& cls, XObject* owner) {
    return static_cast<T*>(kit_new(&cls, owner));
  }
  // A key event made as the GUI program makes one, dispatched from the root.
  static Core::KeyEvent* key_event(uint16_t code, uint8_t down = 1) {
    auto* key = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
    key->Code = code;
    key->Down = down;
    return key;
  }
  static int32_t dispatch(uint16_t code, uint8_t down = 1) { return kit_dispatch(key_event(code, down)); }
  // How often an event reached the root, and the last one that did.
  static uint64_t root_events() { return steps::count("MainApp::Root::HandleEvent"); }
  static uint32_t last_root_event() {
    steps::Entry e{};
    return steps::last("MainApp::Root::HandleEvent", &e) ? e.words[0] : 0;
  }
  static uint32_t word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
  // The panel's picture (1920 x 1080, the canvas doubled) after the screen
  // composed the canvas again: the first frames clear the ticker's band
  // after the surfaces. On the shown board only.
  std::vector<uint32_t> shoot(const std::string& name) {
    this->flush();
    kit_view_invalidate(this->root_);
    this->flush();
    uint32_t w = 0, h = 0;
    EXPECT_EQ(graphicstest::screenshot(this->file(name)), 0);
    std::vector<uint32_t> shot = graphicstest::read_picture(this->file(name), &w, &h);
    EXPECT_EQ(w, 1920u);
    EXPECT_EQ(h, 1080u);
    return shot;
  }
  // The screenshot's colour (0xRRGGBB) at canvas point (x, y).
  static uint32_t at(const std::vector<uint32_t>& shot, int32_t x, int32_t y) {
    return shot[static_cast<size_t>(2 * y) * 1920 + 2 * x] & 0xFFFFFF;
  }
  // What tesseract reads as one line in the canvas rectangle `r` of the
  // screenshot `png` (light text on dark, made dark on light; dark text
  // with `light` false, read as it is).
  std::string read_line(const std::string& png, const KitRect& r, bool light = true) {
    char crop[64];
    std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", static_cast<int>(2 * (r.x2 - r.x1) + 16),
                  static_cast<int>(2 * (r.y2 - r.y1) + 8), static_cast<int>(2 * r.x1 - 8),
                  static_cast<int>(2 * r.y1 - 4));
    const std::string cut = this->file("line.png");
    EXPECT_TRUE(graphicstest::run(graphicstest::convert() + " " + this->file(png) + " -crop " + crop +
                                  " -colorspace Gray " + (light ? "-negate " : "") + cut));
    std::string text;
    graphicstest::run("tesseract " + cut + " - --psm 7 2>/dev/null", &text);
    return text;
  }
  // The words of a line tesseract read, without the line's end and stray spaces around them.
  static std::string words(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\f')) s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
  }
  // What tesseract reads in the canvas rectangle `r` as a block of lines
  // (a wrapped text), the lines joined by single spaces. The crop may be
  // enlarged (`percent`): at the panel's size tesseract can take the
  // condensed face's narrow space after a one-letter word for none.
  std::string read_lines(const std::string& png, const KitRect& r, int percent = 100) {
    char crop[64];
    std::snprintf(crop, sizeof crop, "%dx%d+%d+%d", static_cast<int>(2 * (r.x2 - r.x1) + 16),
                  static_cast<int>(2 * (r.y2 - r.y1) + 8), static_cast<int>(2 * r.x1 - 8),
                  static_cast<int>(2 * r.y1 - 4));
    const std::string cut = this->file("lines.png");
    EXPECT_TRUE(graphicstest::run(graphicstest::convert() + " " + this->file(png) + " -crop " + crop +
                                  " -colorspace Gray -negate -resize " + std::to_string(percent) + "% " + cut));
    std::string text;
    graphicstest::run("tesseract " + cut + " - --psm 6 2>/dev/null", &text);
    std::string joined;
    for (char c : text) {
      const bool space = c == ' ' || c == '\n' || c == '\f';
      if (space && (joined.empty() || joined.back() == ' ')) continue;
      joined += space ? ' ' : c;
    }
    while (!joined.empty() && joined.back() == ' ') joined.pop_back();
    return joined;
  }
  // Whether the view dump has a line holding `line` (after its indentation).
  static bool dumped(const std::string& line) {
    const std::string d = kit_dump();
    for (size_t at = 0; at < d.size();) {
      const size_t end = d.find('\n', at);
      std::string l = d.substr(at, end - at);
      l.erase(0, l.find_first_not_of(' '));
      if (l == line) return true;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return false;
  }
};

// `over` composed at `opacity` over `under`, channel by channel.
inline uint32_t blended(uint32_t over, uint32_t under, uint32_t opacity) {
  uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    const int32_t s = static_cast<int32_t>((over >> shift) & 0xFF), d = static_cast<int32_t>((under >> shift) & 0xFF);
    out |= static_cast<uint32_t>(d + (s - d) * static_cast<int32_t>(opacity) / 255) << shift;
  }
  return out;
}

using guitest::contrast;
using guitest::luminance;
// The contrast of a text against its ground inside the canvas rectangle `r` of a screenshot (1920 x 1080, the
// canvas doubled), as guitest::text_contrast measures it: `ground` the rectangle's most common colour, `ink` the
// glyphs' point taken.
inline double text_contrast(const std::vector<uint32_t>& shot, const KitRect& r, uint32_t* ground = nullptr,
                            uint32_t* ink = nullptr) {
  return guitest::text_contrast(shot, 1920, 2 * r.x1, 2 * r.y1, 2 * r.x2, 2 * r.y2, ground, ink);
}

// Each channel within `tolerance` of the expected one (the engine's rounding).
inline bool near(uint32_t got, uint32_t want, int32_t tolerance = 2) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int32_t>((got >> shift) & 0xFF) - static_cast<int32_t>((want >> shift) & 0xFF)) >
        tolerance)
      return false;
  }
  return true;
}

// A rectangle as the view dump writes it: "(x1, y1, x2, y2)".
inline std::string rect_text(const KitRect& r) {
  return "(" + std::to_string(r.x1) + ", " + std::to_string(r.y1) + ", " + std::to_string(r.x2) + ", " +
         std::to_string(r.y2) + ")";
}

using WidgetBoard = WidgetTest<kittest::KitBoard>;
using WidgetScreen = WidgetTest<kittest::KitShown>;

}  // namespace widgettest
