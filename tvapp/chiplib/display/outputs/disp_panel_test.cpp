// Display 1's panel interface on the chip model: the LVDS mapping and link
// format, the LVDS default, dither, output levels, sync widths and the
// active-window trim.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_model.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/display_testing.h"
#include "tvapp/chiplib/display/outputs/disp_panel.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"

namespace {

using namespace dispreg;
using disptest::DisplayBoard;

// Checks the panel functions by presetting registers of the chip model, calling a function, and
// comparing the registers, the display state and, where order or absence matters, the log of
// register writes. The fixture selects display 1 and fills the LVDS mapping registers with ones,
// so a field that a load left alone can be told from one it wrote. Some tests go through the entry
// points that take the handle, others call the internal functions with the instance.
constexpr uint32_t kMapFill = 0xC0000000u | 0x3FFFFFFFu;  // every mapping field 63, bits 30-31 set

class DispPanel : public DisplayBoard {
 protected:
  void SetUp() override {
    DisplayBoard::SetUp();
    use_display(1);
    for (uint32_t j = 0; j < kDispLvdsMapRegisters; ++j) chip::reg_poke(kLvdsMap0 + 4 * j, kMapFill);
  }
  void TearDown() override {
    // A failed ASSERT leaves a test early, perhaps with the write log still on, so it is switched
    // off here for the next test.
    chip::display::log(false);
    DisplayBoard::TearDown();
  }
  // Builds n bytes counting down from 40 and a closing 255: bytes(21) holds 40 to 20, and bytes(0)
  // just the 255. None of the data bytes is 63, the fill value. With n above 41 a 255 would appear
  // inside the data.
  std::vector<uint8_t> bytes(size_t n) {
    std::vector<uint8_t> b(n + 1);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(40 - i);
    b[n] = 255;
    return b;
  }
  // The request points at the caller's table without copying it, so the vector must outlive the
  // call. Fields not named here are zero, which leaves both options off.
  DispPanelTableRequest request(const uint8_t* table, uint32_t selector = 0, uint32_t format = 1) {
    DispPanelTableRequest r = {};
    r.table = table;
    r.link_word = 0x55;
    r.selector = selector;
    r.link_format = format;
    return r;
  }
  uint32_t map(uint32_t j) { return chip::reg_peek(kLvdsMap0 + 4 * j); }
};

TEST_F(DispPanel, MappingNeedsTwentyOneBytes) {
  // 21 bytes: all seven registers, five 6-bit fields each; fields past the
  // table keep their value.
  auto table = bytes(21);
  DispPanelTableRequest r = request(table.data());
  ASSERT_EQ(HwlDisp_SetPanelTable(h1_, &r), 0);
  for (uint32_t j = 0; j < kDispLvdsMapRegisters; ++j) {
    uint32_t want = 0xC0000000u;
    for (uint32_t f = 0; f < 5; ++f) {
      // Byte n belongs to register n / 5, field n % 5. Byte 20 is the last one, in the lowest
      // field of register 4 with value 20; the other fields of that register and all of registers
      // 5 and 6 keep 63.
      const uint32_t n = 5 * j + f;
      want |= (n < 21 ? 40u - n : 63u) << (6 * f);
    }
    EXPECT_EQ(map(j), want) << j;
  }
  EXPECT_EQ(st1_->panel_table_set, 1u);
  EXPECT_EQ(st1_->panel_table.has_table, 1u);
  EXPECT_EQ(std::memcmp(st1_->panel_table.table, table.data(), 21), 0) << "a copy of the bytes";
  EXPECT_EQ(st1_->panel_table.table[21], 255);

  // 20 bytes, or a table whose first byte is 255: no mapping register is
  // written, the link bits are.
  for (size_t n : {20u, 0u}) {
    for (uint32_t j = 0; j < kDispLvdsMapRegisters; ++j) chip::reg_poke(kLvdsMap0 + 4 * j, kMapFill);
    chip::reg_poke(kLvdsControl, 0);
    auto shorter = bytes(n);
    r = request(shorter.data());
    chip::display::log(true);
    ASSERT_EQ(HwlDisp_SetPanelTable(h1_, &r), 0);
    chip::display::log(false);
    std::vector<chip::display::DisplayWrite> log(64);
    log.resize(chip::display::log_read(log.data(), 64));
    for (const auto& w : log) {
      EXPECT_FALSE(w.offset >= kLvdsMap0 && w.offset <= kLvdsMap0 + 24) << n << " bytes wrote " << std::hex << w.offset;
    }
    EXPECT_NE(chip::reg_peek(kLvdsControl) & 1u << 28, 0u);
  }

  // A table longer than 35 bytes stops after byte 35.
  std::vector<uint8_t> longer(50, 7);
  r = request(longer.data());
  ASSERT_EQ(HwlDisp_SetPanelTable(h1_, &r), 0);
  // Register 6 holds bytes 30 to 34, the end of the mapping. The table has no 255, so it is the
  // 35-byte limit that ends the load.
  EXPECT_EQ(map(6), 0xC0000000u | 7u | 7u << 6 | 7u << 12 | 7u << 18 | 7u << 24);
  // Without a byte table: the identity 0 to 34.
  r = request(nullptr);
  ASSERT_EQ(HwlDisp_SetPanelTable(h1_, &r), 0);
  EXPECT_EQ(map(1), 0xC0000000u | 5u | 6u << 6 | 7u << 12 | 8u << 18 | 9u << 24);
  EXPECT_EQ(st1_->panel_table.has_table, 0u);
}

TEST_F(DispPanel, LinkBitsAndFormats) {
  const uint32_t formats[12] = {0x3887100, 0x788F100, 0x3086100, 0x708E100, 0x2084100, 0x608C100,
                                0x3807000, 0x780F000, 0x3006000, 0x700E000, 0x2004000, 0x600C000};
  for (uint32_t f = 0; f < 12; ++f) {
    // Starting from all ones shows that a format also clears the bits it does not use. The mask
    // 0x788F100 covers the bits of all twelve formats; 6 to 11 equal 0 to 5 without bits 8 and 19.
    chip::reg_poke(kLvdsControl, 0xFFFFFFFFu);
    DispPanelTableRequest r = request(nullptr, 0, f);
    ASSERT_EQ(HwlDisp_SetPanelTable(h1_, &r), 0) << f;
    EXPECT_EQ(chip::reg_peek(kLvdsControl) & 0x788F100u, formats[f]) << f;
  }
  // Selector 0 without option A: bits 9 and 10, link mode 2; with it: bits
  // 20 and 21, link mode 0. Selector 1: all four, link mode 6 with option
  // B, else 4. Bits 0 and 28 set every time; 0x6044 takes the link word.
  const struct {
    // An option that belongs to the other selector must have no effect: the first case sets B with
    // selector 0, the third sets A with selector 1.
    uint32_t selector, a, b, bits;
  } cases[] = {
      {0, 0, 1, 1u << 9 | 1u << 10 | 2u << 1},
      {0, 1, 0, 1u << 20 | 1u << 21},
      {1, 1, 0, 1u << 9 | 1u << 10 | 1u << 20 | 1u << 21 | 4u << 1},
      {1, 0, 1, 1u << 9 | 1u << 10 | 1u << 20 | 1u << 21 | 6u << 1},
  };
  for (const auto& c : cases) {
    chip::reg_poke(kLvdsControl, 0);
    chip::reg_poke(DVO_CRTC_H_SYNC_STRT_WID, 0);
    chip::reg_poke(DVO_CRTC_V_SYNC_STRT_WID, 0);
    DispPanelTableRequest r = request(nullptr, c.selector, 6);
    r.option_a = c.a;
    r.option_b = c.b;
    ASSERT_EQ(HwlDisp_SetPanelTable(h1_, &r), 0);
    EXPECT_EQ(chip::reg_peek(kLvdsControl) & ~0x788F100u, c.bits | 1u | 1u << 28) << c.selector << c.a << c.b;
    EXPECT_EQ(chip::reg_peek(DVO_CRTC_H_SYNC_STRT_WID), 3u << 28);
    EXPECT_EQ(chip::reg_peek(DVO_CRTC_V_SYNC_STRT_WID), 1u << 28);
    EXPECT_EQ((chip::reg_peek(kLvdsLinkWord) >> 5) & 0x7F, 0x55u);
  }

  // Link format 12: 6, after the mapping and link bits are written; the
  // display does not record the table.
  st1_->panel_table_set = 0;
  chip::reg_poke(kLvdsControl, 0);
  auto table = bytes(21);
  DispPanelTableRequest bad = request(table.data(), 0, 12);
  EXPECT_EQ(HwlDisp_SetPanelTable(h1_, &bad), HWL_ERROR_BAD_SIZE);
  EXPECT_EQ(map(0) & 0x3F, 40u);
  EXPECT_NE(chip::reg_peek(kLvdsControl) & 1u << 28, 0u);
  EXPECT_EQ(chip::reg_peek(kLvdsControl) & 0x788F100u, 0u);
  // The successful loads above had set this flag, so the test cleared it before the failing load,
  // which must leave it clear.
  EXPECT_EQ(st1_->panel_table_set, 0u);
}

TEST_F(DispPanel, NullRequestSwitchesTheTableOff) {
  DispPanelTableRequest r = request(nullptr);
  ASSERT_EQ(HwlDisp_SetPanelTable(h1_, &r), 0);
  EXPECT_EQ(st1_->panel_table_set, 1u);
  chip::reg_poke(DAC0_CNTL, 0xFFFFFFFFu);
  chip::display::log(true);
  ASSERT_EQ(HwlDisp_SetPanelTable(h1_, nullptr), 0);
  chip::display::log(false);
  EXPECT_EQ(st1_->panel_table_set, 0u);
  std::vector<chip::display::DisplayWrite> log(64);
  log.resize(chip::display::log_read(log.data(), 64));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].offset, DAC0_CNTL);
  EXPECT_EQ(log[0].stored, ~(1u << 9));
  EXPECT_EQ(log[1].offset, kLvdsControl);
  EXPECT_EQ(log[1].stored & 1u << 28, 0u) << "only the table-valid bit cleared";
  EXPECT_EQ(Disp_LoadPanelTable(nullptr, nullptr), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlDisp_SetPanelTable(nullptr, &r), HWL_ERROR_INVALID_HANDLE);
}

