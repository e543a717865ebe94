// Colour management: the register image of the settings, the interface's
// checks, and loading the image into the block's registers of the chip
// model (every access recorded by a register behaviour).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/chip/chip.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/core/vyrcore_board_testing.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/hwl_firmware.h"
#include "tvapp/chiplib/ic/ic_cm.h"
#include "tvapp/chiplib/os/os_device.h"

namespace {

// ---- The register image ----------------------------------------------------------------------------

IccmState defaults() {
  // The default calls fill both the settings and the register image, so the tests below read the
  // image without a separate compute step.
  IccmState s = {};
  for (uint32_t k = 0; k < kIccmRegions; ++k) HfwIccm_DefaultRegion(&s, k);
  HfwIccm_DefaultBlueStretch(&s);
  return s;
}

// A slope is 65536 divided by the window's edge width, rounded to nearest: 710 - 600 = 110 gives
// 595.78, so 596, and 1023 - 512 = 511 gives 128.25, so 128. Equal edges give 0xFFFF instead of a
// division by zero, and edges in the wrong order give 0.
TEST(IccmImage, SlopeCodes) {
  struct Case {
    uint32_t high, low, slope;
  } cases[] = {
      {300, 0, 218},   {512, 0, 128},  {1023, 512, 128}, {150, 50, 655},
      {710, 600, 596}, {5, 5, 0xFFFF}, {0, 0, 0xFFFF},   {101, 100, 65536},  // one code apart: the low 16 bits are 0
      {100, 101, 0},                                                         // the wrong way round
      {1023, 0, 64},
  };
  for (const Case& c : cases) EXPECT_EQ(HfwIccm_Slope(c.high, c.low), c.slope) << c.high << " " << c.low;
}

// Pins the word order of a region image, which the other tests rely on: 4 to 6 angle and ranges, 7
// and 8 the additive vector, 9 boost, 10 to 23 the two rotation windows, then six words each from
// 24 (magnitude), 30 (mirror angle) and 36 (luma). Word 4 is the centre hue in radians times 4096:
// 132.85 degrees is 2.3187, which gives 9497.
TEST(IccmImage, DefaultsOfRegionThree) {
  const IccmState s = defaults();
  // clang-format off
  const std::array<uint32_t, 42> expected = {
      0,    0,    0,    0,                       // controls
      9497, 2344, 118,                           // angle, range, inverse range
      44,   0,                                   // additive vector: sine, cosine part
      10,                                        // boost
      0,    300,  300,  600, 218, 218, 9,        // rotation below the centre: limits, slopes, gain
      0,    512,  512,  1023, 128, 128, 31,      // rotation above the centre
      50,   150,  600,  710, 655, 596,           // magnitude
      0,    0,    0,    1023, 0xFFFF, 64,        // mirror angle
      0,    150,  300,  550, 437, 262,           // luma
  };
  // clang-format on
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(s.regionImage[3].word[i], expected[i]) << "word " << i;
  // Every default display hue lies opposite its region's centre hue.
  for (uint32_t k = 0; k < kIccmRegions; ++k) {
    int32_t d = s.bar[k].ShowColourAngle - s.win[k].ColourAngle;
    // Hues are signed, so the difference may come out a full turn too low. For a centre of
    // 1328500, a display hue of -471500 gives -1800000, which wraps to 1800000. The tolerance
    // below is one unit, 1/10000 degree.
    if (d < 0) d += 3600000;
    EXPECT_NEAR(d, 1800000, 1) << k;
  }
  EXPECT_EQ(s.win[0].LumaLimits.Low1, 10u);
  // Word 36 is the first luma limit. Region 0 starts at 10 where region 3 has 0, so the defaults
  // differ by region.
  EXPECT_EQ(s.regionImage[0].word[36], 10u);
}

TEST(IccmImage, DefaultsOfTheBlueStretch) {
  const IccmState s = defaults();
  // Words 4 to 7 are the luma thresholds and 8 and 9 their slopes: 65536 / (764 - 512) = 260 and
  // 65536 / (1023 - 1000) = 2849. Words 10 to 13 are the magnitude thresholds; the equal pair 0, 0
  // gives the slope 0xFFFF and 0 to 100 gives 655. Word 1 is a negative part in ten bits: 1015
  // stands for -9.
  const std::array<uint32_t, 16> expected = {32,  1015, 0, 0, 512, 764, 1000,   1023,
                                             260, 2849, 0, 0, 0,   100, 0xFFFF, 655};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(s.blueStretchImage.word[i], expected[i]) << "word " << i;
}

TEST(IccmImage, AdditiveVectorAndRangeCodes) {
  IccmState s = defaults();
  // Both references point into the one state, so edits pile up through the test. A changed setting
  // reaches the image only with the next compute call.
  IccmBarCntl& bar = s.bar[2];
  IccmWinCntl& win = s.win[2];
  // Full gain at 90 degrees saturates the sine part; at -90 degrees it
  // saturates at -512 (0x200 in ten bits).
  bar.AdditiveAngle = 900000;
  bar.AdditiveGain = 10000;
  HfwIccm_ComputeRegion(&s, 2);
  EXPECT_EQ(s.regionImage[2].word[7], 511u);
  EXPECT_EQ(s.regionImage[2].word[8], 0u);
  bar.AdditiveAngle = -900000;
  HfwIccm_ComputeRegion(&s, 2);
  EXPECT_EQ(s.regionImage[2].word[7], 0x200u);
  // Showing the detected area: the show hue at magnitude 0.5, whatever the gain.
  bar.ShowDetectedArea = 1;
  bar.ShowColourAngle = 0;
  // Three different gains must give the same vector, because showing the area replaces the gain by
  // 0.5. At hue 0 the sine part is 0 and the cosine part is 224 / 0.503 = 445.3, cut to 445.
  for (uint32_t gain : {0u, 700u, 10000u}) {
    bar.AdditiveGain = gain;
    HfwIccm_ComputeRegion(&s, 2);
    EXPECT_EQ(s.regionImage[2].word[7], 0u);
    EXPECT_EQ(s.regionImage[2].word[8], 445u) << "0.5 x 448 / 0.503";
    EXPECT_EQ(s.regionImage[2].word[3], 1u);
  }
  // A negative centre hue wraps in 15 bits; a range of 0 gives the range
  // code 128 and an inverse range code of all ones.
  win.ColourAngle = -103619;
  win.ColourRange = 0;
  HfwIccm_ComputeRegion(&s, 2);
  // In radians the hue is -0.18085, and times 4096 that is -740.76. The code is cut toward zero to
  // -740, not rounded to -741, before the mask keeps its low 15 bits.
  EXPECT_EQ(s.regionImage[2].word[4], 0x7FFFu & static_cast<uint32_t>(-740));  // -10.36 degrees x 4096
  EXPECT_EQ(s.regionImage[2].word[5], 128u);
  EXPECT_EQ(s.regionImage[2].word[6], 0xFFFFu);
  // The boost code: gain / 100 x 5.12.
  bar.BoostGain = 150;
  HfwIccm_ComputeRegion(&s, 2);
  // 150 / 100 x 5.12 = 7.68, and the fraction is dropped.
  EXPECT_EQ(s.regionImage[2].word[9], 7u);

  IccmBlueStretch& b = s.blueStretch;
  b.ShowDetectedArea = 1;
  // A stretch gain of 0 would give a zero vector if it were used, so the non-zero result shows
  // that the display magnitude of 0.5 takes its place.
  b.StretchGain = 0;
  b.ShowColourAngle = 900000;
  HfwIccm_ComputeBlueStretch(&s);
  // The blue stretch stores its vector the other way round from a region: word 0 is the cosine
  // part, 0 at 90 degrees, and word 1 the sine part.
  EXPECT_EQ(s.blueStretchImage.word[0], 0u);
  EXPECT_EQ(s.blueStretchImage.word[1], 319u) << "0.5 x 448 / 0.701";
}

// ---- The interface on the host board -----------------------------------------------------------------

// Accesses of the colour-management registers, in order.
struct Access {
  char kind;  // 'R' or 'W'
  uint32_t offset;
};
// Where the register behaviours log their accesses. It is null outside a running test, and then
// accesses work without being logged.
std::vector<Access>* g_accesses = nullptr;

// Logs the register's offset in the window, not its physical address, and returns the stored value
// unchanged, so that read-modify-write code sees what was last written.
uint32_t record_read(void*, uint32_t phys, uint32_t* stored) {
  if (g_accesses) g_accesses->push_back({'R', phys - chip::kRegWindowPhys});
  return *stored;
}
// The merge applies the write mask, so the model keeps the unmasked bits. Only the access is
// logged, not its value; the tests check values with reg_peek.
void record_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  if (g_accesses) g_accesses->push_back({'W', phys - chip::kRegWindowPhys});
  *stored = chip::merge(*stored, value, mask);
}

