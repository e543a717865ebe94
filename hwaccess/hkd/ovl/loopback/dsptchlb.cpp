// The loopback dispatch: pass completion, the command-list dispatcher and
// the op-finished queue (see dsptchlb.h).
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"

#include <array>
#include <cmath>
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/loopback/vlbop.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/hkd/ovl/loopback/dsptlbcm.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/ovl/deint/pulldown.h"
#include "hwaccess/hkd/ovl/loopback/vlb_info.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

// Feeds queued loopback passes to units 0 to 2 and runs the hooks queued for finished ones. One
// dispatcher takes ready register tables from the command-list ring; the other takes ops,
// completes them with PreprocessLoopbackOp and writes them directly. Both work on the shared
// overlay state, where 8-bit counters that wrap at 256 index rings of VLB_RING_SLOTS entries, and
// StillDispatching stays 1 only after a pass was written. Filter coefficients come from a table
// built at first use.
constexpr char kPreprocessFile[] = "hkd/ovl/dsptchlb";
constexpr char kFile[] = "hkd/ovl/dsptlbcm";
constexpr uint32_t kCounterLow = 0x296C;

// The sets whose taps are fixed; the others are a Lanczos-windowed design
// at the set's ratio, rounded to taps that sum to 32.
struct FixedSet {
  uint32_t k;
  uint32_t coef[5];
};
constexpr FixedSet kFixed[] = {
    {0, {0x05090B07, 0x05090B07, 0x06090A07, 0x06090A07, 0x07090907}},
    {1, {0x05090B07, 0x05090B07, 0x05090B07, 0x06090A07, 0x060A0A06}},
    {25, {0x00081107, 0x01090F07, 0x010B0F05, 0x020C0E04, 0x030D0D03}},
    {50, {0xFE051805, 0xFE081703, 0xFE0B1601, 0xFE0E1400, 0xFE1212FE}},
    {74, {0x00002000, 0x00041EFE, 0xFF081CFD, 0xFE0E18FC, 0xFD1313FD}},
    {75, {0x00002000, 0x00031FFE, 0xFF081CFD, 0xFE0D19FC, 0xFD1313FD}},
};

// Falls as k grows: set 0 is 16384, set 25 is 409600 / 50 = 8192 and set 75 is 4096.
constexpr uint32_t set_ratio(uint32_t k) { return 16384u * 25u / (25u + k); }

// At 0 the quotient would be 0 / 0, so its limit of 1 is given directly.
double sinc(double x) { return x == 0.0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x); }

// Phase p of a set: the output lies p / 8 of a line past tap 1; taps at
// -1, 0, 1, 2 lines, low-passed at 1 / scale of the line rate.
uint32_t design_phase(double scale, uint32_t p) {
  const double offset = p / 8.0;
  std::array<double, 4> h{};
  double sum = 0;
  for (int t = 0; t < 4; ++t) {
    const double x = (t - 1) - offset;
    // The first factor is the low pass, the second a window that reaches zero two lines away. At
    // scale 1 and phase 0 only tap 1 is left, with the whole weight.
    h[t] = sinc(x / scale) * sinc(x / 2.0);
    sum += h[t];
  }
  std::array<int, 4> q{};
  int total = 0, largest = 0;
  for (int t = 0; t < 4; ++t) {
    q[t] = static_cast<int>(std::lround(h[t] * 32.0 / sum));
    total += q[t];
    if (q[t] > q[largest]) largest = t;
  }
  // Rounding each tap can leave a total such as 31 or 33. The difference goes to the largest tap,
  // where it matters least, so that flat areas keep their level.
  q[largest] += 32 - total;
  uint32_t word = 0;
  // Tap 0 goes into the low byte, each tap as a signed byte: -2, 18, 18, -2 becomes 0xFE1212FE.
  for (int t = 0; t < 4; ++t) word |= (static_cast<uint32_t>(q[t]) & 0xFFu) << (8 * t);
  return word;
}

