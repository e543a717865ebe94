// The PLL operations the driver core calls: the PLL library registers them
// at module load (lld_register_pll_ops), and the core's clock services, its
// power management and its PLL ioctls reach the PLLs, taps, clock
// multiplexers and clock gates only through them. The core includes no
// firmware header.
#pragma once

#include <cstdint>

#include "hwaccess/lld/clock/lld_pll_records.h"
#include "hwaccess/lld/lld_device.h"

struct LldPllOps {
  int (*set_pll)(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_REQUEST* req, HFW_PLL_STATUS* st);
  int (*get_pll)(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_REQUEST* req, HFW_PLL_STATUS* st);
  int (*init_pll)(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_INIT* init);
  int (*test_pll)(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_TEST* test);
  int (*set_io_range)(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_IO_RANGE* range);
  int (*get_io_range)(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_IO_RANGE* range);
  int (*set_tune_range)(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_TUNE_RANGE* range);
  int (*get_tune_range)(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_TUNE_RANGE* range);
  int (*set_property)(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_PROPERTY* prop);
  int (*get_property)(tag_HKD_DEVICE_INFO* dev, HFW_PLL_INFO* pll, HFW_PLL_PROPERTY* prop);
  int (*get_post_divider)(tag_HKD_DEVICE_INFO* dev, uint32_t tap, uint32_t* divider);
  int (*set_post_divider)(tag_HKD_DEVICE_INFO* dev, uint32_t tap, uint32_t divider);
  int (*get_clock_mux)(tag_HKD_DEVICE_INFO* dev, uint32_t id, uint32_t* value);
  int (*set_clock_mux)(tag_HKD_DEVICE_INFO* dev, uint32_t id, uint32_t value);
  int (*get_clock_gate)(tag_HKD_DEVICE_INFO* dev, uint32_t id, uint32_t* value);
  int (*set_clock_gate)(tag_HKD_DEVICE_INFO* dev, uint32_t id, uint32_t value);
};

// Keeps the table (the caller's, for the module's life); a null table takes
// the operations away again.
void lld_register_pll_ops(const LldPllOps* ops);
// The registered table; null before the PLL library registered.
const LldPllOps* lld_pll_ops();
