// Services of the driver and the firmware frame that the module frame calls
// at load, unload, open and release, and which are built in their own
// source files as they come. Until then each is an empty step, all of them
// kept together in lld_pending.cpp so that none is scattered or forgotten:
// building a service means moving its entry from there into its own file.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

// Firmware frame (hwaccess/hkd/frame): lld_init_hkd_tasklets, hkd_init_device
// (1 when the firmware device started), hkd_deinit_device (1), hkd_put_message.
#include "hwaccess/hkd/frame/hkd_frame.h"
// Firmware interrupt core and routing (built in hwaccess/hkd/frame/hkd_irq.cpp,
// hkd_isr.cpp) and the interrupt clients (built in lld_irq.cpp).
#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/lld/lld_irq.h"

// Power management and caches, ioctls 0x2A, 0x2C, 0x2D (built in lld_pm.cpp).
#include "hwaccess/lld/clock/lld_pm.h"
// Hardware resource registry and the per-component clean-ups, ioctls 0x22,
// 0x23 (built in lld_hwres.cpp, lld_hwclean.cpp).
#include "hwaccess/lld/resources/lld_hwres.h"
// Real-time clock, ioctl 0x2F (built in lld_rtc.cpp).
#include "hwaccess/lld/clock/lld_rtc.h"
// Register-access log, sign of life and heartbeat, ioctls 0x30, 0x31, 0x48,
// 0x4A (built in lld_reglog.cpp).
#include "hwaccess/lld/clock/lld_reglog.h"

// The display-list manager (built in hwaccess/hkd/frame/dlm.cpp) and the
// video-decoder host (hwaccess/hkd/vdc), its picture handler among them.
#include "hwaccess/hkd/frame/dlm.h"
#include "hwaccess/hkd/vdc/vdc.h"

// The transport path's kernel services: clock recovery with the recording
// index (hwaccess/hkd/stc), the front-end lock monitor (hwaccess/hkd/fe) and
// the smart-card byte engine (hwaccess/hkd/smc).
#include "hwaccess/hkd/fe/fe_hki.h"
#include "hwaccess/hkd/smc/smc_isr.h"
#include "hwaccess/hkd/stc/clkpull.h"
#include "hwaccess/hkd/stc/pvr.h"

// The audio interrupt service, the A/V sync filters, the sampling-rate
// detection and the audio parser (built in hwaccess/hkd/adc/fs_change.cpp),
// and the audio post-processing: its parser, the pre-processing job, the
// tasklet and the post-processing latency in the J offset base (built in
// hwaccess/hkd/apr/apr.cpp).
#include "hwaccess/hkd/adc/hkd_audio.h"
#include "hwaccess/hkd/apr/apr.h"

// Clocks and PLL register access (built in lld_clock.cpp).
#include "hwaccess/lld/clock/lld_clock.h"

// The buses and devices (built in their own files: start at load, per-process
// clean-up at release, interrupt routines and the ioctl operations).
#include "hwaccess/lld/bus/lld_bm.h"
#include "hwaccess/lld/bus/lld_cec.h"
#include "hwaccess/lld/bus/lld_gpio.h"
#include "hwaccess/lld/bus/lld_i2c.h"
#include "hwaccess/lld/bus/lld_i2wire.h"
#include "hwaccess/lld/bus/lld_pwm.h"
#include "hwaccess/lld/bus/lld_spi.h"
// Stream interface, ioctl 0x26 (built in lld_strmif.cpp).
#include "hwaccess/lld/strmif/lld_strmif.h"

// Firmware event log of register writes (the video firmware libraries log
// every register write with the value read back): hwaccess/hkd/dbg/hkd_dbg.h.
