// The loopback writers' and readers' enables, the loopback interrupt and
// the check of new operations.
#include "hwaccess/hkd/ovl/loopback/vlbop.h"

#include <initializer_list>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

constexpr char kFile[] = "hkd/ovl/vlbop";
constexpr uint32_t kTrace = 0x2000;

uint32_t rd(tag_HKD_DEVICE_INFO* info, uint32_t offset) { return lld_rd32(info->regbase, offset); }
// Writes go through here so that each one also lands in the register-write log; reads are not
// logged.
void wr(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value) {
  lld_wr32(info->regbase, offset, value);
  hkd_log_RegWriteEvent(info, offset, value);
}
// The accept and finished bits of a unit are switched together. For OV2 these are bits 12 and 18,
// 0x41000.
uint32_t unit_bits(uint32_t u) { return 1u << kVlbAcceptBit[u] | 1u << kVlbFinishedBit[u]; }

}  // namespace

// Starts the writer from a known state: interrupts on, run bit pulsed, direct reader toggled,
// reset pulsed twice, then run. With 0x1D00 in the control register the writes are 0x1D40, 0x1D00,
// 0x0D00, 0x1D00 and finally 0x0D40; unrelated bits survive.
void ovlhki_enable_vlbw(tag_HKD_DEVICE_INFO* info, uint32_t u) {
  if (!info || u >= OVL_UNITS) return;
  hkd_irq_set(info, kVlbOpStatus, unit_bits(u));
  const uint32_t control = kVlbwControl[u], reset = kVlbwReset[u];
  wr(info, control, rd(info, control) | kVlbwRun);
  // Read back with the run bit set, so each later write has to mask that bit out explicitly.
  const uint32_t v = rd(info, control);
  wr(info, control, v & ~kVlbwRun);
  wr(info, control, v & ~(kVlbwRun | kVlbwDirectReader));
  wr(info, control, v & ~kVlbwRun);
  // The reset pulses; the three reads after each write are the delay.
  for (const uint32_t value : {0x40u, 0u, 0x40u, 0u}) {
    wr(info, reset, value);
    for (int i = 0; i < 3; ++i) (void)rd(info, reset);
  }
  // Run is set only after the reset pulses, and the direct reader stays off because v may still
  // carry its bit.
  wr(info, control, (v | kVlbwRun) & ~kVlbwDirectReader);
}

// The unit's interrupts go off before its writer does. A null device returns 2, like a unit out of
// range.
uint32_t ovlhki_disable_vlbw(tag_HKD_DEVICE_INFO* info, uint32_t u) {
  if (!info || u >= OVL_UNITS) return 2;
  hkd_irq_clear(info, kVlbOpStatus, unit_bits(u));
  // Despite the register's name a set bit means on, so disabling clears it. The reader's bit in
  // the same register is kept.
  wr(info, kVlbDisable[u], rd(info, kVlbDisable[u]) & ~kVlbWriterOn);
  return 0;
}

void ovlhki_disable_vlbr(tag_HKD_DEVICE_INFO* info, uint32_t u) {
  if (!info || u >= OVL_UNITS) return;
  wr(info, kVlbDisable[u], rd(info, kVlbDisable[u]) & ~kVlbReaderOn);
}

void ovlhki_disable_overlay_reader(tag_HKD_DEVICE_INFO* info, uint32_t u) {
  if (!info || u >= OVL_UNITS) return;
  const uint32_t v = rd(info, kVlbwControl[u]);
  // Written only if the bit is set, so a repeated call adds no register write and no log entry.
  if (v & kVlbwDirectReader) wr(info, kVlbwControl[u], v & ~kVlbwDirectReader);
}

void vlbop_isr_handler(tag_HKD_DEVICE_INFO* info, uint32_t pass) {
  if (!info || pass != 0) return;
  const uint32_t bits = rd(info, kVlbOpStatus) & rd(info, kVlbOpEnable);
  if (bits == 0) return;
  // Acknowledged before handling, so an operation that completes meanwhile can raise its bit
  // again. Only enabled bits are written back.
  wr(info, kVlbOpStatus, bits);
  ovlhki_vlbop_handler(info, kVlbOpStatus, bits);
}

void ovlhki_vlbop_handler(tag_HKD_DEVICE_INFO* info, uint32_t, uint32_t status) {
  if (!info) return;
  const uint32_t bits = status & rd(info, kVlbOpEnable);
  // Finished operations of all units are handled before any accepted one, so the finished queues
  // run before new operations are dispatched.
  for (uint32_t u = 0; u < OVL_UNITS; ++u) {
    if (!(bits >> kVlbFinishedBit[u] & 1u)) continue;
    OvlhkiOverlayState* s = &g_ovlhki.unit[u];
    if (s->CmdListEnabled) ovlhki_vlbop_finished(info, s);
    hki_printf(kTrace, "ovlhki_vlbop_handler FIN OV%d\n", static_cast<int>(u));
  }
  for (uint32_t u = 0; u < OVL_UNITS; ++u) {
    if (!(bits >> kVlbAcceptBit[u] & 1u)) continue;
    OvlhkiOverlayState* s = &g_ovlhki.unit[u];
    // The operation-list dispatch: the command-list dispatch of a unit
    // with a register table.
    if (s->LBRegTable) DispatchLoopbackOperation_CmndList(info, s, 1, u);
    hki_printf(kTrace, "ovlhki_vlbop_handler AC OV%d\n", static_cast<int>(u));
  }
}

void ovlhki_validate_loopback_passes(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb) {
  if (!info || !vlb) return;
  OvlhkiOverlayState& s = vlb_state(vlb);
  if (!s.VLB_Table) return;
  // Positions wrap at 256 and the end is exclusive: from 254 to 2 the loop visits 254, 255, 0 and
  // 1. Equal positions mean nothing to check.
  for (uint32_t i = vlb->LatestListStart & 0xFFu; i != (s.VLBTableWrite & 0xFFu); i = (i + 1) & 0xFFu) {
    LOOP_BACK_OP& op = s.VLB_Table[i % VLB_RING_SLOTS];
    // The writer's pitch in its 128-byte units.
    if (vlb->OpWords[i % VLB_RING_SLOTS].HeightParity && (op.rv_VLBW_PITCH >> 7 & 1u)) {
      // Clearing bit 7 rounds an odd pitch down by one unit: 384 bytes is 3 units and becomes 256.
      // It is done in the ring, before dispatch reads the operation.
      op.rv_VLBW_PITCH = static_cast<uint16_t>(op.rv_VLBW_PITCH & ~(1u << 7));
      hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
                 "Hardware programming violation: (rfv_VLBW_HEIGHT ^ Pitch) is odd.");
    }
  }
}