struct FilterTable {
  std::array<LbFilterSet, LB_FILTER_SETS> set{};
  FilterTable() {
    for (uint32_t k = 0; k < LB_FILTER_SETS; ++k) {
      LbFilterSet& s = set[k];
      s.ratio = set_ratio(k);
      // Halfway to the next smaller ratio: sets 0 and 1 at 16384 and 15753 give 16068. The last
      // set has no neighbour and gets 0.
      s.threshold = k + 1 < LB_FILTER_SETS ? (set_ratio(k) + set_ratio(k + 1)) / 2 : 0;
      for (uint32_t p = 0; p < 5; ++p) s.coef[p] = design_phase(s.ratio / 4096.0, p);
    }
    // Copied after the design loop, which would otherwise overwrite them. Only the taps are
    // replaced; ratio and threshold stay as computed.
    for (const FixedSet& f : kFixed) std::memcpy(set[f.k].coef, f.coef, sizeof f.coef);
  }
};

const FilterTable& filters() {
  static const FilterTable table;
  return table;
}

// A unit above 2 writes nothing.
void unit_writer(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, uint32_t unit, LOOP_BACK_REG_TABLE* e) {
  if (unit == 0) WriteVLB0WRegsEx(info, state, e);
  if (unit == 1) WriteVLB1WRegsEx(info, state, e);
  if (unit == 2) WriteVLB2WRegsEx(info, state, e);
}

}  // namespace

const LbFilterSet& LbFilterSetAt(uint32_t k) { return filters().set[k < LB_FILTER_SETS ? k : LB_FILTER_SETS - 1]; }

// Thresholds fall with k, so the first hit from the end is the nearest set. A ratio of 16000 is
// below the 16068 of set 0 but above the threshold of set 1, which gives 1. Anything above 16068
// falls through to set 0, and a ratio on a threshold takes the higher set.
uint32_t LbFilterSetFor(uint32_t ratio) {
  for (uint32_t k = LB_FILTER_SETS - 1; k >= 1; --k) {
    if (filters().set[k - 1].threshold >= ratio) return k;
  }
  return 0;
}

uint32_t lb_now(tag_HKD_DEVICE_INFO* info) { return ~lld_rd32(info->regbase, kCounterLow); }

