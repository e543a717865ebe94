// The front ends' records, commands and lock monitor.
#include "hwaccess/hkd/fe/fe_hki.h"

#include <initializer_list>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"

FeHkiRecord g_fe_hki[FE_HKI_COUNT];
FeHkiMonitor g_fe_monitor;

namespace {

// Monitor passes between TOP events, by TOP step (a pass counts as 10 ms).
constexpr uint32_t kTopIntervals[8] = {2, 4, 8, 16, 32, 64, 128, 160};
constexpr uint32_t kPollPasses = 10;
constexpr uint32_t kLevel = HKD_PRINT_INFO;
constexpr uint32_t kErrorLevel = 0x81000000;
constexpr uint32_t kEventBits = FE_HKI_FAT_LOCK | FE_HKI_FAT_UNLOCK | FE_HKI_FDC_LOCK | FE_HKI_FDC_UNLOCK | FE_HKI_TOP;

void send(tag_HKD_DEVICE_INFO* info, uint32_t fe, uint32_t event) {
  const uint32_t word = HKD_COMPONENT_FE << 21 | ((fe * 4096 + event) & 0xFFFFu) << 5;
  if (hkd_put_lld_message(info, word, &g_fe_monitor.eventMask) != 0) {
    hki_printf(kErrorLevel, "FE error sending callback\n");
    return;
  }
  hki_printf(kLevel, "Callback event _hkd_fe_send_message( feIndex=%lu, payLoad=0x%lx ), message=0x%lx;\n",
             static_cast<unsigned long>(fe), static_cast<unsigned long>(event), static_cast<unsigned long>(word));
}

// Two or more events at once, or an explicit multiple.
bool several(uint32_t mask) {
  if (mask & FE_HKI_MULTI) return true;
  const uint32_t m = mask & kEventBits;
  return (m & (m - 1)) != 0;
}

void poll(tag_HKD_DEVICE_INFO* info, uint32_t reg, uint32_t* last, uint32_t lock, uint32_t unlock,
          const char* lock_text, const char* unlock_text) {
  const uint32_t bit = _hkd_fe_reg_read(info, reg) & 1u;
  if (bit == *last) return;
  *last = bit;
  g_fe_monitor.eventMask |= bit ? lock : unlock;
  hki_printf(kLevel, "%s", bit ? lock_text : unlock_text);
}

}  // namespace

uint8_t _hkd_fe_reg_read(tag_HKD_DEVICE_INFO* info, uint32_t address) {
  IntsOff off;
  lld_wr32(info->regbase, FE_INDIRECT_REG, address << 8);
  return static_cast<uint8_t>(lld_rd32(info->regbase, FE_INDIRECT_REG) & 0xFFu);
}

void _hkd_fe_reg_write(tag_HKD_DEVICE_INFO* info, uint32_t address, uint8_t data) {
  IntsOff off;
  hkd_reg_write(info, FE_INDIRECT_REG, address << 8 | data | 0x80000000u);
}

uint32_t fehki_init(tag_HKD_DEVICE_INFO*) {
  // The firmware's data starts from zero at every firmware start.
  g_fe_monitor = {};
  for (FeHkiRecord& r : g_fe_hki) {
    r = {};
    r.open = 0;
    r.testValue = 10;
  }
  hki_printf(kLevel, "fehki_init\n");
  hki_printf(kLevel, "fehki_init test to %ld\n", static_cast<long>(g_fe_hki[0].testValue));
  return 0;
}

