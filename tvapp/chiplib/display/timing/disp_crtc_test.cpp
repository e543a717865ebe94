// CRTC programming on the chip model, watched through the display block's
// ordered write log, and the CRTC0 read-back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_model.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/display_testing.h"

namespace {

using namespace dispreg;
using disptest::derived;
using disptest::DisplayBoard;

// The buffer starts at the model's whole log size and is then cut to the count log_read returns,
// so log.back() in the tests is the last logged write and not an unused entry.
std::vector<chip::display::DisplayWrite> written() {
  std::vector<chip::display::DisplayWrite> out(chip::display::kDisplayLogEntries);
  out.resize(chip::display::log_read(out.data(), static_cast<uint32_t>(out.size())));
  return out;
}

// Index of the first logged write to `reg` at or after `from`, or -1.
int find(const std::vector<chip::display::DisplayWrite>& log, uint32_t reg, size_t from = 0) {
  for (size_t i = from; i < log.size(); ++i) {
    if (log[i].offset == reg) return static_cast<int>(i);
  }
  // The -1 lets a test state that a register was not written at all; a test that uses the result
  // as an index first asserts that it is not negative.
  return -1;
}

// Opens display 1 on the board for each test. Logging is left to the tests, which switch it on
// after poking their starting values.
class DispCrtc : public DisplayBoard {
 protected:
  void SetUp() override {
    DisplayBoard::SetUp();
    h_ = open_display(1);
  }
  void TearDown() override {
    // The tests that switch the log on leave it on, so it is switched off here before the board
    // goes down.
    chip::display::log(false);
    DisplayBoard::TearDown();
  }
  HWL_HANDLE h_ = nullptr;
};

TEST_F(DispCrtc, Timing0200ThroughCrtc0) {
  // Both CRTC enable bits start set, so the later check can tell that bit 16 was cleared and bit
  // 20 was not touched.
  chip::reg_poke(CRTC_GEN_CNTL, 1u << 16 | 1u << 20);
  chip::reg_poke(CRTC_TOTAL, 0xE0000000u);  // bits the programming keeps
  // The two init words differ, and CRTC0's has bits 30 and 31 set: a copy made after those bits
  // are cleared would leave 0x1234 in CRTC1 instead of 0xC0001234.
  chip::reg_poke(CRTC0_INIT_CNTL, 0xC0001234u);
  chip::reg_poke(CRTC1_INIT_CNTL, 0x5555u);
  chip::reg_poke(CRTC0_RESYNC_DELAY_CNTL, 3u << 24);
  chip::reg_poke(DTO0_VCLK_DENOMIN, 0x7E000000u);
  chip::reg_poke(CRTC0_BACKEND_INIT_CNTL, 0xFFFFFFFFu);  // every field written over, the bits between them kept
  const DispTiming t = derived(0x0200, 5);
  chip::display::log(true);
  Disp_ProgramCrtc0(0, &t);
  const auto log = written();

  // The total fills bits 0-13 (3299) and 16-26 (749); bit 28 comes from the record's flag, here 0,
  // and bits 29-31 survive from the poked value.
  EXPECT_EQ(chip::reg_peek(CRTC_TOTAL), 0xE0000000u | 3299u | 749u << 16);
  EXPECT_EQ(chip::reg_peek(CRTC_ACTV_WIN_Y_X_START), 521u | 25u << 16);
  EXPECT_EQ(chip::reg_peek(CRTC_ACTV_WIN_Y_X_END), 3079u | 744u << 16);
  EXPECT_EQ(chip::reg_peek(CRTC_H_SYNC_STRT_WID), 82u << 16);
  EXPECT_EQ(chip::reg_peek(CRTC_V_SYNC_STRT_WID), 5u << 16);
  // The DVO sync twins are written right after their CRTC registers, equal.
  EXPECT_EQ(chip::reg_peek(DVO_CRTC_H_SYNC_STRT_WID), chip::reg_peek(CRTC_H_SYNC_STRT_WID));
  EXPECT_EQ(chip::reg_peek(DVO_CRTC_V_SYNC_STRT_WID), chip::reg_peek(CRTC_V_SYNC_STRT_WID));
  EXPECT_EQ(find(log, DVO_CRTC_H_SYNC_STRT_WID), find(log, CRTC_H_SYNC_STRT_WID) + 1);
  EXPECT_EQ(find(log, DVO_CRTC_V_SYNC_STRT_WID), find(log, CRTC_V_SYNC_STRT_WID) + 1);
  // CRTC0 left off, CRTC1 as it was.
  EXPECT_EQ(chip::reg_peek(CRTC_GEN_CNTL), 1u << 20);
  EXPECT_EQ(chip::reg_peek(CRTC_VERTICAL_BLANK_INTERVAL), 0u | 4u << 11);
  EXPECT_EQ(chip::reg_peek(CRTC_VERTICAL_BLANK_INTERVAL2), 519u);
  // CRTC0's init word copied to CRTC1, then its top bits cleared.
  EXPECT_EQ(chip::reg_peek(CRTC1_INIT_CNTL), 0xC0001234u);
  EXPECT_EQ(chip::reg_peek(CRTC0_INIT_CNTL), 0x1234u);
  EXPECT_EQ(chip::reg_peek(CRTC0_RESYNC_DELAY_CNTL), 257u);
  // These are the bits program_backend's mask leaves out: 14-15, 27-28 and 30. Bit 29, the
  // interlace bit, was poked to 1 and has to come out 0 for this timing.
  constexpr uint32_t kBackendKept = 3u << 14 | 3u << 27 | 1u << 30;
  EXPECT_EQ(chip::reg_peek(CRTC0_BACKEND_INIT_CNTL), kBackendKept | 3079u | 744u << 16 | 1u << 31);
  // The DTO: denominator, the increments, and the strobe last of all.
  EXPECT_EQ(chip::reg_peek(DTO0_VCLK_INC), 0x2AAAAAABu);
  EXPECT_EQ(chip::reg_peek(DTO0_VCLK_INC_CORR), 0x2AAAAAAAu);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().offset, DTO0_VCLK_DENOMIN);
  // 0xFE000000 is the kept bits 25-30 plus the strobe in bit 31; bit 24 is set by the code and 2
  // is the denominator.
  EXPECT_EQ(log.back().stored, 0xFE000000u | 1u << 24 | 2u);
  const int first = find(log, DTO0_VCLK_DENOMIN);
  ASSERT_GE(first, 0);
  EXPECT_EQ(log[first].stored, 0x7E000000u | 1u << 24 | 2u) << "no strobe before the increments";
  EXPECT_GT(find(log, DTO0_VCLK_INC), first);
  EXPECT_GT(find(log, DTO0_VCLK_INC_CORR), find(log, DTO0_VCLK_INC));
  // The second denominator write is also the last log entry, so there are exactly two of them, one
  // on each side of the increments.
  EXPECT_EQ(find(log, DTO0_VCLK_DENOMIN, first + 1), static_cast<int>(log.size()) - 1);

