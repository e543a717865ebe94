// The system time clock's instances: open and close across processes,
// clock source, recovery mode and the hardware loops, the primary group,
// the audio clock's attachment to a video clock, the PCR input binding,
// connections to the decoders, the audio processor and the displays, stop,
// resume, force load and power events.
#include <atomic>
#include <cstring>

#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_wrappers.h"
#include "tvapp/chiplib/transport/stc/stc_internal.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

namespace {

constexpr int kNotSupported = 21;
constexpr int kStillConnected = 16;
constexpr int kNotConnected = 15;
constexpr int kAlreadyConnected = 23;
constexpr int kLoopTaken = 20;
constexpr int kPoweredDown = 29;
constexpr int kNotInitialized = 26;
constexpr int kPartyNotSupported = 2;
// The row is the hardware loop's index, the same index as in the words of Stc_LoopUnits, and the
// three registers of a row take twelve coefficient bytes, four to a register.
constexpr uint32_t kLoopRegs[2][3] = {{0x70E8, 0x70F0, 0x70F8}, {0x70EC, 0x70F4, 0x70FC}};
constexpr uint32_t kLoopSelector[2] = {0x7100, 0x7104};
constexpr uint8_t kCoefficientsA[12] = {1, 1, 1, 1, 2, 3, 4, 5, 7, 8, 10, 12};
constexpr uint8_t kCoefficientsB[12] = {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 4, 4};
constexpr uint32_t kUnit5ClockMask = 0x100000;
constexpr uint32_t kDisplayCapture[2] = {0x711C, 0x7120};

// Processes that open the same chip derive the same key and so meet on one mutex, while another
// chip gives another key.
constexpr uint32_t NamedMutexKey(uint32_t chip) { return chip + 0x68776C88u; }

bool audio_unit(uint32_t unit) { return unit == 5 || unit == 6; }

// Only units 5 and 6 have a block clock to switch here; for units 1 to 4 the call does nothing, so
// callers need not test the unit first. The gate is 0 on the first open and on power-up, and 1 on
// the last close and on power-down.
void block_clock(uint32_t chip, uint32_t unit, uint32_t gate) {
  if (!audio_unit(unit)) return;
  VyrCore_PmSetBlockPower(chip, gate, unit == 5 ? kUnit5ClockMask : 0, 0);
}

// The first open's programming of the unit; `n` is the nominal increment.
void init_unit(HwlProcessContext* context, uint32_t chip, uint32_t unit, uint32_t group, uint32_t n) {
  // These are the two codes program_recovery sends for mode 0, in the other order, which matches
  // the recovery mode of 0 that the first open records.
  Stc_Message(context, unit, group, 0, 6);
  Stc_Message(context, unit, group, 0, 4);
  const uint32_t control = Stc_ControlReg(unit);
  if (audio_unit(unit)) {
    // The two audio units start on different sources: by the reading in Stc_ClockSource, bit 17
    // set is source 4 on unit 5 and bit 26 clear is source 5 on unit 6.
    if (unit == 5) Stc_Put(chip, kStcAudioClock, 17, 17, 1);
    if (unit == 6) Stc_Put(chip, kStcAudioClock, 26, 26, 0);
    Stc_Put(chip, control, 31, 31, 1);
    Stc_Put(chip, control, 31, 31, 0);
    Stc_Put(chip, control, 15, 15, 0);
    // Bits 16-17 hold a video unit less one and bits 18-19 its group, the fields
    // HwlStc_AudioAttachVideo rewrites. Until then unit 5 points at video unit 1 and unit 6 at
    // video unit 2, both at group 0.
    Stc_Put(chip, control, 16, 17, unit == 5 ? 0 : 1);
    Stc_Put(chip, control, 18, 19, 0);
    return;
  }
  Stc_Put(chip, control, 7, 7, 1);
  Stc_Put(chip, control, 7, 7, 0);
  Stc_Put(chip, control, 2, 4, 6);
  Stc_Write(chip, Stc_IncrementReg(unit), n);
  // Names that share a unit also share this field. If name 1 already runs unit 1 on a hardware
  // loop the field reads 2, and a first open of name 2 must leave it so; only a field of 0 is
  // raised to 1.
  if (Stc_Get(chip, control, 5, 6) == 0) Stc_Put(chip, control, 5, 6, 1);
  // Bit 14 is the stop bit of the video units, as bit 15 is for the audio units, so a newly opened
  // clock runs even if it was stopped before.
  Stc_Put(chip, control, 14, 14, 0);
}

// Sources are numbered alike for all units but each unit takes only some of them. On units 1 to 4
// the number goes straight into bits 2-4 of the control register; on units 5 and 6 it is
// translated into single fields of the audio clock register, which Stc_ClockSource translates
// back.
int set_clock_source(const StcInfo& info, uint32_t source) {
  const uint32_t chip = info.chip, unit = info.unit;
  if (unit <= 4) {
    if (source > 6 || source == 1) return HWL_STC_ERROR_CLOCK_SOURCE;
    // Source 0 on unit 1 is accepted as a success but leaves the register, and so the running
    // source, as it was.
    if (unit == 1 && source == 0) return 0;
    // The increment must suit the source, so it is written before the source field switches over.
    // Sources 2 and 3 take the fixed increment and source 6 the one derived from the XCLK; 0, 4
    // and 5 keep what the register holds.
    if (source == 2 || source == 3) Stc_Write(chip, Stc_IncrementReg(unit), kStcFixedIncrement);
    if (source == 6) {
      uint32_t n = 0;
      // Returning before either register is written keeps the old source and its increment
      // together when the XCLK cannot be read.
      if (!Stc_NominalIncrement(&n)) return HWL_ERROR_CORE_DRIVER;
      Stc_Write(chip, Stc_IncrementReg(unit), n);
    }
    Stc_Put(chip, Stc_ControlReg(unit), 2, 4, source);
    return 0;
  }
  if (source == 1) return HWL_STC_ERROR_CLOCK_SOURCE;
  if (unit == 5) {
    if (source != 2 && source != 4) return kNotSupported;
    Stc_Put(chip, kStcAudioClock, 17, 17, source == 4 ? 1 : 0);
    return 0;
  }
  if (source == 3 || source == 4) {
    Stc_Put(chip, kStcAudioClock, 26, 26, 1);
    Stc_Put(chip, kStcAudioClock, 19, 20, source == 3 ? 2 : 0);
    return 0;
  }
  if (source == 5) {
    Stc_Put(chip, kStcAudioClock, 26, 26, 0);
    return 0;
  }
  return kNotSupported;
}

// The last close of a name: the unit back to its idle state.
void reset_unit(const StcInfo& info, HwlProcessContext* context) {
  block_clock(info.chip, info.unit, 1);
  if (info.unit == 1) {
    // Unit 1 is not idled at a last close but put back on source 6 with the nominal increment, and
    // its bits 5-6 are left alone.
    set_clock_source(info, 6);
    return;
  }
  if (info.unit == 2) {
    for (uint32_t n = 5; n <= 8; ++n) {
      // Names 5 to 8 are four groups of the one unit 2. While another of them is still owned the
      // unit is in use, so its bits 5-6 must not be cleared.
      if (n != info.name && Stc_SharedOf(context, n)->owner == n) return;
    }
  }
  if (info.unit <= 4) Stc_Put(info.chip, Stc_ControlReg(info.unit), 5, 6, 0);
}

void write_coefficients(uint32_t chip, uint32_t loop, const uint8_t (&c)[12]) {
  // Byte i goes to register i / 4 at bit 8 * (i % 4), lowest byte first. With set A, bytes 4 to 7
  // are 2, 3, 4 and 5, and the loop's second register becomes 0x05040302.
  for (uint32_t i = 0; i < 12; ++i) Stc_Put(chip, kLoopRegs[loop][i / 4], 8 * (i % 4), 8 * (i % 4) + 7, c[i]);
}

// Moves a unit to a recovery mode. Mode 4 claims one of two hardware loops that all units of the
// chip compete for; any other mode gives up a loop the unit holds. The caller must hold the named
// mutex, since the loop words lie in the frame that other processes use too, and it records the
// mode only when this returns 0.
int program_recovery(const StcInfo& info, uint32_t mode) {
  uint32_t* loops = Stc_LoopUnits(info.h->context);
  const uint32_t chip = info.chip, unit = info.unit;
  const uint32_t control = Stc_ControlReg(unit);
  if (unit <= 4) {
    const uint32_t source = Stc_Get(chip, control, 2, 4);
    // The set follows the source at the moment the loop is taken: B goes with the fixed increment
    // of sources 2 and 3, A with the rest. A source chosen later does not rewrite the
    // coefficients.
    const auto& set = (source == 2 || source == 3) ? kCoefficientsB : kCoefficientsA;
    if (mode == 4) {
      // A loop word holds the unit that drives the loop, or 0 when free. With both taken the
      // answer is out of resource, even for a unit that holds one of them; with one free, a unit
      // that already has the other gets kLoopTaken. So when name 1 has the loop, name 2 is
      // refused, being unit 1 as well.
      if (loops[0] && loops[1]) return HWL_ERROR_OUT_OF_RESOURCE;
      if (loops[0] == unit || loops[1] == unit) return kLoopTaken;
      const uint32_t loop = loops[0] ? 1 : 0;
      loops[loop] = unit;
      Stc_Put(chip, kLoopSelector[loop], 0, 1, unit - 1);
      write_coefficients(chip, loop, set);
    } else {
      for (uint32_t loop = 0; loop < 2; ++loop) {
        if (loops[loop] == unit) loops[loop] = 0;
      }
    }
    // The field is 2 while the unit runs on a hardware loop and 1 in the other modes. Writing it
    // after the selector and coefficients means the loop is set up before the unit turns to it.
    Stc_Put(chip, control, 5, 6, mode == 4 ? 2 : 1);
  }
  static constexpr uint32_t kFirst[5] = {4, 3, 0, 1, 2};
  Stc_Message(info.h->context, unit, info.group, 0, kFirst[mode]);
  // The firmware gets two codes per change: the first names the mode through kFirst, the second is
  // 6 for modes 0 and 4 and 5 for modes 1 to 3. Mode 3, for example, sends 1 and then 5.
  Stc_Message(info.h->context, unit, info.group, 0, mode == 0 || mode == 4 ? 6 : 5);
  return 0;
}

// Undoes an open that could not reserve its resource: as a close, with
// the count the kernel's clean-up would have lowered lowered here.
void undo_open(const StcInfo& info) {
  StcProcess* proc = Stc_ProcessOf(info.h->context);
  StcHandle* h = info.h;
  // The context is kept in a local because the handle's own pointer may be cleared below, while
  // the named mutex and the loop words are still reached through it.
  HwlProcessContext* context = h->context;
  {
    VyrCoreMutexGuard lock(h->mutex);
    if (h->count) --h->count;
  }
  VyrCoreMutexGuard named(Stc_NamedMutex(context));
  if (proc->opens) --proc->opens;
  StcShared* s = info.shared;
  if (s->count) --s->count;
  if (s->count == 0) {
    s->owner = s->mode = s->flags = s->input = 0;
    s->powered_down = 1;
    uint32_t* loops = Stc_LoopUnits(context);
    for (uint32_t loop = 0; loop < 2; ++loop) {
      if (loops[loop] == info.unit) loops[loop] = 0;
    }
    reset_unit(info, context);
  }
  // The handle's mutex stays in place, so the next open of the name finds it and does not create
  // another.
  if (h->count == 0) {
    h->name = h->type_word = 0;
    h->context = nullptr;
  }
}

int party_name(uint32_t type, HWL_HANDLE party, uint32_t* name) {
  if (type == HWL_ADC) return Adc_GetInstanceName(party, name);
  return Ap_GetInstanceName(party, name);
}

// The flag of an audio party for this unit; 2 when the unit is the wrong one.
int audio_flag(uint32_t type, uint32_t party_name_value, uint32_t unit, uint32_t* flag) {
  if (type == HWL_ADC) {
    const bool first = party_name_value == 1;
    if (unit != (first ? 5u : 6u)) return kPartyNotSupported;
    *flag = first ? kStcFlagAdc1 : kStcFlagAdc2;
    return 0;
  }
  // The name less one indexes the three-entry flag table, so the range must be checked before the
  // lookup.
  if (party_name_value < 1 || party_name_value > 3) return HWL_ERROR_INVALID_HANDLE;
  if (unit != (party_name_value == 3 ? 6u : 5u)) return kPartyNotSupported;
  *flag = kStcFlagAp[party_name_value - 1];
  return 0;
}

// Binds a decoder, display, ADC or audio processor to the clock. Displays and audio parties leave
// a flag both in the shared record, where every process sees it, and in the handle, which makes
// HwlStc_Close refuse until they are disconnected. A decoder leaves no flag and does not hold up a
// close.
int connect_party(const StcInfo& info, uint32_t type, HWL_HANDLE party) {
  HwlProcessContext* context = info.h->context;
  const uint32_t chip = info.chip, unit = info.unit;
  switch (type) {
    case HWL_VDC: {
      if (audio_unit(unit)) return kPartyNotSupported;
      const int r = Vdc_AssignStc(party, unit - 1, info.group);
      // Bits 10 and up hold one load bit per group, so name 2, group 1 of unit 1, sets bit 11. It
      // is the bit HwlStc_ForceLoadPcr sets.
      if (r == 0) Stc_Put(chip, Stc_ControlReg(unit), 10 + info.group, 10 + info.group, 1);
      return r;
    }
    case HWL_DISP: {
      if (audio_unit(unit)) return kPartyNotSupported;
      uint32_t display = 0;
      if (int r = Disp_GetDisplayIndex(party, &display)) return r;
      if (int r = HwlDisp_SetStc(party, unit - 1, info.group)) return r;
      const uint32_t flag = display == 1 ? kStcFlagDisplay1 : kStcFlagDisplay2;
      // Names 1 to 10 are all the names of units 1 to 4, the ones that can drive a display. The
      // search includes this clock's own record, so connecting the same display twice is refused
      // too.
      for (uint32_t n = 1; n <= 10; ++n) {
        if (Stc_SharedOf(context, n)->flags & flag) return kAlreadyConnected;
      }
      // The capture register's unit field, bits 24-25, is the one the
      // display-capture readout follows.
      Stc_Put(chip, kDisplayCapture[display == 1 ? 0 : 1], 24, 25, unit - 1);
      info.shared->flags |= flag;
      info.h->flags |= flag;
      return 0;
    }
    case HWL_ADC:
    case HWL_AP: {
      if (!audio_unit(unit)) return kPartyNotSupported;
      uint32_t name = 0, flag = 0;
      if (party_name(type, party, &name) != 0) return HWL_ERROR_INVALID_HANDLE;
      if (int r = audio_flag(type, name, unit, &flag)) return r;
      // An ADC flag can stand in only one record, because audio_flag ties it to unit 5 (name 11)
      // or unit 6 (name 12). For an audio processor both audio records are searched.
      const bool taken = type == HWL_ADC
                             ? (Stc_SharedOf(context, flag == kStcFlagAdc1 ? 11 : 12)->flags & flag) != 0
                             : ((Stc_SharedOf(context, 11)->flags | Stc_SharedOf(context, 12)->flags) & flag) != 0;
      if (taken) return kAlreadyConnected;
      if (type == HWL_AP) Stc_Put(chip, Stc_ControlReg(unit), 10, 10, 1);
      info.shared->flags |= flag;
      info.h->flags |= flag;
      return 0;
    }
    default: return kPartyNotSupported;
  }
}

int disconnect_party(const StcInfo& info, uint32_t type, HWL_HANDLE party) {
  uint32_t flag = 0;
  switch (type) {
    // A decoder has no flag to clear, so this answers success whether or not one was connected.
    case HWL_VDC: return audio_unit(info.unit) ? kPartyNotSupported : 0;
    case HWL_DISP: {
      if (audio_unit(info.unit)) return kPartyNotSupported;
      uint32_t display = 0;
      if (int r = Disp_GetDisplayIndex(party, &display)) return r;
      flag = display == 1 ? kStcFlagDisplay1 : kStcFlagDisplay2;
      break;
    }
    case HWL_ADC:
    case HWL_AP: {
      if (!audio_unit(info.unit)) return kPartyNotSupported;
      uint32_t name = 0;
      if (party_name(type, party, &name) != 0) return HWL_ERROR_INVALID_HANDLE;
      if (int r = audio_flag(type, name, info.unit, &flag)) return r;
      break;
    }
    default: return kPartyNotSupported;
  }
  // The handle's flags decide, not the shared ones: a connection made through another name's
  // handle gives kNotConnected and stays.
  if (!(info.h->flags & flag)) return kNotConnected;
  info.h->flags &= ~flag;
  info.shared->flags &= ~flag;
  return 0;
}

// Binds a group to a PCR input or releases it. Each pipe has a routing register with one byte per
// group: the slot in bits 0-6 and the extraction bit in bit 7. Name 2 (group 1) on pipe 0 with
// slot 5 and extraction on puts 0x85 in bits 8-15 of 0x70A8.
int pcr_input(uint32_t name, HwlProcessContext* context, uint32_t pipe, uint32_t slot, bool set) {
  if (set && pipe > 3) return HWL_ERROR_BAD_PARAMETER;
  if (name < 1 || name > kStcNames) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t unit = Stc_UnitOf(name), group = Stc_GroupOf(name);
  if (audio_unit(unit)) return HWL_STC_ERROR_WRONG_UNIT;
  if (!Hwl_ContextValid(context) || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t chip = context->frame->chip;
  StcShared* s = Stc_SharedOf(context, name);
  uint32_t bound = pipe;
  {
    VyrCoreMutexGuard named(Stc_NamedMutex(context));
    if (set) {
      // The pipe is stored plus one so that 0 can mean unbound; pipe 0 is stored as 1.
      s->input = pipe + 1;
      Stc_Put(chip, kStcPcrRouting + 4 * pipe, 8 * group + 7, 8 * group + 7, s->extraction ? 1 : 0);
    } else {
      if (s->input == 0) return kNotConnected;
      // A release takes the pipe from the record and not from the argument, which
      // Stc_ClearPcrInput passes as 0.
      bound = s->input - 1;
      Stc_Put(chip, kStcPcrRouting + 4 * bound, 8 * group + 7, 8 * group + 7, 0);
      s->input = 0;
    }
  }
  Stc_Message(context, unit, group, bound, set ? 11 : 12);
  Stc_Put(chip, Stc_ControlReg(unit), 0, 1, bound);
  Stc_Put(chip, kStcPcrRouting + 4 * bound, 8 * group, 8 * group + 6, set ? slot : 0);
  return 0;
}

template <typename Body>
int with_info(HWL_HANDLE handle, Body body) {
  StcInfo info{};
  if (!Stc_GetInfo(handle, &info)) return HWL_ERROR_INVALID_HANDLE;
  return body(info);
}

}  // namespace

// ---- Shared helpers ----

StcProcess* Stc_ProcessOf(HwlProcessContext* context) { return reinterpret_cast<StcProcess*>(context->stc); }
StcShared* Stc_SharedOf(HwlProcessContext* context, uint32_t name) {
  // Names count from 1 and the frame's records from 0. The pointer leads into the frame itself, so
  // what is written through it is what other processes read.
  return reinterpret_cast<StcShared*>(reinterpret_cast<uint8_t*>(context->frame) + kHwlFramexStc.record(name - 1));
}
uint32_t* Stc_LoopUnits(HwlProcessContext* context) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(context->frame) + kHwlFramexStcLoops.offset);
}

