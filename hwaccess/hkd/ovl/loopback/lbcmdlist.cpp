// The loopback command lists: the packer with its stall watch, the manual
// dummy and halt elements and the command-list delay (see dsptchlb.h).
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/delay_line.h"
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"
#include "hwaccess/hkd/ovl/ovl_regfields.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

// Turns queued loopback passes into instructions in frame-buffer memory, linked into lists, and
// into register-table elements that point to a list or stand alone. LoopbackRegListPacker drains
// the pass ring after a stall check, and LoopbackRegListPackOp adds dummy and halt elements by
// hand. Both end in SubmitLoopbackRegList, which fills an element and may start a dispatch. The
// overlay state holds the rings for passes, instruction slots and elements that these functions
// share. A hardware reset empties the last two and blocks packing for a time, and an optional
// delay line trails the element write index.
constexpr char kFile[] = "hkd/ovl/dsptlbcm";
constexpr uint32_t kResetControl[3] = {0x6014, 0x6018, 0x601C};  // bit 30 holds the unit in reset
constexpr uint32_t kResetPulse[3] = {0x1394, 0x1B94, 0x1F94};    // bit 31 pulsed

// The line is a parameter because __LINE__ expanded here would give the same number for every
// caller.
void assert_text(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

// Time since an earlier lb_now, in units of 27 ticks rounded down; StallTimeout is compared in the
// same unit. With a 32-bit lb_now the subtraction survives one wrap: from 0xFFFFFFF0 to 0x0000000B
// is 27 ticks, or 1.
uint32_t elapsed(tag_HKD_DEVICE_INFO* info, uint32_t since) { return (lb_now(info) - since) / 27u; }

// Reads, changes one bit and writes back, so the register's other bits are kept; the value written
// is also logged.
void write_bit(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t bit, bool on) {
  const uint32_t v = lld_rd32(info->regbase, offset);
  const uint32_t n = on ? v | (1u << bit) : v & ~(1u << bit);
  lld_wr32(info->regbase, offset, n);
  hkd_log_RegWriteEvent(info, offset, n);
}

// The unit's hardware reset and the queues emptied with it.
void hardware_reset(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, uint32_t unit) {
  assert_text(__LINE__, "Command-list hardware reset (M416B1x).");
  // The pulse is given while bit 30 holds the unit in reset, and the hold is released last. A unit
  // of 3 or more has no registers in the tables, yet its software state below is still cleared.
  if (unit < 3) {
    write_bit(info, kResetControl[unit], 30, true);
    write_bit(info, kResetPulse[unit], 31, true);
    write_bit(info, kResetPulse[unit], 31, false);
    write_bit(info, kResetControl[unit], 30, false);
  }
  // From here the packer treats the queues as full, until stall_watch finds that StallTimeout has
  // passed since HwResetStart.
  s->HwResetActive = 1;
  s->StillDispatching = 0;
  s->ReleaseDecoderPending = 0;
  s->HwResetStart = lb_now(info);
  s->CmdListRunning = 0;
  s->ResetCheckRequest = 0;
  s->InstSlotsExecuting = 0;
  s->InstSlotsDispatched = 0;
  s->OpFinishedRead = 0;
  s->OpFinishedWrite = 0;
  s->LBRegWrite = 0;
  s->LBRegRead = 0;
  // Must follow the zeroing of LBRegWrite, which it copies into DelayedLBRegWrite when the delay
  // is on.
  LoopbackRegListDLInit(info, s);
  if (unit != 0) LoopbackPulldownRestart(info, s, unit);
  // Empties the instruction ring by moving the read index up to the write index, so the next list
  // goes into the slot after the last one used, not into slot 0.
  s->LBInstRead = s->LBInstWrite;
}

void stall_watch(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, uint32_t unit) {
  // Takes one branch per call. A reset under way is only waited out, and when its time is up
  // packing can resume in the same packer call, which reads HwResetActive afterwards.
  if (s->HwResetActive) {
    if (elapsed(info, s->HwResetStart) > s->StallTimeout) {
      assert_text(__LINE__, "Command-list: completing the hardware reset.");
      s->HwResetActive = 0;
    }
  } else if (s->CmdListRunning && elapsed(info, s->LastDispatchTime) > s->StallTimeout) {
    assert_text(__LINE__, "Command-list stalled, commencing a hardware reset.");
    hardware_reset(info, s, unit);
  } else if (s->ResetCheckRequest) {
    // The request is used up whether or not a reset follows, and it is ignored within two timeouts
    // of the previous reset, so resets cannot follow one another closely by this route.
    s->ResetCheckRequest = 0;
    if (elapsed(info, s->HwResetStart) > 2u * s->StallTimeout) hardware_reset(info, s, unit);
  }
}

// The next register-table element, cleared, of a kind, taken.
LOOP_BACK_REG_TABLE* take_element(OvlhkiOverlayState* s, uint32_t kind, uint32_t slots) {
  // There is no room test here; callers check table_room first, since taking an element from a
  // full ring would overwrite one not yet read.
  LOOP_BACK_REG_TABLE* e = &s->LBRegTable[s->LBRegWrite % VLB_RING_SLOTS];
  std::memset(e, 0, sizeof *e);
  e->OpKind = kind;
  e->NumInstSlots = slots;
  // The index wraps at 256 and is reduced to a slot only on use, so a full ring shows a level of
  // VLB_RING_SLOTS and not the 0 of an empty one.
  s->LBRegWrite = (s->LBRegWrite + 1) & 0xFFu;
  return e;
}

bool table_room(const OvlhkiOverlayState* s) { return lb_level(s->LBRegWrite, s->LBRegRead) < VLB_RING_SLOTS; }
bool slot_free(const OvlhkiOverlayState* s) { return lb_level(s->LBInstWrite, s->LBInstRead) < VLB_RING_SLOTS; }
uint32_t slot_address(const OvlhkiOverlayState* s, uint32_t index) {
  return s->InstructionMemBufs + LB_INSTRUCTION_BYTES * (index % VLB_RING_SLOTS);
}

VLBW_INSTRUCTION_FIELDS g_instruction_fields;  // the packer's one scratch record

// The list form: returns the passes consumed.
uint32_t pack_lists(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, uint32_t unit, uint32_t P, bool& full) {
  hki_printf(0x20002000, "DispatchLoopbackCmdList VLB InstructionMemBufs = %lx PhysicalOverlay = %ld\n",
             static_cast<unsigned long>(s->InstructionMemBufs), static_cast<long>(unit));
  // A run can hold several lists: bSplitCommandList closes a list, while a following pass with
  // bStartVblank of 1 ends the run. With five passes waiting and the fourth so marked, three are
  // consumed and two stay for a later call.
  s->ReleaseDecoderPending = 0;
  uint32_t list_start = s->LBInstWrite;
  uint32_t first = 0, sera_count = 0;
  LOOP_BACK_OP* sera = nullptr;
  uint32_t i = 0;
  bool run_over = false;
  while (!run_over) {
    LOOP_BACK_OP* p = &s->VLB_Table[(s->VLBTableRead + i) % VLB_RING_SLOTS];
    const bool chain = i + 1 < P && s->VLB_Table[(s->VLBTableRead + i + 1) % VLB_RING_SLOTS].bStartVblank != 1;
    bool has_slot = false;
    uint32_t address = 0;
    // A pass links to its successor only within the same list; the tests below also drop the link
    // when no slot is free for that successor.
    bool linked = chain && !p->bSplitCommandList;
    if (slot_free(s) && !full) {
      has_slot = true;
      address = slot_address(s, s->LBInstWrite);
      s->LBInstWrite = (s->LBInstWrite + 1) & 0xFFu;
      if (!slot_free(s)) linked = false;
    } else {
      // Once set, full stays set for the run, so no later pass gets a slot after one went without.
      // Such passes are still preprocessed and counted as consumed.
      full = true;
      if (!slot_free(s)) linked = false;
    }
    PreprocessLoopbackOp(info, s, p, unit);
    // LBInstWrite has already moved past this pass's own slot, so it now names the slot the next
    // pass will take, which is the link target.
    Fill_VLBW_InstructionFieldsStruct(info, &g_instruction_fields, s, unit, p, linked ? 1 : 0,
                                      linked ? slot_address(s, s->LBInstWrite) : 0);
    if (has_slot) {
      PackOpFinished(s, &p->OpFinished);
      uint32_t image[LB_INSTRUCTION_WORDS] = {};
      WriteLBInstructionFields(info, &g_instruction_fields, image, unit);
      LoadVLBWCommand(info, address, image);
      // The first SERA pass records its own instruction address, and a second one is noted in the
      // first's LastPassOffset2. The pointer is kept for the whole run, so a list closed later in
      // the run gets these offsets too.
      if (p->bLastSeraPass) {
        if (++sera_count > 2) assert_text(__LINE__, "There should be maximum two SERA pass tables!\n");
        if (!sera) {
          p->LastPassOffset = address;
          sera = p;
        } else {
          sera->LastPassOffset2 = address;
        }
      }
    }
    ++i;
    if (!chain) run_over = true;
    if (!(p->bSplitCommandList || !chain)) continue;
    // The list closes.
    LOOP_BACK_OP* head = &s->VLB_Table[(s->VLBTableRead + first) % VLB_RING_SLOTS];
    int32_t traced = -1;
    // Without a free element, or with no instruction packed for this list, nothing is submitted
    // and the trace below shows ffffffff.
    if (!table_room(s) || lb_level(s->LBInstWrite, list_start) == 0) {
      full = true;
    } else {
      LOOP_BACK_REG_TABLE* e = take_element(s, LB_OP_KIND_LIST, lb_level(s->LBInstWrite, list_start));
      // Copied before the submit because that call may dispatch the element at once, and
      // LoopbackRegTableFromPass does not set these members.
      if (sera) {
        e->PrevBufOffset = sera->PrevBufOffset;
        e->PPrevBufOffset = sera->PPrevBufOffset;
        e->NextBufOffset = sera->NextBufOffset;
        e->LastPassOffset = sera->LastPassOffset;
        e->LastPassOffset2 = sera->LastPassOffset2;
        e->bCurrBufTop = sera->bCurrBufTop;
      }
      SubmitLoopbackRegList(info, s, slot_address(s, list_start), head, e);
      if (!full) traced = static_cast<int32_t>(head->rv_VLBW_BUF_OFFSET);
    }
    hki_printf(0x60002000, "DispatchLoopbackCmdList VLB Queue %d to %d w%08x\n", static_cast<int>(first),
               static_cast<int>(i), static_cast<uint32_t>(traced));
    first = i;
    list_start = s->LBInstWrite;
  }
  return i;
}

}  // namespace

