// The horizontal scaler filters: the built-in tables' form, the ten-tap and
// six-tap builders by mode, sharpness, loaded and built-in sets, and the
// writers on the display model's write log: OV0, OV1 and OV2 by chip, the
// 9-to-17-phase conversion, the masked interrupts and the de-ringing
// kernel width.
#include "hwaccess/hkd/ovl/filter/sethfilt.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hwaccess/hfw/enh/hfw_dr.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "platform/kernel/hostkernel.h"
#include "platform/testing/standin.h"

namespace {

struct DeringCall {
  uint32_t plane, mask, width, ints_on;
};
std::vector<DeringCall> g_dering;
bool g_watch_writes = false;
// Counted only while g_watch_writes is set, so writes outside the two writers do not show; it
// stays 0 if they mask interrupts throughout.
uint32_t g_writes_with_ints_on = 0;

}  // namespace

// Replaces the real call: it keeps the arguments and the interrupt flag of that moment, and
// answers 0 only for engine HFW_VE_0 with a device.
VYR_STANDIN(int, HFW_DERING_DEBUG_2106,
            (tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t mask, uint32_t width)) {
  g_dering.push_back({plane, mask, width, hk_status_read() & 1u});
  return engine == HFW_VE_0 && dev != nullptr ? 0 : -1;
}

// Looks at the interrupt flag first and then passes the call on unchanged, so watching does not
// disturb the log.
VYR_STANDIN(void, hkd_log_RegWriteEvent, (tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value)) {
  if (g_watch_writes && (hk_status_read() & 1u)) ++g_writes_with_ints_on;
  VYR_REAL(hkd_log_RegWriteEvent)(info, offset, value);
}