// The range takes in the enable register at 0x6500, which has to stay untouched when the settings
// are loaded, and a neighbour at each end to catch a stray access.
constexpr uint32_t kFirstWatched = 0x64FC;  // one register either side of the block's
constexpr uint32_t kLastWatched = 0x6680;

class Iccm : public coretest::CoreBoard {
 protected:
  void SetUp() override {
    start();
    // A private block that starts as zeros, like the shared one before its first reset. The tests
    // reach it through the context, except the last, which opens the shared block.
    block_ = std::make_unique<HWLFIRMWARE>();
    std::memset(block_.get(), 0, sizeof(HWLFIRMWARE));
    context_ = {0, 0x4884, block_.get()};
    for (uint32_t r = kFirstWatched; r <= kLastWatched; r += 4)
      ASSERT_GE(chip::set_behaviour(chip::kRegWindowPhys + r, record_read, record_write, nullptr), 0);
    // Logging starts last, so nothing done while the board is being set up counts as an access of
    // the test.
    g_accesses = &accesses_;
  }
  void TearDown() override {
    // The pointer must go before the board is torn down and the fixture with its vector is
    // destroyed; a later register access would otherwise write through a dangling pointer.
    g_accesses = nullptr;
    CoreBoard::TearDown();
  }
  // Pokes and peeks bypass the behaviours and are not logged, so tests can prepare and inspect
  // registers without disturbing the access counts.
  void preset(uint32_t value) {
    for (uint32_t r = kFirstWatched; r <= kLastWatched; r += 4) chip::reg_poke(r, value);
  }
  // A failed ASSERT in here leaves only this helper; the calling test is marked as failed but runs
  // on.
  void reset_all() {
    for (uint32_t k = 0; k < kIccmRegions; ++k) {
      ASSERT_EQ(HfwIccm_ResetBarCntl(&context_, 0, k), HFW_ICCM_OK);
      ASSERT_EQ(HfwIccm_ResetWinCntl(&context_, 0, k), HFW_ICCM_OK);
    }
    ASSERT_EQ(HfwIccm_ResetBlueStretch(&context_, 0), HFW_ICCM_OK);
  }
  IccmState& state() { return block_->iccm; }