void LoopbackRegListPacker(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, uint32_t unit) {
  const uint32_t P = lb_level(s->VLBTableWrite, s->VLBTableRead);
  const uint32_t R = lb_level(s->LBRegWrite, s->LBRegRead);
  const uint32_t I = lb_level(s->LBInstWrite, s->LBInstRead);
  hki_printf(0x40002000, "DispatchLoopbackCmdList VLB %d LBRegLevel = %d LBInstLevel = %d StillDispatching(%d)\n",
             static_cast<int>(P), static_cast<int>(R), static_cast<int>(I), static_cast<int>(s->StillDispatching));
  if (P == 0) return;
  // Runs only when passes are waiting, as the return above skips it for an empty ring.
  stall_watch(info, s, unit);
  bool full = s->HwResetActive != 0;
  s->LBDispatchDone = 1;
  if (lb_level(s->LBRegWrite, s->LBRegRead) >= VLB_RING_SLOTS ||
      lb_level(s->LBInstWrite, s->LBInstRead) >= VLB_RING_SLOTS)
    full = true;
  uint32_t consumed = 0;
  if (!s->CmdListEnabled || s->CmdListBypass) {
    s->ReleaseDecoderPending = 0;
    // Without command lists each pass gets its own element with list address 0 and no instruction
    // slots. After the first pass that finds no room, the rest are preprocessed but not queued.
    for (uint32_t i = 0; i < P; ++i) {
      LOOP_BACK_OP* p = &s->VLB_Table[(s->VLBTableRead + i) % VLB_RING_SLOTS];
      PreprocessLoopbackOp(info, s, p, unit);
      if (table_room(s) && !full) {
        LOOP_BACK_REG_TABLE* e = take_element(s, LB_OP_KIND_LIST, 0);
        SubmitLoopbackRegList(info, s, 0, p, e);
        PackOpFinished(s, &p->OpFinished);
      } else {
        full = true;
      }
    }
    consumed = P;
  } else {
    // Leaves VLBTableRead alone, so the passes stay in the ring.
    if (s->InstructionMemBufs == 0) {
      assert_text(__LINE__, "Frame buffer area for loopback command list not supplied to DispatchLoopbackCmdList.");
      return;
    }
    // The whole run is packed and submitted, a decoder release asked for
    // during it included: the run is consumed as one.
    consumed = pack_lists(info, s, unit, P, full);
  }
  s->VLBTableRead = (s->VLBTableRead + consumed) & 0xFFu;
  // A reset also makes the queues count as full, but that expected case is not reported.
  if (full && !s->HwResetActive) assert_text(__LINE__, "Command-list full.");
  __sync_synchronize();
}