TEST_F(DispPanel, LvdsDefault) {
  // Bits 0 to 16 are set except 5, 9 and 12. With the argument at 1 those three must become set,
  // while bits 0, 1, 2, 4, 6, 8, 13 and 16 must be cleared.
  chip::reg_poke(kLvdsDefault, 0x1FFFF & ~(1u << 5 | 1u << 9 | 1u << 12));
  chip::reg_poke(kLvdsControl, 1u << 28);
  Disp_InitLvds(1);
  EXPECT_EQ(chip::reg_peek(kLvdsDefault),
            1u << 3 | 1u << 5 | 1u << 7 | 1u << 9 | 1u << 10 | 1u << 11 | 1u << 12 | 1u << 14 | 1u << 15);
  EXPECT_EQ(chip::reg_peek(kLvdsControl), 1u << 27);
  chip::reg_poke(kLvdsDefault, 0);
  chip::reg_poke(kLvdsControl, 1u << 28);
  Disp_InitLvds(0);
  EXPECT_EQ(chip::reg_peek(kLvdsDefault), 0u);
  EXPECT_EQ(chip::reg_peek(kLvdsControl), 1u << 27);
}

TEST_F(DispPanel, Dither) {
  DispDitherRequest r = {1, 0, 0, 1, 1, 0};
  st1_->mode_index = HWL_VIDEO_FMT_HD_720P;
  EXPECT_EQ(Disp_SetDviDither(i1_, 1, 2, &r, 10, 8), HWL_DISP_ERROR_NOT_IN_MODE);
  st1_->mode_index = 19;
  EXPECT_EQ(Disp_SetDviDither(i1_, 1, 2, &r, 9, 8), HWL_ERROR_OUT_OF_RANGE);
  EXPECT_EQ(Disp_SetDviDither(i1_, 1, 2, &r, 10, 7), HWL_ERROR_OUT_OF_RANGE);

  // Bit 3 is preset because an 8-bit output must clear it; the 10-bit case further down expects it
  // set.
  chip::reg_poke(FP2_GEN_CNTL, 1u << 3);
  chip::display::log(true);
  ASSERT_EQ(Disp_SetDviDither(i1_, 1, 2, &r, 10, 8), 0);
  chip::display::log(false);
  const uint32_t fp2 = chip::reg_peek(FP2_GEN_CNTL);
  EXPECT_EQ(fp2 & (1u << 3 | 3u << 4 | 1u << 6 | 1u << 14), 2u << 4 | 1u << 14);
  EXPECT_NE(chip::reg_peek(kDviOutputControl) & 1u << 22, 0u);
  // The request's three ones arrive in bits 0, 3 and 4; bits 1 and 2 stay clear because neither a
  // fixed nor a long seed is asked for.
  EXPECT_EQ(chip::reg_peek(kDitherOptions) & 0x1F, 1u | 1u << 3 | 1u << 4);
  EXPECT_EQ(r.seed, 1u) << "a zero seed becomes 1";
  EXPECT_EQ(chip::reg_peek(kDitherSeed), 1u);
  // The update is held (bit 6) from the first write to the last.
  std::vector<chip::display::DisplayWrite> log(64);
  log.resize(chip::display::log_read(log.data(), 64));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().offset, FP2_GEN_CNTL);
  EXPECT_NE(log.front().stored & 1u << 6, 0u);
  EXPECT_EQ(log.back().offset, FP2_GEN_CNTL);
  EXPECT_EQ(log.back().stored & 1u << 6, 0u);

  uint32_t enable, temporal, in, out;
  DispDitherRequest back = {};
  ASSERT_EQ(Disp_GetDviDither(i1_, &enable, &temporal, &back, &in, &out), 0);
  EXPECT_EQ(enable, 1u);
  EXPECT_EQ(temporal, 2u);
  EXPECT_EQ(in, 10u);
  EXPECT_EQ(out, 8u);
  EXPECT_EQ(back.distribution, 1u);
  EXPECT_EQ(back.seed, 1u);

  // A fixed long seed; a 10-bit output sets bit 3 to the enable and reads
  // back as 6 bits.
  DispDitherRequest fixed = {1, 1, 1, 0, 0, 99};
  // The caller's 99 is not used: a fixed seed is replaced by a set pattern, 0x2AAAAAAA for the
  // long one and 0x2AAAAA for the short one at the end, which is returned even with dithering off.
  ASSERT_EQ(Disp_SetDviDither(i1_, 1, 1, &fixed, 8, 10), 0);
  EXPECT_EQ(fixed.seed, 0x2AAAAAAAu);
  EXPECT_EQ(chip::reg_peek(kDitherSeed), 0x2AAAAAAAu);
  EXPECT_EQ(chip::reg_peek(kDitherOptions) & 2u, 0u) << "the fixed-seed bit cleared after the seed";
  EXPECT_NE(chip::reg_peek(FP2_GEN_CNTL) & 1u << 3, 0u);
  ASSERT_EQ(Disp_GetDviDither(i1_, &enable, &temporal, &back, &in, &out), 0);
  EXPECT_EQ(out, 6u);
  EXPECT_EQ(in, 8u);
  DispDitherRequest short_seed = {1, 1, 0, 0, 0, 0};
  ASSERT_EQ(Disp_SetDviDither(i1_, 0, 0, &short_seed, 8, 6), 0);
  EXPECT_EQ(short_seed.seed, 0x2AAAAAu);
}

