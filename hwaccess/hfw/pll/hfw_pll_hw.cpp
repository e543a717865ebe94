// PLL register programming: the PLL register port, tick waits, reading a
// PLL's dividers, the full (power-cycled) and glitch-free programming
// sequences, and power-up and power-down.
#include "hwaccess/hfw/pll/hfw_pll.h"

// Nonzero once the one-time setup in write_pll7 has been started. While it is set, later fixed-VCO
// programming skips that setup.
uint32_t g_PllVgaSetupDone = 0;

// ---- Register port and waits ----------------------------------------------------------

namespace {

// PLL registers sit behind an index and data pair, so each access takes two steps. Another PLL
// register access between the two would redirect the data to the wrong register, and callers must
// keep the pair together.
void select(tag_HKD_DEVICE_INFO* dev, uint32_t index) { hfw_reg_write(dev, HFW_PLL_PORT_INDEX, index); }

}  // namespace

uint32_t fw_pll_reg_read(tag_HKD_DEVICE_INFO* dev, uint32_t index) {
  select(dev, index);
  return hfw_reg_read(dev, HFW_PLL_PORT_DATA);
}

void fw_pll_reg_write(tag_HKD_DEVICE_INFO* dev, uint32_t index, uint32_t value) {
  select(dev, index);
  hfw_reg_write(dev, HFW_PLL_PORT_DATA, value);
}

// Reads the register, replaces the field and writes the whole register back; value bits beyond the
// width are dropped. The other bits return as read, so this does not suit register 184, where a
// status bit written back as 1 would be cleared.
void fw_pll_reg_write_field(tag_HKD_DEVICE_INFO* dev, uint32_t index, uint32_t shift, uint32_t width, uint32_t value) {
  uint32_t mask = hfw_field_mask(shift, width);
  uint32_t v = fw_pll_reg_read(dev, index);
  fw_pll_reg_write(dev, index, (v & ~mask) | ((value << shift) & mask));
}

// The counter runs downwards, hence start minus now. A wait of 0 ticks returns after the first
// read. The loop is bounded by reads as well: 10 ticks allow 10 x 16 + 1024 = 1184 of them.
void fw_pll_wait_ticks(tag_HKD_DEVICE_INFO* dev, uint32_t ticks) {
  uint32_t start = hfw_reg_read(dev, HFW_PLL_TICK_COUNTER);
  // A counter read takes far longer than 1/16 of a tick, so this bound is
  // never reached while the counter runs; a counter that stands still ends
  // the wait instead of hanging the caller with interrupts off.
  uint64_t reads_left = static_cast<uint64_t>(ticks) * 16 + 1024;
  while (reads_left-- > 0) {
    uint32_t now = hfw_reg_read(dev, HFW_PLL_TICK_COUNTER);
    uint32_t elapsed = start - now;
    // From start 5 to 0xFFFFFFFE the subtraction gives 7, and the step through 0 is not counted,
    // leaving 6. A wrap can thus lengthen the wait by a tick but not shorten it.
    if (now > start) elapsed -= 1;  // wrapped through 0
    if (elapsed >= ticks) return;
  }
}

