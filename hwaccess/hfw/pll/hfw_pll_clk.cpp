// Output taps (post dividers), clock multiplexers, clock gates and the
// loss-of-lock interrupt of PLLs 1-6, each a field of a PLL register (five
// multiplexers are fields of chip registers of the aperture).
#include "hwaccess/hfw/pll/hfw_pll.h"

namespace {

// A multiplexer field: in a PLL register, or (chip) in an aperture register.
struct Mux {
  // Sixteen bits wide, since aperture offsets such as 0x6088 do not fit in a byte as the PLL
  // register indexes do.
  uint16_t reg;
  uint8_t shift;
  uint8_t width;
  // Selects the access path: true goes straight to the aperture, false goes through the PLL index
  // and data port.
  bool chip;
};

// Takes the first and last bit, both inclusive, and stores shift and width: P(52, 30, 31) becomes
// shift 30, width 2. The position of an entry in the table is its multiplexer id, so entries must
// not be reordered or removed.
constexpr Mux P(uint16_t reg, uint8_t lo, uint8_t hi) { return {reg, lo, static_cast<uint8_t>(hi - lo + 1), false}; }
constexpr Mux C(uint16_t reg, uint8_t lo, uint8_t hi) { return {reg, lo, static_cast<uint8_t>(hi - lo + 1), true}; }

// clang-format off
constexpr Mux kMux[HFW_PLL_MUXES] = {
    P(6, 28, 28),    P(6, 29, 29),    P(52, 30, 31),   P(111, 12, 14),  P(111, 0, 3),    // 0-4
    P(44, 15, 16),   P(17, 30, 31),   P(15, 0, 2),     P(124, 0, 1),    P(124, 2, 3),    // 5-9
    P(78, 16, 16),   P(132, 0, 1),    P(132, 4, 5),    P(12, 28, 29),   P(111, 15, 18),  // 10-14
    P(169, 0, 1),    P(169, 2, 3),    P(169, 4, 5),    P(169, 6, 7),    P(2, 22, 23),    // 15-19
    P(40, 22, 23),   P(85, 0, 1),     P(85, 8, 9),     P(4, 24, 26),    P(42, 24, 26),   // 20-24
    P(78, 9, 9),     P(78, 12, 12),   P(78, 0, 0),     P(83, 0, 0),     P(78, 0, 0),     // 25-29
    P(83, 0, 0),     P(78, 1, 1),     P(78, 1, 1),     C(0x6088, 0, 0), P(78, 2, 2),     // 30-34
    P(83, 1, 1),     P(78, 3, 3),     P(78, 4, 4),     P(83, 2, 2),     P(78, 5, 5),     // 35-39
    P(78, 7, 7),     P(78, 8, 8),     P(123, 24, 24),  P(83, 3, 3),     P(78, 15, 15),   // 40-44
    P(124, 0, 1),    P(78, 2, 3),     C(0x2400, 15, 16), C(0x2400, 17, 17), C(0x2648, 10, 10),  // 45-49
    P(5, 30, 30),    P(5, 31, 31),    P(130, 18, 18),  P(162, 0, 1),    P(162, 2, 3),    // 50-54
    P(162, 4, 5),    P(162, 6, 7),    P(162, 8, 9),    P(162, 10, 11),  P(162, 12, 13),  // 55-59
    P(162, 14, 15),  P(20, 21, 23),   P(20, 24, 24),   P(20, 31, 31),   P(20, 30, 30),   // 60-64
    P(15, 29, 31),   P(148, 0, 0),    P(44, 3, 3),     P(44, 2, 2),     P(13, 0, 2),     // 65-69
    P(13, 4, 6),     P(163, 0, 1),    P(163, 2, 3),    P(163, 8, 9),    P(163, 11, 12),  // 70-74
    P(163, 14, 15),  P(163, 10, 10),  P(163, 13, 13),  P(163, 16, 16),  P(159, 0, 3),    // 75-79
    C(0x2648, 0, 0), P(52, 4, 4),     P(52, 6, 6),     P(52, 7, 7),     P(52, 8, 8),     // 80-84
    P(52, 15, 15),   P(52, 13, 13),   P(52, 14, 14),   P(52, 12, 12),   P(52, 20, 20),   // 85-89
    P(52, 24, 24),   P(52, 29, 29),   P(4, 16, 18),    P(42, 16, 18),                    // 90-93
};
// clang-format on

// Gate bits: {PLL register, bit}; register 0 is refused.
struct Gate {
  // Register 0 marks an id without a gate, which both accessors refuse. Ids 11 and 24 are such
  // holes, and they keep the later ids in place.
  uint8_t reg;
  uint8_t bit;
};

// These helpers name the register and take the bit. The order in the table is by gate id and not
// always by bit: ids 55 to 57 are bits 13, 11 and 12 of register 158, so sorting would change
// their meaning.
constexpr Gate G45(uint8_t b) { return {45, b}; }
constexpr Gate G91(uint8_t b) { return {91, b}; }
constexpr Gate G158(uint8_t b) { return {158, b}; }
constexpr Gate G77(uint8_t b) { return {77, b}; }

// clang-format off
constexpr Gate kGate[HFW_PLL_GATES] = {
    G45(2),  G45(3),  G45(4),  G45(5),  G45(6),  G45(8),  G45(9),  G45(10), G45(11), G45(12),   // 0-9
    G45(13), {0, 0},  G45(18), G45(19), G45(21), G45(22), G45(23), G45(24), G45(26), G45(27),   // 10-19
    G45(28), G45(29), G45(30), G45(31), {0, 0},                                                 // 20-24
    G91(3),  G91(4),  G91(5),  G91(6),  G91(8),  G91(11), G91(12), G91(13), G91(14), G91(16),   // 25-34
    G91(17), G91(20), G91(21), G91(22), G91(23), G91(24), G91(25), G91(26), G91(30), G91(31),   // 35-44
    G158(0), G158(1), G158(2), G158(3), G158(4), G158(6), G158(7), G158(8), G158(9), G158(10),  // 45-54
    G158(13), G158(11), G158(12), G158(14), G158(15), G158(16), G158(17), G158(18), G158(19),   // 55-63
    G158(20),                                                                                   // 64
    G77(0),  G77(1),  G77(2),  G77(3),  G77(4),  G77(5),  G77(6),  G77(7),  G77(8),  G77(9),    // 65-74
    G77(10), G77(11), G77(12), G77(13), G77(15),                                                // 75-79
    G77(17), G77(18), G77(19), G77(20), G77(21), G77(22),                                       // 80-85
    G77(25), G77(26), G77(27), G77(28), G77(29),                                                // 86-90
};
// clang-format on

// Loss-of-lock interrupt bits of PLLs 1-6 in register 184, and each PLL's
// band register (whose bits 0-4 control its lock detector).
struct LockIrq {
  // Status, test and enable are bit numbers in the interrupt register, while band is a register
  // index of its own.
  uint8_t status;
  uint8_t test;
  uint8_t enable;
  uint8_t band;
};
// Indexed by PLL id, with an empty row for id 0. The bits do not follow the PLL order: PLL 1 has
// status bit 2 and PLL 3 has bit 0. In each used row test is status + 8 and enable is status + 16.
constexpr LockIrq kLockIrq[7] = {
    {0, 0, 0, 0}, {2, 10, 18, 92}, {3, 11, 19, 93}, {0, 8, 16, 94}, {1, 9, 17, 95}, {5, 13, 21, 106}, {4, 12, 20, 154},
};
constexpr uint32_t kLockIrqReg = 184;
// Bits 0 to 5, one status bit for each of the six PLLs.
constexpr uint32_t kLockStatusBits = 0x3Fu;

// The range test must come first, because it guards the table access after it.
bool tap_has_field(uint32_t tap) { return tap < HFW_PLL_TAPS && g_PllTapTable[tap].reg != 0; }

}  // namespace

