// Backlight PWM.
#include "hwaccess/lld/bus/lld_pwm.h"

#include "hwaccess/lld/clock/lld_clock.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"

namespace {

constexpr uint32_t kPinControl = 0x1758;
constexpr uint32_t kChanging = 1u << 10;
constexpr uint32_t kEnableBits = 0x30855, kDisableBits = 0x30800;
constexpr uint32_t kEnableDivider = 4352;

// Kernel data.
uint32_t devBlPwm = 0;            // the last duty cycle in percent
hk_file* g_enabled_by = nullptr;  // the process that switched the output on
volatile uint8_t* g_regs = nullptr;

uint32_t rd(uint32_t off) { return lld_rd32(g_regs, off); }
void wr(uint32_t off, uint32_t v) { lld_wr32(g_regs, off, v); }

}  // namespace

void BlPwmInit(vyr_device* dev) {
  g_regs = dev->regbase;
  devBlPwm = 0;
  g_enabled_by = nullptr;
  lld_print(6, "BlPwmInit\n");
}

int lld_pwd_set_cnfg(uint32_t frequency_hz, uint32_t duty_percent) {
  if (frequency_hz == 0) return 1;  // no divider for no frequency
  IntsOff off;
  devBlPwm = duty_percent;
  wr(LLD_BLPWM_CONTROL, rd(LLD_BLPWM_CONTROL) | kChanging);
  double divider = static_cast<double>(lld_GetMClock(&vyr_dev.info)) / (static_cast<double>(frequency_hz) * 256.0);
  wr(LLD_BLPWM_DIVIDER, static_cast<uint32_t>(divider));
  uint32_t duty = duty_percent > 100 ? 100 : duty_percent;
  wr(LLD_BLPWM_CONTROL, (rd(LLD_BLPWM_CONTROL) & ~0xFFu) | (duty * 255 / 100));
  wr(LLD_BLPWM_CONTROL, rd(LLD_BLPWM_CONTROL) & ~kChanging);
  return 0;
}

int lld_pwd_enable() {
  IntsOff off;
  wr(kPinControl, rd(kPinControl) & ~(1u << 9));
  wr(LLD_BLPWM_CONTROL, rd(LLD_BLPWM_CONTROL) | kEnableBits);
  wr(LLD_BLPWM_DIVIDER, kEnableDivider);
  g_enabled_by = lld_os_get_usermode_process_id();
  return 0;
}

int lld_pwd_disable() {
  IntsOff off;
  wr(LLD_BLPWM_CONTROL, rd(LLD_BLPWM_CONTROL) & ~kDisableBits);
  g_enabled_by = nullptr;
  return 0;
}

void BlPwmProcessExit(hk_file* client) {
  if (client && g_enabled_by == client) lld_pwd_disable();
}

int BlPwmOperation(vyrhw_bus20_req* req) {
  // Record words after the sub-operation: {chip, frequency in Hz, duty in %}.
  const uint32_t* a = req->arg;
  if (a[0] != 0) {
    req->result = 1;
    return 0;
  }
  switch (req->op) {
    case LLD_BLPWM_CONFIGURE: req->result = lld_pwd_set_cnfg(a[1], a[2]); break;
    case LLD_BLPWM_ENABLE: req->result = lld_pwd_enable(); break;
    case LLD_BLPWM_DISABLE: req->result = lld_pwd_disable(); break;
    default: req->result = 1; break;
  }
  return 0;
}
