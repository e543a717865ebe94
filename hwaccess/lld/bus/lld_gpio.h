// GPIO pins: processes and kernel code claim sets of pins of one 32-bit
// group, then read, drive and turn them. A pin belongs to one claim at a
// time; a claim is used only by the process that made it, and a process's
// claims are given back when its device file is released. Served to user
// space by ioctl 0x1E.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

struct vyrhw_bus20_req;

inline constexpr int LLD_GPIO_GROUPS = 27;
inline constexpr int LLD_GPIO_CLAIMS = 128;

enum : uint32_t { LLD_GPIO_OPEN = 1, LLD_GPIO_CLOSE = 2, LLD_GPIO_READ = 3, LLD_GPIO_WRITE = 4, LLD_GPIO_SET_DIR = 5 };

void GpioInit(vyr_device* dev);
void GpioProcessExit(hk_file* client);
int GpioOperation(vyrhw_bus20_req* req);

// Handle (slot << 16 | group << 8 | 1) or 0.
uint32_t lld_gpio_open(tag_HKD_DEVICE_INFO* info, uint32_t group, uint32_t mask);
// 0 done, 1 a bad handle (or, for write and direction, a mask outside the claim).
int lld_gpio_close(uint32_t handle);
int lld_gpio_read(uint32_t handle, uint32_t* value);
int lld_gpio_write(uint32_t handle, uint32_t value, uint32_t mask);
int lld_gpio_set_dir(uint32_t handle, uint32_t direction, uint32_t mask);
