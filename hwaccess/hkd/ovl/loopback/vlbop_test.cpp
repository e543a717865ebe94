// The loopback writers' and readers' enables on the chip model's registers
// (read back from the firmware's register-write log), the loopback
// interrupt's acknowledge and routing (OV2's accept bit is 12), and the
// check of an odd writer pitch.
#include "hwaccess/hkd/ovl/loopback/vlbop.h"

#include <gtest/gtest.h>

#include <vector>

#include "hwaccess/hkd/ovl/engine/ovl_neighbours.h"
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"
#include "hwaccess/hkd/testing/event_tap.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"
#include "platform/chip/chip.h"

namespace {

class LoopbackUnits : public hkdtest::KernelBoard {
 protected:
  void SetUp() override {
    KernelBoard::SetUp();
    ovl_vlb_info_init();
    info()->chip_id = 0x14884;
    hkdtest::event_tap_start();
  }
  // The range starts and ends at the same register, so the result is that register's writes in
  // order since the tap last started.
  std::vector<hkdtest::Event> writes(uint32_t reg) { return hkdtest::event_tap_register_writes(reg, reg); }
};

TEST_F(LoopbackUnits, EnablingAWriterRunsItPulsesItsResetAndSwitchesItsDirectReaderOff) {
  for (uint32_t u = 0; u < OVL_UNITS; ++u) {
    // The tap restarts for each unit, so the write counts below belong to one unit alone.
    hkdtest::event_tap_start();
    // The 0x0D00 bits stand for settings the enable does not own and must come through every write
    // unchanged.
    chip::reg_poke(kVlbwControl[u], kVlbwDirectReader | 0x0D00u);
    chip::reg_poke(kVlbOpEnable, 0);
    ovlhki_enable_vlbw(info(), u);
    EXPECT_EQ(chip::reg_peek(kVlbwControl[u]), kVlbwRun | 0x0D00u) << "OV" << u;
    const std::vector<hkdtest::Event> control = writes(kVlbwControl[u]);
    // Four writes are checked one by one; the fifth, which starts the writer, is the value already
    // read back from the register above.
    ASSERT_EQ(control.size(), 5u);
    EXPECT_EQ(control[0].value, kVlbwRun | kVlbwDirectReader | 0x0D00u);
    EXPECT_EQ(control[1].value, kVlbwDirectReader | 0x0D00u);
    EXPECT_EQ(control[2].value, 0x0D00u);
    EXPECT_EQ(control[3].value, kVlbwDirectReader | 0x0D00u);
    const std::vector<hkdtest::Event> reset = writes(kVlbwReset[u]);
    ASSERT_EQ(reset.size(), 4u);
    EXPECT_EQ(reset[0].value, 0x40u);
    EXPECT_EQ(reset[1].value, 0u);
    EXPECT_EQ(reset[2].value, 0x40u);
    EXPECT_EQ(reset[3].value, 0u);
    const uint32_t bits = 1u << kVlbAcceptBit[u] | 1u << kVlbFinishedBit[u];
    EXPECT_EQ(chip::reg_peek(kVlbOpEnable) & bits, bits) << "accept and finished interrupts on";
    // Disabling: the interrupts off and the writer's bit of the disable register.
    chip::reg_poke(kVlbDisable[u], kVlbReaderOn | kVlbWriterOn);
    EXPECT_EQ(ovlhki_disable_vlbw(info(), u), 0u);
    // Only the writer's bit may go. The reader's bit stays until the separate call below clears
    // it.
    EXPECT_EQ(chip::reg_peek(kVlbDisable[u]), kVlbReaderOn);
    EXPECT_EQ(chip::reg_peek(kVlbOpEnable) & bits, 0u);
    ovlhki_disable_vlbr(info(), u);
    EXPECT_EQ(chip::reg_peek(kVlbDisable[u]), 0u);
  }
  // Units run from 0 to 2, so 3 is the first one refused.
  EXPECT_EQ(ovlhki_disable_vlbw(info(), 3), 2u);
  // The overlay's direct reader: cleared only when set.
  hkdtest::event_tap_start();
  chip::reg_poke(0x1A20, kVlbwRun);
  ovlhki_disable_overlay_reader(info(), 1);
  // Without the direct reader's bit there must be no write at all, not merely an unchanged value;
  // hence the log and not the register is checked.
  EXPECT_TRUE(writes(0x1A20).empty());
  chip::reg_poke(0x1A20, kVlbwRun | kVlbwDirectReader);
  ovlhki_disable_overlay_reader(info(), 1);
  EXPECT_EQ(chip::reg_peek(0x1A20), kVlbwRun);
}

// A finished operation's hook, counted.
uint32_t g_finished = 0;
// It has the signature of a finished-queue entry and counts how often the queue calls it.
void finished_hook(tag_HKD_DEVICE_INFO*, OvlhkiOverlayState*, OP_FINISHED_ENTRY*) { ++g_finished; }

TEST_F(LoopbackUnits, TheInterruptAcknowledgesWhatIsEnabledAndRoutesOv2sAcceptBit12) {
  OvlhkiOverlayState& s = g_ovlhki.unit[2];
  // The finished queue runs only with command lists on. Without a register table the accepted bit
  // is traced but dispatches nothing, so the test needs no list.
  s.CmdListEnabled = 1;
  s.LBRegTable = nullptr;
  g_finished = 0;
  const OP_FINISHED_ENTRY e{finished_hook, 0};
  // The entry goes into the slot at the write position and the position moves on afterwards,
  // wrapping at 256 like the operation ring's.
  s.OpFinishedQueue[s.OpFinishedWrite % VLB_RING_SLOTS] = e;
  s.OpFinishedWrite = (s.OpFinishedWrite + 1) & 0xFFu;
  chip::reg_poke(kVlbOpEnable, 1u << 12 | 1u << 18);
  // Bit 2 is no unit's: not acknowledged, nothing traced.
  chip::reg_poke(kVlbOpStatus, 1u << 2);
  vlbop_isr_handler(info(), 0);
  EXPECT_TRUE(writes(kVlbOpStatus).empty());
  EXPECT_EQ(hkdtest::tap_count("ovlhki_vlbop_handler"), 0u);
  // OV2's accept and finished bits.
  chip::reg_poke(kVlbOpStatus, 1u << 12 | 1u << 18 | 1u << 2);
  vlbop_isr_handler(info(), 0);
  const std::vector<hkdtest::Event> ack = writes(kVlbOpStatus);
  // Both bits are acknowledged with one write.
  ASSERT_EQ(ack.size(), 1u);
  EXPECT_EQ(hkdtest::tap_count("ovlhki_vlbop_handler AC OV2"), 1u);
  EXPECT_EQ(hkdtest::tap_count("ovlhki_vlbop_handler FIN OV2"), 1u);
  EXPECT_EQ(hkdtest::tap_count("ovlhki_vlbop_handler AC OV0"), 0u);
  EXPECT_EQ(g_finished, 1u) << "the finished queue ran with the command lists on";
  // A pass flag other than 0 does nothing.
  vlbop_isr_handler(info(), 1);
  // The count is still the 1 from the call before, so the second pass added nothing.
  EXPECT_EQ(hkdtest::tap_count("ovlhki_vlbop_handler AC OV2"), 1u);
}

TEST_F(LoopbackUnits, AnOddWriterPitchIsMadeEvenWithItsReport) {
  std::vector<LOOP_BACK_OP> ring(VLB_RING_SLOTS);
  OvlhkiOverlayState& s = g_ovlhki.unit[0];
  VLB_Info& v = g_vlb_info[0];
  s.VLB_Table = ring.data();
  v.LatestListStart = 254;
  s.VLBTableWrite = 2;  // four operations across the wrap: 254, 255, 0, 1
  // In 128-byte units the pitches are 3, 3, 4 and 5. The first and the last are odd under the
  // parity rule and drop to 2 and 4; the second is odd but has no rule, and the third is even
  // already.
  const uint16_t pitch[4] = {3 * 128, 3 * 128, 4 * 128, 5 * 128};
  const uint8_t parity[4] = {1, 0, 1, 1};
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t slot = (254 + k) % VLB_RING_SLOTS;
    ring[slot].rv_VLBW_PITCH = pitch[k];
    v.OpWords[slot].HeightParity = parity[k];
  }
  ovlhki_validate_loopback_passes(info(), &v);
  EXPECT_EQ(ring[254 % VLB_RING_SLOTS].rv_VLBW_PITCH, 2u * 128);
  EXPECT_EQ(ring[255 % VLB_RING_SLOTS].rv_VLBW_PITCH, 3u * 128) << "no parity rule";
  EXPECT_EQ(ring[0].rv_VLBW_PITCH, 4u * 128);
  EXPECT_EQ(ring[1].rv_VLBW_PITCH, 4u * 128);
  // One report for each pitch that was changed, so the even one and the one without the rule add
  // none.
  EXPECT_EQ(hkdtest::tap_count("Hardware programming violation: (rfv_VLBW_HEIGHT ^ Pitch) is odd."), 2u);
  // The writer is programmed with the even pitch only.
  s.VLBTableRead = 254;
  ring[254 % VLB_RING_SLOTS].PassHRatio = 0x1000;
  DispatchLoopbackOperation(info(), &s, 0, 0);
  EXPECT_EQ(s.VLBTableRead, 255u);
  // The pitch sits in the register from bit 7 up, six bits wide, so 256 bytes read back as 2.
  EXPECT_EQ(chip::reg_peek(0x1320) >> 7 & 0x3Fu, 2u) << "two 128-byte units, not three";
  // The ring is a local vector and the state is global, so the pointer must not outlive the test.
  s.VLB_Table = nullptr;
}

}  // namespace
