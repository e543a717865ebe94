// The CableCARD agent: the engine's side of the CableCARD manager, whose
// entries in this set do nothing.
#pragma once

#include <cstdint>

#include "tvapp/TMW/CM/cm.h"

// The program the path now plays: the channel, the program map section (or
// none) and the selected PIDs in the order video, audio, PCR.
int32_t pod_agent_set_current_program(CmChannelKey channel, const uint8_t* pmt, uint32_t pmt_size,
                                      const uint16_t* pids, uint32_t count);

// Start-up and end; `handle` is the main path's application handle.
int32_t pod_agent_init(uint32_t handle);
int32_t pod_agent_terminate();
// Engine events 21 to 23, 26 to 32 and 35 to 39.
int32_t pod_agent_event_handler(int32_t path, uint32_t event, uint32_t length, const void* payload);
// Row below the number of paths: the handle of the path's manager instance;
// the next rows: the instances in order; 0 beyond.
uint32_t pod_agent_get_handle(int32_t row);
// The mapper of the engine's handle lookup (rows as above for wanted
// modules 5, 8 and 13). 0, or 4.
int32_t pod_agent_handle_to_path(uint32_t handle, int32_t* row, uint32_t which);
