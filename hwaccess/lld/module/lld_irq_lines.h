// The chip's interrupt lines: their kernel numbers, and the callbacks the
// module frame requests for them, each serving its room (the firmware frame's
// handler, the I2C, 2-wire, SPI and CEC services).
#pragma once

#include "hwaccess/lld/lld_device.h"

// Kernel interrupt numbers of the chip's lines.
enum : int {
  LLD_IRQ_MAIN = 65,
  LLD_IRQ_AUDIO = 9,
  LLD_IRQ_MOD = 10,
  LLD_IRQ_TIMER = 101,
  LLD_IRQ_115 = 115,
  LLD_IRQ_HOST_WRITE = 121,
  LLD_IRQ_130 = 130,
  LLD_IRQ_131 = 131,
  LLD_IRQ_I2C0 = 113,
  LLD_IRQ_I2C1 = 114,
  LLD_IRQ_I2C2 = 119,
  LLD_IRQ_I2C3 = 125,
  LLD_IRQ_2WIRE = 126,
  LLD_IRQ_SPI = 128,
  LLD_IRQ_SPI_DMA = 97,
  LLD_IRQ_CEC = 120,
};

// Requests every line (the device record as cookie); answers 1 when the main
// line was granted.
int lld_os_request_irq(tag_HKD_DEVICE_INFO* info, void* client);
void lld_os_free_irq(tag_HKD_DEVICE_INFO* info, void* client);