// A field of 0 is reported as divider 1, so a successful call never hands back 0. On an error the
// output is left as it was.
int HfwPll_getPostDivider(tag_HKD_DEVICE_INFO* dev, uint32_t tap, uint32_t* divider) {
  if (!dev || !divider) return HFW_PLL_NULL;
  if (!tap_has_field(tap)) return HFW_PLL_BAD_ARG;
  const HFW_PLL_TAP& t = g_PllTapTable[tap];
  uint32_t v = (fw_pll_reg_read(dev, t.reg) & hfw_field_mask(t.shift, t.width)) >> t.shift;
  *divider = v ? v : 1;
  return HFW_PLL_OK;
}

// A divider must be from 1 to the maximum of its tap. Without that check the field write would
// drop the high bits, and 33 in a five-bit field would silently become 1.
int HfwPll_setPostDivider(tag_HKD_DEVICE_INFO* dev, uint32_t tap, uint32_t divider) {
  if (!dev) return HFW_PLL_NULL;
  if (!tap_has_field(tap) || divider == 0 || divider > g_PllTapMaxDivider[tap]) return HFW_PLL_BAD_ARG;
  const HFW_PLL_TAP& t = g_PllTapTable[tap];
  fw_pll_reg_write_field(dev, t.reg, t.shift, t.width, divider);
  return HFW_PLL_OK;
}

