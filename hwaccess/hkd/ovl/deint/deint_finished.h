// The op-finished hooks of the deinterlacing passes, run by the loopback's
// finished queue once a pass is done: the noise measurement after an HD pass;
// the cadence analysis, its report (opcode 86, through the services'
// operations), the field pairing patched into the last packed SERA pass, and
// the 3:2 detector.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_device.h"

void LoopbackHDInterrupt(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, OP_FINISHED_ENTRY* entry);
void LoopbackPulldownDetect(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, OP_FINISHED_ENTRY* entry);
// Forgets the cadence last reported (the set's start).
void LoopbackCadenceReset();
