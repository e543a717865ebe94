// The VDEC engine's start and stop, connector routing, VBI line
// programming, lock and noise reads and the auto-detection set-up.
#include "tvapp/chiplib/avdc/vdec/vdec_internal.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace vdec {

namespace {

constexpr uint32_t kRouteAdc = 0xA904;    // slot -> ADC, ADC enables, route bits
constexpr uint32_t kRouteSlot = 0xA094;   // ADC -> slot, connector mode bits
constexpr uint32_t kInputMode = 0xA860;   // IF input, two-ADC input, auto-detection
constexpr uint32_t kScartRoute = 0xA8EC;  // bit 15: four-input SCART route
// Two bit pairs with opposite sense: Stop sets bits 1 and 17 and clears 2 and 18, and Start does
// the reverse.
constexpr uint32_t kEngineCtrl = 0xA02C;
// Bits 0 and 4 are switched one after the other: Stop drops 0 before 4, and Start raises 4 before
// 0.
constexpr uint32_t kOutputCtrl = 0xAB50;
constexpr uint32_t kMemBufferCtrl = 0xA938;
constexpr uint32_t kAdcResetReg = 0xADB8;
constexpr uint32_t kVbiIndex = 0xA8DC;
constexpr uint32_t kVbiData = 0xA8E0;
constexpr uint32_t kVbiCtrl = 0xA8E4;
constexpr uint32_t kVbiStatus = 0xA8F8;
constexpr uint32_t kVbiLines = 32;

// Both ends belong to the range.
bool in(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }

// Reads a register for the access itself and drops the value. The number of reads is part of the
// hardware sequence, so these calls are not dead code.
void read_times(uint32_t reg, int times) {
  for (int i = 0; i < times; ++i) (void)VdecRead(reg);
}

// Bits 15 and 31 of 0xA040 and 0xA044: set for the IF demodulator's input.
void set_bits(uint32_t reg, uint32_t bits, bool on) {
  const uint32_t v = VdecRead(reg);
  VdecWrite(reg, on ? v | bits : v & ~bits);
}

// Each successful routing path ends here, with false for inputs other than the IF demodulator, so
// that an earlier IF route is undone when the connector changes.
void set_if_input(bool on) {
  set_bits(0xA040, VdecBit(15) | VdecBit(31), on);
  set_bits(0xA044, VdecBit(15) | VdecBit(31), on);
}

// Routes a single signal to slot 0. The IF demodulator takes no ADC, so its branch skips the input
// check and the ADC set-up and sets bit 2 of kInputMode instead.
uint32_t route_one(HfwVdecState* s) {
  const uint32_t kind = s->connector;
  const bool composite = kind == kVdecConnectorComposite;
  VdecWriteField(0xAA24, VdecBits(0, 5), composite ? 0x1C : 0x18);
  VdecWriteField(0xA1C8, VdecBits(12, 15), composite ? 0 : 5);
  VdecWriteField(kScartRoute, VdecBit(15), 0);
  uint32_t mode = VdecRead(kInputMode) & ~VdecBit(5);
  if (kind == kVdecConnectorIfDemod) {
    mode |= VdecBit(2);
  } else {
    mode &= ~VdecBit(2);
    if (!HfwVdec_IsValidInput(s->inputs[0])) return HFW_VDEC_ERR_RANGE;
    const VdecAdcInput in0 = HfwVdec_SplitInput(s->inputs[0]);
    HfwVdec_ProgramAdcInput(in0.adc, kVdecAdcMode, in0.mux);
    // The mask clears slot 0's ADC number (bits 24 and 25), the four ADC enables (bits 16 to 19)
    // and the low four bits, so just the chosen ADC stays enabled. ADC 2 adds 0x02000000,
    // 0x00040000 and 0xF.
    VdecWrite(kRouteAdc, (VdecRead(kRouteAdc) & 0xFCF0FFF0u) | 0xFu | in0.adc << 24 | 1u << (16 + in0.adc));
    uint32_t slots = VdecRead(kRouteSlot) & ~(VdecBit(0) | VdecBit(16) | VdecBit(17));
    // The reverse map, from ADC to slot, has to agree with the slot-to-ADC number written just
    // above; change the two together.
    HfwVdec_SetRouteField(&slots, in0.adc, 0);
    VdecWrite(kRouteSlot, slots);
  }
  VdecWrite(kInputMode, mode);
  set_if_input(kind == kVdecConnectorIfDemod);
  return HFW_VDEC_OK;
}

// Both inputs are checked before the first write, so a rejected pair leaves the routing registers
// as they were.
uint32_t route_svideo(HfwVdecState* s) {
  if (!HfwVdec_IsValidInput(s->inputs[0]) || !HfwVdec_IsValidInput(s->inputs[1])) return HFW_VDEC_ERR_RANGE;
  const VdecAdcInput y = HfwVdec_SplitInput(s->inputs[0]);
  const VdecAdcInput c = HfwVdec_SplitInput(s->inputs[1]);
  if (y.adc == c.adc) return HFW_VDEC_ERR_RANGE;  // two signals on one ADC
  VdecWrite(kInputMode, (VdecRead(kInputMode) & ~VdecBit(2)) | VdecBit(5));
  VdecWriteField(kScartRoute, VdecBit(15), 0);

  HfwVdec_ProgramAdcInput(y.adc, kVdecAdcMode, y.mux);
  // This mask also clears bits 26 and 27, slot 1's ADC number, because the second signal is merely
  // ORed in later. With y on ADC 0 and c on ADC 2, the two writes together leave 0x0805000F in the
  // fields concerned.
  VdecWrite(kRouteAdc, (VdecRead(kRouteAdc) & 0xF0F0FFF0u) | 0xFu | y.adc << 24 | 1u << (16 + y.adc));
  uint32_t slots = VdecRead(kRouteSlot) & ~(VdecBit(0) | VdecBit(16) | VdecBit(17));
  HfwVdec_SetRouteField(&slots, y.adc, 0);
  VdecWrite(kRouteSlot, slots);

  HfwVdec_ProgramAdcInput(c.adc, kVdecAdcMode, c.mux);
  VdecWrite(kRouteAdc, VdecRead(kRouteAdc) | c.adc << 26 | 1u << (16 + c.adc));
  slots = HfwVdec_SetField(VdecRead(kRouteSlot), VdecBits(18, 19), 1) & ~VdecBit(1);
  HfwVdec_SetRouteField(&slots, c.adc, 1);
  VdecWrite(kRouteSlot, slots);

  set_if_input(false);
  return HFW_VDEC_OK;
}

// Needs four valid inputs on four different ADCs. The inner loop compares each input with those
// before it, and nothing is written until all four have passed.
uint32_t route_scart(HfwVdecState* s) {
  VdecAdcInput in[4];
  for (uint32_t n = 0; n < 4; ++n) {
    if (!HfwVdec_IsValidInput(s->inputs[n])) return HFW_VDEC_ERR_RANGE;
    in[n] = HfwVdec_SplitInput(s->inputs[n]);
    for (uint32_t m = 0; m < n; ++m) {
      if (in[m].adc == in[n].adc) return HFW_VDEC_ERR_RANGE;
    }
  }
  VdecWrite(kInputMode, VdecRead(kInputMode) & ~(VdecBit(2) | VdecBit(5)));
  VdecWriteField(kScartRoute, VdecBit(15), 1);

  uint32_t slots = VdecRead(kRouteSlot);
  slots = HfwVdec_SetField(slots, VdecBit(0), 0);
  slots = HfwVdec_SetField(slots, VdecBits(1, 3), 1);
  slots = HfwVdec_SetField(slots, VdecBits(16, 17), 0);
  slots = HfwVdec_SetField(slots, VdecBits(18, 19), 1);
  slots = HfwVdec_SetField(slots, VdecBits(20, 21), 2);
  slots = HfwVdec_SetField(slots, VdecBits(22, 23), 3);
  VdecWrite(kRouteSlot, slots);

  // inputs[3] carries the SCART composite signal into slot 0.
  HfwVdec_ProgramAdcInput(in[3].adc, kVdecAdcMode, in[3].mux);
  // All four ADCs are enabled at once (0xF0000), since each carries a signal. The ADC numbers of
  // slots 1 to 3 are kept here and replaced in the loop at the end.
  VdecWrite(kRouteAdc, (VdecRead(kRouteAdc) & 0xFCFFFFF0u) | 0xFu | in[3].adc << 24 | 0xF0000u);

  // Continues from the value just written instead of reading the register again. The four
  // assignments below must match the slot order used in the final loop.
  slots &= ~(VdecBit(0) | VdecBit(16) | VdecBit(17));
  HfwVdec_SetRouteField(&slots, in[3].adc, 0);
  HfwVdec_SetRouteField(&slots, in[1].adc, 1);
  HfwVdec_SetRouteField(&slots, in[0].adc, 2);
  HfwVdec_SetRouteField(&slots, in[2].adc, 3);
  VdecWrite(kRouteSlot, slots);

  // Slots 1 to 3 take inputs[1], inputs[0] and inputs[2].
  const uint32_t order[3] = {1, 0, 2};
  for (uint32_t slot = 1; slot <= 3; ++slot) {
    const VdecAdcInput& i = in[order[slot - 1]];
    HfwVdec_ProgramAdcInput(i.adc, kVdecAdcMode, i.mux);
    // Each slot has a two-bit ADC number starting at bit 24: slot 1 uses bits 26 and 27, slot 3
    // bits 30 and 31. The constant is unsigned because 3 shifted by 30 does not fit a signed int.
    VdecWriteField(kRouteAdc, 3u << (24 + 2 * slot), i.adc);
  }
  set_if_input(false);
  return HFW_VDEC_OK;
}

}  // namespace