  // A second programming, with the strobe still set from the first, again
  // writes the new words before the strobe.
  chip::display::log(true);
  const DispTiming u = derived(0x0280, 0);
  Disp_ProgramCrtc0(0, &u);
  const auto again = written();
  const int d = find(again, DTO0_VCLK_DENOMIN);
  ASSERT_GE(d, 0);
  // program_dto keeps just bits 25-30 of the old word, which drops the strobe left by the first
  // programming.
  EXPECT_EQ(again[d].stored & 1u << 31, 0u);
  EXPECT_EQ(again.back().offset, DTO0_VCLK_DENOMIN);
  EXPECT_NE(again.back().stored & 1u << 31, 0u);
  EXPECT_EQ(chip::reg_peek(CRTC_TOTAL) & 0x3FFF, 2199u);
}

TEST_F(DispCrtc, Crtc1ProgrammingLeavesCrtc0Alone) {
  chip::reg_poke(CRTC_GEN_CNTL, 1u << 16 | 1u << 20);
  chip::reg_poke(CRTC0_INIT_CNTL, 0x77u);
  chip::reg_poke(CRTC1_INIT_CNTL, 0xC0000011u);
  DispTiming t = derived(0x0081, 3);
  t.ResyncDelay1 = 0;
  chip::display::log(true);
  Disp_ProgramCrtc1(0, &t);
  const auto log = written();
  // Bit 20 is cleared, bit 8 is CRTC1's interlace bit, and CRTC0's enable in bit 16 stays as
  // poked.
  EXPECT_EQ(chip::reg_peek(CRTC_GEN_CNTL), 1u << 16 | 1u << 8) << "CRTC1 off and interlaced";
  EXPECT_EQ(chip::reg_peek(CRTC1_TOTAL), t.CrtcHTotal | 524u << 16);
  EXPECT_EQ(chip::reg_peek(CRTC0_INIT_CNTL), 0x77u);
  EXPECT_EQ(chip::reg_peek(CRTC1_INIT_CNTL), 0x11u);
  EXPECT_EQ(chip::reg_peek(CRTC1_RESYNC_DELAY_CNTL), 0u) << "the caller's cleared word";
  // CRTC1's backend enable is a constant 1 in the code and does not come from the record's
  // BackendEnable.
  EXPECT_NE(chip::reg_peek(CRTC1_BACKEND_INIT_CNTL) & 1u << 31, 0u);
  // The DVO sync twins and the vertical blank intervals are written on the CRTC0 path alone.
  EXPECT_EQ(find(log, DVO_CRTC_H_SYNC_STRT_WID), -1);
  EXPECT_EQ(find(log, CRTC_VERTICAL_BLANK_INTERVAL), -1);
  EXPECT_EQ(log.back().offset, DTO1_VCLK_DENOMIN);
  EXPECT_EQ(chip::reg_peek(DTO1_VCLK_INC), 0x0BA2E8BAu);
}

