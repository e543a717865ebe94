// The HDMI receiver firmware's instance, register access and waits,
// initialisation, the control codes with the port and power procedures,
// the soft resets, pixel replication and the TMDS equaliser with its lock
// timer and error window.
#include "hwaccess/hfw/hdmi/hfw_hdmi.h"

#include <cstring>

// Keeps one record per receiver slot and drives the HDMI receiver from it, though only slot 0 gets
// past the checks to the hardware. HfwHDMI_Init must run first: it zeroes the record and programs
// the core, and the equaliser table is loaded after that. HfwHDMI_Control changes mute, power and
// port bits together with the state in the record. The equaliser writes a table entry for the
// selected port, and its two countdowns, the lock timer and the error window, are fed elapsed
// milliseconds and either step to the next entry or accept the current one. Waits poll a chip
// counter and block the caller.
HFW_HDMI_INSTANCE g_HFW_HDMI_INSTANCE[2];

namespace {

using Dev = tag_HKD_DEVICE_INFO;

// No range check here: callers test instance against 1 before they take the reference.
HFW_HDMI_INSTANCE& slot(uint32_t instance) { return g_HFW_HDMI_INSTANCE[instance]; }

constexpr uint8_t kAllPortsDown = 0xC4;  // SYS_PWR_DWN3 bits 7, 6 and 2
constexpr uint8_t kPortPowerBit[HFW_HDMI_PORTS] = {0x40, 0x80, 0x04};
constexpr uint32_t kPortEqRegister[HFW_HDMI_PORTS] = {TMDS_PORT0_EQ, TMDS_PORT1_EQ, TMDS_PORT2_EQ};
// The same 255 also serves as "no index" in HfwHDMI_SetEqMode and as "use the selected port" in
// fwHDMI_SetEqualizer.
constexpr uint32_t kNoPort = 255;

// A waited counter read takes far longer than a tick: a counter that gives
// the same reading this many times in a row stands still (a stopped
// clock), and the wait ends instead of holding its caller for ever.
constexpr uint32_t kStandingReads = 1024;

// The port selected in HDMI_PORT_SEL bits 4 to 6, or 255.
uint32_t selected_port(Dev* dev) {
  const uint8_t sel = hfw_hdmi_rd(dev, HDMI_PORT_SEL);
  // The lowest set bit wins, so a reading of 0x30 answers port 0.
  if (sel & 0x10) return 0;
  if (sel & 0x20) return 1;
  if (sel & 0x40) return 2;
  return kNoPort;
}

// The TMDS restart after a new equaliser setting.
void tmds_restart(Dev* dev) {
  // Blocks the caller for at least 5010 ticks in all, about 186 microseconds at 27 MHz.
  hfw_hdmi_wr(dev, TMDS_MANU_CTL, 0x0F);
  HFW_HDMI_WAIT(dev, 10);
  hfw_hdmi_wr(dev, TMDS_MANU_CTL, 9);
  HFW_HDMI_WAIT(dev, 5000);
  hfw_hdmi_wr(dev, TMDS_MANU_CTL, 0);
}

void restart_lock_timer(Dev* dev) {
  // The stop comes first because fwHDMI_StartEqLockTimer leaves a running timer as it is; without
  // it the old remainder would go on counting.
  fwHDMI_StopEqLockTimer(dev, 0);
  fwHDMI_StartEqLockTimer(dev, 0);
}

void notify_eq(Dev* dev, HFW_HDMI_INSTANCE& inst, uint32_t reason) {
  // The fill sets a status of its own from the receiver state, so the reason has to be stored
  // after it.
  fwHDMI_GetEqInfo(dev, inst.instance, &inst.eqInfo);
  inst.eqInfo.status = reason;
  hfw_hdmi_notify(dev, &inst, HFW_HDMI_NOTIFY_EQ, &inst.eqInfo);
}

// Programs the receiver core of instance 0.
void program_receiver(Dev* dev) {
  // The block is held in reset for 10000 ticks, about 370 microseconds, before any of its
  // registers is written.
  hfw_reg_set_bits(dev, HFW_HDMI_RESET_REG, HFW_HDMI_RESET_BIT, true);
  HFW_HDMI_WAIT(dev, 10000);
  hfw_reg_set_bits(dev, HFW_HDMI_RESET_REG, HFW_HDMI_RESET_BIT, false);

  hfw_hdmi_wr(dev, PKG_DECO_CTL, 0);
  hfw_hdmi_wr(dev, PKG_DECO_CTL, 0);
  hfw_hdmi_wr(dev, CHIP_CTL, 0xE5);
  hfw_hdmi_wr(dev, INTR_CTL, 0);
  hfw_hdmi_set(dev, TMDS_CLK_TEST, 0x40);

  // Codes 4, 7 and 2 pulse bits 0x04, 0x01 and 0x02 of SW_RST. These calls and the control codes
  // below pass hfw_hdmi_check, so they work only because HfwHDMI_Init has already marked the
  // record initialised.
  HfwHDMI_DebugRst(dev, 0, 4);
  HfwHDMI_DebugRst(dev, 0, 7);
  HfwHDMI_DebugRst(dev, 0, 2);

  static constexpr struct {
    uint32_t reg;
    uint8_t value;
  } kSettings[] = {
      {AUTO_AUD_AND_VID_CTL, 0}, {ACR_CTL1, 0x42}, {ACR_CTL3, 7},     {TMDS_PORT0_EQ, 0x2D}, {TMDS_PORT1_EQ, 0x2D},
      {TMDS_PORT2_EQ, 0x2D},     {TMDS_EQ2, 0x4B}, {TMDS_EQ_VCOM, 0}, {ACR_PLL_DBG2, 0x94},  {TMDS_PLL_CTL_1, 0xE0},
      {TIMI_LOOP_CONF_2, 0x4A},
  };
  for (const auto& s : kSettings) hfw_hdmi_wr(dev, s.reg, s.value);
  // The no-signal set matches the state HfwHDMI_Init has just stored, HFW_HDMI_STATE_NO_CLOCK.
  hfw_hdmi_write_masks(dev, HFW_HDMI_NO_SIGNAL_MASKS);
  for (uint32_t i = 0; i < 7; ++i) hfw_hdmi_wr(dev, INTR_STAT1 + i, 0xFF);
  static constexpr struct {
    uint32_t reg;
    uint8_t value;
  } kOutputs[] = {
      {AUTO_VID_OUTP_FORM_CTL, 0}, {HDMI_MUTE_CTL, 3},    {AUD_OUT_I2S_CTL2, 0},
      {AUD_EXP_ENAB0, 0xC7},       {AUD_EXP_ENAB1, 0x17}, {AUD_EXP_ENAB2, 0},
      {AUD_OUT_CTL1, 0x1C},        {AUD_OUT_I2S_CTL1, 0}, {SW_AUTO_RST, 0},
      {DEEP_COLO_CTL, 0},
  };
  for (const auto& s : kOutputs) hfw_hdmi_wr(dev, s.reg, s.value);

  // Going through the control codes keeps the record's flags and modes in step with the registers.
  // The automatic port code selects port 0; the table was just zeroed, so fwHDMI_SetEqualizer
  // turns the request down and the 0x2D port settings above stay in force.
  HfwHDMI_Control(dev, 0, HFW_HDMI_COMMAND_VIDEO_STOP);
  HfwHDMI_Control(dev, 0, HFW_HDMI_COMMAND_AUDIO_STOP);
  HfwHDMI_Control(dev, 0, HFW_HDMI_COMMAND_POWER_AUTO);
  HfwHDMI_Control(dev, 0, HFW_HDMI_COMMAND_SEL_PORT_AUTO);

  HFW_HDMI_INSTANCE& inst = slot(0);
  fwHDMI_GetDeviceInfo(dev, 0, &inst.device);
  // The client's callback runs here, before HfwHDMI_Init has returned to it.
  hfw_hdmi_notify(dev, &inst, HFW_HDMI_NOTIFY_DEVICE_INFO, &inst.device);
}

// The checks of the equaliser's helpers: null, range, initialised; instance
// 1 answers 1 there.
int check_eq(Dev* dev, uint32_t instance) {
  if (!dev) return HFW_HDMI_NULL_POINTER;
  if (instance > 1) return HFW_HDMI_BAD_INSTANCE;
  // Unlike hfw_hdmi_check, which answers 7 for an initialised slot 1, both cases give 1 here.
  if (!slot(instance).initialised || instance == 1) return HFW_HDMI_NOT_INITIALISED;
  return HFW_HDMI_OK;
}

}  // namespace