bool Stc_GetInfo(HWL_HANDLE handle, StcInfo* info) {
  auto* h = static_cast<StcHandle*>(handle);
  // A full close zeroes the type word and the name, so a handle kept after its last close fails
  // here although its storage still exists in the process record.
  if (!h || h->type_word != kStcTypeWord || h->name < 1 || h->name > kStcNames || !h->context) return false;
  if (!h->context->frame) return false;
  *info = {h,
           h->name,
           Stc_UnitOf(h->name),
           Stc_GroupOf(h->name),
           h->context->frame->chip,
           Stc_SharedOf(h->context, h->name)};
  return true;
}

uint32_t Stc_Read(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
void Stc_Write(uint32_t chip, uint32_t reg, uint32_t value) {
  VyrCore_WriteReg32(static_cast<int>(chip), reg, value);
  // The fence keeps later memory accesses from being moved ahead of the register write, which
  // matters for sequences such as the set-then-clear pulses in init_unit.
  std::atomic_thread_fence(std::memory_order_seq_cst);
}
void Stc_Put(uint32_t chip, uint32_t reg, uint32_t from, uint32_t to, uint32_t value) {
  // The case for bit 31 avoids a shift by 32, which C++ leaves undefined. For bits 2 to 4 the mask
  // is 0x1F & ~0x3 = 0x1C, so a value of 6 lands as 0x18, and value bits wider than the field are
  // cut off.
  const uint32_t mask = (to >= 31 ? 0xFFFFFFFFu : (1u << (to + 1)) - 1) & ~((1u << from) - 1);
  Stc_Write(chip, reg, (Stc_Read(chip, reg) & ~mask) | ((value << from) & mask));
}
uint32_t Stc_Get(uint32_t chip, uint32_t reg, uint32_t from, uint32_t to) {
  const uint32_t mask = (to >= 31 ? 0xFFFFFFFFu : (1u << (to + 1)) - 1) & ~((1u << from) - 1);
  return (Stc_Read(chip, reg) & mask) >> from;
}

void Stc_Message(HwlProcessContext* context, uint32_t unit, uint32_t group, uint32_t input, uint32_t code,
                 const uint32_t* payload) {
  // Unit 1, group 0, input 0 and code 6 give 0x2006. Input and code are masked to their fields,
  // but unit and group are not and must already be in range.
  const uint32_t command = unit << 13 | group << 10 | (input & 0xF) << 6 | (code & 0x3F);
  FwHki_Send(context, HkdMessageWord(payload != nullptr, HWL_STC, command, payload ? 1 : 0), payload);
}

uint32_t Stc_NamedMutex(HwlProcessContext* context) {
  return VyrCore_MutexMadeOnce(&Stc_ProcessOf(context)->named_mutex, NamedMutexKey(context->frame->chip));
}

// N = trunc(27 MHz / XCLK x 2^26). An XCLK of 0 (the clock could not be
// read) gives no increment rather than a division by zero.
bool Stc_NominalIncrement(uint32_t* n) {
  // An XCLK of 108 MHz, for example, gives a quarter of 2^26, which is 16777216.
  const uint32_t xclk = VyrCore_GetXClk();
  if (xclk == 0) {
    Hwl_DebugPrint(HWL_STC, 3, "HWL STC: the XCLK reads 0, no nominal increment\n");
    return false;
  }
  *n = static_cast<uint32_t>(27000000.0 / static_cast<double>(xclk) * 67108864.0);
  return true;
}

// ---- Entries ----

int HwlStc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exist) {
  if (!Hwl_ContextValid(context)) return HWL_ERROR_INVALID_HANDLE;
  if (name < 1 || name > kStcNames) return HWL_ERROR_INVALID_NAME;
  if (!context->frame) return kNotInitialized;
  if (name != 1 && name != 2 && name != 11) return kNotSupported;
  if (!handle || !exist) return HWL_ERROR_NULL_POINTER;
  const uint32_t chip = context->frame->chip;
  StcProcess* proc = Stc_ProcessOf(context);
  StcHandle* h = &proc->handle[name - 1];
  if (!h->mutex) h->mutex = Os_MutexCreate();
  if (!h->mutex) return HWL_ERROR_CORE_DRIVER;
  const uint32_t unit = Stc_UnitOf(name), group = Stc_GroupOf(name);
  StcShared* s = Stc_SharedOf(context, name);
  {
    VyrCoreMutexGuard lock(h->mutex);
    if (!proc->named_mutex) proc->named_mutex = VyrCore_MutexCreate(NamedMutexKey(chip));
    if (!proc->named_mutex) return HWL_ERROR_CORE_DRIVER;
    if (s->owner == name) {
      // Exclusive use works both ways: an exclusive request fails on an open clock, and any
      // request fails on a clock first opened as exclusive. No count has moved yet, so nothing
      // needs undoing.
      if (mode == HWL_MODE_EXCLUSIVE || s->mode == HWL_MODE_EXCLUSIVE) {
        *handle = nullptr;
        *exist = 1;
        return HWL_ERROR_NOT_SHARED;
      }
      ++s->count;
      *exist = 1;
    } else {
      uint32_t n = 0;
      // This is read before the shared record is touched, so a failure leaves the name closed.
      // Audio units have no increment register here and keep an n of 0.
      if (!audio_unit(unit) && !Stc_NominalIncrement(&n)) return HWL_ERROR_CORE_DRIVER;
      *exist = 0;
      block_clock(chip, unit, 0);
      s->extraction = 1;
      s->count = 1;
      s->mode = mode;
      s->owner = name;
      s->recovery = 0;
      init_unit(context, chip, unit, group, n);
      s->powered_down = 0;
      s->increment = n;
    }
    ++proc->opens;
    if (h->count == 0) {
      // The mutex is held by the guard at this point, so its id must survive the clearing of the
      // handle.
      const uint32_t mutex = h->mutex;
      *h = {};
      *h = {name, 1, mutex, context, kStcTypeWord};
    } else {
      ++h->count;
    }
  }
  *handle = h;
  // A refused reservation undoes the open: the caller holds no handle the
  // kernel's clean-up would not know of.
  if (VyrCore_HwResourceAlloc(chip, HWL_STC, 0, name) != 0) {
    StcInfo info{h, name, unit, group, chip, s};
    undo_open(info);
    *handle = nullptr;
    return HWL_ERROR_CORE_DRIVER;
  }
  return 0;
}

