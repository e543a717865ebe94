// The loopback dispatch and the command lists on a host machine with the
// CPU held, on the manual clock: passes queued in an overlay's ring, packed
// into lists and elements, dispatched to the writers on the chip model's
// loopback units. The instruction packing is the engine's recorded step;
// its stand-in here keeps what each instruction was told (linked, next).
#include "hwaccess/hkd/testing/kernel_board_testing.h"
#include "hwaccess/hkd/ovl/loopback/vlbop.h"
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"
#include "hwaccess/hkd/ovl/ovl_regfields.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/deint/pulldown.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "hwaccess/hkd/ovl/ovl_debug.h"
#include "hwaccess/hkd/testing/event_tap.h"
#include "hwaccess/hkd/testing/trace_tap_testing.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

namespace {
// Holds the link flag and the next-instruction address as the engine handed them to the
// instruction packer. The address counts 128-byte instructions, not bytes.
struct Packed {
  uint32_t link, next;
};
std::vector<Packed> g_packed;
}  // namespace

// The commands' load into their slots, recorded and run.
VYR_STANDIN(void, LoadVLBWCommand, (tag_HKD_DEVICE_INFO* info, uint32_t address, const uint32_t* image)) {
  // The step is recorded first, so tests can count loads, and then really run, so the instruction
  // words can be read back from frame buffer memory.
  steps::step("LoadVLBWCommand", info, address, image);
  VYR_REAL(LoadVLBWCommand)(info, address, image);
}

VYR_STANDIN(void, WriteLBInstructionFields,
            (tag_HKD_DEVICE_INFO* info, VLBW_INSTRUCTION_FIELDS* fields, uint32_t* image, uint32_t unit)) {
  // The two fields are copied before the real packer runs, so the entry shows what the caller
  // asked for whatever the packer does with the structure afterwards.
  g_packed.push_back({fields->val_LinkNext, fields->val_NextInstAddr});
  VYR_REAL(WriteLBInstructionFields)(info, fields, image, unit);
}

namespace {

// The low 16 bits, 0x4884, are one of the two device ids for which the chart request is honoured.
// Tests of other chips overwrite the id in the device info.
constexpr uint32_t kChip = 0x14884;
// A multiple of 128, so kInstMem / 128 is exactly 0x8000, the value list addresses and instruction
// links are compared with.
constexpr uint32_t kInstMem = 0x00400000;
constexpr uint32_t kTimeout = 100000;  // microseconds of the counter

// Drives overlay unit 1 with ring storage that the fixture owns. The state is the driver's global
// one, so the code under test sees it through its normal paths, including the interrupt handler.
// AutoDispatch stays 0 here: a packed element waits for an accept unless the test switches it on.
class LoopbackDispatch : public hkdtest::KernelBoard {
 protected:
  // A fatal failure in the base only returns from that function, so it has to be checked here. s_
  // is then still null, which is why TearDown tests it.
  void SetUp() override {
    KernelBoard::SetUp();
    if (HasFatalFailure()) return;
    vyr_dev.info.chip_id = kChip;
    hkdtest::event_tap_start();
    g_packed.clear();
    passes_.assign(VLB_RING_SLOTS, LOOP_BACK_OP{});
    elements_.assign(VLB_RING_SLOTS, LOOP_BACK_REG_TABLE{});
    s_ = &g_ovlhki.unit[1];
    // Zeroing sets the read and write index of each ring equal, which means empty. It must come
    // before the assignments below, which it would otherwise wipe out.
    std::memset(s_, 0, sizeof *s_);
    s_->PhysicalOverlay = 1;
    s_->VLB_Table = passes_.data();
    s_->LBRegTable = elements_.data();
    s_->InstructionMemBufs = kInstMem;
    s_->CmdListEnabled = 1;
    s_->VLBWEnabled = 1;
    s_->StallTimeout = kTimeout;
    s_->DummyBufferAddr = 0x00500000;
  }
  // The global state holds pointers into passes_ and elements_, which die with the fixture.
  // Clearing it keeps a later test from reaching freed storage.
  void TearDown() override {
    if (s_) std::memset(s_, 0, sizeof *s_);
    KernelBoard::TearDown();
  }

  // Queues a pass; its tag is its queue number.
  LOOP_BACK_OP& queue(uint32_t start_vblank = 0, uint32_t split = 0) {
    // The index runs from 0 to 255 but the ring has 128 entries, so index 130 uses entry 2.
    // Keeping the wider index lets a level of 0 (empty) be told from a level of 128 (full). The
    // helper does not check for a full ring.
    LOOP_BACK_OP& p = passes_[s_->VLBTableWrite % VLB_RING_SLOTS];
    p = LOOP_BACK_OP{};
    p.PassHRatio = 0x1000;
    p.bStartVblank = start_vblank;
    p.bSplitCommandList = split;
    p.Tag = ++tags_;
    // Gives each pass a writer offset that names it: tag 1 gets 0x101000 and tag 3 gets 0x103000.
    // The split test looks for these in the log and in the packed words.
    p.rv_VLBW_BUF_OFFSET = 0x100000 + 0x1000 * tags_;
    // The pass counts as queued from here, yet the caller may still change it through the returned
    // reference, because nothing reads the ring until pack() or a dispatch is called.
    s_->VLBTableWrite = (s_->VLBTableWrite + 1) & 0xFF;
    return p;
  }
  void pack() { LoopbackRegListPacker(info(), s_, s_->PhysicalOverlay); }
  // Calls the dispatch with accepted = 1, as when the unit has just taken the operation before.
  // This moves the instruction slot accounting on as well as starting the next element.
  void accept() { DispatchLoopbackOperation_CmndList(info(), s_, 1, s_->PhysicalOverlay); }
  const LOOP_BACK_REG_TABLE& element(uint32_t i) const { return elements_[i % VLB_RING_SLOTS]; }
  static size_t said(const std::string& text) { return hkdtest::tap_count(text); }
  // The manual clock is advanced in thousandths of a microsecond, hence the factor.
  static void advance_us(uint64_t us) { pc::advance(us * 1000); }

