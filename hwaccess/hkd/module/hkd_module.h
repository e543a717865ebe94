// The module's entry, the top of `hwaccess`: the loader's description of the
// module, whose load first registers the firmware frame's and the PLL
// library's operations with the driver core (lld_frame_ops.h, lld_pll_ops.h)
// and the services' operations with the frame (hkd/frame/hkd_service_ops.h),
// and then loads the core.
#pragma once

#include "platform/kernel/hostkernel.h"

// The loader's description of the module (name, entry points, parameters).
const hk_module* hwaccess_host_module();

// Registers the frame's and the PLL library's operations with the driver
// core and the services' with the frame; the module's load calls it, and
// calling it again changes nothing.
void hkd_register_with_core();