  std::unique_ptr<HWLFIRMWARE> block_;
  HwlChipInfo context_ = {};
  std::vector<Access> accesses_;
};

// Bits of each register outside its fields, by kind of register.
uint32_t kept_bits(uint32_t reg) {
  if (reg == 0x6504) return 0xFC00u | 1u << 26 | 1u << 27 | 1u << 30 | 1u << 31;
  if (reg < 0x6520) {
    const uint32_t i = (reg - 0x6504) / 4;
    // The fourth and seventh registers hold two 16-bit slopes each and have no spare bits; the
    // others hold a pair of ten-bit fields.
    return i == 3 || i == 6 ? 0 : 0xFC00FC00u;
  }
  // The regions follow one another every 0x58 bytes, 22 registers each, with the same layout, so
  // the remainder identifies the kind of register.
  switch ((reg - 0x6520) % 0x58) {
    case 0x00: return 0xFFFF8888u;  // 3, 7, 11, 15-31
    // The angle takes bits 0 to 14 and the range bits 16 to 28. Region 3's 9497 and 2344, loaded
    // over all ones, therefore read 0xE928A519.
    case 0x04: return 0xE0008000u;  // 15, 29-31
    case 0x08: return 0xFFFFF000u;
    case 0x10: return 0xFFFFFC00u;
    case 0x20:
    case 0x30: return 0xFFFFFF00u;
    case 0x1C:
    case 0x2C:
    case 0x3C:
    case 0x48:
    case 0x54: return 0;          // slopes
    default: return 0xFC00FC00u;  // a pair of ten-bit fields
  }
}