  std::vector<LOOP_BACK_OP> passes_;
  std::vector<LOOP_BACK_REG_TABLE> elements_;
  OvlhkiOverlayState* s_ = nullptr;
  uint32_t tags_ = 0;
};

// ---- Completion ----------------------------------------------------------------

TEST(LoopbackFilterSets, RatiosThresholdsAndTapsFollowTheRule) {
  for (uint32_t k = 0; k < LB_FILTER_SETS; ++k) {
    const LbFilterSet& s = LbFilterSetAt(k);
    // The steps are even in the divisor, not in the ratio: set 0 is 16384 (0x4000), set 25 is
    // 16384 / 2 = 0x2000 and set 75 is 16384 / 4 = 0x1000. The cast drops the fraction, so set 1
    // is 15753.
    EXPECT_EQ(s.ratio, static_cast<uint32_t>(16384.0 / (1 + 0.04 * k))) << k;
    // The threshold is the midpoint to the next set, and the last set has no next one. For set 0
    // it is (16384 + 15753) / 2 = 16068, or 0x3EC4.
    if (k < 75) {
      EXPECT_EQ(s.threshold, (s.ratio + LbFilterSetAt(k + 1).ratio) / 2) << k;
    }
    for (uint32_t w : s.coef) {
      // Each byte must be sign-extended before adding, since outer taps can be negative:
      // 0xFE1212FE is -2 + 18 + 18 - 2 = 32.
      const int sum = static_cast<int8_t>(w) + static_cast<int8_t>(w >> 8) + static_cast<int8_t>(w >> 16) +
                      static_cast<int8_t>(w >> 24);
      EXPECT_EQ(sum, 32) << "set " << k;
    }
  }
  EXPECT_EQ(LbFilterSetAt(0).threshold, 0x3EC4u);
  EXPECT_EQ(LbFilterSetAt(74).threshold, 0x1014u);
  EXPECT_EQ(LbFilterSetAt(75).threshold, 0u);
  EXPECT_EQ(LbFilterSetAt(50).coef[4], 0xFE1212FEu);
}

TEST_F(LoopbackDispatch, TheVerticalRatioChoosesTheNearestFilterSet) {
  struct Case {
    uint32_t vratio, disable_p1, set;
  };
  // A set is taken only when the ratio is above its threshold: 0x1014 equals the threshold of set
  // 74 and stays with 75, while 0x1015 moves to 74. Ratios beyond the table, such as 0x7000, end
  // at set 0. The last case has P1 disabled, so 0x4000 is halved to 0x2000 before the search and
  // gives set 25.
  const Case cases[] = {{0x1000, 0, 75}, {0x1014, 0, 75}, {0x1015, 0, 74}, {0x2000, 0, 25},
                        {0x3EC4, 0, 1},  {0x3EC5, 0, 0},  {0x7000, 0, 0},  {0x4000, 1, 25}};
  for (const Case& c : cases) {
    LOOP_BACK_OP p{};
    p.PassHRatio = 0x1000;
    p.VRatio = c.vratio;
    p.rfv_VLBW_DISABLE_P1 = static_cast<uint8_t>(c.disable_p1);
    p.rfv_OV0_V_INC = 0x1234;
    PreprocessLoopbackOp(info(), s_, &p, 1);
    const LbFilterSet& want = LbFilterSetAt(c.set);
    EXPECT_EQ(p.rv_OV0_FOUR_TAP_COEF_0, want.coef[0]) << std::hex << c.vratio;
    EXPECT_EQ(p.rv_OV0_FOUR_TAP_COEF_4, want.coef[4]) << std::hex << c.vratio;
    char line[128];
    std::snprintf(line, sizeof line, "VLB1 Using FilterSet[%u] (ratio = %08x) for VINC=1234", c.set, want.ratio);
    // At least one, not exactly one, because the captured log grows over the loop and sets 75, 25
    // and 0 are each chosen by two cases.
    EXPECT_GE(said(line), 1u) << line;
  }
  EXPECT_EQ(LbFilterSetAt(75).coef[1], 0x00031FFEu);
  EXPECT_EQ(LbFilterSetAt(0).coef[0], 0x05090B07u);
  LOOP_BACK_OP p{};
  p.PassHRatio = 0x1000;
  // A marker value that no search may overwrite: with VRatio 0 the coefficients the caller
  // supplied must survive.
  p.rv_OV0_FOUR_TAP_COEF_2 = 0xABCD;
  PreprocessLoopbackOp(info(), s_, &p, 1);
  EXPECT_EQ(p.rv_OV0_FOUR_TAP_COEF_2, 0xABCDu) << "VRatio 0 leaves the coefficients";
}

TEST_F(LoopbackDispatch, CompletionSetsPredownscaleParityPatternAndDefaults) {
  // The pitch and the height are left 0 here to get their defaults, 128 and 1. The second pass
  // below sets a pitch of 512 and must keep it, so completion fills in only what the caller left
  // empty.
  LOOP_BACK_OP p{};
  p.PassHRatio = 0x2000;
  p.FieldPolarityOfDispBuffer = 2;
  p.AdaptiveDeinterlaceActive = 1;
  p.UV_Y_Same_Height = 1;
  EXPECT_EQ(PreprocessLoopbackOp(info(), s_, &p, 0), 1u);
  EXPECT_EQ(p.rfv_OV0_P1_PREDWNSC + p.rfv_OV0_P23_PREDWNSC + p.rfv_OV0_NEW_PREDWNSC_EN + p.rfv_OV0_LB_RW_MARGIN, 4);
  EXPECT_EQ(p.rfv_OV0_P1_FIRST_LINE_EVEN, 1);
  EXPECT_EQ(p.rfv_OV0_DEINT_PAT, 0x2EE);
  EXPECT_EQ(p.rfv_OV0_ADAPTIVE_DEINT, 1);
  EXPECT_EQ(p.rfv_OV0_DEINT_PAT_LEN_M1, 0);
  EXPECT_EQ(p.rv_VLBW_PITCH, 128);
  EXPECT_EQ(p.rfv_VLBW_HEIGHT, 1);
  EXPECT_EQ(p.rfv_VLBW_DEINT_RES_OP4, 1);

  LOOP_BACK_OP q{};
  q.PassHRatio = 0x2000;
  q.FORCE_OLD_PREDWNSCALER = 1;
  q.rv_VLBW_PITCH = 512;
  EXPECT_EQ(PreprocessLoopbackOp(info(), s_, &q, 0), 0u);
  EXPECT_EQ(q.rfv_OV0_NEW_PREDWNSC_EN, 0);
  EXPECT_EQ(q.rfv_OV0_DEINT_PAT, 0x2AA);
  EXPECT_EQ(q.rfv_OV0_DEINT_PAT_LEN_M1, 4);
  EXPECT_EQ(q.rv_VLBW_PITCH, 512);

  LOOP_BACK_OP r{};
  // 0x1800 lies between the ratios used above and is refused with an assertion message. The
  // predownscale fields preset below must come through unchanged.
  r.PassHRatio = 0x1800;
  r.rfv_OV0_P1_PREDWNSC = 1;
  r.rfv_OV0_LB_RW_MARGIN = 9;
  r.rfv_OV0_P1_FIRST_LINE_EVEN = 1;
  PreprocessLoopbackOp(info(), s_, &r, 0);
  EXPECT_EQ(said("ASSERT:dsptchlb:"), 1u) << hkdtest::tap_text();
  EXPECT_EQ(said("Pass H Ratio is not supported in this chip."), 1u);
  EXPECT_EQ(r.rfv_OV0_P1_PREDWNSC, 1);
  EXPECT_EQ(r.rfv_OV0_LB_RW_MARGIN, 9);
  EXPECT_EQ(r.rfv_OV0_P1_FIRST_LINE_EVEN, 1) << "polarity 0 keeps the first line";
}

// ---- The packer ----------------------------------------------------------------

TEST_F(LoopbackDispatch, APassStartingAtVblankEndsTheRun) {
  // The second pass carries the vertical blank flag, so the first call stops in front of it and
  // consumes one pass. The second call starts with that pass; the flag does not end a run at its
  // first pass, so both remaining passes go into one list of two.
  queue();
  queue(1);
  queue();
  pack();
  EXPECT_EQ(s_->VLBTableRead, 1u);
  EXPECT_EQ(s_->LBRegWrite, 1u);
  EXPECT_EQ(element(0).NumInstSlots, 1u);
  EXPECT_EQ(element(0).CmdListAddr, kInstMem / 128);
  EXPECT_EQ(element(0).bHasCmdList, 1);
  // An element takes the tag of the first pass of its list, which is how the tests tell which
  // passes it covers.
  EXPECT_EQ(element(0).Tag, 1u);
  ASSERT_EQ(g_packed.size(), 1u);
  EXPECT_EQ(g_packed[0].link, 0);
  pack();
  EXPECT_EQ(s_->VLBTableRead, 3u);
  EXPECT_EQ(element(1).Tag, 2u);
  EXPECT_EQ(element(1).NumInstSlots, 2u);
  EXPECT_EQ(said("Command-list full."), 0u);
}

// The split flag on pass 2 gives two lists of two from a single call. Both lists lie back to back
// in instruction memory, so the second begins two slots after the first, and the link is cleared
// on the last instruction of each.
TEST_F(LoopbackDispatch, ASplitClosesTheListAfterItsPass) {
  queue();
  queue(0, 1);
  queue();
  queue();
  pack();
  EXPECT_EQ(s_->VLBTableRead, 4u);
  ASSERT_EQ(s_->LBRegWrite, 2u);
  EXPECT_EQ(element(0).NumInstSlots, 2u);
  EXPECT_EQ(element(1).NumInstSlots, 2u);
  EXPECT_EQ(element(1).CmdListAddr, element(0).CmdListAddr + 2);
  EXPECT_EQ(element(0).Tag, 1u);
  EXPECT_EQ(element(1).Tag, 3u);
  ASSERT_EQ(g_packed.size(), 4u);
  EXPECT_EQ(g_packed[0].link, 1);
  EXPECT_EQ(g_packed[0].next, kInstMem / 128 + 1);
  EXPECT_EQ(g_packed[1].link, 0);
  EXPECT_EQ(g_packed[2].link, 1);
  EXPECT_EQ(g_packed[3].link, 0);
  EXPECT_EQ(steps::count("LoadVLBWCommand"), 4u);
  EXPECT_EQ(said("DispatchLoopbackCmdList VLB Queue 0 to 2 w00101000"), 1u) << hkdtest::tap_text();
  EXPECT_EQ(said("DispatchLoopbackCmdList VLB Queue 2 to 4 w00103000"), 1u);
  // The packed instructions in their slots: the link to the next slot in
  // word 31 (fixed bits 0x50), the writer's offset in word 12.
  auto slot_word = [&](uint32_t slot, uint32_t word) {
    uint32_t v = 0;
    // Copied bytewise from the frame buffer mapping, so the word is read without an alignment
    // assumption.
    std::memcpy(&v, const_cast<const uint8_t*>(info()->fb_base) + kInstMem + 128 * slot + 4 * word, 4);
    return v;
  };
  // Bit 0 is the link flag and the next address starts at bit 8. For slot 0 that is 0x8001 << 8 |
  // 0x51 = 0x800151.
  EXPECT_EQ(slot_word(0, 31), 0x51u | (kInstMem / 128 + 1) << 8);
  EXPECT_EQ(slot_word(1, 31), 0x50u);
  EXPECT_EQ(slot_word(2, 31), 0x51u | (kInstMem / 128 + 3) << 8);
  // The instruction holds the offset in units of 128 bytes: 0x101000 >> 7 = 0x2020. The mask keeps
  // the 21 bits of the field and ignores whatever shares the word.
  EXPECT_EQ(slot_word(0, 12) & 0x1FFFFFu, 0x00101000u >> 7);
  EXPECT_EQ(slot_word(2, 12) & 0x1FFFFFu, 0x00103000u >> 7);
}

TEST_F(LoopbackDispatch, AFullInstructionMemoryWritesOneUnlinkedInstructionAndConsumesTheChain) {
  // 127 of the 128 slots are in use, leaving exactly one, slot 127. The first pass takes it; the
  // other two are consumed from the ring without an instruction, and the first one is left
  // unlinked because nothing follows it.
  s_->LBInstWrite = 127;
  s_->LBInstRead = 0;
  queue();
  queue();
  queue();
  pack();
  EXPECT_EQ(s_->VLBTableRead, 3u);
  ASSERT_EQ(s_->LBRegWrite, 1u);
  EXPECT_EQ(element(0).NumInstSlots, 1u);
  EXPECT_EQ(element(0).CmdListAddr, (kInstMem + 127 * 128) / 128);
  ASSERT_EQ(g_packed.size(), 1u) << "only the pass with a slot is packed";
  EXPECT_EQ(g_packed[0].link, 0);
  EXPECT_EQ(steps::count("LoadVLBWCommand"), 1u);
  EXPECT_EQ(said("Command-list full."), 1u);
}

TEST_F(LoopbackDispatch, NoInstructionMemoryConsumesNothing) {
  // An address of 0 means that no instruction memory was supplied. The pass stays in the ring,
  // unlike in the case of a full instruction memory, where the chain is consumed.
  s_->InstructionMemBufs = 0;
  queue();
  pack();
  EXPECT_EQ(s_->VLBTableRead, 0u);
  EXPECT_EQ(s_->LBRegWrite, 0u);
  EXPECT_EQ(said("Frame buffer area for loopback command list not supplied to DispatchLoopbackCmdList."), 1u);
}

TEST_F(LoopbackDispatch, BypassMakesAnElementOfEveryPass) {
  // With the bypass on, passes are programmed through registers instead of instructions. The
  // vertical blank flag on the second pass no longer ends the run, so one call turns all three
  // passes into elements.
  s_->CmdListBypass = 1;
  queue();
  queue(1);
  queue();
  pack();
  EXPECT_EQ(s_->VLBTableRead, 3u);
  ASSERT_EQ(s_->LBRegWrite, 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(element(i).NumInstSlots, 0u);
    EXPECT_EQ(element(i).bHasCmdList, 0);
    EXPECT_EQ(element(i).Tag, i + 1);
  }
  EXPECT_EQ(steps::count("LoadVLBWCommand"), 0u);
}

TEST_F(LoopbackDispatch, TheRunsLastSeraPassesGiveTheElementTheirSlots) {
  LOOP_BACK_OP& a = queue();
  a.bLastSeraPass = 1;
  a.PrevBufOffset = 0x11;
  a.NextBufOffset = 0x33;
  a.bCurrBufTop = 1;
  queue().bLastSeraPass = 1;
  queue().bLastSeraPass = 1;
  pack();
  // These are byte addresses, unlike CmdListAddr, which counts instructions. The first flagged
  // pass gives slot 0; the second gives slot 1, and the third then replaces it with slot 2. The
  // buffer offsets come from the first pass, the only one that sets them.
  EXPECT_EQ(element(0).LastPassOffset, kInstMem);
  EXPECT_EQ(element(0).LastPassOffset2, kInstMem + 2 * 128) << "a third overwrites the second";
  EXPECT_EQ(element(0).PrevBufOffset, 0x11u);
  EXPECT_EQ(element(0).NextBufOffset, 0x33u);
  EXPECT_EQ(element(0).bCurrBufTop, 1);
  EXPECT_EQ(said("There should be maximum two SERA pass tables!"), 1u);
}

// A decoder release asked for by a list dispatched during the run: the
// whole run was packed and submitted, so all of it is consumed.
TEST_F(LoopbackDispatch, ADecoderReleaseDuringTheRunConsumesTheWholeRun) {
  // Makes submission dispatch at once to an idle unit. The list closed by the split after pass 2
  // is therefore dispatched, and asks for the release, while passes 3 and 4 are still being
  // packed. Stopping at that point would leave packed passes in the ring to be packed again.
  s_->AutoDispatch = 1;
  queue().ReleaseDecoderWhenThisOpIsAccepted = 1;
  queue(0, 1);
  queue();
  queue();
  pack();
  EXPECT_EQ(s_->ReleaseDecoderPending, 1);
  EXPECT_EQ(s_->VLBTableRead, 4u);
  EXPECT_EQ(s_->LBRegWrite, 2u);
  pack();
  EXPECT_EQ(s_->LBRegWrite, 2u) << "nothing is packed twice";
}

// ---- Dispatch ----------------------------------------------------------------

TEST_F(LoopbackDispatch, AnEmptyTableIsTheDummyOperation) {
  s_->StillDispatching = 1;
  accept();
  EXPECT_EQ(s_->StillDispatching, 0u);
  EXPECT_EQ(s_->LBDispatchDone, 1u);
  EXPECT_EQ(said("DispatchLoopBackOperation_VLB0 Dummy operation"), 1u) << hkdtest::tap_text();
  EXPECT_TRUE(hkdtest::event_tap_read().empty()) << "nothing programmed";
}

TEST_F(LoopbackDispatch, InstructionSlotsAreFreedAtTheSecondAcceptAfterTheirDispatch) {
  // Follows the slot counts through two lists. Each accept frees the executing count, then moves
  // the dispatched count to executing: 2 dispatched, then 2 executing with 1 dispatched, then 2
  // freed, then 3. A list that has only just been accepted therefore still keeps its slots from
  // being reused by the packer.
  s_->AutoDispatch = 1;
  queue();
  queue();
  pack();  // a list of two, dispatched at once
  EXPECT_EQ(s_->CmdListRunning, 1u);
  EXPECT_EQ(s_->InstSlotsDispatched, 2u);
  queue();
  pack();  // waits: the unit is busy
  EXPECT_EQ(s_->LBRegRead, 1u);
  accept();  // the first list taken, the second dispatched
  EXPECT_EQ(s_->LBInstRead, 0u);
  EXPECT_EQ(s_->InstSlotsExecuting, 2u);
  EXPECT_EQ(s_->InstSlotsDispatched, 1u);
  accept();
  EXPECT_EQ(s_->LBInstRead, 2u);
  accept();
  EXPECT_EQ(s_->LBInstRead, 3u);
  EXPECT_EQ(s_->StillDispatching, 0u);
}

TEST_F(LoopbackDispatch, WithDelayTwoAnElementDispatchesTwoFieldsLater) {
  s_->AutoDispatch = 1;
  s_->CmdListDelayEnabled = 1;
  // Has to be set before LoopbackRegListDLInit, which takes up the delay and limits it.
  s_->CmdListDelay = 2;
  LoopbackRegListDLInit(info(), s_);
  // Field n: the delay shifts, then the field's pass is packed.
  LoopbackRegListDLShift(info(), s_);
  // The pass is packed after this field's shift, so that shift does not count towards its delay.
  // Two more shifts are needed before it is released.
  queue();
  pack();
  EXPECT_EQ(s_->LBRegRead, 0u) << "field n";
  LoopbackRegListDLShift(info(), s_);
  EXPECT_EQ(s_->LBRegRead, 0u) << "field n + 1";
  LoopbackRegListDLShift(info(), s_);
  EXPECT_EQ(s_->LBRegRead, 1u) << "field n + 2";
  EXPECT_EQ(said("DispatchLoopbackOperation_CmndList Tag(1) Op(1)"), 1u);
}

TEST_F(LoopbackDispatch, WithoutTheDelayEveryWrittenElementDispatches) {
  s_->AutoDispatch = 1;
  s_->CmdListDelayEnabled = 1;
  s_->CmdListDelay = 0;
  LoopbackRegListDLInit(info(), s_);
  queue();
  pack();
  EXPECT_EQ(s_->LBRegRead, 1u);
  // The delay line stores at most 7 fields, so a request for 9 is cut to 7 and reported.
  s_->CmdListDelay = 9;
  LoopbackRegListDLInit(info(), s_);
  EXPECT_EQ(s_->CmdListDelay, 7u);
  EXPECT_EQ(said("Requested CommandList exceeds the available storage."), 1u);
}

TEST_F(LoopbackDispatch, AHaltQueuesADummyThenAHaltAndDisablesTheWriter) {
  // The dummy is dispatched at once because the unit is idle, and the halt waits for the accept of
  // the dummy. The writer is therefore switched off only after the unit has taken an operation
  // that writes to the dummy buffer.
  LoopbackRegListHalt(info(), s_);
  ASSERT_EQ(s_->LBRegWrite, 2u);
  EXPECT_EQ(element(0).OpKind, LB_OP_KIND_DUMMY);
  EXPECT_EQ(element(1).OpKind, LB_OP_KIND_HALT);
  EXPECT_EQ(element(0).rv_VLBW_BUF_OFFSET, 0x00500000u);
  EXPECT_EQ(element(0).rfv_OV0_SOURCE_X_END, 255);
  EXPECT_EQ(s_->Halting, 1u);
  EXPECT_EQ(s_->AutoDispatch, 1u);
  EXPECT_EQ(s_->LBRegRead, 1u) << "the dummy goes at once to the idle unit";
  EXPECT_EQ(said("Op(2)"), 1u);
  // Bit 1 is the one the halt must clear; bit 0 is set as well to show that it is left alone.
  lld_wr32(info()->regbase, 0x1B00, 0x3u);
  lld_wr32(info()->regbase, 0x1A20, 0u);
  accept();
  EXPECT_EQ(lld_rd32(info()->regbase, 0x1B00), 0x1u) << "the writer's bit of OV1's disable register cleared";
  EXPECT_EQ(s_->VLBWEnabled, 0u);
  EXPECT_EQ(s_->Halting, 0u);
  EXPECT_EQ(s_->HaltQueued, 0u);
  // The next list enables the writer again before it is programmed.
  queue();
  pack();
  EXPECT_EQ(lld_rd32(info()->regbase, 0x1A20) & 0x1040u, 0x40u) << "OV1's writer runs, its direct reader off";
  EXPECT_EQ(s_->VLBWEnabled, 1u);
  // A halt with the writer off asks for nothing.
  s_->VLBWEnabled = 0;
  // The count is remembered because elements are already in the table; the test is that the second
  // halt adds none.
  const uint32_t written = s_->LBRegWrite;
  LoopbackRegListHalt(info(), s_);
  EXPECT_EQ(s_->LBRegWrite, written);
}

TEST_F(LoopbackDispatch, AHaltIntoAFullTableInsertsNothing) {
  // With the read index at 0 this is a level of 128, a full table. Neither the dummy nor the halt
  // may be written, since either would overwrite an element that is still waiting.
  s_->LBRegWrite = 128;
  LoopbackRegListHalt(info(), s_);
  EXPECT_EQ(s_->LBRegWrite, 128u);
  EXPECT_EQ(said("Command-list full."), 1u);
  LoopbackRegListPackOp(info(), s_, 1, LB_OP_KIND_LIST);
  EXPECT_EQ(said("Cannot manually insert Dispatch operations into command-list."), 1u);
}

// ---- The register-only dispatch ---------------------------------------------------

TEST_F(LoopbackDispatch, RegisterOnlyDispatchProgramsTheNextPassUnlessItIsHeld) {
  uint32_t accepted_count = 0;
  DispatchLoopbackOperation(info(), s_, 1, 1);
  EXPECT_EQ(s_->LBDispatchDone, 1u) << "an empty ring";
  EXPECT_EQ(s_->StillDispatching, 0u);

  LOOP_BACK_OP& a = queue(1);
  a.pOpAcceptedCount = &accepted_count;
  // Only the low byte reaches ReleaseDecoderPending: 0x103 arrives as 3.
  a.ReleaseDecoderWhenThisOpIsAccepted = 0x103;
  DispatchLoopbackOperation(info(), s_, 1, 1);
  EXPECT_EQ(s_->VLBTableRead, 0u) << "a vertical-blank pass waits for the vertical blank";
  EXPECT_EQ(s_->StillDispatching, 0u);
  // accepted = 0 stands for a call that does not come from an accept, and this one lets the
  // waiting pass through. Its accepted counter goes up at the same time.
  DispatchLoopbackOperation(info(), s_, 0, 1);
  EXPECT_EQ(s_->VLBTableRead, 1u);
  EXPECT_EQ(accepted_count, 1u);
  EXPECT_EQ(s_->ReleaseDecoderPending, 3);
  EXPECT_EQ(s_->StillDispatching, 1u);
  EXPECT_EQ(a.rv_VLBW_PITCH, 128) << "completed before it is programmed";
  EXPECT_FALSE(hkdtest::event_tap_register_writes(0x1A00, 0x1BFC).empty()) << "VLB1W programmed";

  // A pass that would overwrite the line buffer on screen is held.
  s_->ReleaseDecoderPending = 0;
  // The pass aims at line buffer 1, which is the one displayed, so it stays in the ring although
  // the unit is ready. ForceDispatch below overrides the hold.
  s_->NumLBBuffers = 2;
  s_->DisplayedLBBuffer = 1;
  queue().LBBufferNumber = 1;
  DispatchLoopbackOperation(info(), s_, 1, 1);
  EXPECT_EQ(s_->VLBTableRead, 1u);
  EXPECT_EQ(s_->DispatchHeld, 1u);
  EXPECT_EQ(s_->DecoderBufsToRelease, 1) << "refresh index 0";
  EXPECT_EQ(s_->StillDispatching, 0u);
  s_->ForceDispatch = 1;
  DispatchLoopbackOperation(info(), s_, 1, 1);
  EXPECT_EQ(s_->VLBTableRead, 2u) << "forced";
}

// ---- The stall watch -------------------------------------------------------------

TEST_F(LoopbackDispatch, AStalledListGivesExactlyOneResetAndDropsPassesUntilItCompletes) {
  s_->AutoDispatch = 1;
  queue();
  pack();
  ASSERT_EQ(s_->CmdListRunning, 1u);
  // Just past the limit, with no accept in between. The stall is noticed only when the packer is
  // next called, which is why another pass is queued and packed below.
  advance_us(kTimeout + 1000);
  // Starts the capture afresh, so the register sequence checked below holds only writes made from
  // the reset on.
  hkdtest::event_tap_start();
  queue();
  pack();
  EXPECT_EQ(said("Command-list stalled, commencing a hardware reset."), 1u);
  EXPECT_EQ(said("Command-list hardware reset (M416B1x)."), 1u);
  std::vector<std::pair<uint32_t, bool>> seq;
  for (const hkdtest::Event& w : hkdtest::event_tap_register_writes(0x1394, 0x601C)) {
    // The range read above is wide, so it is narrowed to three pulse registers, which are judged
    // by bit 31, and to 0x6014 to 0x601C, judged by bit 30. Addresses absent from the expected
    // list are kept in the filter so that a write to them fails the test.
    const bool pulse = w.id == 0x1394 || w.id == 0x1B94 || w.id == 0x1F94;
    if (!pulse && (w.id < 0x6014 || w.id > 0x601C)) continue;
    seq.emplace_back(w.id, (w.value >> (pulse ? 31 : 30) & 1u) != 0);
  }
  // The order matters: the bit in 0x6018 is raised before the pulse in 0x1B94 and lowered only
  // after the pulse has ended.
  const std::vector<std::pair<uint32_t, bool>> want = {
      {0x6018, true}, {0x1B94, true}, {0x1B94, false}, {0x6018, false}};
  EXPECT_EQ(seq, want);
  EXPECT_EQ(s_->PulldownResult.VideoMode, 1u) << "the pulldown started again";
  EXPECT_EQ(chip::reg_read(0x1BC0), 0x644E3020u);
  EXPECT_EQ(s_->HwResetActive, 1u);
  EXPECT_EQ(s_->LBRegWrite, 0u);
  // Equal indices mean that all instruction slots are free again, including those of the stalled
  // list, which will never be accepted.
  EXPECT_EQ(s_->LBInstRead, s_->LBInstWrite);
  EXPECT_EQ(s_->VLBTableRead, 2u) << "the pass of the reset's call is dropped";
  // Passes queued while the reset runs are dropped, without "full".
  advance_us(kTimeout / 2);
  queue();
  pack();
  EXPECT_EQ(s_->VLBTableRead, 3u);
  EXPECT_EQ(s_->LBRegWrite, 0u);
  EXPECT_EQ(said("Command-list full."), 0u);
  EXPECT_EQ(said("Command-list hardware reset (M416B1x)."), 1u);
  // Together with the half timeout above, this is one and a half timeouts after the reset began.
  // The next packer call completes the reset and then packs its own pass normally.
  advance_us(kTimeout);
  queue();
  pack();
  EXPECT_EQ(said("Command-list: completing the hardware reset."), 1u);
  EXPECT_EQ(s_->LBRegWrite, 1u) << "packing resumes";
  EXPECT_EQ(said("Command-list hardware reset (M416B1x)."), 1u);
}

// ---- The op-finished queue -------------------------------------------------------

uint32_t g_hook_calls = 0;
uint32_t g_hook_context = 0;
// Keeps the context of the latest call, so a test can tell which entry ran and not just how many
// did.
void count_hook(tag_HKD_DEVICE_INFO*, OvlhkiOverlayState*, OP_FINISHED_ENTRY* e) {
  ++g_hook_calls;
  g_hook_context = e->context;
}

TEST_F(LoopbackDispatch, TheOpFinishedQueueDropsThe129thAndRunsOneHookAFinish) {
  g_hook_calls = 0;
  // One more than the queue holds. Contexts 0 to 127 are kept and 128 is dropped, so the oldest
  // entries survive a full queue.
  for (uint32_t i = 0; i < 129; ++i) {
    const OP_FINISHED_ENTRY e{count_hook, i};
    PackOpFinished(s_, &e);
  }
  EXPECT_EQ(said("OpFinished queue is full."), 1u);
  EXPECT_EQ(lb_level(s_->OpFinishedWrite, s_->OpFinishedRead), 128u);
  const OP_FINISHED_ENTRY none{nullptr, 7};
  PackOpFinished(s_, &none);
  EXPECT_EQ(said("OpFinished queue is full."), 1u) << "a null hook is not queued";
  // The unit's finished bit (17 for unit 1) runs one hook per interrupt
  // (the handler takes the bits the enable register 0x107C has on).
  lld_wr32(info()->regbase, 0x107C, 0x71003u);
  ovlhki_vlbop_handler(info(), 0, 1u << 17);
  EXPECT_EQ(g_hook_calls, 1u);
  EXPECT_EQ(g_hook_context, 0u);
  ovlhki_vlbop_handler(info(), 0, 1u << 16);  // another unit's
  EXPECT_EQ(g_hook_calls, 1u);
  s_->Halting = 1;
  // Entry 1 is taken off the queue without its hook being called. The last check sees context 2
  // next, which proves that the entry was skipped and not merely postponed.
  ovlhki_vlbop_handler(info(), 0, 1u << 17);
  EXPECT_EQ(g_hook_calls, 1u) << "consumed, not called, while halting";
  EXPECT_EQ(s_->OpFinishedRead, 2u);
  s_->Halting = 0;
  s_->HwResetActive = 1;
  ovlhki_vlbop_handler(info(), 0, 1u << 17);
  EXPECT_EQ(s_->OpFinishedRead, 2u) << "nothing during a reset";
  s_->HwResetActive = 0;
  ovlhki_vlbop_handler(info(), 0, 1u << 17);
  EXPECT_EQ(g_hook_context, 2u);
}

TEST_F(LoopbackDispatch, TheAcceptBitDispatchesTheNextElement) {
  queue();
  pack();
  EXPECT_EQ(s_->LBRegRead, 0u);
  lld_wr32(info()->regbase, 0x107C, 0x71003u);
  // Bit 1 is the accept bit of unit 1, as bit 17 is its finished bit. AutoDispatch is off, so this
  // interrupt is what starts the element.
  ovlhki_vlbop_handler(info(), 0, 1u << 1);
  EXPECT_EQ(s_->LBRegRead, 1u);
  EXPECT_EQ(s_->StillDispatching, 1u);
  EXPECT_EQ(said("DispatchLoopbackOperation_CmndList Tag(1) Op(1)"), 1u);
}

// ---- The loopback operation chart ------------------------------------------------

TEST_F(LoopbackDispatch, TheChartPrintsOnceOnRequestInBlocksOfSixteen) {
  // A name is printed from its most significant byte down, and bytes that cannot be printed become
  // dots: 0x01415A7F gives ".AZ.".
  for (int i = 0; i < 20; ++i) queue().Name = i == 17 ? 0x45474144u : 0x01415A7Fu;  // "EGAD", "\1AZ\x7f"
  PrintLoopbackOpsChart(info(), s_, 0);
  EXPECT_EQ(said("LoopbackOps"), 0u) << "no request";
  EXPECT_TRUE(hkdtest::event_tap_register_writes(0x20, 0x20).empty());
  // Bit 29 is the request bit, 28 plus overlay 1. The low bits are set to show that clearing the
  // request is a read-modify-write that keeps the rest of the register.
  chip::reg_poke(0x20, 0x0000ABCDu | 1u << 29);
  PrintLoopbackOpsChart(info(), s_, 0);
  EXPECT_EQ(chip::reg_read(0x20), 0x0000ABCDu) << "the request bit cleared";
  ASSERT_EQ(hkdtest::event_tap_register_writes(0x20, 0x20).size(), 1u);
  EXPECT_EQ(said("LoopbackOps (20 passes):"), 1u);
  EXPECT_EQ(said("  VLB_Table->"), 2u) << "two blocks";
  EXPECT_EQ(said("       0        1"), 1u);
  EXPECT_EQ(said("      16       17       18       19 "), 1u) << "the second block has 4 columns";
  EXPECT_EQ(said("  EGAD   "), 1u);
  EXPECT_EQ(said("  .AZ.   "), 19u);
  EXPECT_EQ(said("  rfv_SURFACE_FORMAT "), 2u);
  EXPECT_EQ(said("  bLastSeraPass "), 2u);
  EXPECT_EQ(said("OpFinished"), 0u) << "the hook and what follows are not printed";
  char tag_line[128];
  // Tags start at 1, so ring indices 16 to 19 show as 17 to 20, printed as 11 to 14 in
  // hexadecimal.
  std::snprintf(tag_line, sizeof tag_line, "  %-34s = %8x %8x %8x %8x ", "Tag", 17u, 18u, 19u, 20u);
  EXPECT_EQ(said(tag_line), 1u) << "the tags of the last four passes, in hexadecimal";
  hkdtest::tap_start();
  PrintLoopbackOpsChart(info(), s_, 0);
  EXPECT_EQ(said("LoopbackOps"), 0u) << "one chart a request";
  EXPECT_EQ(PrintLoopbackOpChart(nullptr, 0), 0u);
}

TEST_F(LoopbackDispatch, OnOtherChipsTheChartRequestStaysSet) {
  // The low 16 bits, 0x4865, are not one of the two accepted ids. The register must not be touched
  // at all, so the request bit stays set.
  vyr_dev.info.chip_id = 0x14865;
  queue();
  chip::reg_poke(0x20, 1u << 29);
  PrintLoopbackOpsChart(info(), s_, 0);
  EXPECT_EQ(chip::reg_read(0x20), 1u << 29);
  EXPECT_EQ(said("LoopbackOps"), 0u);
}

TEST_F(LoopbackDispatch, APassWithADisplayOutputAddsTheDisplaySection) {
  DisplayOutput shown{};
  shown.SourceIsMPEG = 0x5A;
  shown.VertRatio = 4096.75;
  shown.TWO_TAP_LINEAR_VERT_FILT = 1;
  shown.Muted = 0x77;
  // The 18 passes make a block of 16 and a block of 2. Only pass 1 has a display output; the other
  // columns of its block print 0xFFFFFFFF, and the second block leaves the section out.
  for (int i = 0; i < 18; ++i) queue().Display_Read_Pntr = i == 1 ? &shown : nullptr;
  chip::reg_poke(0x20, 1u << 29);
  PrintLoopbackOpsChart(info(), s_, 0);
  EXPECT_EQ(said("   Display_Read_Pntr->"), 1u) << "only the first block has a display output";
  char line[160];
  std::snprintf(line, sizeof line, "   %-34s = %8x %8x %8x ", "SourceIsMPEG", 0xFFFFFFFFu, 0x5Au, 0xFFFFFFFFu);
  EXPECT_EQ(said(line), 1u) << line;
  // 4096.75 loses its fraction and prints as 0x1000.
  std::snprintf(line, sizeof line, "   %-34s = %8x %8x ", "VertRatio", 0xFFFFFFFFu, 0x1000u);
  EXPECT_EQ(said(line), 1u) << "a double as an unsigned integer";
  EXPECT_EQ(said("   TWO_TAP_LINEAR_VERT_FILT"), 1u);
  EXPECT_EQ(said("   Muted "), 0u);
  EXPECT_EQ(said("SrcClipWindow"), 0u);
}

TEST_F(LoopbackDispatch, TheDisplayOutputPrinterPrintsOnceOnRequest) {
  DisplayOutput d{};
  d.SrcClipWindow.Left = 0x123;
  d.PHYSICAL_SrcTop = 77.9;
  d.LB_ADV_MODE_EN = 1;
  DebugPrintDisplayOutput(info(), &d, 1, 0);
  EXPECT_EQ(said("DisplayOutput ("), 0u) << "no request";
  // Requests a print for units 0 and 1 together, so the call for unit 1 can be seen to use up only
  // its own bit.
  chip::reg_poke(0x20, 1u << 29 | 1u << 28);
  DebugPrintDisplayOutput(info(), &d, 1, 0);
  EXPECT_EQ(chip::reg_read(0x20), 1u << 28) << "unit 1's bit cleared, unit 0's kept";
  EXPECT_EQ(said("DisplayOutput ("), 1u);
  char line[96];
  std::snprintf(line, sizeof line, "   %-34s = %8x", "SrcClipWindow.Left", 0x123u);
  EXPECT_EQ(said(line), 1u);
  std::snprintf(line, sizeof line, "   %-34s = %8x", "PHYSICAL_SrcTop", 77u);
  EXPECT_EQ(said(line), 1u);
  EXPECT_EQ(said("   TWO_TAP_LINEAR_VERT_FILT"), 1u);
  DebugPrintDisplayOutput(info(), &d, 1, 0);
  EXPECT_EQ(said("DisplayOutput ("), 1u) << "the second programming prints nothing";
  VLB0RDescriptor r{};
  r.EXTERNAL_H_COEFF_ENABLE = 1;
  chip::reg_poke(0x20, 1u << 26);
  DebugPrintVLBRDescriptor(info(), &r, 2, 2);
  EXPECT_EQ(said("VLB0RDescriptor ("), 1u);
  EXPECT_EQ(said("   EXTERNAL_H_COEFF_ENABLE"), 1u);
  EXPECT_EQ(chip::reg_read(0x20), 0u);
  vyr_dev.info.chip_id = 0x14845;
  chip::reg_poke(0x20, 1u << 29);
  DebugPrintDisplayOutput(info(), &d, 1, 0);
  EXPECT_EQ(chip::reg_read(0x20), 1u << 29) << "ignored on this chip";
  EXPECT_EQ(said("DisplayOutput ("), 1u);
}

// ---- Film pulldown detection -----------------------------------------------------

class PulldownDetect : public LoopbackDispatch {
 protected:
  // One field of unit 1 with these counts (cumulative over the thresholds).
  void field(std::array<uint32_t, 4> opp, std::array<uint32_t, 4> like) {
    // Index 0 of the register tables belongs to unit 1. The counts must be in place before the
    // interrupt routine below reads them; since they are cumulative over rising thresholds, each
    // set of four falls or stays level.
    for (uint32_t i = 0; i < 4; ++i) {
      chip::reg_poke(PD_OPP_REG[0][i], opp[i]);
      chip::reg_poke(PD_LIKE_REG[0][i], like[i]);
    }
    fw_v1_pulldown_isr(info(), &result_, &counts_, &state_);
  }
  // Low like counts make a field a match with the earlier one; high opposite counts make it a
  // weave. The two helpers set both kinds, while the tests that need neither call field()
  // directly.
  void match() { field({50, 40, 30, 20}, {5, 5, 5, 5}); }
  void weave() { field({3000, 2000, 500, 100}, {2000, 1500, 1000, 1000}); }
  // The detector's history lives in these objects and carries over from one field to the next, so
  // the order of field() calls within a test is part of its input.
  PdResult result_{};
  PdCounts counts_{};
  PdState state_{};
};

TEST_F(PulldownDetect, InitProgramsTheDefaultThresholds) {
  // Init must add only bits 0 and 16 to this value and leave the preset upper bits as they are.
  chip::reg_poke(0x1BE8, 0xF800F800u);
  fw_pulldown_init(info(), 1, &result_, &counts_, &state_);
  EXPECT_EQ(result_.VideoMode, 1u);
  EXPECT_EQ(chip::reg_read(0x1BC0), 0x644E3020u);
  EXPECT_EQ(chip::reg_read(0x1BC4), 0x18100C08u);
  EXPECT_EQ(chip::reg_read(0x1BE8), 0xF801F801u) << "other bits kept";
  fw_pulldown_init(info(), 0, &result_, &counts_, &state_);
  EXPECT_EQ(said("fw_pulldown_ini expects to work with OV1 or OV2 only !"), 1u);
  EXPECT_EQ(fw_pulldown_setup(info(), 3, &counts_), 2u);
  vyr_dev.info.chip_id = 0x14865;
  EXPECT_EQ(fw_pulldown_setup(info(), 1, &counts_), 1u);
}

TEST_F(PulldownDetect, AMatchEveryFifthFieldEntersFilmMode) {
  // 3:2 pulldown spreads two film frames over five fields and repeats one of them, so a match is
  // due every fifth field. One match and four weaves are not enough; the second match, with the
  // mismatch count at 4, confirms the rhythm.
  match();
  for (int i = 0; i < 4; ++i) weave();
  EXPECT_EQ(said("Enter 3:2 pulldown detection sequence!"), 0u);
  EXPECT_EQ(state_.lk_mismatch, 4u);
  match();
  EXPECT_EQ(said("************ Enter 3:2 pulldown detection sequence!"), 1u);
  EXPECT_EQ(state_.mode_is_32, 3u);
  EXPECT_EQ(state_.mode, 1u);
  EXPECT_EQ(result_.FieldPairing, 1u);
  EXPECT_EQ(result_.VideoMode, 0u);
  EXPECT_EQ(result_.ResultUpdated, 1u);
  EXPECT_EQ(said("mode = 1, mode_is_32 = 3"), 1u);
}

TEST_F(PulldownDetect, ASceneChangeRaisesTheLikeJumpLimitForThreeFields) {
  field({50, 40, 30, 20}, {100001, 100001, 100001, 100001});
  EXPECT_EQ(said("************ Scene change detected!"), 1u);
  EXPECT_EQ(state_.motion_lvl[0], 3u);
  // Film mode, a like count 200 above the last match and well below the
  // recent minimum: a match for three fields, then a jump.
  const std::array<uint32_t, 4> opp = {50, 40, 30, 20}, like = {600, 500, 400, 200};
  std::vector<std::string> results;
  for (int f = 0; f < 4; ++f) {
    // The film mode, the match base and the history are put back before each field, so the only
    // thing left to change the verdict is the scene change countdown, which starts at 3.
    state_.mode_is_32 = 3;
    state_.last_lk_matched_base = 0;
    for (auto& h : state_.like_hist) h[0] = h[1] = h[2] = h[3] = 9000;
    hkdtest::tap_start();
    field(opp, like);
    results.push_back(said("lk_chngd = 0") ? "match" : said("lk_chngd = 3") ? "jump" : "other");
  }
  EXPECT_EQ(results, (std::vector<std::string>{"match", "match", "match", "jump"}));
}

TEST_F(PulldownDetect, FourStillFieldsDropOutOfFilmMode) {
  state_.mode_is_32 = 3;
  // Matches in a row mean a still picture, which says nothing about the film rhythm. Three are
  // tolerated and the fourth ends film mode.
  for (int f = 0; f < 3; ++f) match();
  EXPECT_EQ(state_.mode_is_32, 3u);
  match();
  EXPECT_EQ(said("************ Drop out of 3:2 pulldown detection sequence! (no motion)"), 1u);
  EXPECT_EQ(state_.mode_is_32, 0u);
  EXPECT_EQ(state_.mode, 0u);
  EXPECT_EQ(result_.VideoMode, 1u);
}

TEST_F(PulldownDetect, WithoutMatchesButWithWeavesThePhaseCyclesTenToFourteen) {
  state_.mode_is_32 = 3;
  // Starts in the middle of the 10 to 14 range. With no match the count goes on to 13 and 14 and
  // then returns to 10, five values for the five fields of the rhythm, and film mode is kept
  // throughout.
  state_.lk_mismatch = state_.prev_lk_mismatch = 12;
  state_.nxt_match[0] = 1;  // the field before showed no weave
  std::vector<uint32_t> seen, modes;
  weave();
  seen.push_back(state_.lk_mismatch);
  modes.push_back(state_.mode);
  field({50, 40, 30, 20}, {2000, 1500, 1000, 1000});  // no match, no weave
  seen.push_back(state_.lk_mismatch);
  modes.push_back(state_.mode);
  weave();
  seen.push_back(state_.lk_mismatch);
  modes.push_back(state_.mode);
  EXPECT_EQ(seen, (std::vector<uint32_t>{13, 14, 10}));
  EXPECT_EQ(modes, (std::vector<uint32_t>{2, 1, 1}));
  EXPECT_EQ(state_.mode_is_32, 3u);
}

TEST_F(PulldownDetect, OtherChipsReadNothing) {
  vyr_dev.info.chip_id = 0x14865;
  // The registers hold large counts here, so a stored count of 0 shows that the routine left
  // before reading them.
  weave();
  EXPECT_EQ(result_.ResultUpdated, 0u);
  EXPECT_EQ(counts_.opp_cnt[0], 0u);
}

}  // namespace