// Returns the raw selector value; what it selects depends on the multiplexer.
int HfwPll_getClockMux(tag_HKD_DEVICE_INFO* dev, uint32_t id, uint32_t* value) {
  if (!dev || !value) return HFW_PLL_NULL;
  if (id >= HFW_PLL_MUXES) return HFW_PLL_BAD_ARG;
  const Mux& m = kMux[id];
  uint32_t reg = m.chip ? hfw_reg_read(dev, m.reg) : fw_pll_reg_read(dev, m.reg);
  *value = (reg & hfw_field_mask(m.shift, m.width)) >> m.shift;
  return HFW_PLL_OK;
}

// Some ids share bits, so setting one changes what another reads back. Ids 27 and 29 are both bit
// 0 of register 78, and id 46 covers the bits of ids 34 and 36. In a PLL register a value wider
// than the field loses its high bits.
int HfwPll_setClockMux(tag_HKD_DEVICE_INFO* dev, uint32_t id, uint32_t value) {
  if (!dev) return HFW_PLL_NULL;
  if (id >= HFW_PLL_MUXES) return HFW_PLL_BAD_ARG;
  const Mux& m = kMux[id];
  if (m.chip) hfw_reg_write_field(dev, m.reg, m.shift, m.width, value);
  else fw_pll_reg_write_field(dev, m.reg, m.shift, m.width, value);
  return HFW_PLL_OK;
}

int HfwPll_getClockGate(tag_HKD_DEVICE_INFO* dev, uint32_t id, uint32_t* value) {
  if (!dev || !value) return HFW_PLL_NULL;
  if (id >= HFW_PLL_GATES || kGate[id].reg == 0) return HFW_PLL_BAD_ARG;
  *value = (fw_pll_reg_read(dev, kGate[id].reg) >> kGate[id].bit) & 1u;
  return HFW_PLL_OK;
}

// Just bit 0 of the value counts, so 2 writes 0. The bit is written as given, with no inversion.
int HfwPll_setClockGate(tag_HKD_DEVICE_INFO* dev, uint32_t id, uint32_t value) {
  if (!dev) return HFW_PLL_NULL;
  if (id >= HFW_PLL_GATES || kGate[id].reg == 0) return HFW_PLL_BAD_ARG;
  fw_pll_reg_write_field(dev, kGate[id].reg, kGate[id].bit, 1, value & 1u);
  return HFW_PLL_OK;
}

