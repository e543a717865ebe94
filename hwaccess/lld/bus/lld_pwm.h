// The backlight PWM: frequency and duty cycle, on and off. Served to user
// space by ioctl 0x4D. The output stays on until it is switched off or the
// process that switched it on releases the device.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

struct vyrhw_bus20_req;

enum : uint32_t { LLD_BLPWM_CONFIGURE = 1, LLD_BLPWM_ENABLE = 2, LLD_BLPWM_DISABLE = 3 };

inline constexpr uint32_t LLD_BLPWM_CONTROL = 0x179C;
inline constexpr uint32_t LLD_BLPWM_DIVIDER = 0x17A0;

void BlPwmInit(vyr_device* dev);
void BlPwmProcessExit(hk_file* client);
int BlPwmOperation(vyrhw_bus20_req* req);

// 0 done; configure answers 1 for a frequency of 0.
int lld_pwd_set_cnfg(uint32_t frequency_hz, uint32_t duty_percent);
int lld_pwd_enable();
int lld_pwd_disable();
