// The board's platform controls.
#include "tvapp/BCM/display/bcm_platform.h"

#include <atomic>

#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace {

// The pin registers of the factory output line and of the LVDS switch of
// the 120 Hz LG panels: pin function, direction and level.
constexpr uint32_t kPinFunctionReg = 0x9F4;
constexpr uint32_t kPinDirectionReg = 0x9F8;
constexpr uint32_t kPinLevelReg = 0xA00;
constexpr uint32_t kFactoryLineBit = 1u << 7;
constexpr uint32_t kLgLvdsBit = 1u << 15;
constexpr uint32_t kLvdsPowerBit = 1u << 28;

// Holds the last level asked for through the property, apart from the pin itself: a direct
// bcm_factory_SetOutputLine call moves the pin and leaves this flag as it was.
std::atomic<uint32_t> g_output_flag{0};

uint32_t rd(uint32_t reg) { return VyrCore_ReadReg32(0, reg); }
void wr(uint32_t reg, uint32_t value) { VyrCore_WriteReg32(0, reg, value); }
// Reads the register afresh and writes the whole word back, so the other pins and fields that
// share it keep their bits.
void set_bits(uint32_t reg, uint32_t bits, bool on) { wr(reg, on ? rd(reg) | bits : rd(reg) & ~bits); }

bool lg_high_rate(uint32_t type) { return type == 8 || type == 9; }

}  // namespace

int bcm_factory_SetOutputProperty(uint32_t on) {
  // The two calls have opposite senses: on = 1 becomes low = 0, which drives the pin high.
  bcm_factory_SetOutputLine(on ? 0 : 1);
  g_output_flag = on ? 1 : 0;
  return 0;
}

void bcm_factory_SetOutputLine(uint32_t low) {
  const uint32_t function = rd(kPinFunctionReg);
  const uint32_t direction = rd(kPinDirectionReg);
  const uint32_t level = rd(kPinLevelReg);
  wr(kPinFunctionReg, function | kFactoryLineBit);
  wr(kPinDirectionReg, direction | kFactoryLineBit);
  // Written last, once the pin is already a driven output; the other 31 level bits go back as
  // read.
  wr(kPinLevelReg, low ? level & ~kFactoryLineBit : level | kFactoryLineBit);
}

uint32_t bcm_factory_GetOutputLine() { return rd(kPinLevelReg) & kFactoryLineBit; }

uint32_t bcm_factory_GetOutputFlag() { return g_output_flag; }

void bcm_enable_lvdspower(uint32_t on) {
  bcm_dbg_Print(BCM_DBG_ALWAYS, "bcm_enable_lvdspower: %s", on ? "ON" : "OFF");
  if (lg_high_rate(bcm_panel_GetType())) {
    // Panel types 8 and 9 have a second switch on pin 15, set up as an output before its level.
    // The common power bit below follows for every type.
    set_bits(kPinFunctionReg, kLgLvdsBit, true);
    set_bits(kPinDirectionReg, kLgLvdsBit, true);
    set_bits(kPinLevelReg, kLgLvdsBit, on != 0);
  }
  set_bits(kLvdsPowerReg, kLvdsPowerBit, on != 0);
}

uint32_t bcm_backlight_SetPwm(uint32_t level) {
  const uint32_t type = bcm_panel_GetType();
  wr(kPwmPeriodReg, lg_high_rate(type) ? 4025 : 120);
  const uint32_t percent = bcm_panel_GetResolutionIndex() == 1 ? 100 - level : level;
  // Scales percent to a byte, rounding down: level 50 gives 127 and 100 gives 255. With resolution
  // index 1, level 30 becomes 70 first and gives 178.
  uint32_t duty = (percent * 255 / 100) & 0xFF;
  // The cap bites from 83 percent up: 82 gives 209, 83 would give 211.
  if (type == 8 && duty > 210) duty = 210;
  const uint32_t old = rd(kPwmControlReg);
  wr(kPwmControlReg, (old & ~0xFFu) | duty);
  return old;
}

void bcm_panel_GetPowerDelays(uint32_t panel_type, PanelPowerDelays* delays) {
  if (!delays) return;
  // Types outside 5 to 15 take the last row. Type 11 differs from type 10 just in the
  // backlight-off delay, 180 against 150.
  if (panel_type >= 5 && panel_type <= 9) {
    *delays = {100, 300, 300, 10, 500};
  } else if (panel_type == 10 || (panel_type >= 12 && panel_type <= 14)) {
    *delays = {30, 600, 150, 20, 500};
  } else if (panel_type == 11) {
    *delays = {30, 600, 180, 20, 500};
  } else if (panel_type == 15) {
    *delays = {20, 400, 20, 10, 500};
  } else {
    *delays = {10, 500, 100, 10, 500};
  }
}

int bcm_panel_ClearIdentityWord(uint32_t* word) {
  if (word) *word = 0;
  return 0;
}