// The interrupt register's status bits are cleared by writing 1, so every
// write-back leaves the other PLLs' status bits at 0: acknowledging one PLL
// must not acknowledge a loss of lock of another that nobody has seen yet.
namespace {

// Common start of the interrupt calls. The register is read before the PLL id is checked, so the
// read takes place even when the answer is a mismatch. Ids outside 1 to 6 have no row in the bit
// table, and callers must return before using one.
int lock_irq_read(tag_HKD_DEVICE_INFO* dev, uint32_t pll, uint32_t* reg) {
  if (!dev) return HFW_PLL_NULL;
  *reg = fw_pll_reg_read(dev, kLockIrqReg);
  return (pll < 1 || pll > 6) ? HFW_PLL_MISMATCH : HFW_PLL_OK;
}

}  // namespace

int HfwPLL_UnlockedInterrupt_GetEnable(tag_HKD_DEVICE_INFO* dev, uint32_t pll, uint32_t* enable) {
  uint32_t reg;
  if (!enable) return HFW_PLL_NULL;
  int r = lock_irq_read(dev, pll, &reg);
  if (r != HFW_PLL_OK) return r;
  *enable = (reg >> kLockIrq[pll].enable) & 1u;
  return HFW_PLL_OK;
}

// Makes no write, so a pending loss stays pending until it is acknowledged.
int HfwPLL_UnlockedInterrupt_GetStatus(tag_HKD_DEVICE_INFO* dev, uint32_t pll, uint32_t* status) {
  uint32_t reg;
  if (!status) return HFW_PLL_NULL;
  int r = lock_irq_read(dev, pll, &reg);
  if (r != HFW_PLL_OK) return r;
  *status = (reg >> kLockIrq[pll].status) & 1u;
  return HFW_PLL_OK;
}

int HfwPLL_UnlockedInterrupt_Ack(tag_HKD_DEVICE_INFO* dev, uint32_t pll) {
  uint32_t reg;
  int r = lock_irq_read(dev, pll, &reg);
  if (r != HFW_PLL_OK) return r;
  // With PLLs 1 and 3 pending and PLL 1 enabled the register reads 0x00040005. Acknowledging PLL 1
  // writes 0x00040004: bit 2 is cleared by its 1, and the 0 in bit 0 leaves PLL 3 pending. Writing
  // the value back as read would clear both.
  fw_pll_reg_write(dev, kLockIrqReg, (reg & ~kLockStatusBits) | (1u << kLockIrq[pll].status));
  return HFW_PLL_OK;
}

int HfwPLL_UnlockedInterrupt_Test(tag_HKD_DEVICE_INFO* dev, uint32_t pll) {
  uint32_t reg;
  int r = lock_irq_read(dev, pll, &reg);
  if (r != HFW_PLL_OK) return r;
  // Sets the test bit of this PLL, for example bit 13 for PLL 5, with all status bits at 0 so that
  // nothing pending is acknowledged. The test bit is not taken back here.
  fw_pll_reg_write(dev, kLockIrqReg, (reg & ~kLockStatusBits) | (1u << kLockIrq[pll].test));
  return HFW_PLL_OK;
}

// Sets up the lock detector before touching the interrupt enable. The detector field becomes 0x7
// when enabling and 0x5 when disabling.
int HfwPLL_UnlockedInterrupt_SetEnable(tag_HKD_DEVICE_INFO* dev, uint32_t pll, uint32_t enable) {
  uint32_t reg;
  int r = lock_irq_read(dev, pll, &reg);
  if (r != HFW_PLL_OK) return r;
  uint32_t en = enable & 1u;
  // Lock detector: bits 0-4 = 1, enable, 1, 0, 0.
  fw_pll_reg_write_field(dev, kLockIrq[pll].band, 0, 5, 0x5u | (en << 1));
  // Read again after the detector write, so that the value written back is current and not the one
  // from the start of the call. The status bits are masked out, and a loss already recorded
  // survives.
  reg = fw_pll_reg_read(dev, kLockIrqReg) & ~kLockStatusBits;
  uint32_t bit = 1u << kLockIrq[pll].enable;
  fw_pll_reg_write(dev, kLockIrqReg, en ? (reg | bit) : (reg & ~bit));
  return HFW_PLL_OK;
}
