// Channel rows and rating locks on the composition manager: four scan rows
// of both families, three master-list rows and rating rows, blocked and
// not, redrawn into the root canvas and shown; each meter's strip and frame
// as the one whose drawn pixels the screenshot shows, the list markers, the lock image
// where blocked and the cell's dark background where not, on the set's
// screenshot, and the first master row's name read by tesseract.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tvapp/gui/widgets/rows/rating_item.h"
#include "tvapp/gui/widgets/rows/skin_channel_rows.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

constexpr uint32_t kRgb = 0xFFFFFF;

// The bitmaps are found by what the skin's own pixels show where the looks lay them.
constexpr uint32_t kCellBackground = 0x3B3B3B;

// A meter's strip and frame.
struct Meter {
  const GenBitmapResource* strip;
  int32_t frame;
};
constexpr const GenBitmapResource* kStrips[] = {&kSkinSignalWeak, &kSkinSignalStrong, &kSkinSignalLow,
                                                &kSkinSignalHigh};

class ChannelRowsOnScreen : public widgettest::WidgetScreen {
 protected:
  static Structures::ChannelData* channel(int32_t major, int32_t minor, const char* name, uint32_t strength) {
    Structures::ChannelData* c = Structures::ChannelData::New(major, minor);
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
    Meter shown;
  };
  std::vector<ScanRow> scans;
  const char* names[] = {"KULX", "TelXito", "LightTV", "Quest"};
  for (int i = 0; i < 2; ++i) {
    auto* r = make<SkinBin::ChannelScanItem>(SkinBin::ChannelScanItemClass, form);
    kit_set_bounds(r, {40, 40 + 40 * i, 350, 70 + 40 * i});
    bind(r, channel(10, 1 + i, names[i], i == 0 ? 14 : 43));
    scans.push_back({r, r->look->Indicator, i == 0 ? Meter{&kSkinSignalWeak, 1} : Meter{&kSkinSignalStrong, 3}});
  }
  for (int i = 0; i < 2; ++i) {
    auto* r = make<SkinBin::ChannelScanItemSTB>(SkinBin::ChannelScanItemSTBClass, form);
    kit_set_bounds(r, {40, 120 + 40 * i, 240, 150 + 40 * i});
    bind(r, channel(10, 3 + i, names[2 + i], i == 0 ? 42 : 86));
    scans.push_back({r, r->look->Indicator, i == 0 ? Meter{&kSkinSignalLow, 2} : Meter{&kSkinSignalHigh, 6}});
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

  // Each strip's frames (64 x 18) as the screen shows them over the row's background, strip by strip; each of a
  // strip's eight frames differs from the others (n of its seven bars lit).
  constexpr int32_t kFrameWidth = 64, kFrameHeight = 18;
  std::vector<std::vector<uint32_t>> drawn;
  for (const GenBitmapResource* strip : kStrips) {
    ASSERT_EQ(strip->width, kFrameWidth);
    ASSERT_EQ(strip->height, 8 * kFrameHeight);
    // The strip's pixels unpacked once (BGRA, row by row), its frames one under the other.
    std::vector<uint8_t> rgba(KitResource_UnpackedSize(strip->data));
    ASSERT_GE(rgba.size(), 4u * kFrameWidth * 8 * kFrameHeight);
    ASSERT_EQ(KitResource_Unpack(strip->data, rgba.data(), static_cast<uint32_t>(rgba.size())), 0);
    for (int32_t n = 0; n < 8; ++n) {
      std::vector<uint32_t> frame;
      for (int32_t y = 0; y < kFrameHeight; ++y) {
        for (int32_t x = 0; x < kFrameWidth; ++x) {
          const uint8_t* p = rgba.data() + 4 * ((n * kFrameHeight + y) * kFrameWidth + x);
          frame.push_back(
              widgettest::blended(static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0], kCellBackground, p[3]));
        }
      }
      for (int32_t m = 0; m < n; ++m) EXPECT_NE(drawn[drawn.size() - n + m], frame) << "frames " << m << ", " << n;
      drawn.push_back(frame);
    }
  }
  auto index = [&](const Meter& m) {
    return static_cast<size_t>(std::find(std::begin(kStrips), std::end(kStrips), m.strip) - std::begin(kStrips)) * 8 +
           static_cast<size_t>(m.frame);
  };
  // Whether the meter's view shows the frame within its bounds (a view narrower than the frame shows its start).
  auto shows = [&](const Views::ImageList* meter, const std::vector<uint32_t>& frame) {
    const KitRect r = kit_view_screen(meter);
    for (int32_t y = 0; y < std::min(r.y2 - r.y1, kFrameHeight); ++y) {
      for (int32_t x = 0; x < std::min(r.x2 - r.x1, kFrameWidth); ++x) {
        if (!widgettest::near(screen(r.x1 + x, r.y1 + y), frame[static_cast<size_t>(y * kFrameWidth + x)]))
          return false;
      }
    }
    return true;
  };
  for (const ScanRow& s : scans) {
    SCOPED_TRACE(s.row->bounds.y1);
    EXPECT_TRUE(shows(s.meter, drawn[index(s.shown)])) << "the meter's frame " << s.shown.frame;
    // No other frame of any strip shows, but one that differs from it only beyond the view's width.
    const KitRect r = kit_view_screen(s.meter);
    for (size_t i = 0; i < drawn.size(); ++i) {
      if (i == index(s.shown) || !shows(s.meter, drawn[i])) continue;
      bool alike = true;
      for (int32_t y = 0; y < kFrameHeight; ++y) {
        for (int32_t x = 0; x < std::min(r.x2 - r.x1, kFrameWidth); ++x) {
          const size_t p = static_cast<size_t>(y * kFrameWidth + x);
          alike = alike && drawn[i][p] == drawn[index(s.shown)][p];
        }
      }
      EXPECT_TRUE(alike) << "strip " << i / 8 << " frame " << i % 8 << " shows as well";
    }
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
