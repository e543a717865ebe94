// The graphics planes' filter loading: filters sent by the chip library's
// plane transfer, converted and written through each plane's coefficient
// index and data registers (read from the display model's write log).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_grfilter.h"
#include "tvapp/chiplib/overlay/ovl_grplane.h"

namespace ovlk {
namespace {

// A register's fields after a write: the offset and the written fields.
struct Field {
  uint32_t offset, value;
  // gtest compares whole vectors of fields through this, so one write too many, too few or out of
  // order fails a test.
  bool operator==(const Field&) const = default;
};
// Prints offset and value in hex, so that a failed comparison reads as registers, not as raw
// bytes.
std::ostream& operator<<(std::ostream& o, const Field& f) {
  return o << std::hex << "{0x" << f.offset << ", 0x" << f.value << "}";
}

// Keeps one zero-initialised parameter block and one open overlay handle for each test. A test
// fills in the fields its filter type needs, calls load, then looks at the writes, the notice and
// the trace.
class GrFilter : public OvlBoard {
 protected:
  void SetUp() override {
    OvlBoard::SetUp();
    params_ = std::make_unique<ScalerFilterParams>();
    gr0_ = open_overlay(HWL_OVL_GR0);
    // A failed open ends SetUp here, but gtest still runs TearDown, which is why that tests the
    // handle before closing it.
    ASSERT_NE(gr0_, nullptr);
  }
  void TearDown() override {
    if (gr0_) {
      EXPECT_EQ(HwlOvl_Close(gr0_), 0);
    }
    // The board goes down last, since closing the handle still needs it.
    OvlBoard::TearDown();
  }
  // The writes of the load, each register masked to the fields the loader writes.
  std::vector<Field> load(uint32_t plane) {
    // Logging starts and earlier records are dropped just before the load, so that the results
    // belong to this one filter.
    log_writes();
    forget();
    if (plane == 0) {
      WriteIndirectGr0Filter(gr0_, params_.get());
    } else {
      // Plane 1 goes through the same handle; the function called chooses the plane, not the
      // handle.
      WriteIndirectGr1Filter(gr0_, params_.get());
    }
    std::vector<Field> out;
    for (const chip::display::DisplayWrite& w : writes()) {
      const auto m = mask(w.offset);
      // Registers without a mask are other traffic and are dropped. The rest keep their order,
      // which matters because an index write must come before the data it addresses.
      if (m) out.push_back({w.offset, w.stored & m});
    }
    return out;
  }
  // The bits compared in each register; 0 means the register is not part of a filter load. Paired
  // cases are plane 0's register and plane 1's with the same layout, while the two index registers
  // 0x1170 and 0x6948 differ and have masks of their own.
  static uint32_t mask(uint32_t offset) {
    switch (offset) {
      case 0x1170: return 0x73F;
      case 0x6948: return 0x8F;
      case 0x1190:
      case 0x694C: return 0x7FFFDFFF;
      case 0x1194:
      case 0x6950: return 0x01FF7FFF;
      case 0x1198:
      case 0x6954: return 0x003F7FFF;
      case 0x1180:
      case 0x1E64: return 0x01FF00FF;
      case 0x1184:
      case 0x1E68: return 0x07FF03FF;
      case 0x1188:
      case 0x1E6C: return 0x01FF03FF;
      case 0x1174:
      case 0x1E58: return 0x003F1F1F;
      case 0x1178:
      case 0x1E5C: return 0x01FFFF7F;
      case 0x117C:
      case 0x1E60: return 0x07FF03FF;
      default: return 0;
    }
  }
  uint32_t status() {
    const std::vector<Notice> n = notices();
    EXPECT_EQ(n.size(), 1u);
    // 1 is a load done and 0 one refused. 0xDEAD is neither, so a missing or empty notice cannot
    // pass for an answer.
    return n.empty() || n[0].payload.empty() ? 0xDEAD : n[0].payload[0];
  }
  std::unique_ptr<ScalerFilterParams> params_;
  HWL_HANDLE gr0_ = nullptr;
};

// Mixes negative taps, which must be cut to their field's width, with a fraction that must be
// truncated: 31.9 becomes 31, not 32.
constexpr double kTenTapRow[10] = {-3, 5, 100, -20, 200, 132, -50, 7, 60, 31.9};

TEST_F(GrFilter, ATenTapLumaFilterOfNinePhasesWritesRows0To4AndLogsBothLines) {
  params_->Type = T10_TAP_Y;
  params_->Phases = 9;
  params_->Taps = 10;
  // All 32 rows are filled, so that the load's stop after row 4 comes from the phase count (9 / 2
  // = 4) and not from empty data.
  for (uint32_t ph = 0; ph < 32; ++ph) std::memcpy(params_->Coeff[ph], kTenTapRow, sizeof kTenTapRow);
  const std::vector<Field> got = load(0);
  EXPECT_EQ(status(), 1u);
  std::vector<Field> want;
  for (uint32_t i = 0; i <= 4; ++i) {
    // Bit 8 of plane 0's index word selects the luma table; the row number is in the low bits.
    want.push_back({0x1170, i | 1u << 8});
    // c0 -3, c1 5, c2 100, c3 -20; c4 200 / 4, bits 2-8 of c5 132, c6 -50; c7 7, c8 60, c9 31 (truncated).
    want.push_back({0x1190, 0x7B19017D});
    want.push_back({0x1194, 0x01CE2132});
    want.push_back({0x1198, 0x001F3C07});
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(trace_count("OVL_HKI_SET_GR0_FILTER_DATA called \n"), 1u);
  EXPECT_EQ(trace_count("OVL_HKI_SET_GR0_FILTER_DATA called for T10_TAP_Y\n"), 1u);
  // On plane 0 a luma load is expected to log the chroma line as well; plane 1's chroma load below
  // logs just its own.
  EXPECT_EQ(trace_count("OVL_HKI_SET_GR0_FILTER_DATA called for T10_TAP_UV\n"), 1u);
}

TEST_F(GrFilter, ATenTapChromaFilterOnPlane1LogsOnlyItsLineWithSelect0) {
  params_->Type = T10_TAP_UV;
  params_->Phases = 4;
  for (uint32_t ph = 0; ph < 32; ++ph) std::memcpy(params_->Coeff[ph], kTenTapRow, sizeof kTenTapRow);
  const std::vector<Field> got = load(1);
  EXPECT_EQ(status(), 1u);
  // Four phases give rows 0 to 4 / 2 = 2, and each row takes one index write and three data
  // writes: 3 x 4 = 12.
  ASSERT_EQ(got.size(), 12u) << "rows 0 to 2";
  EXPECT_EQ(got[0], (Field{0x6948, 0}));
  EXPECT_EQ(got[4], (Field{0x6948, 1}));
  EXPECT_EQ(got[1], (Field{0x694C, 0x7B19017D}));
  EXPECT_EQ(got[11], (Field{0x6954, 0x001F3C07}));
  EXPECT_EQ(trace_count("OVL_HKI_SET_GR1_FILTER_DATA called for T10_TAP_Y\n"), 0u);
  EXPECT_EQ(trace_count("OVL_HKI_SET_GR1_FILTER_DATA called for T10_TAP_UV\n"), 1u);
}

TEST_F(GrFilter, ASixTapRowOffItsSumAssertsAndIsWrittenAllTheSame) {
  params_->Type = T6_TAP;
  params_->Phases = 2;
  params_->Taps = 6;
  const double row[6] = {10, 20, -30, 40, 50, 60};
  std::memcpy(params_->Coeff[0], row, sizeof row);
  std::memcpy(params_->Coeff[1], row, sizeof row);
  params_->Coeff[1][0] = 11;  // row 1 sums to 151
  // Row 0 sums to 10 + 20 - 30 + 40 + 50 + 60 = 150 and matches this gain, so just the altered row
  // 1 is reported.
  params_->Gain = 150;
  params_->StrongVUpscale = 1;  // plane 1 has no two-tap form
  const std::vector<Field> got = load(1);
  EXPECT_EQ(status(), 1u);
  // Bit 7 of plane 1's index word selects the six-tap table. The -30 shows up as 0x3E2, its
  // ten-bit two's complement.
  const std::vector<Field> want = {{0x6948, 0x80}, {0x1E64, 0x0014000A}, {0x1E68, 0x002803E2}, {0x1E6C, 0x003C0032},
                                   {0x6948, 0x81}, {0x1E64, 0x0014000B}, {0x1E68, 0x002803E2}, {0x1E6C, 0x003C0032}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(trace_count("Horizontal 6 Tap sum is not identical with the expected value"), 1u) << "row 1 only";
  EXPECT_EQ(trace_count("OVL_HKI_SET_GR1_FILTER_DATA called for T6_TAP\n"), 1u);
}

TEST_F(GrFilter, PlaneZerosTwoTapFormClearsTheFirstRegistersAndMovesTwoTaps) {
  params_->Type = T6_TAP;
  params_->Phases = 1;
  params_->Taps = 2;
  params_->Coeff[0][0] = 300;
  params_->Coeff[0][1] = 212;
  // 300 + 212 = 512, so the taps match the gain.
  params_->Gain = 512;
  params_->StrongVUpscale = 1;
  const std::vector<Field> got = load(0);
  EXPECT_EQ(status(), 1u);
  // The two taps land in the last data register, the first in the low half and the second in the
  // high half; the index word carries select 3.
  const std::vector<Field> want = {{0x1170, 3u << 8}, {0x1180, 0}, {0x1184, 0}, {0x1188, 300u | 212u << 16}};
  EXPECT_EQ(got, want);
}

// The two-dimensional filter's row and column counts come from video
// memory: a table they would place past the filter block is refused.
TEST_F(GrFilter, ATwoDimensionalTableReachingPastTheBlockIsRefused) {
  params_->Type = T2D;
  params_->Phases2D = 2;  // R: rows 0 and 1
  params_->Rows2D = 2;    // C: two entries a row
  params_->Coeff2D[1][1][0] = 9;
  params_->Coeff2D[1][1][7] = -2;
  std::vector<Field> got = load(0);
  EXPECT_EQ(status(), 1u);
  ASSERT_EQ(got.size(), 16u) << "rows 0 to R / 2, C entries each";
  // Entry (1, 1) is the fourth written, and at four writes an entry its index word is number 12.
  EXPECT_EQ(got[12], (Field{0x1170, (6u + 1u) | 2u << 8})) << "entry (1, 1): index 6i + j";
  EXPECT_EQ(got[13], (Field{0x1174, 9}));
  EXPECT_EQ(got[15], (Field{0x117C, static_cast<uint32_t>(-2 & 0x7FF) << 16}));
  EXPECT_EQ(trace_count("OVL_HKI_SET_GR0_FILTER_DATA called for T2D\n"), 1u);
  // Each pair breaks one limit: 32 rows would reach row 16, 65 columns are too many, and the
  // largest 32-bit count must not wrap into a small one.
  for (const auto& [rows, columns] : {std::pair<uint32_t, uint32_t>{32, 2}, {2, 65}, {0xFFFFFFFF, 1}}) {
    params_->Phases2D = rows;
    params_->Rows2D = columns;
    got = load(0);
    EXPECT_EQ(status(), 0u) << rows << " x " << columns;
    // The refusal has to come before the first write, so that no half-loaded table remains.
    EXPECT_TRUE(got.empty()) << rows << " x " << columns;
  }
}

TEST_F(GrFilter, AnUnknownTypeOrABlockOutsideVideoMemoryWritesNothing) {
  uint8_t* at = nullptr;
  const uint32_t offset = video_block(126760, &at);
  const uint32_t type = 7;
  std::memcpy(at, &type, 4);
  log_writes();
  forget();
  // The parser's result stays 0 even for a refused filter; the failure shows in the notice's
  // status.
  EXPECT_EQ(parse(4, ovlhki::OVL_HKI_SET_GR0_FILTER_DATA, {0, offset}), 0u);
  EXPECT_EQ(status(), 0u);
  EXPECT_EQ(trace_count("OVL HKI: Filter type is undefined\n"), 1u);
  forget();
  // The offset lies outside video memory, so the load must be refused before the block is read.
  EXPECT_EQ(parse(5, ovlhki::OVL_HKI_SET_GR1_FILTER_DATA, {0, 0xFFFFF000u}), 0u);
  EXPECT_EQ(status(), 0u);
  for (const chip::display::DisplayWrite& w : writes()) EXPECT_EQ(mask(w.offset), 0u) << std::hex << w.offset;
}

}  // namespace
}  // namespace ovlk