// ---- Register access, waits, checks --------------------------------------------------------------

uint8_t hfw_hdmi_rd(tag_HKD_DEVICE_INFO* dev, uint32_t index) {
  return lld_rd8(dev->regbase, HFW_HDMI_REG_BASE + index);
}

void hfw_hdmi_wr(tag_HKD_DEVICE_INFO* dev, uint32_t index, uint8_t value) {
  lld_wr8(dev->regbase, HFW_HDMI_REG_BASE + index, value);
}

void hfw_hdmi_set(tag_HKD_DEVICE_INFO* dev, uint32_t index, uint8_t bits) {
  hfw_hdmi_wr(dev, index, static_cast<uint8_t>(hfw_hdmi_rd(dev, index) | bits));
}

void hfw_hdmi_clear(tag_HKD_DEVICE_INFO* dev, uint32_t index, uint8_t bits) {
  hfw_hdmi_wr(dev, index, static_cast<uint8_t>(hfw_hdmi_rd(dev, index) & ~bits));
}

void HFW_HDMI_WAIT(tag_HKD_DEVICE_INFO* dev, uint32_t ticks) {
  // The counter runs downwards, so complementing both readings turns the difference into ticks
  // passed: start 100 and now 90 give 10. The arithmetic is modulo 2^32.
  const uint32_t start = hfw_reg_read(dev, HFW_HDMI_TICK_COUNTER);
  uint32_t last = start;
  uint32_t standing = 0;
  for (;;) {
    const uint32_t now = hfw_reg_read(dev, HFW_HDMI_TICK_COUNTER);
    uint32_t elapsed = ~now - ~start;
    // A reading above the start means the counter went through 0. The difference is then at least
    // 1, so taking one off cannot underflow; it can only lengthen the wait by a tick.
    if (~now < ~start) elapsed -= 1;  // wrapped through 0
    if (elapsed >= ticks) return;
    // Any change in the reading resets the count, so only an unbroken run of 1024 equal readings
    // ends the wait early. The caller is not told which way the wait ended.
    if (now != last) {
      last = now;
      standing = 0;
    } else if (++standing >= kStandingReads) {
      return;
    }
  }
}