int HwlStc_Close(HWL_HANDLE handle) {
  StcInfo info{};
  if (!Stc_GetInfo(handle, &info)) return HWL_ERROR_INVALID_HANDLE;
  StcHandle* h = info.h;
  HwlProcessContext* context = h->context;
  StcProcess* proc = Stc_ProcessOf(context);
  bool delete_mutex = false;
  {
    VyrCoreMutexGuard lock(h->mutex);
    // Checked before any count is lowered, so a refused close leaves the handle usable and can be
    // repeated after the disconnects.
    if (h->flags) return kStillConnected;
    if (h->count) --h->count;
    if (h->count == 0) {
      // The events go off while the handle still carries its name and context, which the next
      // lines clear.
      Stc_SwitchEventsOff(h);
      h->events = 0;
      h->callback = nullptr;
      h->name = h->type_word = 0;
      h->context = nullptr;
      delete_mutex = true;
    }
  }
  // The deletion waits until the guard above has released the mutex.
  if (delete_mutex) {
    Os_MutexDelete(h->mutex);
    h->mutex = 0;
  }
  if (VyrCore_HwResourceFree(info.chip, HWL_STC, 0, info.name) != 0) return HWL_ERROR_CORE_DRIVER;
  bool last_in_process = false;
  {
    VyrCoreMutexGuard named(Stc_NamedMutex(context));
    if (proc->opens) --proc->opens;
    // This function never lowers the shared count itself. The kernel's clean-up does so when the
    // resource is freed above, so the test is meaningful only after that call, and the unit is
    // reset only when no process has the name open any more.
    if (info.shared->count == 0) reset_unit(info, context);
    last_in_process = proc->opens == 0;
  }
  // The named mutex goes last and outside its own guard, once no name is open in this process. A
  // later open creates it again from the same key.
  if (last_in_process && proc->named_mutex) {
    VyrCore_MutexDelete(proc->named_mutex);
    proc->named_mutex = 0;
  }
  return 0;
}