TEST_F(Iccm, ResetsAndApplyLoadEveryRegisterOnceInAscendingOrder) {
  reset_all();
  EXPECT_TRUE(accesses_.empty()) << "settings alone never reach the registers";
  // Starting from all ones exposes any bit outside the fields that the load clears. The second
  // pass, over zeros, exposes any that it sets.
  preset(0xFFFFFFFFu);
  ASSERT_EQ(HfwIccm_ApplyNewSettings(&context_, 0), HFW_ICCM_OK);
  // There are 7 blue-stretch registers and 4 x 22 region registers, 95 in all. Each takes one read
  // and one write, so even entries of the log are reads and the odd ones after them the matching
  // writes.
  ASSERT_EQ(accesses_.size(), 2u * kIccmLoadedRegs);
  for (int i = 0; i < kIccmLoadedRegs; ++i) {
    const uint32_t reg = 0x6504 + 4u * static_cast<uint32_t>(i);
    EXPECT_EQ(accesses_[2 * static_cast<size_t>(i)].kind, 'R');
    EXPECT_EQ(accesses_[2 * static_cast<size_t>(i)].offset, reg);
    EXPECT_EQ(accesses_[2 * static_cast<size_t>(i) + 1].kind, 'W');
    EXPECT_EQ(accesses_[2 * static_cast<size_t>(i) + 1].offset, reg);
  }
  EXPECT_EQ(chip::reg_peek(0x6500), 0xFFFFFFFFu) << "the enable register is not loaded";
  EXPECT_EQ(chip::reg_peek(0x6680), 0xFFFFFFFFu);

  // Every bit outside the fields kept its one; the fields hold the image.
  std::array<uint32_t, kIccmLoadedRegs> with_ones;
  for (int i = 0; i < kIccmLoadedRegs; ++i) {
    const uint32_t reg = 0x6504 + 4u * static_cast<uint32_t>(i);
    with_ones[static_cast<size_t>(i)] = chip::reg_peek(reg);
    EXPECT_EQ(with_ones[static_cast<size_t>(i)] & kept_bits(reg), kept_bits(reg)) << std::hex << reg;
  }
  // In the first value, 0xCFF7FC20, bits 0 to 9 hold 32 and bits 16 to 25 hold 1015; bits 28 and
  // 29 are zero because the stretch is off by default. The remaining ones are the kept bits.
  const std::array<uint32_t, 7> blue = {0xCFF7FC20, 0xFEFCFE00, 0xFFFFFFE8, 0x0B210104,
                                        0xFC00FC00, 0xFC64FC00, 0x028FFFFF};
  for (size_t i = 0; i < blue.size(); ++i) EXPECT_EQ(with_ones[i], blue[i]) << "blue stretch register " << i;
  // clang-format off
  const std::array<uint32_t, 22> region3 = {
      0xFFFF8888, 0xE928A519, 0xFFFFF076, 0xFC00FC2C, 0xFFFFFC0A, 0xFD2CFC00, 0xFE58FD2C, 0x00DA00DA,
      0xFFFFFF09, 0xFE00FC00, 0xFFFFFE00, 0x00800080, 0xFFFFFF1F, 0xFC96FC32, 0xFEC6FE58, 0x0254028F,
      0xFC00FC00, 0xFFFFFC00, 0x0040FFFF, 0xFC96FC00, 0xFE26FD2C, 0x010601B5};
  // clang-format on
  for (size_t i = 0; i < region3.size(); ++i)
    EXPECT_EQ(with_ones[7 + 3 * 22 + i], region3[i]) << "region 3 register " << i;

  // On registers of zeros only the fields are set, to the same values.
  preset(0);
  // Without this the log would still hold the first load's accesses and the count below would
  // double.
  accesses_.clear();
  ASSERT_EQ(HfwIccm_ApplyNewSettings(&context_, 0), HFW_ICCM_OK);
  EXPECT_EQ(accesses_.size(), 2u * kIccmLoadedRegs);
  for (int i = 0; i < kIccmLoadedRegs; ++i) {
    const uint32_t reg = 0x6504 + 4u * static_cast<uint32_t>(i);
    EXPECT_EQ(chip::reg_peek(reg), with_ones[static_cast<size_t>(i)] & ~kept_bits(reg)) << std::hex << reg;
  }
}