int hfw_hdmi_check(tag_HKD_DEVICE_INFO* dev, uint32_t instance) {
  if (!dev) return HFW_HDMI_NULL_POINTER;
  if (instance > 1) return HFW_HDMI_BAD_INSTANCE;
  // Initialised is tested before the slot number, so slot 1 answers 1 until HfwHDMI_Init has been
  // called for it and 7 from then on.
  if (!slot(instance).initialised) return HFW_HDMI_NOT_INITIALISED;
  if (instance == 1) return HFW_HDMI_NOT_SERVED;
  return HFW_HDMI_OK;
}

void hfw_hdmi_notify(tag_HKD_DEVICE_INFO* dev, HFW_HDMI_INSTANCE* inst, uint32_t code, void* data) {
  if (inst->notify) inst->notify(dev, 0, code, data, inst->userData);
}

void hfw_hdmi_copy(tag_HKD_DEVICE_INFO* dev, uint32_t index, uint8_t* out, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) out[i] = hfw_hdmi_rd(dev, index + i);
}

void hfw_hdmi_write_masks(tag_HKD_DEVICE_INFO* dev, const uint8_t (&masks)[7]) {
  // Works because INTR_MASK1 to INTR_MASK7 have consecutive indexes, 0x41 to 0x47.
  for (uint32_t i = 0; i < 7; ++i) hfw_hdmi_wr(dev, INTR_MASK1 + i, masks[i]);
}

void hfw_hdmi_enable_port(tag_HKD_DEVICE_INFO* dev, uint32_t port) {
  // Sets the port's bit in both nibbles: 0x11, 0x22 or 0x44 for ports 0 to 2. selected_port reads
  // back the upper one. The whole register is written, so the previous selection goes. The port
  // must be below 3, as it also indexes kPortPowerBit.
  hfw_hdmi_wr(dev, HDMI_PORT_SEL, static_cast<uint8_t>(0x11u << port));
  hfw_hdmi_clear(dev, SYS_PWR_DWN3, kPortPowerBit[port]);
}

// ---- Initialisation and control -------------------------------------------------------------------

int HfwHDMI_Init(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_NOTIFY_FN notify, uint32_t userData) {
  if (!dev || !notify) return HFW_HDMI_NULL_POINTER;
  if (instance > 1) return HFW_HDMI_BAD_INSTANCE;
  HFW_HDMI_INSTANCE& inst = slot(instance);
  // Clears everything, including a loaded equaliser table, so a repeated initialisation needs
  // HfwHDMI_SetEqValues and HfwHDMI_SetEqMode again.
  std::memset(&inst, 0, sizeof inst);
  inst.initialised = 1;
  inst.instance = instance;
  inst.userData = userData;
  inst.notify = notify;
  // Must be set before program_receiver: its HFW_HDMI_COMMAND_POWER_AUTO clears the power-down
  // bits only in this state.
  inst.state = HFW_HDMI_STATE_NO_CLOCK;
  // Slot 1 keeps its filled record but no register is touched for it.
  if (instance == 1) return HFW_HDMI_NOT_SERVED;
  program_receiver(dev);
  return HFW_HDMI_OK;
}