int HwlStc_SetRecoveryMode(HWL_HANDLE handle, uint32_t mode) {
  return with_info(handle, [&](StcInfo& info) {
    if (mode > 4) return HWL_STC_ERROR_RECOVERY_MODE;
    if (audio_unit(info.unit) && mode == 4) return HWL_STC_ERROR_WRONG_UNIT;
    VyrCoreMutexGuard named(Stc_NamedMutex(info.h->context));
    const int r = program_recovery(info, mode);
    // The mode is kept per name although the hardware works per unit: with name 1 in mode 4, name
    // 2 still reports its own mode 0.
    if (r == 0) info.shared->recovery = mode;
    return r;
  });
}

int HwlStc_GetRecoveryMode(HWL_HANDLE handle, uint32_t* mode) {
  return with_info(handle, [&](StcInfo& info) {
    if (!mode) return HWL_ERROR_NULL_POINTER;
    *mode = info.shared->recovery;
    return 0;
  });
}

int HwlStc_SetPrimary(HWL_HANDLE handle) {
  return with_info(handle, [&](StcInfo& info) {
    if (info.unit != 1 && info.unit != 2) return HWL_STC_ERROR_WRONG_UNIT;
    // The field holds the number of the primary group, so setting a new primary replaces the old
    // one on the same unit.
    Stc_Put(info.chip, Stc_ControlReg(info.unit), 8, 9, info.group);
    return 0;
  });
}