void SubmitLoopbackRegList(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, uint32_t list, LOOP_BACK_OP* pass,
                           LOOP_BACK_REG_TABLE* e) {
  LoopbackRegTableFromPass(e, s, pass);
  // Set after the copy, because take_element moved LBRegWrite past this element before it was
  // filled.
  e->bFilled = 1;
  e->bHasCmdList = list ? 1 : 0;
  // The address is stored in whole instructions, so the list must start on a multiple of
  // LB_INSTRUCTION_BYTES.
  e->CmdListAddr = list / LB_INSTRUCTION_BYTES;
  e->Tag = pass->Tag;
  e->ReleaseDecoderWhenThisOpIsAccepted = pass->ReleaseDecoderWhenThisOpIsAccepted;
  // Comes after every member is set, as the dispatch may use the element immediately. It is
  // skipped while an earlier dispatch is still in progress.
  if (s->AutoDispatch == 1 && s->StillDispatching == 0)
    DispatchLoopbackOperation_CmndList(info, s, 0, s->PhysicalOverlay);
  ++s->SubmitCount;
}

void LoopbackRegListPackOp(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, uint32_t, uint32_t kind) {
  hki_printf(0x2000, "LoopbackRegListPackOp %d\n", static_cast<int>(kind));
  if (kind == LB_OP_KIND_LIST) {
    assert_text(__LINE__, "Cannot manually insert Dispatch operations into command-list.");
    return;
  }
  if (kind == LB_OP_KIND_HALT_REQUEST) {
    // With the delay off and automatic dispatch on, the halt is not held back and can go out from
    // the submit itself.
    s->Halting = 1;
    s->CmdListDelayEnabled = 0;
    s->AutoDispatch = 1;
    kind = LB_OP_KIND_HALT;
  }
  LOOP_BACK_OP dummy{};
  dummy.rfv_SURFACE_FORMAT = 13;
  dummy.rv_VID_BUF0_BASE_ADRS = s->DummyBufferAddr;
  dummy.rv_VLBW_BUF_OFFSET = s->DummyBufferAddr;
  dummy.SRC_PITCH_IN_BYTES = 256;
  dummy.rv_VLBW_PITCH = 256;
  dummy.rfv_VLBW_HEIGHT = 2;
  dummy.rfv_VLBW_SPACING_M1 = 7;
  dummy.rfv_VLBW_DISABLE_P23 = 1;
  dummy.rfv_OV0_SOURCE_X_END = 255;
  dummy.rfv_OV0_SOURCE_Y_END = 2;
  uint32_t kinds[2] = {kind, 0};
  uint32_t n = 1;
  if (kind == LB_OP_KIND_HALT) {
    // A halt is queued as two elements, the dummy pass first; every other kind takes one.
    kinds[0] = LB_OP_KIND_DUMMY;
    kinds[1] = LB_OP_KIND_HALT;
    n = 2;
  }
  bool skipped = false;
  for (uint32_t k = 0; k < n; ++k) {
    if (!table_room(s)) {
      skipped = true;
      continue;
    }
    if (kind == LB_OP_KIND_HALT) s->HaltQueued = 1;
    LOOP_BACK_REG_TABLE* e = take_element(s, kinds[k], 0);
    SubmitLoopbackRegList(info, s, 0, &dummy, e);
  }
  if (skipped) assert_text(__LINE__, "Command-list full.");
}