TEST_F(DispCrtc, TheOutputWindowRestartsTheOutputBlock) {
  chip::reg_poke(kOutputWindow, 0xFFFFFFFFu);
  chip::reg_poke(DAC_SKEW_CLKS, 0xAB00u);
  chip::reg_poke(kOutputEnable, 0x1u | 1u << 31);
  const DispTiming t = derived(0x0200, 0);
  chip::display::log(true);
  Disp_ProgramOutputWindow(0, &t);
  const auto log = written();
  EXPECT_EQ(chip::reg_peek(kOutputWindow), 520u | 3080u << 16) << "written whole";
  // Just the low byte is replaced, by 15, so 0xAB00 becomes 0xAB0F.
  EXPECT_EQ(chip::reg_peek(DAC_SKEW_CLKS), 0xAB0Fu);
  const int off = find(log, kOutputEnable);
  ASSERT_GE(off, 0);
  EXPECT_EQ(log[off].stored, 1u);
  // CRTC1's init word is written back between the fall and the rise of the output enable bit; a
  // write outside that gap would fail here.
  EXPECT_GT(find(log, CRTC1_INIT_CNTL), off);
  EXPECT_EQ(log.back().offset, kOutputEnable);
  EXPECT_EQ(log.back().stored, 1u | 1u << 31);
}