int HwlStc_GetPrimary(HWL_HANDLE handle, uint32_t* primary) {
  return with_info(handle, [&](StcInfo& info) {
    if (!primary) return HWL_ERROR_NULL_POINTER;
    if (audio_unit(info.unit)) return HWL_STC_ERROR_WRONG_UNIT;
    *primary = Stc_Get(info.chip, Stc_ControlReg(info.unit), 8, 9) == info.group ? 1 : 0;
    return 0;
  });
}

int HwlStc_SetClkSource(HWL_HANDLE handle, uint32_t source) {
  return with_info(handle, [&](StcInfo& info) { return set_clock_source(info, source); });
}

int HwlStc_GetClkSource(HWL_HANDLE handle, uint32_t* source) {
  return with_info(handle, [&](StcInfo& info) {
    if (!source) return HWL_ERROR_NULL_POINTER;
    return Stc_ClockSource(info, source);
  });
}

// Reports the source in the numbering set_clock_source takes. For an audio unit it first asks
// whether bit 30 of the status register is set; if so the selection field in bits 28-31 decides,
// and the bits set_clock_source writes are consulted only otherwise.
int Stc_ClockSource(const StcInfo& info, uint32_t* out) {
  const uint32_t chip = info.chip;
  if (info.unit <= 4) {
    const uint32_t s = Stc_Get(chip, Stc_ControlReg(info.unit), 2, 4);
    if (s == 1 || s == 7) return HWL_STC_ERROR_CLOCK_SOURCE;
    *out = s;
    return 0;
  }
  if (Stc_Get(chip, kStcAudioClockStatus, 30, 30)) {
    const uint32_t s = Stc_Get(chip, kStcAudioClock, 28, 31);
    uint32_t v = 0;
    if (s <= 9) {
      // The same selection reads differently for each unit: selection 4 is source 2 for unit 5 but
      // source 4 for unit 6. A selection without an entry, or one above 9, yields 0 and still
      // succeeds.
      if (info.unit == 5) v = (s == 0 || s == 2 || s == 3 || s == 6) ? 4 : (s == 4 || s == 7 || s == 9) ? 2 : 0;
      if (info.unit == 6) v = (s == 0 || s == 1 || s == 3 || s == 5) ? 5 : s == 4 ? 4 : (s == 8 || s == 9) ? 3 : 0;
    }
    *out = v;
    return 0;
  }
  if (info.unit == 5) {
    *out = Stc_Get(chip, kStcAudioClock, 17, 17) ? 4 : 2;
    return 0;
  }
  if (!Stc_Get(chip, kStcAudioClock, 26, 26)) {
    *out = 5;
    return 0;
  }
  const uint32_t sel = Stc_Get(chip, kStcAudioClock, 19, 20);
  if (sel == 0) *out = 4;
  else if (sel == 2) *out = 3;
  else return HWL_STC_ERROR_CLOCK_SOURCE;
  return 0;
}