// ---- Connector routing ---------------------------------------------------------------------

uint32_t HfwVdec_ApplyConnector(HfwVdecContext*, HfwVdecState* state) {
  // Chooses the routing by connector. Callers can get HFW_VDEC_ERR_RANGE for inputs that are
  // invalid or share an ADC, which differs from the result for a connector not handled here.
  switch (state->connector) {
    case kVdecConnectorComposite:
    case kVdecConnectorSinglePin:
    case kVdecConnectorIfDemod: return route_one(state);
    case kVdecConnectorSvideo: return route_svideo(state);
    case kVdecConnectorScart: return route_scart(state);
    default: return HFW_VDEC_ERR_NOT_APPLICABLE;  // component and VGA are the other module's
  }
}

// ---- Stop and start --------------------------------------------------------------------------

uint32_t HfwVdec_Stop(HfwVdecContext*, HfwVdecState* state) {
  // Shuts down in steps: the engine bits first, then output bit 0, and after a frame's wait bit 4
  // and the memory buffer. The call blocks for about 33 ms.
  VdecWrite(kEngineCtrl, VdecRead(kEngineCtrl) | 0x00020002u);
  VdecWrite(kEngineCtrl, VdecRead(kEngineCtrl) & ~0x00040004u);
  // Both output writes derive from this one read, so a change made to the register by other code
  // during the sleep would be overwritten.
  const uint32_t v = VdecRead(kOutputCtrl);
  VdecWrite(kOutputCtrl, v & ~VdecBit(0));
  VyrCore_SleepUs(33333);  // one frame
  VdecWrite(kOutputCtrl, v & ~(VdecBit(0) | VdecBit(4)));
  VdecWrite(kMemBufferCtrl, 0);
  state->locked = 0;
  state->engineState = HFW_VDEC_STATE_IDLE;
  return HFW_VDEC_OK;
}