void hfw_hdmi_eq_step(tag_HKD_DEVICE_INFO* dev, uint32_t instance) {
  // Only a port in automatic mode moves to its next entry; for another port this compares and, if
  // needed, rewrites the current one.
  fwHDMI_SetEqualizer(dev, instance, 1, kNoPort);
  fwHDMI_StopEqLockTimer(dev, instance);
  fwHDMI_StartEqLockTimer(dev, instance);
}

void hfw_hdmi_select_port(tag_HKD_DEVICE_INFO* dev, uint32_t port) {
  // All three ports go down first, since hfw_hdmi_enable_port powers up only the new one and would
  // leave the old one running.
  hfw_hdmi_set(dev, SYS_PWR_DWN3, kAllPortsDown);
  // The port is passed by number because HDMI_PORT_SEL still names the previous one until the last
  // step. Its equaliser values are thus in place before the port gets power.
  fwHDMI_SetEqualizer(dev, 0, 0, port);
  restart_lock_timer(dev);
  hfw_hdmi_enable_port(dev, port);
}

int HfwHDMI_Control(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t code) {
  if (int r = hfw_hdmi_check(dev, instance)) return r;
  HFW_HDMI_INSTANCE& inst = slot(instance);
  switch (code) {
    case HFW_HDMI_COMMAND_VIDEO_START:
      inst.videoEnabled = 1;
      // A running receiver falls back to the settle state so that the state machine passes through
      // the video steps again; in earlier states the flag alone is enough.
      if (inst.state == HFW_HDMI_STATE_RUNNING) inst.state = HFW_HDMI_STATE_VIDEO_SETTLE;
      break;
    case HFW_HDMI_COMMAND_VIDEO_STOP:
      hfw_hdmi_set(dev, HDMI_MUTE_CTL, 0x01);
      inst.videoEnabled = 0;
      break;
    case HFW_HDMI_COMMAND_AUDIO_START:
      inst.audioEnabled = 1;
      // Only states past the audio settle step go back to it. In HFW_HDMI_STATE_VIDEO_SETTLE or
      // below, the flag is recorded and the state is left alone.
      if (inst.state == HFW_HDMI_STATE_AUDIO_UNMUTE || inst.state == HFW_HDMI_STATE_RUNNING) {
        inst.state = HFW_HDMI_STATE_AUDIO_SETTLE;
      }
      break;
    case HFW_HDMI_COMMAND_AUDIO_STOP:
      hfw_hdmi_set(dev, HDMI_MUTE_CTL, 0x02);
      inst.audioEnabled = 0;
      break;
    case HFW_HDMI_COMMAND_POWER_AUTO:
      // In any later state the receiver already has a clock, so its power-down bits are left
      // untouched. Force off puts the state back to HFW_HDMI_STATE_NO_CLOCK, which is why this
      // code can power the receiver up again afterwards.
      if (inst.state == HFW_HDMI_STATE_NO_CLOCK) {
        hfw_hdmi_clear(dev, SYS_PWR_DWN3, 0x01);
        hfw_hdmi_wr(dev, SYS_PWR_DWN1, 0);
      }
      hfw_hdmi_wr(dev, CHIP_CTL, 0xE5);
      inst.powerMode = 0;
      break;
    case HFW_HDMI_COMMAND_POWER_FORCE_ON:
      hfw_hdmi_clear(dev, SYS_PWR_DWN3, 0x01);
      hfw_hdmi_wr(dev, SYS_PWR_DWN1, 0);
      hfw_hdmi_wr(dev, CHIP_CTL, 0xE5);
      inst.powerMode = 1;
      break;
    case HFW_HDMI_COMMAND_POWER_FORCE_OFF:
      // Bit 0 is separate from the port bits in kAllPortsDown, so the port selection and port
      // power survive a forced power-off.
      hfw_hdmi_set(dev, SYS_PWR_DWN3, 0x01);
      hfw_hdmi_wr(dev, SYS_PWR_DWN1, 1);
      hfw_hdmi_wr(dev, CHIP_CTL, 0);
      inst.state = HFW_HDMI_STATE_NO_CLOCK;
      inst.powerMode = 2;
      break;
    case HFW_HDMI_COMMAND_SEL_PORT_AUTO:
      hfw_hdmi_select_port(dev, 0);
      inst.portMode = 0;
      break;
    case HFW_HDMI_COMMAND_SEL_PORT_0:
    case HFW_HDMI_COMMAND_SEL_PORT_1:
    case HFW_HDMI_COMMAND_SEL_PORT_2:
      // The three codes are consecutive: code 11 gives port 1 and port mode 2, as mode 0 is kept
      // for the automatic search.
      hfw_hdmi_select_port(dev, code - HFW_HDMI_COMMAND_SEL_PORT_0);
      inst.portMode = code - HFW_HDMI_COMMAND_SEL_PORT_0 + 1;
      break;
    case HFW_HDMI_COMMAND_NO_PORT:
      hfw_hdmi_set(dev, SYS_PWR_DWN3, kAllPortsDown);
      // With no select bit set, selected_port answers 255 and equaliser requests for the selected
      // port end with HFW_HDMI_NO_ACTIVE_PORT.
      hfw_hdmi_wr(dev, HDMI_PORT_SEL, 0);
      inst.portMode = 4;
      break;
    // Codes 4 and 5 lie in a gap of the numbering and end here too.
    default: return HFW_HDMI_UNKNOWN_CODE;
  }
  return HFW_HDMI_OK;
}