int HwlStc_AudioAttachVideo(HWL_HANDLE audio, HWL_HANDLE video) {
  StcInfo a{}, v{};
  if (!Stc_GetInfo(audio, &a) || !Stc_GetInfo(video, &v)) return HWL_ERROR_INVALID_HANDLE;
  if (!audio_unit(a.unit) || audio_unit(v.unit)) return HWL_STC_ERROR_WRONG_UNIT;
  // Attaching audio name 11 to video name 2 writes 0 to bits 16-17 (unit 1) and 1 to bits 18-19
  // (group 1). The firmware message goes to the video unit, with the audio unit as payload.
  Stc_Put(a.chip, Stc_ControlReg(a.unit), 16, 17, v.unit - 1);
  Stc_Put(a.chip, Stc_ControlReg(a.unit), 18, 19, v.group);
  const uint32_t payload = a.unit;
  Stc_Message(v.h->context, v.unit, v.group, 0, 10, &payload);
  {
    // Both handles may belong to one process and so to one named mutex; separate scopes keep it
    // from being taken twice at once.
    VyrCoreMutexGuard named(Stc_NamedMutex(v.h->context));
    v.shared->attached = a.unit;
  }
  {
    VyrCoreMutexGuard named(Stc_NamedMutex(a.h->context));
    a.shared->attached = v.unit;
  }
  return 0;
}

