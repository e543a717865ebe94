// The demultiplexer's services as the SI table engine uses them: its
// section filters and section delivery, the scrambling detection and the
// input settings.
#pragma once

#include "tvapp/TMW/DMX/dmx.h"

inline void si_dmx_set_input_settings(uint32_t handle, const uint32_t* settings) {
  DMX_SetInputSettings(handle, settings);
}