const char* getHfwCtrlString(uint32_t code) {
  switch (code) {
    case HFW_HDMI_COMMAND_VIDEO_START: return "HFW_HDMI_COMMAND_VIDEO_START    ";
    case HFW_HDMI_COMMAND_VIDEO_STOP: return "HFW_HDMI_COMMAND_VIDEO_STOP     ";
    case HFW_HDMI_COMMAND_AUDIO_START: return "HFW_HDMI_COMMAND_AUDIO_START    ";
    case HFW_HDMI_COMMAND_AUDIO_STOP: return "HFW_HDMI_COMMAND_AUDIO_STOP     ";
    case HFW_HDMI_COMMAND_POWER_AUTO: return "HFW_HDMI_COMMAND_POWER_AUTO     ";
    case HFW_HDMI_COMMAND_POWER_FORCE_ON: return "HFW_HDMI_COMMAND_POWER_FORCE_ON ";
    case HFW_HDMI_COMMAND_POWER_FORCE_OFF: return "HFW_HDMI_COMMAND_POWER_FORCE_OFF";
    case HFW_HDMI_COMMAND_SEL_PORT_AUTO: return "HFW_HDMI_COMMAND_SEL_PORT_AUTO  ";
    case HFW_HDMI_COMMAND_SEL_PORT_0: return "HFW_HDMI_COMMAND_SEL_PORT_0     ";
    case HFW_HDMI_COMMAND_SEL_PORT_1: return "HFW_HDMI_COMMAND_SEL_PORT_1     ";
    default: return "UNKNOWN";
  }
}

int HfwHDMI_DebugRst(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t code) {
  // The position in this table is the reset code, so the order of the rows is part of the
  // interface; program_receiver relies on it as well.
  static constexpr struct {
    uint32_t reg;
    uint8_t bit;
  } kResets[] = {
      {SW_RST2, 0x02}, {SW_RST2, 0x04}, {SW_RST, 0x02}, {SW_RST2, 0x01}, {SW_RST, 0x04},
      {SW_RST, 0x08},  {SW_RST2, 0x10}, {SW_RST, 0x01}, {SW_RST, 0x10},  {SW_RST2, 0x08},
  };
  if (!dev) return HFW_HDMI_NULL_POINTER;
  // The code is tested before the initialised flag, so a code above 9 answers 6 even on a slot
  // that was never initialised.
  if (instance > 1 || code >= sizeof kResets / sizeof kResets[0]) return HFW_HDMI_BAD_INSTANCE;
  if (int r = hfw_hdmi_check(dev, instance)) return r;
  hfw_hdmi_set(dev, kResets[code].reg, kResets[code].bit);
  // The bit stays set for 1000 ticks, about 37 microseconds.
  HFW_HDMI_WAIT(dev, 1000);
  hfw_hdmi_clear(dev, kResets[code].reg, kResets[code].bit);
  return HFW_HDMI_OK;
}

int HfwHDMI_SetPixelReplication(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t first, uint32_t second) {
  if (!dev) return HFW_HDMI_NULL_POINTER;
  // Only the range is tested: the call reaches the hardware for slot 1 and before initialisation
  // too.
  if (instance > 1) return HFW_HDMI_BAD_INSTANCE;
  const uint8_t v = hfw_hdmi_rd(dev, SYS_CTL1);
  // The low nibble is kept; first goes to bits 4 and 5, second to bits 6 and 7. For example first
  // 1 and second 2 give 0x90 over it. Larger values are cut to two bits, so 5 is stored as 1.
  hfw_hdmi_wr(dev, SYS_CTL1, static_cast<uint8_t>((v & 0x0F) | ((first << 4) & 0x30) | ((second << 6) & 0xC0)));
  return HFW_HDMI_OK;
}

