// Services that chip open and close call and that other units of the chip
// library build in their own files as they come. Until then each is an
// empty step, all of them here in hwl_pending.cpp: building a service means
// deleting its entry there (and its declaration here, when the service
// declares it in its own header) and implementing it in its own file.
#pragma once

#include <cstdint>

struct HwlProcessContext;

// Audio FIFO defaults at the first open of the chip: 0, or non-zero.
int FwAfo_IntoFifo(HwlProcessContext* context);
// The default audio clocks at the first open of the chip (48 kHz, 256 fs).
int FwPll_SetDefaultAudioClocks(HwlProcessContext* context);

// Stops the throttling of a bus-master input's pipe: 0, or an error.
int FwThrottleProcedureStop(HwlProcessContext* context, void* pipe);