// Brings the engine up for the standard and connector already in the state. The output stays off
// while the VBI table is filled, and the adaptation table is loaded last, after the state says
// running.
uint32_t HfwVdec_Start(HfwVdecContext* context, HfwVdecState* state) {
  const uint32_t s = state->standard;
  const bool w = HfwVdec_IsSinglePinOrIf(state->connector);
  if (state->connector != kVdecConnectorIfDemod) (void)VdecRead(0xB98);
  if (s == 1 || s == 2 || s == 3 || s == 5) {
    VdecWrite(0xAA58, w ? 0x80E : 0x8);
    set_bits(0xA270, VdecBit(23) | VdecBit(31), !w);
    VdecWrite(0xA364, w ? 0x1500 : 0x1100);
    VdecWrite(0xAA68, w ? 0x93281C20u : 0x93281C00u);
  }
  VdecWrite(kEngineCtrl, VdecRead(kEngineCtrl) | 0x00040004u);
  VdecWrite(kEngineCtrl, VdecRead(kEngineCtrl) & ~0x00020002u);

  // Clear the VBI line table, then program it for the state.
  VdecWrite(kVbiCtrl, 0x11F);
  VdecWrite(kVbiData, 0);
  // ApplyVbiLines normally rewrites these entries. For standard 0, 6 or above 26 it returns before
  // its first write, so the table then stays as this block leaves it; its result is ignored for
  // that reason.
  for (uint32_t i = 0; i < kVbiLines; ++i) {
    VdecWrite(kVbiIndex, i);
    VdecWrite(kVbiData, 0);
  }
  VdecWrite(kVbiIndex, 10);
  VdecWrite(kVbiData, 0xFF);
  (void)HfwVdec_ApplyVbiLines(context, state);

  VdecWriteField(0xA8A8, VdecBit(13), 1);
  // Clears output bits 0 and 4 along with the other mode bits, so the output stays off through the
  // 200 us wait and is raised again step by step below.
  VdecWrite(kOutputCtrl, (VdecRead(kOutputCtrl) & ~(VdecBit(0) | VdecBit(4) | VdecBit(8) | VdecBit(10) | VdecBit(16))) |
                             VdecBit(9) | VdecBit(11) | VdecBit(24));
  VdecWrite(kMemBufferCtrl, 0);
  HfwVdec_WaitUs(200);
  // With comb filter mode 5 neither output bit is raised here, and bits 0 and 4 stay cleared when
  // Start returns.
  const bool comb_in_use = state->combFilterMode != 5;
  if (comb_in_use) VdecWriteField(kOutputCtrl, VdecBit(4), 1);
  read_times(kAdcResetReg, 1);
  if (comb_in_use) VdecWriteField(kOutputCtrl, VdecBit(0), 1);
  if (state->memBufferEnable) {
    // The register takes the address in units of 32 bytes, so the low five bits are lost:
    // 0x01000040 becomes 0x00080002. It is written before the restart sequence further down.
    VdecWrite(0xAB68, state->memBufferAddress >> 5);
    VdecWrite(0xA96C, 0);
  }
  read_times(kAdcResetReg, 4);
  VdecWrite(0xAB20, (VdecRead(0xAB20) & ~1u) | 0xA6u);
  state->engineState = HFW_VDEC_STATE_RUNNING;
  // A lock from an earlier run no longer counts; HfwVdec_UpdateLock has to find it again.
  state->locked = 0;
  HfwVdec_ClearA71c(state);
  if (state->memBufferEnable) {
    VdecWrite(kMemBufferCtrl, 0x80FF);
    VdecWrite(kMemBufferCtrl, 0xFF);
    VdecWrite(kMemBufferCtrl, 0x1FF);
  }
  // Standards 4, 6 and those from 17 up get no table here; for standard 4 the adaptation pass then
  // leaves its case number unchanged.
  if (s == 1 || s == 2 || s == 3 || s == 5 || in(s, 7, 16)) HfwVdec_LoadAdaptTable(context, state);
  return HFW_VDEC_OK;
}