int HfwHDMI_GetPixelReplication(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t* first, uint32_t* second) {
  if (!dev || !first || !second) return HFW_HDMI_NULL_POINTER;
  if (instance > 1) return HFW_HDMI_BAD_INSTANCE;
  const uint8_t v = hfw_hdmi_rd(dev, SYS_CTL1);
  *first = (v >> 4) & 3u;
  *second = (v >> 6) & 3u;
  return HFW_HDMI_OK;
}

// ---- Equaliser ---------------------------------------------------------------------------------------

int HfwHDMI_SetEqValues(tag_HKD_DEVICE_INFO* dev, uint32_t instance, const HFW_HDMI_EQ_TABLE* table) {
  if (!dev || !table) return HFW_HDMI_NULL_POINTER;
  if (int r = hfw_hdmi_check(dev, instance)) return r;
  // The table holds four entries a port: a larger count would make the
  // stepping read past the port's entries.
  for (uint32_t p = 0; p < HFW_HDMI_PORTS; ++p) {
    // All counts are tested before anything is copied, so a refused table leaves the old one
    // whole. A count of 0 passes; for port 0 it makes fwHDMI_SetEqualizer treat the table as not
    // loaded.
    if (table->eqCount[p] > HFW_HDMI_EQ_ENTRIES) return HFW_HDMI_BAD_INSTANCE;
  }
  HFW_HDMI_INSTANCE& inst = slot(instance);
  // Only the record changes. The registers follow at the next fwHDMI_SetEqualizer, and the current
  // indexes are kept even when the new counts are smaller.
  std::memcpy(inst.eqCount, table->eqCount, sizeof inst.eqCount);
  std::memcpy(inst.eqTable, table->eqTable, sizeof inst.eqTable);
  return HFW_HDMI_OK;
}

int HfwHDMI_SetEqMode(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t portMask, uint32_t automatic,
                      uint32_t index) {
  if (!dev) return HFW_HDMI_NULL_POINTER;
  if (instance > 1) return HFW_HDMI_BAD_INSTANCE;
  if (!slot(instance).initialised) return HFW_HDMI_NOT_INITIALISED;
  // Slot 1 answers 6 here, where hfw_hdmi_check would give 7, hence the checks written out.
  if (instance == 1) return HFW_HDMI_BAD_INSTANCE;
  HFW_HDMI_INSTANCE& inst = slot(instance);
  // An index names an entry of every masked port's table.
  if (index != kNoPort) {
    for (uint32_t p = 0; p < HFW_HDMI_PORTS; ++p) {
      // Every masked port is tested before the first is changed. A port whose count is 0 refuses
      // any index, and mask bits above 2 are ignored.
      if ((portMask & (1u << p)) && index >= inst.eqCount[p]) return HFW_HDMI_BAD_INSTANCE;
    }
  }
  for (uint32_t p = 0; p < HFW_HDMI_PORTS; ++p) {
    if (!(portMask & (1u << p))) continue;
    // Has to be stored before the lock timer is started below, because fwHDMI_StartEqLockTimer
    // refuses a port that is not automatic.
    inst.eqAuto[p] = automatic;
    if (index != kNoPort && index != inst.eqIndex[p]) {
      inst.eqSaved[p] = static_cast<uint8_t>(index);
      inst.eqIndex[p] = static_cast<uint8_t>(index);
    }
  }
  const uint32_t active = selected_port(dev);
  // Step 0 applies the entry without advancing. Its result only decides about the timer; the
  // caller gets 0 even when no table is loaded or no port is selected.
  const int result = fwHDMI_SetEqualizer(dev, instance, 0, active);
  if (active != kNoPort && (portMask & (1u << active))) {
    // New values get a full trial period. If the registers already held the entry, a running timer
    // keeps its remaining time.
    if (automatic == 1 && result == HFW_HDMI_EQ_WRITTEN) {
      fwHDMI_StopEqLockTimer(dev, instance);
      fwHDMI_StartEqLockTimer(dev, instance);
    } else if (automatic == 0) {
      fwHDMI_StopEqLockTimer(dev, instance);
    }
  }
  return HFW_HDMI_OK;
}