namespace ovlk {
namespace {

// Flips the sign bit and subtracts its weight: for width 8, 0x9C gives 156 ^ 128 = 28 and 28 - 128
// = -100. Bits above the width must be clear, which bits() ensures.
int32_t sign_extend(uint32_t v, uint32_t width) {
  const uint32_t m = 1u << (width - 1);
  return static_cast<int32_t>((v ^ m) - m);
}
uint32_t bits(uint32_t v, uint32_t low, uint32_t width) { return (v >> low) & ((1u << width) - 1); }

class HorzFilters : public OvlBoard {
 protected:
  void SetUp() override {
    OvlBoard::SetUp();
    f_ = {};
    // -1 means no sharpness, so the ratio picks the set, and a set count of -1 runs to the end
    // entry. The zeroed block would say neither.
    f_.SharpnessY = f_.SharpnessUV = -1;
    f_.LoadedSetCount = -1;
    g_dering.clear();
  }
  // Both builders run for every target. The ratio, mode and sharpness stay as the test left them,
  // and the ten-tap builder may store a clamped sharpness back.
  void build(uint32_t target, uint32_t chip = 0x14865) {
    info()->chip_id = chip;
    f_.FilterTarget = target;
    disptest::kernel([&] {
      SetupTenTapVidFilter(info(), &f_);
      SetupSixTapVidFilter(info(), &f_);
      return 0;
    });
  }
  // Writes with the CPU held and interrupts on: the writers mask them.
  std::vector<chip::display::DisplayWrite> write(uint32_t chip) {
    // Set again here so that a table built for one chip can be written on another, as the
    // 9-to-17-phase test does.
    info()->chip_id = chip;
    chip::display::log(true);
    g_writes_with_ints_on = 0;
    g_watch_writes = true;
    {
      HkCpu cpu;
      // If interrupts were already off, the count would stay 0 whatever the writers did, and the
      // masking check would prove nothing.
      EXPECT_EQ(hk_status_read() & 1u, 1u);
      WriteTenTapVidFilter(info(), &f_);
      WriteSixTapVidFilter(info(), &f_);
    }
    g_watch_writes = false;
    // Sized for a full log first, then cut to the number of entries that log_read returns.
    std::vector<chip::display::DisplayWrite> w(chip::display::kDisplayLogEntries);
    w.resize(chip::display::log_read(w.data(), static_cast<uint32_t>(w.size())));
    chip::display::log(false);
    return w;
  }
  // Compares the first ten columns of each row, the taps that a ten-tap table uses.
  bool rows_equal(const int16_t (*rows)[VCOEF_COLUMNS], uint32_t count) const {
    for (uint32_t i = 0; i < count; ++i) {
      for (uint32_t t = 0; t < 10; ++t) {
        if (f_.TenTapCoef[i][t] != rows[i][t]) return false;
      }
    }
    return true;
  }
  HorzFilterParams f_{};
};

TEST_F(HorzFilters, TheBuiltInTablesHoldTheirFormAndTheGivenRows) {
  auto sums = [](const int16_t* row, uint32_t taps) {
    int32_t s = 0;
    for (uint32_t t = 0; t < taps; ++t) s += row[t];
    return s;
  };
  // Ratios in 1/4096: 4096 is 1:1, 8192 is 2:1 and 16384 is 4:1.
  const uint32_t ratios[] = {4096, 6144, 8192, 11264, 16384};
  for (const VideoCoefSet* table : {kTenTapSharpened, kTenTapPlain}) {
    for (uint32_t s = 0; s < 5; ++s) {
      EXPECT_EQ(table[s].kind, 14);
      EXPECT_EQ(table[s].key, static_cast<int32_t>(ratios[s]));
      for (uint32_t p = 0; p < 9; ++p) EXPECT_EQ(sums(table[s].coef[p], 10), 512) << s << " " << p;
      if (s > 0) {
        // A stronger reduction spreads weight away from the centre tap: in the plain family it
        // falls from 512 at 1:1 to 180 at 4:1.
        EXPECT_LT(table[s].coef[0][4], table[s - 1].coef[0][4]) << "the low pass narrows with the ratio";
      }
    }
    EXPECT_EQ(table[5].key, VCOEF_END);
    EXPECT_EQ(std::vector<int16_t>(table[4].coef[0], table[4].coef[0] + 10),
              (std::vector<int16_t>{0, -1, 39, 128, 180, 128, 39, -1, 0, 0}));
  }
  EXPECT_EQ(std::vector<int16_t>(kTenTapSharpened[0].coef[0], kTenTapSharpened[0].coef[0] + 10),
            (std::vector<int16_t>{-3, 3, -3, -8, 524, 0, -5, 6, -4, 2}));
  EXPECT_EQ(std::vector<int16_t>(kTenTapPlain[0].coef[0], kTenTapPlain[0].coef[0] + 10),
            (std::vector<int16_t>{0, 0, 0, 0, 512, 0, 0, 0, 0, 0}));
  // The families differ only in the 1:1 set's phase 0.
  for (uint32_t s = 0; s < 5; ++s) {
    for (uint32_t p = s == 0 ? 1 : 0; p < 9; ++p) {
      for (uint32_t t = 0; t < 10; ++t) EXPECT_EQ(kTenTapSharpened[s].coef[p][t], kTenTapPlain[s].coef[p][t]);
    }
  }
  EXPECT_EQ(kTenTap32Phase[0].key, 4096);
  EXPECT_EQ(kTenTap32Phase[1].key, 6144);
  EXPECT_EQ(kTenTap32Phase[2].key, VCOEF_END);
  // Phase 16 of 32 lies halfway between two pixels, so the taps mirror and each half sums to 1 - 6
  // + 25 - 80 + 316 = 256.
  EXPECT_EQ(std::vector<int16_t>(kTenTap32Phase[0].coef[16], kTenTap32Phase[0].coef[16] + 10),
            (std::vector<int16_t>{1, -6, 25, -80, 316, 316, -80, 25, -6, 1}));
  for (uint32_t s = 0; s < 2; ++s) {
    for (uint32_t p = 0; p < 17; ++p) EXPECT_EQ(sums(kTenTap32Phase[s].coef[p], 10), 512);
  }
  EXPECT_EQ(std::vector<int16_t>(kSixTapChroma[0].coef[0], kSixTapChroma[0].coef[0] + 6),
            (std::vector<int16_t>{-43, -20, 640, -20, -45, 0}));
  EXPECT_EQ(std::vector<int16_t>(kSixTapLuma[0].coef[0], kSixTapLuma[0].coef[0] + 6),
            (std::vector<int16_t>{0, 0, 512, 0, 0, 0}));
  for (uint32_t p = 0; p < 17; ++p) {
    EXPECT_EQ(sums(kSixTapLuma[0].coef[p], 6), 512);
    EXPECT_EQ(sums(kSixTapChroma[0].coef[p], 6), 512);
  }
  for (uint32_t r = 0; r < 22; ++r) {
    for (uint32_t p = 0; p < 9; ++p) EXPECT_EQ(sums(kSharpnessRows[r][p], 10), 512);
  }
}

// Runs the generator into a fresh directory and compares bytes, so a table edited by hand, or a
// generator changed without a new table, fails here.
TEST(HorzFilterTables, TheGeneratorWritesTheTablesInTheTree) {
  char dir[] = "/tmp/hfilt-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/sethfilt_tables.inc";
  const std::string run = std::string(VYR_PYTHON3) + " " + VYR_HFILT_GENERATOR + " " + dir;
  ASSERT_EQ(std::system(run.c_str()), 0);
  const std::string cmp = "cmp -s " + out + " " + VYR_HFILT_TABLES;
  EXPECT_EQ(std::system(cmp.c_str()), 0) << "regenerate with scripts/gen_hfilter_tables.py hwaccess/hkd/ovl/filter";
  std::remove(out.c_str());
  // rmdir takes only an empty directory, so the file is removed first.
  rmdir(dir);
}

TEST_F(HorzFilters, TheTenTapTableComesFromTheRatioSharpnessOrLoadedSets) {
  // 2:1 with fuzz 100 on OV1: 409600 / 50 = 8192.
  f_.RatioPercent = 50;
  build(HFILT_OV1_Y);
  EXPECT_TRUE(rows_equal(kTenTapSharpened[2].coef, 9));
  // 409600 / 58 = 7062 is nearest 6144; the plain family on request.
  f_.RatioPercent = 58;
  // Stays set for the builds below, so the 1:1 case also expects the plain family.
  f_.bPlainUnityFilter = 1;
  build(HFILT_OV1_Y);
  // 7062 lies 918 from 6144 and 1130 from 8192.
  EXPECT_TRUE(rows_equal(kTenTapPlain[1].coef, 9));
  // No percentage: 1:1.
  f_.RatioPercent = 0;
  build(HFILT_OV2_UV);
  EXPECT_TRUE(rows_equal(kTenTapPlain[0].coef, 9));
  // Loaded sets come first.
  std::array<VideoCoefSet, 2> loaded{};
  // The rest of the set is zero, so a 99 in the result can only have come from here. As the only
  // loaded set it wins although 9000 is far from the 1:1 ratio of 4096.
  loaded[0].key = 9000;
  loaded[0].coef[3][7] = 99;
  loaded[1].key = VCOEF_END;
  f_.LoadedTenTapSets = loaded.data();
  build(HFILT_OV1_Y);
  EXPECT_EQ(f_.TenTapCoef[3][7], 99);
  // Loaded sets rank before the built-in ones, so the builds below need the pointer cleared.
  f_.LoadedTenTapSets = nullptr;
  // The 32-phase scaler of 0x4884 takes its own sets, 17 phases.
  f_.RatioPercent = 100;
  build(HFILT_OV0_32_Y, 0x14884);
  EXPECT_TRUE(rows_equal(kTenTap32Phase[0].coef, 17));
  // Sharpness 99 is row index 34, 3 index 1 (luma row 16, chroma row 20).
  const struct {
    uint32_t target;
    int32_t sharpness;
    uint32_t row;
  } sharp[] = {{HFILT_OV1_Y, 99, 5}, {HFILT_OV1_Y, 3, 16}, {HFILT_OV1_UV, 3, 20}, {HFILT_OV1_UV, 99, 8}};
  for (const auto& c : sharp) {
    // Both fields get the value, so the target alone decides between the luma and the chroma row.
    // RatioPercent is still 100, so a match also shows that sharpness outranks the ratio.
    f_.SharpnessY = f_.SharpnessUV = c.sharpness;
    build(c.target);
    EXPECT_TRUE(rows_equal(kSharpnessRows[c.row], 9)) << "sharpness " << c.sharpness << " target " << c.target;
  }
  // Above the range the builder clamps to 99 and changes the caller's block, not just its own
  // copy.
  f_.SharpnessY = 150;
  build(HFILT_OV1_Y);
  EXPECT_EQ(f_.SharpnessY, 99) << "stored back";
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
}

TEST_F(HorzFilters, NearestLinearAndTestPatternModes) {
  f_.FilterMode = 1;
  build(HFILT_OV0_Y);
  // The full weight of 512 sits on one tap at each phase: tap 4 of ten and tap 2 of six.
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(f_.TenTapCoef[i][4], 512);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(f_.SixTapCoef[i][2], 512);
  f_.FilterMode = 2;
  build(HFILT_OV0_32_UV, 0x14884);
  // Each phase moves 512 / 32 = 16 from the centre tap to the next one, so phase 16 leaves 512 -
  // 16 x 16 = 256.
  EXPECT_EQ(f_.TenTapCoef[16][4], 256);
  EXPECT_EQ(f_.TenTapCoef[3][5], 48);  // 3 x 512 / 32
  // Phase 31 gives 31 x 16 = 496 to tap 3 and leaves 16 on tap 2.
  EXPECT_EQ(f_.SixTapCoef[31][2], 16);
  EXPECT_EQ(f_.SixTapCoef[31][3], 496);
  // Tap 3 at 200: every phase.
  f_.FilterMode = HFILT_TEST_PATTERN | 3u << 12 | 200;
  build(HFILT_OV1_Y);
  for (uint32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(f_.TenTapCoef[i][3], 200);
    // The pattern replaces the whole row: the centre tap loses the weight it would have in a
    // normal set.
    EXPECT_EQ(f_.TenTapCoef[i][4], 0);
  }
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
  // Above its tap's limit, or a tap past 9: reported.
  f_.FilterMode = HFILT_TEST_PATTERN | 0u << 12 | 32;
  // Tap 0 has a signed 6-bit register field, which ends at 31, so 32 is the first value past it.
  build(HFILT_OV1_Y);
  EXPECT_EQ(hkdtest::tap_count("TEN TAP Coefficient is out of range"), 1u);
  f_.FilterMode = HFILT_TEST_PATTERN | 12u << 12 | 1;
  build(HFILT_OV1_Y);
  EXPECT_EQ(hkdtest::tap_count("TEN TAP Coefficient is index is out of range < 9"), 1u);
  f_.FilterMode = 0;
  // One past HFILT_OV0_32_UV, the last target. The mode goes back to 0 first so that only the
  // target is at fault.
  build(12);
  // The counts add up over the test: two bad patterns and this target make three.
  EXPECT_EQ(hkdtest::tap_count("ASSERT:sethfilt:"), 3u);
  EXPECT_EQ(hkdtest::tap_count("Unsupported filter type for this function"), 1u);
}

TEST_F(HorzFilters, TheSixTapTablesAreOv0s) {
  build(HFILT_OV0_UV);
  for (uint32_t t = 0; t < 6; ++t) EXPECT_EQ(f_.SixTapCoef[5][t], kSixTapChroma[0].coef[5][t]);
  build(HFILT_OV0_Y);
  for (uint32_t t = 0; t < 6; ++t) EXPECT_EQ(f_.SixTapCoef[9][t], kSixTapLuma[0].coef[9][t]);
  // A marker that no built-in six-tap row would leave at this place, to show that the table is not
  // touched.
  f_.SixTapCoef[0][0] = 77;
  build(HFILT_OV1_Y);
  EXPECT_EQ(f_.SixTapCoef[0][0], 77) << "OV1 has no six-tap part";
}

TEST_F(HorzFilters, Ov1AndOv2TablesLandInTheirFields) {
  f_.RatioPercent = 100;
  build(HFILT_OV1_UV);
  // A negative centre checks that the sign survives the division by 4 and the cut to 8 bits: -100
  // is stored as 0x9C.
  f_.TenTapCoef[2][4] = -400;  // written as -100
  const auto w = write(0x14865);
  // Each phase takes four writes, its select and then three coefficient registers, so entry 4 x i
  // starts phase i.
  ASSERT_EQ(w.size(), 9u * 4);
  for (uint32_t i = 0; i < 9; ++i) {
    const auto& sel = w[4 * i];
    EXPECT_EQ(sel.offset, 0x1A70u);
    EXPECT_EQ(bits(sel.stored, 8, 4), i);
    EXPECT_EQ(bits(sel.stored, 16, 1), 1u) << "chroma";
    const uint32_t a = w[4 * i + 1].stored, b = w[4 * i + 2].stored, c = w[4 * i + 3].stored;
    const int16_t* t = f_.TenTapCoef[i];
    EXPECT_EQ(sign_extend(bits(a, 0, 6), 6), t[0]);
    EXPECT_EQ(sign_extend(bits(a, 14, 8), 8), t[2]);
    EXPECT_EQ(sign_extend(bits(a, 22, 9), 9), t[3]);
    // Compared without sign: a centre of 512 is stored as 128, which would read as -128 in a
    // signed 8-bit field.
    EXPECT_EQ(bits(b, 0, 8), static_cast<uint32_t>(t[4] / 4) & 0xFFu) << "the centre's low 8 bits";
    EXPECT_EQ(sign_extend(bits(b, 16, 9), 9), t[6]);
    EXPECT_EQ(sign_extend(bits(c, 8, 7), 7), t[8]);
  }
  EXPECT_EQ(sign_extend(bits(w[4 * 2 + 2].stored, 0, 8), 8), -100);
  EXPECT_EQ(g_writes_with_ints_on, 0u);
  // OV2's registers exist on 0x4865 only.
  build(HFILT_OV2_Y, 0x14884);
  EXPECT_TRUE(write(0x14884).empty());
  build(HFILT_OV2_Y);
  const auto w2 = write(0x14865);
  ASSERT_EQ(w2.size(), 9u * 4);
  EXPECT_EQ(w2[0].offset, 0x1670u);
  EXPECT_EQ(w2[1].offset, 0x1694u);
  EXPECT_TRUE(g_dering.empty());
}

TEST_F(HorzFilters, Ov0OnA32PhaseChipIsWrittenAs17PhasesWithTheKernelWidth) {
  f_.RatioPercent = 100;
  build(HFILT_OV0_Y);  // nine phases, then converted by the writer
  // Copied before the write, because the writer converts f_ in place and changes its target.
  HorzFilterParams nine = f_;
  const auto w = write(0x14884);
  EXPECT_EQ(f_.FilterTarget, static_cast<uint32_t>(HFILT_OV0_32_Y));
  ASSERT_EQ(w.size(), 17u * 5 + 17u);  // then the six-tap table's phase selects
  for (uint32_t i = 0; i < 17; ++i) {
    EXPECT_EQ(w[5 * i].offset, 0x1270u);
    EXPECT_EQ(bits(w[5 * i].stored, 8, 5), i);
    const uint32_t reg4 = w[5 * i + 2].stored;
    EXPECT_EQ(w[5 * i + 2].offset, 0x11F4u);
    // Rows repeat in pairs: phases 0 and 1 show row 0, phases 2 and 3 row 1, and phase 16 alone
    // shows row 8.
    EXPECT_EQ(sign_extend(bits(reg4, 16, 11), 11), nine.TenTapCoef[i / 2][4]) << "phase " << i << " is row i / 2";
    EXPECT_EQ(sign_extend(bits(w[5 * i + 4].stored, 24, 8), 8), nine.TenTapCoef[i / 2][9]);
  }
  EXPECT_EQ(g_writes_with_ints_on, 0u) << "every write with interrupts masked";
  ASSERT_EQ(g_dering.size(), 1u);
  EXPECT_EQ(g_dering[0].plane, 0u);
  EXPECT_EQ(g_dering[0].mask, 7u);
  EXPECT_EQ(g_dering[0].ints_on, 0u);
  // The kernel widths: the identity 2 (taps 4 to 5), taps 1-8 8, 0-8 10.
  const struct {
    uint32_t first, last, width;
  } cases[] = {{4, 4, 2}, {1, 8, 8}, {0, 8, 10}, {5, 9, 6}};
  // The widths match the span from the first to the last tap in use, rounded up to even: taps 5 to
  // 9 are five taps and give 6.
  for (const auto& c : cases) {
    g_dering.clear();
    f_ = {};
    f_.FilterTarget = HFILT_OV0_32_UV;
    // The two ends go into different phases, so the right width comes only from a look at the
    // whole table, not at one row.
    f_.TenTapCoef[3][c.first] = 100;
    f_.TenTapCoef[11][c.last] = 412;
    write(0x14884);
    ASSERT_EQ(g_dering.size(), 1u);
    EXPECT_EQ(g_dering[0].plane, 1u);
    EXPECT_EQ(g_dering[0].width, c.width) << "taps " << c.first << "-" << c.last;
  }
  // On 0x4865 OV0 stays at nine phases, without the kernel width; the six
  // taps of phases 0 to 16 follow in their registers.
  g_dering.clear();
  f_ = {};
  // Clearing the block also wiped the -1 values from SetUp, and the ratio tables are wanted here.
  f_.SharpnessY = f_.SharpnessUV = -1;
  build(HFILT_OV0_Y);
  const auto w9 = write(0x14865);
  EXPECT_EQ(w9.size(), 9u * 5 + 17u);  // the six-tap registers are outside the log
  EXPECT_TRUE(g_dering.empty());
  // Read back from the register itself: it holds taps 2 and 3 of phase 16 in its low and high
  // halves, each as a signed 11-bit field.
  const uint32_t r = disptest::kernel([&] { return lld_rd32(info()->regbase, 0x6704); });
  EXPECT_EQ(sign_extend(bits(r, 0, 11), 11), f_.SixTapCoef[16][2]);
  EXPECT_EQ(sign_extend(bits(r, 16, 11), 11), f_.SixTapCoef[16][3]);
}

}  // namespace
}  // namespace ovlk