// ---- VBI lines ------------------------------------------------------------------------------------

uint32_t HfwVdec_ApplyVbiLines(HfwVdecContext*, HfwVdecState* state) {
  // Picks the line window for the standard, then writes all 32 table entries. Unsupported
  // standards return before the first write. In both systems end equals last - first: 19 - 4 = 15,
  // 15 - 4 = 11 and 17 - 0 = 17.
  const uint32_t s = state->standard;
  const bool last_sel = state->vbiLastLineSel != 0;
  uint32_t first, last, end, outside;
  if (in(s, 1, 5) || s == 16 || s == 17) {  // 525 lines
    VdecWriteField(0xAB34, VdecBit(12), 0);
    first = 4;
    last = last_sel ? 19 : 15;
    end = last_sel ? 15 : 11;
    outside = (s == 5 || s == 17) ? 12 : 0;
  } else if (in(s, 7, 15) || in(s, 18, 26)) {  // 625 lines
    VdecWriteField(0xAB34, VdecBit(12), 1);
    first = 0;
    last = 17;
    end = 17;
    outside = 12;
  } else {
    return HFW_VDEC_ERR_NOT_APPLICABLE;  // none, 6, or beyond 26
  }
  VdecWrite(0xA288, 0x294);
  VdecWrite(kVbiCtrl, 0x11F);
  VdecWriteField(0xAB20, VdecBit(6), 0);
  VdecWriteField(0xAB20, VdecBit(7), 1);
  VdecWriteField(0xAAD0, VdecBits(16, 25), 0x200);  // unity VBI contrast
  VdecWriteField(0xAAD4, VdecBits(16, 25), 0);      // no VBI brightness offset
  for (uint32_t i = 0; i < kVbiLines; ++i) {
    uint32_t word = outside;
    // Inside the window a set mask bit gives 0xFFC and a clear one 0xFFF; mask bits outside the
    // window have no effect. For standard 2 with vbiLastLineSel 0 and mask 0x30, entries 4 and 5
    // get 0xFFC, 6 to 15 get 0xFFF and the rest 0.
    if (i >= first && i <= last) word = (state->vbiLineMask & VdecBit(i)) ? 0xFFC : 0xFFF;
    VdecWrite(kVbiData, word);
    read_times(kVbiStatus, 2);
    VdecWrite(kVbiIndex, i);
    read_times(kVbiStatus, 2);  // gives the table time to take the entry
  }
  // Writes bits 0 to 10 alone, so bit 12, chosen above for 525 or 625 lines, survives.
  VdecWriteField(0xAB34, VdecBits(0, 10), 0);
  VdecWriteField(0xAB38, VdecBits(0, 10), end);
  return HFW_VDEC_OK;
}