TEST_F(DispCrtc, SecondFlatPanel) {
  DispTiming t;
  std::memset(&t, 0, sizeof t);
  t.CrtcInterlace = 1;
  // An interlaced position is made even and stays below the end line: 1119 loses its low bit, 1120
  // is first lowered by 2, and both give 1118.
  for (uint32_t v : {1119u, 1120u}) {
    t.CrtcVEnd = v;
    Disp_SetupFp2Words(&t);
    EXPECT_EQ(t.fp2.Fp2VPos, 1118u) << v;
  }
  t.CrtcInterlace = 0;
  t.CrtcVEnd = 1119;
  t.CrtcHEnd = 2111;
  // With bit 4 set the low two bits are the format, so 0x12 gives format 2 and data mode 0.
  // Without bit 4, as in 0x3 below, the low bits are ignored.
  t.fp2.PanelFlags = 0x12;
  Disp_SetupFp2Words(&t);
  EXPECT_EQ(t.fp2.Fp2VPos, 1119u);
  EXPECT_EQ(t.fp2.Fp2HPos, 2111u);
  EXPECT_EQ(t.fp2.Fp2Format, 2u);
  EXPECT_EQ(t.fp2.Fp2DataMode, 0u);
  t.fp2.PanelFlags = 0x3;
  Disp_SetupFp2Words(&t);
  EXPECT_EQ(t.fp2.Fp2Format, 0u);
  EXPECT_EQ(t.fp2.Fp2DataMode, 1u);

  // Bits 1, 6, 9 and 23 lie inside the programming's mask and must be cleared; bit 30 lies outside
  // it and must survive all three writes.
  chip::reg_poke(FP2_GEN_CNTL, 1u << 1 | 1u << 6 | 1u << 9 | 1u << 23 | 1u << 30);
  chip::reg_poke(kFp2Position, 0xFFFFFFFFu);
  chip::display::log(true);
  Disp_ProgramFp2(&t);
  const auto log = written();
  std::vector<uint32_t> gen;
  for (const auto& w : log) {
    if (w.offset == FP2_GEN_CNTL) gen.push_back(w.stored);
  }
  // The kept bit 30, the enable in bit 2, and the data mode in bit 3, which is 1 because the last
  // flags had no bit 4.
  const uint32_t base = 1u << 30 | 1u << 2 | 1u << 3;
  ASSERT_EQ(gen.size(), 3u);
  EXPECT_EQ(gen[0], base | 1u << 25);
  EXPECT_EQ(gen[1], base) << "the restart pulse";
  EXPECT_EQ(gen[2], base | 1u << 25);
  EXPECT_EQ(chip::reg_peek(kFp2Position), (0xFFFFFFFFu & ~(0x3FFFu | 0x7FFu << 16 | 1u << 29)) | 2111u | 1119u << 16);
  EXPECT_EQ(find(log, kStrapDependentA), -1) << "only the wave-generator chips with both straps";
}

TEST_F(DispCrtc, TheCrtc0ReadBack) {
  const DispTiming t = derived(0x0281, 0);
  Disp_ProgramCrtc0(0, &t);
  Disp_ProgramOutputWindow(0, &t);
  DispCrtc0Readback r;
  // The filler makes a word that the read-back does not write stand out, as word 18 does below.
  for (uint32_t& w : r.word) w = 0xDEAD;
  Disp_ReadCrtc0(0, &r);
  EXPECT_EQ(r.word[0], t.CrtcHTotal);
  EXPECT_EQ(r.word[1], 1124u);
  EXPECT_EQ(r.word[3], t.CrtcHStart);
  EXPECT_EQ(r.word[6], 1119u);
  EXPECT_EQ(r.word[8], t.CrtcHSyncWidth);
  EXPECT_EQ(r.word[11], 5u);
  EXPECT_EQ(r.word[13], t.OutHStartClk);
  EXPECT_EQ(r.word[14], t.OutHEndClk);
  EXPECT_EQ(r.word[15], 1u) << "interlaced";
  EXPECT_EQ(r.word[17], 0u) << "CRTC0 off";
  EXPECT_EQ(r.word[18], 0xDEADu) << "left unwritten";
  EXPECT_EQ(r.word[20], 4u);
  EXPECT_EQ(r.word[24], 1u);
  EXPECT_EQ(r.word[28], t.ResyncDelay);
  EXPECT_EQ(Disp_Reserved(), 0);
}

}  // namespace