namespace {

using Dev = tag_HKD_DEVICE_INFO;

// Like its counterpart below, this is one read and one write of the entire register. Two calls in
// a row are therefore two separate hardware steps, and the sequences rely on that.
void set_bits(Dev* dev, uint32_t reg, uint32_t bits) { fw_pll_reg_write(dev, reg, fw_pll_reg_read(dev, reg) | bits); }
void clear_bits(Dev* dev, uint32_t reg, uint32_t bits) {
  fw_pll_reg_write(dev, reg, fw_pll_reg_read(dev, reg) & ~bits);
}
// Takes the first and last bit, both inclusive, where the port function wants shift and width.
void field(Dev* dev, uint32_t reg, uint32_t lo, uint32_t hi, uint32_t v) {
  fw_pll_reg_write_field(dev, reg, lo, hi - lo + 1, v);
}
uint32_t bits_of(uint32_t v, uint32_t lo, uint32_t hi) { return (v & hfw_field_mask(lo, hi - lo + 1)) >> lo; }

// The chip_ helpers do the same for registers directly in the aperture, without the index port.
void chip_set(Dev* dev, uint32_t off, uint32_t bits) { hfw_reg_write(dev, off, hfw_reg_read(dev, off) | bits); }
void chip_clear(Dev* dev, uint32_t off, uint32_t bits) { hfw_reg_write(dev, off, hfw_reg_read(dev, off) & ~bits); }
void chip_field(Dev* dev, uint32_t off, uint32_t lo, uint32_t hi, uint32_t v) {
  hfw_reg_write_field(dev, off, lo, hi - lo + 1, v);
}

constexpr uint32_t B(uint32_t n) { return 1u << n; }

// Register sets of PLLs 1-6 (PLL register indexes; 0: none).
struct PllRegs {
  // A member of 0 means the PLL lacks that register. Spread spectrum exists for PLLs 1 and 2 only,
  // and PLL 6 has neither slip nor delta-sigma. Code must test for this first, since index 0 would
  // otherwise be accessed as a register.
  uint8_t control, reference, feedback, slip, delta_sigma, band, loop, taps, ss_step, ss_depth;
};
// Indexed by PLL id with an empty row 0. The columns follow the member order above, and ids 7 and
// 8 must not be used here.
constexpr PllRegs kRegs[7] = {
    {},
    {2, 3, 4, 9, 97, 92, 166, 129, 102, 101},
    {40, 41, 42, 43, 98, 93, 167, 179, 105, 104},
    {22, 23, 24, 33, 99, 94, 164, 180, 0, 0},
    {28, 29, 30, 35, 100, 95, 165, 181, 0, 0},
    {31, 16, 116, 117, 118, 106, 160, 182, 0, 0},
    {153, 155, 156, 0, 0, 154, 161, 183, 0, 0},
};

constexpr uint32_t kAllClear = 96;  // written with 0x3F at the start of every write
constexpr uint32_t kRelease = 1;    // bits 0 and 2 set before a release from reset
// Shared by several PLLs: bit 8 serves PLLs 3 and 4, bit 14 PLL 5, bits 30-31 PLL 6, and bit 20 is
// used while PLL 7 changes.
constexpr uint32_t kBypass = 52;
// Lock bit in the control register of PLLs 1 to 6.
constexpr uint32_t kLocked = B(29);

// PLLs 1 and 2 differ from 3 to 5 in three ways: they have spread spectrum, their slip field sits
// at bits 20-24, and their feedback register carries a post divider code in bits 16-18.
bool pixel(uint32_t id) { return id == 1 || id == 2; }

// Bypass: the PLL's consumers run from the reference while it changes.
void bypass(Dev* dev, uint32_t id) {
  switch (id) {
    // For PLLs 1 and 2 the bypass is code 3 in the post divider field, so the old code is lost and
    // unbypass needs it from the record.
    case 1: field(dev, 4, 16, 18, 3); break;
    case 2: field(dev, 42, 16, 18, 3); break;
    case 3:
    case 4: field(dev, kBypass, 8, 8, 1); break;
    // PLLs 3 and 4 share this bit, so changing one of them also moves the consumers of the other
    // to the reference.
    case 5: field(dev, kBypass, 14, 14, 1); break;
    case 6: field(dev, kBypass, 30, 31, 1); break;
    default: break;
  }
}

void unbypass(Dev* dev, const HFW_PLL_INFO* pll) {
  switch (pll->ePll) {
    // The record must hold the wanted code in dwPostDividerInt. A record read back while the PLL
    // was bypassed holds 3, and writing that leaves the bypass on.
    case 1: field(dev, 4, 16, 18, pll->dwPostDividerInt); break;
    case 2: field(dev, 42, 16, 18, pll->dwPostDividerInt); break;
    case 3:
    case 4: clear_bits(dev, kBypass, B(8)); break;
    case 5: clear_bits(dev, kBypass, B(14)); break;
    case 6: field(dev, kBypass, 30, 31, 0); break;
    default: break;
  }
}

// Bit 17 changes only while bit 18 is low, so the three writes must stay separate and in this
// order.
void loop_open(Dev* dev, uint32_t loop) {
  clear_bits(dev, loop, B(18));
  set_bits(dev, loop, B(17));
  set_bits(dev, loop, B(18));
}

// Reverses loop_open with the same handling of bit 18, then clears bit 16 last.
void loop_close(Dev* dev, uint32_t loop) {
  clear_bits(dev, loop, B(18));
  clear_bits(dev, loop, B(17));
  set_bits(dev, loop, B(18));
  clear_bits(dev, loop, B(16));
}

// VCO band code and charge pump by feedback divider.
void band_and_pump(Dev* dev, const PllRegs& r, uint32_t m) {
  // Without a feedback divider there is no band to choose, and both registers keep their values.
  if (m == 0) return;
  uint32_t band, pump;
  // The limits are inclusive and tested upwards: M = 72 gives band 0xCF, M = 88 gives 0xCB, and
  // above 556 the band is 0xF1 with pump 4.
  if (m <= 72) band = 0xCF, pump = 7;
  else if (m <= 107) band = 0xCB, pump = 7;
  else if (m <= 198) band = 0xDE, pump = 7;
  else if (m <= 250) band = 0xD3, pump = 7;
  else if (m <= 316) band = 0xD5, pump = 7;
  else if (m <= 416) band = 0xD6, pump = 7;
  else if (m <= 556) band = 0xFC, pump = 5;
  else band = 0xF1, pump = 4;
  field(dev, r.band, 16, 23, band);
  field(dev, r.loop, 12, 15, pump);
}

// In a clock mode the three five-bit tap dividers are written together: 10, 3 and 2 become 10 + 96
// + 2048 = 0x86A. Otherwise only the tap named in the record is written, and it must accept
// dwPostSel, or it keeps its old divider.
void output_divider(Dev* dev, const PllRegs& r, HFW_PLL_INFO* pll) {
  if (pll->dwClockMode) {
    field(dev, r.taps, 0, 14,
          (pll->dwModeDivA & 0x1F) | (pll->dwModeDivB & 0x1F) << 5 | (pll->dwModeDivC & 0x1F) << 10);
  } else {
    HfwPll_setPostDivider(dev, pll->dwTap, pll->dwPostSel);
  }
}

// Only for PLLs 1 to 5, since PLL 6 has neither register. The pixel PLLs keep slip in bits 20-23
// with its enable in bit 24; the others use bits 4-7 and 8.
void write_slip_and_ds(Dev* dev, const PllRegs& r, const HFW_PLL_INFO* pll) {
  if (pixel(pll->ePll)) {
    field(dev, r.slip, 20, 23, pll->dwSlip);
    field(dev, r.slip, 24, 24, pll->bSlip);
  } else {
    field(dev, r.slip, 4, 7, pll->dwSlip);
    field(dev, r.slip, 8, 8, pll->bSlip);
  }
  field(dev, r.delta_sigma, 28, 29, pll->eDeltaSigma);
  field(dev, r.delta_sigma, 0, 15, pll->dwDsFraction);
}

void release(Dev* dev) {
  set_bits(dev, kRelease, B(0) | B(2));
  fw_pll_wait_ticks(dev, 10);
}

// Up to three lock polls 100 ticks apart; true when the lock bit came.
bool wait_lock(Dev* dev, uint32_t control) {
  // The lock bit is looked at right away and then after about 100 and 200 ticks. A failed wait
  // takes about 300 ticks in total.
  for (int i = 0; i < 3; ++i) {
    if (fw_pll_reg_read(dev, control) & kLocked) return true;
    fw_pll_wait_ticks(dev, 100);
  }
  return false;
}

// Consumers go to the reference, the loop is opened and the PLL is held in reset while its
// dividers change; then it is released, given time to lock and put back in use. The result is 0
// whether or not lock came.
int write_full_1_to_5(Dev* dev, HFW_PLL_INFO* pll) {
  uint32_t id = pll->ePll;
  const PllRegs& r = kRegs[id];
  fw_pll_reg_write(dev, kAllClear, 0x3F);
  bypass(dev, id);
  loop_open(dev, r.loop);
  // Bit 0 holds the PLL in reset until all dividers are in. Bit 1, the bit fw_turnoff_pll leaves
  // set, is raised for 10 ticks only, which gives the power cycle.
  set_bits(dev, r.control, B(0) | B(1));
  fw_pll_wait_ticks(dev, 10);
  clear_bits(dev, r.control, B(1));
  clear_bits(dev, r.control, B(16));
  fw_pll_wait_ticks(dev, 10);
  // Slip and fraction of the old setting are removed first, so they never combine with the new
  // feedback divider.
  fw_pll_reg_write(dev, r.slip, 0);
  fw_pll_reg_write(dev, r.delta_sigma, 0);
  band_and_pump(dev, r, pll->dwFeedbackDivider);
  field(dev, r.feedback, 0, 11, pll->dwFeedbackDivider);
  output_divider(dev, r, pll);
  field(dev, r.reference, 0, 9, pll->dwRefDivider);
  field(dev, r.reference, 16, 20, pll->dwRefSelect);
  if (pll->iPpmAdjust != 0) field(dev, r.feedback, 0, 11, pll->dwFeedbackDivider);
  write_slip_and_ds(dev, r, pll);
  // Link mode 2 ties the pixel PLLs together: both feedback registers get code 3 in bits 24-26,
  // and both selectors in register 85 point at the PLL being written, 0 for PLL 1 and 1 for PLL 2.
  if (pixel(id) && pll->dwLinkMode == 2) {
    field(dev, 4, 24, 26, 3);
    field(dev, 42, 24, 26, 3);
    uint32_t sel = id == 1 ? 0 : 1;
    field(dev, 85, 0, 1, sel);
    field(dev, 85, 8, 9, sel);
  }
  release(dev);
  if (pixel(id)) clear_bits(dev, r.control, B(22) | B(23));
  // The mask keeps bits 16-23, the band code written above, and bits 0-4, the lock detector
  // control. Doing this with a plain write would undo band_and_pump.
  fw_pll_reg_write(dev, r.band, (fw_pll_reg_read(dev, r.band) & 0x00FF079Fu) | 0x15002000u);
  clear_bits(dev, r.loop, 0x70u);
  // Ends the reset, so everything that must be in place before the PLL starts has to come earlier.
  clear_bits(dev, r.control, B(0));
  // Stays false when no lock wait was asked for, which is why the test at the end also looks at
  // bWaitLock.
  bool locked = false;
  if (pll->bWaitLock) locked = wait_lock(dev, r.control);
  if (pixel(id)) {
    if (pll->bSpreadSpectrum) {
      // Bit 17 turns the spread on. It is off while step and depth change and set again last, so a
      // half-written profile is never active.
      clear_bits(dev, r.ss_step, B(17));
      field(dev, r.ss_step, 0, 15, pll->dwSsStep);
      field(dev, r.ss_depth, 22, 24, pll->dwSsDepthInt);
      field(dev, r.ss_depth, 17, 20, pll->dwSsDepthTenths);
      field(dev, r.ss_depth, 0, 15, pll->dwSsDepthFrac);
      set_bits(dev, r.ss_step, B(17));
    } else {
      clear_bits(dev, r.ss_step, B(17));
      field(dev, r.ss_step, 0, 15, 0);
      field(dev, r.ss_depth, 22, 24, 0);
      field(dev, r.ss_depth, 17, 20, 0);
      field(dev, r.ss_depth, 0, 15, 0);
    }
  }
  if (pll->bWaitLock) fw_pll_wait_ticks(dev, 500);
  // The loop is closed before the bypass ends, so consumers return only after the last change to
  // the PLL.
  loop_close(dev, r.loop);
  unbypass(dev, pll);
  if (pll->bWaitLock && !locked) clear_bits(dev, r.control, B(16));
  return 0;
}

// Changes a running PLL without bypass or reset. Reference divider, post divider and band are not
// written; a request needing other values for them has to use the full sequence.
int write_glitch_free_1_to_5(Dev* dev, HFW_PLL_INFO* pll) {
  const PllRegs& r = kRegs[pll->ePll];
  fw_pll_reg_write(dev, kAllClear, 0x3F);
  set_bits(dev, r.control, B(16));
  // The feedback divider is written only with a ppm adjustment; otherwise just slip and fraction
  // change.
  if (pll->iPpmAdjust != 0) field(dev, r.feedback, 0, 11, pll->dwFeedbackDivider);
  write_slip_and_ds(dev, r, pll);
  // Bit 15 asks the PLL to take the new values, and the PLL clears it once it has. It must be set
  // after they are all written.
  set_bits(dev, r.reference, B(15));
  bool taken = false;
  uint32_t v = 0;
  for (int i = 0; i < 20; ++i) {
    v = fw_pll_reg_read(dev, r.reference);
    if (!(v & B(15))) {
      taken = true;
      break;
    }
    fw_pll_wait_ticks(dev, 1);
  }
  // Writes back the last value read with bit 15 clear, which withdraws the request if it was not
  // taken within the 20 polls.
  fw_pll_reg_write(dev, r.reference, v & ~B(15));
  fw_pll_wait_ticks(dev, 10);
  if (taken) return 0;
  clear_bits(dev, r.control, B(16));
  // A code of its own, distinct from the -1 that fw_write_pll_hwreg gives for an unknown PLL.
  return -2;
}

// PLL 6 has no glitch-free change: without full, only the common first write is made and 0
// returned.
int write_pll6(Dev* dev, HFW_PLL_INFO* pll, uint32_t full) {
  const PllRegs& r = kRegs[6];
  fw_pll_reg_write(dev, kAllClear, 0x3F);
  if (!full) return 0;
  bypass(dev, 6);
  // Move the memory and processor clocks off PLL 6 while it changes.
  uint32_t mux78 = 0, mux7 = 0, mux61 = 0;
  bool moved7 = false, moved61 = false;
  HfwPll_getClockMux(dev, 78, &mux78);
  HfwPll_getClockMux(dev, 7, &mux7);
  // Selector 7 is moved only if selector 78 is 0 and it holds 1 to 4. The flag records the move,
  // so that the end of the sequence restores just what was changed here.
  if (mux78 == 0 && mux7 >= 1 && mux7 <= 4) {
    HfwPll_setClockMux(dev, 7, 0);
    moved7 = true;
  }
  HfwPll_getClockMux(dev, 61, &mux61);
  if (mux61 == 1) {
    HfwPll_setClockMux(dev, 61, 0);
    moved61 = true;
  }
  loop_open(dev, r.loop);
  set_bits(dev, r.control, B(0) | B(1));
  fw_pll_wait_ticks(dev, 10);
  clear_bits(dev, r.control, B(1));
  fw_pll_wait_ticks(dev, 10);
  band_and_pump(dev, r, pll->dwFeedbackDivider);
  field(dev, r.reference, 0, 9, pll->dwRefDivider);
  field(dev, r.reference, 16, 20, pll->dwRefSelect);
  field(dev, r.feedback, 0, 11, pll->dwFeedbackDivider);
  // The check comes after the dividers are written but before the release, so any reference
  // divider other than 2 ends here with the bypass on.
  if (pll->dwRefDivider != 2) return -1;  // stays in reset; the clocks stay moved
  output_divider(dev, r, pll);
  release(dev);
  fw_pll_reg_write(dev, r.band, (fw_pll_reg_read(dev, r.band) & 0x00FF079Fu) | 0x15002000u);
  clear_bits(dev, r.loop, 0x70u);
  clear_bits(dev, r.control, B(0));
  // The wait only gives the PLL time, up to about 300 ticks; the sequence goes on without a lock
  // too.
  if (pll->bWaitLock) wait_lock(dev, r.control);
  loop_close(dev, r.loop);
  field(dev, kBypass, 30, 31, 0);
  // The clocks return only after the loop is closed and the bypass is off, in the reverse of the
  // order at the start.
  if (moved7) HfwPll_setClockMux(dev, 7, mux7);
  if (moved61) HfwPll_setClockMux(dev, 61, mux61);
  return 0;
}

// Control and divider of PLL 7 are aperture registers, reached with the hfw_reg and chip_ calls,
// while kVgaStep is an index behind the PLL port.
constexpr uint32_t kVgaCtl = 0xB8C;
constexpr uint32_t kVgaDiv = 0xB90;
constexpr uint32_t kVgaStep = 159;

// Holds PLL 7 with bit 29 of its divider register, writes control and dividers, lets it go and
// polls for the result. There is no glitch-free variant.
int write_pll7(Dev* dev, HFW_PLL_INFO* pll) {
  fw_pll_reg_write(dev, kAllClear, 0x3F);
  // Saved so that the end can restore it. The field holds 0xA during the change.
  uint32_t old_step = fw_pll_reg_read(dev, kVgaStep) & 0xFu;
  field(dev, kVgaStep, 0, 3, 0xA);
  set_bits(dev, kBypass, B(20));
  chip_set(dev, kVgaDiv, B(29));
  if (pll->bVgaFixedVco && !g_PllVgaSetupDone) {
    g_PllVgaSetupDone = 1;
    chip_set(dev, 0xB94, B(31));
    hfw_reg_write(dev, 0xA8, ((hfw_reg_read(dev, 0xA8) | B(5)) & ~(B(6) | B(7) | 0xFFFF0000u)) | B(18) | B(26));
    chip_clear(dev, 0xA8, B(5));
    chip_field(dev, 0xAC, 0, 4, 5);
    chip_field(dev, 0xAC, 8, 8, 1);
    chip_field(dev, 0xAC, 9, 10, 0);
    chip_field(dev, 0xAC, 16, 16, 0);
    chip_field(dev, 0xAC, 24, 31, 3);
    constexpr uint32_t kSetupBytes[] = {0xAA, 0x00, 0x0B, 0x96, 0x76, 0x80};
    for (uint32_t b : kSetupBytes) hfw_reg_write(dev, 0xB0, b);
    hfw_reg_write(dev, 0xA8, (hfw_reg_read(dev, 0xA8) | B(8) | B(9) | B(12)) & ~(B(10) | B(11)));
    // At most 100 polls of 100 ticks, so about 10,000 ticks; the sequence continues afterwards in
    // either case.
    for (int i = 0; i < 100; ++i) {
      if (hfw_reg_read(dev, 0xA8) & B(0)) break;
      fw_pll_wait_ticks(dev, 100);
    }
    chip_clear(dev, 0xB94, B(31));
  }
  // Only bit 31 survives from the old value; all other bits come from the record.
  uint32_t ctl = hfw_reg_read(dev, kVgaCtl) & B(31);
  // The feedback divider is stored as its distance from 4096: M = 2 becomes 0xFFE, and
  // fw_read_pll_hwreg turns that back into 2.
  ctl |= (pll->bVgaFixedVco & 1u) | (pll->dwRefSelect & 1u) << 1 | (pll->dwVgaBand & 0x3Fu) << 2 |
         ((4096u - pll->dwFeedbackDivider) & 0xFFFu) << 8 | (pll->dwVgaFilter & 0x3Fu) << 20 |
         (pll->dwVgaPump & 3u) << 26 | (pll->dwVgaRange & 7u) << 28;
  hfw_reg_write(dev, kVgaCtl, ctl);
  // The divider goes into bits 0-5 and again into bits 8-13, so 31 is written as 0x1F1F.
  uint32_t p = pll->dwPostSel & 0x3Fu;
  hfw_reg_write(dev, kVgaDiv, (hfw_reg_read(dev, kVgaDiv) & ~(0x3F3Fu | B(27) | B(30))) | p | p << 8);
  fw_pll_wait_ticks(dev, 10);
  chip_clear(dev, kVgaDiv, B(29));
  // The two modes report through different bits and waits: bit 23 within about 4,000 ticks for the
  // fixed VCO, bit 24 within about 400,000 otherwise. Only the fixed mode turns a timeout into -1,
  // and it then returns with the step at 0xA and bypass bit 20 still set.
  if (pll->bVgaFixedVco) {
    bool locked = false;
    for (int i = 0; i < 400; ++i) {
      fw_pll_wait_ticks(dev, 10);
      if (hfw_reg_read(dev, kVgaDiv) & B(23)) {
        locked = i < 399;
        break;
      }
    }
    if (!locked) return -1;
  } else {
    for (int i = 0; i < 40000; ++i) {
      fw_pll_wait_ticks(dev, 10);
      if (hfw_reg_read(dev, kVgaDiv) & B(24)) break;
    }
  }
  // An old step from 2 to 5 is restored; anything else, such as the 0xA left by an earlier
  // failure, becomes 1.
  field(dev, kVgaStep, 0, 3, (old_step >= 2 && old_step <= 5) ? old_step : 1);
  clear_bits(dev, kBypass, B(20));
  return 0;
}

constexpr uint32_t kXCtl = 11;
constexpr uint32_t kXRef = 10;
constexpr uint32_t kXFb = 168;
constexpr uint32_t kXBypass = 13;

// Without full only the dividers and the reference selection change. With full the XPLL goes
// through bypass, reset and a start request, and both failures return with the bypass still at 3.
int write_pll8(Dev* dev, HFW_PLL_INFO* pll, uint32_t full) {
  fw_pll_reg_write(dev, kAllClear, 0x3F);
  if (full) field(dev, kXBypass, 0, 2, 3);
  uint32_t c = fw_pll_reg_read(dev, kXCtl);
  fw_pll_reg_write(dev, kXCtl, full ? ((c | B(0)) & ~B(1)) : c);
  uint32_t fb = fw_pll_reg_read(dev, kXFb);
  // The feedback divider occupies bits 15-25 above a 15-bit fraction, which is set to 1. M = 118
  // gives 0x3B0001.
  fw_pll_reg_write(dev, kXFb, (fb & ~0x03FFFFFFu) | (pll->dwFeedbackDivider & 0x7FFu) << 15 | 1u);
  // Stored as N - 1, so N = 2 is written as 1 and the read path adds 1 again. N must be at least
  // 1, because 0 would wrap around and fill the field.
  field(dev, kXRef, 0, 5, pll->dwRefDivider - 1);
  field(dev, kXRef, 27, 30, pll->dwRefSelect);
  if (!full) return 0;
  release(dev);
  set_bits(dev, kXCtl, B(6));
  clear_bits(dev, kXCtl, B(0) | B(1));
  fw_pll_wait_ticks(dev, 10);
  set_bits(dev, kXCtl, B(5));
  bool done = false;
  // Bit 5 starts the operation and bit 22 reports its end, polled up to 1000 times, 5 ticks apart.
  // Bit 5 is taken back in both outcomes.
  for (int i = 0; i < 1000 && !done; ++i) {
    done = fw_pll_reg_read(dev, kXCtl) & B(22);
    fw_pll_wait_ticks(dev, 5);
  }
  clear_bits(dev, kXCtl, B(5));
  if (!done) return -1;
  if (pll->bWaitLock) fw_pll_wait_ticks(dev, 500);
  chip_set(dev, 0x860, B(1));
  // Code 1 in the bypass field goes with a post divider of 8, the only one supported.
  if (pll->dwPostSel != 8) return -1;
  field(dev, kXBypass, 0, 2, 1);
  // Keeps the record in step with the field just written, as fw_read_pll_hwreg would report it.
  pll->dwPostDividerInt = 1;
  return 0;
}

}  // namespace