// Completes the op in place, so the register writer must run after it. Returns 1 when
// UV_Y_Same_Height is set, otherwise 0.
uint32_t PreprocessLoopbackOp(tag_HKD_DEVICE_INFO*, OvlhkiOverlayState*, LOOP_BACK_OP* p, uint32_t unit) {
  if (p->PassHRatio == 0x1000) {
    p->rfv_OV0_P1_PREDWNSC = 0;
    p->rfv_OV0_P23_PREDWNSC = 0;
    p->rfv_OV0_NEW_PREDWNSC_EN = 0;
    p->rfv_OV0_LB_RW_MARGIN = 0;
  } else if (p->PassHRatio == 0x2000) {
    p->rfv_OV0_LB_RW_MARGIN = 1;
    p->rfv_OV0_P1_PREDWNSC = 1;
    p->rfv_OV0_P23_PREDWNSC = 1;
    p->rfv_OV0_NEW_PREDWNSC_EN = p->FORCE_OLD_PREDWNSCALER ? 0 : 1;
  } else {
    // Reported only: the predownscale fields keep what the op brought and the rest is still filled
    // in.
    hki_assert(HKD_PRINT_ASSERT, kPreprocessFile, __LINE__, "Pass H Ratio is not supported in this chip.");
  }
  // A polarity other than 1 or 2 leaves the first-line field as the op has it.
  if (p->FieldPolarityOfDispBuffer == 1) p->rfv_OV0_P1_FIRST_LINE_EVEN = 0;
  if (p->FieldPolarityOfDispBuffer == 2) p->rfv_OV0_P1_FIRST_LINE_EVEN = 1;
  if (p->AdaptiveDeinterlaceActive == 1) {
    p->rfv_OV0_DEINT_PAT = 0x2EE;
    p->rfv_OV0_ADAPTIVE_DEINT = 1;
    p->rfv_OV0_DEINT_PAT_LEN_M1 = 0;
  } else {
    p->rfv_OV0_DEINT_PAT = 0x2AA;
    p->rfv_OV0_DEINT_PAT_LEN_M1 = 4;
    p->rfv_OV0_ADAPTIVE_DEINT = 0;
  }
  if (p->VRatio != 0) {
    // With P1 disabled the filter is chosen for half the ratio: 16384 becomes 8192 and takes set
    // 25. A VRatio of 0 keeps the coefficients already in the op.
    const uint32_t r = p->rfv_VLBW_DISABLE_P1 ? p->VRatio >> 1 : p->VRatio;
    const uint32_t k = LbFilterSetFor(r);
    const LbFilterSet& s = LbFilterSetAt(k);
    p->rv_OV0_FOUR_TAP_COEF_0 = s.coef[0];
    p->rv_OV0_FOUR_TAP_COEF_1 = s.coef[1];
    p->rv_OV0_FOUR_TAP_COEF_2 = s.coef[2];
    p->rv_OV0_FOUR_TAP_COEF_3 = s.coef[3];
    p->rv_OV0_FOUR_TAP_COEF_4 = s.coef[4];
    hki_printf(0x2000, "PreprocessLoopBackOperation VLB%d Using FilterSet[%d] (ratio = %08x) for VINC=%04x\n",
               static_cast<int>(unit), static_cast<int>(k), s.ratio, p->rfv_OV0_V_INC);
  }
  if (p->rv_VLBW_PITCH == 0) p->rv_VLBW_PITCH = 128;
  if (p->rfv_VLBW_HEIGHT == 0) p->rfv_VLBW_HEIGHT = 1;
  if (p->UV_Y_Same_Height) p->rfv_VLBW_DEINT_RES_OP4 |= 1;
  return p->UV_Y_Same_Height ? 1 : 0;
}