TEST_F(DispPanel, LevelsAndSyncWidths) {
  const uint32_t regs[4] = {0x954, 0xCC0, 0xCDC, 0x960};
  for (uint32_t which = 1; which <= 4; ++which) {
    // Bits 10 and 11 start at zero, so they would show a value not cut to 10 bits. For register 1,
    // 0x1235 becomes 0x235, and the ones above stay.
    chip::reg_poke(regs[which - 1], 0xFFFFF000u);
    ASSERT_EQ(Disp_SetOutputLevel(i1_, which, 0x1234 + which), 0);
    EXPECT_EQ(chip::reg_peek(regs[which - 1]), 0xFFFFF000u | ((0x1234 + which) & 0x3FF));
    EXPECT_EQ(st1_->output_level[which - 1], (0x1234 + which) & 0x3FF);
  }
  EXPECT_EQ(Disp_SetOutputLevel(i1_, 0, 1), HWL_DISP_ERROR_BAD_SELECTOR);
  EXPECT_EQ(Disp_SetOutputLevel(i1_, 5, 1), HWL_DISP_ERROR_BAD_SELECTOR);

  chip::reg_poke(CRTC_H_SYNC_STRT_WID, 0xFFFFFFFFu);
  // The width field has 11 bits: 0x1ABC is cut to 0x2BC, and the bits around the field keep their
  // ones.
  ASSERT_EQ(Disp_SetHSyncWidth(i1_, 0x1ABC), 0);
  EXPECT_EQ(chip::reg_peek(CRTC_H_SYNC_STRT_WID), (0xFFFFFFFFu & ~(0x7FFu << 16)) | 0x2BCu << 16);
  uint32_t w = 0;
  ASSERT_EQ(Disp_GetHSyncWidth(i1_, &w), 0);
  EXPECT_EQ(w, 0x2BCu);
  chip::reg_poke(DVO_CRTC_H_SYNC_STRT_WID, 0);
  ASSERT_EQ(Disp_SetDvoHSyncWidth(i1_, 45), 0);
  ASSERT_EQ(Disp_GetDvoHSyncWidth(i1_, &w), 0);
  EXPECT_EQ(w, 45u);
  EXPECT_EQ(chip::reg_peek(DVO_CRTC_H_SYNC_STRT_WID), 45u << 16);
}