TEST_F(Iccm, SettingsAreStoredReadBackAndLoaded) {
  reset_all();
  IccmWinCntl win = {};
  ASSERT_EQ(HfwIccm_GetWinCntl(&context_, 0, 1, &win), HFW_ICCM_OK);
  EXPECT_EQ(win.ColourRange, 348090u);
  win.ColourRange = 0;
  // The rising edge is one code wide, so its slope is 65536 / 1; the falling edge has no width and
  // gets 0xFFFF. These are the two extremes that the register's 16-bit halves have to take.
  win.MagnitudeLimits = {10, 11, 20, 20};  // one code apart, then equal
  ASSERT_EQ(HfwIccm_SetWinCntl(&context_, 0, 1, &win), HFW_ICCM_OK);
  IccmBarCntl bar = {};
  ASSERT_EQ(HfwIccm_GetBarCntl(&context_, 0, 1, &bar), HFW_ICCM_OK);
  EXPECT_EQ(bar.AdditiveAngle, -1590000);
  bar.BoostEn = 5;
  bar.RotationEn = 0xF;  // three bits reach the register
  ASSERT_EQ(HfwIccm_SetBarCntl(&context_, 0, 1, &bar), HFW_ICCM_OK);
  IccmBlueStretch blue = {};
  ASSERT_EQ(HfwIccm_GetBlueStretch(&context_, 0, &blue), HFW_ICCM_OK);
  EXPECT_EQ(blue.StretchColourAngle, -223000);
  blue.Enable = 1;
  ASSERT_EQ(HfwIccm_SetBlueStretch(&context_, 0, &blue), HFW_ICCM_OK);
  EXPECT_TRUE(accesses_.empty());

  IccmWinCntl back = {};
  ASSERT_EQ(HfwIccm_GetWinCntl(&context_, 0, 1, &back), HFW_ICCM_OK);
  // A byte comparison works here because the struct is 22 four-byte fields with no padding.
  EXPECT_EQ(std::memcmp(&back, &win, sizeof win), 0);
  EXPECT_EQ(state().regionImage[1].word[5], 128u);
  EXPECT_EQ(state().regionImage[1].word[6], 0xFFFFu);
  EXPECT_EQ(state().regionImage[1].word[28], 65536u);

  preset(0);
  ASSERT_EQ(HfwIccm_ApplyNewSettings(&context_, 0), HFW_ICCM_OK);
  const uint32_t b1 = 0x6520 + 0x58;
  // The enables are three-bit fields four bits apart: boost in bits 4 to 6, rotation in bits 8 to
  // 10. The 0xF set above is cut to 7 and does not spill into the field beside it.
  EXPECT_EQ(chip::reg_peek(b1) & 0x777u, 0x750u) << "rotation 7, boost 5";
  EXPECT_EQ(chip::reg_peek(b1 + 0x04) >> 16, 128u);
  EXPECT_EQ(chip::reg_peek(b1 + 0x08), 0xFFFu) << "12 bits of the inverse range code";
  EXPECT_EQ(chip::reg_peek(b1 + 0x3C), 0xFFFF0000u) << "a slope of 65536 reaches the register as 0";
  EXPECT_EQ(chip::reg_peek(0x6504) >> 28, 1u) << "blue stretch enabled";

  // The reset operations restore bar and window controls together.
  ASSERT_EQ(HfwIccm_ResetWinCntl(&context_, 0, 1), HFW_ICCM_OK);
  ASSERT_EQ(HfwIccm_GetBarCntl(&context_, 0, 1, &bar), HFW_ICCM_OK);
  EXPECT_EQ(bar.BoostEn, 0u);
  // Puts the changed window back, because the window reset above restored it. Otherwise the bar
  // reset would have nothing to restore and the final check would prove nothing.
  ASSERT_EQ(HfwIccm_SetWinCntl(&context_, 0, 1, &win), HFW_ICCM_OK);
  ASSERT_EQ(HfwIccm_ResetBarCntl(&context_, 0, 1), HFW_ICCM_OK);
  ASSERT_EQ(HfwIccm_GetWinCntl(&context_, 0, 1, &back), HFW_ICCM_OK);
  EXPECT_EQ(back.ColourRange, 348090u);
}

