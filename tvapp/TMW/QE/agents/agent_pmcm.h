// The composition agent: one composition-manager instance per viewing path
// (PMCM_INSTANCE_1 + path), its start and stop, the GUI's drawing surface
// with its frame protocol, the ticker and the second window's placement.
// Every failure is reported and returned.
#pragma once

#include <cstdint>

#include "tvapp/graphics/pmcm.h"

// Creates each path's instance with the present window rectangles, stopped;
// `handles` is the engine's handle table. 0 or the first failure.
int32_t pmcm_agent_init(const uint32_t* handles);
int32_t pmcm_agent_terminate();
// TRUE stops every path's composition; FALSE does nothing (composition
// starts again from the API or a surface unlock).
int32_t pmcm_agent_standby(int32_t enable);

int32_t pmcm_agent_start(int32_t path);
int32_t pmcm_agent_stop(int32_t path);

int32_t pmcm_agent_register_surface(int32_t path, PmcmSurface* surface);
int32_t pmcm_agent_lock_comp_env(int32_t path, int32_t lock);
// The GUI's frame protocol. lock 1, before drawing: keeps the surface's
// visibility in the manager, then locks. Any other value, after drawing:
// unlocks, and starts the path's composition when the visibility changed or
// the surface is dirty.
int32_t pmcm_agent_lock_surface(int32_t path, PmcmSurface* surface, int32_t lock);

// The ticker (PMCM_SCROLL starts it, 1 and 0 end it); the text stays the
// caller's.
int32_t pmcm_agent_scroll_text(int32_t path, uint32_t mode, const char* text);
// The overlay destination for the output's aspect ratio.
int32_t pmcm_agent_reset(int32_t path, uint32_t aspect_ratio);

// The second window's position code with its present rectangle; showing it
// (1) or hiding it (0), after moving it to position 0.
int32_t pmcm_agent_set_pip_position(int32_t path, uint32_t position);
int32_t pmcm_agent_set_pip(int32_t path, int32_t shown);

// The mappers of the engine's handle lookup: the path whose instance has
// the handle (0, or 4); the path's handle (0 beyond the paths).
int32_t pmcm_agent_handle_to_path(uint32_t handle, int32_t* path);
uint32_t pmcm_agent_get_handle(int32_t path);