TEST_F(DispPanel, ActiveWindowTrim) {
  chip::reg_poke(CRTC_ACTV_WIN_Y_X_START, 40u << 16 | 300);
  chip::reg_poke(CRTC_ACTV_WIN_Y_X_END, 1119u << 16 | 2200);
  chip::reg_poke(CRTC_H_SYNC_STRT_WID, 44u << 16);
  chip::reg_poke(CRTC0_RESYNC_DELAY_CNTL, 100);
  st1_->overlay_mask = 1u << 1;
  disptest::clear_messages();
  EXPECT_EQ(Disp_AdjustActiveWindow(i1_, 4, -2, 3, 1), 0) << "the overlay refresh's result";
  const int32_t change[4] = {4, -2, 3, 1};
  // The display starts without a trim, so the first change equals the whole request.
  EXPECT_EQ(std::memcmp(st1_->window_trim_change, change, sizeof change), 0);
  // start = 300 + 4 - 3 - 44 - 7, end = 2200 + 4 + 3 - 44 - 7; lines
  // 40 - 2 - 1 and 1119 - 2 + 1.
  EXPECT_EQ(chip::reg_peek(CRTC_ACTV_WIN_Y_X_START), 37u << 16 | 250);
  // Growth applies at both ends, so 3 pixels widen the window by 6: the end minus the start goes
  // from 1900 to 1906.
  EXPECT_EQ(chip::reg_peek(CRTC_ACTV_WIN_Y_X_END), 1118u << 16 | 2156);
  // The overlay (with the refresh flag) and the kernel had the trimmed
  // window: start 300 + 4 - 3, end 2200 + 4 + 3.
  steps::Entry e;
  ASSERT_TRUE(steps::last("Ovl_SetMode", &e));
  EXPECT_EQ(e.words[1], 1u);
  EXPECT_EQ(e.words[3], 1u);
  const auto m = disptest::messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].opcode(), DISP_HKI_SEND_CRTC_INFO);
  ASSERT_EQ(m[0].count, 31u);
  // The message carries 301 where the register has 250: the 44 pixels of sync width and the
  // further 7 are taken off for the register alone.
  EXPECT_EQ(m[0].payload[3], 301u);
  EXPECT_EQ(m[0].payload[5], 2207u);
  // The same trim again changes by nothing.
  ASSERT_EQ(Disp_AdjustActiveWindow(i1_, 4, -2, 3, 1), 0);
  const int32_t none[4] = {0, 0, 0, 0};
  // The trim is absolute, not added to the last one, so repeating it gives a change of zero while
  // the stored trim keeps its values.
  EXPECT_EQ(std::memcmp(st1_->window_trim_change, none, sizeof none), 0);
  const int32_t values[4] = {4, -2, 3, 1};
  EXPECT_EQ(std::memcmp(st1_->window_trim, values, sizeof values), 0);
}

}  // namespace