TEST_F(Iccm, EnableSwitchesBitZeroOnly) {
  chip::reg_poke(0x6500, 0x12345678);
  // Only bit 0 of the argument counts: 3 switches on and 2 switches off. The other bits of the
  // register keep their value.
  ASSERT_EQ(HfwIccm_Enable(&context_, 0, 3), HFW_ICCM_OK);
  EXPECT_EQ(chip::reg_peek(0x6500), 0x12345679u);
  int on = -1;
  ASSERT_EQ(HfwIccm_IsEnabled(&context_, 0, &on), HFW_ICCM_OK);
  EXPECT_EQ(on, 1);
  ASSERT_EQ(HfwIccm_Enable(&context_, 0, 2), HFW_ICCM_OK);
  EXPECT_EQ(chip::reg_peek(0x6500), 0x12345678u);
  ASSERT_EQ(HfwIccm_IsEnabled(&context_, 0, &on), HFW_ICCM_OK);
  EXPECT_EQ(on, 0);
  for (const Access& a : accesses_) EXPECT_EQ(a.offset, 0x6500u);
  // Each of the two switches reads and writes the register and each of the two queries reads it
  // once: 2 x 2 + 2 = 6.
  EXPECT_EQ(accesses_.size(), 6u);
}

TEST_F(Iccm, ChecksRunInTheOrderContextInstanceRegionPointer) {
  reset_all();
  const IccmState before = state();
  preset(0x5A5A5A5A);
  const HwlChipInfo no_block = {0, 0x4884, nullptr};
  IccmBarCntl bar = {};
  IccmWinCntl win = {};
  IccmBlueStretch blue = {};
  int on = 0;
  struct Case {
    const char* what;
    bool window;  // takes a window control, else a bar control
    // The lambdas capture nothing and so convert to this plain function pointer. Passing the data
    // as void* lets one loop drive calls with different structs; the window flag must match the
    // type each lambda casts back to.
    int (*call)(const HwlChipInfo*, uint32_t instance, uint32_t region, void* data);
  };
  // clang-format off
  const Case calls[] = {
      {"GetBarCntl", false, [](const HwlChipInfo* c, uint32_t i, uint32_t r, void* d) {
         return HfwIccm_GetBarCntl(c, i, r, static_cast<IccmBarCntl*>(d));
       }},
      {"SetBarCntl", false, [](const HwlChipInfo* c, uint32_t i, uint32_t r, void* d) {
         return HfwIccm_SetBarCntl(c, i, r, static_cast<IccmBarCntl*>(d));
       }},
      {"GetWinCntl", true, [](const HwlChipInfo* c, uint32_t i, uint32_t r, void* d) {
         return HfwIccm_GetWinCntl(c, i, r, static_cast<IccmWinCntl*>(d));
       }},
      {"SetWinCntl", true, [](const HwlChipInfo* c, uint32_t i, uint32_t r, void* d) {
         return HfwIccm_SetWinCntl(c, i, r, static_cast<IccmWinCntl*>(d));
       }},
  };
  // clang-format on
  for (const Case& c : calls) {
    void* data = c.window ? static_cast<void*>(&win) : static_cast<void*>(&bar);
    // Each call carries several wrong arguments at once, and the code returned tells which check
    // ran first. Mending them one by one, from the context to the data pointer, walks through the
    // whole order.
    EXPECT_EQ(c.call(nullptr, 1, 4, nullptr), HFW_ICCM_NULL_POINTER) << c.what;
    EXPECT_EQ(c.call(&no_block, 1, 4, nullptr), HFW_ICCM_NULL_POINTER) << c.what << ": a context without its block";
    EXPECT_EQ(c.call(&context_, 1, 4, nullptr), HFW_ICCM_BAD_INSTANCE) << c.what;
    EXPECT_EQ(c.call(&context_, 1, 0, data), HFW_ICCM_BAD_INSTANCE) << c.what;
    EXPECT_EQ(c.call(&context_, 0, 4, nullptr), HFW_ICCM_BAD_REGION) << c.what;
    EXPECT_EQ(c.call(&context_, 0, 4, data), HFW_ICCM_BAD_REGION) << c.what;
    EXPECT_EQ(c.call(&context_, 0, 3, nullptr), HFW_ICCM_NULL_POINTER) << c.what;
  }
  EXPECT_EQ(HfwIccm_ResetBarCntl(&context_, 1, 0), HFW_ICCM_BAD_INSTANCE);
  EXPECT_EQ(HfwIccm_ResetWinCntl(&context_, 0, 4), HFW_ICCM_BAD_REGION);
  EXPECT_EQ(HfwIccm_ResetBarCntl(nullptr, 1, 4), HFW_ICCM_NULL_POINTER);
  EXPECT_EQ(HfwIccm_GetBlueStretch(&context_, 1, nullptr), HFW_ICCM_BAD_INSTANCE);
  EXPECT_EQ(HfwIccm_GetBlueStretch(&context_, 0, nullptr), HFW_ICCM_NULL_POINTER);
  EXPECT_EQ(HfwIccm_SetBlueStretch(&context_, 1, &blue), HFW_ICCM_BAD_INSTANCE);
  EXPECT_EQ(HfwIccm_SetBlueStretch(nullptr, 0, &blue), HFW_ICCM_NULL_POINTER);
  EXPECT_EQ(HfwIccm_ResetBlueStretch(&context_, 1), HFW_ICCM_BAD_INSTANCE);
  EXPECT_EQ(HfwIccm_Enable(&context_, 1, 1), HFW_ICCM_BAD_INSTANCE);
  EXPECT_EQ(HfwIccm_Enable(nullptr, 0, 1), HFW_ICCM_NULL_POINTER);
  EXPECT_EQ(HfwIccm_IsEnabled(&context_, 1, &on), HFW_ICCM_BAD_INSTANCE);
  EXPECT_EQ(HfwIccm_IsEnabled(&context_, 0, nullptr), HFW_ICCM_NULL_POINTER);
  EXPECT_EQ(HfwIccm_ApplyNewSettings(&context_, 1), HFW_ICCM_BAD_INSTANCE);
  EXPECT_EQ(HfwIccm_ApplyNewSettings(&no_block, 0), HFW_ICCM_NULL_POINTER);

  // Nothing was touched: neither the settings nor a register.
  EXPECT_EQ(std::memcmp(&state(), &before, sizeof before), 0);
  EXPECT_TRUE(accesses_.empty());
  // The pattern was poked before the failing calls, so a register written by any of them would
  // stand out even if the log missed it.
  for (uint32_t r = kFirstWatched; r <= kLastWatched; r += 4) EXPECT_EQ(chip::reg_peek(r), 0x5A5A5A5Au);
}