uint32_t fehki_parse(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload) {
  const uint32_t fe = (word >> 17) & 0xFu, command = (word >> 5) & 0xFFFu;
  if (fe > 1) return 0;
  hki_printf(kLevel, "fehki_parse got message for FE\n");
  FeHkiRecord& r = g_fe_hki[fe];
  const uint32_t first = payload && (word & 0x1Fu) ? payload[0] : 0;
  const long n = static_cast<long>(fe);
  switch (command) {
    case FE_HKI_SET_CONFIG:
      r.config = first;
      hki_printf(kLevel, "FE_HKI_SET_CONFIG for FE %ld test 0x%lx\n", n, static_cast<unsigned long>(first));
      return 0;
    case FE_HKI_OPEN: {
      hki_printf(kLevel, "FE_HKI_OPEN for FE %ld\n", n);
      IntsOff off;
      r.testValue = 100;
      r.open = 1;
      r.monitorEnabled = 0;
      r.cleared = 0;
      r.auxFlag = 0;
      r.topResetRequest = 0;
      r.config = 0;
      return 0;
    }
    case FE_HKI_CLOSE: {
      hki_printf(kLevel, "FE_HKI_CLOSE for FE %ld\n", n);
      {
        IntsOff off;
        r.open = 0;
      }
      if (r.monitorEnabled) hccp_deactivate(info, 0, HCCP_REASON_FE_MONITOR);
      return 0;
    }
    case FE_HKI_ENABLE_LOCK_MONITOR: {
      hki_printf(kLevel, "FE_HKI_ENABLE_LOCK_MONITOR for FE %ld\n", n);
      {
        IntsOff off;
        r.monitorEnabled = 1;
      }
      const uint32_t result = hccp_activate(info, 0, HCCP_REASON_FE_MONITOR);
      if (result)
        hki_printf(HKD_PRINT_ERROR, "FE_HKI_ENABLE_LOCK_MONITOR Error[0x%lx]: hccp_activate(HCCP_IDLE_TASK) FE %ld\n",
                   static_cast<unsigned long>(result), n);
      return result;
    }
    case FE_HKI_DISABLE_LOCK_MONITOR: {
      hki_printf(kLevel, "FE_HKI_DISABLE_LOCK_MONITOR for FE %ld\n", n);
      const uint32_t result = hccp_deactivate(info, 0, HCCP_REASON_FE_MONITOR);
      if (result) {
        hki_printf(HKD_PRINT_ERROR,
                   "FE_HKI_DISABLE_LOCK_MONITOR Error[0x%lx]: hccp_deactivate(HCCP_IDLE_TASK) FE %ld\n",
                   static_cast<unsigned long>(result), n);
        return result;
      }
      r.monitorEnabled = 0;
      return 0;
    }
    case FE_HKI_ENABLE_MSVC_CALLBACK: hki_printf(kLevel, "FE_HKI_ENABLE_MSVC_CALLBACK for FE %ld\n", n); return 0;
    case FE_HKI_DISABLE_MSVC_CALLBACK: hki_printf(kLevel, "FE_HKI_DISABLE_MSVC_CALLBACK for FE %ld\n", n); return 0;
    case FE_HKI_SET_TEST: r.testValue = first; return 0;
    case FE_HKI_COMMAND: hki_printf(kLevel, "FE_HKI_COMMAND for FE %ld\n", n); return 0;
    case FE_HKI_TOP_RESET: {
      hki_printf(kLevel, "FE_HKI_TOP_RESET for FE %ld\n", n);
      IntsOff off;
      r.topResetRequest = 1;
      return 0;
    }
    case FE_HKI_AUX_SET: {
      IntsOff off;
      r.auxFlag = 1;
      return 0;
    }
    case FE_HKI_AUX_CLEAR: {
      IntsOff off;
      r.auxFlag = 0;
      return 0;
    }
    default: hki_printf(kLevel, "FE HKI: Message undefined\n"); return FE_HKI_UNDEFINED;
  }
}

void hkd_fe_monitor(tag_HKD_DEVICE_INFO* info) {
  FeHkiMonitor& m = g_fe_monitor;
  if (m.busy) return;
  m.busy = 1;
  const uint32_t fe = m.lastFe == 0 ? 1 : 0;
  m.lastFe = fe;
  FeHkiRecord& r = g_fe_hki[fe];
  if (!r.open || !r.monitorEnabled) {
    m.busy = 0;
    return;
  }
  {
    IntsOff off;
    if (r.topResetRequest) {
      r.topResetRequest = 0;
      m.topStep = 0;
    }
  }
  if (m.topCounter >= kTopIntervals[m.topStep]) {
    hki_printf(kLevel, "hkd_fe_monitor: FE_HKI_TOP (%dms)\n", static_cast<int>(kTopIntervals[m.topStep] * 10));
    if (m.topStep < 7) ++m.topStep;
    m.topCounter = 0;
    m.eventMask |= FE_HKI_TOP;
  }
  ++m.topCounter;
  if (m.pollCounter >= kPollPasses) {
    m.pollCounter = 0;
    poll(info, FE_FAT_LOCK_REG, &m.fatLock, FE_HKI_FAT_LOCK, FE_HKI_FAT_UNLOCK, "hkd_fe_monitor: FE_HKI_FAT_LOCK\n",
         "hkd_fe_monitor: FE_HKI_FAT_UNLOCK\n");
    poll(info, FE_FDC_LOCK_REG, &m.fdcLock, FE_HKI_FDC_LOCK, FE_HKI_FDC_UNLOCK, "hkd_fe_monitor: FE_HKI_FDC_LOCK\n",
         "hkd_fe_monitor: FE_HKI_FDC_UNLOCK\n");
  }
  ++m.pollCounter;
  if (!m.eventMask) {
    m.busy = 0;
    return;
  }
  if (several(m.eventMask)) {
    hki_printf(kLevel, "HKD event FE_HKI_MULTI 0x%lx, feIdx=0x%lx\n", static_cast<unsigned long>(m.eventMask),
               static_cast<unsigned long>(fe));
    send(info, fe, FE_HKI_MULTI);
  } else {
    hki_printf(kLevel, "HKD single event 0x%lx, feIdx=0x%lx\n", static_cast<unsigned long>(m.eventMask),
               static_cast<unsigned long>(fe));
    for (uint32_t bit : {FE_HKI_FAT_LOCK, FE_HKI_FAT_UNLOCK, FE_HKI_FDC_LOCK, FE_HKI_FDC_UNLOCK, FE_HKI_TOP}) {
      if (m.eventMask & bit) {
        send(info, fe, bit);
        break;
      }
    }
  }
  m.eventMask = 0;
  m.busy = 0;
}
