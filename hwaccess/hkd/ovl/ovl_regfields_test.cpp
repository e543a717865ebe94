// The overlay planes' register writers on the display model's write log:
// a forced record writes every register of the plane, an unchanged one only
// what is written on every call; the first column's width per plane; the
// second register set leaves the first set's registers alone; the
// loopback field helper's overflow and the memory copies.
#include "hwaccess/hkd/ovl/ovl_regfields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "platform/chip/chip.h"
#include "platform/testing/standin.h"

namespace {

// The copies into command memory: the first word of each and its count.
struct Copy {
  uint32_t first_word, count;
};
std::vector<Copy> g_copies;

}  // namespace

VYR_STANDIN(void, MemWr, (const MemTarget* target, const uint32_t* words, uint32_t offset, uint32_t count)) {
  g_copies.push_back({offset / 4, count});
  VYR_REAL(MemWr)(target, words, offset, count);
}

namespace ovlk {
namespace {

constexpr uint32_t kNew = vyr::kDeviceWordM433Rev3;

class OverlayWriters : public OvlBoard {
 protected:
  void SetUp() override {
    OvlBoard::SetUp();
    r_ = {};
  }
  // The writer of a plane in kernel context; the offsets it wrote, in order.
  std::vector<uint32_t> write(uint32_t plane, uint32_t chip = kNew) {
    info()->chip_id = chip;
    log_writes();
    disptest::kernel([&] {
      if (plane == 0) {
        WriteOverlayFields_OV0(info(), &r_);
      } else {
        WriteOverlayFields_OV1(info(), &r_);
      }
      return 0;
    });
    std::vector<uint32_t> out;
    for (const auto& w : writes()) out.push_back(w.offset);
    return out;
  }
  static std::set<uint32_t> distinct(const std::vector<uint32_t>& v) { return {v.begin(), v.end()}; }
  OverlayRegFields r_{};
};

TEST_F(OverlayWriters, AForcedRecordWritesThePlanesRegistersAndAnUnchangedOneOnlyTheEveryCallOnes) {
  // Plane 1 of the newest chip: its registers 0x800 above plane 0's, the
  // anamorphic group 0x7F8 above, the five-phase taps (the display model
  // logs the display block; the two shared registers below it are read).
  std::set<uint32_t> plane1 = {0x1A00, 0x1A04, 0x1A50, 0x1A10, 0x1A14, 0x1AB0, 0x1AB4, 0x1A20, 0x1A24, 0x1A28, 0x1A2C,
                               0x1A30, 0x1A34, 0x1A38, 0x1A3C, 0x1A40, 0x1A44, 0x1A48, 0x1A4C, 0x1A58, 0x1A5C, 0x1A60,
                               0x1A64, 0x1A70, 0x1A80, 0x1A84, 0x1A88, 0x1A8C, 0x1A90, 0x1AEC, 0x1A74, 0x1A7C, 0x1AFC,
                               0x1A78, 0x1AF0, 0x1B78, 0x1B7C, 0x1B80, 0x1B84, 0x1B88, 0x1A54};
  r_.Force = 1;
  r_.val_OV0_0820_B27 = 1;
  r_.val_OV0_0824_B0 = 9;
  chip::reg_poke(0x0820, 0);
  chip::reg_poke(0x0824, 0xF0);
  EXPECT_EQ(distinct(write(1)), plane1);
  EXPECT_EQ(chip::reg_peek(0x0820), 1u << 27);
  EXPECT_EQ(chip::reg_peek(0x0824), 0xF9u);
  r_.Force = 0;
  EXPECT_TRUE(write(1).empty()) << "nothing changed";
  // Plane 0: the coefficient table through 0x13B4 to 0x13BC and 0x126C on
  // every call.
  r_.Force = 1;
  const std::set<uint32_t> forced = distinct(write(0));
  EXPECT_TRUE(forced.count(0x1200) && forced.count(0x1254) && forced.count(0x1390) && forced.count(0x126C));
  EXPECT_FALSE(forced.count(0x1280)) << "the five-phase registers are the older chips'";
  r_.Force = 0;
  const std::vector<uint32_t> again = write(0);
  EXPECT_EQ(distinct(again), (std::set<uint32_t>{0x13B4, 0x13B8, 0x13BC, 0x126C}));
  EXPECT_EQ(std::count(again.begin(), again.end(), 0x13B8u), 34) << "two banks of 17 phases";
  // One changed word writes its register only.
  r_.val_OV0_V_INC = 0x1800;
  const std::vector<uint32_t> one = write(0);
  EXPECT_EQ(distinct(one), (std::set<uint32_t>{0x1224, 0x13B4, 0x13B8, 0x13BC, 0x126C}));
  EXPECT_EQ((chip::reg_peek(0x1224) >> 8) & 0x3FFFF, 0x1800u);
  EXPECT_EQ(r_.LastWritten[32], 0x1800u);
}

TEST_F(OverlayWriters, TheFirstColumnIsThirteenBitsOnPlane0AndTwelveOnPlane1) {
  const struct {
    uint32_t column, plane0, plane1;
  } cases[] = {{5000, 5000, 904}, {4096, 4096, 0}, {100, 100, 100}};
  for (const auto& c : cases) {
    chip::reg_poke(0x1200, 0xFFFFFFFF);
    chip::reg_poke(0x1A00, 0xFFFFFFFF);
    r_ = {};
    r_.val_OV0_SOURCE_X_START = c.column;
    write(0);
    r_.LastWritten[5] = 0;
    write(1);
    EXPECT_EQ(chip::reg_peek(0x1200) & 0x1FFF, c.plane0) << c.column;
    EXPECT_EQ(chip::reg_peek(0x1A00) & 0xFFF, c.plane1) << c.column;
    EXPECT_EQ(chip::reg_peek(0x1A00) & 0x1000, 0x1000u) << "bit 12 of plane 1 keeps its value";
  }
}

TEST_F(OverlayWriters, TheSecondRegisterSetLeavesTheFirstSetsRegistersAlone) {
  const uint32_t kept[] = {0x1210, 0x1214, 0x1230, 0x1238, 0x123C};
  for (uint32_t o : kept) chip::reg_poke(o, 0x5A5A5A5A);
  chip::reg_poke(0x1220, 0);
  chip::reg_poke(0x1270, 0);
  r_.bLoopbackInput = 1;
  r_.Force = 1;
  r_.val_OV0_DEST_X_START = 7;
  r_.val_OV0_HORZ_PICK_NEAREST = 1;  // 0x1220 bit 2, first set only
  r_.val_OV0_SPARE = 1;              // 0x1220 bit 4
  r_.val_OV0_H_PICK_Y = r_.val_OV0_H_PICK_UV = 1;
  r_.val_OV0_V_PICK_Y = 1;
  const std::set<uint32_t> written = distinct(write(0));
  for (uint32_t o : kept) {
    EXPECT_FALSE(written.count(o)) << std::hex << o;
    EXPECT_EQ(chip::reg_peek(o), 0x5A5A5A5Au) << std::hex << o;
  }
  EXPECT_EQ(chip::reg_peek(0x1220) & 0x14, 0x10u) << "bit 2 kept, bit 4 written";
  EXPECT_EQ(chip::reg_peek(0x1270) & 0xF, 0x4u) << "bits 0 and 1 kept, bit 2 written";
  // The skip word leaves the pick register alone altogether.
  r_.Skip = 1;
  EXPECT_FALSE(distinct(write(0)).count(0x1270));
}

TEST_F(OverlayWriters, The126CGroupFollowsItsTwoEnablesOnEveryCall) {
  chip::reg_poke(0x126C, 0xFFFFFFFF);
  write(0);
  EXPECT_EQ(chip::reg_peek(0x126C), ~(0xFu << 17)) << "without both enables all four cleared";
  r_.val_OV0_126C_EN_A = r_.val_OV0_126C_EN_B = 1;
  r_.val_OV0_126C_B20 = 1;
  write(0);
  EXPECT_EQ((chip::reg_peek(0x126C) >> 17) & 0xF, 0xBu);
  // Nothing of it on the older chips, which load no table either.
  const std::set<uint32_t> old = distinct(write(0, 0x14845));
  EXPECT_FALSE(old.count(0x126C) || old.count(0x13B4));
}

TEST_F(OverlayWriters, TheVerticalTableIsLoadedBankByBankPhaseByPhase) {
  r_.val_OV0_VCOEF_TABLE[1][16][0] = static_cast<uint32_t>(-3);
  r_.val_OV0_VCOEF_TABLE[1][16][1] = 300;
  r_.val_OV0_VCOEF_TABLE[1][16][2] = 250;
  r_.val_OV0_VCOEF_TABLE[1][16][3] = static_cast<uint32_t>(-35);
  r_.val_OV0_VCOEF_LOAD_B31 = 1;
  write(0);
  std::vector<chip::display::DisplayWrite> w = writes();
  ASSERT_GE(w.size(), 4u);
  // The last phase: bank 1 (bit 16), phase 16 (bits 8-12), load bit 1 on.
  uint32_t select = 0, data0 = 0, data1 = 0;
  for (const auto& x : w) {
    if (x.offset == 0x13B4 && (x.stored & 2)) select = x.stored;
    if (x.offset == 0x13B8) data0 = x.stored;
    if (x.offset == 0x13BC) data1 = x.stored;
  }
  EXPECT_EQ(select & (1u << 16 | 0x1Fu << 8), 1u << 16 | 16u << 8);
  EXPECT_EQ(data0, (static_cast<uint32_t>(-3) & 0x3FF) | 300u << 16);
  EXPECT_EQ(data1, 250u | (static_cast<uint32_t>(-35) & 0x3FF) << 16);
  EXPECT_EQ(chip::reg_peek(0x13B4) & 2, 0u) << "the load bit cleared at the end";
  EXPECT_EQ(chip::reg_peek(0x13B4) >> 31, 1u) << "then bit 31 from word 95";
}

TEST_F(OverlayWriters, AnOverflowingLoopbackFieldIsReportedAndMasked) {
  uint32_t word = 0xFFFFFF0F;
  EXPECT_EQ(WC_MODIFYVLBFLD_Function(&word, 3, "VLBW_CNTL", 0xF0, 4, "FIELD", 16), 0xFFFFFF0Fu);
  EXPECT_EQ(word, 0xFFFFFF0Fu);
  EXPECT_EQ(trace_count("WC_MODIFYVLBFLD value too large for mask"), 2u) << "the report and the trace";
  EXPECT_EQ(trace_count("WC_MODIFYVLBFLD value too large for mask: -241 3 VLBW_CNTL 240 4 FIELD 16"), 1u);
  EXPECT_EQ(WC_MODIFYVLBFLD_Function(&word, 3, "VLBW_CNTL", 0xF0, 4, "FIELD", 9), 0xFFFFFF9Fu);
  EXPECT_EQ(trace_count("WC_MODIFYVLBFLD value too large for mask"), 2u);
}

TEST_F(OverlayWriters, ACommandIsLoadedWithWords3And31Last) {
  uint8_t* slot = nullptr;
  const uint32_t address = video_block(256, &slot);
  std::memset(slot, 0xAB, 256);
  uint32_t image[32];
  for (uint32_t i = 0; i < 32; ++i) image[i] = 0x1000 + i;
  image[5] = 0;
  g_copies.clear();
  disptest::kernel([&] {
    LoadVLBWCommand(info(), address, image);
    return 0;
  });
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 128}, {0, 12}, {4, 108}, {3, 4}, {31, 4}};
  ASSERT_EQ(g_copies.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(g_copies[i].first_word, expected[i].first) << i;
    EXPECT_EQ(g_copies[i].count, expected[i].second) << i;
  }
  uint32_t back[32];
  std::memcpy(back, slot, sizeof back);
  EXPECT_EQ(std::vector<uint32_t>(back, back + 32), std::vector<uint32_t>(image, image + 32));
  EXPECT_EQ(slot[128], 0xAB) << "the next slot is not touched";
  // A slot outside video memory is refused.
  g_copies.clear();
  disptest::kernel([&] {
    LoadVLBWCommand(info(), 0xFFFFFF80u, image);
    return 0;
  });
  EXPECT_TRUE(g_copies.empty());
  EXPECT_EQ(trace_count("LoadVLBWCommand: the slot lies outside video memory"), 1u);
}

TEST_F(OverlayWriters, MemoryCopiesMoveWholeWordsWithinTheTarget) {
  uint8_t memory[16] = {};
  const MemTarget t{memory, sizeof memory};
  const uint32_t words[2] = {0x04030201, 0x08070605};
  MemWr(&t, words, 4, 7);  // one whole word only
  EXPECT_EQ(memory[4], 1);
  EXPECT_EQ(memory[7], 4);
  EXPECT_EQ(memory[8], 0);
  uint8_t back[4] = {};
  MemRd(&t, back, 5, 3);
  EXPECT_EQ(back[0], 2);
  EXPECT_EQ(back[2], 4);
  MemWr(&t, words, 12, 8);  // past the end: nothing
  EXPECT_EQ(memory[12], 0);
}

}  // namespace
}  // namespace ovlk