// The state lives in the shared firmware block: a second process of the
// chip library resets and loads it, the first one sees the result.
int reset_in_another_process(void*) {
  // Library state held by the process is forgotten before initialising, so this process opens the
  // device and the shared block for itself. Each step that fails returns its own code, 10 to 15,
  // which tells in the parent's assertion where it stopped.
  Os_HostForgetDevice();
  VyrCore_HostForgetCore();
  Hwl_HostForgetContexts();
  if (VyrCore_Initialize() != 0) return 10;
  void* block = HwlFwOpen();
  if (!block) return 11;
  const HwlChipInfo context = {0, 0x4884, block};
  // Resetting the bar controls is enough, as that restores the region's window controls too; the
  // parent checks a window value.
  for (uint32_t k = 0; k < kIccmRegions; ++k)
    if (HfwIccm_ResetBarCntl(&context, 0, k) != 0) return 12;
  if (HfwIccm_ResetBlueStretch(&context, 0) != 0) return 13;
  if (HfwIccm_ApplyNewSettings(&context, 0) != 0) return 14;
  if (HfwIccm_Enable(&context, 0, 1) != 0) return 15;
  HwlFwClose();
  VyrCore_Terminate();
  return 0;
}

TEST_F(Iccm, TheStateIsSharedByTheProcessesOfTheChipLibrary) {
  g_accesses = nullptr;  // the child's accesses are its own
  void* block = HwlFwOpen();
  ASSERT_NE(block, nullptr);
  // The reference points into the opened block, so it may be used only until the HwlFwClose at the
  // end.
  const IccmState& shared = static_cast<HWLFIRMWARE*>(block)->iccm;
  EXPECT_EQ(shared.win[3].ColourAngle, 0) << "all zero until the first reset";
  // The parent later compares whole registers, so bits outside the fields must start as zero. This
  // also clears the enable register, which the other process sets to 1.
  preset(0);
  ASSERT_EQ(vyrtest::run_in_child(reset_in_another_process, nullptr), 0);
  EXPECT_EQ(shared.win[3].ColourAngle, 1328500);
  EXPECT_EQ(shared.regionImage[3].word[4], 9497u);
  // Region 3 starts at 0x6520 + 3 x 0x58 = 0x6628, and its second register holds the angle and,
  // from bit 16, the range.
  EXPECT_EQ(chip::reg_peek(0x6628 + 0x04), 9497u | 2344u << 16);
  EXPECT_EQ(chip::reg_peek(0x6500), 1u);
  HwlFwClose();
}

}  // namespace