void DispatchLoopbackOperation_CmndList(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, uint32_t accepted,
                                        uint32_t unit) {
  if (accepted) {
    s->LastAcceptTime = lb_now(info);
    // Acceptance moves the slot counts on one stage: the pass that was executing gives its slots
    // back and the dispatched one takes its place. With LBInstRead at 254 and 3 slots executing,
    // the new position is 257 & 0xFF = 1.
    s->LBInstRead = (s->LBInstRead + s->InstSlotsExecuting) & 0xFFu;
    s->InstSlotsExecuting = s->InstSlotsDispatched;
    s->InstSlotsDispatched = 0;
    s->CmdListRunning = 0;
  }
  uint32_t limit = s->LBRegWrite;
  if (s->CmdListDelayEnabled) {
    // The limit follows the write counter only while the delay is 0. During a delay it stays at
    // the last copy, so entries queued since then wait.
    if (s->CmdListDelay == 0) s->DelayedLBRegWrite = s->LBRegWrite;
    limit = s->DelayedLBRegWrite;
  }
  if (((s->LBRegRead - limit) & 0xFFu) == 0) {
    s->LBDispatchDone = 1;
    s->DecoderBufsToRelease = 0;
    s->StillDispatching = 0;
    s->ReleaseDecoderPending = 0;
    hki_printf(0x60002000, "DispatchLoopBackOperation_VLB0 Dummy operation\n");
    return;
  }
  // The counter wraps at 256, so VLB_RING_SLOTS has to divide 256 or the index would jump at the
  // wrap.
  LOOP_BACK_REG_TABLE* e = &s->LBRegTable[s->LBRegRead % VLB_RING_SLOTS];
  s->LBRegLastDispatched = s->LBRegRead;
  s->LBRegRead = (s->LBRegRead + 1) & 0xFFu;
  s->StillDispatching = 1;
  hki_printf(0x60002000, "DispatchLoopbackOperation_CmndList Tag(%d) Op(%d) rv_VLBW_BUF_OFFSET = %lx\n",
             static_cast<int>(e->Tag), static_cast<int>(e->OpKind), static_cast<unsigned long>(e->rv_VLBW_BUF_OFFSET));
  // A halt entry uses up its ring slot but writes no pass. Clearing Halting and HaltQueued lets
  // ovlhki_vlbop_finished run hooks again, and clearing VLBWEnabled makes the next pass enable the
  // unit anew.
  if (e->OpKind == LB_OP_KIND_HALT) {
    ovlhki_disable_vlbw(info, unit);
    s->LBDispatchDone = 1;
    s->VLBWStarted = 0;
    s->VLBWEnabled = 0;
    s->StillDispatching = 0;
    s->ReleaseDecoderPending = 0;
    s->DecoderBufsToRelease = 0;
    s->CmdListRunning = 0;
    s->Halting = 0;
    s->HaltQueued = 0;
    return;
  }
  if (!s->VLBWEnabled) {
    ovlhki_enable_vlbw(info, unit);
    s->VLBWEnabled = 1;
  }
  s->ReleaseDecoderPending = static_cast<uint8_t>(e->ReleaseDecoderWhenThisOpIsAccepted & 0xFFu);
  unit_writer(info, s, unit, e);
  s->CmdListRunning = 1;
  s->LastDispatchTime = lb_now(info);
  // Kept until the next accepted call, which moves it to InstSlotsExecuting.
  s->InstSlotsDispatched = e->NumInstSlots;
}

namespace {
constexpr uint32_t kMpegDecoder = 21;

// The decoder's display list walked n - 1 times when the overlay shows the
// MPEG decoder's pictures (and is not another unit's slave).
void walk_decoder(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, uint32_t unit) {
  uint32_t slave = 0, source = 0, instance = 0;
  if (HKI_GetSource(info, unit, &slave, &source, &instance) != 0 || source != kMpegDecoder || slave) return;
  // Stops at 1: a count of 3 walks the list twice. The early return above leaves both the count
  // and DecoderReleased untouched.
  while (s->DecoderBufsToRelease > 1) {
    hkd_service_ops()->vdc_walk_list(info, 0, instance, hkd_service_ops()->ovl_vdc_lb, unit);
    --s->DecoderBufsToRelease;
  }
  s->DecoderReleased = 1;
}

void plain_writer(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, uint32_t unit, LOOP_BACK_OP* p) {
  if (unit == 0) WriteVLB0WRegs(info, state, p);
  if (unit == 1) WriteVLB1WRegs(info, state, p);
  if (unit == 2) WriteVLB2WRegs(info, state, p);
}
}  // namespace