int HwlStc_Connect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE party) {
  return with_info(handle, [&](StcInfo& info) {
    // The named mutex comes before the handle's, here and in HwlStc_Disconnect. Open and close
    // release the handle's mutex before they take the named one, so this order must hold or two
    // threads could block each other.
    VyrCoreMutexGuard named(Stc_NamedMutex(info.h->context));
    VyrCoreMutexGuard lock(info.h->mutex);
    return connect_party(info, type, party);
  });
}

int HwlStc_Disconnect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE party) {
  return with_info(handle, [&](StcInfo& info) {
    VyrCoreMutexGuard named(Stc_NamedMutex(info.h->context));
    VyrCoreMutexGuard lock(info.h->mutex);
    return disconnect_party(info, type, party);
  });
}

int HwlStc_ForceLoadPcr(HWL_HANDLE handle) {
  return with_info(handle, [&](StcInfo& info) {
    const uint32_t bit = audio_unit(info.unit) ? 10 : 10 + info.group;
    Stc_Put(info.chip, Stc_ControlReg(info.unit), bit, bit, 1);
    return 0;
  });
}

int HwlStc_Stop(HWL_HANDLE handle) {
  return with_info(handle, [&](StcInfo& info) {
    // The bit stops the whole unit, so stopping name 1 also stops name 2, and HwlStc_IsStopped,
    // which reads the register, reports it for both.
    const uint32_t bit = audio_unit(info.unit) ? 15 : 14;
    Stc_Put(info.chip, Stc_ControlReg(info.unit), bit, bit, 1);
    return 0;
  });
}