// ---- Reading ----------------------------------------------------------------------------

int fw_read_pll_hwreg(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll) {
  // ePll, and for PLLs 1 to 6 also dwTap, must be set by the caller, as they choose what is read.
  // An unknown id changes nothing in the record and still returns 0.
  uint32_t id = pll->ePll;
  if (id >= 1 && id <= 5) {
    const PllRegs& r = kRegs[id];
    uint32_t ref = fw_pll_reg_read(dev, r.reference);
    pll->dwRefDivider = bits_of(ref, 0, 9);
    pll->dwRefSelect = bits_of(ref, 16, 20);
    uint32_t fb = fw_pll_reg_read(dev, r.feedback);
    pll->dwFeedbackDivider = bits_of(fb, 0, 11);
    HfwPll_getPostDivider(dev, pll->dwTap, &pll->dwPostSel);
    uint32_t s = fw_pll_reg_read(dev, r.slip);
    pll->dwSlip = pixel(id) ? bits_of(s, 20, 23) : bits_of(s, 4, 7);
    pll->bSlip = pixel(id) ? bits_of(s, 24, 24) : bits_of(s, 8, 8);
    uint32_t ds = fw_pll_reg_read(dev, r.delta_sigma);
    pll->eDeltaSigma = bits_of(ds, 28, 29);
    pll->dwDsFraction = bits_of(ds, 0, 15);
    uint32_t t = fw_pll_reg_read(dev, r.taps);
    pll->dwModeDivA = bits_of(t, 0, 4);
    pll->dwModeDivB = bits_of(t, 5, 9);
    pll->dwModeDivC = bits_of(t, 10, 14);
    pll->dwControl = fw_pll_reg_read(dev, r.control);
    if (pixel(id)) {
      // The same field carries the bypass code, so this reads 3 while the PLL is bypassed.
      pll->dwPostDividerInt = bits_of(fb, 16, 18);
      uint32_t step = fw_pll_reg_read(dev, r.ss_step);
      pll->bSpreadSpectrum = bits_of(step, 17, 17);
      pll->dwSsStep = bits_of(step, 0, 15);
      uint32_t depth = fw_pll_reg_read(dev, r.ss_depth);
      pll->dwSsDepthInt = bits_of(depth, 22, 24);
      pll->dwSsDepthTenths = bits_of(depth, 17, 20);
      pll->dwSsDepthFrac = bits_of(depth, 0, 15);
    } else {
      pll->dwPostDividerInt = 1;
    }
  } else if (id == 6) {
    const PllRegs& r = kRegs[6];
    uint32_t ref = fw_pll_reg_read(dev, r.reference);
    pll->dwRefDivider = bits_of(ref, 0, 9);
    pll->dwRefSelect = bits_of(ref, 16, 20);
    pll->dwFeedbackDivider = bits_of(fw_pll_reg_read(dev, r.feedback), 0, 11);
    HfwPll_getPostDivider(dev, pll->dwTap, &pll->dwPostSel);
    pll->dwPostDividerInt = bits_of(fw_pll_reg_read(dev, kBypass), 30, 31);
    // PLL 6 has no slip register, and the zeros replace whatever the record held before.
    pll->dwSlip = 0;
    pll->bSlip = 0;
    uint32_t t = fw_pll_reg_read(dev, r.taps);
    pll->dwModeDivA = bits_of(t, 0, 4);
    pll->dwModeDivB = bits_of(t, 5, 9);
    pll->dwModeDivC = bits_of(t, 10, 14);
    pll->dwControl = fw_pll_reg_read(dev, r.control);
  } else if (id == 7) {
    uint32_t ctl = hfw_reg_read(dev, kVgaCtl);
    pll->bVgaFixedVco = ctl & 1u;
    pll->dwRefSelect = bits_of(ctl, 1, 1);
    // With the fixed VCO the register field is not used and 8 is reported. Otherwise the stored
    // complement is undone: 0xFFE reads as 2.
    pll->dwFeedbackDivider = pll->bVgaFixedVco ? 8 : 4096 - bits_of(ctl, 8, 19);
    pll->dwRefDivider = 1;
    pll->dwPostSel = bits_of(hfw_reg_read(dev, kVgaDiv), 0, 5);
    pll->dwModeDivA = pll->dwModeDivB = pll->dwModeDivC = 0;
  } else if (id == 8) {
    uint32_t ref = fw_pll_reg_read(dev, kXRef);
    pll->dwRefDivider = bits_of(ref, 0, 5) + 1;
    pll->dwRefSelect = bits_of(ref, 27, 30);
    uint32_t fb = fw_pll_reg_read(dev, kXFb);
    pll->dwFeedbackDivider = bits_of(fb, 15, 25);
    pll->dwSlip = bits_of(fb, 0, 14);
    pll->dwPostSel = 8;
    pll->dwPostDividerInt = bits_of(fw_pll_reg_read(dev, kXBypass), 0, 2);
    pll->dwControl = fw_pll_reg_read(dev, kXCtl);
    pll->bSlip = 0;
    pll->dwModeDivA = pll->dwModeDivB = pll->dwModeDivC = 0;
  }
  return 0;
}