void DispatchLoopbackOperation(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, uint32_t accepted, uint32_t unit) {
  // Settles the release that the previous op asked for before a new op can set the flag again. A
  // count of 0 or 1 frees no buffer.
  if (s->ReleaseDecoderPending) {
    s->ReleaseDecoderPending = 0;
    if (s->DecoderBufsToRelease > 1) {
      HKI_FreeBuffer(info, unit);
      walk_decoder(info, s, unit);
    }
    s->LBDispatchDone = 1;
    s->DecoderBufsToRelease = 0;
  }
  auto idle = [s] {
    s->LBDispatchDone = 1;
    s->DecoderBufsToRelease = 0;
    s->StillDispatching = 0;
    s->ReleaseDecoderPending = 0;
  };
  if (lb_level(s->VLBTableWrite, s->VLBTableRead) == 0) {
    idle();
    return;
  }
  LOOP_BACK_OP* p = &s->VLB_Table[s->VLBTableRead % VLB_RING_SLOTS];
  s->StillDispatching = 1;
  // Such an op is not started from an accept. It stays in the ring, since VLBTableRead does not
  // move, and a later call without accepted starts it.
  if (p->bStartVblank == 1 && accepted == 1 && !s->ForceDispatch) {
    idle();
    return;
  }
  // The op would write into the buffer now on display, so it is held and tried again on a later
  // call. ForceDispatch overrides this, and a displayed number outside the buffer range holds
  // nothing.
  if (s->DisplayedLBBuffer < s->NumLBBuffers && p->LBBufferNumber == s->DisplayedLBBuffer && !s->ForceDispatch) {
    s->StillDispatching = 0;
    s->ReleaseDecoderPending = 0;
    s->LBDispatchDone = 1;
    s->DispatchHeld = 1;
    if (s->DecoderBufsToRelease > 1) walk_decoder(info, s, unit);
    s->DecoderBufsToRelease = p->RefreshIndex == 0 ? 1 : 0;
    return;
  }
  PreprocessLoopbackOp(info, s, p, unit);
  s->ReleaseDecoderPending = static_cast<uint8_t>(p->ReleaseDecoderWhenThisOpIsAccepted & 0xFFu);
  plain_writer(info, s, unit, p);
  if (p->pOpAcceptedCount) ++*p->pOpAcceptedCount;
  // Uses the read counter of this op, so it has to come before the counter moves on.
  if (VLB_Info* vlb = ovl_vlb_info(unit)) vlb->OpWords[s->VLBTableRead % VLB_RING_SLOTS].Started = 1;
  s->VLBTableRead = (s->VLBTableRead + 1) & 0xFFu;
}

// An entry without a hook is dropped silently; on a full ring the new entry is dropped and
// reported, and those already queued stay.
void PackOpFinished(OvlhkiOverlayState* s, const OP_FINISHED_ENTRY* entry) {
  if (!entry || !entry->hook) return;
  hki_printf(0x2000, "packOpFin %d %d\n", static_cast<int>(s->OpFinishedWrite), static_cast<int>(s->OpFinishedRead));
  if (lb_level(s->OpFinishedWrite, s->OpFinishedRead) >= VLB_RING_SLOTS) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "OpFinished queue is full.");
    return;
  }
  // Stored by copy, so the caller's entry need not outlive the call. The counter moves only after
  // the slot is filled.
  s->OpFinishedQueue[s->OpFinishedWrite % VLB_RING_SLOTS] = *entry;
  s->OpFinishedWrite = (s->OpFinishedWrite + 1) & 0xFFu;
}

void ovlhki_vlbop_finished(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s) {
  // During a hardware reset the entries stay queued for a later call.
  if (s->HwResetActive || lb_level(s->OpFinishedWrite, s->OpFinishedRead) == 0) return;
  OP_FINISHED_ENTRY* entry = &s->OpFinishedQueue[s->OpFinishedRead % VLB_RING_SLOTS];
  // While a halt is queued or under way the entry is still consumed, but its hook does not run.
  if (!s->Halting && !s->HaltQueued) {
    hki_printf(0x2000, "vlbop_finished dispatch %08lx\n", reinterpret_cast<unsigned long>(entry->hook));
    entry->hook(info, s, entry);
  }
  // Moved on after the hook, because entry points into the ring: an entry that the hook queues
  // cannot take over this slot.
  s->OpFinishedRead = (s->OpFinishedRead + 1) & 0xFFu;
}

void LoopbackPulldownRestart(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, uint32_t unit) {
  fw_pulldown_init(info, unit, &s->PulldownResult, &s->PulldownCounts, &s->PulldownState);
  InitPulldownParams(info, 1, &s->Cadence, &s->CadenceParams);
  InitPulldownRegs(info, 1);
  const HFW_PD_WINDOW window = {0, 474, 714, 0};
  SetPulldownWindow(info, 1, &window);
}