// ---- Lock and noise ---------------------------------------------------------------------------------

uint32_t HfwVdec_UpdateLock(HfwVdecContext*, HfwVdecState* state) {
  state->locked = static_cast<int32_t>(HfwVdec_TestLock());
  // Bit 29 of 0xA0F8 gates the second flag: without it lockAux is 0, whatever bit 31 of 0xA0B4
  // says. The shift leaves exactly 0 or 1.
  state->lockAux = (VdecRead(0xA0F8) & VdecBit(29)) ? static_cast<int32_t>(VdecRead(0xA0B4) >> 31) : 0;
  return HFW_VDEC_OK;
}

namespace {
// Signal-to-noise figures for the 12-bit noise measurement M: M 0-63 by
// table A, 64-191 by B[(M - 64) / 2], 192-703 by C[(M - 192) / 8], above
// that C[63].
// clang-format off
constexpr int32_t kSnrA[64] = {
    400, 400, 383, 367, 350, 333, 317, 300, 288, 280, 272, 268, 264, 260, 256, 254, 252, 250, 248, 244, 243, 241,
    240, 238, 236, 235, 233, 232, 231, 230, 229, 228, 227, 226, 225, 224, 223, 221, 220, 219, 218, 218, 217, 216,
    215, 214, 214, 213, 212, 211, 211, 210, 209, 209, 208, 207, 206, 206, 205, 204, 204, 203, 203, 202};
// clang-format on
// clang-format off
constexpr int32_t kSnrB[64] = {
    202, 201, 200, 199, 197, 196, 195, 195, 193, 190, 187, 186, 184, 183, 181, 180, 179, 177, 176, 175, 174, 173,
    172, 171, 170, 169, 168, 168, 167, 166, 165, 165, 164, 163, 162, 162, 161, 160, 160, 159, 159, 158, 158, 157,
    156, 156, 155, 155, 154, 154, 153, 153, 152, 152, 151, 151, 150, 150, 149, 149, 148, 148, 147, 147};
// clang-format on
// clang-format off
constexpr int32_t kSnrC[64] = {
    146, 144, 143, 141, 139, 138, 137, 135, 133, 132, 131, 130, 129, 128, 127, 126, 125, 124, 123, 122, 121, 120,
    119, 118, 117, 116, 115, 114, 113, 108, 103, 98,  93,  92,  91,  91,  90,  89,  89,  88,  88,  87,  86,  86,
    85,  85,  84,  83,  83,  82,  81,  81,  80,  80,  79,  78,  78,  77,  77,  73,  69,  65,  61,  57};
// clang-format on
}  // namespace