// ---- Programming ------------------------------------------------------------------------

int fw_write_pll_hwreg(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, uint32_t full) {
  // PLL 7 has a single sequence, so full makes no difference there.
  switch (pll->ePll) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: return full ? write_full_1_to_5(dev, pll) : write_glitch_free_1_to_5(dev, pll);
    case 6: return write_pll6(dev, pll, full);
    case 7: return write_pll7(dev, pll);
    case 8: return write_pll8(dev, pll, full);
    default: return -1;
  }
}

// Restarts a PLL with the dividers still in its registers. For PLLs 1 and 2 the record must supply
// dwPostDividerInt, which ends the bypass. Lock is waited for but not reported.
int fw_turnon_pll(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll) {
  uint32_t id = pll->ePll;
  if (id >= 1 && id <= 6) {
    const PllRegs& r = kRegs[id];
    bypass(dev, id);
    loop_open(dev, r.loop);
    uint32_t c = fw_pll_reg_read(dev, r.control);
    // Power comes on and reset is asserted in a single write, so the PLL never runs unheld before
    // the 10 ticks are over.
    c = (c | B(0)) & ~B(1);
    if (id <= 4) c |= B(16);
    fw_pll_reg_write(dev, r.control, c);
    fw_pll_wait_ticks(dev, 10);
    clear_bits(dev, r.loop, 0x70u);
    clear_bits(dev, r.control, B(0));
    wait_lock(dev, r.control);
    loop_close(dev, r.loop);
    unbypass(dev, pll);
    return 0;
  }
  if (id == 7) {
    field(dev, kVgaStep, 0, 3, 0xA);
    chip_set(dev, kVgaDiv, B(29));
    chip_clear(dev, kVgaDiv, B(27) | B(30));
    fw_pll_wait_ticks(dev, 10);
    chip_clear(dev, kVgaDiv, B(29));
    // The fixed VCO needs only 200 ticks, the other mode 20,000. Bit 27 is set after this wait and
    // not before.
    fw_pll_wait_ticks(dev, (hfw_reg_read(dev, kVgaCtl) & 1u) ? 200 : 20000);
    chip_set(dev, kVgaDiv, B(27));
    field(dev, kVgaStep, 0, 3, 1);
    return 0;
  }
  if (id == 8) {
    // The selection found here is put back at the end, after the 500 ticks of settling.
    uint32_t old = fw_pll_reg_read(dev, kXBypass) & 7u;
    field(dev, kXBypass, 0, 2, 3);
    fw_pll_reg_write(dev, kXCtl, (fw_pll_reg_read(dev, kXCtl) | B(0)) & ~B(1));
    fw_pll_wait_ticks(dev, 10);
    clear_bits(dev, kXCtl, B(0));
    fw_pll_wait_ticks(dev, 500);
    field(dev, kXBypass, 0, 2, old);
    return 0;
  }
  return -1;
}

int fw_turnoff_pll(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll) {
  uint32_t id = pll->ePll;
  if (id >= 1 && id <= 6) {
    // The bypass comes first, so consumers already run from the reference when the PLL stops.
    bypass(dev, id);
    loop_open(dev, kRegs[id].loop);
    // Writes bit 1 as 1 and bit 0 as 0 together: powered down and not in reset.
    field(dev, kRegs[id].control, 0, 1, 2);
    return 0;
  }
  if (id == 7) {
    field(dev, kVgaStep, 0, 3, 0xA);
    chip_set(dev, kVgaDiv, B(29));
    // The opposite of the power-up state: bit 30 set and bit 27 clear, with bit 29 left set until
    // fw_turnon_pll clears it.
    hfw_reg_write(dev, kVgaDiv, (hfw_reg_read(dev, kVgaDiv) | B(30)) & ~B(27));
    return 0;
  }
  if (id == 8) {
    field(dev, kXBypass, 0, 2, 3);
    field(dev, kXCtl, 0, 1, 2);
    return 0;
  }
  return -1;
}