int HwlStc_Resume(HWL_HANDLE handle) {
  return with_info(handle, [&](StcInfo& info) {
    if (info.shared->powered_down) return kPoweredDown;
    const uint32_t bit = audio_unit(info.unit) ? 15 : 14;
    Stc_Put(info.chip, Stc_ControlReg(info.unit), bit, bit, 0);
    return 0;
  });
}

int HwlStc_IsStopped(HWL_HANDLE handle, uint32_t* stopped) {
  return with_info(handle, [&](StcInfo& info) {
    if (!stopped) return HWL_ERROR_NULL_POINTER;
    const uint32_t bit = audio_unit(info.unit) ? 15 : 14;
    *stopped = Stc_Get(info.chip, Stc_ControlReg(info.unit), bit, bit);
    return 0;
  });
}

int HwlStc_ExtractPcr(HWL_HANDLE handle, uint32_t on) {
  return with_info(handle, [&](StcInfo& info) {
    if (audio_unit(info.unit)) return HWL_STC_ERROR_WRONG_UNIT;
    VyrCoreMutexGuard named(Stc_NamedMutex(info.h->context));
    // Only the record changes here. The flag reaches the routing register when Stc_SetPcrInput
    // next binds the clock.
    info.shared->extraction = on != 0 ? 1 : 0;
    return 0;
  });
}

int Stc_GetInstanceName(HWL_HANDLE handle, uint32_t* name) {
  return with_info(handle, [&](StcInfo& info) {
    if (!name) return HWL_ERROR_NULL_POINTER;
    *name = info.name;
    return 0;
  });
}

int Stc_SetPcrInput(uint32_t name, HwlProcessContext* context, uint32_t pipe, uint32_t slot) {
  return pcr_input(name, context, pipe, slot, true);
}

int Stc_ClearPcrInput(uint32_t name, HwlProcessContext* context) { return pcr_input(name, context, 0, 0, false); }

int Stc_PMNotifier(HWL_HANDLE handle, uint32_t event) {
  return with_info(handle, [&](StcInfo& info) {
    StcShared* s = info.shared;
    if (event == 1) {
      if (s->powered_down) return static_cast<int>(s->powered_down);
      // Going down, the block clock is gated before the record says so; coming up, it is restored
      // before the record is cleared, and HwlStc_Resume answers kPoweredDown until then.
      block_clock(info.chip, info.unit, 1);
      VyrCoreMutexGuard named(Stc_NamedMutex(info.h->context));
      s->powered_down = 1;
      return 0;
    }
    if (event == 2) {
      if (!s->powered_down) return 0;
      block_clock(info.chip, info.unit, 0);
      VyrCoreMutexGuard named(Stc_NamedMutex(info.h->context));
      s->powered_down = 0;
      return 0;
    }
    return kPartyNotSupported;
  });
}