// Turns the raw noise reading into a figure by table lookup, where more noise gives a lower
// figure. Without both valid bits it returns an error and state->snr keeps its previous value.
uint32_t HfwVdec_ReadSignalToNoise(HfwVdecContext*, HfwVdecState* state) {
  const uint32_t r = VdecRead(0xA104);
  if ((r & VdecBit(16)) == 0 || (r & VdecBit(24)) == 0) return HFW_VDEC_ERR_NOT_RUNNING;  // no valid measurement
  const uint32_t m = r & 0xFFFu;
  if (m < 64) {
    state->snr = kSnrA[m];
  } else if (m < 192) {
    // Two readings share an entry: 100 gives index 18 and the figure 176, and 191 gives index 63,
    // the last one.
    state->snr = kSnrB[(m - 64) / 2];
  } else if (m < 704) {
    // Eight readings share an entry: 300 gives index 13 and the figure 128, and 703 still gives
    // index 63. Larger readings, up to 4095, take the last entry below, so the index cannot leave
    // the table.
    state->snr = kSnrC[(m - 192) / 8];
  } else {
    state->snr = kSnrC[63];
  }
  return HFW_VDEC_OK;
}

// ---- Auto-detection set-up -----------------------------------------------------------------------

uint32_t HfwVdec_AutoDetectSetup(HfwVdecContext* context, HfwVdecState* state) {
  (void)HfwVdec_ApplyConnector(context, state);
  HfwVdec_ClearA71c(state);
  const uint32_t allowed = state->allowedStandards;
  // Detection needs at least two candidates among bits 0 to 7. With fewer, autoDetect is cleared
  // in the state itself, so it stays off for later readers as well.
  if (__builtin_popcount(allowed & 0xFFu) < 2) state->autoDetect = 0;
  if (state->autoDetect == 1) {
    VdecWriteField(kInputMode, VdecBit(15), 1);
    // Any of bits 1 to 4 gives field value 0. Otherwise bit 0 decides: 0x21 gives 1 and 0x60 gives
    // 3. With two candidates required above, one of these branches is taken whenever detection is
    // on.
    if (allowed & VdecBits(1, 4)) {
      VdecWriteField(0xA940, VdecBits(4, 5), 0);
    } else if (allowed & VdecBits(5, 7)) {
      VdecWriteField(0xA940, VdecBits(4, 5), (allowed & VdecBit(0)) ? 1 : 3);
    }
  } else {
    VdecWriteField(kInputMode, VdecBit(15), 0);
    VdecWriteField(0xA940, VdecBits(4, 5), 1);
  }
  // This bit has the opposite sense: 0 while detection runs, 1 when it is off.
  VdecWriteField(0xACF0, VdecBit(14), (state->autoDetect == 1 && allowed != 0) ? 0 : 1);
  state->servicePeriodMs = 50;
  return HFW_VDEC_OK;
}

}  // namespace vdec
