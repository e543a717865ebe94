// The mapping of one module's handle to the handle of another module on the
// same viewing path: how the modules below the engine (the stream manager,
// the captions, the PSIP service) find the engine queue of their path. The
// source agent answers it (QE/agents/agent_source.cpp).
#pragma once

#include <cstdint>

// The handle of module `which` that serves the path of `handle`: its
// module id (low byte) finds the path through that module's agent. 7 for a
// module id outside 5 to 14 or of 10 or 11, 4 for a middleware handle that
// is no path's, a mapper's error otherwise; 0 for a wanted module without
// handles.
uint32_t handle_2_instance(uint32_t handle, uint32_t which);