int HfwHDMI_GetEqInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_EQ_INFO* info) {
  if (!dev || !info) return HFW_HDMI_NULL_POINTER;
  if (int r = hfw_hdmi_check(dev, instance)) return r;
  // Any failure of the inner call is folded into 9.
  return fwHDMI_GetEqInfo(dev, instance, info) ? HFW_HDMI_EQ_INFO_FAILED : HFW_HDMI_OK;
}

int fwHDMI_GetEqInfo(tag_HKD_DEVICE_INFO* dev, uint32_t instance, HFW_HDMI_EQ_INFO* info) {
  if (!info) return HFW_HDMI_NULL_POINTER;
  if (int r = check_eq(dev, instance)) return r;
  const HFW_HDMI_INSTANCE& inst = slot(instance);
  const uint32_t word = inst.status.status;
  // The port comes from the last system-status word in the record, not from HDMI_PORT_SEL, so it
  // is only as recent as that word. Bit 3 stands for port 0, bit 4 for port 1 and bit 8 for port
  // 2, the lowest winning.
  const uint32_t port = (word & 0x008) ? 0 : (word & 0x010) ? 1 : (word & 0x100) ? 2 : kNoPort;
  if (port == kNoPort) {
    info->port = 0xFF;
    info->automatic = 0;
    info->index = 0;
    info->status = 0;
    return HFW_HDMI_OK;
  }
  info->port = static_cast<uint8_t>(port);
  info->automatic = inst.eqAuto[port];
  info->index = inst.eqIndex[port];
  if (inst.state == HFW_HDMI_STATE_NO_CLOCK) {
    info->status = 0;
  } else if (inst.state == HFW_HDMI_STATE_CLOCK) {
    info->status = 1;
  } else if (inst.state >= HFW_HDMI_STATE_VIDEO_SETTLE && inst.state <= HFW_HDMI_STATE_RUNNING) {
    // An error window still counting gives 2, otherwise 3. In a state outside 2 to 7 the status
    // field keeps whatever the caller had in it.
    info->status = inst.eqErrorTimer ? 2 : 3;
  }
  return HFW_HDMI_OK;
}

int fwHDMI_SetEqualizer(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t step, uint32_t port) {
  if (int r = check_eq(dev, instance)) return r;
  HFW_HDMI_INSTANCE& inst = slot(instance);
  // The first port's count stands for the whole table: with 0 there, no port is served.
  if (inst.eqCount[0] == 0) return HFW_HDMI_NOT_INITIALISED;
  if (port >= HFW_HDMI_PORTS && port != kNoPort) return HFW_HDMI_NULL_POINTER;
  if (port == kNoPort) {
    port = selected_port(dev);
    if (port == kNoPort) return HFW_HDMI_NO_ACTIVE_PORT;
  }
  // Only the first register belongs to the port. The other two are shared, so an entry also has to
  // be applied when the port changes.
  const uint32_t regs[3] = {kPortEqRegister[port], TMDS_EQ2, TMDS_EQ_VCOM};
  uint8_t now[3];
  for (uint32_t i = 0; i < 3; ++i) now[i] = hfw_hdmi_rd(dev, regs[i]);
  if (step == 1 && inst.eqAuto[port] == 1 && inst.eqCount[port] != 0) {
    // Wraps at the port's own count: with 3 entries the index goes 0, 1, 2, 0. The test for a
    // count of 0 above prevents a division by zero.
    inst.eqIndex[port] = static_cast<uint8_t>((inst.eqIndex[port] + 1u) % inst.eqCount[port]);
  }
  // The remainder keeps the read inside the four entries whatever the stored index is.
  const uint8_t* entry = inst.eqTable[port][inst.eqIndex[port] % HFW_HDMI_EQ_ENTRIES];
  bool changed = false;
  for (uint32_t i = 0; i < 3; ++i) {
    if (now[i] != entry[i]) {
      hfw_hdmi_wr(dev, regs[i], entry[i]);
      changed = true;
    }
  }
  // Nothing differed, so the link is not disturbed by a TMDS restart and no notification goes out.
  // A port with a single entry usually ends here when stepped.
  if (!changed) return HFW_HDMI_OK;
  notify_eq(dev, inst, 1);
  tmds_restart(dev);
  hfw_hdmi_wr(dev, ECC_ERR_CNT, 1);
  // Not an error although it is not 0, and equal in number to HFW_HDMI_UNKNOWN_CODE; callers must
  // compare with this name.
  return HFW_HDMI_EQ_WRITTEN;
}

uint32_t fwHDMI_GetActivePortIdx(tag_HKD_DEVICE_INFO* dev) {
  const uint32_t port = selected_port(dev);
  // With no port selected the answer is 0, so the result can index the per-port arrays without a
  // test.
  return port == kNoPort ? 0 : port;
}

