// The module's entry: the loader's description of `hwaccess`, whose load
// first registers the firmware frame's and the PLL library's operations with
// the driver core (lld_frame_ops.h, lld_pll_ops.h) and then loads the core.
#pragma once

#include "platform/kernel/hostkernel.h"

// The loader's description of the module (name, entry points, parameters).
const hk_module* hwaccess_host_module();

// Registers the frame's and the PLL library's operations with the driver
// core; the module's load and the firmware device's start call it, and
// calling it again changes nothing.
void hkd_register_with_core();
