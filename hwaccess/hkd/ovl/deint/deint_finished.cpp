/*
 * Finishes off deinterlacing passes and rewrites work that is already queued. Noise data is
 * recorded first and the next measurement set up after it, both in the noise hook and, for overlay
 * 1, at the start of the pulldown hook. The pulldown hook then runs the analyzer, reports its
 * cadence when the code changes, and turns the cadence mode into field addresses. Those addresses
 * go to overlay registers, into instructions in video memory, or to both.
 */
#include "hwaccess/hkd/ovl/deint/deint_finished.h"

#include <cstring>
#include <initializer_list>

#include "hwaccess/hfw/hfw_debug.h"
#include "hwaccess/hfw/pulldown/hfw_pulldown.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/ovl/deint/pulldown.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hkd/ovl/ovl_regfields.h"
#include "hwaccess/lld/lld_regs.h"

namespace {
constexpr char kFile[] = "hkd/ovl/dsptlbcm";  // the place the asserts name
// Zero is none of the codes 1 to 5, so the first analysis after a reset is reported whatever it
// finds.
uint32_t g_last_cadence = 0;                  // one value for every overlay

void write_logged(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value) {
  lld_wr32(info->regbase, offset, value);
  hkd_log_RegWriteEvent(info, offset, value);
}

// The offset counts bytes from the start of the instruction. If the four bytes cannot be mapped,
// the instruction keeps its old word.
void patch_word(tag_HKD_DEVICE_INFO* info, uint32_t instruction, uint32_t byte, uint32_t address) {
  uint8_t* at = ovlhki_video_memory(info, instruction + byte, 4);
  if (!at) return;
  const uint32_t w = lb_buffer_word(address);
  std::memcpy(at, &w, 4);
}
}  // namespace

void LoopbackCadenceReset() { g_last_cadence = 0; }

void LoopbackHDInterrupt(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, OP_FINISHED_ENTRY*) {
  if (s->PhysicalOverlay != 1 || (s->DeintIntRequest[0] == 0 && s->DeintIntRequest[1] == 0)) return;
  RecordNM(info, s);
  SetupNM(info, s);
}

void LoopbackPulldownDetect(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, OP_FINISHED_ENTRY*) {
  const uint32_t unit = s->PhysicalOverlay;
  if (unit == 1 && s->DeintIntRequest[0] != 0) {
    RecordNM(info, s);
    SetupNM(info, s);
  }
  LOOP_BACK_REG_TABLE* e = s->LBRegTable ? &s->LBRegTable[s->LBRegLastDispatched % VLB_RING_SLOTS] : nullptr;
  if (PulldownGlobalDataAnalyzer(info, 1, &s->Cadence, &s->CadenceParams) != HFW_PD_OK)
    hki_printf(0x20000001, "LbPdDetct: ERROR in PulldownGlobalDataAnalyzer\n");
  // The order sets the priority: forced beats animation, which beats 2:2, then 3:2. With both
  // mode_is_animation and mode_is_32 set the code is 4; with nothing set it stays 3.
  uint32_t code = 3;
  if (s->CadenceForce[0] || s->CadenceForce[1]) {
    code = 5;
  } else if (s->Cadence.mode_is_animation) {
    code = 4;
  } else if (s->Cadence.mode_is_22) {
    code = 2;
  } else if (s->Cadence.mode_is_32) {
    code = 1;
  }
  if (code != g_last_cadence) {
    const uint32_t words[1] = {code};
    if (hkd_service_ops()->ovl_cadence_event(info, words) != 0)
      hki_printf(0x20000001, "Sera3Deinterlace : Cadence Detection Callback: ovl_CadenceDetection_event failed\n");
    // Stored even when the callback fails, so the same code is not sent again until it changes.
    g_last_cadence = code;
  }
  const uint32_t mode = static_cast<uint32_t>(s->Cadence.mode);
  if (mode != 0 && !s->PulldownPatchDisable) {
    if (s->PulldownDirectRead && !s->PulldownDirectHold) {
      // Mode 1 pairs with the next field, other modes with the previous one, and mode 3 adds the
      // field before that. In mode 3 with PulldownSwap set, the previous field goes to 0x1244 and
      // the older one to 0x1240.
      const uint32_t first = mode == 1 ? s->PulldownRegNext : s->PulldownRegPrev;
      const uint32_t second = mode == 3 ? s->PulldownRegPrev2 : 0;
      const uint32_t r0 = s->PulldownSwap ? 0x1244 : 0x1240, r1 = s->PulldownSwap ? 0x1240 : 0x1244;
      write_logged(info, r0, first);
      if (second) write_logged(info, r1, second);
    }
    if (!e) {
      hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "There must be a LOOP_BACK_REG_TABLE element!\n");
    } else {
      const uint32_t a = mode == 1 ? e->NextBufOffset : e->PrevBufOffset;
      const uint32_t b = mode == 3 ? e->PPrevBufOffset : 0;
      bool patch = true;
      if (s->PulldownCheckLastPass) {
        // The check is one-shot: it is cleared before the test, so later calls patch without it.
        s->PulldownCheckLastPass = 0;
        if (e->LastPassOffset == 0) {
          hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "The cmd list ptr of the last Sera pass must be not null!\n");
          patch = false;
        }
      }
      if (patch) {
        for (uint32_t inst : {e->LastPassOffset, e->LastPassOffset2}) {
          if (!inst) continue;
          // Which field is on top decides the operand. With bCurrBufTop set in mode 3,
          // PrevBufOffset lands at byte 24 and PPrevBufOffset at byte 20.
          patch_word(info, inst, e->bCurrBufTop ? 24 : 20, a);
          if (b) patch_word(info, inst, e->bCurrBufTop ? 20 : 24, b);
        }
        // A full barrier keeps the patched words ordered ahead of the memory accesses that follow.
        __sync_synchronize();
      }
    }
  }
  if (unit == 1) fw_v1_pulldown_isr(info, &s->PulldownResult, &s->PulldownCounts, &s->PulldownState);
  if (unit == 2) fw_v2_pulldown_isr(info, &s->PulldownResult, &s->PulldownCounts, &s->PulldownState);
}
