// Channel rows and rating locks on the composition manager: four scan rows
// of both families, three master-list rows and rating rows, blocked and
// not, redrawn into the root canvas and shown; each meter's strip frame by
// its flat colour (scripts/draw_skin.py), the list markers, the lock image
// where blocked and the cell's dark background where not, on the set's
// screenshot, and the first master row's name read by tesseract.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tvapp/gui/widgets/rating_item.h"
#include "tvapp/gui/widgets/skin_channel_rows.h"
#include "tvapp/gui/widgets/widgets_testing.h"
#include "widget_skin.h"

namespace {

constexpr uint32_t kRgb = 0xFFFFFF;

// The signal strips' frame colours as scripts/draw_skin.py draws them; the other bitmaps are found by what the
// skin's own pixels show where the looks lay them.
uint32_t strong(int32_t i) { return 0x102090 + 0x100000 * i; }
uint32_t weak(int32_t i) { return 0x205016 + 0x001000 * i; }
uint32_t high(int32_t i) { return 0x4070A0 + 0x000800 * i; }
uint32_t low(int32_t i) { return 0x902000 + 0x040008 * i; }
constexpr uint32_t kCellBackground = 0x3B3B3B;

class ChannelRowsOnScreen : public widgettest::WidgetScreen {
 protected:
  static Structures::ChannelData* channel(int32_t major, int32_t minor, const char* name, uint32_t strength) {
    Structures::ChannelData* c = ChannelData_New(major, minor);
    c->Name = kit_string_c(name);
    c->SignalStrength = strength;
    return c;
  }
  template <typename R>
  static void bind(R* row, XObject* record) {
    kit_op(row, &Forms::CtrlKitClass::SetData, &Forms::CtrlClass)(row, record);
  }
};

TEST_F(ChannelRowsOnScreen, MetersMarkersLocksAndAName) {
  auto* form = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
  kit_view_set_bounds(form, {0, 0, 960, 540});

  // Scan rows: the first family's at 14 and 43, the second's at 42 and 86.
  struct ScanRow {
    Core::View* row;
    Views::ImageList* meter;
    uint32_t colour;
  };
  std::vector<ScanRow> scans;
  const char* names[] = {"KULX", "TelXito", "LightTV", "Quest"};
  for (int i = 0; i < 2; ++i) {
    auto* r = make<SkinBin::ChannelScanItem>(SkinBin::ChannelScanItemClass, form);
    kit_set_bounds(r, {40, 40 + 40 * i, 350, 70 + 40 * i});
    bind(r, channel(10, 1 + i, names[i], i == 0 ? 14 : 43));
    scans.push_back({r, r->look->Indicator, i == 0 ? weak(1) : strong(3)});
  }
  for (int i = 0; i < 2; ++i) {
    auto* r = make<SkinBin::ChannelScanItemSTB>(SkinBin::ChannelScanItemSTBClass, form);
    kit_set_bounds(r, {40, 120 + 40 * i, 240, 150 + 40 * i});
    bind(r, channel(10, 3 + i, names[2 + i], i == 0 ? 42 : 86));
    scans.push_back({r, r->look->Indicator, i == 0 ? low(2) : high(6)});
  }
  // Master-list rows 10.1 to 10.3, the second not in the master list.
  std::vector<SkinBin::MasterListItem*> masters;
  for (int i = 0; i < 3; ++i) {
    auto* r = make<SkinBin::MasterListItem>(SkinBin::MasterListItemClass, form);
    kit_set_bounds(r, {420, 40 + 40 * i, 670, 70 + 40 * i});
    Structures::ChannelData* c = channel(10, 1 + i, names[i], 0);
    c->ListFlag = i != 1;
    bind(r, c);
    masters.push_back(r);
  }
  // Rating rows, the first blocked, and a locked channel-lock row.
  std::vector<SkinBin::SimpleRatingItem*> ratings;
  for (int i = 0; i < 2; ++i) {
    auto* r = make<SkinBin::SimpleRatingItem>(SkinBin::SimpleRatingItemClass, form);
    kit_set_bounds(r, {420, 300 + 60 * i, 650, 350 + 60 * i});
    r->SetCaption(kit_string_c(i == 0 ? "R" : "G"));
    r->LinkedToggle->OnSetOn(i == 0);
    ratings.push_back(r);
  }
  auto* locks = make<SkinBin::ChannelLocksItem>(SkinBin::ChannelLocksItemClass, form);
  kit_set_bounds(locks, {40, 300, 270, 330});
  Structures::ChannelData* locked = channel(10, 1, "KULX", 0);
  locked->Locked = 1;
  bind(locks, locked);
  ASSERT_EQ(kit_tree_check(), "");

  const std::vector<uint32_t> shot = shoot("rows.png");
  ASSERT_EQ(shot.size(), 1920u * 1080u);
  auto screen = [&](int32_t x, int32_t y) { return at(shot, x, y); };
  auto inside = [&](const Core::View* v, int32_t dx, int32_t dy) {
    const KitRect r = kit_view_screen(v);
    return screen(r.x1 + dx, r.y1 + dy);
  };

  for (const ScanRow& s : scans) {
    EXPECT_EQ(inside(s.meter, 2, 2), s.colour) << std::hex << "meter of row at " << s.row->bounds.y1;
    EXPECT_EQ(inside(s.meter, kit_view_width(s.meter) - 2, 15), s.colour) << "the frame's far corner";
    const KitRect row = kit_view_screen(s.row);
    const uint32_t frame = widgettest::frame_at(kSkinCellFrame, row, row.x1 + 1, row.y1 + 1);
    EXPECT_NE(frame, 0u);
    EXPECT_EQ(inside(s.row, 1, 1), frame) << "the row's frame";
    EXPECT_EQ(inside(s.row, 6, 15), kCellBackground) << "the row's background";
  }
  // The markers: the list marker's second frame (in the list) or its first, as the skin draws them.
  for (int i = 0; i < 3; ++i) {
    const uint32_t marker = guitest::opaque(guitest::strip_pixel(kSkinListMarker, i != 1, 12, 12));
    EXPECT_NE(marker, 0u);
    EXPECT_EQ(inside(masters[i]->look->Indicator, 12, 12), marker) << "marker of master row " << i;
  }
  EXPECT_NE(guitest::strip_pixel(kSkinListMarker, 0, 12, 12), guitest::strip_pixel(kSkinListMarker, 1, 12, 12))
      << "the two markers tell in from out";
  // The lock image over the blocked rating's cell, none over the other; the cell's frame round both.
  for (int i = 0; i < 2; ++i) {
    const auto* lock = ratings[i]->look->Lock;
    const KitRect cell = kit_view_screen(lock);
    const KitRect image = kit_view_screen(lock->toggleLook->Image);
    // The lock's body (its bitmap's (10, 20)) where the image lies in the cell.
    const uint32_t glyph = widgettest::frame_at(kSkinLock, image, image.x1 + 10, image.y1 + 20);
    if (i == 0) {
      EXPECT_NE(glyph, 0u) << "an opaque pixel of the lock";
      EXPECT_EQ(screen(image.x1 + 10, image.y1 + 20), glyph) << "rating lock " << i;
    } else {
      EXPECT_EQ(inside(lock, 15, 15), kCellBackground) << "rating lock " << i;
    }
    EXPECT_EQ(inside(lock, 1, 1), widgettest::frame_at(kSkinCellFrame, cell, cell.x1 + 1, cell.y1 + 1))
        << "the cell's frame round the lock";
  }
  const KitRect lock_image = kit_view_screen(locks->look->Lock->toggleLook->Image);
  const uint32_t locked_glyph = widgettest::frame_at(kSkinLock, lock_image, lock_image.x1 + 10, lock_image.y1 + 20);
  EXPECT_NE(locked_glyph, 0u);
  EXPECT_EQ(screen(lock_image.x1 + 10, lock_image.y1 + 20), locked_glyph) << "the locked channel";

  // The first master row's name, cut out of the screenshot, read as one line.
  const KitRect name = kit_view_screen(masters[0]->look->Name);
  const std::string text = read_line("rows.png", name);
  EXPECT_NE(text.find("KULX"), std::string::npos) << text;
}

}  // namespace