void LoopbackRegListHalt(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s) {
  if (s->VLBWEnabled) LoopbackRegListPackOp(info, s, s->PhysicalOverlay, LB_OP_KIND_HALT_REQUEST);
}

void LoopbackRegListDLInit(tag_HKD_DEVICE_INFO*, OvlhkiOverlayState* s) {
  if (!s->CmdListDelayEnabled) return;
  // The delay is an entry number, so the largest usable value is one less than the number of
  // entries.
  if (s->CmdListDelay >= OVL_CMDLIST_DELAY_ENTRIES) {
    s->CmdListDelay = OVL_CMDLIST_DELAY_ENTRIES - 1;
    assert_text(__LINE__, "Requested CommandList exceeds the available storage.");
  }
  s->CmdListDelayLine = s->PhysicalOverlay + 6;
  if (dl_init(s->CmdListDelayLine, s->CmdListDelayPool, OVL_CMDLIST_DELAY_ENTRIES, sizeof(uint32_t)) != 0)
    assert_text(__LINE__, "Initialization of Source delay-line failed.");
  s->DelayedLBRegWrite = s->LBRegWrite;
}

// Each call stores the current write index and takes out an older one as DelayedLBRegWrite. If no
// delayed entry comes back, DelayedLBRegWrite keeps its value and no dispatch is tried.
void LoopbackRegListDLShift(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s) {
  if (!s->CmdListDelayEnabled) return;
  const uint32_t line = s->CmdListDelayLine;
  auto* slot = static_cast<uint32_t*>(dl_get_free(line));
  if (slot) {
    *slot = s->LBRegWrite;
    hki_printf(0x2000, "LoopbackRegListDLShift shift in %d\n", static_cast<int>(s->LBRegWrite));
  } else {
    assert_text(__LINE__, "CommandList: get_free from delay line failed.");
  }
  dl_shift(line);
  auto* d = static_cast<uint32_t*>(dl_get_delayed(line, s->CmdListDelay));
  if (!d) {
    hki_printf(0x2000, "LoopbackRegListDLShift shift out (null)\n");
    return;
  }
  dl_deref_to_end(line, d);
  s->DelayedLBRegWrite = *d;
  hki_printf(0x2000, "LoopbackRegListDLShift shift out %d\n", static_cast<int>(s->DelayedLBRegWrite));
  // Same conditions as in SubmitLoopbackRegList; the attempt is repeated here because a shift can
  // happen without a new element being submitted.
  if (s->AutoDispatch == 1 && s->StillDispatching == 0)
    DispatchLoopbackOperation_CmndList(info, s, 0, s->PhysicalOverlay);
}