int fwHDMI_StartEqLockTimer(tag_HKD_DEVICE_INFO* dev, uint32_t instance) {
  if (int r = check_eq(dev, instance)) return r;
  HFW_HDMI_INSTANCE& inst = slot(instance);
  // A port that is not automatic gets no trial period, and an open error window is closed with it.
  if (inst.eqAuto[fwHDMI_GetActivePortIdx(dev)] == 0) {
    inst.eqErrorTimer = 0;
    return HFW_HDMI_EQ_NOT_AUTOMATIC;
  }
  // A running timer is not extended; callers wanting the full 900 ms stop it first.
  if (inst.eqLockTimer != 0) return HFW_HDMI_OK;
  inst.eqLockTimer = 900;
  // The lock timer must already be set at this point, because fwHDMI_StartEqErrTimer refuses to
  // open a window while it is 0.
  if (inst.state >= HFW_HDMI_STATE_VIDEO_SETTLE) fwHDMI_StartEqErrTimer(dev, instance);
  return HFW_HDMI_OK;
}

int fwHDMI_StopEqLockTimer(tag_HKD_DEVICE_INFO* dev, uint32_t instance) {
  if (int r = check_eq(dev, instance)) return r;
  // The error window is separate and keeps counting.
  slot(instance).eqLockTimer = 0;
  return HFW_HDMI_OK;
}

int fwHDMI_CheckEqLockTimer(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t elapsed) {
  if (instance > 1) return HFW_HDMI_OK;
  HFW_HDMI_INSTANCE& inst = slot(instance);
  const uint32_t t = inst.eqLockTimer;
  if (t == 0) return HFW_HDMI_OK;
  // Testing elapsed against t first keeps the subtraction from underflowing. With 8 ms steps and
  // no sync, 74 calls bring 900 down to 308 and the 75th reaches 300 and steps; with sync, the
  // 113th call runs it out.
  if (elapsed >= t || (t - elapsed <= 300 && inst.state < HFW_HDMI_STATE_VIDEO_SETTLE)) {
    // Before sync is found a setting is tried for 600 ms, afterwards for 900.
    inst.eqLockTimer = 0;
    fwHDMI_SetEqualizer(dev, instance, 1, kNoPort);
    // Starts only because the timer was zeroed above. For a port that is not automatic it stays 0,
    // which ends the trials.
    fwHDMI_StartEqLockTimer(dev, instance);
    // 1 reports a full expiry only; the early step before sync answers 0 although a setting may
    // have been written.
    return elapsed >= t ? 1 : 0;
  }
  inst.eqLockTimer = t - elapsed;
  return HFW_HDMI_OK;
}

int fwHDMI_StartEqErrTimer(tag_HKD_DEVICE_INFO* dev, uint32_t instance) {
  if (int r = check_eq(dev, instance)) return r;
  HFW_HDMI_INSTANCE& inst = slot(instance);
  // This 1 means that no lock timer runs, but it has the same value as HFW_HDMI_NOT_INITIALISED.
  if (inst.eqLockTimer == 0) return 1;
  inst.eqErrorTimer = 300;
  hfw_hdmi_wr(dev, ECC_ERR_CNT, 1);
  return HFW_HDMI_OK;
}

int fwHDMI_CheckEqErrCount(tag_HKD_DEVICE_INFO* dev, uint32_t instance, uint32_t elapsed) {
  if (int r = check_eq(dev, instance)) return r;
  HFW_HDMI_INSTANCE& inst = slot(instance);
  if (inst.eqErrorTimer == 0) return HFW_HDMI_OK;
  // The first 50 ms of the window ignore errors.
  if ((hfw_hdmi_rd(dev, ECC_ERR_CNT) & 0x7F) >= 3 && inst.eqErrorTimer < 250) {
    // Restarting the lock timer also opens a new 300 ms window once the state has reached
    // HFW_HDMI_STATE_VIDEO_SETTLE, so the next entry is judged in the same way.
    hfw_hdmi_eq_step(dev, instance);
    return 1;
  }
  if (elapsed < inst.eqErrorTimer) {
    inst.eqErrorTimer -= elapsed;
    return HFW_HDMI_OK;
  }
  inst.eqErrorTimer = 0;
  // The window ended without too many errors: stopping the lock timer keeps this entry, as nothing
  // would step it on expiry any more. The client is told with reason 3.
  fwHDMI_StopEqLockTimer(dev, instance);
  notify_eq(dev, inst, 3);
  return HFW_HDMI_OK;
}
