// The module's graphics timings and component standards against the kernel
// headers' DMT and CEA-861 timings (Debian's linux-libc-dev), and the
// initial register tables against the line constants.
#include <linux/videodev2.h>
#include <linux/v4l2-dv-timings.h>
// The kernel's timing macros are C initialisers that mix designated and
// positional fields, which clang names a C99 extension in C++.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wc99-designator"
#endif

#include <gtest/gtest.h>

#include "tvapp/chiplib/avdc/yprpb/yprpb_internal.h"

namespace {

using namespace yprpb;

// Pairs a module timing number with the kernel header's entry for the same mode.
struct DmtCase {
  uint32_t number;
  v4l2_dv_timings dmt;
};

TEST(YprpbTables, GraphicsTimingsMatchTheirDmtEntries) {
  // clang-format off
  const DmtCase cases[] = {
      {1, V4L2_DV_BT_DMT_640X350P85},  {2, V4L2_DV_BT_DMT_640X400P85},    {3, V4L2_DV_BT_DMT_720X400P85},
      {4, V4L2_DV_BT_DMT_640X480P60}, {10, V4L2_DV_BT_DMT_800X600P60}, {15, V4L2_DV_BT_DMT_1024X768P60},
      {27, V4L2_DV_BT_DMT_1280X1024P60}, {32, V4L2_DV_BT_DMT_1600X1200P60},
  };
  // clang-format on
  for (const DmtCase& c : cases) {
    const GraphicsTiming* t = FindGraphicsTiming(c.number);
    // The assertion ends the test on a missing number, before the pointer is used below.
    ASSERT_NE(t, nullptr) << c.number;
    const v4l2_bt_timings& bt = c.dmt.bt;
    EXPECT_EQ(t->total, bt.width + bt.hfrontporch + bt.hsync + bt.hbackporch) << c.number;
    EXPECT_EQ(t->lines, bt.height + bt.vfrontporch + bt.vsync + bt.vbackporch) << c.number;
    EXPECT_EQ(t->sync, bt.hsync) << c.number;
    // Positions in a line count from the leading edge of sync, so active video starts after sync
    // and back porch. For 640x480 at 60 Hz that is 96 + 48 = 144, and the end at 784 leaves the
    // 640 active samples.
    EXPECT_EQ(t->start, bt.hsync + bt.hbackporch) << c.number;
    EXPECT_EQ(t->end - t->start, bt.width) << c.number;
    // Bit 1 of the flags stands for positive horizontal sync and bit 0 for positive vertical sync.
    // Comparing both sides as booleans also catches a flag that is set where the header has
    // negative polarity.
    EXPECT_EQ((t->flags & 2) != 0, (bt.polarities & V4L2_DV_HSYNC_POS_POL) != 0) << c.number;
    EXPECT_EQ((t->flags & 1) != 0, (bt.polarities & V4L2_DV_VSYNC_POS_POL) != 0) << c.number;
  }
  // 19 is a gap in the numbering, so the lookup must return null and not a neighbouring entry.
  EXPECT_EQ(FindGraphicsTiming(19), nullptr);
  uint32_t count = 0;
  GraphicsTimings(&count);
  EXPECT_EQ(count, 54u);
}

struct CeaCase {
  uint32_t standard;
  v4l2_dv_timings cea;
  bool porches;  // the line's front part, sync and back part too
};

TEST(YprpbTables, ComponentStandardsMatchTheirCea861Entries) {
  // clang-format off
  const CeaCase cases[] = {
      {28, V4L2_DV_BT_CEA_720X480P59_94, true},   {30, V4L2_DV_BT_CEA_720X576P50, true},
      {31, V4L2_DV_BT_CEA_1280X720P60, false},    {38, V4L2_DV_BT_CEA_1280X720P50, false},
      {32, V4L2_DV_BT_CEA_1920X1080I60, false},   {40, V4L2_DV_BT_CEA_1920X1080I50, false},
      {42, V4L2_DV_BT_CEA_1920X1080P60, false},   {44, V4L2_DV_BT_CEA_1920X1080P50, false},
      {45, V4L2_DV_BT_CEA_1920X1080P24, false},   {33, V4L2_DV_BT_CEA_1920X1080P30, false},
  };
  // clang-format on
  for (const CeaCase& c : cases) {
    const ComponentStandard* s = FindComponentStandard(c.standard);
    ASSERT_NE(s, nullptr) << c.standard;
    const v4l2_bt_timings& bt = c.cea.bt;
    // An interlaced entry has separate blanking for its second field, and both are needed for the
    // full frame: 1080 + 22 + 23 = 1125 lines for 1080i60.
    const uint32_t vtotal = bt.height + bt.vfrontporch + bt.vsync + bt.vbackporch +
                            (bt.interlaced ? bt.il_vfrontporch + bt.il_vsync + bt.il_vbackporch : 0);
    EXPECT_EQ(s->total, bt.width + bt.hfrontporch + bt.hsync + bt.hbackporch) << c.standard;
    EXPECT_EQ(s->active, bt.width) << c.standard;
    // The table counts lines per vertical period, so an interlaced row is doubled first: 562.5 * 2
    // = 1125.
    EXPECT_DOUBLE_EQ(s->lines * (bt.interlaced ? 2 : 1), vtotal) << c.standard;
    // Rows without the flag divide the blanking differently from the header, though the total
    // agrees: 31 has 70 + 80 + 220 where CEA-861 has 110 + 40 + 220, both 370.
    if (c.porches) {
      EXPECT_EQ(s->e, bt.hfrontporch) << c.standard;
      EXPECT_EQ(s->f, bt.hsync) << c.standard;
      EXPECT_EQ(s->h, bt.hbackporch) << c.standard;
    }
  }
}

TEST(YprpbTables, TablesHoldTheirRegistersInOrderWithConsistentLineTiming) {
  // The tables are writable and shared by the whole process, so edits left by an earlier test
  // would otherwise show up here.
  RestoreTables();
  uint32_t count = 0;
  for (uint32_t n = kYprpbFirstComponent; n <= kYprpbLastComponent; ++n) {
    const RegPair* t = StandardTable(n, &count);
    ASSERT_EQ(count, kComponentTablePairs);
    EXPECT_EQ(t[0].reg, 0x8980u);
    EXPECT_EQ(t[kComponentTablePairs - 1].reg, 0x8914u);
    const ComponentStandard& s = *FindComponentStandard(n);
    // Standard 34 is the one row whose parts do not add up to its total: 16 + 62 + 57 + 720 = 855,
    // against 858.
    EXPECT_EQ(s.e + s.f + s.h + s.active, n == 34 ? 855u : s.total) << n;
    // The line-timing fields are the sample-rate programming's for the
    // table's samples per line.
    const SampleFields v = ComputeSampleFields(s, (TableValue(n, 0x8980) & 0xFFF) + 1);
    // The stored value is masked to 12 bits and the expected one is not, so equality also shows
    // that the difference fits the field.
    EXPECT_EQ(TableValue(n, 0x89C4), v.S - v.cZ) << n;
    // The mask picks out the low part of 0x8A40; the part from bit 16 up holds a different value
    // derived from F.
    EXPECT_EQ(TableValue(n, 0x8A40) & 0x7FF, (v.F + 1) / 4) << n;
  }
  // Compares addresses, so it proves that both numbers share one table and not merely equal
  // contents.
  EXPECT_EQ(StandardTable(0, &count), StandardTable(32, &count)) << "standard 0 takes 32's table";
  // Index 24 is the last graphics pair, 0x8914. This call also sets the count that the next line
  // checks.
  EXPECT_EQ(StandardTable(kYprpbGraphics, &count)[24].value, 0x0003FE7Fu);
  EXPECT_EQ(count, kGraphicsTablePairs);
  // 26 and 49 lie just outside the component range on either side, where a range check that is off
  // by one would return a pointer beyond the tables.
  EXPECT_EQ(StandardTable(26, &count), nullptr);
  EXPECT_EQ(StandardTable(49, &count), nullptr);
  EXPECT_EQ(TableValue(27, 0x8B10), 0x2006F9u);
  EXPECT_EQ(TableValue(44, 0x8B14), 0x7D00DBu);
}

}  // namespace
