// The composition agent: the GUI's drawing surface and the second window in
// the composition manager of each path.
#pragma once

#include <cstdint>

// The application's drawing surface is the 2D graphics library's; the agent
// passes the pointer on without reading it.

int32_t pmcm_agent_register_surface(int32_t path, void* surface);
int32_t pmcm_agent_lock_comp_env(int32_t path, int32_t lock);
// lock 1: records the surface's visibility and locks it; lock 0: unlocks it
// and restarts composition when the visibility changed.
int32_t pmcm_agent_lock_surface(int32_t path, void* surface, int32_t lock);

int32_t pmcm_agent_start(int32_t path);
int32_t pmcm_agent_stop(int32_t path);

// The second window's position code (with its present rectangle); showing it
// (1) or hiding it (0), after moving it to position 0.
int32_t pmcm_agent_set_pip_position(int32_t path, uint32_t position);
int32_t pmcm_agent_set_pip(int32_t path, int32_t shown);
